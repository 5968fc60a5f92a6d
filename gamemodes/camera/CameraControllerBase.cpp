#include "gamemodes/camera/CameraControllerBase.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"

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
