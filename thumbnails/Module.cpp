/*
 * Gives COM a factory for ProviderClsid and reports the module as unloadable only while no object
 * or server lock is counted.
 */
#include "thumbnails/Module.h"

#include "thumbnails/ComObject.h"
#include "thumbnails/Factory.h"

std::atomic<std::int32_t> moduleLockCount{0};

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!sameId(rclsid, ProviderClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    return handOutNew(Factory::create(), riid, ppv);
}

STDAPI DllCanUnloadNow()
{
    return moduleLockCount.load() == 0 ? S_OK : S_FALSE;
}
