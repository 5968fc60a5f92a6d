#pragma once
// AnimBase: the animated model of creatures and placed objects, as the world drives it through
// IAnimatedModel. The animation trees, banks and the facial-animation kit come with the animation
// system; this form keeps the state the world sets and reads back (animations asked for, the
// hit-reaction state, attachments, the facial animation) and plays nothing.
//
// Update thread only.

#include "world/objects/IAnimatedModel.h"

#include <map>
#include <memory>

class AnimBase : public IAnimatedModel
{
public:
    Math::Quaternion GetOrientation() const override { return m_orientation; }
    uint32_t GetBaseAnimation() const override { return m_baseAnimation; }
    void SetBaseAnimation(uint32_t animation) override { m_baseAnimation = animation; }
    void StartAnimation(uint32_t animation, float speed, float blend, float start, const YDBase::YDString& first,
                        const YDBase::YDString& second, bool startNow) override;
    void* GetRenderObject() override { return nullptr; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    int32_t GetStateIndex() const override { return 0; }
    uint32_t GetCurrentAnimation() const override { return m_currentAnimation; }
    float GetCurrentSpeed() const { return m_speed; }
    bool IsHidden() const { return m_hidden; }

    // --- hit reactions, holds, attachments, voice and event sounds ---
    HitReaction* GetHitReaction() override { return &m_hitReaction; }
    bool GetAttachmentPosition(int32_t slot, Math::Vector3f& out) const override;
    // Places (or with null, empties) the object held in the attachment slot.
    void SetAttachmentPosition(int32_t slot, const Math::Vector3f* position);
    void ReleaseAnchorParent() override { m_anchored = false; }
    void SetAnchored(bool anchored) { m_anchored = anchored; }
    bool IsAnchored() const { return m_anchored; }
    bool IsFacialAnimationPlaying() const override { return !m_facialAnimation.IsEmpty(); }
    void StopFacialAnimation() override { m_facialAnimation.clear(); }
    // Without the facial-animation kit the face keeps the name of what it was asked to play.
    bool PlayFacialAnimation(const YDBase::YDString& facialAnimation, const YDBase::YDString& voiceOver,
                             Ydrin::ISoundEmitter* emitter, bool settingIsZero, int32_t argument) override;
    const YDBase::YDString& GetFacialAnimation() const { return m_facialAnimation; }

    // --- a model loaded by name ---
    // Without model assets the model keeps the name and placement it was loaded with; an empty
    // name loads nothing.
    bool LoadByName(uint32_t owner, const YDBase::YDString& name, const Math::Vector3f& position,
                    const Math::Quaternion& orientation) override;
    YDBase::YDString GetLoadedName() const override { return m_loadedName; }
    void ReleaseResources() override { m_loadedName.clear(); }

    // --- animation lengths and the weighted (look-at) animations ---
    // Without banks the model knows the animations it is told of, with their lengths in ms.
    void SetAnimationLength(uint32_t animation, int32_t milliseconds) { m_lengths[animation] = milliseconds; }
    int32_t GetAnimationLength(uint32_t animation) const override;
    bool PrepareBlendAnimation(uint32_t animation) override;
    void StartBlendAnimation(uint32_t animation, float weight) override;
    void SetBlendAnimationWeight(uint32_t animation, float weight, float blendTime) override;
    void SetBlendAnimationTime(uint32_t animation, float seconds) override;
    struct BlendAnimation
    {
        bool started = false;
        float weight = 0.0f;
        float seconds = 0.0f;
    };
    // Null for an animation never readied.
    const BlendAnimation* GetBlendAnimation(uint32_t animation) const;

    // A new model with nothing loaded, as the world's model factory makes them.
    static std::unique_ptr<IAnimatedModel> Create();

private:
    Math::Quaternion m_orientation{};
    uint32_t m_baseAnimation = 0;
    uint32_t m_currentAnimation = 0;
    float m_speed = 1.0f;
    bool m_hidden = false;
    // --- hit reactions, holds, attachments and voice ---
    HitReaction m_hitReaction;
    std::map<int32_t, Math::Vector3f> m_attachments;
    bool m_anchored = false;
    YDBase::YDString m_facialAnimation;
    YDBase::YDString m_loadedName;
    // --- animation lengths and the weighted (look-at) animations ---
    std::map<uint32_t, int32_t> m_lengths;
    std::map<uint32_t, BlendAnimation> m_blendAnimations;
};
