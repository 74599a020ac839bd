#pragma once

// The IUnknown part that every object of the server and its stand-ins shares.

#include "thumbnails/ClassIds.h"
#include "thumbnails/ComTypes.h"

#include <atomic>

// QueryInterface of an object that offers one interface besides IUnknown: either id gets the
// object with a new reference, anything else E_NOINTERFACE with *ppv cleared.
template <class Interface>
HRESULT querySingleInterface(Interface* object, const ClassId& iid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!sameId(riid, UnknownIid) && !sameId(riid, iid))
        return E_NOINTERFACE;
    *ppv = object;
    object->AddRef();
    return S_OK;
}

// Release: drops one reference and, on the last, runs destroy (a lambda of the object's own,
// so that its destructor can stay private). Returns the references left.
template <class Destroy>
ULONG dropReference(std::atomic<ULONG>& references, Destroy&& destroy)
{
    const ULONG left = --references;
    if (left == 0)
        destroy();
    return left;
}

// Hands out a newly made object (holding one reference, or null when memory ran out) as the
// interface riid. Dropping the creation reference destroys it again when the query failed.
template <class Object>
HRESULT handOutNew(Object* made, REFIID riid, void** ppv)
{
    if (!made)
        return E_OUTOFMEMORY;
    const HRESULT result = made->QueryInterface(riid, ppv);
    made->Release();
    return result;
}
