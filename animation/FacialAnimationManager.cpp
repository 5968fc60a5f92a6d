#include "animation/FacialAnimationManager.h"

#include "platform/win32/FailureSwitch.h"

namespace FacialAnimation
{
bool FacialAnimationManager::Initialize()
{
    if (Win32::IsServiceFailing("facialanimation"))
        return false;
    m_initialized = true;
    return true;
}

bool FacialAnimationManager::Shutdown()
{
    m_initialized = false;
    return true;
}

FacialAnimationManager& GetFacialAnimationManager()
{
    static FacialAnimationManager manager;
    return manager;
}
}

namespace Animation
{
AnimationManager& GetAnimationManager()
{
    static AnimationManager manager;
    return manager;
}
}
