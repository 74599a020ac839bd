/*
 * Serves a byte vector through IStream for the tests; Read and Seek share one position, kept
 * between 0 and the vector's size so that the remaining count cannot wrap.
 */
#include "tests/thumbnails/MemoryStream.h"

#include "thumbnails/ComObject.h"

#include <algorithm>
#include <cstring>

HRESULT STDMETHODCALLTYPE MemoryStream::QueryInterface(REFIID riid, void** ppv)
{
    return querySingleInterface(static_cast<IStream*>(this), StreamIid, riid, ppv);
}

ULONG STDMETHODCALLTYPE MemoryStream::Release()
{
    return dropReference(references, [this] { delete this; });
}

HRESULT STDMETHODCALLTYPE MemoryStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    // With 10 bytes, position 8 and cb 4, count is 2 and the result S_FALSE; at the end it is 0,
    // which skips the memcpy.
    const std::size_t count = std::min<std::size_t>({cb, maxPerRead, bytes.size() - position});
    if (count)
        std::memcpy(pv, bytes.data() + position, count);
    position += count;
    if (pcbRead)
        *pcbRead = ULONG(count);
    return count == cb ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    const std::int64_t base = origin == STREAM_SEEK_CUR ? std::int64_t(position)
                              : origin == STREAM_SEEK_END ? std::int64_t(bytes.size())
                                                          : 0;
    const std::int64_t target = base + move.QuadPart;
    // Fails before position is touched; a target past the end is clamped below instead.
    if (failSeek || target < 0)
        return E_FAIL;
    position = std::min<std::size_t>(std::size_t(target), bytes.size());
    if (newPosition)
        newPosition->QuadPart = position;
    return S_OK;
}
