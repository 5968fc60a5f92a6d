#pragma once
// CameraControllerExplore: the camera of the explore family, owned by the game-mode controller and
// built on its rig. Its orbit, zoom steps and height fade come with the explore mode.

#include "gamemodes/camera/CameraControllerBase.h"

class CameraControllerExplore final : public CameraControllerBase
{
public:
    using CameraControllerBase::CameraControllerBase;
};
