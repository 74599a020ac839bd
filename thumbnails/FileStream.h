#pragma once

#include "thumbnails/ComTypes.h"

#include <QFile>

#include <atomic>

// A read-only stream over a file, as the shell hands a provider: the thumbnailer's stand-in for
// the system's file stream. Reference-counted like any COM object.
class FileStream final : public IStream {
public:
    // A stream holding one reference, or null when the file cannot be opened for reading.
    static FileStream* open(const QString& path);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;

private:
    FileStream() = default;
    ~FileStream() = default;

    std::atomic<ULONG> references{1};
    QFile file;
};
