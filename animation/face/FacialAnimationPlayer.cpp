/*
 * Plays a face animation on a target object. Update ticks the kit's instance, brings the face
 * graph up to date between BeginFrame and EndFrame, and has Apply write the node values out as
 * morph channels and bone transforms. The last written output is remembered; when an animation
 * stops or ends it becomes a snapshot that later frames add with a falling weight, which hides the
 * jump to the next animation or to rest. Without a target Update does nothing, and bones reach the
 * object only through slots bound by name.
 */
#include "animation/face/FacialAnimationPlayer.h"

#include "animation/face/FacialAnimationBlueprint.h"
#include "base/app/services/ISoundObjects.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectViews.h"
#include "platform/facefx/FaceFx.h"

#include <algorithm>
#include <cmath>

namespace
{
using OC3Ent::Face::FxQuat;

// The single-precision epsilon: weights and length errors below it count as none.
constexpr float FacePlayerEpsilon = 1.1920929e-7f;
// Above this cosine a contribution's rotation is blended linearly: close enough that the
// spherical path would only add cost.
constexpr float FaceLinearBlendDot = 0.55f;
// The kit measures in centimetres.
constexpr float FaceKitUnitsPerMetre = 100.0f;
// Two vectors of four floats hold channels 0 to 7. ApplyMorphs grows the parameter to at least
// this size, and the fade snapshot covers just these.
constexpr int32_t FaceMorphVectors = 2;

// The Hamilton product, whose operand order matters: i times j gives k, but j times i gives -k.
FxQuat FaceQuatMultiply(const FxQuat& a, const FxQuat& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

float FaceQuatDot(const FxQuat& a, const FxQuat& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

FxQuat FaceQuatScaledSum(float sa, const FxQuat& a, float sb, const FxQuat& b)
{
    return {sa * a.w + sb * b.w, sa * a.x + sb * b.x, sa * a.y + sb * b.y, sa * a.z + sb * b.z};
}

// The contribution's rotation blended into the reference one by weight `w`.
FxQuat FaceBlendRotation(FxQuat reference, const FxQuat& contribution, float w)
{
    // A quaternion and its negative are the same rotation. If the sum is shorter than the
    // difference, the two lie in opposite halves, and negating the reference makes the blend take
    // the shorter arc. For w of 1 and -1 the squared lengths are 0 and 4, so the reference is
    // flipped.
    const FxQuat sum = FaceQuatScaledSum(1.0f, reference, 1.0f, contribution);
    const FxQuat difference = FaceQuatScaledSum(1.0f, reference, -1.0f, contribution);
    if (FaceQuatDot(sum, sum) < FaceQuatDot(difference, difference))
        reference = FaceQuatScaledSum(-1.0f, reference, 0.0f, reference);
    // Face files carry rotations that are not quite unit length; acos must not see them as more.
    const float dot = std::clamp(FaceQuatDot(reference, contribution), -1.0f, 1.0f);
    // A linear blend of unit quaternions comes out slightly short; ApplyBones normalises once,
    // after the contributions have been multiplied together.
    if (dot > FaceLinearBlendDot)
        return FaceQuatScaledSum(1.0f - w, reference, w, contribution);
    const float theta = std::acos(dot);
    const float sinTheta = std::sin(theta);
    if (sinTheta < FacePlayerEpsilon)
        return FaceQuatScaledSum(1.0f - w, reference, w, contribution);
    // With a dot of 0.5 theta is 60 degrees; at weight 0.5 both factors are sin 30 / sin 60, about
    // 0.577, and the result has unit length again.
    return FaceQuatScaledSum(std::sin((1.0f - w) * theta) / sinTheta, reference, std::sin(w * theta) / sinTheta,
                             contribution);
}

FxQuat FaceNormalised(const FxQuat& q)
{
    const float squared = FaceQuatDot(q, q);
    if (std::fabs(squared - 1.0f) < FacePlayerEpsilon)
        return q;
    // A length near zero has no direction to keep, so the kit's default quaternion is returned
    // instead of dividing by it.
    const float length = std::sqrt(squared);
    if (length < FacePlayerEpsilon)
        return FxQuat{};
    return FaceQuatScaledSum(1.0f / length, q, 0.0f, q);
}

// Component `component` (x, y, z, w) of either of the four-float vector kinds.
template <class FourFloats>
float& FaceMorphChannel(FourFloats& vector, int32_t component)
{
    switch (component)
    {
    case 0:
        return vector.x;
    case 1:
        return vector.y;
    case 2:
        return vector.z;
    default:
        return vector.w;
    }
}
}

namespace FacialAnimation
{
FacialAnimationPlayer* FacialAnimationPlayer::Create(FacialAnimationBlueprint& blueprint)
{
    // The player takes over the instance and gives it back through FxDelete in its destructor.
    auto* instance = OC3Ent::Face::FxNew<OC3Ent::Face::FxActorInstance>("FxActorInstance", blueprint.GetActor());
    if (!instance)
        return nullptr;
    return new FacialAnimationPlayer(blueprint, instance);
}

FacialAnimationPlayer::FacialAnimationPlayer(FacialAnimationBlueprint& blueprint,
                                             OC3Ent::Face::FxActorInstance* instance)
    : m_instance(instance), m_blueprint(&blueprint)
{
    // One slot per reference bone: bone names that share a key leave the name index shorter than
    // the actor's bones, and the index's answers are reference-bone indices.
    m_slots.resize(static_cast<size_t>(std::max(blueprint.GetReferenceBoneCount(), 0)));
    ClearBoneTargets();
    // The first morph node names the part and parameter for the whole face: ApplyMorphs writes the
    // channels of all morph nodes into that one parameter.
    for (const OC3Ent::Face::FxFaceGraphNode& node : blueprint.GetActor().GetFaceGraphNodes())
        if (node.kind == OC3Ent::Face::MorphTargetNodeKind)
        {
            m_morphPart = YDBase::YDString(node.morphPart.c_str());
            m_morphParameter = YDBase::YDString(node.morphParameter.c_str());
            break;
        }
}

FacialAnimationPlayer::~FacialAnimationPlayer()
{
    OC3Ent::Face::FxDelete(m_instance);
}

void FacialAnimationPlayer::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = static_cast<uint32_t>(sizeof(*this) + m_slots.size() * sizeof(BoneSlot));
    videoBytes = 0;
}

bool FacialAnimationPlayer::SetTarget(IFaceAnimatable* target, bool attach)
{
    // Slots bound for an earlier target are dropped, while those bound before the first target was
    // set survive. The new target is stored before SetFaceActor, so a call back into the player
    // already sees it.
    if (m_target)
        ClearBoneTargets();
    m_target = target;
    if (attach && target)
        return target->SetFaceActor(this);
    return true;
}

bool FacialAnimationPlayer::SetBoneTarget(const YDBase::YDString& boneName, IFaceAnimatableNode* node, int32_t level)
{
    // Returns false for a bone the actor does not have. Binding the same bone again replaces its
    // node and level.
    const int32_t index = m_blueprint->FindBone(boneName);
    if (index < 0 || index >= static_cast<int32_t>(m_slots.size()))
        return false;
    m_slots[static_cast<size_t>(index)].node = node;
    m_slots[static_cast<size_t>(index)].level = level;
    return true;
}

bool FacialAnimationPlayer::SetMorphReceiver(IFaceAnimatableNode* receiver)
{
    m_morphReceiver = receiver;
    return true;
}

bool FacialAnimationPlayer::ClearBoneTargets()
{
    for (BoneSlot& slot : m_slots)
    {
        slot.node = nullptr;
        slot.level = 2;
    }
    m_morphReceiver = nullptr;
    return true;
}

bool FacialAnimationPlayer::RegisterNode(const YDBase::YDString& name, GraphicsStructures::ObjectNode* node,
                                         int32_t part)
{
    // The part number becomes the slot's level, which ApplyBones compares with the threshold given
    // to the play call.
    return SetBoneTarget(name, node, part);
}

void FacialAnimationPlayer::Detach()
{
    ClearBoneTargets();
    m_target = nullptr;
}

void FacialAnimationPlayer::LetGoOfTarget()
{
    // Copied because Detach clears the member. Nothing may use this player after
    // SetFaceActor(nullptr), since the object's release can destroy it.
    IFaceAnimatable* target = m_target;
    Detach();
    // The object detaches and releases its actor itself; it holds this player only while it is
    // the target (a new actor detaches the old one).
    if (target && target->GetFaceActor() == this)
        target->SetFaceActor(nullptr);
}

bool FacialAnimationPlayer::PlayWithVoice(const YDBase::YDString& group, const YDBase::YDString& anim,
                                          Ydrin::ISoundInstance* voice, int32_t level, bool loop)
{
    // Comes before the name check, so a call with an empty name still ends what was playing. The
    // stop also takes the snapshot from which the new animation fades in.
    Stop(false, true);
    if (group.IsEmpty() || anim.IsEmpty())
        return false;
    m_loop = loop;
    m_voice = voice;
    m_levelThreshold = level;
    m_animName = anim;
    m_groupName = group;
    m_resetPending = false;
    // The voice is not started here: Update starts it when the kit's tick reports StartAudio.
    if (m_instance && m_instance->PlayAnim(anim.ToNarrow().c_str(), group.ToNarrow().c_str()))
        return true;
    // The caller keeps a voice the face refused and may delete it.
    m_voice = nullptr;
    return false;
}

bool FacialAnimationPlayer::Stop(bool reset, bool stopVoice)
{
    // Set before the early return, so a requested reset reaches the next Update even when no
    // animation is running and the result is false.
    m_resetPending = reset;
    // Forgotten even when nothing plays any more: the caller releases the voice after this.
    if (stopVoice && m_voice)
        m_voice->Stop();
    m_voice = nullptr;
    if (!m_instance || m_instance->IsEnded())
        return false;
    m_instance->StopAnim();
    // Stop is given no time, so the fade counts from the last Update. The snapshot is copied now
    // because the next Apply overwrites the last values.
    m_stopTime = m_lastUpdateTime;
    m_fadeMorphs[0] = m_lastMorphs[0];
    m_fadeMorphs[1] = m_lastMorphs[1];
    for (BoneSlot& slot : m_slots)
    {
        slot.fadeRotation = slot.lastRotation;
        slot.fadePosition = slot.lastPosition;
        slot.fadeScale = slot.lastScale;
    }
    return true;
}

bool FacialAnimationPlayer::ClearStopTime()
{
    // A negative stop time makes GetFadeWeight return 0, which ends a running fade at once.
    m_stopTime = -1.0;
    return true;
}

bool FacialAnimationPlayer::IsPlaying() const
{
    return m_instance && !m_instance->IsEnded();
}

float FacialAnimationPlayer::GetCurrentAnimationLength() const
{
    if (!m_instance)
        return 0.0f;
    const OC3Ent::Face::FxAnim* anim = m_instance->GetCurrentAnim();
    if (!anim)
        return 0.0f;
    // A lead-in before time zero counts towards the length: start -0.5 and end 2 give 2.5, while
    // start 0.25 and end 2 give 2.
    return anim->startTime >= 0.0f ? anim->endTime : anim->endTime - anim->startTime;
}

bool FacialAnimationPlayer::Play(const YDBase::YDString& group, const YDBase::YDString& anim, double startTime,
                                 int32_t level)
{
    Stop(true, true);
    if (group.IsEmpty() || anim.IsEmpty())
        return false;
    m_voice = nullptr;
    m_loop = false;
    // Withdraws the reset that Stop has just requested; otherwise the next Update would write the
    // resting pose over the new animation. With an empty name the return above leaves it pending.
    m_resetPending = false;
    m_levelThreshold = level;
    m_animName = anim;
    m_groupName = group;
    if (!m_instance)
        return false;
    const auto groupText = group.ToNarrow();
    const auto animText = anim.ToNarrow();
    const OC3Ent::Face::FxAnim* found = m_blueprint->GetActor().FindAnim(groupText.c_str(), animText.c_str());
    // The caller's time counts from the animation's own start: for one that starts at -0.5, a
    // startTime of 1 is passed on as 0.5.
    if (!found ||
        !m_instance->PlayAnim(animText.c_str(), groupText.c_str(), static_cast<float>(startTime) + found->startTime))
        return false;
    m_instance->BeginFrame();
    // Writes the first pose immediately instead of waiting for Update, with a fade of 0 so that no
    // earlier snapshot is mixed in.
    Apply(0.0, 0.0f, false, false);
    m_instance->EndFrame();
    return true;
}

float FacialAnimationPlayer::GetFadeWeight(double time) const
{
    if (m_stopTime < 0.0)
        return 0.0f;
    // The weight falls in a straight line from just under 1 right after the stop to 0 at
    // FadeSeconds; half that time gives 0.5. At or before the stop time it is 0.
    const double since = time - m_stopTime;
    if (since <= 0.0 || since >= FadeSeconds)
        return 0.0f;
    return static_cast<float>(1.0 - since / FadeSeconds);
}

bool FacialAnimationPlayer::Update(double time, int32_t ignoreAudioClock)
{
    if (!m_target)
        return false;
    m_lastUpdateTime = time;
    const float fade = GetFadeWeight(time);
    // A reset takes up one whole update: the resting values are written with the fading snapshot
    // on top, and the instance is not ticked until the next call.
    if (m_resetPending)
    {
        Apply(0.0, fade, true, false);
        m_resetPending = false;
        return true;
    }
    if (!m_instance)
        return false;
    // With nothing running or pending, the face is written only while the fade lasts; after that
    // the target keeps the values it last received.
    if (m_instance->IsEnded() && !m_instance->HasPendingAnim())
    {
        if (fade > 0.0f)
        {
            // Nothing drives the face graph now: the fade goes over the resting values, not over
            // whatever another face of this actor left in the shared nodes.
            m_instance->BeginRestFrame();
            Apply(time, fade, false, false);
            m_instance->EndFrame();
        }
        return true;
    }
    float audioTime = -1.0f;
    int64_t position = 0;
    // The voice's position is scaled by 0.001, so 1500 becomes 1.5. The time stays -1 when the
    // caller ignores the audio clock or no position can be had.
    if (ignoreAudioClock == 0 && m_voice && !m_instance->IsEnded() && m_voice->GetPlayPosition(position))
        audioTime = static_cast<float>(static_cast<double>(position) * 0.001);
    const OC3Ent::Face::FxPlayState state = m_instance->Tick(time, audioTime);
    const bool ended = state == OC3Ent::Face::AnimationEnded;
    const bool restart = ended && m_loop;
    if (state == OC3Ent::Face::StartAudio && m_voice && !m_instance->IsEnded())
        m_voice->Start();
    m_instance->BeginFrame();
    // The final frame is applied with the finished flag before any restart, so a looping animation
    // fades from its end pose into its beginning.
    Apply(time, fade, false, ended);
    m_instance->EndFrame();
    if (!restart)
        return true;
    // Stopped so that the restarted animation can start the voice again when the kit next reports
    // StartAudio.
    if (m_voice)
        m_voice->Stop();
    return m_instance->PlayAnim(m_animName.ToNarrow().c_str(), m_groupName.ToNarrow().c_str());
}

bool FacialAnimationPlayer::Apply(double time, float fade, bool reset, bool finished)
{
    // When the target declines the update nothing is written, and neither the snapshot nor the
    // stop time changes.
    if (!m_target || !m_target->RequestFaceUpdate())
        return false;
    ApplyMorphs(fade, reset, finished);
    ApplyBones(fade, reset, finished);
    if (finished)
    {
        // Set only after ApplyBones has run, because it still compares the slots with the
        // threshold of the animation before this one.
        m_stopTime = time;
        m_previousLevelThreshold = m_levelThreshold;
    }
    return true;
}

void FacialAnimationPlayer::ApplyMorphs(float fade, bool reset, bool finished)
{
    if (!m_morphReceiver || m_morphParameter.IsEmpty())
        return;
    YDBase::YDDynArray<Math::VectorUA4f>* values = m_morphReceiver->GetOrCreateFaceParameter(m_morphParameter);
    if (!values)
        return;
    if (values->Size() < FaceMorphVectors)
    {
        // Grown on a copy with the added vectors zeroed. The pointer returned by SetFaceParameter
        // replaces the old one and is checked again before use.
        YDBase::YDDynArray<Math::VectorUA4f> grown(*values);
        grown.Resize(FaceMorphVectors, Math::VectorUA4f(0.0f, 0.0f, 0.0f, 0.0f));
        values = m_morphReceiver->SetFaceParameter(m_morphParameter, grown);
        if (!values || values->Size() < FaceMorphVectors)
            return;
    }
    if (reset)
    {
        (*values)[0] = Math::VectorUA4f(0.0f, 0.0f, 0.0f, 0.0f);
        (*values)[1] = Math::VectorUA4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        for (const OC3Ent::Face::FxFaceGraphNode& node : m_instance->GetActor().GetFaceGraphNodes())
        {
            if (node.kind != OC3Ent::Face::MorphTargetNodeKind || node.morphIndex < 0)
                continue;
            // Four channels share a vector: morph index 6 goes to vector 1, component 2, which is
            // z.
            const int32_t vector = node.morphIndex / 4;
            // A channel past the parameter's vectors has nowhere to go.
            if (vector >= values->Size())
                continue;
            FaceMorphChannel((*values)[vector], node.morphIndex % 4) = node.value;
        }
    }
    for (int32_t v = 0; v < FaceMorphVectors; ++v)
    {
        Math::VectorUA4f& out = (*values)[v];
        if (fade > 0.0f)
            for (int32_t c = 0; c < 4; ++c)
                FaceMorphChannel(out, c) += fade * FaceMorphChannel(m_fadeMorphs[v], c);
        // Recorded with the fade included, so that a stop in mid-fade goes on from the values last
        // written.
        m_lastMorphs[v] = Math::Vector4f(out.x, out.y, out.z, out.w);
        if (finished)
            m_fadeMorphs[v] = m_lastMorphs[v];
    }
}

void FacialAnimationPlayer::ApplyBones(float fade, bool reset, bool finished)
{
    const auto& bones = m_instance->GetActor().GetReferenceBones();
    const auto& nodes = m_instance->GetActor().GetFaceGraphNodes();
    const size_t count = std::min(m_slots.size(), bones.size());
    for (size_t i = 0; i < count; ++i)
    {
        BoneSlot& slot = m_slots[i];
        // With a threshold of 2, a slot of level 1 is left untouched and one of level 2 is driven.
        if (!slot.node || slot.level < m_levelThreshold)
            continue;
        const OC3Ent::Face::FxReferenceBone& bone = bones[i];
        OC3Ent::Face::FxVec3 p = bone.position;
        OC3Ent::Face::FxVec3 s = bone.scale;
        FxQuat q = bone.rotation;
        // On a reset the contributions are left out, so the bone's reference position, scale and
        // rotation go through unchanged.
        if (!reset)
            for (const OC3Ent::Face::FxBonePoseContribution& contribution : bone.contributions)
            {
                if (contribution.nodeIndex >= nodes.size())
                    continue;
                const float w = nodes[contribution.nodeIndex].value;
                if (std::fabs(w) < FacePlayerEpsilon)
                    continue;
                p.x += w * contribution.position.x;
                p.y += w * contribution.position.y;
                p.z += w * contribution.position.z;
                s.x += w * contribution.scale.x;
                s.y += w * contribution.scale.y;
                s.z += w * contribution.scale.z;
                // Each blend starts from the bone's reference rotation, not from the rotation
                // gathered so far. The products do not commute, so the order of the contributions
                // matters.
                const FxQuat blend = FaceBlendRotation(bone.rotation, contribution.rotation, w);
                q = FaceQuatMultiply(q, FaceQuatMultiply(bone.secondRotation, blend));
            }
        q = FaceNormalised(q);
        // The conjugate of a unit quaternion is its inverse, so d is the turn away from the
        // reference rotation; a bone at rest gives the identity.
        const FxQuat referenceConjugate{bone.rotation.w, -bone.rotation.x, -bone.rotation.y, -bone.rotation.z};
        const FxQuat d = FaceQuatMultiply(q, referenceConjugate);
        // Swapping y and z mirrors the axes and so reverses the sense of rotation. Negating w does
        // the same as negating x, y and z, since a quaternion and its negative are one rotation.
        Math::Quaternion rotation(d.x, d.z, d.y, -d.w);
        // An offset from the resting position in metres with y and z swapped: 2 kit units along z
        // become 0.02 in the second component.
        Math::Vector4f position((p.x - bone.position.x) / FaceKitUnitsPerMetre,
                                (p.z - bone.position.z) / FaceKitUnitsPerMetre,
                                (p.y - bone.position.y) / FaceKitUnitsPerMetre, 0.0f);
        Math::Vector4f scale(s.x, s.z, s.y, 0.0f);
        // The snapshot is mixed in only for slots that the previous animation's threshold let
        // through; others hold no pose from it.
        if (fade > 0.0f && slot.level >= m_previousLevelThreshold)
        {
            position.x += fade * slot.fadePosition.x;
            position.y += fade * slot.fadePosition.y;
            position.z += fade * slot.fadePosition.z;
            Math::Quaternion faded;
            // Interpolating from the identity takes a share of the old rotation: a fade of 0.25
            // leaves about a quarter of its angle.
            Math::QuaternionInterpolate(faded, Math::Quaternion::Identity(), slot.fadeRotation, fade);
            rotation = Math::QuaternionMultiply(rotation, faded);
            scale.x += fade * slot.fadeScale.x;
            scale.y += fade * slot.fadeScale.y;
            scale.z += fade * slot.fadeScale.z;
        }
        slot.node->SetFaceTransform(rotation, position, 0);
        slot.lastRotation = rotation;
        slot.lastPosition = position;
        slot.lastScale = scale;
        // The end pose becomes the snapshot in the same call in which Apply sets the stop time, so
        // both describe the same moment.
        if (finished)
        {
            slot.fadeRotation = rotation;
            slot.fadePosition = position;
            slot.fadeScale = scale;
        }
    }
}
}
