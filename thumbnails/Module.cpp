#include "thumbnails/Module.h"

#include "thumbnails/Factory.h"

std::atomic<std::int32_t> moduleLockCount{0};

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!sameId(rclsid, ProviderClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    Factory* factory = Factory::create();
    if (!factory)
        return E_OUTOFMEMORY;
    // Dropping the creation reference destroys the factory again when the query failed.
    const HRESULT result = factory->QueryInterface(riid, ppv);
    factory->Release();
    return result;
}

STDAPI DllCanUnloadNow()
{
    return moduleLockCount.load() == 0 ? S_OK : S_FALSE;
}
