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
    m_animSets.clear();
    return true;
}

void FacialAnimationManager::AddAnimSet(const YDBase::YDString& name, const uint8_t* data, uint32_t size)
{
    if (!name.IsEmpty() && data && size > 0)
        m_animSets.insert(name);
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
