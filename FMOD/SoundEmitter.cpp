#include "FMOD/SoundEmitter.h"

#include <algorithm>

void SoundEmitter::MoveTo(const Math::Vector3f& position)
{
    if (position.x == m_position.x && position.y == m_position.y && position.z == m_position.z)
        return;
    m_position = position;
    m_changed = true;
}

void SoundEmitter::StopAll()
{
    for (SoundInstance* instance : m_instances)
        instance->Stop();
}

void SoundEmitter::AttachSound(Ydrin::ISoundInstance* instance)
{
    auto* own = dynamic_cast<SoundInstance*>(instance);
    if (!own || &own->GetEmitter() != this || std::find(m_instances.begin(), m_instances.end(), own) != m_instances.end())
        return;
    m_instances.push_back(own);
}

void SoundEmitter::Detach(SoundInstance* instance)
{
    std::erase(m_instances, instance);
}

SoundInstance::SoundInstance(SoundEmitter& emitter) : m_emitter(emitter)
{
    m_emitter.Attach(this);
}

SoundInstance::~SoundInstance()
{
    m_emitter.Detach(this);
}

bool SoundInstance::Bind(const YDBase::YDString& eventName)
{
    if (eventName.IsEmpty())
        return false;
    m_eventName = eventName;
    m_parameters.clear();
    return true;
}

void SoundInstance::SetParameter(const YDBase::YDString& name, float value)
{
    for (auto& [key, stored] : m_parameters)
    {
        if (key == name)
        {
            stored = value;
            return;
        }
    }
    m_parameters.emplace_back(name, value);
}

bool SoundInstance::Start()
{
    m_playing = !m_eventName.IsEmpty();
    return m_playing;
}

float SoundInstance::GetParameter(const YDBase::YDString& name) const
{
    for (const auto& [key, value] : m_parameters)
    {
        if (key == name)
            return value;
    }
    return 0.0f;
}
