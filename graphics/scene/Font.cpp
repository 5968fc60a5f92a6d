/*
 * Joins the driver's font renderer, which lays text out as vertices, with a material instance that
 * draws them. The renderer's mapped state tells whether a frame has text: Begin or the first
 * DrawText starts it, and Render ends it and issues one draw. Both parts may be missing, so each
 * method tests what it needs and otherwise does nothing or answers null, zero or false.
 */
#include "graphics/scene/Font.h"

#include "base/globals/GraphicsNames.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/FontRenderer.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/materials/MaterialDrivers.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/FontBuilderXML2.h"

namespace GraphicsStructures
{
Font::Font(Graphics::GraphicsDriver* driver, int32_t size, int32_t second)
    : m_driver(driver), m_size(size), m_second(second)
{
    if (m_driver)
        m_renderer = m_driver->CreateFontRenderer(Globals::DefaultFontName, static_cast<uint32_t>(size),
                                                  static_cast<uint32_t>(second), 0);
    m_instance.reset(Graphics::MaterialObjectManager::GetInstance().CreateInstance(
        YDBase::YDString(Globals::DefaultFontMaterialObject)));
    if (m_instance)
        m_instance->SetSemantic(YDBase::YDString(Globals::FontDefaultName));
    // Comes last because the description is applied through SetSpacing and SetGlyphTable on this
    // object, and both drop their values while m_renderer is null.
    if (m_renderer)
        ReadFontDescription(*this, YDBase::YDString(Globals::DefaultFontFile) + Globals::XmlSourceExtension);
}

Font::~Font()
{
    if (m_renderer)
    {
        // Released through the driver of this thread, so that a recording driver lets it go after
        // the draws already recorded with it.
        Graphics::GraphicsDriver* current = Graphics::GetMaterialDriverForCurrentThread();
        (current ? current : m_driver)->DestroyFontRenderer(m_renderer);
    }
}

void Font::Begin()
{
    if (m_renderer)
        m_renderer->BeginText();
}

void Font::DrawText(const YDBase::YDString& text, float x, float y, const float* colour)
{
    // Checked on each call, even for empty text: an instance whose material object is gone or
    // invalid gets it anew from the manager, so that a later Render has something to draw with.
    if (m_instance)
    {
        const Graphics::MaterialObjectPointer& object = m_instance->GetMaterialObject();
        if (!object.Get() || !object->IsValid())
            m_instance->SetMaterialObject(Graphics::MaterialObjectManager::GetInstance().GetMaterialObject(
                YDBase::YDString(Globals::DefaultFontMaterialObject)));
    }
    // Empty text leaves before the mapping starts, so it does not open the stream for a frame that
    // has nothing to show.
    if (text.IsEmpty() || !m_renderer)
        return;
    if (!m_renderer->IsMapped())
        m_renderer->BeginText();
    m_renderer->AddText(text, x, y, colour);
}

const Graphics::FontGlyph* Font::GetGlyphData(char16_t character)
{
    return m_renderer ? m_renderer->GetGlyphData(character) : nullptr;
}

bool Font::Render(Renderer::RenderContext& context)
{
    // Only a frame whose text was begun draws: the text of an earlier frame is not drawn again.
    if (!m_renderer || !m_renderer->IsMapped())
        return false;
    // Ends the mapping before any of the checks below can return; otherwise a frame without
    // vertices or without an instance would leave the stream locked.
    m_renderer->EndText();
    const uint32_t vertices = m_renderer->GetVertexCount();
    Graphics::Batch* batch = m_renderer->GetBatch();
    if (vertices == 0 || !batch || !m_instance)
        return false;
    // Set again for each draw, since GetMaterialInstance lets other code change the instance in
    // between.
    m_instance->SetSemantic(YDBase::YDString(Globals::FontDefaultName));
    // A triangle list: the batch draws the frame's vertices three to a triangle.
    batch->SetVertexCount(vertices);
    batch->SetElementCount(vertices);
    return m_instance->Render(batch, context, 1);
}

void Font::MeasureText(const YDBase::YDString& text, float& width, float& height)
{
    // Cleared first, so that the caller gets 0 by 0 and not stale values when there is no
    // renderer.
    width = height = 0.0f;
    if (m_renderer)
        m_renderer->MeasureText(text, width, height);
}

void Font::SetOption(int32_t option)
{
    if (m_renderer)
        m_renderer->SetOption(option);
}

bool Font::SetSize(int32_t size)
{
    if (size < 1)
        return false;
    m_size = size;
    return true;
}

void Font::SetSpacing(int32_t spacing)
{
    if (m_renderer)
        m_renderer->SetSpacing(spacing);
}

void Font::SetGlyphTable(const float* table)
{
    if (m_renderer)
        m_renderer->SetGlyphTable(table);
}

int32_t Font::GetLineHeight() const
{
    return m_renderer ? m_renderer->GetLineHeight() : 0;
}
}
