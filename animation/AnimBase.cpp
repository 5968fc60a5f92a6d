#include "animation/AnimBase.h"

void AnimBase::StartAnimation(uint32_t animation, float speed, float, float, const YDBase::YDString&,
                              const YDBase::YDString&, bool)
{
    m_currentAnimation = animation;
    m_speed = speed;
}

bool AnimBase::GetAttachmentPosition(int32_t slot, Math::Vector3f& out) const
{
    const auto found = m_attachments.find(slot);
    if (found == m_attachments.end())
        return false;
    out = found->second;
    return true;
}

void AnimBase::SetAttachmentPosition(int32_t slot, const Math::Vector3f* position)
{
    if (position)
        m_attachments[slot] = *position;
    else
        m_attachments.erase(slot);
}

bool AnimBase::PlayFacialAnimation(const YDBase::YDString& facialAnimation, const YDBase::YDString&,
                                   Ydrin::ISoundEmitter*, bool, int32_t)
{
    if (facialAnimation.IsEmpty())
        return false;
    m_facialAnimation = facialAnimation;
    return true;
}

bool AnimBase::LoadByName(uint32_t, const YDBase::YDString& name, const Math::Vector3f&,
                          const Math::Quaternion& orientation)
{
    if (name.IsEmpty())
        return false;
    m_loadedName = name;
    m_orientation = orientation;
    return true;
}

int32_t AnimBase::GetAnimationLength(uint32_t animation) const
{
    const auto found = m_lengths.find(animation);
    return found == m_lengths.end() ? 0 : found->second;
}

bool AnimBase::PrepareBlendAnimation(uint32_t animation)
{
    if (m_lengths.count(animation) == 0)
        return false;
    m_blendAnimations.try_emplace(animation);
    return true;
}

void AnimBase::StartBlendAnimation(uint32_t animation, float weight)
{
    const auto found = m_blendAnimations.find(animation);
    if (found == m_blendAnimations.end())
        return;
    found->second.started = true;
    found->second.weight = weight;
}

void AnimBase::SetBlendAnimationWeight(uint32_t animation, float weight, float)
{
    // Without playback there is no fade: the weight is where the fade ends.
    const auto found = m_blendAnimations.find(animation);
    if (found != m_blendAnimations.end() && found->second.started)
        found->second.weight = weight;
}

void AnimBase::SetBlendAnimationTime(uint32_t animation, float seconds)
{
    const auto found = m_blendAnimations.find(animation);
    if (found != m_blendAnimations.end() && found->second.started)
        found->second.seconds = seconds;
}

const AnimBase::BlendAnimation* AnimBase::GetBlendAnimation(uint32_t animation) const
{
    const auto found = m_blendAnimations.find(animation);
    return found == m_blendAnimations.end() ? nullptr : &found->second;
}

std::unique_ptr<IAnimatedModel> AnimBase::Create()
{
    return std::make_unique<AnimBase>();
}
