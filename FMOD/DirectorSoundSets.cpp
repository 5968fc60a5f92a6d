#include "FMOD/DirectorSoundSets.h"

#include "FMOD/AudioDirector.h"
#include "FMOD/ContentRenderer.h"

bool DirectorSoundSets::Load(const YDBase::YDString& soundSet)
{
    return m_director.AcquireProject(soundSet, false);
}

void DirectorSoundSets::Release(const YDBase::YDString& soundSet)
{
    m_director.ReleaseProject(soundSet, false);
}

bool DirectorSoundSets::GetProperty(const YDBase::YDString& soundSet, const YDBase::YDString& category,
                                    const YDBase::YDString& name, int32_t& out)
{
    YdrinPrivate::SoundPropertyValue value;
    if (!m_director.GetProjectGroupProperty(soundSet, category, name, value))
        return false;
    if (value.type == 0)
        out = value.integer;
    else if (value.type == 1 && value.number > -2147483648.0f && value.number < 2147483648.0f)
        out = static_cast<int32_t>(value.number);
    else
        return false;
    return true;
}

int32_t DirectorSoundSets::GetNextEvent(const YDBase::YDString& soundSet, int32_t entry)
{
    return m_director.NextVariant(soundSet, entry);
}

void DirectorSoundSets::RegisterEvents(const YDBase::YDString& soundSet, int32_t entry,
                                       const std::vector<int32_t>& events)
{
    m_director.RefillVariants(soundSet, entry, events);
}
