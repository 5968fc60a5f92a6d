#include "FMOD/AudioDirector.h"

#include "FMOD/SoundEmitter.h"

#include "platform/win32/FailureSwitch.h"

bool AudioDirector::Initialize(bool stereo, Win32::WindowObject*)
{
    if (Win32::IsServiceFailing("sound"))
        return false;
    m_stereo = stereo;
    m_started = true;
    return true;
}

bool AudioDirector::Shutdown()
{
    m_started = false;
    return true;
}

AudioDirector& AudioDirector::Get()
{
    static AudioDirector director;
    return director;
}

std::unique_ptr<Ydrin::ISoundEmitter> AudioDirector::CreateEmitter()
{
    return std::make_unique<SoundEmitter>();
}

std::unique_ptr<Ydrin::ISoundInstance> AudioDirector::CreateInstance(Ydrin::ISoundEmitter& emitter)
{
    // Every emitter of this director is one of its own.
    return std::make_unique<SoundInstance>(static_cast<SoundEmitter&>(emitter));
}

bool AudioDirector::LoadEventGroup(const YDBase::YDString& group)
{
    if (group.IsEmpty())
        return false;
    ++m_eventGroups[group];
    return true;
}

bool AudioDirector::UnloadEventGroup(const YDBase::YDString& group, bool force)
{
    const auto found = m_eventGroups.find(group);
    if (found == m_eventGroups.end())
        return false;
    if (force || --found->second <= 0)
        m_eventGroups.erase(found);
    return true;
}

int32_t AudioDirector::GetEventGroupUsers(const YDBase::YDString& group) const
{
    const auto found = m_eventGroups.find(group);
    return found == m_eventGroups.end() ? 0 : found->second;
}
