/*
 * Wraps one renderer camera and passes view, projection and picking calls straight to it, so
 * callers hold a single camera type whichever projection was chosen. The optional overlay is
 * reached through two plain pointers, which name either the pair this camera made and owns or
 * another camera's pair it was attached to. Calls meant for the overlay go through those pointers,
 * while destruction goes through the owning ones. The inner camera exists from construction to
 * destruction, so the forwards use it without a check.
 */
#include "graphics/scene/SceneCamera.h"

#include "base/math/Plane.h"
#include "graphics/renderer/Camera.h"
#include "graphics/scene/SceneInstance.h"

namespace GraphicsStructures
{
namespace
{
// The inner camera draws through a program queue; the overlay's queue is filled by its scene.
constexpr int32_t kProgramQueue = 1;
constexpr int32_t kNullQueue = 0;
}

// Any mode other than kOrthogonalMode gives a perspective camera, and pixelAspect has no effect on
// an orthogonal one. A camera named "Main" has an inner camera "Main_3d" and, once the overlay is
// made, an overlay camera "Main_GUI".
SceneCamera::SceneCamera(const YDBase::YDString& name, bool pixelAspect, int32_t mode) : m_name(name)
{
    const YDBase::YDString innerName = name + u"_3d";
    if (mode == kOrthogonalMode)
        m_inner = std::make_unique<Renderer::OrthogonalCamera>(innerName, kProgramQueue);
    else
        m_inner = std::make_unique<Renderer::PerspectiveCamera>(innerName, pixelAspect, kProgramQueue);
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs the
// full type to delete. An attached scene of another camera is left alone.
SceneCamera::~SceneCamera()
{
    m_inner.reset();
    // The scene first: it still names the overlay as its camera.
    m_ownedInterfaceScene.reset();
    m_ownedOverlay.reset();
}

void SceneCamera::SetTransform(const Math::Vector3f& position, const Math::Quaternion& orientation)
{
    m_inner->SetTransform(position, orientation);
}

// An overlay made or attached later does not receive a viewport set earlier, so set the viewport
// after the overlay is in place. With an attached scene this also changes the viewport of the
// camera that scene draws through.
void SceneCamera::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    m_inner->SetViewport(x, y, width, height);
    if (m_interfaceScene && m_interfaceScene->interfaceCamera)
        m_interfaceScene->interfaceCamera->SetViewport(x, y, width, height);
}

void SceneCamera::SetFieldOfView(float radians)
{
    m_inner->SetFieldOfView(radians);
}

void SceneCamera::SetNearFar(float nearDistance, float farDistance)
{
    m_inner->SetNearFar(nearDistance, farDistance);
}

float SceneCamera::GetAspect() const
{
    return m_inner->GetAspect();
}

void SceneCamera::SetUserFloat2(float value)
{
    m_inner->SetUserFloat2(value);
}

// SceneInstance::SetFadeFactor stores its factor through this call, and
// SceneInstance::UpdateAtmosphere reads it back with GetUserFloat1 as the blend of the sky.
void SceneCamera::SetUserFloat1(float value)
{
    m_inner->SetUserFloat1(value);
}

Math::Vector3f SceneCamera::GetDirection() const
{
    return m_inner->GetDirection();
}

Math::Vector3f SceneCamera::GetUp() const
{
    return m_inner->GetUp();
}

Math::Vector3f SceneCamera::GetRight() const
{
    return m_inner->GetRight();
}

Math::Vector3f SceneCamera::GetPosition() const
{
    return m_inner->GetPosition();
}

Math::Quaternion SceneCamera::GetOrientation() const
{
    return m_inner->GetOrientation();
}

float SceneCamera::GetFar() const
{
    return m_inner->GetFar();
}

void SceneCamera::Unproject(float pixelX, float pixelY, Math::Vector3f& nearPoint, Math::Vector3f& farPoint)
{
    m_inner->Unproject(pixelX, pixelY, nearPoint, farPoint);
}

float SceneCamera::ProjectToPixels(const Math::Vector3f& point, int32_t& x, int32_t& y)
{
    return m_inner->ProjectToPixels(point, x, y);
}

float SceneCamera::ProjectToScreen(const Math::Vector3f& point, float& x, float& y, bool& inFront)
{
    return m_inner->ProjectToScreen(point, x, y, inFront);
}

void SceneCamera::GetFrustumCorners(Math::Vector3f (&corners)[8])
{
    m_inner->GetFrustumCorners(corners);
}

void SceneCamera::GetFrustumPlanes(Math::Plane (&planes)[6])
{
    m_inner->GetFrustumPlanes(planes);
}

Graphics::ISceneInstance* SceneCamera::GetInterfaceScene() const
{
    return m_interfaceScene;
}

Graphics::ISceneInstance* SceneCamera::CreateInterfaceOverlay()
{
    // A second call would otherwise orphan the first overlay and its scene.
    if (m_ownedInterfaceScene)
        return m_ownedInterfaceScene.get();
    m_ownedOverlay = std::make_unique<Renderer::OrthogonalCamera>(m_name + u"_GUI", kNullQueue);
    m_ownedOverlay->SetVolume(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 50.0f);
    m_ownedInterfaceScene = std::make_unique<Graphics::SceneInstance>(true);
    m_ownedInterfaceScene->interfaceCamera = m_ownedOverlay.get();
    m_overlay = m_ownedOverlay.get();
    m_interfaceScene = m_ownedInterfaceScene.get();
    return m_interfaceScene;
}

// Only plain pointers are kept, so the scene and its camera must stay alive for as long as they
// are attached here. Passing null detaches: SetViewport then reaches the inner camera alone and
// queue kind 1 becomes null.
void SceneCamera::AttachInterfaceScene(Graphics::ISceneInstance* scene)
{
    // Every scene of the program is a Graphics::SceneInstance.
    m_interfaceScene = static_cast<Graphics::SceneInstance*>(scene);
    m_overlay = m_interfaceScene && m_interfaceScene->interfaceCamera
                    ? m_interfaceScene->interfaceCamera->AsOrthogonalCamera()
                    : nullptr;
}

Renderer::SubmissionQueue* SceneCamera::GetSubmissionQueue(int32_t kind)
{
    if (kind == 0)
        return m_inner->GetSubmissionQueue(0);
    if (kind == 1 && m_overlay)
        return m_overlay->GetSubmissionQueue(1);
    return nullptr;
}

float SceneCamera::GetUserFloat1() const
{
    return m_inner->GetUserFloat1();
}
}
