#pragma once
// FacialAnimation::FacialAnimationPlayer: the face of one renderable object. It owns an instance
// of its face's actor in the facial-animation kit, plays one animation of a group on it, follows
// the voice it was handed (the voice's play position is the animation's clock), and each frame
// turns the kit's face-graph values into the transforms of the object's face nodes and the morph
// weights of one material parameter. When an animation ends or is stopped, the last pose fades
// out over two seconds.
//
// The kit's y and z axes are exchanged on the way out and its lengths are in centimetres.
//
// The manager creates, ticks and deletes players under its lock; the object attaches itself as
// the target and registers its neck, head and mouth nodes by name.

#include "animation/FacialAnimationManager.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/scene/ObjectServices.h"

#include <cstdint>
#include <vector>

namespace OC3Ent::Face
{
class FxActorInstance;
}

namespace Ydrin
{
class ISoundInstance;
}

namespace FacialAnimation
{
class FacialAnimationBlueprint;
class IFaceAnimatable;
class IFaceAnimatableNode;

class FacialAnimationPlayer final : public IFacialAnimationPlayer, public GraphicsStructures::FaceActor
{
public:
    // How long a pose takes to fade out once its animation ended or was stopped.
    static constexpr double FadeSeconds = 2.0;

    // Null when the kit gives no instance over the face's actor.
    static FacialAnimationPlayer* Create(FacialAnimationBlueprint& blueprint);
    ~FacialAnimationPlayer() override;
    FacialAnimationPlayer(const FacialAnimationPlayer&) = delete;
    FacialAnimationPlayer& operator=(const FacialAnimationPlayer&) = delete;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    bool UpdateFrame(double time, int32_t ignoreAudioClock) override { return Update(time, ignoreAudioClock); }
    const FacialAnimationBlueprint* GetBlueprint() const override { return m_blueprint; }
    void LetGoOfTarget() override;

    // With `attach` the target is given this player and answers whether it took it.
    bool SetTarget(IFaceAnimatable* target, bool attach);
    // False for a bone the face does not have.
    bool SetBoneTarget(const YDBase::YDString& boneName, IFaceAnimatableNode* node, int32_t level);
    bool SetMorphReceiver(IFaceAnimatableNode* receiver) override;
    bool ClearBoneTargets();
    // The voice (not owned) is started by the kit's first tick and its position drives the face;
    // null plays the face on its own clock. Only slots of at least `level` are driven.
    bool PlayWithVoice(const YDBase::YDString& group, const YDBase::YDString& anim, Ydrin::ISoundInstance* voice,
                       int32_t level, bool loop);
    // Fades from the last applied pose; `reset` puts the face in its reference pose at the next
    // frame instead. The voice is always forgotten here, whether or not anything still played.
    bool Stop(bool reset, bool stopVoice);
    bool ClearStopTime();
    bool IsPlaying() const;
    float GetCurrentAnimationLength() const;
    // Starts `startTime` seconds into the animation and applies that pose at once.
    bool Play(const YDBase::YDString& group, const YDBase::YDString& anim, double startTime, int32_t level);
    const YDBase::YDString& GetMorphPartNameRef() const { return m_morphPart; }

    // One frame; false without a target or an instance.
    bool Update(double time, int32_t ignoreAudioClock);
    // The fade weight at that time: 1 at the stop falling to 0 two seconds later.
    float GetFadeWeight(double time) const;

    // ---- GraphicsStructures::FaceActor
    void SetBaseNode(GraphicsStructures::ObjectNode* /*node*/) override {}
    bool RegisterNode(const YDBase::YDString& name, GraphicsStructures::ObjectNode* node, int32_t part) override;
    void Detach() override;
    void SetTarget(IFaceAnimatable* target) override { SetTarget(target, false); }
    YDBase::YDString GetMorphPartName() override { return m_morphPart; }

    Ydrin::ISoundInstance* GetVoice() const { return m_voice; }
    double GetStopTime() const { return m_stopTime; }
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_slots.size()); }

private:
    struct BoneSlot
    {
        IFaceAnimatableNode* node = nullptr;
        Math::Quaternion fadeRotation;
        Math::Vector4f fadePosition{0.0f, 0.0f, 0.0f, 0.0f};
        Math::Vector4f fadeScale{0.0f, 0.0f, 0.0f, 0.0f};
        Math::Quaternion lastRotation;
        Math::Vector4f lastPosition{0.0f, 0.0f, 0.0f, 0.0f};
        Math::Vector4f lastScale{0.0f, 0.0f, 0.0f, 0.0f};
        int32_t level = 0;
    };

    FacialAnimationPlayer(FacialAnimationBlueprint& blueprint, OC3Ent::Face::FxActorInstance* instance);
    bool Apply(double time, float fade, bool reset, bool finished);
    void ApplyMorphs(float fade, bool reset, bool finished);
    void ApplyBones(float fade, bool reset, bool finished);

    OC3Ent::Face::FxActorInstance* m_instance;
    FacialAnimationBlueprint* m_blueprint;
    IFaceAnimatable* m_target = nullptr;
    Ydrin::ISoundInstance* m_voice = nullptr;
    std::vector<BoneSlot> m_slots;
    IFaceAnimatableNode* m_morphReceiver = nullptr;
    Math::Vector4f m_fadeMorphs[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    Math::Vector4f m_lastMorphs[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    double m_stopTime = -1.0;
    double m_lastUpdateTime = 0.0;
    int32_t m_previousLevelThreshold = 2;
    bool m_loop = false;
    bool m_resetPending = false;
    int32_t m_levelThreshold = 2;
    YDBase::YDString m_animName;
    YDBase::YDString m_groupName;
    YDBase::YDString m_morphPart;
    YDBase::YDString m_morphParameter;
};
}
