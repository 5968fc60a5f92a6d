/*
 * Answers Direct3D 9 capability, mode and format queries from tables in a machine profile, and
 * creates devices by checking requests against the same tables. Control::DefaultProfile builds a
 * one-adapter profile; Direct3DCreate9 copies the world's profile under the world's lock into a
 * new object, and that object's queries read the copy. CreateDevice checks the behaviour flags and
 * then hands the presentation parameters to CompleteParameters, which reuses the query methods, so
 * what a query denies a device cannot be created with. World receives ownership of both kinds of
 * object, while the caller gets a raw pointer holding one reference. Per-type tables are indexed
 * by device type minus one, so the type has to be validated before a lookup.
 */
#include "platform/d3d9/Objects.h"
#include "platform/d3d9/Arguments.h"

#include "platform/win32/FailureSwitch.h"
#include "platform/win32/Trace.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <cstring>

namespace D3D9StandIn
{
namespace
{
// The device type changes only the DeviceType field; HAL, REF and SW otherwise report identical
// capabilities. CompleteParameters tests PresentationIntervals and CreateDevice tests DevCaps, so
// removing bits here also makes device creation stricter.
D3DCAPS9 D3D9DefaultCaps(D3DDEVTYPE type)
{
    // Value-initialisation zeroes the structure, so a field not assigned below reports zero.
    D3DCAPS9 caps{};
    caps.DeviceType = type;
    caps.AdapterOrdinal = 0;
    caps.Caps = D3DCAPS_READ_SCANLINE;
    caps.Caps2 = D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_FULLSCREENGAMMA;
    caps.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
                                 D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
    caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                   D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                   D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                   D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                       D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP |
                       D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                             D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                             D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    // Copies the value set just above, so the 2D filter caps have to be assigned first.
    caps.CubeTextureFilterCaps = caps.TextureFilterCaps;
    // Unlike the 2D and cube caps, the volume caps leave out both anisotropic bits.
    caps.VolumeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                   D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                                   D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                 D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.VertexTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
    caps.TextureAddressCaps = 0x3F;
    caps.VolumeTextureAddressCaps = 0x3F;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxVolumeExtent = 2048;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 8192;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1e10f;
    caps.GuardBandLeft = -1e8f;
    caps.GuardBandTop = -1e8f;
    caps.GuardBandRight = 1e8f;
    caps.GuardBandBottom = 1e8f;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxVertexBlendMatrixIndex = 8;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.PixelShader1xMaxValue = 65504.0f;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES |
                    D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET;
    caps.MasterAdapterOrdinal = 0;
    caps.AdapterOrdinalInGroup = 0;
    caps.NumberOfAdaptersInGroup = 1;
    caps.DeclTypes = 0x3FF;
    caps.NumSimultaneousRTs = 4;
    caps.VS20Caps = D3DVSHADERCAPS2_0{1, 24, 32, 4};
    caps.PS20Caps = D3DPSHADERCAPS2_0{0x1F, 24, 32, 4, 512};
    caps.MaxVShaderInstructionsExecuted = 65535;
    caps.MaxPShaderInstructionsExecuted = 65535;
    caps.MaxVertexShader30InstructionSlots = 512;
    caps.MaxPixelShader30InstructionSlots = 512;
    return caps;
}

// Copies at most capacity - 1 characters and terminates the result itself, since strncpy writes no
// terminator when the text fills the space. With capacity 4, "abcdef" becomes "abc". The capacity
// must be at least 1: it is unsigned, so 0 - 1 would wrap to a huge length.
void D3D9CopyText(char* to, size_t capacity, const char* text)
{
    std::strncpy(to, text, capacity - 1);
    to[capacity - 1] = '\0';
}

// The display format under a back-buffer format: alpha does not reach the screen.
D3DFORMAT D3D9DisplayFormatOf(D3DFORMAT backBuffer)
{
    // Only the two formats with an alpha twin are mapped. Others, D3DFMT_UNKNOWN included, come
    // back unchanged and are left for the mode lookup to accept or refuse.
    switch (backBuffer)
    {
    case D3DFMT_A8R8G8B8: return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5: return D3DFMT_X1R5G5B5;
    default: return backBuffer;
    }
}

// Callers test this before using type - 1 as an index: HAL, REF and SW are 1, 2 and 3, giving
// slots 0 to 2. D3DDEVTYPE_NULLREF is 4 and would index past the three entries.
bool D3D9ValidDeviceType(D3DDEVTYPE type)
{
    return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF || type == D3DDEVTYPE_SW;
}
}

// Builds the tables that the Direct3DImpl queries search. The rows are plain data with no
// cross-checks between them, so a format added to one table may also need rows in the others
// before CompleteParameters accepts it.
MachineProfile Control::DefaultProfile()
{
    AdapterProfile adapter;
    D3D9CopyText(adapter.identifier.Driver, sizeof adapter.identifier.Driver, "standin.dll");
    D3D9CopyText(adapter.identifier.Description, sizeof adapter.identifier.Description, "StandIn Adapter");
    D3D9CopyText(adapter.identifier.DeviceName, sizeof adapter.identifier.DeviceName, "\\\\.\\DISPLAY1");
    // Packs four 16-bit parts, highest first: 9 in bits 48 to 63, 18 in bits 32 to 47, 0 in bits
    // 16 to 31 and 100 at the bottom, which reads as version 9.18.0.100.
    adapter.identifier.DriverVersion.QuadPart = (int64_t(9) << 48) | (int64_t(18) << 32) | 100;
    adapter.identifier.VendorId = 0x1234;
    adapter.identifier.DeviceId = 0x0001;
    adapter.identifier.WHQLLevel = 1;
    adapter.desktopMode = D3DDISPLAYMODE{1920, 1080, 60, D3DFMT_X8R8G8B8};
    // The order here is the order EnumAdapterModes reports, so index 2 is 1024 x 768. The last
    // size equals the desktop mode.
    const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
    for (const auto& size : sizes)
        adapter.modes.push_back(D3DDISPLAYMODE{size[0], size[1], 60, D3DFMT_X8R8G8B8});
    // Both this list and the availability flags below must keep the order HAL, REF, SW, because
    // they are read at type - 1.
    adapter.caps = {D3D9DefaultCaps(D3DDEVTYPE_HAL), D3D9DefaultCaps(D3DDEVTYPE_REF), D3D9DefaultCaps(D3DDEVTYPE_SW)};
    // SW is a valid type that is switched off: queries for it answer D3DERR_NOTAVAILABLE rather
    // than D3DERR_INVALIDCALL.
    adapter.deviceTypeAvailable = {true, true, false};
    // Gives four rows: back buffers with and without alpha over the X8R8G8B8 display, each
    // windowed and full screen.
    for (bool windowed : {true, false})
    {
        adapter.deviceTypes.push_back({D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, windowed});
        adapter.deviceTypes.push_back({D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, windowed});
    }

    // The masks build on one another: kPlain contains kQuery, and kTarget contains kPlain plus the
    // render-target and blending bits. A table entry then adds or removes single bits, as the
    // 32-bit float formats do when they drop filtering.
    constexpr DWORD kQuery = D3DUSAGE_QUERY_FILTER | D3DUSAGE_QUERY_WRAPANDMIP;
    constexpr DWORD kPlain = D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP | kQuery;
    constexpr DWORD kTarget = kPlain | D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;
    const std::pair<D3DFORMAT, DWORD> textures[] = {
        {D3DFMT_A8R8G8B8, kTarget | D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE},
        {D3DFMT_X8R8G8B8, kTarget | D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE},
        {D3DFMT_A8B8G8R8, kPlain},
        {D3DFMT_R5G6B5, kTarget},
        {D3DFMT_X1R5G5B5, kTarget},
        {D3DFMT_A1R5G5B5, kTarget},
        {D3DFMT_A4R4G4B4, kPlain},
        {D3DFMT_A2R10G10B10, kTarget},
        {D3DFMT_A2B10G10R10, kTarget},
        {D3DFMT_G16R16, kTarget},
        {D3DFMT_A16B16G16R16, kTarget},
        {D3DFMT_L8, kPlain},
        {D3DFMT_A8L8, kPlain},
        {D3DFMT_A8, kPlain},
        {D3DFMT_L16, kPlain},
        {D3DFMT_V8U8, kPlain},
        {D3DFMT_Q8W8V8U8, kPlain},
        {D3DFMT_V16U16, kPlain},
        {D3DFMT_R16F, kTarget},
        {D3DFMT_G16R16F, kTarget},
        {D3DFMT_A16B16G16R16F, kTarget | D3DUSAGE_QUERY_VERTEXTEXTURE},
        {D3DFMT_R32F, (kTarget & ~D3DUSAGE_QUERY_FILTER) | D3DUSAGE_QUERY_VERTEXTEXTURE},
        {D3DFMT_G32R32F, (kTarget & ~D3DUSAGE_QUERY_FILTER) | D3DUSAGE_QUERY_VERTEXTEXTURE},
        {D3DFMT_A32B32G32R32F, (kTarget & ~D3DUSAGE_QUERY_FILTER) | D3DUSAGE_QUERY_VERTEXTEXTURE},
        {D3DFMT_DXT1, kPlain | D3DUSAGE_QUERY_SRGBREAD},
        {D3DFMT_DXT2, kPlain},
        {D3DFMT_DXT3, kPlain | D3DUSAGE_QUERY_SRGBREAD},
        {D3DFMT_DXT4, kPlain},
        {D3DFMT_DXT5, kPlain | D3DUSAGE_QUERY_SRGBREAD},
        {D3DFMT_ATI2, kPlain},
    };
    // Expands each entry into one row per resource type. Surfaces lose the automatic mipmap and
    // dynamic bits, and volume textures lose the render-target bit, so the same format can pass as
    // a texture and fail as another resource.
    for (const auto& [format, usage] : textures)
    {
        adapter.formats.push_back({D3DRTYPE_TEXTURE, format, usage});
        adapter.formats.push_back({D3DRTYPE_CUBETEXTURE, format, usage});
        adapter.formats.push_back({D3DRTYPE_SURFACE, format, usage & ~(D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DYNAMIC)});
        // Formats that DescribeFormat marks as block get no volume row, so CheckDeviceFormat finds
        // nothing for them and answers D3DERR_NOTAVAILABLE.
        if (!DescribeFormat(format).block)
            adapter.formats.push_back({D3DRTYPE_VOLUMETEXTURE, format, usage & ~(D3DUSAGE_RENDERTARGET)});
    }
    const D3DFORMAT depths[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
    for (D3DFORMAT depth : depths)
    {
        // Depth rows carry the depth-stencil bit alone, so asking for a dynamic depth texture, for
        // example, is refused.
        adapter.formats.push_back({D3DRTYPE_SURFACE, depth, D3DUSAGE_DEPTHSTENCIL});
        adapter.formats.push_back({D3DRTYPE_TEXTURE, depth, D3DUSAGE_DEPTHSTENCIL});
    }
    adapter.formats.push_back({D3DRTYPE_VERTEXBUFFER, D3DFMT_VERTEXDATA, D3DUSAGE_DYNAMIC});
    adapter.formats.push_back({D3DRTYPE_INDEXBUFFER, D3DFMT_INDEX16, D3DUSAGE_DYNAMIC});
    adapter.formats.push_back({D3DRTYPE_INDEXBUFFER, D3DFMT_INDEX32, D3DUSAGE_DYNAMIC});

    // Pairs each render-target format with each depth format: 15 formats times 4 depths gives 60
    // rows. Formats without the render-target bit get none, so CheckDepthStencilMatch refuses
    // them.
    for (const auto& [format, usage] : textures)
    {
        if (!(usage & D3DUSAGE_RENDERTARGET))
            continue;
        for (D3DFORMAT depth : depths)
            adapter.depthMatches.push_back({format, depth});
    }
    // Eight formats times four sample types gives 32 rows, each with one quality level. As a
    // quality must be below the level count, 0 is the only one CompleteParameters accepts for
    // them.
    const D3DFORMAT sampled[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A16B16G16R16F,
                                 D3DFMT_D16,      D3DFMT_D24X8,    D3DFMT_D24S8,  D3DFMT_D32};
    for (D3DFORMAT format : sampled)
        for (D3DMULTISAMPLE_TYPE type : {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES,
                                         D3DMULTISAMPLE_8_SAMPLES})
            adapter.multiSample.push_back({format, type, 1});

    MachineProfile profile;
    profile.adapters.push_back(adapter);
    return profile;
}

// ---- The Direct3D object ---------------------------------------------------------------------------

const AdapterProfile* Direct3DImpl::Adapter(UINT adapter) const
{
    // Yields null for an ordinal out of range, which the other methods use as their adapter check.
    // The pointer refers into profile.adapters, so it holds only while that vector is not resized
    // or replaced.
    return adapter < profile.adapters.size() ? &profile.adapters[adapter] : nullptr;
}

// Returns null alike for a bad adapter, a bad type and an unavailable type. Callers that must
// report these differently, such as GetDeviceCaps and CreateDevice, check the first two themselves
// beforehand.
const D3DCAPS9* Direct3DImpl::Caps(UINT adapter, D3DDEVTYPE type) const
{
    const AdapterProfile* a = Adapter(adapter);
    // The order matters: the adapter must be non-null and the type valid before type - 1 is used
    // as an index.
    if (!a || !D3D9ValidDeviceType(type) || !a->deviceTypeAvailable[type - 1])
        return nullptr;
    return &a->caps[type - 1];
}

UINT Direct3DImpl::GetAdapterCount()
{
    return static_cast<UINT>(profile.adapters.size());
}

// The flags argument is ignored, so the answer is the same whatever the caller asks for.
HRESULT Direct3DImpl::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    const AdapterProfile* a = Adapter(adapter);
    if (!a || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = a->identifier;
    return D3D_OK;
}

// Zero stands both for an unknown adapter and for a format with no modes. Otherwise the valid
// indexes for EnumAdapterModes run from 0 to this count minus 1.
UINT Direct3DImpl::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    const AdapterProfile* a = Adapter(adapter);
    if (!a)
        return 0;
    return static_cast<UINT>(std::count_if(a->modes.begin(), a->modes.end(),
                                           [format](const D3DDISPLAYMODE& m) { return m.Format == format; }));
}

// The index counts only modes of the requested format, not positions in the whole list. With the
// default profile and X8R8G8B8, index 4 gives 1920 x 1080 and index 5 gives D3DERR_INVALIDCALL,
// while a format with no modes gives D3DERR_NOTAVAILABLE at any index.
HRESULT Direct3DImpl::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
    const AdapterProfile* a = Adapter(adapter);
    if (!a || !displayMode)
        return D3DERR_INVALIDCALL;
    UINT seen = 0;
    for (const D3DDISPLAYMODE& m : a->modes)
    {
        if (m.Format != format)
            continue;
        // Compares before incrementing, so the first match has index 0, and seen ends as the
        // number of matches when the loop finds no hit.
        if (seen++ == mode)
        {
            *displayMode = m;
            return D3D_OK;
        }
    }
    return seen == 0 ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

HRESULT Direct3DImpl::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    const AdapterProfile* a = Adapter(adapter);
    if (!a || !mode)
        return D3DERR_INVALIDCALL;
    *mode = a->desktopMode;
    return D3D_OK;
}

HRESULT Direct3DImpl::CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                      D3DFORMAT backBufferFormat, BOOL windowed)
{
    const AdapterProfile* a = Adapter(adapter);
    if (!a || !D3D9ValidDeviceType(deviceType))
        return D3DERR_INVALIDCALL;
    if (!a->deviceTypeAvailable[deviceType - 1])
        return D3DERR_NOTAVAILABLE;
    // In a window an unknown back-buffer format means the adapter's format. Full screen has no
    // such default, so the unknown format goes on to the table search as it is.
    if (windowed && backBufferFormat == D3DFMT_UNKNOWN)
        backBufferFormat = adapterFormat;
    // The caller's BOOL is reduced to true or false before comparing, so any nonzero value counts
    // as windowed.
    for (const AdapterProfile::DeviceTypeAnswer& answer : a->deviceTypes)
        if (answer.adapterFormat == adapterFormat && answer.backBufferFormat == backBufferFormat &&
            answer.windowed == (windowed != 0))
            return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

// The adapter format is ignored. The first row matching both resource type and format decides the
// answer, so a second row for the same pair would have no effect.
HRESULT Direct3DImpl::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT, DWORD usage,
                                        D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    const AdapterProfile* a = Adapter(adapter);
    if (!a || !D3D9ValidDeviceType(deviceType))
        return D3DERR_INVALIDCALL;
    if (!a->deviceTypeAvailable[deviceType - 1])
        return D3DERR_NOTAVAILABLE;
    for (const AdapterProfile::FormatAnswer& answer : a->formats)
    {
        if (answer.resourceType != resourceType || answer.format != checkFormat)
            continue;
        // Refuses when any requested bit is absent from the row, leaving out automatic mipmaps,
        // which get a milder answer below. A render-target DXT1 texture stops here, because its
        // row lacks that bit.
        if (usage & ~answer.usage & ~D3DUSAGE_AUTOGENMIPMAP)
            return D3DERR_NOTAVAILABLE;
        // D3DOK_NOAUTOGEN is a success code but differs from D3D_OK. A caller comparing with
        // D3D_OK, as CompleteParameters does, would treat it as a refusal.
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) && !(answer.usage & D3DUSAGE_AUTOGENMIPMAP))
            return D3DOK_NOAUTOGEN;
        return D3D_OK;
    }
    return D3DERR_NOTAVAILABLE;
}

// The windowed argument is ignored. The quality output is optional; it is left untouched when the
// arguments are invalid or the device type is unavailable, and set once the table has been
// searched.
HRESULT Direct3DImpl::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                                 BOOL, D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels)
{
    const AdapterProfile* a = Adapter(adapter);
    if (!a || !D3D9ValidDeviceType(deviceType) || multiSampleType > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    if (!a->deviceTypeAvailable[deviceType - 1])
        return D3DERR_NOTAVAILABLE;
    for (const AdapterProfile::MultiSampleAnswer& answer : a->multiSample)
    {
        if (answer.format == surfaceFormat && answer.type == multiSampleType)
        {
            if (qualityLevels)
                *qualityLevels = answer.qualityLevels;
            return D3D_OK;
        }
    }
    // An unsupported combination reports zero levels, so the caller does not go on with an old
    // value.
    if (qualityLevels)
        *qualityLevels = 0;
    return D3DERR_NOTAVAILABLE;
}

// Looks for the exact pair of formats; the adapter format plays no part in the result.
HRESULT Direct3DImpl::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT,
                                             D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    const AdapterProfile* a = Adapter(adapter);
    if (!a || !D3D9ValidDeviceType(deviceType))
        return D3DERR_INVALIDCALL;
    if (!a->deviceTypeAvailable[deviceType - 1])
        return D3DERR_NOTAVAILABLE;
    for (const AdapterProfile::DepthMatch& match : a->depthMatches)
        if (match.renderTargetFormat == renderTargetFormat && match.depthFormat == depthStencilFormat)
            return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT Direct3DImpl::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps)
{
    // Checked apart from the Caps lookup so that bad arguments give D3DERR_INVALIDCALL and a null
    // from Caps can then only mean an unavailable type.
    if (!caps || !Adapter(adapter) || !D3D9ValidDeviceType(deviceType))
        return D3DERR_INVALIDCALL;
    const D3DCAPS9* found = Caps(adapter, deviceType);
    if (!found)
        return D3DERR_NOTAVAILABLE;
    *caps = *found;
    // The default caps are built with ordinal 0, so the copy is stamped with the adapter asked
    // for. Each adapter is reported as its own master.
    caps->AdapterOrdinal = adapter;
    caps->MasterAdapterOrdinal = adapter;
    return D3D_OK;
}

HMONITOR Direct3DImpl::GetAdapterMonitor(UINT adapter)
{
    // One monitor per adapter; the handle only has to be distinct and non-null.
    return Adapter(adapter) ? reinterpret_cast<HMONITOR>(uintptr_t(adapter) + 1) : nullptr;
}

// Validates p and fills in its defaults in place. A failure can come after some fields have been
// filled, so the caller should pass a copy, as CreateDevice does. Every refusal is
// D3DERR_INVALIDCALL, even where the underlying query answered D3DERR_NOTAVAILABLE.
HRESULT Direct3DImpl::CompleteParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                         D3DPRESENT_PARAMETERS& p) const
{
    const AdapterProfile* a = Adapter(adapter);
    const D3DCAPS9* caps = Caps(adapter, type);
    if (!a || !caps)
        return D3DERR_INVALIDCALL;
    // The query methods are not const, so the cast is needed to call them from here. Those used
    // below only read the profile, and must stay that way for this method to remain const in
    // effect.
    auto* self = const_cast<Direct3DImpl*>(this);
    if (p.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX)
        return D3DERR_INVALIDCALL;
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    // The copy swap effect allows a single back buffer. A count of 0 also passes, since it becomes
    // 1 at the end.
    if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1)
        return D3DERR_INVALIDCALL;
    // The device window takes precedence, and the focus window serves only when none is given.
    const HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    if (!window || !Win32::IsWindow(window))
        return D3DERR_INVALIDCALL;
    // Bounds the memory a back buffer can take.
    constexpr UINT kLargest = 16384;
    if (p.Windowed)
    {
        if (p.FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        // A windowed device accepts just these three intervals, whatever further intervals the
        // caps list.
        if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && p.PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
            p.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return D3DERR_INVALIDCALL;
        Win32::Rect client;
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0)
        {
            if (!Win32::GetClientRect(window, client))
                return D3DERR_INVALIDCALL;
            // Each dimension is filled on its own: width 800 and height 0 over a 640 x 480 client
            // area gives 800 x 480. The floor of 1 keeps an empty client area from producing a
            // zero-sized buffer.
            if (p.BackBufferWidth == 0)
                p.BackBufferWidth = static_cast<UINT>(std::max(1, client.right - client.left));
            if (p.BackBufferHeight == 0)
                p.BackBufferHeight = static_cast<UINT>(std::max(1, client.bottom - client.top));
        }
        // Must come before the device type, multisample and depth checks, which all look up the
        // final format.
        if (p.BackBufferFormat == D3DFMT_UNKNOWN)
            p.BackBufferFormat = a->desktopMode.Format;
        if (self->CheckDeviceType(adapter, type, a->desktopMode.Format, p.BackBufferFormat, TRUE) != D3D_OK)
            return D3DERR_INVALIDCALL;
    }
    else
    {
        // Full screen allows what the caps advertise: any interval bit outside
        // PresentationIntervals is refused.
        if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
            (p.PresentationInterval & ~caps->PresentationIntervals) != 0)
            return D3DERR_INVALIDCALL;
        // Modes are listed by display format, so an A8R8G8B8 buffer of 1280 x 720 has to be looked
        // up as X8R8G8B8 to match.
        const D3DFORMAT display = D3D9DisplayFormatOf(p.BackBufferFormat);
        // Size must equal a listed mode exactly, as zero dimensions are not filled in for full
        // screen. A refresh rate of 0 accepts any rate.
        const bool modeFound = std::any_of(a->modes.begin(), a->modes.end(), [&](const D3DDISPLAYMODE& m) {
            return m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight && m.Format == display &&
                   (p.FullScreen_RefreshRateInHz == 0 || m.RefreshRate == p.FullScreen_RefreshRateInHz);
        });
        if (!modeFound || self->CheckDeviceType(adapter, type, display, p.BackBufferFormat, FALSE) != D3D_OK)
            return D3DERR_INVALIDCALL;
    }
    // Placed after both branches so that it also covers sizes taken from the client area. Exactly
    // 16384 is still allowed.
    if (p.BackBufferWidth > kLargest || p.BackBufferHeight > kLargest)
        return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        DWORD levels = 0;
        // Multisampling needs the discard swap effect and a back buffer that is not lockable. The
        // quality comparison has to stay last, because the query before it is what sets levels.
        if (p.SwapEffect != D3DSWAPEFFECT_DISCARD || (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) ||
            self->CheckDeviceMultiSampleType(adapter, type, p.BackBufferFormat, p.Windowed, p.MultiSampleType,
                                             &levels) != D3D_OK ||
            p.MultiSampleQuality >= levels)
            return D3DERR_INVALIDCALL;
    }
    if (p.EnableAutoDepthStencil)
    {
        // The format must be a depth format, be usable as a depth-stencil surface, and pair with
        // the back buffer. The pairing uses the completed back-buffer format, so this has to
        // follow the defaults above.
        if (!DescribeFormat(p.AutoDepthStencilFormat).depth ||
            self->CheckDeviceFormat(adapter, type, a->desktopMode.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                    p.AutoDepthStencilFormat) != D3D_OK ||
            self->CheckDepthStencilMatch(adapter, type, a->desktopMode.Format, p.BackBufferFormat,
                                         p.AutoDepthStencilFormat) != D3D_OK)
            return D3DERR_INVALIDCALL;
    }
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    return D3D_OK;
}

// Creates a device in stages: arguments, fault, behaviour flags, parameters, then registration and
// start. The caller's parameters are overwritten with the completed ones only on success.
HRESULT Direct3DImpl::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    // The output pointer is checked first because it is cleared next, which leaves the caller with
    // null on every later failure.
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!parameters)
        return D3DERR_INVALIDCALL;
    {
        // As asked, before the layer completes them: adapter, type, flags, then the parameters in
        // their record's order (window as "window" or "null").
        const D3DPRESENT_PARAMETERS& p = *parameters;
        NoteDirect3DCall("CreateDevice",
                         Arguments(adapter, deviceType, behaviorFlags, p.BackBufferWidth, p.BackBufferHeight,
                                   p.BackBufferFormat, p.BackBufferCount, p.MultiSampleType, p.MultiSampleQuality,
                                   p.SwapEffect, p.hDeviceWindow ? "window" : "null", p.Windowed,
                                   p.EnableAutoDepthStencil, p.AutoDepthStencilFormat, p.Flags,
                                   p.FullScreen_RefreshRateInHz, p.PresentationInterval));
    }
    if (!Adapter(adapter) || !D3D9ValidDeviceType(deviceType))
        return D3DERR_INVALIDCALL;
    const D3DCAPS9* caps = Caps(adapter, deviceType);
    if (!caps)
        return D3DERR_NOTAVAILABLE;
    // Asked for only once the adapter and type are known to be usable, so calls refused above do
    // not reach it. A pending fault takes precedence over errors in the flags or the parameters.
    if (std::optional<HRESULT> fault = World::Get().TakeFault(FaultPoint::CreateDevice, D3DERR_NOTAVAILABLE))
        return *fault;
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one processing mode must be set. None leaves 0 and two leave a combined value, and
    // neither equals any of the three.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Mixed processing needs hardware transform and lighting just as hardware processing does.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(caps->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    // A pure device is accepted only with hardware processing, not with mixed or software.
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) &&
        (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(caps->DevCaps & D3DDEVCAPS_PUREDEVICE)))
        return D3DERR_INVALIDCALL;
    // Works on a copy so that a refused request leaves the caller's structure as it was.
    D3DPRESENT_PARAMETERS completed = *parameters;
    if (CompleteParameters(adapter, deviceType, focusWindow, completed) != D3D_OK)
        return D3DERR_INVALIDCALL;

    auto owned = std::make_unique<DeviceImpl>();
    // The raw pointer is taken before ownership moves into World, as owned is empty after that.
    DeviceImpl* impl = owned.get();
    // The device counts as belonging to itself, and its record says the same through deviceId
    // below.
    impl->device = impl;
    ObjectRecord record;
    record.kind = ObjectKind::Device;
    record.width = completed.BackBufferWidth;
    record.height = completed.BackBufferHeight;
    record.format = completed.BackBufferFormat;
    // This single reference is the one the caller receives with the returned pointer.
    record.refCount = 1;
    const uint32_t id = World::Get().Register(std::move(owned), record);
    {
        // The id is known only after Register returns, so the record is completed in a second step
        // under the world's lock. The block ends the lock before AddRef and Start run.
        World& world = World::Get();
        std::lock_guard<std::mutex> guard(world.lock);
        world.RecordOf(id)->deviceId = id;
    }
    // Counts a further reference on this object before Start hands the device a pointer to it.
    AddRef();
    impl->Start(this, adapter, deviceType, focusWindow, behaviorFlags, completed);
    *parameters = completed;
    Win32::TraceEvent("graphics device created",
                      std::to_string(completed.BackBufferWidth) + " x " + std::to_string(completed.BackBufferHeight) +
                          (completed.Windowed ? ", windowed" : ", full screen"));
    *device = impl;
    return D3D_OK;
}
}

// Returns null, with no error code, for a different SDK version or when the "graphics" service is
// set to fail. The object keeps its own profile copy, so later changes to the world's profile do
// not alter its answers.
IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    using namespace D3D9StandIn;
    if (sdkVersion != D3D_SDK_VERSION || Win32::IsServiceFailing("graphics"))
        return nullptr;
    auto owned = std::make_unique<Direct3DImpl>();
    Direct3DImpl* impl = owned.get();
    World& world = World::Get();
    std::optional<bool> drawing;
    {
        // Profile and drawing setting are read under one lock, so they belong together. The lock
        // is released before the renderer is probed. An unset drawing value counts as true below,
        // and the new description goes into this object's copy, not the world's profile.
        std::lock_guard<std::mutex> guard(world.lock);
        impl->profile = world.profile;
        drawing = world.drawing;
    }
    // A machine that draws names the GL renderer as its adapter, as a player's log names the card.
    if (drawing.value_or(true) && ProbeDrawing().available)
        for (AdapterProfile& adapter : impl->profile.adapters)
            D3D9CopyText(adapter.identifier.Description, sizeof adapter.identifier.Description,
                         ProbeDrawing().renderer.c_str());
    ObjectRecord record;
    record.kind = ObjectKind::Direct3D;
    record.refCount = 1;
    // World now owns the object, so the caller gives it up through its reference count and must
    // not delete it.
    world.Register(std::move(owned), record);
    return impl;
}
