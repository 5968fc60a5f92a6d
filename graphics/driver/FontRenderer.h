#pragma once
// Graphics::FontRenderer: the driver's font object, the glyph store and the vertices of the text a
// screen font draws. Text is laid out as one quad (four vertices) per character from the glyph
// store; FinishVertices moves the frame's quads into a dynamic vertex buffer behind an indexed
// batch, which the font then draws through its material instance.
//
// This is the least form the fonts need: every glyph starts as a box of the font's size (width
// size x 0.6, height size, the whole texture), which the font description reader replaces for the
// characters it describes. Characters past the store's 256 draw as '?'.
//
// Made by GraphicsDriver::CreateFontRenderer and ended by DestroyFontRenderer; its buffers go back
// through the driver that made it. Used by the thread that draws the font only.

#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class Batch;
class GraphicsDriver;
class IndexRenderStream;
class VertexRenderStream;

struct FontGlyph
{
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
    float advance = 0.0f;
};

// One vertex of a glyph quad: position, packed colour, texture coordinate.
struct FontVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class FontRenderer
{
public:
    static constexpr uint32_t kGlyphCount = 256;
    static constexpr uint32_t kVerticesPerCharacter = 4;
    static constexpr uint32_t kIndicesPerCharacter = 6;

    FontRenderer(GraphicsDriver& driver, const char16_t* face, uint32_t size, uint32_t second);
    ~FontRenderer();
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    // Appends four vertices per character at (x, y), advancing to the right.
    void AddText(const YDBase::YDString& text, float x, float y, uint32_t colour);
    // Copies the added quads into the vertex buffer (grown as needed) and starts the next frame's
    // list; the vertex count is that of the quads copied. False when there is nothing to draw or
    // the buffers cannot be made.
    bool FinishVertices();
    uint32_t GetVertexCount() const { return m_finishedVertices; }
    uint32_t GetPendingVertexCount() const { return static_cast<uint32_t>(m_vertices.size()); }
    Batch* GetBatch() const { return m_batch; }
    // The glyph drawn for a character ('?' for one past the store).
    const FontGlyph& GetGlyphData(char16_t character) const;
    // The store the font description fills.
    FontGlyph* GetGlyphStore() { return m_glyphs; }
    // Width of the laid-out text and the tallest glyph.
    void MeasureText(const YDBase::YDString& text, float& width, float& height) const;
    void SetOption(int32_t option) { m_option = option; }
    int32_t GetOption() const { return m_option; }
    const YDBase::YDString& GetFace() const { return m_face; }
    uint32_t GetSize() const { return m_size; }

private:
    bool EnsureBuffers(uint32_t characters);
    void ReleaseBuffers();

    GraphicsDriver& m_driver;
    YDBase::YDString m_face;
    uint32_t m_size;
    uint32_t m_second;
    int32_t m_option = 0;
    FontGlyph m_glyphs[kGlyphCount];
    std::vector<FontVertex> m_vertices;
    uint32_t m_finishedVertices = 0;
    uint32_t m_capacityCharacters = 0;
    VertexRenderStream* m_vertexStream = nullptr;
    IndexRenderStream* m_indexStream = nullptr;
    Batch* m_batch = nullptr;
};
}
