#include "gamemodes/camera/CameraControllerBase.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "gamemodes/camera/GameCamera.h"

void CameraControllerBase::Update(float /*frameSeconds*/)
{
    m_snapPending = false;
    UpdateZoomSteps();
}

void CameraControllerBase::UpdateZoomSteps()
{
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    const bool continuous = input.IsActionActive(ZoomInAction) || input.IsActionActive(ZoomOutAction);
    m_frameZoomSteps = continuous ? 0 : m_pendingZoomSteps;
    m_pendingZoomSteps = 0;
}

void CameraControllerBase::AddZoomInStep()
{
    if (!Ydrin::GetInput().IsActionActive(ZoomInAction))
        ++m_pendingZoomSteps;
}

void CameraControllerBase::AddZoomOutStep()
{
    if (!Ydrin::GetInput().IsActionActive(ZoomOutAction))
        --m_pendingZoomSteps;
}

float CameraControllerBase::GetYaw() const
{
    return m_rig.GetHeading();
}

float CameraControllerBase::GetFollowTimer() const
{
    return m_rig.yawFollowDelay;
}

void CameraControllerBase::SetFollowTimer(float seconds)
{
    m_rig.yawFollowDelay = seconds;
}

bool CameraControllerBase::IsFollowing() const
{
    return m_rig.yawFollowsPosition;
}

void CameraControllerBase::SetFollowing(bool following)
{
    m_rig.yawFollowsPosition = following;
}
