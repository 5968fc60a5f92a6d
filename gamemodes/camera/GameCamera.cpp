#include "gamemodes/camera/GameCamera.h"

#include "client/IGameModeController.h"

void GameCamera::Reset()
{
    zoom = 0.0f;
    currentDistance = 0.0f;
    yawInput = 0.0f;
    pitchInput = 0.0f;
    followedId = InvalidObjectId;
    hasOrbit = false;
}

void GameCamera::Update(float /*frameSeconds*/)
{
    yawInput = 0.0f;
    pitchInput = 0.0f;
}

void GameCamera::FillPose(CameraPose& pose) const
{
    pose.position = position;
    pose.orientation = orientation;
    pose.fieldOfViewDegrees = fov;
    for (int i = 0; i < 4; ++i)
        pose.offsets[i] = shake[i];
    pose.hasFadeFlag = hasOrbit;
    pose.fadeValue = zoom;
}
