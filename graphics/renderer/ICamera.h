#pragma once
// Graphics::ICamera: a camera as the game and the graphics front end hand it around. The renderer's
// own cameras (Renderer::ICameraInternal, Camera.h) and the scene graph's scene camera, which wraps
// one of them (GraphicsStructures::SceneCamera), implement it.
//
// Matrices are row by row and transform column vectors; a camera looks along the negative Z axis
// of its world matrix, whose first and second columns are its right and up axes.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>

namespace Math
{
class Plane;
}
namespace Renderer
{
class SubmissionQueue;
}

namespace Graphics
{
class ICamera
{
public:
    // What GetCameraType answers.
    enum CameraType : int32_t
    {
        kPerspective = 0,
        kOrthogonal = 1,
        kScene = 2,
        kBase = 3,
    };

    virtual ~ICamera() = default;

    // The camera at `position`, with `orientation` turning world space into camera space.
    virtual void SetTransform(const Math::Vector3f& position, const Math::Quaternion& orientation) = 0;
    virtual void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
    virtual void SetFieldOfView(float radians) = 0;
    // A value the camera only keeps for its caller.
    virtual void SetUserVector(const Math::Vector4f& value) = 0;
    virtual const Math::Vector4f& GetUserVector() const = 0;
    virtual void SetNearFar(float nearDistance, float farDistance) = 0;
    virtual float GetAspect() const = 0;
    virtual void SetUserFloat2(float value) = 0;
    virtual void SetUserFloat1(float value) = 0;
    virtual const YDBase::YDString& GetName() const = 0;

    virtual Math::Vector3f GetDirection() const = 0;
    virtual Math::Vector3f GetUp() const = 0;
    virtual Math::Vector3f GetRight() const = 0;
    virtual Math::Vector3f GetPosition() const = 0;
    virtual Math::Quaternion GetOrientation() const = 0;
    virtual float GetFar() const = 0;
    // The world points on the near and the far plane under the pixel.
    virtual void Unproject(float pixelX, float pixelY, Math::Vector3f& nearPoint, Math::Vector3f& farPoint) = 0;
    // ProjectToScreen's position in whole pixels; returns the viewport height.
    virtual float ProjectToPixels(const Math::Vector3f& point, int32_t& x, int32_t& y) = 0;
    // The point's position in the viewport in pixels, y growing downwards; `inFront` tells whether
    // it lies before the camera. Returns the viewport height.
    virtual float ProjectToScreen(const Math::Vector3f& point, float& x, float& y, bool& inFront) = 0;
    // Near corners 0 to 3 and far corners 4 to 7, each group (+X, +Y), (-X, +Y), (+X, -Y), (-X, -Y).
    virtual void GetFrustumCorners(Math::Vector3f (&corners)[8]) = 0;
    // Left, right, top, bottom, near and far, each facing into the volume.
    virtual void GetFrustumPlanes(Math::Plane (&planes)[6]) = 0;

    // The queue that draws through the camera; null while there is none.
    virtual Renderer::SubmissionQueue* GetSubmissionQueue(int32_t kind) = 0;
    virtual int32_t GetCameraType() const = 0;
    virtual float GetUserFloat1() const = 0;
};
}
