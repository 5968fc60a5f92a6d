#pragma once
// GraphicsStructures::SelectionBox: the world view's drag-selection rectangle, in screen pixels,
// with its colour. It is one of the front end's game render operations from its construction to
// its destruction; the explore modes show it while the player drags and hide it on release.
//
// While shown, each frame's render step draws its outline through the interface renderer, over
// the scene; without an interface renderer the box only keeps where it is and whether it shows.

#include "base/app/services/IGameRenderOperation.h"

#include <cstdint>

namespace GraphicsStructures
{
class SelectionBox final : public IGameRenderOperation
{
public:
    // Registers with the graphics front end.
    SelectionBox(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    ~SelectionBox() override;
    SelectionBox(const SelectionBox&) = delete;
    SelectionBox& operator=(const SelectionBox&) = delete;

    void Show(int32_t x, int32_t y, int32_t width, int32_t height);
    void Hide();

    bool IsShown() const { return m_shown; }
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // 0xAARRGGBB.
    uint32_t GetColour() const { return m_colour; }

    void Render() override;
    void OnResourcesLost() override {}

private:
    uint32_t m_colour;
    bool m_shown = false;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
}
