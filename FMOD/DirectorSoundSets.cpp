/*
 * Forwards a creature's sound set calls to the audio director, passing names and pool entries
 * through unchanged. Only two methods add logic of their own: GetProperty turns the director's
 * typed value into an integer, and PlayEvent picks between the model's face and a plain positional
 * sound.
 */
#include "FMOD/DirectorSoundSets.h"

#include "FMOD/AudioDirector.h"
#include "FMOD/ContentRenderer.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"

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
    // `out` is written only on success. 3.9 gives 3 and -3.9 gives -3; the strict bounds keep the
    // cast defined, and NaN fails both comparisons, so it counts as no property.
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

YDBase::YDString DirectorSoundSets::LineFace(int32_t event)
{
    return YDBase::YDString::Formatted(u"%d_m", event);
}

YDBase::YDString DirectorSoundSets::LinePath(const YDBase::YDString& soundSet, int32_t event)
{
    return soundSet + u"/VO/" + LineFace(event);
}

void DirectorSoundSets::PlayEvent(CCCreature& creature, int32_t event, bool forced)
{
    const YDBase::YDString& set = creature.GetCurrentSoundSetName();
    // An event below 1 is no line, which covers the -1 of a drained pool.
    if (set.IsEmpty() || event < 1)
        return;
    const YDBase::YDString path = LinePath(set, event);
    if (IAnimatedModel* model = creature.GetAnimatedModel())
    {
        if (forced && model->IsFacialAnimationPlaying())
            model->StopFacialAnimation();
        // The model is handed the voice path along with the face, so returning here keeps
        // PlaySound from starting the same voice again.
        model->PlayFacialAnimation(LineFace(event), path, creature.GetSoundEmitter(0), false, 1);
        return;
    }
    const Math::Vector3f& at = creature.GetPositionValue();
    m_director.PlaySound(path, &at, false, nullptr);
}
