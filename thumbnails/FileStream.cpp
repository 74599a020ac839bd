/*
 * Serves a regular file through the stream calls a provider makes, with the QFile's own position
 * as the one that Read and Seek share.
 */
#include "thumbnails/FileStream.h"

#include "archive/RegularFile.h"
#include "thumbnails/ComObject.h"

FileStream* FileStream::open(const QString& path)
{
    // Pipes and devices could block or never end; a thumbnail is only made of a regular file.
    auto* stream = new FileStream;
    if (openRegularFile(stream->file, path) != RegularOpen::Opened) {
        // No caller has seen the object yet, so it is deleted directly instead of through its
        // reference count.
        delete stream;
        return nullptr;
    }
    return stream;
}

HRESULT STDMETHODCALLTYPE FileStream::QueryInterface(REFIID riid, void** ppv)
{
    return querySingleInterface(static_cast<IStream*>(this), StreamIid, riid, ppv);
}

ULONG STDMETHODCALLTYPE FileStream::AddRef()
{
    return ++references;
}

ULONG STDMETHODCALLTYPE FileStream::Release()
{
    return dropReference(references, [this] { delete this; });
}

HRESULT STDMETHODCALLTYPE FileStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead)
        *pcbRead = 0;
    if (!pv)
        return E_POINTER;
    const qint64 got = file.read(static_cast<char*>(pv), cb);
    if (got < 0)
        return E_FAIL;
    if (pcbRead)
        *pcbRead = ULONG(got);
    // A short read is still a success code: with 10 bytes left, a request for 16 gives S_FALSE and
    // a count of 10, so callers must check the count too.
    return ULONG(got) == cb ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE FileStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    qint64 base = 0;
    if (origin == STREAM_SEEK_CUR)
        base = file.pos();
    else if (origin == STREAM_SEEK_END)
        base = file.size();
    else if (origin != STREAM_SEEK_SET)
        return E_INVALIDARG;
    // The move is signed: from the end of a 100-byte file, -10 gives 90.
    const qint64 target = base + move.QuadPart;
    if (target < 0 || !file.seek(target))
        return E_FAIL;
    if (newPosition)
        newPosition->QuadPart = std::uint64_t(target);
    return S_OK;
}
