#pragma once
// GraphicsStructures::SceneCamera: the camera the game and the graphics front end hand around. It
// owns one renderer camera (perspective, or orthogonal in mode 1), named after it with "_3d"
// appended and drawing through a program queue, and forwards nearly every operation to it. It can
// carry an interface overlay: an orthogonal camera without a queue of its own making and an
// interface scene that draws three-dimensional objects in front of the interface.

#include "graphics/renderer/ICamera.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class ISceneInstance;
class SceneInstance;
}
namespace Renderer
{
class ICameraInternal;
class OrthogonalCamera;
}

namespace GraphicsStructures
{
class SceneCamera final : public Graphics::ICamera
{
public:
    static constexpr int32_t kPerspectiveMode = 0;
    static constexpr int32_t kOrthogonalMode = 1;

    // `pixelAspect` is the perspective camera's pixel-aspect flag; mode 1 makes an orthogonal
    // inner camera, any other a perspective one.
    SceneCamera(const YDBase::YDString& name, bool pixelAspect, int32_t mode);
    // Deletes the inner camera and, when it made them, the overlay camera and its interface scene.
    ~SceneCamera() override;
    SceneCamera(const SceneCamera&) = delete;
    SceneCamera& operator=(const SceneCamera&) = delete;

    void SetTransform(const Math::Vector3f& position, const Math::Quaternion& orientation) override;
    // The inner camera's, then the interface scene's camera's when there is one.
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    void SetFieldOfView(float radians) override;
    void SetUserVector(const Math::Vector4f& value) override { m_userVector = value; }
    const Math::Vector4f& GetUserVector() const override { return m_userVector; }
    void SetNearFar(float nearDistance, float farDistance) override;
    float GetAspect() const override;
    void SetUserFloat2(float value) override;
    void SetUserFloat1(float value) override;
    const YDBase::YDString& GetName() const override { return m_name; }

    Math::Vector3f GetDirection() const override;
    Math::Vector3f GetUp() const override;
    Math::Vector3f GetRight() const override;
    Math::Vector3f GetPosition() const override;
    Math::Quaternion GetOrientation() const override;
    float GetFar() const override;
    void Unproject(float pixelX, float pixelY, Math::Vector3f& nearPoint, Math::Vector3f& farPoint) override;
    float ProjectToPixels(const Math::Vector3f& point, int32_t& x, int32_t& y) override;
    float ProjectToScreen(const Math::Vector3f& point, float& x, float& y, bool& inFront) override;
    void GetFrustumCorners(Math::Vector3f (&corners)[8]) override;
    void GetFrustumPlanes(Math::Plane (&planes)[6]) override;

    Graphics::ISceneInstance* GetInterfaceScene() const;
    // Makes the overlay: an orthogonal camera named after this one with "_GUI" appended, over the
    // volume (-1, 1, -1, 1, 1, 50), and an interface scene that draws through it. An overlay
    // already there is kept and its scene returned.
    Graphics::ISceneInstance* CreateInterfaceOverlay();
    // Draws another camera's interface scene through that scene's camera; what this camera made
    // itself it still deletes.
    void AttachInterfaceScene(Graphics::ISceneInstance* scene);
    // Kind 0 the inner camera's queue, kind 1 the overlay's; null otherwise.
    Renderer::SubmissionQueue* GetSubmissionQueue(int32_t kind) override;
    int32_t GetCameraType() const override { return kScene; }
    float GetUserFloat1() const override;

    Renderer::ICameraInternal& GetInnerCamera() const { return *m_inner; }
    Renderer::OrthogonalCamera* GetOverlayCamera() const { return m_overlay; }

private:
    std::unique_ptr<Renderer::ICameraInternal> m_inner;
    YDBase::YDString m_name;
    Renderer::OrthogonalCamera* m_overlay = nullptr;
    Graphics::SceneInstance* m_interfaceScene = nullptr;
    // What CreateInterfaceOverlay made, which this camera deletes.
    std::unique_ptr<Renderer::OrthogonalCamera> m_ownedOverlay;
    std::unique_ptr<Graphics::SceneInstance> m_ownedInterfaceScene;
    Math::Vector4f m_userVector;
};
}
