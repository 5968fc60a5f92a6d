#pragma once
// The renderer's cameras. Renderer::ICameraInternal keeps the view (and its inverse, the world
// matrix), a lazily computed projection, the near and far distances, a viewport of the driver and
// the submission queue that draws through the camera. Renderer::PerspectiveCamera sees a field of
// view with an aspect ratio, depth 0 at the near and 1 at the far distance (right-handed);
// Renderer::OrthogonalCamera sees a box along its positive Z axis.
//
// Any setter of the projection's inputs marks it dirty; GetProjectionMatrix, ProjectToScreen and
// the frustum queries compute it again first. A projection whose inputs would give infinite or
// undefined elements (near equal to far, a zero-sized volume, a field of view of 0) is not taken:
// the camera keeps the projection it had.
//
// The viewport object comes from the driver of the calling thread (none in a program without
// graphics); the camera keeps the values it set either way, for its own screen mappings.

#include "base/math/Matrix4x4f.h"
#include "graphics/renderer/ICamera.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class IViewport;
}

namespace Renderer
{
class OrthogonalCamera;
class PerspectiveCamera;

class ICameraInternal : public Graphics::ICamera
{
public:
    ICameraInternal(const ICameraInternal&) = delete;
    ICameraInternal& operator=(const ICameraInternal&) = delete;
    // Releases the viewport through the driver of the calling thread.
    ~ICameraInternal() override;

    void SetTransform(const Math::Vector3f& position, const Math::Quaternion& orientation) override;
    // The driver viewport becomes (x, y, at least 1 by at least 1), depth 0 to 1.
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    void SetUserVector(const Math::Vector4f& value) override { m_userVector = value; }
    const Math::Vector4f& GetUserVector() const override { return m_userVector; }
    void SetNearFar(float nearDistance, float farDistance) override;
    float GetAspect() const override { return 1.0f; }
    void SetUserFloat2(float value) override { m_userFloat2 = value; }
    void SetUserFloat1(float value) override { m_userFloat1 = value; }
    const YDBase::YDString& GetName() const override { return m_name; }

    Math::Vector3f GetDirection() const override;
    Math::Vector3f GetUp() const override;
    Math::Vector3f GetRight() const override;
    Math::Vector3f GetPosition() const override;
    // The rotation of the view matrix.
    Math::Quaternion GetOrientation() const override;
    float GetFar() const override { return m_far; }
    float ProjectToPixels(const Math::Vector3f& point, int32_t& x, int32_t& y) override;
    float ProjectToScreen(const Math::Vector3f& point, float& x, float& y, bool& inFront) override;

    SubmissionQueue* GetSubmissionQueue(int32_t /*kind*/) override { return m_queue; }
    int32_t GetCameraType() const override { return kBase; }
    float GetUserFloat1() const override { return m_userFloat1; }

    virtual bool IsOrthogonal() const { return false; }
    virtual OrthogonalCamera* AsOrthogonalCamera() { return nullptr; }
    virtual bool IsPerspective() const { return false; }
    virtual PerspectiveCamera* AsPerspectiveCamera() { return nullptr; }
    // Replaces the projection until the next setter marks it dirty.
    void SetProjectionMatrix(const Math::Matrix4x4f& projection);
    // The world matrix becomes its inverse.
    void SetViewMatrix(const Math::Matrix4x4f& view);
    virtual float GetFieldOfView() const = 0;
    const Math::Matrix4x4f& GetProjectionMatrix();
    const Math::Matrix4x4f& GetViewMatrix() const { return m_view; }
    const Math::Matrix4x4f& GetWorldMatrix() const { return m_world; }
    // The camera does not own the queue it is given; the one it was made with it deletes.
    void SetSubmissionQueue(SubmissionQueue* queue) { m_queue = queue; }
    float GetNear() const { return m_near; }
    float GetUserFloat2() const { return m_userFloat2; }

    // Tells the frame-buffer effects where the viewport lies, then sets it on the device.
    void ApplyViewport();
    // The viewport as set: position and size in pixels.
    uint32_t GetViewportX() const { return m_viewportX; }
    uint32_t GetViewportY() const { return m_viewportY; }
    uint32_t GetViewportWidth() const { return m_viewportWidth; }
    uint32_t GetViewportHeight() const { return m_viewportHeight; }

protected:
    // The camera makes and owns a queue of that kind; a program queue loads the program the
    // graphics front end names.
    ICameraInternal(const YDBase::YDString& name, int32_t queueKind);

    void MarkProjectionDirty() { m_projectionDirty = true; }
    // Computes the projection from the kind's inputs into `out`; false when they give no finite
    // projection.
    virtual bool ComputeProjection(Math::Matrix4x4f& out) const = 0;
    void UpdateProjection();

    // The projection (computed first when dirty) times the view.
    Math::Matrix4x4f ViewProjection();

    float m_near = 0.001f;
    float m_far = 1000.0f;

private:
    Graphics::IViewport* m_viewport = nullptr;
    SubmissionQueue* m_queue = nullptr;
    std::unique_ptr<SubmissionQueue> m_ownQueue;
    bool m_projectionDirty = true;
    Math::Matrix4x4f m_projection = Math::Matrix4x4f::Identity();
    Math::Matrix4x4f m_view = Math::Matrix4x4f::Identity();
    Math::Matrix4x4f m_world = Math::Matrix4x4f::Identity();
    YDBase::YDString m_name;
    Math::Vector4f m_userVector;
    float m_userFloat1 = 0.0f;
    float m_userFloat2 = 0.0f;
    uint32_t m_viewportX = 0;
    uint32_t m_viewportY = 0;
    uint32_t m_viewportWidth = 1;
    uint32_t m_viewportHeight = 1;
};

class PerspectiveCamera final : public ICameraInternal
{
public:
    // With `pixelAspect` set and an application running, the horizontal extent is widened by the
    // pixel aspect ratio of the calling thread's driver.
    PerspectiveCamera(const YDBase::YDString& name, bool pixelAspect, int32_t queueKind);

    // Without a zero width or height: the base's viewport, and the aspect of the new size.
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    void SetFieldOfView(float radians) override;
    float GetAspect() const override { return m_aspect; }
    // A near or far distance of 0 is taken as 0.1 here only.
    void Unproject(float pixelX, float pixelY, Math::Vector3f& nearPoint, Math::Vector3f& farPoint) override;
    void GetFrustumCorners(Math::Vector3f (&corners)[8]) override;
    // Planes 0 to 4 from the rows of projection times view, plane 5 the far plane.
    void GetFrustumPlanes(Math::Plane (&planes)[6]) override;
    int32_t GetCameraType() const override { return kPerspective; }
    bool IsPerspective() const override { return true; }
    PerspectiveCamera* AsPerspectiveCamera() override { return this; }
    float GetFieldOfView() const override { return m_fieldOfView; }

    void SetPerspective(float fieldOfView, float aspect, float nearDistance, float farDistance);
    // The aspect ratio times the pixel aspect factor: the horizontal scale of the projection.
    float GetEffectiveAspect() const;
    bool HasPixelAspect() const { return m_pixelAspect; }

protected:
    bool ComputeProjection(Math::Matrix4x4f& out) const override;

private:
    float m_fieldOfView = 1.5707964f;
    float m_aspect = 1.0f;
    bool m_pixelAspect = false;
};

class OrthogonalCamera final : public ICameraInternal
{
public:
    OrthogonalCamera(const YDBase::YDString& name, int32_t queueKind);

    // An orthogonal camera has no field of view.
    void SetFieldOfView(float /*radians*/) override {}
    void Unproject(float pixelX, float pixelY, Math::Vector3f& nearPoint, Math::Vector3f& farPoint) override;
    // A box has no corners to give here: nothing is written.
    void GetFrustumCorners(Math::Vector3f (&/*corners*/)[8]) override {}
    void GetFrustumPlanes(Math::Plane (&planes)[6]) override;
    int32_t GetCameraType() const override { return kOrthogonal; }
    bool IsOrthogonal() const override { return true; }
    OrthogonalCamera* AsOrthogonalCamera() override { return this; }
    float GetFieldOfView() const override { return 0.0f; }

    void SetVolume(float left, float right, float bottom, float top, float nearDistance, float farDistance);

protected:
    bool ComputeProjection(Math::Matrix4x4f& out) const override;

private:
    float m_left = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
    float m_top = 0.0f;
};
}
