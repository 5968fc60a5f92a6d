#include "graphics/driver/FontRenderer.h"

#include "base/log/Log.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
namespace
{
constexpr VertexElement kFontLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};
static_assert(sizeof(FontVertex) == 24);
constexpr uint32_t kPrimitiveTriangleList = 0;
constexpr uint32_t kDynamicWriteOnly = 3;
}

FontRenderer::FontRenderer(GraphicsDriver& driver, const char16_t* face, uint32_t size, uint32_t second)
    : m_driver(driver), m_face(face ? face : u""), m_size(size), m_second(second)
{
    const float height = static_cast<float>(size);
    for (FontGlyph& glyph : m_glyphs)
    {
        glyph.width = height * 0.6f;
        glyph.height = height;
        glyph.advance = height * 0.6f;
    }
}

FontRenderer::~FontRenderer()
{
    ReleaseBuffers();
}

const FontGlyph& FontRenderer::GetGlyphData(char16_t character) const
{
    return m_glyphs[character < kGlyphCount ? character : u'?'];
}

void FontRenderer::AddText(const YDBase::YDString& text, float x, float y, uint32_t colour)
{
    const char16_t* characters = text.c_str();
    for (size_t i = 0; i < static_cast<size_t>(text.Length()); ++i)
    {
        const FontGlyph& glyph = GetGlyphData(characters[i]);
        const float right = x + glyph.width;
        const float bottom = y + glyph.height;
        m_vertices.push_back({x, y, 0.0f, colour, glyph.u0, glyph.v0});
        m_vertices.push_back({right, y, 0.0f, colour, glyph.u1, glyph.v0});
        m_vertices.push_back({x, bottom, 0.0f, colour, glyph.u0, glyph.v1});
        m_vertices.push_back({right, bottom, 0.0f, colour, glyph.u1, glyph.v1});
        x += glyph.advance;
    }
}

void FontRenderer::MeasureText(const YDBase::YDString& text, float& width, float& height) const
{
    width = 0.0f;
    height = 0.0f;
    const char16_t* characters = text.c_str();
    for (size_t i = 0; i < static_cast<size_t>(text.Length()); ++i)
    {
        const FontGlyph& glyph = GetGlyphData(characters[i]);
        width += glyph.advance;
        height = std::max(height, glyph.height);
    }
}

bool FontRenderer::EnsureBuffers(uint32_t characters)
{
    if (m_batch && characters <= m_capacityCharacters)
        return true;
    ReleaseBuffers();
    // Room to spare, so that text growing by a little does not remake the buffers every frame.
    const uint32_t capacity = std::max<uint32_t>(characters + characters / 2, 64);
    if (capacity > 0xFFFFu / kVerticesPerCharacter)
    {
        QM_LOG(Graphics, u"A font cannot draw %u characters at once", characters);
        return false;
    }
    std::vector<uint16_t> indices(static_cast<size_t>(capacity) * kIndicesPerCharacter);
    for (uint32_t c = 0; c < capacity; ++c)
    {
        const auto first = static_cast<uint16_t>(c * kVerticesPerCharacter);
        const uint16_t quad[kIndicesPerCharacter] = {first,
                                                     static_cast<uint16_t>(first + 1),
                                                     static_cast<uint16_t>(first + 2),
                                                     static_cast<uint16_t>(first + 2),
                                                     static_cast<uint16_t>(first + 1),
                                                     static_cast<uint16_t>(first + 3)};
        std::memcpy(&indices[static_cast<size_t>(c) * kIndicesPerCharacter], quad, sizeof quad);
    }
    const uint32_t vertexBytes = capacity * kVerticesPerCharacter * sizeof(FontVertex);
    m_vertexStream = m_driver.CreateVertexStream(nullptr, vertexBytes, kDynamicWriteOnly, 1, false, false);
    m_indexStream = m_driver.CreateIndexStream(indices.data(), static_cast<uint32_t>(indices.size() * sizeof(uint16_t)),
                                               0, 0);
    // The driver reads stream entries up to the first without a stream.
    const StreamEntry streams[2] = {{m_vertexStream, 0, 0, sizeof(FontVertex)}, {nullptr, 0, 0, 0}};
    m_batch = m_driver.CreateIndexedBatch(m_indexStream, streams, capacity * kIndicesPerCharacter,
                                          kPrimitiveTriangleList, 0, 0, 0, kFontLayout,
                                          capacity * kVerticesPerCharacter, 0, false);
    if (!m_vertexStream || !m_indexStream || !m_batch)
    {
        ReleaseBuffers();
        return false;
    }
    m_capacityCharacters = capacity;
    return true;
}

void FontRenderer::ReleaseBuffers()
{
    m_driver.DestroyBatch(m_batch);
    m_driver.DestroyStream(m_vertexStream);
    m_driver.DestroyStream(m_indexStream);
    m_batch = nullptr;
    m_vertexStream = nullptr;
    m_indexStream = nullptr;
    m_capacityCharacters = 0;
}

bool FontRenderer::FinishVertices()
{
    m_finishedVertices = 0;
    const auto count = static_cast<uint32_t>(m_vertices.size());
    if (count == 0)
        return false;
    const uint32_t characters = count / kVerticesPerCharacter;
    bool ready = EnsureBuffers(characters);
    if (ready)
    {
        const uint32_t bytes = count * sizeof(FontVertex);
        void* target = m_driver.LockStream(m_vertexStream, 0, bytes, LockDiscard);
        if (target)
        {
            std::memcpy(target, m_vertices.data(), bytes);
            m_driver.UnlockStream(m_vertexStream);
            m_finishedVertices = count;
        }
        ready = target != nullptr;
    }
    m_vertices.clear();
    return ready;
}
}
