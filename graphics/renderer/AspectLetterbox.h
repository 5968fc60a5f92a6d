#pragma once
// The 16:9 letterbox of the dialogue and cutscene modes: on a screen wider than 16:9 the active
// camera, and the interface with it, draw into a centred band of the screen's height that is
// 16:9 wide. Screens up to 16:9 keep their whole viewport.

#include <cstdint>
#include <optional>

namespace Graphics
{
class ICamera;
}

namespace Renderer
{
struct ScreenRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Whether the point lies inside the rectangle shrunk by the margin on both sides of each axis
    // (a negative margin widens it): the left and top edges belong to it, the right and bottom
    // ones do not. Worked in 64 bits, so that no edge wraps for extreme values.
    bool ContainsPoint(int32_t pointX, int32_t pointY, int32_t marginX, int32_t marginY) const
    {
        const int64_t left = int64_t{x} + marginX;
        const int64_t right = int64_t{x} + width - marginX;
        const int64_t top = int64_t{y} + marginY;
        const int64_t bottom = int64_t{y} + height - marginY;
        return left <= pointX && pointX < right && top <= pointY && pointY < bottom;
    }

    bool operator==(const ScreenRect&) const = default;
};

// The band of a screen of that size; none for a height of 0 or a ratio of 16:9 or less.
std::optional<ScreenRect> ComputeAspectLetterbox(int32_t width, int32_t height);
}

namespace Ydrin
{
// The front end's letterbox state. The caller passes the active scene's camera and the screen
// size; when the band changes, it applies the answer to the interface renderer as well.
class AspectLetterbox
{
public:
    // Without a camera or with a height of 0 nothing happens. On a screen wider than 16:9 the
    // letterbox is on, the camera's viewport is the band and the band is the answer.
    std::optional<Renderer::ScreenRect> Enable(Graphics::ICamera* camera, int32_t width, int32_t height);
    // Only while on: the camera (when given) gets the whole screen again and the letterbox is off.
    // True when it was on.
    bool Disable(Graphics::ICamera* camera, int32_t width, int32_t height);
    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
};
}
