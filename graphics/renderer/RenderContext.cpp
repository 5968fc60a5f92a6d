/*
 * Holds the shared drawing state and works out the camera position lazily: setting a view only
 * marks the cached position stale, and the next request computes it.
 */
#include "graphics/renderer/RenderContext.h"

#include "base/app/services/AppServices.h"
#include "graphics/renderer/GraphicsInternal.h"

namespace Renderer
{
RenderContext::RenderContext()
    : projection(Math::Matrix4x4f::Identity()), objectTransform(Math::Matrix4x4f::Identity()),
      worldTransform(Math::Matrix4x4f::Identity()), m_viewMatrix(Math::Matrix4x4f::Identity())
{
}

void RenderContext::SetViewMatrix(const Math::Matrix4x4f& view)
{
    m_viewMatrix = view;
    m_cameraPositionValid = 0;
}

const Math::Vector3f& RenderContext::GetCameraPosition()
{
    if (!m_cameraPositionValid)
    {
        const Math::Matrix4x4f& v = m_viewMatrix;
        const float tx = v(0, 3), ty = v(1, 3), tz = v(2, 3);
        // The transpose stands in for the inverse, so the view may hold rotation and translation
        // but no scale. With no rotation and a translation of (0, 0, -5) the camera is at (0, 0,
        // 5).
        m_cameraPosition = {-(v(0, 0) * tx + v(1, 0) * ty + v(2, 0) * tz),
                            -(v(0, 1) * tx + v(1, 1) * ty + v(2, 1) * tz),
                            -(v(0, 2) * tx + v(1, 2) * ty + v(2, 2) * tz)};
        m_cameraPositionValid = 1;
    }
    return m_cameraPosition;
}

RenderContext& GetRenderContext()
{
    static RenderContext context;
    return context;
}

uint32_t GetRendererFrameNumber()
{
    // A null service and one of another type both cast to null.
    const auto* graphics = dynamic_cast<const Ydrin::GraphicsInternal*>(Ydrin::GetAppServices().graphics);
    return graphics ? graphics->GetFramesRendered() : 0;
}
}
