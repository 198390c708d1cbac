#include "platform/com/com.h"

#include "platform/com/imaging.h"

namespace imaging {
// Made by the factory code (imaging.cpp).
HRESULT CreateFactory(REFIID iid, void** object);
} // namespace imaging

namespace {

thread_local int startCount = 0; // CoInitializeEx calls not yet matched by CoUninitialize

} // namespace

// The device offers only the multithreaded model.
HRESULT CoInitializeEx(LPVOID reserved, DWORD model)
{
    if (reserved || model != COINIT_MULTITHREADED)
        return E_INVALIDARG;
    return startCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (startCount > 0)
        --startCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (startCount == 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!(clsid == CLSID_ImagingFactory) || !(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    return imaging::CreateFactory(iid, object);
}
