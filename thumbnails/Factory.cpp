#include "thumbnails/Factory.h"

#include "thumbnails/Module.h"
#include "thumbnails/Provider.h"

#include <new>

Factory* Factory::create() noexcept
{
    return new (std::nothrow) Factory;
}

Factory::Factory()
{
    ++moduleLockCount;
}

Factory::~Factory()
{
    --moduleLockCount;
}

HRESULT STDMETHODCALLTYPE Factory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (sameId(riid, UnknownIid) || sameId(riid, ClassFactoryIid)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE Factory::AddRef()
{
    return ++references;
}

ULONG STDMETHODCALLTYPE Factory::Release()
{
    const ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE Factory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    Provider* provider = Provider::create();
    if (!provider)
        return E_OUTOFMEMORY;
    const HRESULT result = provider->QueryInterface(riid, ppv);
    provider->Release();
    return result;
}

HRESULT STDMETHODCALLTYPE Factory::LockServer(BOOL lock)
{
    if (lock)
        ++moduleLockCount;
    else
        --moduleLockCount;
    return S_OK;
}
