#pragma once

#include "thumbnails/ComTypes.h"

#include <atomic>
#include <cstdint>
#include <vector>

// A reference-counted stream over bytes: the Linux stand-in for the shell's memory stream, with
// two faults a real stream can have.
class MemoryStream final : public IStream {
public:
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}

    bool failSeek = false;
    std::uint32_t maxPerRead = 0xFFFFFFFF; // a Read delivers at most this many bytes

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;

private:
    ~MemoryStream() = default;

    std::atomic<ULONG> references{1};
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};
