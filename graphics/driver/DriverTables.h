#pragma once
// The engine's own numbers for what callers pass through Graphics::GraphicsDriver (clear flags,
// render and sampler states with their values, vertex element types) and the fixed tables that
// turn them into Direct3D 9 numbers, shared by every driver. Also the two value builders every
// driver shares: the gamma ramp and the packed colours.
//
// An engine number outside its table is a caller's fault: it is logged (kind Graphics) and
// translates to nothing, so no device call is made for it.

#include "platform/d3d9/D3D9.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Graphics
{
// Clear flags: bit 0 colour target, bit 1 depth, bit 2 stencil; other bits are ignored.
enum ClearFlags : uint32_t
{
    ClearColourTarget = 1u << 0,
    ClearDepth = 1u << 1,
    ClearStencil = 1u << 2,
};
// The Direct3D clear flags of the engine's.
DWORD ToD3DClearFlags(uint32_t flags);

inline constexpr uint32_t kRenderStateCount = 67;
inline constexpr uint32_t kStateValueCount = 62;
inline constexpr uint32_t kSamplerStateCount = 12;
// Sampler-state values (and the stretch filter) index the state value list from this entry.
inline constexpr uint32_t kSamplerValueBase = 51;

// The Direct3D render state of each engine render-state id.
extern const std::array<D3DRENDERSTATETYPE, kRenderStateCount> kRenderStateTable;
// The Direct3D value of each entry of the state value list.
extern const std::array<DWORD, kStateValueCount> kStateValueTable;
// The Direct3D sampler state of each engine sampler-state id.
extern const std::array<D3DSAMPLERSTATETYPE, kSamplerStateCount> kSamplerStateTable;

// Ids whose value is the raw Direct3D value rather than an index of the value list.
bool IsRawRenderStateValue(uint32_t id);
bool IsRawSamplerStateValue(uint32_t id);

struct D3DRenderState
{
    D3DRENDERSTATETYPE state;
    DWORD value;
};
struct D3DSamplerState
{
    D3DSAMPLERSTATETYPE state;
    DWORD value;
};
// Empty (and logged) for an id or value index outside the tables.
std::optional<D3DRenderState> TranslateRenderState(uint32_t id, uint32_t value);
std::optional<D3DSamplerState> TranslateSamplerState(uint32_t id, uint32_t value);
// A filter given as a sampler value (5 none, 6 point, 7 linear, ...); empty and logged when outside.
std::optional<D3DTEXTUREFILTERTYPE> TranslateFilter(uint32_t value);

// Engine usage flags (1 dynamic, 2 write-only, 4 automatic mipmaps, 8 render target) and engine
// lock flags (1 discard, 2 read-only, 4 do-not-wait, 8 no dirty update, 0x10 no overwrite, 0x20
// no system lock) as Direct3D bits, translated bit by bit; unknown bits are dropped.
DWORD TranslateUsageFlags(uint32_t usage);
DWORD TranslateLockFlags(uint32_t flags);

// ---- Texture formats and pools
// The engine's pixel formats: index -> Direct3D format and bytes per texel (per 4 x 4 block for
// the block-compressed formats). Formats 38 and 39 have no Direct3D format on this device family.
inline constexpr uint32_t kTextureFormatCount = 41;
struct TextureFormat
{
    D3DFORMAT d3dFormat;
    uint32_t bytesPerTexel;
};
extern const std::array<TextureFormat, kTextureFormatCount> kTextureFormatTable;
// Empty (and logged) for an index outside the table or one without a Direct3D format.
std::optional<TextureFormat> TranslateTextureFormat(uint32_t format);
// The engine index of a Direct3D format of the table; empty when it has none.
std::optional<uint32_t> FindTextureFormat(D3DFORMAT format);
// DXT1 to DXT5 and ATI2: sizes count in 4 x 4 blocks.
bool IsBlockCompressed(D3DFORMAT format);

// Engine pool kinds: 0 default, 1 managed, 2 system memory, 3 scratch; the Direct3D pool is the
// same number. Empty (and logged) for any other.
enum TexturePool : uint32_t
{
    PoolDefault = 0,
    PoolManaged = 1,
    PoolSystemMemory = 2,
    PoolScratch = 3,
};
std::optional<D3DPOOL> TranslatePool(uint32_t pool);

// Engine usage bits of textures.
enum TextureUsage : uint32_t
{
    UsageDynamic = 1u << 0,
    UsageWriteOnly = 1u << 1,
    UsageAutoGenMipMap = 1u << 2,
    UsageRenderTarget = 1u << 3,
};

// The byte size of a Direct3D vertex element type (D3DDECLTYPE order); 0 for D3DDECLTYPE_UNUSED
// and anything past it.
uint32_t GetVertexElementSize(uint32_t type);

// The 256-entry gamma ramp of brightness, contrast and gamma: with k = tan(contrast x pi/6 + pi/4),
// entry i is k x ((i / 255) ^ (1 / gamma) - 0.5) + 0.5 + brightness, clamped to 0..1, times 65535
// truncated. A gamma below 0.01 counts as 0.01 and a gamma that is not a number as 1, so every
// entry is a real 16-bit value whatever the options file holds.
inline constexpr int kGammaRampSize = 256;
using GammaRamp = std::array<uint16_t, kGammaRampSize>;
GammaRamp BuildGammaRamp(float brightness, float contrast, float gamma);

// The clear colour word (A << 24 | R << 16 | G << 8 | B) of channels 0..1, each channel x 255
// truncated; channels outside 0..1 are clamped, not wrapped.
D3DCOLOR MakeClearColour(float red, float green, float blue, float alpha);
// The channels of a clear colour word as R, G, B, A floats 0..255.
std::array<float, 4> ReadClearColour(D3DCOLOR colour);
// The ARGB word of four channels 0..255 (r, g, b, a), each truncated; outside values are clamped.
D3DCOLOR PackColourChannels(const float* channels);
}
