/*
 * Creates thumbnail providers for COM callers; live factories and LockServer both raise
 * moduleLockCount, so DllCanUnloadNow answers S_FALSE while either still needs the module.
 */
#include "thumbnails/Factory.h"

#include "thumbnails/ComObject.h"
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
    return querySingleInterface(static_cast<IClassFactory*>(this), ClassFactoryIid, riid, ppv);
}

ULONG STDMETHODCALLTYPE Factory::AddRef()
{
    return ++references;
}

ULONG STDMETHODCALLTYPE Factory::Release()
{
    return dropReference(references, [this] { delete this; });
}

HRESULT STDMETHODCALLTYPE Factory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // handOutNew drops the creation reference, so after a successful query the caller's reference
    // is the only one, and after a failed query the provider is destroyed.
    return handOutNew(Provider::create(), riid, ppv);
}

HRESULT STDMETHODCALLTYPE Factory::LockServer(BOOL lock)
{
    if (lock)
        ++moduleLockCount;
    else
        --moduleLockCount;
    return S_OK;
}
