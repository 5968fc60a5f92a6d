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
