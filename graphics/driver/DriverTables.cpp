/*
 * Translates the engine's numbering of states, flags, formats and pools into Direct3D 9 values,
 * and computes gamma ramps and packed colours. The tables are indexed directly by engine number,
 * so the order of their entries is part of the interface. Translators returning an optional give
 * an empty result for a number outside their table, and all but FindTextureFormat log it. The
 * functions keep no state between calls.
 */
#include "graphics/driver/DriverTables.h"

#include "base/log/Log.h"

#include <cmath>

namespace Graphics
{
// The position is the engine's render state id, which IsRawRenderStateValue and callers write as
// plain numbers: 7 is the cull mode, 32 the colour write mask. Inserting or moving an entry would
// silently redirect them.
const std::array<D3DRENDERSTATETYPE, kRenderStateCount> kRenderStateTable = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
    D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_CULLMODE, D3DRS_ZFUNC, D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC, D3DRS_ALPHABLENDENABLE, D3DRS_FOGENABLE, D3DRS_FOGCOLOR, D3DRS_FOGTABLEMODE,
    D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE, D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC, D3DRS_STENCILREF,
    D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_CLIPPING, D3DRS_FOGVERTEXMODE, D3DRS_CLIPPLANEENABLE,
    D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK, D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP,
    D3DRS_SCISSORTESTENABLE, D3DRS_SLOPESCALEDEPTHBIAS, D3DRS_TWOSIDEDSTENCILMODE, D3DRS_CCW_STENCILFAIL,
    D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS, D3DRS_CCW_STENCILFUNC, D3DRS_COLORWRITEENABLE1,
    D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3, D3DRS_BLENDFACTOR, D3DRS_SRGBWRITEENABLE,
    D3DRS_DEPTHBIAS, D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA,
    D3DRS_BLENDOPALPHA, D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2, D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5,
    D3DRS_WRAP6, D3DRS_WRAP7, D3DRS_WRAP8, D3DRS_WRAP9, D3DRS_WRAP10, D3DRS_WRAP11, D3DRS_WRAP12,
    D3DRS_WRAP13, D3DRS_WRAP14, D3DRS_WRAP15,
};

// Depth buffer 0-2, fill 3-5, shade 6-7, blend factors 8-22 (the two "both" factors have no
// separate-blend meaning and set 0), cull 23-25, comparisons 26-33, fog 34-37, stencil operations
// 38-45, blend operations 46-50, addressing 51-55, filters 56-61.
const std::array<DWORD, kStateValueCount> kStateValueTable = {
    0, 1, 2,                                           // D3DZB_FALSE, TRUE, USEW
    1, 2, 3,                                           // D3DFILL_POINT, WIREFRAME, SOLID
    1, 2,                                              // D3DSHADE_FLAT, GOURAUD
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 14, 15,   // D3DBLEND_ZERO .. INVBLENDFACTOR
    1, 2, 3,                                           // D3DCULL_NONE, CW, CCW
    1, 2, 3, 4, 5, 6, 7, 8,                            // D3DCMP_NEVER .. ALWAYS
    0, 1, 2, 3,                                        // D3DFOG_NONE, EXP, EXP2, LINEAR
    1, 2, 3, 4, 5, 6, 7, 8,                            // D3DSTENCILOP_KEEP .. DECR
    1, 2, 3, 4, 5,                                     // D3DBLENDOP_ADD .. MAX
    1, 2, 3, 4, 5,                                     // D3DTADDRESS_WRAP .. MIRRORONCE
    D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_PYRAMIDALQUAD, D3DTEXF_GAUSSIANQUAD,
};

// Indexed by the engine's sampler state id; IsRawSamplerStateValue relies on positions 6, 8 and 11
// being the mip bias, maximum anisotropy and border colour.
const std::array<D3DSAMPLERSTATETYPE, kSamplerStateCount> kSamplerStateTable = {
    D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW, D3DSAMP_MAGFILTER,
    D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER, D3DSAMP_MIPMAPLODBIAS, D3DSAMP_MAXMIPLEVEL,
    D3DSAMP_MAXANISOTROPY, D3DSAMP_SRGBTEXTURE, D3DSAMP_ELEMENTINDEX, D3DSAMP_BORDERCOLOR,
};

// Each engine bit is mapped on its own, and bits other than these three are dropped.
DWORD ToD3DClearFlags(uint32_t flags)
{
    DWORD d3d = 0;
    if (flags & ClearColourTarget)
        d3d |= D3DCLEAR_TARGET;
    if (flags & ClearDepth)
        d3d |= D3DCLEAR_ZBUFFER;
    if (flags & ClearStencil)
        d3d |= D3DCLEAR_STENCIL;
    return d3d;
}

// Raw states hold a reference value, a mask or a depth bias rather than a choice from a list, so
// their value must bypass kStateValueTable and its range check.
bool IsRawRenderStateValue(uint32_t id)
{
    switch (id)
    {
    case 9: case 24: case 25: case 26: case 32: case 35: case 46:
        return true;
    default:
        return false;
    }
}

bool IsRawSamplerStateValue(uint32_t id)
{
    return id == 6 || id == 8 || id == 11;
}

std::optional<D3DRenderState> TranslateRenderState(uint32_t id, uint32_t value)
{
    // This check comes first because the id indexes the table on both paths below.
    if (id >= kRenderStateCount)
    {
        QM_LOG(Graphics, u"Render state %u is not an engine render state; the call is ignored", id);
        return std::nullopt;
    }
    if (IsRawRenderStateValue(id))
        return D3DRenderState{kRenderStateTable[id], value};
    if (value >= kStateValueCount)
    {
        QM_LOG(Graphics, u"Render state %u: value %u is not in the state value list; the call is ignored", id, value);
        return std::nullopt;
    }
    // State 7 with value 24 gives D3DRS_CULLMODE with 2, D3DCULL_CW. Only the overall range is
    // checked, so the caller must pick a value from the state's own group.
    return D3DRenderState{kRenderStateTable[id], kStateValueTable[value]};
}

std::optional<D3DSamplerState> TranslateSamplerState(uint32_t id, uint32_t value)
{
    if (id >= kSamplerStateCount)
    {
        QM_LOG(Graphics, u"Sampler state %u is not an engine sampler state; the call is ignored", id);
        return std::nullopt;
    }
    if (IsRawSamplerStateValue(id))
        return D3DSamplerState{kSamplerStateTable[id], value};
    // Sampler values count from kSamplerValueBase, not from the table's start. Comparing with the
    // remaining length, instead of adding first, keeps a huge value from wrapping round into
    // range.
    if (value >= kStateValueCount - kSamplerValueBase)
    {
        QM_LOG(Graphics, u"Sampler state %u: value %u is not in the state value list; the call is ignored", id, value);
        return std::nullopt;
    }
    return D3DSamplerState{kSamplerStateTable[id], kStateValueTable[kSamplerValueBase + value]};
}

std::optional<D3DTEXTUREFILTERTYPE> TranslateFilter(uint32_t value)
{
    if (value >= kStateValueCount - kSamplerValueBase)
    {
        QM_LOG(Graphics, u"Filter %u is not in the state value list; the call is ignored", value);
        return std::nullopt;
    }
    // This uses the same base as TranslateSamplerState, so a filter has the same number in both.
    return static_cast<D3DTEXTUREFILTERTYPE>(kStateValueTable[kSamplerValueBase + value]);
}

namespace
{
// Bit n of the input selects table[n], and bits at or above count are ignored. The count may not
// exceed 32, the width of the shifted value.
DWORD DriverTablesTranslateBits(uint32_t bits, const DWORD* table, uint32_t count)
{
    DWORD result = 0;
    for (uint32_t bit = 0; bit < count; ++bit)
        if (bits & (1u << bit))
            result |= table[bit];
    return result;
}
}

DWORD TranslateUsageFlags(uint32_t usage)
{
    // The order follows the engine's bits: usage 5 has bits 0 and 2 set and becomes
    // D3DUSAGE_DYNAMIC with D3DUSAGE_AUTOGENMIPMAP.
    static constexpr DWORD kUsageBits[] = {D3DUSAGE_DYNAMIC, D3DUSAGE_WRITEONLY, D3DUSAGE_AUTOGENMIPMAP,
                                           D3DUSAGE_RENDERTARGET};
    return DriverTablesTranslateBits(usage, kUsageBits, static_cast<uint32_t>(std::size(kUsageBits)));
}

DWORD TranslateLockFlags(uint32_t flags)
{
    // Flags 9, bits 0 and 3, become D3DLOCK_DISCARD with D3DLOCK_NO_DIRTY_UPDATE.
    static constexpr DWORD kLockBits[] = {D3DLOCK_DISCARD,         D3DLOCK_READONLY,    D3DLOCK_DONOTWAIT,
                                          D3DLOCK_NO_DIRTY_UPDATE, D3DLOCK_NOOVERWRITE, D3DLOCK_NOSYSLOCK};
    return DriverTablesTranslateBits(flags, kLockBits, static_cast<uint32_t>(std::size(kLockBits)));
}

// Indexed by the engine's format number. The second value is bytes per pixel, or bytes per 4x4
// block for the DXT and ATI2 formats: an 8x8 DXT1 image has four blocks of 8 bytes, 32 in all.
// D3DFMT_FORCE_DWORD marks a format that Direct3D has no equivalent for.
const std::array<TextureFormat, kTextureFormatCount> kTextureFormatTable = {{
    {D3DFMT_INDEX16, 2},      {D3DFMT_INDEX32, 4},       {D3DFMT_R8G8B8, 3},        {D3DFMT_A8R8G8B8, 4},
    {D3DFMT_X8R8G8B8, 4},     {D3DFMT_A8, 1},            {D3DFMT_A2B10G10R10, 4},   {D3DFMT_A8B8G8R8, 4},
    {D3DFMT_X8B8G8R8, 4},     {D3DFMT_G16R16, 4},        {D3DFMT_A2R10G10B10, 4},   {D3DFMT_A16B16G16R16, 8},
    {D3DFMT_L8, 1},           {D3DFMT_L16, 2},           {D3DFMT_A8L8, 2},          {D3DFMT_V8U8, 2},
    {D3DFMT_Q8W8V8U8, 4},     {D3DFMT_V16U16, 4},        {D3DFMT_Q16W16V16U16, 8},  {D3DFMT_CxV8U8, 2},
    {D3DFMT_X8L8V8U8, 4},     {D3DFMT_A2W10V10U10, 4},   {D3DFMT_DXT1, 8},          {D3DFMT_DXT2, 16},
    {D3DFMT_DXT3, 16},        {D3DFMT_DXT4, 16},         {D3DFMT_DXT5, 16},         {D3DFMT_D32, 4},
    {D3DFMT_D24S8, 4},        {D3DFMT_D24X8, 4},         {D3DFMT_VERTEXDATA, 0},    {D3DFMT_R16F, 2},
    {D3DFMT_G16R16F, 4},      {D3DFMT_A16B16G16R16F, 8}, {D3DFMT_R32F, 4},          {D3DFMT_G32R32F, 8},
    {D3DFMT_A32B32G32R32F, 16}, {D3DFMT_A4R4G4B4, 2},    {D3DFMT_FORCE_DWORD, 16},  {D3DFMT_FORCE_DWORD, 8},
    {D3DFMT_ATI2, 16},
}};

std::optional<TextureFormat> TranslateTextureFormat(uint32_t format)
{
    if (format >= kTextureFormatCount)
    {
        QM_LOG(Graphics, u"Engine pixel format %u is not one of the %u formats", format, kTextureFormatCount);
        return std::nullopt;
    }
    // The marker is refused here so that it does not reach the device as if it were a format.
    if (kTextureFormatTable[format].d3dFormat == D3DFMT_FORCE_DWORD)
    {
        QM_LOG(Graphics, u"Engine pixel format %u has no Direct3D format", format);
        return std::nullopt;
    }
    return kTextureFormatTable[format];
}

std::optional<uint32_t> FindTextureFormat(D3DFORMAT format)
{
    // Two entries share the marker, so searching for it would return the first of them as a false
    // match.
    if (format == D3DFMT_FORCE_DWORD)
        return std::nullopt;
    for (uint32_t i = 0; i < kTextureFormatCount; ++i)
        if (kTextureFormatTable[i].d3dFormat == format)
            return i;
    return std::nullopt;
}

// For these formats the size in kTextureFormatTable is per block, so pitch and size sums must
// count 4x4 blocks instead of pixels.
bool IsBlockCompressed(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5 || format == D3DFMT_ATI2;
}

std::optional<D3DPOOL> TranslatePool(uint32_t pool)
{
    if (pool > PoolScratch)
    {
        QM_LOG(Graphics, u"Pool kind %u is not one of 0 (default) to 3 (scratch)", pool);
        return std::nullopt;
    }
    // A plain cast is enough because D3DPOOL numbers default, managed, system memory and scratch
    // from 0 to 3 as well.
    return static_cast<D3DPOOL>(pool);
}

uint32_t GetVertexElementSize(uint32_t type)
{
    // Bytes per element in the order of D3DDECLTYPE: type 2, D3DDECLTYPE_FLOAT3, takes 12. A type
    // past the list gives 0.
    static constexpr uint32_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < std::size(kSizes) ? kSizes[type] : 0;
}

GammaRamp BuildGammaRamp(float brightness, float contrast, float gamma)
{
    double g = gamma;
    // A gamma that is not a number counts as neutral, and the lower bound of 0.01 avoids division
    // by zero and limits the exponent to 100.
    if (std::isnan(g))
        g = 1.0;
    else if (g < 0.01)
        g = 0.01;
    const double exponent = 1.0 / g;
    // Contrast turns the slope by 30 degrees per unit around 45 degrees: 0 gives a slope of about
    // 1, 1 gives tan 75, about 3.73, and -1 gives tan 15, about 0.27.
    const double k = std::tan(static_cast<double>(contrast) * 0.5235988 + 0.7853982);
    GammaRamp ramp{};
    for (int i = 0; i < kGammaRampSize; ++i)
    {
        // The line pivots on 0.5, so contrast leaves mid-grey in place, and brightness then shifts
        // the whole curve. With brightness 0, contrast 0 and gamma 1 the ramp is linear: entry 0
        // gives 0 and entry 255 gives 65535.
        const double v = k * (std::pow(i / 255.0, exponent) - 0.5) + 0.5 + static_cast<double>(brightness);
        // Written so that a value that is not a number (a brightness or contrast that is not one)
        // ends at 0 like a value below the range.
        double clamped = 0.0;
        if (v >= 1.0)
            clamped = 1.0;
        else if (v > 0.0)
            clamped = v;
        ramp[static_cast<size_t>(i)] = static_cast<uint16_t>(clamped * 65535.0);
    }
    return ramp;
}

namespace
{
// A channel clamped to 0..limit and truncated; a value that is not a number counts as 0.
DWORD ClampedColourByte(float value, float limit)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= limit)
        return 255;
    // With limit 1 a value of 0.5 becomes 127.5 and is cut to 127; with limit 255 the factor is 1
    // and only the fraction is lost.
    return static_cast<DWORD>(value * (255.0f / limit)) & 0xFFu;
}
}

// Takes channels from 0 to 1 and packs alpha into the top byte, then red, green and blue: (1, 0.5,
// 0, 1) gives 0xFFFF7F00.
D3DCOLOR MakeClearColour(float red, float green, float blue, float alpha)
{
    return ClampedColourByte(alpha, 1.0f) << 24 | ClampedColourByte(red, 1.0f) << 16 |
           ClampedColourByte(green, 1.0f) << 8 | ClampedColourByte(blue, 1.0f);
}

// Returns red, green, blue, alpha in the range 0 to 255, not 0 to 1: 0xFFFF7F00 gives 255, 127, 0,
// 255. PackColourChannels takes this range and order and restores the same colour; MakeClearColour
// would saturate the larger values.
std::array<float, 4> ReadClearColour(D3DCOLOR colour)
{
    return {static_cast<float>((colour >> 16) & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
            static_cast<float>(colour & 0xFF), static_cast<float>(colour >> 24)};
}

// The pointer must lead to four floats in the order red, green, blue, alpha.
D3DCOLOR PackColourChannels(const float* channels)
{
    return ClampedColourByte(channels[3], 255.0f) << 24 | ClampedColourByte(channels[0], 255.0f) << 16 |
           ClampedColourByte(channels[1], 255.0f) << 8 | ClampedColourByte(channels[2], 255.0f);
}
}
