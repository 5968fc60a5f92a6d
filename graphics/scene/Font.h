#pragma once
// GraphicsStructures::Font: the engine's screen font for developer and debug text, face "Arial"
// drawn through an instance of the material object "Arial12.mao" (semantic "Default"). Text added
// during a frame is written by the driver's font object straight into its mapped vertex stream;
// Render ends the mapping and draws the frame's text once through the instance. A font whose
// material object cannot be made draws nothing; one without a usable description
// ("Arial12.fnt.xml") keeps the driver's default glyphs.
//
// The stream stays mapped from the frame's first text (or Begin) to Render, and the driver's
// stream lock is held that long: add the frame's texts together, between Begin and Render.
//
// Used by the thread that draws the interface only.

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

namespace Renderer
{
class RenderContext;
}

namespace Graphics
{
class FontRenderer;
class GraphicsDriver;
class MaterialObjectInstance;
struct FontGlyph;

class IFont
{
public:
    virtual ~IFont() = default;
    // Adds text at pixel (x, y) in the colour r, g, b, a (0 to 255) for the next Render.
    virtual void DrawText(const YDBase::YDString& text, float x, float y, const float* colour) = 0;
    // The glyph the font draws for a character; null without a driver font object.
    virtual const FontGlyph* GetGlyphData(char16_t character) = 0;
    // Draws the queued text; what the material instance's draw answered, false when nothing was drawn.
    virtual bool Render(Renderer::RenderContext& context) = 0;
};
}

namespace GraphicsStructures
{
class Font final : public Graphics::IFont
{
public:
    Font(Graphics::GraphicsDriver* driver, int32_t size, int32_t second);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Starts the frame's text; DrawText starts it too when it has not been.
    void Begin();
    void DrawText(const YDBase::YDString& text, float x, float y, const float* colour) override;
    const Graphics::FontGlyph* GetGlyphData(char16_t character) override;
    bool Render(Renderer::RenderContext& context) override;
    void MeasureText(const YDBase::YDString& text, float& width, float& height);
    void SetOption(int32_t option);
    // Sizes below 1 are refused.
    bool SetSize(int32_t size);
    // What the font description sets: the spacing and the 512 numbers of the glyph table.
    void SetSpacing(int32_t spacing);
    void SetGlyphTable(const float* table);
    // Pixels from one line of text to the next (0 without a driver font object).
    int32_t GetLineHeight() const;

    int32_t GetSize() const { return m_size; }
    Graphics::FontRenderer* GetFontRenderer() const { return m_renderer; }
    Graphics::MaterialObjectInstance* GetMaterialInstance() const { return m_instance.get(); }

private:
    Graphics::FontRenderer* m_renderer = nullptr;
    Graphics::GraphicsDriver* m_driver;
    int32_t m_size;
    int32_t m_second;
    std::unique_ptr<Graphics::MaterialObjectInstance> m_instance;
};
}
