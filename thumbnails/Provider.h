#pragma once

#include "thumbnails/ComTypes.h"

#include <atomic>

// The thumbnail provider: the shell hands it a file's stream, then asks for bitmaps of the
// dictionary's first texture. Both interfaces share one object and one reference count.
class Provider final : public IThumbnailProvider, public IInitializeWithStream {
public:
    // A new provider holding one reference, or null when memory runs out.
    static Provider* create() noexcept;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetThumbnail(UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pdwAlpha) override;
    HRESULT STDMETHODCALLTYPE Initialize(IStream* stream, DWORD mode) override;

private:
    Provider();
    ~Provider();

    std::atomic<ULONG> references{1};
    IStream* stream = nullptr; // one reference held once initialised
};
