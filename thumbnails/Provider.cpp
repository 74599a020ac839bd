/*
 * Turns a dictionary's stream into a bitmap of its first texture. Initialize must come first and
 * succeeds once; it keeps a reference to the stream, which the destructor gives back. GetThumbnail
 * then decodes and scales on each call, keeping no result in the object.
 */
#include "thumbnails/Provider.h"

#include "thumbnails/ComObject.h"
#include "thumbnails/FirstTexture.h"
#include "thumbnails/Module.h"
#include "thumbnails/Thumbnail.h"

#include <new>

namespace {

// ERROR_ALREADY_INITIALIZED (1247) as an HRESULT.
constexpr HRESULT AlreadyInitialized = HRESULT(0x800704DF);

} // namespace

Provider* Provider::create() noexcept
{
    return new (std::nothrow) Provider;
}

Provider::Provider()
{
    ++moduleLockCount;
}

Provider::~Provider()
{
    if (stream)
        stream->Release();
    --moduleLockCount;
}

HRESULT STDMETHODCALLTYPE Provider::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // The two interface bases are distinct subobjects, so each id needs its own cast. IUnknown
    // must yield the same pointer on every query, since COM compares it to tell whether two
    // interfaces belong to one object.
    if (sameId(riid, UnknownIid) || sameId(riid, ThumbnailProviderIid))
        *ppv = static_cast<IThumbnailProvider*>(this);
    else if (sameId(riid, InitializeWithStreamIid))
        *ppv = static_cast<IInitializeWithStream*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE Provider::AddRef()
{
    return ++references;
}

ULONG STDMETHODCALLTYPE Provider::Release()
{
    return dropReference(references, [this] { delete this; });
}

HRESULT STDMETHODCALLTYPE Provider::Initialize(IStream* given, DWORD)
{
    if (!given)
        return E_POINTER;
    if (stream)
        return AlreadyInitialized;
    given->AddRef();
    stream = given;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Provider::GetThumbnail(UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pdwAlpha)
{
    if (!phbmp || !pdwAlpha)
        return E_POINTER;
    *phbmp = nullptr;
    *pdwAlpha = WTSAT_UNKNOWN;
    if (!stream || cx == 0)
        return E_INVALIDARG;
    HBITMAP bitmap = nullptr;
    // No C++ exception may cross the COM boundary, so all of them end here as an HRESULT.
    try {
        bitmap = scaleToThumbnail(readFirstTexture(stream), cx);
    } catch (...) {
        // Unreadable or undecodable dictionaries and allocation failures alike: no thumbnail.
        return E_FAIL;
    }
    if (!bitmap)
        return E_OUTOFMEMORY;
    *phbmp = bitmap;
    *pdwAlpha = WTSAT_ARGB;
    return S_OK;
}
