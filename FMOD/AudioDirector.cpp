#include "FMOD/AudioDirector.h"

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
