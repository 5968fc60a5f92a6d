#include "graphics/scene/SelectionBox.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/ScaleformRenderer.h"

namespace GraphicsStructures
{
SelectionBox::SelectionBox(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
    : m_colour(static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
               static_cast<uint32_t>(green) << 8 | blue)
{
    Ydrin::GetGraphics().AddGameRenderOperation(this);
}

SelectionBox::~SelectionBox()
{
    Ydrin::GetGraphics().RemoveGameRenderOperation(this);
}

void SelectionBox::Show(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_shown = true;
    SetPending(true);
}

void SelectionBox::Hide()
{
    m_shown = false;
    SetPending(false);
}

void SelectionBox::Render()
{
    // The box stays pending while shown, so that each frame draws it again.
    SetPending(m_shown);
    if (!m_shown)
        return;
    // Drawn by the interface renderer, over the scene like the interface itself.
    auto* frontEnd = dynamic_cast<Ydrin::GraphicsInternal*>(&Ydrin::GetGraphics());
    if (Renderer::ScaleformRenderer* renderer = frontEnd ? frontEnd->GetScaleformRenderer() : nullptr)
        renderer->DrawOutline(Renderer::ScreenRect{m_x, m_y, m_width, m_height}, m_colour, frontEnd->GetRenderWidth(),
                              frontEnd->GetRenderHeight());
}
}
