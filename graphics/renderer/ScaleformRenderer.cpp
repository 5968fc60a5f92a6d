/*
 * Draws the interface's shapes, lines and bitmaps through the graphics driver. BeginFrame resets
 * counts and buffer budgets; BeginDisplay sets the viewport, the view matrix and the fixed states,
 * and the draws up to EndDisplay use the style, matrices, mask and blend mode set before them. The
 * vertex and index pointers given are only remembered: a draw copies their data into two ring
 * buffers shared by the batches, so the data has to stay valid until then. Constants go to the
 * shader bound at the time, which is why binding comes before setting throughout.
 */
#include "graphics/renderer/ScaleformRenderer.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/driver/Viewport.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/ScaleformTexture.h"
#include "platform/d3d9/D3D9.h"
#include "platform/win32/Trace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace Renderer
{
namespace
{
// Engine render states (DriverTables.h numbering).
enum ScaleformRenderState : uint32_t
{
    ScaleformDepthTest = 0,
    ScaleformDepthWrite = 3,
    ScaleformAlphaTest = 4,
    ScaleformSourceBlend = 5,
    ScaleformDestinationBlend = 6,
    ScaleformCull = 7,
    ScaleformDepthFunction = 8,
    ScaleformAlphaBlend = 11,
    ScaleformStencil = 19,
    ScaleformStencilFail = 20,
    ScaleformStencilDepthFail = 21,
    ScaleformStencilPass = 22,
    ScaleformStencilFunction = 23,
    ScaleformStencilReference = 24,
    ScaleformStencilMask = 25,
    ScaleformClipPlanes = 29,
    ScaleformColourWrites = 32,
    ScaleformBlendOperation = 33,
    ScaleformScissorTest = 34,
    ScaleformDepthBias = 46,
    ScaleformSeparateAlpha = 47,
    ScaleformSourceBlendAlpha = 48,
    ScaleformDestinationBlendAlpha = 49,
    ScaleformBlendOperationAlpha = 50,
};
// Engine state values.
enum ScaleformStateValue : uint32_t
{
    ScaleformOff = 0,
    ScaleformOn = 1,
    ScaleformZero = 8,
    ScaleformOne = 9,
    ScaleformSourceAlpha = 12,
    ScaleformInverseSourceAlpha = 13,
    ScaleformDestinationAlpha = 14,
    ScaleformInverseDestinationAlpha = 15,
    ScaleformDestinationColour = 16,
    ScaleformCullNone = 23,
    ScaleformEqual = 28,
    ScaleformAlways = 33,
    ScaleformKeep = 38,
    ScaleformReplace = 40,
    ScaleformIncrement = 44,
    ScaleformDecrement = 45,
    ScaleformAdd = 46,
    ScaleformReverseSubtract = 48,
    ScaleformMin = 49,
    ScaleformMax = 50,
};
// Sampler states and their values.
enum ScaleformSamplerState : uint32_t
{
    ScaleformAddressU = 0,
    ScaleformAddressV = 1,
    ScaleformMagFilter = 3,
    ScaleformMinFilter = 4,
    ScaleformMipFilter = 5,
    ScaleformMipBias = 6,
    ScaleformWrap = 0,
    ScaleformClamp = 2,
    ScaleformPoint = 6,
    ScaleformLinear = 7,
};
constexpr uint32_t kScaleformAllChannels = 15;
constexpr uint32_t kScaleformStreamUsage = 3; // dynamic, write-only
constexpr uint32_t kScaleformTriangleList = 0;
constexpr uint32_t kScaleformLineStrip = 4;
constexpr uint32_t kScaleformQuadStride = 20;

struct ScaleformBlend
{
    // The result is source times its factor, combined by the operation with destination times its
    // factor. Multiply, with destination colour and zero, thus gives source times destination;
    // erase, with zero and one, leaves the target's colour as it is.
    uint32_t operation;
    uint32_t source;
    uint32_t destination;
};
// By blend mode 0 to 14.
constexpr ScaleformBlend kScaleformBlends[15] = {
    {ScaleformAdd, ScaleformSourceAlpha, ScaleformInverseSourceAlpha},             // none
    {ScaleformAdd, ScaleformSourceAlpha, ScaleformInverseSourceAlpha},             // normal
    {ScaleformAdd, ScaleformSourceAlpha, ScaleformInverseSourceAlpha},             // layer
    {ScaleformAdd, ScaleformDestinationColour, ScaleformZero},                     // multiply
    {ScaleformAdd, ScaleformSourceAlpha, ScaleformInverseSourceAlpha},             // screen
    {ScaleformMax, ScaleformSourceAlpha, ScaleformOne},                            // lighten
    {ScaleformMin, ScaleformSourceAlpha, ScaleformOne},                            // darken
    {ScaleformAdd, ScaleformSourceAlpha, ScaleformInverseSourceAlpha},             // difference
    {ScaleformAdd, ScaleformSourceAlpha, ScaleformOne},                            // add
    {ScaleformReverseSubtract, ScaleformSourceAlpha, ScaleformOne},                // subtract
    {ScaleformAdd, ScaleformSourceAlpha, ScaleformInverseSourceAlpha},             // invert
    {ScaleformAdd, ScaleformDestinationAlpha, ScaleformInverseDestinationAlpha},   // alpha
    {ScaleformAdd, ScaleformZero, ScaleformOne},                                   // erase
    {ScaleformAdd, ScaleformSourceAlpha, ScaleformInverseSourceAlpha},             // overlay
    {ScaleformAdd, ScaleformSourceAlpha, ScaleformInverseSourceAlpha},             // hard light
};
// These numbers are positions in kScaleformBlends and have to move with its rows.
constexpr int32_t kScaleformMultiply = 3;
constexpr int32_t kScaleformDarken = 6;
constexpr int32_t kScaleformAlphaMode = 11;
constexpr int32_t kScaleformEraseMode = 12;

// Each byte over 255, exactly as the division gives it: a colour constant is set before every
// draw, and four divisions a draw are a good part of its own work.
constexpr std::array<float, 256> kScaleformByteUnits = [] {
    std::array<float, 256> units{};
    for (uint32_t i = 0; i < 256; ++i)
        units[i] = float(i) / 255.0f;
    return units;
}();

bool ScaleformMultiplies(int32_t mode) { return mode == kScaleformMultiply || mode == kScaleformDarken; }

// The lowest and highest of `count` (at least one) indices, eight lanes at a time: a shape's
// indices are looked at once per set, so this runs for every shape of a frame. The lanes hold the
// indices less 32768, so that the signed comparisons every x86-64 has order them.
std::pair<uint16_t, uint16_t> ScaleformIndexRange(const uint16_t* indices, size_t count)
{
    typedef int16_t IndexLanes __attribute__((vector_size(16)));
    uint16_t lowest = indices[0], highest = indices[0];
    size_t i = 0;
    if (count >= 8)
    {
        // Flipping the top bit turns unsigned order into signed order: 0 becomes -32768, 32767
        // becomes -1, 32768 becomes 0 and 65535 becomes 32767.
        const IndexLanes bias = {INT16_MIN, INT16_MIN, INT16_MIN, INT16_MIN,
                                 INT16_MIN, INT16_MIN, INT16_MIN, INT16_MIN};
        IndexLanes low, high;
        // Copied rather than read through a vector pointer, because the indices are aligned to two
        // bytes only.
        std::memcpy(&low, indices, 16);
        low ^= bias;
        high = low;
        for (i = 8; i + 8 <= count; i += 8)
        {
            IndexLanes v;
            std::memcpy(&v, indices + i, 16);
            v ^= bias;
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
        // Halves folded onto each other: 8 lanes, then 4, then 2, then 1.
        IndexLanes other = __builtin_shufflevector(low, low, 4, 5, 6, 7, 0, 1, 2, 3);
        low = other < low ? other : low;
        other = __builtin_shufflevector(low, low, 2, 3, 0, 1, 2, 3, 0, 1);
        low = other < low ? other : low;
        other = __builtin_shufflevector(low, low, 1, 0, 1, 0, 1, 0, 1, 0);
        low = other < low ? other : low;
        other = __builtin_shufflevector(high, high, 4, 5, 6, 7, 0, 1, 2, 3);
        high = other > high ? other : high;
        other = __builtin_shufflevector(high, high, 2, 3, 0, 1, 2, 3, 0, 1);
        high = other > high ? other : high;
        other = __builtin_shufflevector(high, high, 1, 0, 1, 0, 1, 0, 1, 0);
        high = other > high ? other : high;
        // Flipping the top bit again takes the bias off: a lane of -32768 is index 0.
        lowest = uint16_t(low[0] ^ INT16_MIN);
        highest = uint16_t(high[0] ^ INT16_MIN);
    }
    // Takes what the lanes left over: of 11 indices they cover 0 to 7 and this loop 8 to 10. With
    // fewer than eight it takes them all.
    for (; i < count; ++i)
    {
        lowest = std::min(lowest, indices[i]);
        highest = std::max(highest, indices[i]);
    }
    return {lowest, highest};
}

// Each triangle's three vertices copied out, a triangle naming a vertex outside the `count` given
// (from `base` on) left out; the number of triangles written. Most lists name only given vertices:
// one look at their range then lets every vertex be copied without a test. Otherwise every
// triangle is copied into the next free place and only counted when it is whole: the place a
// left-out triangle took is written over by the next one.
template <uint32_t Stride>
uint32_t ScaleformExpandTriangles(uint8_t* target, const uint8_t* vertices, int32_t base, int32_t count,
                                  const uint16_t* indices, uint32_t triangles)
{
    // The range search reads the first index unasked, so an empty list has to leave before it.
    if (count <= 0 || triangles == 0)
        return 0;
    const auto [lowest, highest] = ScaleformIndexRange(indices, size_t(triangles) * 3);
    // The sums are made in 64 bits because the base may be negative or large. With base 10 and
    // highest index 5 the last vertex is 15: a count of 16 takes the quick path, a count of 15 the
    // tested one.
    if (int64_t(base) + lowest >= 0 && int64_t(base) + highest < count)
    {
        for (size_t i = 0; i < size_t(triangles) * 3; ++i)
            std::memcpy(target + i * Stride, vertices + (int64_t(base) + indices[i]) * Stride, Stride);
        return triangles;
    }
    // A vertex before the base wraps to a number past any count.
    const uint64_t given = uint64_t(count);
    uint32_t written = 0;
    for (uint32_t t = 0; t < triangles; ++t)
    {
        const uint64_t a = uint64_t(int64_t(base) + indices[t * 3]);
        const uint64_t b = uint64_t(int64_t(base) + indices[t * 3 + 1]);
        const uint64_t c = uint64_t(int64_t(base) + indices[t * 3 + 2]);
        // Joined with & rather than &&, so the three tests run without branches.
        const bool whole = (a < given) & (b < given) & (c < given);
        // The target needs room for every triangle asked for, not only for those counted, as a
        // left-out triangle is written too. The place stays within that room because written never
        // passes t.
        uint8_t* out = target + size_t(written) * 3 * Stride;
        // A vertex outside is read as the first one: nothing past the data is touched.
        std::memcpy(out, vertices + (whole ? a : 0) * Stride, Stride);
        std::memcpy(out + Stride, vertices + (whole ? b : 0) * Stride, Stride);
        std::memcpy(out + 2 * Stride, vertices + (whole ? c : 0) * Stride, Stride);
        written += whole ? 1u : 0u;
    }
    return written;
}

// The position in these two lists is the number the constant setters take: for texture stage s, 1
// + s is texgenx, 3 + s is texgeny and 2 + s is the atlas constant. A new order here would send
// ApplyTexture's values to the wrong constants.
const char* const kScaleformVertexConstants[5] = {"mvp", "texgenx0", "texgenx1", "texgeny0", "texgeny1"};
const char* const kScaleformPixelConstants[4] = {"cmul", "cadd", "cAtlasOffsetScale0", "cAtlasOffsetScale1"};
constexpr int32_t kScaleformMvp = 0;
constexpr int32_t kScaleformColourMultiply = 0;
constexpr int32_t kScaleformColourAdd = 1;
constexpr int32_t kScaleformAtlas0 = 2;

// The vertex layouts: XY16i, XY16iC32, XY16iCF32 and the renderer's own quads.
constexpr Graphics::VertexElement kScaleformXY16i[] = {
    {0, 0, D3DDECLTYPE_SHORT2, D3DDECLUSAGE_POSITION, 0, 0},
    {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};
constexpr Graphics::VertexElement kScaleformXY16iC32[] = {
    {0, 0, D3DDECLTYPE_SHORT2, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0},
    {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};
constexpr Graphics::VertexElement kScaleformXY16iCF32[] = {
    {0, 0, D3DDECLTYPE_SHORT2, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0},
    {0, 8, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};
// Two floats of position, two of texture coordinates and a colour make 20 bytes, the same order
// and size as QuadVertex in DrawBitmaps.
constexpr Graphics::VertexElement kScaleformQuad[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0},
    {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};

// a then b: the matrix that applies b first. Made before every draw: inlined, so that the shader
// rows are built straight from the product.
[[gnu::always_inline]] inline KitMatrix ScaleformMultiply(const KitMatrix& a, const KitMatrix& b)
{
    // The matrices are two rows of three with an implied third row of 0, 0, 1, so a's own
    // translation is added in the last column alone. If a doubles and then moves by 1, and b moves
    // by 3, the product moves by 2 * 3 + 1 = 7.
    KitMatrix c;
    for (int i = 0; i < 2; ++i)
    {
        c.m[i][0] = a.m[i][0] * b.m[0][0] + a.m[i][1] * b.m[1][0];
        c.m[i][1] = a.m[i][0] * b.m[0][1] + a.m[i][1] * b.m[1][1];
        c.m[i][2] = a.m[i][0] * b.m[0][2] + a.m[i][1] * b.m[1][2] + a.m[i][2];
    }
    return c;
}

uint32_t ScaleformFloatBits(float value)
{
    uint32_t bits = 0;
    // Sampler states are passed as whole numbers, and Direct3D 9 expects the mip bias as the bits
    // of a float, so the bits are copied and the value is not converted.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// ARGB transformed by the colour transform, each channel clamped to a byte.
uint32_t ScaleformTransformColour(uint32_t colour, const KitCxform& cxform)
{
    // Kit order red, green, blue, alpha; the word holds alpha, red, green, blue.
    const int shifts[4] = {16, 8, 0, 24};
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
    {
        // The addends are in byte units, not in 0 to 1: a channel of 200 with factor 0.5 and
        // addend 20 gives 120, and with factor 2 the 400 is cut to 255. Fractions are dropped.
        const float channel = float((colour >> shifts[i]) & 0xFFu) * cxform.mul[i] + cxform.add[i];
        const auto byte = uint32_t(std::clamp(channel, 0.0f, 255.0f));
        result |= byte << shifts[i];
    }
    return result;
}

bool ScaleformAlphaOnly(uint32_t format) { return format == 5 || format == 14 || format == 37; }

// The renderer's own texture, or null for a texture some other renderer made.
GTextureD3D9Impl* ScaleformOwnTexture(const GTexture* texture, const GRenderer* renderer)
{
    // The cast is right only for textures this renderer made, and their renderer pointer is what
    // tells them apart.
    if (!texture || texture->GetRenderer() != renderer)
        return nullptr;
    return static_cast<GTextureD3D9Impl*>(const_cast<GTexture*>(texture));
}
}

// The position is the index BindVertexShader takes: 0 for shapes and lines, 1 for bitmaps, 2 for
// vertices with a colour, 3 and 4 for vertices with colour and factors, where 4 serves
// KitGouraud_2TextureColour.
const char16_t* const ScaleformRenderer::kVertexShaderNames[kVertexShaderCount] = {
    u"scaleform_strip.vsh", u"scaleform_glyph.vsh", u"scaleform_XY16iC32.vsh", u"scaleform_XY16iCF32.vsh",
    u"scaleform_XY16iCF32_T2.vsh"};
// Index 0 has no file and means that no pixel shader is bound, so loading starts at 1. Solid fills
// take 1, textured fills 2 or 3 and bitmaps 4 to 6; 3 and 6 are the choices under multiply and
// darken.
const char16_t* const ScaleformRenderer::kPixelShaderNames[kPixelShaderCount] = {
    nullptr,
    u"scaleform_solid.psh",
    u"scaleform_cxform.psh",
    u"scaleform_cxformmul.psh",
    u"scaleform_text.psh",
    u"scaleform_textcolor.psh",
    u"scaleform_textcolormult.psh"};

void ScaleformRendererRelease::operator()(ScaleformRenderer* renderer) const
{
    // The renderer is reference counted, so a smart pointer with this deleter gives up its
    // reference and does not delete the object.
    if (renderer)
        renderer->Release();
}

ScaleformRenderer::ScaleformRenderer(Graphics::GraphicsDriver* driver)
    : m_driver(driver), m_textureLock(std::make_unique<Multithreading::Mutex>(true))
{
    if (!m_driver)
        return;
    m_viewport = m_driver->CreateViewport();
    LoadShaders();
    CreateBuffers();
}

ScaleformRenderer::~ScaleformRenderer() { Shutdown(); }

void ScaleformRenderer::Shutdown()
{
    // Everything made through the driver goes first, while m_driver is still set, because
    // GetReleaseDriver falls back on it. The destructor runs this again after an explicit call, so
    // each member is left empty.
    DetachTextures();
    ReleaseBuffers();
    ReleaseShaders();
    if (m_viewport)
    {
        if (Graphics::GraphicsDriver* driver = GetReleaseDriver())
            driver->DestroyViewport(m_viewport);
        m_viewport = nullptr;
    }
    m_blendStack.clear();
    m_blendStack.shrink_to_fit();
    m_driver = nullptr;
    m_frameDriver = nullptr;
}

void ScaleformRenderer::DetachTextures()
{
    Multithreading::ScopedLock guard(*m_textureLock);
    // The first node is read afresh on each round: Detach has to take the node out of the list,
    // which is also what ends the loop.
    while (GTextureImplNode* node = m_textures.first)
        static_cast<GTextureD3D9Impl*>(node)->Detach();
}

Graphics::GraphicsDriver* ScaleformRenderer::GetThreadDriver() const
{
    if (Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread())
        return driver;
    return m_driver;
}

Graphics::GraphicsDriver* ScaleformRenderer::GetReleaseDriver() const
{
    if (Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetSubmissionDriver())
        return driver;
    return m_driver;
}

// ---- Shaders

bool ScaleformRenderer::LoadShaders()
{
    // Loading is all or nothing. It starts from empty entries, so Reset can call it again, and one
    // shader that fails releases those already taken and leaves m_shadersLoaded false.
    ReleaseShaders();
    if (!m_driver)
        return false;
    Graphics::MaterialShaderManager& library = Graphics::MaterialShaderManager::GetInstance();
    // Takes the entry's shader and looks its constants up; false when the file gave no shader.
    const auto take = [this](auto& entry, auto handle, const char* const* constants, int count)
    {
        entry.handle = handle;
        entry.shader = entry.handle.Get() ? entry.handle->GetDriverShader() : nullptr;
        for (int c = 0; entry.shader && c < count; ++c)
            entry.constants[c] = m_driver->GetShaderParameter(entry.shader, constants[c]);
        return entry.shader != nullptr;
    };
    const char16_t* failed = nullptr;
    for (int32_t i = 0; i < kVertexShaderCount && !failed; ++i)
        if (!take(m_vertexShaders[i], library.GetVertexShader(YDBase::YDString(kVertexShaderNames[i])),
                  kScaleformVertexConstants, 5))
            failed = kVertexShaderNames[i];
    for (int32_t i = 1; i < kPixelShaderCount && !failed; ++i)
        if (!take(m_pixelShaders[i], library.GetPixelShader(YDBase::YDString(kPixelShaderNames[i])),
                  kScaleformPixelConstants, 4))
            failed = kPixelShaderNames[i];
    if (failed)
    {
        ReleaseShaders();
        QM_LOG(Error, u"Interface renderer: the shader \"%ls\" could not be loaded; the interface is not drawn",
               failed);
        return false;
    }
    m_shadersLoaded = true;
    return true;
}

void ScaleformRenderer::ReleaseShaders()
{
    for (VertexShaderEntry& entry : m_vertexShaders)
        entry = VertexShaderEntry{};
    for (PixelShaderEntry& entry : m_pixelShaders)
        entry = PixelShaderEntry{};
    m_shadersLoaded = false;
    // The shader pointers behind the indices have changed, so the remembered bindings are
    // forgotten. Otherwise the next bind of the same index would be skipped and the driver would
    // keep the old shader.
    m_currentVertexShader = -1;
    m_currentPixelShader = 0;
}

void ScaleformRenderer::Reset()
{
    if (m_driver)
        LoadShaders();
}

// ---- Buffers

void ScaleformRenderer::CreateBuffers()
{
    m_vertexBuffer = m_driver->CreateVertexStream(nullptr, kVertexBufferBytes, kScaleformStreamUsage, 1, false, false);
    m_indexBuffer = m_driver->CreateIndexStream(nullptr, kIndexBufferBytes, kScaleformStreamUsage, 0);
    // Without both buffers no batch is made. Allocate then returns null for a missing stream and
    // DrawBatchAt returns for a missing batch, so the draw calls come to nothing.
    if (!m_vertexBuffer || !m_indexBuffer)
    {
        QM_LOG(Error, u"Interface renderer: its vertex and index buffers cannot be made; the interface is not drawn");
        ReleaseBuffers();
        return;
    }
    const Graphics::VertexElement* layouts[LayoutCount] = {kScaleformXY16i, kScaleformXY16iC32, kScaleformXY16iCF32,
                                                           kScaleformQuad};
    // These have to agree with the vertex layouts above and with the strides SetVertexData works
    // out, since vertices are copied in as they are.
    const uint32_t strides[LayoutCount] = {4, 8, 12, kScaleformQuadStride};
    for (int32_t i = 0; i < LayoutCount; ++i)
    {
        LayoutBatches& batches = m_batches[i];
        batches.stride = strides[i];
        const Graphics::StreamEntry streams[2] = {{m_vertexBuffer, 0, 0, strides[i]}, {nullptr, 0, 0, 0}};
        // Bitmaps are written as six plain vertices each, so the quad layout needs no indexed
        // batch.
        if (i != LayoutQuad)
            batches.indexed = m_driver->CreateIndexedBatch(m_indexBuffer, streams, 3, kScaleformTriangleList, 0, 0, 0,
                                                           layouts[i], 3, 0, true);
        // The counts and offsets given here only fill the places: DrawBatchAt sets the real ones
        // before each draw. The strip exists for XY16i alone, which is why DrawLineStrip accepts
        // no other stride.
        batches.plain = m_driver->CreateDriverBatch(streams, 3, kScaleformTriangleList, 0, 0, layouts[i], 0);
        if (i == LayoutXY16i)
            batches.strip = m_driver->CreateDriverBatch(streams, 2, kScaleformLineStrip, 0, 0, layouts[i], 0);
    }
}

void ScaleformRenderer::ReleaseBuffers()
{
    Graphics::GraphicsDriver* driver = GetReleaseDriver();
    for (LayoutBatches& batches : m_batches)
    {
        // The batches refer to the two streams, so they go before them.
        if (driver)
            for (Graphics::Batch* batch : {batches.indexed, batches.plain, batches.strip})
                driver->DestroyBatch(batch);
        batches = LayoutBatches{};
    }
    if (driver)
    {
        driver->DestroyStream(m_vertexBuffer);
        driver->DestroyStream(m_indexBuffer);
    }
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
}

void* ScaleformRenderer::AllocateVertices(uint32_t count, uint32_t stride, uint32_t& offset)
{
    // The size is multiplied in 64 bits, so that a large count reaches the size test in Allocate
    // as it is and does not wrap to a small number.
    return Allocate(m_vertexBuffer, m_vertexRing, uint64_t(count) * stride, stride, offset);
}

void* ScaleformRenderer::AllocateIndices(uint32_t count, uint32_t& offset)
{
    return Allocate(m_indexBuffer, m_indexRing, uint64_t(count) * 2, 0, offset);
}

void* ScaleformRenderer::Allocate(Graphics::RenderStream* stream, Ring& ring, uint64_t bytes, uint32_t slack,
                                  uint32_t& offset)
{
    // A request larger than the whole buffer is refused before it is counted, so it does not use
    // up the budget of the draws after it.
    if (!stream || bytes == 0 || bytes > ring.size)
        return nullptr;
    // The counter keeps what failed, so that the rest of the frame fails as well; a request that
    // fills the buffer exactly (a whole chunk) still fits.
    ring.frameBytes += uint32_t(bytes);
    if (ring.frameBytes > ring.size)
    {
        // Held at one above the size rather than left to grow, so that repeated requests cannot
        // wrap the counter round to a small number and begin to succeed.
        ring.frameBytes = ring.size + 1;
        return nullptr;
    }
    // Appending never touches data a draw in flight still reads; only a wrap discards.
    uint32_t flags = Graphics::LockNoOverwrite;
    // With a size of 1000, a write offset of 900 and a slack of 8, a request of 80 bytes ends at
    // 988 and is appended at 900. One of 96 would end at 1004, so it discards and starts at 0, and
    // the next write offset is 96.
    if (ring.writeOffset + bytes + slack < ring.size)
    {
        offset = ring.writeOffset;
        ring.writeOffset += uint32_t(bytes);
    }
    else
    {
        // A discard lock hands out fresh memory while the device finishes with the old, so
        // starting again at 0 disturbs no earlier draw.
        flags = Graphics::LockDiscard;
        offset = 0;
        ring.writeOffset = uint32_t(bytes);
    }
    // Whoever gets memory back has to fill it and unlock the stream before drawing from it.
    return Driver()->LockStream(stream, offset, uint32_t(bytes), flags);
}

void ScaleformRenderer::DrawBatchAt(Graphics::Batch* batch, uint32_t vertexOffset, uint32_t elements,
                                    int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex)
{
    // The vertex offset is in bytes, the other numbers count vertices or indices. With offset 400,
    // base vertex 2 and a stride of 4, index 0 reads the vertex at byte 408.
    if (!batch)
        return;
    // The recording driver reads the numbers off the batch when the draw is recorded.
    batch->SetElementCount(elements);
    batch->SetStartVertex(baseVertex);
    batch->SetMinIndex(minIndex);
    batch->SetVertexCount(vertexCount);
    batch->SetStartIndex(startIndex);
    Driver()->DrawBatch(batch, 1, vertexOffset, nullptr, nullptr);
    ++m_frame.draws;
}

// ---- Frame and display

void ScaleformRenderer::BeginFrame()
{
    // Until here m_frame holds the frame that has just ended. It is traced only when it differs
    // from the one before, so an interface that draws the same again adds nothing to the trace.
    if (!(m_frame == m_lastFrame))
        Win32::TraceEvent("interface drawn", DescribeFrameDrawing(m_frame));
    // The two records trade places, so that the texture list's storage goes round between them
    // and a frame allocates nothing.
    std::swap(m_lastFrame, m_frame);
    std::vector<std::pair<uint32_t, uint32_t>> sizes = std::move(m_frame.textureSizes);
    sizes.clear();
    m_frame = FrameDrawing{};
    m_frame.textureSizes = std::move(sizes);
    // New masks count from 1 again. That needs a stencil buffer cleared since the last frame, as
    // an old 1 in it would pass for part of the first mask.
    m_maskReference = 0;
    m_highestMaskReference = 0;
    // Only the budgets start again. The write offsets stay, so a new frame goes on behind the data
    // of the last one, which the device may still be reading.
    m_vertexRing.frameBytes = 0;
    m_indexRing.frameBytes = 0;
    if (!m_driver)
        return;
    m_frameDriver = GetThreadDriver();
    SetState(ScaleformDepthBias, 0);
}

std::string ScaleformRenderer::DescribeFrameDrawing(const FrameDrawing& frame)
{
    std::string out = std::to_string(frame.displays) + " displays, " + std::to_string(frame.draws) + " draws, " +
                      std::to_string(frame.triangles) + " triangles, " + std::to_string(frame.lines) + " lines, " +
                      std::to_string(frame.bitmaps) + " bitmaps; textures";
    if (frame.textureSizes.empty())
        out += " none";
    for (const auto& [width, height] : frame.textureSizes)
        out += " " + std::to_string(width) + "x" + std::to_string(height);
    return out;
}

void ScaleformRenderer::NoteTextureBound(const GTextureD3D9Impl& texture)
{
    std::vector<std::pair<uint32_t, uint32_t>>& sizes = m_frame.textureSizes;
    const std::pair<uint32_t, uint32_t> size{texture.GetWidth(), texture.GetHeight()};
    // The sizes stay sorted and without repeats, so two frames that bind the same sizes in another
    // order compare equal in BeginFrame, as long as the list is not full. Textures of equal size
    // share one entry.
    const auto at = std::lower_bound(sizes.begin(), sizes.end(), size);
    if ((at == sizes.end() || *at != size) && sizes.size() < FrameDrawing::kTextureSizesKept)
        sizes.insert(at, size);
}

// When on, ApplyBlendMode chooses the alpha blending for each mode; when off, BeginDisplay sets
// one for the whole display and EndDisplay takes it back. A change between those two calls would
// leave the states of one way standing under the other.
void ScaleformRenderer::SetDrawingToScreen(bool toScreen) { m_separateAlphaPerMode = toScreen; }

void ScaleformRenderer::SetLetterbox(bool on, const ScreenRect& viewport)
{
    m_fixedViewport = on;
    if (on)
        m_fixedRect = viewport;
}

void ScaleformRenderer::SetRenderTargetSize(int32_t width, int32_t height)
{
    // With a size of zero or less in either direction, BeginDisplay asks the driver for the
    // display's size instead.
    m_targetWidth = width;
    m_targetHeight = height;
}

void ScaleformRenderer::RefreshTextures()
{
    Multithreading::ScopedLock guard(*m_textureLock);
    for (GTextureImplNode* node = m_textures.first; node; node = node->NextInList())
        static_cast<GTextureD3D9Impl*>(node)->GetDriverTexture();
}

bool ScaleformRenderer::GetRenderCaps(KitRenderCaps* caps)
{
    if (caps)
        *caps = KitRenderCaps{0x13304u, 27u, 875u, kMaxTextureSize};
    return true;
}

GTexture* ScaleformRenderer::CreateTexture()
{
    Multithreading::ScopedLock guard(*m_textureLock);
    return new GTextureD3D9Impl(this);
}

void ScaleformRenderer::BeginDisplay(uint32_t, const KitViewport& viewport, float x0, float x1, float y0, float y1)
{
    if (!m_driver)
        return;
    ++m_frame.displays;
    m_frameDriver = GetThreadDriver();
    Graphics::GraphicsDriver* driver = Driver();
    if (!m_separateAlphaPerMode)
    {
        // The target's alpha becomes the larger of its own and the source's, whatever the blend
        // mode. ApplyBlendMode returns before its alpha part in this case, so these states hold
        // for the whole display.
        SetState(ScaleformSeparateAlpha, ScaleformOn);
        SetState(ScaleformSourceBlendAlpha, ScaleformOne);
        SetState(ScaleformDestinationBlendAlpha, ScaleformOne);
        SetState(ScaleformBlendOperationAlpha, ScaleformMax);
    }
    m_displayWidth = std::fabs(x1 - x0);
    m_displayHeight = std::fabs(y1 - y0);
    const float w = std::max(x1 - x0, 1.0f);
    const float h = std::max(y1 - y0, 1.0f);
    int32_t targetWidth = m_targetWidth, targetHeight = m_targetHeight;
    if (targetWidth <= 0 || targetHeight <= 0)
    {
        bool windowed = true;
        driver->GetDisplaySize(targetWidth, targetHeight, windowed);
    }

    // The display rectangle maps onto the viewport; the part of the viewport outside the target
    // is cut off and the display rectangle with it.
    const int32_t left = viewport.left, top = viewport.top, width = viewport.width, height = viewport.height;
    int32_t clipLeft = left, clipTop = top, clipWidth = width, clipHeight = height;
    const float fromX = x0, fromY = y0;
    // For a display of 0 to 100 on a viewport at -50 of width 200, x0 becomes 100 * 50 / 200 = 25
    // and the width 150. On a target 120 wide the right edge, 150, is cut as well: x1 becomes 100
    // * 170 / 200 = 85 and the width 120. The 60 units left on 120 pixels keep the scale of 100 on
    // 200.
    if (left < 0)
    {
        if (width > 0)
            x0 = fromX + w * float(-left) / float(width);
        // A viewport wholly left of the target keeps no width, rather than a negative one.
        clipWidth = -left >= width ? 0 : width + left;
        clipLeft = 0;
    }
    if (targetWidth > 0 && left + width > targetWidth)
    {
        // Measured from the values saved before the left cut, fromX and left, so the two cuts do
        // not influence each other.
        if (width > 0)
            x1 = fromX + w * float(targetWidth - left) / float(width);
        clipWidth = std::max(targetWidth - clipLeft, 0);
    }
    if (top < 0)
    {
        if (height > 0)
            y0 = fromY + h * float(-top) / float(height);
        clipHeight = -top >= height ? 0 : height + top;
        clipTop = 0;
    }
    if (targetHeight > 0 && top + height > targetHeight)
    {
        if (height > 0)
            y1 = fromY + h * float(targetHeight - top) / float(height);
        clipHeight = std::max(targetHeight - clipTop, 0);
    }
    float spanX = x1 - x0, spanY = y1 - y0;

    ScreenRect port{clipLeft, clipTop, clipWidth, clipHeight};
    if (viewport.flags & KitViewport_UseScissorRect)
    {
        // The scissor rectangle is cut to the part of the viewport that is left. Rectangles that
        // do not meet give a size of 0.
        const int32_t sl = std::max(clipLeft, viewport.scissorLeft);
        const int32_t st = std::max(clipTop, viewport.scissorTop);
        const int32_t sr = std::min(clipLeft + clipWidth, viewport.scissorLeft + viewport.scissorWidth);
        const int32_t sb = std::min(clipTop + clipHeight, viewport.scissorTop + viewport.scissorHeight);
        const ScreenRect scissor{sl, st, std::max(sr - sl, 0), std::max(sb - st, 0)};
        // The display rectangle shrinks with the scissor so that the picture is cropped and not
        // squeezed. Going on from x0 = 25 with 60 units on 120 pixels, a scissor 40 wide at 40
        // gives x0 = 25 + 60 * 40 / 120 = 45 and a span of 20, still half a unit per pixel.
        if (clipWidth > 0)
        {
            x0 += spanX * float(scissor.x - clipLeft) / float(clipWidth);
            spanX = spanX * float(scissor.width) / float(clipWidth);
        }
        if (clipHeight > 0)
        {
            y0 += spanY * float(scissor.y - clipTop) / float(clipHeight);
            spanY = spanY * float(scissor.height) / float(clipHeight);
        }
        port = scissor;
    }
    // The letterbox replaces the viewport rectangle alone. The spans, and so the view matrix, keep
    // what was worked out above, so the same part of the display is drawn into the fixed
    // rectangle.
    if (m_fixedViewport)
        port = m_fixedRect;
    if (m_viewport)
    {
        m_viewport->Set(uint32_t(std::max(port.x, 0)), uint32_t(std::max(port.y, 0)), uint32_t(std::max(port.width, 0)),
                        uint32_t(std::max(port.height, 0)), 0.0f, 1.0f);
        driver->SetViewport(m_viewport);
    }

    // Half a pixel moves texel centres onto pixel centres.
    const float scaleX = 2.0f / (spanX != 0.0f ? spanX : 1.0f);
    const float scaleY = -2.0f / (spanY != 0.0f ? spanY : 1.0f);
    KitMatrix view;
    view.m[0][0] = scaleX;
    view.m[0][1] = 0.0f;
    // For x0 = 0 and 200 units on 200 pixels the scale is 0.01, so x = 0 lands at -1 - 0.005. One
    // pixel is 2 / 200 = 0.01 wide there, which makes the shift half a pixel.
    view.m[0][2] = -1.0f - x0 * scaleX - (viewport.width > 0 ? 1.0f / float(viewport.width) : 0.0f);
    view.m[1][0] = 0.0f;
    view.m[1][1] = scaleY;
    view.m[1][2] = 1.0f - scaleY * y0 + (viewport.height > 0 ? 1.0f / float(viewport.height) : 0.0f);
    // The user matrix works on display coordinates, before the view. ApplyMatrix puts the matrix
    // of the shape in front of both at each draw.
    m_viewMatrix = ScaleformMultiply(view, m_userMatrix);

    // Each display starts without blend modes: a push left open in the one before does not reach
    // into this one.
    m_blendStack.clear();
    m_blendStack.reserve(16);
    m_blendMode = 0;
    SetState(ScaleformAlphaBlend, ScaleformOn);
    ApplyBlendMode(0);
    SetState(ScaleformAlphaTest, ScaleformOff);

    for (int32_t sampler = 0; sampler < 2; ++sampler)
    {
        SetSampler(sampler, ScaleformMinFilter, ScaleformLinear);
        SetSampler(sampler, ScaleformMagFilter, ScaleformLinear);
        SetSampler(sampler, ScaleformMipFilter, ScaleformLinear);
        // Has to agree with the filters just set, because SetSmoothing skips the driver when the
        // remembered value is the one asked for.
        m_smoothing[sampler] = true;
    }
    SetSampler(0, ScaleformMipBias, ScaleformFloatBits(-0.5f));

    SetState(ScaleformDepthWrite, ScaleformOff);
    SetState(ScaleformDepthTest, ScaleformOff);
    SetState(ScaleformClipPlanes, 0);
    SetState(ScaleformScissorTest, ScaleformOff);
    SetState(ScaleformColourWrites, kScaleformAllChannels);
    SetState(ScaleformStencil, ScaleformOff);
    SetState(ScaleformCull, ScaleformCullNone);
    SetState(ScaleformDepthFunction, ScaleformAlways);

    // Something else may have used the driver since the last display. With the indices forgotten,
    // the two binds below reach the driver and are not skipped as already done.
    m_currentVertexShader = -1;
    m_currentPixelShader = 0;
    BindVertexShader(0);
    BindPixelShader(1);
}

void ScaleformRenderer::EndDisplay()
{
    if (!m_driver)
        return;
    if (!m_separateAlphaPerMode)
    {
        // Puts back what BeginDisplay set for the whole display. The two alpha factors may stay,
        // as they are not used while separate alpha is off.
        SetState(ScaleformSeparateAlpha, ScaleformOff);
        SetState(ScaleformBlendOperationAlpha, ScaleformAdd);
    }
}

// ---- States

void ScaleformRenderer::SetState(uint32_t id, uint32_t value)
{
    if (Graphics::GraphicsDriver* driver = Driver())
        driver->SetRenderState(id, value);
}

void ScaleformRenderer::SetSampler(int32_t sampler, uint32_t id, uint32_t value)
{
    if (Graphics::GraphicsDriver* driver = Driver())
        driver->SetSamplerState(sampler, id, value);
}

void ScaleformRenderer::ApplyBlendMode(int32_t mode)
{
    Graphics::GraphicsDriver* driver = Driver();
    if (!driver)
        return;
    // A mode outside the table falls back to the first row, so the lookup stays in bounds.
    if (mode < 0 || mode > 14)
        mode = 0;
    const ScaleformBlend& blend = kScaleformBlends[mode];
    driver->SetRenderState(ScaleformBlendOperation, blend.operation);
    driver->SetRenderState(ScaleformSourceBlend, blend.source);
    driver->SetRenderState(ScaleformDestinationBlend, blend.destination);
    if (!m_separateAlphaPerMode)
        return;
    if (mode == kScaleformEraseMode || mode == kScaleformAlphaMode)
    {
        // Erase multiplies the target's alpha by the source's, so 0.8 under a source of 0.5
        // becomes 0.4. The alpha mode takes nothing of the source and keeps the target's alpha.
        // The other modes blend alpha with the colour factors.
        const bool erase = mode == kScaleformEraseMode;
        driver->SetRenderState(ScaleformSeparateAlpha, ScaleformOn);
        driver->SetRenderState(ScaleformSourceBlendAlpha, erase ? ScaleformDestinationAlpha : ScaleformZero);
        driver->SetRenderState(ScaleformDestinationBlendAlpha, erase ? ScaleformZero : ScaleformOne);
        driver->SetRenderState(ScaleformBlendOperationAlpha, ScaleformAdd);
    }
    else
        driver->SetRenderState(ScaleformSeparateAlpha, ScaleformOff);
}

void ScaleformRenderer::PushBlendMode(int32_t mode)
{
    // The mode is saved even when nothing changes, so that each push has its pop. Modes 0 to 2
    // take over the mode around them: after a push of 3, a push of 1 leaves 3 in force.
    m_blendStack.push_back(m_blendMode);
    if (mode > 2 && mode != m_blendMode)
    {
        m_blendMode = mode;
        ApplyBlendMode(mode);
    }
}

void ScaleformRenderer::PopBlendMode()
{
    if (m_blendStack.empty())
        return;
    // The entries are the modes in force before each push, so the topmost one above 2 is the mode
    // to return to. After pushes of 3 and 8 the stack is 0, 3: the first pop goes back to 3, the
    // second finds none above 2 and goes back to 0.
    int32_t mode = 0;
    for (auto it = m_blendStack.rbegin(); it != m_blendStack.rend(); ++it)
        if (*it > 2)
        {
            mode = *it;
            break;
        }
    m_blendStack.pop_back();
    if (mode != m_blendMode)
    {
        m_blendMode = mode;
        ApplyBlendMode(mode);
    }
}

void ScaleformRenderer::BindVertexShader(int32_t index)
{
    if (index == m_currentVertexShader || index < 0 || index >= kVertexShaderCount)
        return;
    // The index is remembered even without a driver, and later constants go to the shader of that
    // index.
    m_currentVertexShader = index;
    if (Graphics::GraphicsDriver* driver = Driver())
        driver->SetVertexShader(static_cast<Graphics::VertexShader*>(m_vertexShaders[index].shader));
}

void ScaleformRenderer::BindPixelShader(int32_t index)
{
    if (index == m_currentPixelShader || index < 0 || index >= kPixelShaderCount)
        return;
    m_currentPixelShader = index;
    if (Graphics::GraphicsDriver* driver = Driver())
        driver->SetPixelShader(static_cast<Graphics::PixelShader*>(m_pixelShaders[index].shader));
}

void ScaleformRenderer::SetVertexConstant(int32_t constant, const float* values, uint32_t floats)
{
    if (m_currentVertexShader < 0)
        return;
    // Values go to the shader bound at this moment, so it has to be bound first. A constant whose
    // lookup gave nothing is passed over, so callers need not know which ones a shader has.
    const VertexShaderEntry& entry = m_vertexShaders[m_currentVertexShader];
    if (entry.shader && entry.constants[constant])
        Driver()->SetShaderValue(entry.shader, entry.constants[constant], values, floats * 4);
}

void ScaleformRenderer::SetPixelConstant(int32_t constant, const float* values)
{
    // Index 0 has no shader, so nothing is sent while no pixel shader is bound. A pixel constant
    // is four floats, 16 bytes.
    const PixelShaderEntry& entry = m_pixelShaders[m_currentPixelShader];
    if (entry.shader && entry.constants[constant])
        Driver()->SetShaderValue(entry.shader, entry.constants[constant], values, 16);
}

void ScaleformRenderer::SetColourConstant(uint32_t colour)
{
    const auto& unit = kScaleformByteUnits;
    const float a = unit[colour >> 24];
    float rgb[3] = {unit[(colour >> 16) & 0xFFu], unit[(colour >> 8) & 0xFFu], unit[colour & 0xFFu]};
    // Multiply and darken blend against the destination colour: a transparent colour must leave it
    // as it is, so the colour fades towards white rather than towards black.
    if (ScaleformMultiplies(m_blendMode))
        for (float& channel : rgb)
            channel = a * (channel - 1.0f) + 1.0f;
    // Under multiply a channel of 0.2 with alpha 0.25 has become 0.25 * -0.8 + 1 = 0.8, and with
    // alpha 0 any channel is 1, which multiplies the target by one.
    const float values[4] = {rgb[0], rgb[1], rgb[2], a};
    SetPixelConstant(kScaleformColourMultiply, values);
}

void ScaleformRenderer::SetCxformConstants(const KitCxform& cxform)
{
    SetPixelConstant(kScaleformColourMultiply, cxform.mul);
    // The addends come in byte units while the shader works in 0 to 1, so 51 becomes 0.2. The
    // factors need no change.
    const float add[4] = {cxform.add[0] / 255.0f, cxform.add[1] / 255.0f, cxform.add[2] / 255.0f,
                          cxform.add[3] / 255.0f};
    SetPixelConstant(kScaleformColourAdd, add);
}

void ScaleformRenderer::SetSmoothing(int32_t sampler, bool on)
{
    if (m_smoothing[sampler] == on)
        return;
    m_smoothing[sampler] = on;
    SetSampler(sampler, ScaleformMinFilter, on ? ScaleformLinear : ScaleformPoint);
    SetSampler(sampler, ScaleformMagFilter, on ? ScaleformLinear : ScaleformPoint);
}

// ---- Styles

void ScaleformRenderer::StoreFillTexture(KitFillTexture& to, const KitFillTexture* from)
{
    to = from ? *from : KitFillTexture{};
}

void ScaleformRenderer::LineStyleDisable() { m_line = FillStyle{}; }

void ScaleformRenderer::LineStyleColor(uint32_t colour)
{
    m_line.mode = StyleColour;
    // The colour transform is applied here and not at the draw, so it has to be set before the
    // style; a later change leaves this colour alone.
    m_line.colour = ScaleformTransformColour(colour, m_cxform);
}

void ScaleformRenderer::FillStyleDisable() { m_fill = FillStyle{}; }

void ScaleformRenderer::FillStyleColor(uint32_t colour)
{
    m_fill.mode = StyleColour;
    m_fill.colour = ScaleformTransformColour(colour, m_cxform);
}

void ScaleformRenderer::FillStyleBitmap(const KitFillTexture* fill)
{
    m_fill.mode = StyleBitmap;
    StoreFillTexture(m_fill.fill[0], fill);
    m_fill.fill[1] = KitFillTexture{};
    // White with full alpha: the picture's colours come from the texture. Unlike a plain colour,
    // the fill keeps the transform itself, because it is the pixel shader that has to apply it to
    // each texel.
    m_fill.colour = 0xFFFFFFFFu;
    m_fill.cxform = m_cxform;
}

void ScaleformRenderer::FillStyleGouraud(KitGouraudType type, const KitFillTexture* texture0,
                                         const KitFillTexture* texture1, const KitFillTexture* texture2)
{
    m_fill.cxform = m_cxform;
    const bool none0 = !texture0 || !texture0->texture;
    const bool none1 = !texture1 || !texture1->texture;
    const bool none2 = !texture2 || !texture2->texture;
    if (none0 && none1 && none2)
        return;
    // ApplyStyle takes its textured path only when the first place has a texture, so with the
    // first one missing the second serves in both places.
    StoreFillTexture(m_fill.fill[0], !none0 ? texture0 : texture1);
    m_fill.colour = 0xFFFFFFFFu;
    StoreFillTexture(m_fill.fill[1], texture1);
    m_fill.gouraudType = type;
    m_fill.mode = StyleGouraud;
}

void ScaleformRenderer::ApplyStyle(const FillStyle& style)
{
    ApplyBlendMode(m_blendMode);
    // Blending is off only for an opaque colour under mode 0 or 1: 0xFF102030 replaces the target,
    // 0x80102030 is mixed with it. Vertex colours may carry alpha of their own, so Gouraud fills
    // are blended whatever the style's colour.
    const bool blend = (style.colour >> 24) != 0xFFu || m_blendMode > 1 || style.mode == StyleGouraud;
    SetState(ScaleformAlphaBlend, blend ? ScaleformOn : ScaleformOff);
    switch (style.mode)
    {
    case StyleColour:
        // Bound before the colour is set, since the constant goes to the bound shader.
        BindPixelShader(1);
        SetColourConstant(style.colour);
        break;
    case StyleBitmap:
        SetColourConstant(style.colour);
        SetSmoothing(0, style.fill[0].sampleMode == 1);
        if (!style.fill[0].texture)
        {
            BindPixelShader(0);
            return;
        }
        // The style's white looked opaque to the test above, but the texture may hold transparent
        // texels.
        SetState(ScaleformAlphaBlend, ScaleformOn);
        BindPixelShader(ScaleformMultiplies(m_blendMode) ? 3 : 2);
        SetCxformConstants(style.cxform);
        ApplyTexture(style.fill[0], 0);
        break;
    case StyleGouraud:
        // Vertex colours and factors come through the vertex shader; the textured pixel shader
        // samples the fill's first texture, the solid one takes the colour transform alone.
        if (style.fill[0].texture)
        {
            BindPixelShader(2);
            SetCxformConstants(style.cxform);
            ApplyTexture(style.fill[0], 0);
            if (style.fill[1].texture)
                ApplyTexture(style.fill[1], 1);
        }
        else
        {
            BindPixelShader(1);
            SetCxformConstants(style.cxform);
        }
        break;
    case StyleOff:
        break;
    }
}

bool ScaleformRenderer::ApplyTexture(const KitFillTexture& fill, int32_t stage)
{
    // A texture of another renderer, or none, is refused, and the stage keeps what it had.
    GTextureD3D9Impl* texture = ScaleformOwnTexture(fill.texture, this);
    if (!texture)
        return false;
    Graphics::TextureInternal* driverTexture = texture->GetDriverTexture();
    if (!driverTexture || !driverTexture->HasDeviceTexture())
    {
        // The driver's texture is made again on the first use after it was lost. The pointer is
        // fetched anew because restoring may have replaced it.
        texture->Restore();
        driverTexture = texture->GetDriverTexture();
        if (!driverTexture)
            return false;
    }
    Driver()->SetTexture(driverTexture, uint32_t(stage));
    NoteTextureBound(*texture);
    const TextureAtlasNumbers& atlas = texture->GetAtlasNumbers();
    const float numbers[4] = {atlas.offsetX, atlas.offsetY, atlas.scaleX, atlas.scaleY};
    SetPixelConstant(kScaleformAtlas0 + stage, numbers);
    const uint32_t address = fill.wrapMode == 1 ? ScaleformClamp : ScaleformWrap;
    SetSampler(stage, ScaleformAddressU, address);
    SetSampler(stage, ScaleformAddressV, address);
    const float width = float(std::max(texture->GetWidth(), 1u));
    const float height = float(std::max(texture->GetHeight(), 1u));
    const KitMatrix& m = fill.matrix;
    // The fill's matrix gives texels, the shader wants 0 to 1, so each row is divided by the
    // texture's size. With width 256, a factor of 0.5 and a shift of 64, x = 128 gives texel 128,
    // which is 0.5 * 128 / 256 + 64 / 256 = 0.5. The third place belongs to z and stays 0.
    const float texgenX[4] = {m.m[0][0] / width, m.m[0][1] / width, 0.0f, m.m[0][2] / width};
    const float texgenY[4] = {m.m[1][0] / height, m.m[1][1] / height, 0.0f, m.m[1][2] / height};
    SetVertexConstant(1 + stage, texgenX, 4);
    SetVertexConstant(3 + stage, texgenY, 4);
    return true;
}

void ScaleformRenderer::ApplyMatrix(const KitMatrix& matrix)
{
    // The shape's matrix is applied first, then the view. The two rows are widened to a 4 by 4
    // matrix with the translation in the last column.
    const KitMatrix c = ScaleformMultiply(m_viewMatrix, matrix);
    const float rows[16] = {c.m[0][0], c.m[0][1], 0.0f, c.m[0][2], c.m[1][0], c.m[1][1], 0.0f, c.m[1][2],
                            0.0f,      0.0f,      1.0f, 0.0f,      0.0f,      0.0f,      0.0f, 1.0f};
    SetVertexConstant(kScaleformMvp, rows, 16);
}

// ---- Geometry

void ScaleformRenderer::SetVertexData(const void* vertices, int32_t count, KitVertexFormat format, KitCacheRecord*)
{
    // Only the pointer is kept. The upload mark is cleared even for a pointer seen before, because
    // the bytes behind it may have changed.
    m_vertices = static_cast<const uint8_t*>(vertices);
    m_vertexCount = vertices ? std::max(count, 0) : 0;
    m_vertexFormat = format;
    m_vertexStride = format == KitVertex_XY16iC32 ? 8 : format == KitVertex_XY16iCF32 ? 12 : format == KitVertex_None ? 0 : 4;
    m_verticesUploaded = false;
}

void ScaleformRenderer::SetIndexData(const void* indices, int32_t count, KitIndexFormat format, KitCacheRecord*)
{
    // The kit clears its data with a null pointer of no format: the old pointer must not outlive it.
    if (!indices)
    {
        m_indices = nullptr;
        m_indexCount = 0;
        m_indicesUploaded = false;
        return;
    }
    if (format != KitIndex_16)
        return;
    m_indices = static_cast<const uint16_t*>(indices);
    m_indexCount = std::max(count, 0);
    m_indicesUploaded = false;
    // The range is searched for when a draw first needs it, in IndicesNameGivenVertices, not here.
    m_indexRangeKnown = false;
}

void ScaleformRenderer::ReleaseCachedData(KitCacheRecord*, int32_t)
{
    // No record is ever filled: nothing is kept from one frame to the next.
}

void ScaleformRenderer::DrawIndexedTriList(int32_t baseVertex, int32_t minIndex, int32_t vertexCount,
                                           int32_t startIndex, int32_t triangleCount)
{
    if (!m_vertices || !m_indices || !CanDraw() || triangleCount <= 0 || m_vertexStride == 0)
        return;
    // Vertex colours are used only under a Gouraud style. With any other style the plain shader
    // reads the positions alone.
    Layout layout = LayoutXY16i;
    int32_t vertexShader = 0;
    if (m_fill.mode == StyleGouraud && m_vertexFormat == KitVertex_XY16iC32)
    {
        layout = LayoutXY16iC32;
        vertexShader = 2;
    }
    else if (m_fill.mode == StyleGouraud && m_vertexFormat == KitVertex_XY16iCF32)
    {
        layout = LayoutXY16iCF32;
        vertexShader = m_fill.gouraudType == KitGouraud_2TextureColour ? 4 : 3;
    }
    // The batch reads the kit's own stride: data of another format under a plain fill is drawn
    // through the layout of its format rather than read out of step.
    if (layout == LayoutXY16i && m_vertexStride != 4)
        layout = m_vertexStride == 8 ? LayoutXY16iC32 : LayoutXY16iCF32;
    // This order matters: ApplyStyle and ApplyMatrix both send constants to the vertex shader
    // bound here.
    BindVertexShader(vertexShader);
    ApplyStyle(m_fill);
    ApplyMatrix(m_shapeMatrix);
    DrawTriangles(layout, baseVertex, minIndex, vertexCount, startIndex, triangleCount);
}

void ScaleformRenderer::DrawTriangles(Layout layout, int32_t baseVertex, int32_t minIndex, int32_t vertexCount,
                                      int32_t startIndex, int32_t triangles)
{
    const uint32_t stride = m_vertexStride;
    // Only whole triangles of the index data the kit gave.
    if (startIndex < 0 || startIndex >= m_indexCount)
        return;
    // A draw that asks for more than there is gets the whole triangles left: of 10 indices from
    // index 3 on, 7 remain, which make 2.
    triangles = std::min(triangles, (m_indexCount - startIndex) / 3);
    if (triangles <= 0)
        return;
    // Shapes with few vertices, or more than the buffer holds, are copied out as plain triangles.
    // For the others the vertices and indices are uploaded once and used again by later draws of
    // the same data; an index list larger than its buffer goes in chunks.
    uint32_t drawn = 0;
    // A list whose indices name vertices the kit did not give is copied out like a short one, so
    // that the triangles naming them are left out rather than read past the data by the device.
    if (m_vertexCount < kIndexedDrawMinimum || uint64_t(m_vertexCount) * stride > kVertexBufferBytes ||
        !IndicesNameGivenVertices(baseVertex, startIndex, triangles))
        drawn = DrawExpanded(layout, baseVertex, startIndex, triangles);
    else
    {
        if (!m_verticesUploaded)
        {
            uint32_t offset = 0;
            void* target = AllocateVertices(uint32_t(m_vertexCount), stride, offset);
            // No room in this frame: nothing is drawn or counted, and since the mark stays unset
            // the next draw tries again.
            if (!target)
                return;
            std::memcpy(target, m_vertices, size_t(m_vertexCount) * stride);
            Driver()->UnlockStream(m_vertexBuffer);
            m_verticesUploaded = true;
            m_uploadedVertexOffset = offset;
        }
        if (!m_indicesUploaded && uint64_t(m_indexCount) * 2 > kIndexBufferBytes)
            drawn = DrawChunkedIndices(layout, baseVertex, minIndex, vertexCount, startIndex, triangles);
        else
        {
            if (!m_indicesUploaded)
            {
                uint32_t offset = 0;
                void* target = AllocateIndices(uint32_t(m_indexCount), offset);
                if (!target)
                    return;
                std::memcpy(target, m_indices, size_t(m_indexCount) * 2);
                Driver()->UnlockStream(m_indexBuffer);
                m_indicesUploaded = true;
                m_uploadedIndexOffset = offset;
            }
            // The whole index data was uploaded, so the draw's own start is added to where it
            // lies. An offset of 600 bytes is index 300, and a start of 30 makes it 330.
            DrawBatchAt(m_batches[layout].indexed, m_uploadedVertexOffset, uint32_t(triangles) * 3, baseVertex,
                        uint32_t(std::max(minIndex, 0)), uint32_t(std::max(vertexCount, 0)),
                        m_uploadedIndexOffset / 2 + uint32_t(startIndex));
            drawn = uint32_t(triangles);
        }
    }
    if (drawn > 0)
    {
        // Only triangles that were drawn count. m_stats adds up until GetRenderStats is told to
        // reset it, m_frame until the next BeginFrame.
        m_stats.triangles += drawn;
        m_stats.primitives += 1;
        m_frame.triangles += drawn;
    }
}

bool ScaleformRenderer::IndicesNameGivenVertices(int32_t baseVertex, int32_t startIndex, int32_t triangles)
{
    const auto within = [&](uint16_t lowest, uint16_t highest) {
        return int64_t(baseVertex) + lowest >= 0 && int64_t(baseVertex) + highest < m_vertexCount;
    };
    // The whole data's range answers for every draw of it once found; only when that range
    // passes the vertices are the draw's own indices looked at.
    if (!m_indexRangeKnown)
    {
        // Data without indices gets the range 0 to 0, as the search needs at least one.
        const auto [lowest, highest] =
            m_indexCount > 0 ? ScaleformIndexRange(m_indices, size_t(m_indexCount)) : std::pair<uint16_t, uint16_t>{0, 0};
        m_lowestIndex = lowest;
        m_highestIndex = highest;
        m_indexRangeKnown = true;
    }
    if (within(m_lowestIndex, m_highestIndex))
        return true;
    // With 50 vertices given and indices up to 99 in the data, the whole range fails, yet a draw
    // whose own indices stop at 19 still passes here.
    const auto [lowest, highest] = ScaleformIndexRange(m_indices + startIndex, size_t(triangles) * 3);
    return within(lowest, highest);
}

uint32_t ScaleformRenderer::DrawExpanded(Layout layout, int32_t baseVertex, int32_t startIndex, int32_t triangles)
{
    const uint32_t stride = m_vertexStride;
    // The number of whole triangles that fill the vertex buffer once, so a single request is never
    // larger than the buffer.
    const uint32_t chunk = kVertexBufferBytes / (3 * stride);
    uint32_t drawn = 0;
    for (int32_t first = 0; first < triangles; first += int32_t(chunk))
    {
        const uint32_t count = std::min(uint32_t(triangles - first), chunk);
        uint32_t offset = 0;
        auto* target = static_cast<uint8_t*>(AllocateVertices(count * 3, stride, offset));
        // The frame's budget is spent. The chunks before this one stay drawn and are what the
        // caller counts.
        if (!target)
            break;
        const uint16_t* indices = m_indices + startIndex + first * 3;
        uint32_t written = 0;
        // The stride becomes a template argument so that each copy has a fixed size. The caller
        // has refused a stride of 0, which leaves 12 for the default case.
        switch (stride)
        {
        case 4:
            written = ScaleformExpandTriangles<4>(target, m_vertices, baseVertex, m_vertexCount, indices, count);
            break;
        case 8:
            written = ScaleformExpandTriangles<8>(target, m_vertices, baseVertex, m_vertexCount, indices, count);
            break;
        default:
            written = ScaleformExpandTriangles<12>(target, m_vertices, baseVertex, m_vertexCount, indices, count);
            break;
        }
        // Unlocked even when every triangle was left out, because the lock was taken before that
        // was known.
        Driver()->UnlockStream(m_vertexBuffer);
        if (written > 0)
            DrawBatchAt(m_batches[layout].plain, offset, written * 3, 0, 0, written * 3, 0);
        drawn += written;
    }
    return drawn;
}

uint32_t ScaleformRenderer::DrawChunkedIndices(Layout layout, int32_t baseVertex, int32_t minIndex, int32_t vertexCount,
                                               int32_t startIndex, int32_t triangles)
{
    // Three indices of two bytes make 6 bytes a triangle, so a chunk ends on a whole triangle.
    const uint32_t chunk = kIndexBufferBytes / 6;
    uint32_t drawn = 0;
    for (int32_t first = 0; first < triangles; first += int32_t(chunk))
    {
        const uint32_t count = std::min(uint32_t(triangles - first), chunk);
        uint32_t offset = 0;
        void* target = AllocateIndices(count * 3, offset);
        if (!target)
            break;
        std::memcpy(target, m_indices + startIndex + first * 3, size_t(count) * 6);
        Driver()->UnlockStream(m_indexBuffer);
        // The vertices were uploaded whole before, so the base vertex and index range are the same
        // for every chunk; only the start moves. The chunk begins with its own first index, so
        // startIndex is not added again.
        DrawBatchAt(m_batches[layout].indexed, m_uploadedVertexOffset, count * 3, baseVertex,
                    uint32_t(std::max(minIndex, 0)), uint32_t(std::max(vertexCount, 0)), offset / 2);
        drawn += count;
    }
    return drawn;
}

void ScaleformRenderer::DrawLineStrip(int32_t baseVertex, int32_t lineCount)
{
    if (!m_vertices || !CanDraw() || lineCount <= 0 || m_vertexStride != 4)
        return;
    // Only the vertices the kit gave.
    if (baseVertex < 0 || int64_t(baseVertex) + lineCount + 1 > m_vertexCount)
        return;
    BindVertexShader(0);
    ApplyStyle(m_line);
    ApplyMatrix(m_shapeMatrix);
    // A strip of n lines joins n + 1 vertices.
    const uint32_t vertices = uint32_t(lineCount) + 1;
    uint32_t offset = 0;
    void* target = AllocateVertices(vertices, 4, offset);
    if (!target)
        return;
    // Lines are copied afresh for each draw and only from the base vertex on, so the draw starts
    // at 0. The upload marks of the triangle path are neither read nor set.
    std::memcpy(target, m_vertices + size_t(baseVertex) * 4, size_t(vertices) * 4);
    Driver()->UnlockStream(m_vertexBuffer);
    DrawBatchAt(m_batches[LayoutXY16i].strip, offset, vertices, 0, 0, vertices, 0);
    m_stats.lines += uint32_t(lineCount);
    m_stats.primitives += 1;
    m_frame.lines += uint32_t(lineCount);
}

void ScaleformRenderer::DrawBitmaps(const KitBitmapDesc* list, int32_t listSize, int32_t startIndex, int32_t count,
                                    const GTexture* texture, const KitMatrix& matrix, KitCacheRecord*)
{
    GTextureD3D9Impl* own = ScaleformOwnTexture(texture, this);
    if (!list || !own || !CanDraw() || startIndex < 0 || count <= 0 || startIndex >= listSize)
        return;
    // A run past the end of the list is cut: from entry 7 of 10, a count of 5 becomes 3.
    count = std::min(count, listSize - startIndex);
    Graphics::TextureInternal* driverTexture = own->GetDriverTexture();
    if (!driverTexture || !driverTexture->HasDeviceTexture())
    {
        own->Restore();
        driverTexture = own->GetDriverTexture();
        if (!driverTexture)
            return;
    }
    ApplyBlendMode(m_blendMode);
    SetSmoothing(0, true);
    SetState(ScaleformAlphaBlend, ScaleformOn);
    if (ScaleformAlphaOnly(driverTexture->GetFormat()))
        BindPixelShader(4);
    else
        BindPixelShader(ScaleformMultiplies(m_blendMode) ? 6 : 5);
    // Bitmaps do not use the fill style: they take the colour transform in force now, and their
    // own colours come with the vertices.
    SetCxformConstants(m_cxform);
    Driver()->SetTexture(driverTexture, 0);
    NoteTextureBound(*own);
    const TextureAtlasNumbers& atlas = own->GetAtlasNumbers();
    const float numbers[4] = {atlas.offsetX, atlas.offsetY, atlas.scaleX, atlas.scaleY};
    SetPixelConstant(kScaleformAtlas0, numbers);
    SetSampler(0, ScaleformAddressU, ScaleformClamp);
    SetSampler(0, ScaleformAddressV, ScaleformClamp);
    // The style path has left another vertex shader bound, and the matrix has to go to this one.
    BindVertexShader(1);
    ApplyMatrix(matrix);

    struct QuadVertex
    {
        float x, y, u, v;
        uint32_t colour;
    };
    // The batch steps through the buffer by the layout's stride, so padding in the struct would
    // shift each vertex after the first.
    static_assert(sizeof(QuadVertex) == kScaleformQuadStride);
    const uint32_t perChunk = kBitmapChunkVertices / 6;
    for (int32_t first = 0; first < count; first += int32_t(perChunk))
    {
        const uint32_t bitmaps = std::min(uint32_t(count - first), perChunk);
        uint32_t offset = 0;
        auto* target = static_cast<QuadVertex*>(AllocateVertices(bitmaps * 6, kScaleformQuadStride, offset));
        if (!target)
            break;
        for (uint32_t i = 0; i < bitmaps; ++i)
        {
            const KitBitmapDesc& desc = list[startIndex + first + int32_t(i)];
            const KitRect& p = desc.coords;
            const KitRect& t = desc.textureCoords;
            const uint32_t c = desc.colour;
            QuadVertex* q = target + i * 6;
            // Two triangles that share the diagonal from the top right to the bottom left corner,
            // whose vertices are therefore written twice.
            q[0] = {p.left, p.top, t.left, t.top, c};
            q[1] = {p.right, p.top, t.right, t.top, c};
            q[2] = {p.left, p.bottom, t.left, t.bottom, c};
            q[3] = {p.left, p.bottom, t.left, t.bottom, c};
            q[4] = {p.right, p.top, t.right, t.top, c};
            q[5] = {p.right, p.bottom, t.right, t.bottom, c};
        }
        Driver()->UnlockStream(m_vertexBuffer);
        DrawBatchAt(m_batches[LayoutQuad].plain, offset, bitmaps * 6, 0, 0, bitmaps * 6, 0);
    }
    m_stats.triangles += 2 * uint32_t(count);
    m_frame.triangles += 2 * uint32_t(count);
    m_frame.bitmaps += uint32_t(count);
}

// ---- Masks

void ScaleformRenderer::BeginSubmitMask(KitMaskMode mode)
{
    if (!m_driver)
        return;
    // Until EndSubmitMask the shapes drawn change only the stencil, not the picture.
    SetState(ScaleformColourWrites, 0);
    SetState(ScaleformStencil, ScaleformOn);
    SetState(ScaleformStencilMask, 255);
    SetState(ScaleformStencilFail, ScaleformKeep);
    SetState(ScaleformStencilDepthFail, ScaleformKeep);
    switch (mode)
    {
    case KitMask_New:
        SetState(ScaleformStencilFunction, ScaleformAlways);
        SetState(ScaleformStencilPass, ScaleformReplace);
        // A number above all used so far makes what earlier masks left in the stencil unequal to
        // the new reference, so no clear is needed. After a new mask 1 and a nested 2, the next
        // new mask is 3.
        m_maskReference = m_highestMaskReference = m_highestMaskReference + 1;
        if (m_maskReference > kMaskReferenceLimit)
        {
            // The numbers have run out, so the stencil is cleared, after which 1 is unused again.
            Driver()->SetClearStencil(0);
            Driver()->Clear(Graphics::ClearStencil);
            m_maskReference = m_highestMaskReference = 1;
        }
        SetState(ScaleformStencilReference, uint32_t(m_maskReference));
        break;
    case KitMask_Nested:
        // The test uses the outer mask's number before it is raised. Where the shape meets pixels
        // of 1 they become 2, and with the reference now 2 only the overlap of both masks passes.
        SetState(ScaleformStencilReference, uint32_t(m_maskReference));
        SetState(ScaleformStencilFunction, ScaleformEqual);
        SetState(ScaleformStencilPass, ScaleformIncrement);
        ++m_maskReference;
        m_highestMaskReference = std::max(m_highestMaskReference, m_maskReference);
        break;
    case KitMask_Remove:
        // Undoes a nested mask: drawing its shape again lowers pixels of 2 to 1, and the reference
        // follows. The highest number stays, so a later new mask does not use 2 again.
        SetState(ScaleformStencilReference, uint32_t(m_maskReference));
        SetState(ScaleformStencilFunction, ScaleformEqual);
        SetState(ScaleformStencilPass, ScaleformDecrement);
        --m_maskReference;
        break;
    }
}

void ScaleformRenderer::EndSubmitMask()
{
    if (!m_driver)
        return;
    SetState(ScaleformColourWrites, kScaleformAllChannels);
    // From here on shapes are drawn only where the stencil equals the reference, and drawing them
    // leaves the stencil unchanged.
    SetState(ScaleformStencilFunction, ScaleformEqual);
    SetState(ScaleformStencilPass, ScaleformKeep);
    SetState(ScaleformStencilReference, uint32_t(m_maskReference));
    SetState(ScaleformStencilMask, 255);
}

void ScaleformRenderer::DisableMask()
{
    if (!m_driver)
        return;
    SetState(ScaleformColourWrites, kScaleformAllChannels);
    // The highest number is kept, so that a mask begun later in the frame does not match pixels of
    // the ones before.
    m_maskReference = 0;
    SetState(ScaleformStencil, ScaleformOff);
}

void ScaleformRenderer::GetRenderStats(KitRenderStatsRecord* stats, bool reset)
{
    if (stats)
        *stats = KitRenderStatsRecord{m_stats.triangles, m_stats.lines, m_stats.primitives, 0};
    if (reset)
        m_stats = KitRenderStatsRecord{};
}

void ScaleformRenderer::DrawOutline(const ScreenRect& rect, uint32_t colour, int32_t screenWidth, int32_t screenHeight)
{
    if (!CanDraw() || screenWidth <= 0 || screenHeight <= 0 || rect.width <= 0 || rect.height <= 0)
        return;
    const auto clampShort = [](int32_t value) { return int16_t(std::clamp(value, -32768, 32767)); };
    // XY16i vertices are 16-bit, so corners far off the screen are cut to that range and do not
    // wrap to the other side.
    const int16_t l = clampShort(rect.x), t = clampShort(rect.y);
    // The far edges lie on the last pixel inside the rectangle: x 10 with width 5 gives 14.
    const int16_t r = clampShort(rect.x + rect.width - 1), b = clampShort(rect.y + rect.height - 1);
    // The first corner is repeated at the end, so five vertices make four lines and close the
    // outline.
    const int16_t corners[10] = {l, t, r, t, r, b, l, b, l, t};
    const KitViewport viewport{screenWidth, screenHeight, 0, 0, screenWidth, screenHeight};
    // Opens a display of its own, which replaces the viewport, the view matrix and the blend
    // stack. It cannot stand inside another display without disturbing the rest of it.
    BeginDisplay(0, viewport, 0.0f, float(screenWidth), 0.0f, float(screenHeight));
    SetMatrix(KitMatrix{});
    // Set before the line colour, because LineStyleColor applies the transform at once.
    SetCxform(KitCxform{});
    LineStyleColor(colour);
    SetVertexData(corners, 5, KitVertex_XY16i, nullptr);
    DrawLineStrip(0, 4);
    // The corners are a local array, so the renderer must not keep the pointer after this method
    // returns.
    SetVertexData(nullptr, 0, KitVertex_None, nullptr);
    LineStyleDisable();
    EndDisplay();
}

ScaleformRenderer* CreateScaleformRenderer(Graphics::GraphicsDriver* driver)
{
    if (!driver)
        return nullptr;
    auto* renderer = new ScaleformRenderer(driver);
    // A constructor cannot return a failure, so the shaders are asked for afterwards. Releasing
    // the first reference frees what was made, and the caller gets null with nothing to clean up.
    if (!renderer->HasShaders())
    {
        renderer->Release();
        return nullptr;
    }
    std::u16string names;
    for (const char16_t* name : ScaleformRenderer::kVertexShaderNames)
        names += (names.empty() ? u"" : u", ") + std::u16string(name);
    for (const char16_t* name : ScaleformRenderer::kPixelShaderNames)
        if (name)
            names += u", " + std::u16string(name);
    QM_LOG(Graphics, u"Interface renderer: %d shaders loaded (%ls)", ScaleformRenderer::kVertexShaderCount +
                                                                          ScaleformRenderer::kPixelShaderCount - 1,
           names.c_str());
    return renderer;
}
}
