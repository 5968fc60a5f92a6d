/*
 * Tests points and objects against the window by projecting them through a pinhole camera, and
 * measures distances from the camera or its focus. GetActiveCamera joins the application's current
 * pose with the platform's client area. The overloads without a camera fetch it on each call and
 * pass it to those that take one, so a caller with many points can fetch it once itself.
 */
#include "gamemodes/OnScreenTests.h"

#include "base/app/IPlatform.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "graphics/scene/PinholeCamera.h"
#include "world/objects/CCObject.h"

#include <cmath>

namespace OnScreen
{
bool GetActiveCamera(Graphics::PinholeCamera& camera)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CameraPose* pose = app ? app->GetActiveCamera() : nullptr;
    Ydrin::IPlatform* platform = Ydrin::IPlatform::Get();
    // Both sources are checked before the first write, so on false the caller's camera is
    // unchanged.
    if (!pose || !platform)
        return false;
    camera.position = pose->position;
    camera.orientation = pose->orientation;
    camera.fieldOfViewDegrees = pose->fieldOfViewDegrees;
    platform->GetClientArea(camera.viewportX, camera.viewportY, camera.viewportWidth, camera.viewportHeight);
    return true;
}

bool IsPointOnScreen(const Graphics::PinholeCamera& camera, const Math::Vector3f& point, int32_t marginX,
                     int32_t marginY)
{
    int32_t x = 0;
    int32_t y = 0;
    if (!camera.Project(point, x, y))
        return false;
    // 64-bit edges keep the margin sums from overflowing int32_t. Left and top are inclusive,
    // right and bottom exclusive: with viewportX 100, width 800 and marginX 10, x passes from 110
    // to 889.
    const int64_t left = camera.viewportX;
    const int64_t top = camera.viewportY;
    return left + marginX <= x && x < left + camera.viewportWidth - marginX && top + marginY <= y &&
           y < top + camera.viewportHeight - marginY;
}

bool IsPointOnScreen(const Math::Vector3f& point, int32_t marginX, int32_t marginY)
{
    Graphics::PinholeCamera camera;
    return GetActiveCamera(camera) && IsPointOnScreen(camera, point, marginX, marginY);
}

bool IsObjectOnScreen(const Graphics::PinholeCamera& camera, const CCObject& object, const Math::Vector3f* offset,
                      int32_t marginX, int32_t marginY)
{
    const Math::Vector3f point = object.GetPositionValue() + (offset ? *offset : Math::Vector3f(0.0f, 0.0f, 0.0f));
    return IsPointOnScreen(camera, point, marginX, marginY);
}

bool IsObjectOnScreen(const CCObject& object, const Math::Vector3f* offset, int32_t marginX, int32_t marginY)
{
    Graphics::PinholeCamera camera;
    return GetActiveCamera(camera) && IsObjectOnScreen(camera, object, offset, marginX, marginY);
}

float DistanceFromCamera(const CCObject& object)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CameraPose* pose = app ? app->GetActiveCamera() : nullptr;
    // Without a camera the result is 0, which a "nearer than" test accepts.
    return pose ? Math::Vector3f::Distance(pose->position, object.GetPositionValue()) : 0.0f;
}

float DistanceFromCameraPivot(const Math::Vector3f& point)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    auto* modes = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    const CameraControllerExplore* camera = modes ? modes->FindExploreCameraController() : nullptr;
    if (!camera)
        return 0.0f;
    const Math::Vector3f focus = camera->GetFocusPoint();
    // Height is left out: offsets of 3 in x, 4 in y and 10 in z give 5.
    return std::hypot(point.x - focus.x, point.y - focus.y);
}
}
