/*
 * Lays strings out as textured quads in a mapped vertex stream. The constructor makes the vertex
 * memory, the stream and the batch in that order, and a failure at one step leaves the later ones
 * null. BeginText maps the stream, each AddText appends behind m_vertexCount, and EndText unmaps
 * it while keeping the count for the draw. MeasureText repeats AddText's pen arithmetic without
 * writing, so a change to one belongs in both.
 */
#include "graphics/driver/FontRenderer.h"

#include "base/log/Log.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Graphics
{
namespace
{
// The offsets follow FontVertex: 16 bytes of position, 4 of colour, 8 of texture coordinate. The
// last 4 bytes are undeclared padding, which the stream's stride of 32 steps over.
constexpr VertexElement kFontRendererLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};
static_assert(sizeof(FontVertex) == 32);
static_assert(FontRenderer::kVertexBytes == 786432);
constexpr uint32_t kFontRendererTriangleList = 0;
constexpr uint32_t kFontRendererDynamicWriteOnly = 3;
constexpr float kFontRendererDepth = 0.9f;
constexpr uint32_t kFontRendererLineFeed = 10;
constexpr uint32_t kFontRendererBlank = 32;

// Also the bounds check for m_glyphs: 127 passes, 128 does not.
bool FontRendererDraws(char16_t character)
{
    return character >= kFontRendererBlank && character < FontRenderer::kGlyphCount;
}
}

FontRenderer::FontRenderer(GraphicsDriver& driver, const char16_t* name, int32_t size)
    : m_driver(driver), m_name(name ? name : u""), m_size(size)
{
    // Size 32 gives side 32 / 512 = 0.0625, a box 19.2 texels wide and 32 high. A negative size
    // counts as 0.
    const float side = static_cast<float>(std::max(size, 0)) / static_cast<float>(kTextureSize);
    for (FontGlyph& glyph : m_glyphs)
        glyph = FontGlyph{0.0f, 0.0f, side * 0.6f, side};
    m_vertexMemory.reset(new (std::nothrow) uint8_t[kVertexBytes]());
    if (!m_vertexMemory)
    {
        QM_LOG(Graphics, u"Font %s: no memory for its %u bytes of vertices", m_name.c_str(), kVertexBytes);
        return;
    }
    // Usage 3 is dynamic (1) plus write-only (2).
    m_stream = m_driver.CreateVertexStream(m_vertexMemory.get(), kVertexBytes, kFontRendererDynamicWriteOnly, 1,
                                           false, false);
    // The driver reads stream entries up to the first without a stream.
    const StreamEntry streams[2] = {{m_stream, 0, 0, sizeof(FontVertex)}, {nullptr, 0, 0, 0}};
    if (m_stream)
        m_batch = m_driver.CreateBatch(streams, kVertexCapacity, kFontRendererTriangleList, 0, kFontRendererLayout, 0);
    if (!m_batch)
        QM_LOG(Graphics, u"Font %s: its vertex stream or batch cannot be made; it draws nothing", m_name.c_str());
}

FontRenderer::~FontRenderer()
{
    // A mapping still open is closed before its stream goes. The vertex memory is a member, so it
    // is freed only after this body has destroyed the batch and the stream.
    EndText();
    m_driver.DestroyBatch(m_batch);
    m_driver.DestroyStream(m_stream);
}

void FontRenderer::BeginText()
{
    // Closes a mapping left open, so the stream is not locked twice.
    EndText();
    m_vertexCount = 0;
    if (IsValid())
        m_mapped = static_cast<uint8_t*>(m_driver.LockStream(m_stream, 0, 0, LockDiscard));
}

void FontRenderer::EndText()
{
    // Makes a repeated call harmless, which BeginText and the destructor rely on.
    if (!m_mapped)
        return;
    m_driver.UnlockStream(m_stream);
    m_mapped = nullptr;
}

bool FontRenderer::AddText(const YDBase::YDString& text, float x, float y, const float* colour)
{
    const auto length = static_cast<uint64_t>(text.Length());
    // Every character counts as six vertices here, even blanks and line feeds that write none. The
    // sum is 64-bit and cannot wrap. In an empty buffer 4095 characters need 24570 and fit; 4096
    // need 24576 and are refused.
    if (length == 0 || !m_mapped || m_vertexCount + kVerticesPerCharacter * length >= kVertexCapacity)
        return false;
    const uint32_t packed = PackColourChannels(colour);
    const FontGlyph& blank = m_glyphs[kFontRendererBlank];
    // With spacing 2 and a glyph 20 wide, text at x = 100 starts at 98 and the next pen position
    // is 98 + 20 - 4 = 114.
    const float lineStart = x - static_cast<float>(m_spacing);
    float penX = lineStart;
    float penY = y;
    uint32_t written = 0;
    auto* vertices = reinterpret_cast<FontVertex*>(m_mapped) + m_vertexCount;
    const char16_t* characters = text.c_str();
    for (uint64_t i = 0; i < length; ++i)
    {
        const char16_t character = characters[i];
        if (character == kFontRendererLineFeed)
        {
            // The step is the blank glyph's height, not m_lineHeight.
            penY += static_cast<float>(m_textureHeight) * (blank.bottom - blank.top);
            penX = lineStart;
            continue;
        }
        if (!FontRendererDraws(character))
            continue;
        const FontGlyph& glyph = m_glyphs[character];
        const float width = static_cast<float>(m_textureWidth) * (glyph.right - glyph.left);
        const float height = static_cast<float>(m_textureHeight) * (glyph.bottom - glyph.top);
        if (character != kFontRendererBlank)
        {
            // Half a texel off, so that each pixel samples its texel's centre.
            const float left = penX - 0.5f, top = penY - 0.5f;
            const float right = penX + width - 0.5f, bottom = penY + height - 0.5f;
            // Two triangles sharing the diagonal from left top to right bottom, both clockwise on
            // screen. An rhw of 1 leaves the texture coordinates without perspective.
            const FontVertex quad[kVerticesPerCharacter] = {
                {left, bottom, kFontRendererDepth, 1.0f, packed, glyph.left, glyph.bottom, 0},
                {left, top, kFontRendererDepth, 1.0f, packed, glyph.left, glyph.top, 0},
                {right, bottom, kFontRendererDepth, 1.0f, packed, glyph.right, glyph.bottom, 0},
                {right, top, kFontRendererDepth, 1.0f, packed, glyph.right, glyph.top, 0},
                {right, bottom, kFontRendererDepth, 1.0f, packed, glyph.right, glyph.bottom, 0},
                {left, top, kFontRendererDepth, 1.0f, packed, glyph.left, glyph.top, 0},
            };
            std::memcpy(vertices + written, quad, sizeof quad);
            written += kVerticesPerCharacter;
        }
        penX += width - 2.0f * static_cast<float>(m_spacing);
    }
    // Only vertices really written are counted: "a b" reserves 18 and adds 12.
    m_vertexCount += written;
    return true;
}

void FontRenderer::SetGlyphTable(const float* table)
{
    if (!table)
        return;
    // The table must hold kGlyphTableFloats values; code 65 reads floats 260 to 263.
    for (uint32_t code = 0; code < kGlyphCount; ++code)
        m_glyphs[code] = FontGlyph{table[code * 4], table[code * 4 + 1], table[code * 4 + 2], table[code * 4 + 3]};
}

const FontGlyph* FontRenderer::GetGlyphData(char16_t character) const
{
    // Points into m_glyphs, so a later SetGlyphTable changes what the caller sees.
    return character < kGlyphCount ? &m_glyphs[character] : nullptr;
}

void FontRenderer::MeasureText(const YDBase::YDString& text, float& width, float& height) const
{
    const FontGlyph& blank = m_glyphs[kFontRendererBlank];
    const float lineHeight = static_cast<float>(m_textureHeight) * (blank.bottom - blank.top);
    width = 0.0f;
    height = 0.0f;
    if (text.IsEmpty())
        return;
    // The first line counts before any line feed, so a trailing line feed adds a line. With
    // default glyphs of size 32, "AB", a line feed and "C" measure 38.4 by 64.
    height = lineHeight;
    float line = 0.0f;
    const char16_t* characters = text.c_str();
    for (size_t i = 0; i < static_cast<size_t>(text.Length()); ++i)
    {
        const char16_t character = characters[i];
        if (character == kFontRendererLineFeed)
        {
            line = 0.0f;
            height += lineHeight;
        }
        else if (FontRendererDraws(character))
        {
            const FontGlyph& glyph = m_glyphs[character];
            line += static_cast<float>(m_textureWidth) * (glyph.right - glyph.left) - 2.0f * static_cast<float>(m_spacing);
            width = std::max(width, line);
        }
    }
}
}
