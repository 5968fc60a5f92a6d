#pragma once
// The screen and camera-distance tests of the game layer: whether a point or an object shows in
// the window through the active camera, how far an object is from the camera, and how far a point
// is from the explore camera's focus. The active camera is the rig's pose of this frame, the one
// the game layer hands to the scene camera, looking through the window's client area; its
// projection is the scene camera's pinhole (graphics/scene/PinholeCamera.h). The script commands,
// the formations and the cameras ask through here (or IGameModeController::IsOnScreen, which
// answers from here), so that they all agree.
//
// Update thread only.

#include "base/math/Vector3f.h"

#include <cstdint>

class CCObject;

namespace Graphics
{
struct PinholeCamera;
}

namespace OnScreen
{
// The active camera over the window's client area; false while no mode runs, or without a
// window (no platform).
bool GetActiveCamera(Graphics::PinholeCamera& camera);
// Projected through the camera, the point lies at least the margins inside its viewport.
bool IsPointOnScreen(const Graphics::PinholeCamera& camera, const Math::Vector3f& point, int32_t marginX,
                     int32_t marginY);
// Through the active camera; false without one.
bool IsPointOnScreen(const Math::Vector3f& point, int32_t marginX, int32_t marginY);
// The object's position, plus the offset when one is given.
bool IsObjectOnScreen(const CCObject& object, const Math::Vector3f* offset, int32_t marginX, int32_t marginY);
bool IsObjectOnScreen(const Graphics::PinholeCamera& camera, const CCObject& object, const Math::Vector3f* offset,
                      int32_t marginX, int32_t marginY);
// The 3-D distance from the active camera; 0 without one.
float DistanceFromCamera(const CCObject& object);
// The distance in the ground plane from the explore camera's focus point; 0 without the camera.
float DistanceFromCameraPivot(const Math::Vector3f& point);
}
