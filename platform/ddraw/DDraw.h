#pragma once
// Stands in for DirectDraw 7 as the driver manager uses it to estimate the video memory, headless:
// the run-time load of "ddraw.dll" with its entry points "DirectDrawCreateEx" and
// "DirectDrawEnumerateExA", DirectDrawCreateEx for the primary display with the IDirectDraw7
// interface, SetCooperativeLevel and GetAvailableVidMem. The totals answered per surface-caps
// mask, the missing library or entry points and a failing creation are steered through
// DDrawStandIn::Control; by default every video-memory mask answers 256 MB in total.
// Left out: surfaces, palettes, clippers, display modes, every other call and interface.

#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <vector>

inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = static_cast<HRESULT>(0x88760255u);

inline constexpr DWORD DDSCL_NORMAL = 0x00000008;

inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
inline constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;

struct DDSCAPS2
{
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// {15E65EC0-3B9C-11D2-B92F-00609797EA5B}
inline constexpr GUID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

class IDirectDraw7
{
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // The total and free bytes of the memory that surfaces with those caps would take.
    virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) = 0;

protected:
    ~IDirectDraw7() = default;
};

// Null guid: the primary display. Only IID_IDirectDraw7 is known; no aggregation.
HRESULT DirectDrawCreateEx(GUID* guid, void** directDraw, const GUID& iid, IUnknown* outer);
using DirectDrawCreateExFunction = HRESULT (*)(GUID* guid, void** directDraw, const GUID& iid, IUnknown* outer);
// Lists the primary display only.
using DirectDrawEnumerateExCallback = BOOL (*)(GUID* guid, char* description, char* name, void* context,
                                               void* monitor);
HRESULT DirectDrawEnumerateExA(DirectDrawEnumerateExCallback callback, void* context, DWORD flags);
using DirectDrawEnumerateExFunction = HRESULT (*)(DirectDrawEnumerateExCallback callback, void* context, DWORD flags);

namespace DDraw
{
// The run-time loading of "ddraw.dll" (LoadLibraryA, GetProcAddress; ASCII case ignored). The
// library stays loaded: there is no unload.
using LibraryHandle = void*;
LibraryHandle LoadLibrary(const char* name);
void* GetProcAddress(LibraryHandle library, const char* name);
}

namespace DDrawStandIn
{
class Control
{
public:
    // The library with both entry points, creation succeeds, 256 MB for every mask; records emptied.
    static void Reset();
    static void SetLibraryAvailable(bool available);
    static void SetEntryPointAvailable(const char* name, bool available);
    static void SetCreateFails(bool fails);
    // The total GetAvailableVidMem answers for exactly this caps mask; a mask never set answers
    // the default total, which starts at 256 MB. A total of 0 makes the call fail for that mask.
    static void SetTotal(DWORD capsMask, DWORD totalBytes);
    static void SetDefaultTotal(DWORD totalBytes);

    // The masks asked, in order; the cooperative levels set; live DirectDraw objects.
    static std::vector<DWORD> AskedMasks();
    static std::vector<DWORD> CooperativeLevels();
    static uint32_t LiveObjects();
};
}
