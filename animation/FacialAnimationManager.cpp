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
    m_users.clear();
    return true;
}

void FacialAnimationManager::AddAnimSet(const YDBase::YDString& name, const uint8_t* data, uint32_t size)
{
    if (!name.IsEmpty() && data && size > 0)
        m_animSets.insert(name);
}

bool FacialAnimationManager::LoadAnimationSet(const YDBase::YDString& name)
{
    if (!HasAnimSet(name))
        return false;
    ++m_users[name];
    return true;
}

void FacialAnimationManager::UnloadAnimationSet(const YDBase::YDString& name)
{
    const auto found = m_users.find(name);
    if (found != m_users.end() && --found->second <= 0)
        m_users.erase(found);
}

int32_t FacialAnimationManager::GetAnimSetUsers(const YDBase::YDString& name) const
{
    const auto found = m_users.find(name);
    return found == m_users.end() ? 0 : found->second;
}

FacialAnimationManager& GetFacialAnimationManager()
{
    static FacialAnimationManager manager;
    return manager;
}
}
