#pragma once

// The server's two exports and the count that tells the shell whether it may unload it.

#include "thumbnails/ClassIds.h"
#include "thumbnails/ComTypes.h"

#include <atomic>
#include <cstdint>

// Live factories and providers plus server locks; changed only atomically.
extern std::atomic<std::int32_t> moduleLockCount;

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
STDAPI DllCanUnloadNow();
