#include "graphics/renderer/AspectLetterbox.h"

#include "graphics/renderer/ICamera.h"

namespace Renderer
{
std::optional<ScreenRect> ComputeAspectLetterbox(int32_t width, int32_t height)
{
    // A size below 1 is no screen.
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // The ratio in single precision against the single-precision 16/9, so that an exact 16:9
    // screen such as 1920 x 1080 gets no band.
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    if (static_cast<double>(ratio) <= static_cast<double>(16.0f / 9.0f))
        return std::nullopt;
    const int32_t bandWidth = static_cast<int32_t>(static_cast<double>(height) * 16.0 / 9.0);
    // Halved apart, so that an odd band sits on the screen's centre line as the interface expects.
    const int32_t x = width / 2 - bandWidth / 2;
    return ScreenRect{x, 0, bandWidth, height};
}
}

namespace Ydrin
{
std::optional<Renderer::ScreenRect> AspectLetterbox::Enable(Graphics::ICamera* camera, int32_t width, int32_t height)
{
    if (!camera || height == 0)
        return std::nullopt;
    const std::optional<Renderer::ScreenRect> band = Renderer::ComputeAspectLetterbox(width, height);
    if (!band)
        return std::nullopt;
    m_active = true;
    camera->SetViewport(static_cast<uint32_t>(band->x), static_cast<uint32_t>(band->y),
                        static_cast<uint32_t>(band->width), static_cast<uint32_t>(band->height));
    return band;
}

bool AspectLetterbox::Disable(Graphics::ICamera* camera, int32_t width, int32_t height)
{
    if (!m_active)
        return false;
    if (camera)
        camera->SetViewport(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    m_active = false;
    return true;
}
}
