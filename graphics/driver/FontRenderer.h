#pragma once
// Graphics::FontRenderer: the driver's text vertex buffer of a bitmap font. It holds the glyph
// table (the texture rectangle of each printable ASCII character in a 512 x 512 glyph texture) and
// turns strings into screen-space quads, six pre-transformed vertices (two triangles) per drawn
// character, written straight into its mapped device stream between BeginText and EndText. The
// whole frame's text is then one draw of its triangle-list batch.
//
// Everything is made once at construction: 786432 bytes of vertices (24576 vertices of 32 bytes),
// the dynamic write-only stream over them and the batch. Adding text allocates nothing; text that
// would pass the vertex limit is refused whole and leaves the earlier text as it is.
//
// Until a font description replaces it, every glyph is a box of the font's size in the texture's
// top-left corner (width size x 0.6, height size).
//
// Made by GraphicsDriver::CreateFontRenderer and ended by DestroyFontRenderer; its stream and batch
// go back through the driver that made it. Filled by one thread; while the stream is mapped that
// thread holds the stream, so the mapping is kept to the span in which text is added.

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class Batch;
class GraphicsDriver;
class VertexRenderStream;

// A glyph's rectangle in texture coordinates (0 to 1).
struct FontGlyph
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// One vertex of a glyph: screen position already transformed, packed ARGB colour, texture coordinate.
struct FontVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
    uint32_t padding;
};

class FontRenderer
{
public:
    static constexpr uint32_t kGlyphCount = 128;
    static constexpr uint32_t kGlyphTableFloats = kGlyphCount * 4;
    static constexpr uint32_t kVerticesPerCharacter = 6;
    static constexpr uint32_t kVertexCapacity = 24576;
    static constexpr uint32_t kVertexBytes = kVertexCapacity * 32;
    static constexpr uint32_t kTextureSize = 512;
    static constexpr int32_t kLineHeight = 20;

    // `size` is the default glyphs' height in texels.
    FontRenderer(GraphicsDriver& driver, const char16_t* name, int32_t size);
    ~FontRenderer();
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    // Whether the stream and the batch were made; a font without them draws nothing.
    bool IsValid() const { return m_stream && m_batch; }

    // Starts a frame's text: the vertex count goes to 0 and the whole stream is mapped.
    void BeginText();
    // Adds the text at pixel (x, y) in the colour r, g, b, a (0 to 255, clamped). False, adding
    // nothing, for an empty text, without a mapping, or when six vertices per character would
    // reach the vertex limit. A line feed starts a new line one blank glyph lower; other codes
    // below 32 and from 128 neither draw nor move the pen.
    bool AddText(const YDBase::YDString& text, float x, float y, const float* colour);
    // Unmaps the stream; the vertices written since BeginText are then drawn with the batch.
    void EndText();
    bool IsMapped() const { return m_mapped != nullptr; }

    Batch* GetBatch() const { return m_batch; }
    VertexRenderStream* GetStream() const { return m_stream; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    int32_t GetLineHeight() const { return m_lineHeight; }

    // Left, top, right, bottom of codes 0 to 127 in order.
    void SetGlyphTable(const float* table);
    // Texels taken off each character's advance, twice (and once off the line's start).
    void SetSpacing(int32_t spacing) { m_spacing = spacing; }
    int32_t GetSpacing() const { return m_spacing; }
    // Null for codes from 128.
    const FontGlyph* GetGlyphData(char16_t character) const;
    // The widest line's advance and the lines' height, as AddText would lay the text out.
    void MeasureText(const YDBase::YDString& text, float& width, float& height) const;

    void SetOption(int32_t option) { m_option = option; }
    int32_t GetOption() const { return m_option; }
    const YDBase::YDString& GetName() const { return m_name; }
    int32_t GetSize() const { return m_size; }

private:
    GraphicsDriver& m_driver;
    YDBase::YDString m_name;
    int32_t m_size;
    int32_t m_option = 0;
    int32_t m_spacing = 0;
    int32_t m_lineHeight = kLineHeight;
    uint32_t m_textureWidth = kTextureSize;
    uint32_t m_textureHeight = kTextureSize;
    uint32_t m_vertexCount = 0;
    FontGlyph m_glyphs[kGlyphCount];
    std::unique_ptr<uint8_t[]> m_vertexMemory;
    VertexRenderStream* m_stream = nullptr;
    Batch* m_batch = nullptr;
    uint8_t* m_mapped = nullptr;
};
}
