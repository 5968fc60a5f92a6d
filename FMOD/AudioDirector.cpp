#include "FMOD/AudioDirector.h"

#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/SoundEmitter.h"

AudioDirector::AudioDirector() = default;

AudioDirector::~AudioDirector() = default;

bool AudioDirector::Initialize(bool stereo, Win32::WindowObject* window)
{
    m_renderer.reset();
    m_stereo = stereo;
    AudioInitSettings settings;
    settings.ForceStereo = stereo ? 1 : 0;
    m_renderer = std::make_unique<YdrinPrivate::CContentRenderer_FMOD>();
    m_started = m_renderer->Init(settings, false, window);
    if (!m_started)
        m_renderer.reset();
    return m_started;
}

void AudioDirector::Update(int32_t, float frameSeconds)
{
    if (m_renderer)
        m_renderer->Update(frameSeconds);
}

bool AudioDirector::Shutdown()
{
    m_renderer.reset();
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
