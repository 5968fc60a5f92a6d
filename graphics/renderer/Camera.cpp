/*
 * Keeps each camera's view, projection and viewport, and maps between world points, pixels and
 * frustum planes. Setters store inputs and mark the projection dirty; the next GetProjectionMatrix
 * asks the camera kind's ComputeProjection for a new one. SetViewMatrix renews the world matrix
 * with the view, and the axes and position are read from its columns. ProjectToScreen goes through
 * the projection matrix, while Unproject works from the stored inputs and the world matrix, so a
 * matrix given to SetProjectionMatrix changes the first and not the second.
 */
#include "graphics/renderer/Camera.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/math/Plane.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/Viewport.h"
#include "graphics/renderer/EffectViewport.h"
#include "graphics/renderer/SubmissionQueue.h"

#include <algorithm>
#include <cmath>

namespace Renderer
{
namespace
{
Graphics::GraphicsDriver* CurrentDriver()
{
    return Ydrin::GetGraphics().GetDriverForCurrentThread();
}

bool IsFinite(const Math::Matrix4x4f& m)
{
    for (float v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

// x, y, z of M (p, 1) divided by w.
Math::Vector3f TransformPoint(const Math::Matrix4x4f& m, const Math::Vector3f& p)
{
    return Math::Vector3f::FromHomogeneous(Math::Matrix4x4f::Transform(m, Math::Vector4f(p, 1.0f)));
}

// The upper three elements of a column: in the world matrix, columns 0 to 2 are the camera's axes
// and column 3 is its position.
Math::Vector3f Column(const Math::Matrix4x4f& m, int column)
{
    return {m(0, column), m(1, column), m(2, column)};
}
}

// ---- Base

ICameraInternal::ICameraInternal(const YDBase::YDString& name, int32_t queueKind)
    : m_ownQueue(CreateSubmissionQueue(queueKind)), m_name(name)
{
    // The drawing queue is a plain pointer beside the owning one, so SetSubmissionQueue can swap
    // it while the camera's own queue lives on.
    m_queue = m_ownQueue.get();
    // The kind is tested first because the cast below is valid for a program queue only.
    if (m_queue && m_queue->GetKind() == SubmissionQueue::kProgram)
    {
        const YDBase::YDString program = Ydrin::GetGraphics().GetDefaultSubmissionQueue();
        if (!program.IsEmpty())
            static_cast<SubmissionQueueProgram*>(m_queue)->Load(program, true);
    }
    if (Graphics::GraphicsDriver* driver = CurrentDriver())
        m_viewport = driver->CreateViewport();
    // During base construction this call reaches the base version, not a derived override. It
    // comes after CreateViewport so that the driver's object receives the values too.
    SetViewport(0, 0, 1, 1);
    SetTransform(Math::Vector3f(0.0f, 0.0f, 0.0f), Math::Quaternion::Identity());
}

ICameraInternal::~ICameraInternal()
{
    if (!m_viewport)
        return;
    // With no driver on this thread the camera deletes the viewport itself.
    if (Graphics::GraphicsDriver* driver = CurrentDriver())
        driver->DestroyViewport(m_viewport);
    else
        delete m_viewport;
}

void ICameraInternal::SetTransform(const Math::Vector3f& position, const Math::Quaternion& orientation)
{
    const Math::Matrix4x4f rotation = Math::Matrix4x4f::FromQuaternion(orientation);
    const Math::Matrix4x4f translation = Math::Matrix4x4f::FromTranslation(-position);
    // The translation applies first, then the rotation, so the orientation turns world axes into
    // camera axes. With the identity orientation and a position of (0, 0, 5), the world origin
    // lands at (0, 0, -5), straight ahead.
    SetViewMatrix(Math::Matrix4x4f::Multiply(rotation, translation));
}

void ICameraInternal::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    m_viewportX = x;
    m_viewportY = y;
    // A size of at least 1 keeps the divisions in Unproject away from zero.
    m_viewportWidth = std::max<uint32_t>(width, 1);
    m_viewportHeight = std::max<uint32_t>(height, 1);
    if (m_viewport)
        m_viewport->Set(m_viewportX, m_viewportY, m_viewportWidth, m_viewportHeight, 0.0f, 1.0f);
}

void ICameraInternal::SetNearFar(float nearDistance, float farDistance)
{
    m_near = nearDistance;
    m_far = farDistance;
    MarkProjectionDirty();
}

Math::Vector3f ICameraInternal::GetDirection() const
{
    // The camera looks along its negative Z axis, hence the sign.
    return -Column(m_world, 2);
}

Math::Vector3f ICameraInternal::GetUp() const
{
    return Column(m_world, 1);
}

Math::Vector3f ICameraInternal::GetRight() const
{
    return Column(m_world, 0);
}

Math::Vector3f ICameraInternal::GetPosition() const
{
    return Column(m_world, 3);
}

Math::Quaternion ICameraInternal::GetOrientation() const
{
    // Read from the view and not the world matrix, so that it is the same kind of rotation
    // SetTransform takes.
    return Math::QuaternionFromMatrix(m_view, 1.0f);
}

float ICameraInternal::ProjectToScreen(const Math::Vector3f& point, float& x, float& y, bool& inFront)
{
    Math::Vector4f clip = Math::Matrix4x4f::Transform(ViewProjection(), Math::Vector4f(point, 1.0f));
    // Tested before the division by w, since a negative w would turn the sign of z round.
    inFront = clip.z >= 0.0f;
    clip.Homogenize();
    const float width = static_cast<float>(m_viewportWidth);
    const float height = static_cast<float>(m_viewportHeight);
    // Clip -1 to 1 becomes 0 to the viewport size, with y turned to run downwards. In an 800 by
    // 600 viewport, clip (0.5, 0.5) gives x = 600 and y = 150. The viewport's own offset is not
    // added.
    x = width * (clip.x * 0.5f + 0.5f);
    y = height * (0.5f - clip.y * 0.5f);
    return height;
}

float ICameraInternal::ProjectToPixels(const Math::Vector3f& point, int32_t& x, int32_t& y)
{
    float screenX = 0.0f, screenY = 0.0f;
    bool inFront = false;
    const float height = ProjectToScreen(point, screenX, screenY, inFront);
    // A point near the camera's plane lands far outside any window; keep it in range of an int.
    const auto toPixel = [](float v) {
        constexpr float Limit = 1.0e9f;
        // fmin and fmax pass over a NaN operand, so without the test a NaN would come out as
        // 1000000000 instead of 0.
        return std::isnan(v) ? 0 : static_cast<int32_t>(std::fmax(-Limit, std::fmin(Limit, v)));
    };
    x = toPixel(screenX);
    y = toPixel(screenY);
    return height;
}

void ICameraInternal::SetProjectionMatrix(const Math::Matrix4x4f& projection)
{
    m_projection = projection;
    m_projectionDirty = false;
}

void ICameraInternal::SetViewMatrix(const Math::Matrix4x4f& view)
{
    m_view = view;
    // The two matrices must change together, because directions and Unproject use the world matrix
    // while projecting uses the view.
    m_world = view.InvertAffine();
}

const Math::Matrix4x4f& ICameraInternal::GetProjectionMatrix()
{
    if (m_projectionDirty)
        UpdateProjection();
    return m_projection;
}

void ICameraInternal::UpdateProjection()
{
    Math::Matrix4x4f projection;
    if (ComputeProjection(projection) && IsFinite(projection))
        m_projection = projection;
    // Cleared even when the result was refused, so bad inputs are not tried again on each query
    // but only after a setter marks them dirty. A camera that has had no valid projection yet
    // stays on the identity.
    m_projectionDirty = false;
}

Math::Matrix4x4f ICameraInternal::ViewProjection()
{
    return Math::Matrix4x4f::Multiply(GetProjectionMatrix(), m_view);
}

void ICameraInternal::ApplyViewport()
{
    // The effects learn the rectangle even when the camera has no driver viewport.
    SetEffectViewport(m_viewportX, m_viewportY, m_viewportWidth, m_viewportHeight, false);
    if (!m_viewport)
        return;
    if (Graphics::GraphicsDriver* driver = CurrentDriver())
        driver->SetViewport(m_viewport);
}

// ---- Perspective

PerspectiveCamera::PerspectiveCamera(const YDBase::YDString& name, bool pixelAspect, int32_t queueKind)
    : ICameraInternal(name, queueKind), m_pixelAspect(pixelAspect && YDWinApp::Get() != nullptr)
{
}

void PerspectiveCamera::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    // A window being minimised reports a zero size: the last real size stays.
    if (width == 0 || height == 0)
        return;
    ICameraInternal::SetViewport(x, y, width, height);
    // Replaces an aspect given earlier to SetPerspective, so a caller who wants its own aspect
    // must set it after the viewport.
    m_aspect = static_cast<float>(width) / static_cast<float>(height);
    MarkProjectionDirty();
}

void PerspectiveCamera::SetFieldOfView(float radians)
{
    m_fieldOfView = radians;
    MarkProjectionDirty();
}

void PerspectiveCamera::SetPerspective(float fieldOfView, float aspect, float nearDistance, float farDistance)
{
    m_fieldOfView = fieldOfView;
    m_aspect = aspect;
    m_near = nearDistance;
    m_far = farDistance;
    MarkProjectionDirty();
}

float PerspectiveCamera::GetEffectiveAspect() const
{
    float factor = 1.0f;
    if (m_pixelAspect)
        if (Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread())
            factor = driver->GetPixelAspectRatio();
    return m_aspect * factor;
}

bool PerspectiveCamera::ComputeProjection(Math::Matrix4x4f& out) const
{
    const float aspect = GetEffectiveAspect();
    // These exact comparisons catch the plain divisions by zero; other inputs that overflow are
    // caught by the IsFinite test in UpdateProjection.
    if (m_near == m_far || aspect == 0.0f || std::tan(m_fieldOfView * 0.5f) == 0.0f)
        return false;
    out = Math::Matrix4x4f::Perspective(m_fieldOfView, aspect, m_near, m_far);
    return true;
}

void PerspectiveCamera::Unproject(float pixelX, float pixelY, Math::Vector3f& nearPoint, Math::Vector3f& farPoint)
{
    // Pixels become -1 to 1 with y upwards: pixel (0, 0) gives (-1, 1), and the middle of the
    // viewport gives (0, 0), a point straight ahead.
    const float nx = (pixelX / static_cast<float>(GetViewportWidth()) - 0.5f) * 2.0f;
    const float ny = ((1.0f - pixelY / static_cast<float>(GetViewportHeight())) - 0.5f) * 2.0f;
    const float n = m_near == 0.0f ? 0.1f : m_near;
    const float f = m_far == 0.0f ? 0.1f : m_far;
    const float h = std::tan(m_fieldOfView * 0.5f);
    const float a = GetEffectiveAspect();
    // At distance n the view is h * n high and a * h * n wide on each side of the axis. The depth
    // is negative because the camera looks along negative Z.
    nearPoint = TransformPoint(GetWorldMatrix(), {a * h * n * nx, h * n * ny, -n});
    farPoint = TransformPoint(GetWorldMatrix(), {a * h * f * nx, h * f * ny, -f});
}

void PerspectiveCamera::GetFrustumCorners(Math::Vector3f (&corners)[8])
{
    const Math::Vector3f position = GetPosition();
    const Math::Vector3f direction = GetDirection();
    const Math::Vector3f right = GetRight();
    const Math::Vector3f up = GetUp();
    const float tanHalf = std::tan(m_fieldOfView * 0.5f);
    const float aspect = GetEffectiveAspect();
    const float distances[2] = {m_near, m_far};
    // Corners 0 to 3 lie at the near distance and 4 to 7 at the far one. Within a group, bit 0 of
    // the index picks left over right and bit 1 bottom over top, so corner 6 is far, right,
    // bottom.
    for (int group = 0; group < 2; ++group)
    {
        const float d = distances[group];
        const float hh = tanHalf * d;
        const float hw = hh * aspect;
        const Math::Vector3f centre = position + direction * d;
        for (int i = 0; i < 4; ++i)
        {
            const float sx = (i & 1) ? -1.0f : 1.0f;
            const float sy = (i & 2) ? -1.0f : 1.0f;
            corners[group * 4 + i] = centre + right * (sx * hw) + up * (sy * hh);
        }
    }
}

void PerspectiveCamera::GetFrustumPlanes(Math::Plane (&planes)[6])
{
    const Math::Matrix4x4f m = ViewProjection();
    const Math::Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // The first four are left, right, top and bottom: r3 + r0, for example, is w + x >= 0, the
    // left side.
    const Math::Vector4f rows[5] = {r3 + r0, r3 - r0, r3 - r1, r3 + r1, r3 + r2};
    // Each row is a x + b y + c z + d >= 0 inside; the plane keeps normal . p = distance.
    for (int i = 0; i < 5; ++i)
        planes[i].Set(rows[i].XYZ(), -rows[i].w, true);
    const Math::Vector3f direction = GetDirection();
    // Built from the far distance and not from the matrix, so it ignores a projection set by hand.
    // The normal faces back towards the camera, so inside is the positive side, as with the
    // others.
    planes[5] = Math::Plane(GetPosition() + direction * m_far, -direction);
}

// ---- Orthogonal

OrthogonalCamera::OrthogonalCamera(const YDBase::YDString& name, int32_t queueKind) : ICameraInternal(name, queueKind)
{
}

void OrthogonalCamera::SetVolume(float left, float right, float bottom, float top, float nearDistance,
                                 float farDistance)
{
    m_left = left;
    m_right = right;
    m_bottom = bottom;
    m_top = top;
    m_near = nearDistance;
    m_far = farDistance;
    MarkProjectionDirty();
}

bool OrthogonalCamera::ComputeProjection(Math::Matrix4x4f& out) const
{
    // The volume starts with all four sides at 0, so no projection is computed until SetVolume
    // gives it a width and a height.
    if (m_left == m_right || m_bottom == m_top || m_near == m_far)
        return false;
    out = Math::Matrix4x4f::Orthographic(m_left, m_right, m_bottom, m_top, m_near, m_far);
    return true;
}

void OrthogonalCamera::Unproject(float pixelX, float pixelY, Math::Vector3f& nearPoint, Math::Vector3f& farPoint)
{
    const float u = pixelX / static_cast<float>(GetViewportWidth());
    const float v = pixelY / static_cast<float>(GetViewportHeight());
    // Blends between the sides, with v running down from the top. For sides -10 and 10 and a width
    // of 800, pixel 600 gives u = 0.75 and x = 5.
    const float x = (1.0f - u) * m_left + u * m_right;
    const float y = (1.0f - v) * m_top + v * m_bottom;
    nearPoint = TransformPoint(GetWorldMatrix(), {x, y, m_near});
    farPoint = TransformPoint(GetWorldMatrix(), {x, y, m_far});
}

void OrthogonalCamera::GetFrustumPlanes(Math::Plane (&planes)[6])
{
    const Math::Matrix4x4f& world = GetWorldMatrix();
    const Math::Vector3f axisX = GetRight(), axisY = GetUp(), axisZ = Column(world, 2);
    // One point on each side in camera space, with its inward normal already in world space. The
    // order is left, right, bottom, top, near, far; the perspective camera puts top before bottom,
    // so an index does not mean the same side for both kinds.
    const struct
    {
        Math::Vector3f point;
        Math::Vector3f normal;
    } sides[6] = {
        {{m_left, 0.0f, 0.0f}, axisX},  {{m_right, 0.0f, 0.0f}, -axisX}, {{0.0f, m_bottom, 0.0f}, axisY},
        {{0.0f, m_top, 0.0f}, -axisY},  {{0.0f, 0.0f, m_near}, axisZ},   {{0.0f, 0.0f, m_far}, -axisZ},
    };
    for (int i = 0; i < 6; ++i)
        planes[i] = Math::Plane(TransformPoint(world, sides[i].point), sides[i].normal);
}
}
