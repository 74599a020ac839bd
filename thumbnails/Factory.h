#pragma once

#include "thumbnails/ComTypes.h"

#include <atomic>

// The class factory of the provider; made only by DllGetClassObject.
class Factory final : public IClassFactory {
public:
    // A new factory holding one reference, or null when memory runs out.
    static Factory* create() noexcept;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    Factory();
    ~Factory();

    std::atomic<ULONG> references{1};
};
