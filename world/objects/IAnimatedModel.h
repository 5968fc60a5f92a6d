#pragma once
// IAnimatedModel: the animated model of a placed object as the world sees it. The animation
// subsystem, which sits above the world, implements it; an object holds its model through this
// interface only. Until an object has a model every model operation answers as for "no model".
//
// The operations past the first block have bodies that answer as a model with nothing loaded: it
// knows no animation, plays nothing, runs no layer and ignores what it is told. A model implements
// what it supports. Every model owns the alignment record that its root motion runs through; the
// animation system starts it when a model plays an animation that moves it.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "world/actions/AnimationAlignment.h"

#include <array>
#include <cstdint>
#include <vector>

class IAreaRoom;
class IMaterialInstance;
namespace Ydrin
{
class ISoundEmitter;
}
namespace Physics
{
class IModelPhysicsScene;
}

// One event that a playing animation sent back to the object that owns the model.
struct AnimationEvent
{
    int32_t type = 0;
    // The animation that sent it, as the global string table numbers its name.
    uint32_t animation = 0;
    // The event's text (a number, a render event name, ...).
    YDBase::YDString text;
    // --- locomotion: the animation's own name when the model gives it (the id is then read from
    // the animation table's names), and the second text of events that carry two ---
    YDBase::YDString animationName{};
    YDBase::YDString secondText{};
    // --- as the animation manager queues it: when in the animation it fired (seconds), the key of
    // the object whose animation sent it and the name of the tree node that played it ---
    double time = 0.0;
    uint32_t ownerKey = 0;
    YDBase::YDString nodeName{};
};

// A tint set as the parts of a model take it: a name and ten colours c0 to c9 in storage order; c0
// and c1 start at zero and the others at (1, 1, 1, 1); colour 3 is the facial hair.
struct TintRecord
{
    static constexpr int32_t ColourCount = 10;
    static constexpr int32_t FacialHairColour = 3;

    YDBase::YDString name;
    std::array<Math::Vector4f, ColourCount> colours = InitialColours();

    static constexpr std::array<Math::Vector4f, ColourCount> InitialColours()
    {
        std::array<Math::Vector4f, ColourCount> colours{};
        for (int32_t i = 2; i < ColourCount; ++i)
            colours[static_cast<size_t>(i)] = Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
        return colours;
    }
};

// One node of a model's node set.
class IModelNode
{
public:
    // The renderable flag that hides a node.
    static constexpr uint32_t HiddenFlag = 0x400;

    virtual ~IModelNode() = default;

    virtual Math::Vector3f GetWorldPosition() const = 0;
    virtual Math::Quaternion GetWorldRotation() const { return {}; }
    virtual uint32_t GetRenderFlags() const { return 0; }
    virtual void SetRenderFlags(uint32_t /*flags*/) {}
    // Called after the hidden flag changed.
    virtual void UpdateOcclusionFlags() {}
    virtual IMaterialInstance* GetMaterialInstance() { return nullptr; }
};

// The loader that model part and mesh loads go through; it knows the mode of what it loaded.
class IModelPartLoader
{
public:
    virtual ~IModelPartLoader() = default;
    // -1: no mode.
    virtual int32_t GetModelMode() const { return -1; }
};

class IAnimatedModel
{
public:
    virtual ~IAnimatedModel() = default;

    virtual Math::Quaternion GetOrientation() const = 0;
    virtual uint32_t GetBaseAnimation() const = 0;
    virtual void SetBaseAnimation(uint32_t animation) = 0;
    // Starts an animation on the model's base layer.
    virtual void StartAnimation(uint32_t animation, float speed, float blend, float start,
                                const YDBase::YDString& first, const YDBase::YDString& second, bool startNow) = 0;
    // The model's render object (opaque to the world).
    virtual void* GetRenderObject() = 0;
    // The model value that placed objects pass on to the interface.
    virtual uint32_t GetModelValue() const = 0;
    virtual void SetHidden(bool hidden) = 0;
    // Whether the model was hidden (SetHidden); a model that keeps no such flag is never hidden.
    virtual bool IsHidden() const { return false; }
    virtual int32_t GetStateIndex() const = 0;

    // --- head tracking, highlight, weapon trail and selection ---
    // The look-at anchors of the model (1, 5 and 6) in world space; false when it has none.
    virtual bool GetLookAtAnchor(int32_t /*anchor*/, Math::Vector3f& /*position*/,
                                 Math::Quaternion& /*orientation*/) const
    {
        return false;
    }
    // The correction that turns the head anchor's (5) frame into the frame the head looks along.
    virtual Math::Quaternion GetLookAtCorrection() const { return {}; }
    // 0 is the finest; creatures above 2 stop turning their heads.
    virtual int32_t GetDetailLevel() const { return 0; }
    virtual void SetHighlightColour(const Math::Vector3f& /*colour*/) {}
    virtual void SetWeaponTrail(bool /*enabled*/) {}
    // The physics scene the model stands in (the selection actors live there), or null.
    virtual Physics::IModelPhysicsScene* GetPhysicsScene() { return nullptr; }
    // Lets go of the object the model is anchored to.
    virtual void ReleaseAnchorParent() {}

    // --- loading and the animation set ---
    virtual bool IsLoaded() const { return false; }
    // Loads one object merged from the part names for the owner at the placement, in the
    // background with `async` (PollModelLoads then shows it); false when nothing can be loaded.
    virtual bool LoadModelParts(const std::vector<YDBase::YDString>& /*parts*/, uint32_t /*owner*/,
                                const Math::Vector3f& /*position*/, const Math::Quaternion& /*orientation*/,
                                bool /*async*/)
    {
        return false;
    }
    // The owner's per-frame poll: background builds that finished are shown.
    virtual void PollModelLoads() {}
    virtual bool HasAnimationSet() const { return false; }
    virtual bool CanPlay(uint32_t /*animation*/) const { return false; }
    // Milliseconds; 0 for an animation the model does not know.
    virtual int32_t GetAnimationLength(uint32_t /*animation*/) const { return 0; }
    virtual bool IsLooping(uint32_t /*animation*/) const { return false; }
    // Whether the model's data for the animation carries the mark.
    virtual bool HasMark(uint32_t /*animation*/, int32_t /*mark*/) const { return false; }
    virtual uint32_t GetCurrentAnimation() const { return 0; }
    // A number of the model's data for the animation (35: the turn it carries out by itself, 36:
    // the time its feet leave the ground); false when the data holds none.
    virtual bool GetAnimationInfo(uint32_t /*animation*/, int32_t /*field*/, float& /*out*/) const { return false; }
    virtual bool IsPlaying() const { return false; }

    // --- layers ---
    // 0 not running, 1 or 2 running.
    virtual int32_t GetLayerState(uint32_t /*animation*/) const { return 0; }
    // Starts the animation as a layer over the pose: speed, start (seconds), blend, weight, the
    // tree's own value and the fade time. Whether it started.
    virtual bool StartLayer(uint32_t /*animation*/, float /*speed*/, float /*start*/, float /*blend*/,
                            float /*weight*/, float /*value*/, float /*fade*/)
    {
        return false;
    }
    virtual void StopAnimation(uint32_t /*animation*/) {}
    // Fades a layer toward the weight; an empty bank means the bank that holds the animation.
    // False for id 0 or an id without name.
    virtual bool SetLayerWeight(uint32_t /*animation*/, float /*weight*/, float /*rate*/,
                                const YDBase::YDString& /*bank*/)
    {
        return false;
    }

    // --- placement ---
    // The path-grid region the model's owner now stands in; false when the model keeps its own.
    virtual bool AcceptPathRegion(int32_t /*region*/) { return true; }
    virtual void SetPosition(const Math::Vector3f& /*position*/) {}
    // `visualEffect` tells a visual-effect object's model, which turns differently.
    virtual void SetFacing(const Math::Vector4f& /*facing*/, bool /*visualEffect*/) {}
    virtual void SetRoom(IAreaRoom* /*room*/) {}
    virtual bool IsInScene(void* /*scene*/) const { return false; }
    virtual void AttachToScene(void* /*scene*/) {}
    virtual void DetachFromScene() {}
    // The record that the model's root motion runs through.
    AnimationAlignment& GetAlignment() { return m_alignment; }
    const AnimationAlignment& GetAlignment() const { return m_alignment; }
    // Steps the root motion over the frame's milliseconds; the caller fills the outputs with the
    // current placement. False when the model moves nothing, else the new placement is in them.
    bool StepRootMotion(float milliseconds, Math::Vector4f& position, Math::Quaternion& rotation)
    {
        return m_alignment.Step(position, rotation, milliseconds);
    }

    // --- the render object ---
    virtual void SetRenderChannel(uint32_t /*mask*/, uint32_t /*value*/) {}
    virtual void SetRenderEventText(const YDBase::YDString& /*text*/) {}
    virtual void SetRenderFlag(uint32_t /*flag*/, bool /*set*/) {}
    virtual void SetFade(float /*value*/, bool /*renderFlag*/) {}

    // --- modes and parts ---
    // Picks the state for the mode from the model's fallback list; `notLoading` is false while the
    // game loads.
    virtual bool ApplyMode(uint32_t /*mode*/, bool /*notLoading*/) { return false; }
    virtual uint32_t GetMode() const { return 0; }
    virtual void SetPartVisible(int32_t /*part*/, bool /*visible*/) {}

    // --- one-shot values of the current animation ---
    virtual void SetOneShotVector(const Math::Vector4f& /*value*/) {}
    virtual void SetOneShotFloat(float /*value*/) {}
    virtual void SetOneShotTime(int32_t /*milliseconds*/) {}
    // Clears the time and the vector, float and third flags.
    virtual void ClearOneShotValues() {}

    // --- nodes and the skeleton ---
    // Flags of the model itself: 2 holds weapons in attachment slots 3 and 4, 4 has a second
    // part observer.
    static constexpr uint32_t HoldsWeaponsFlag = 2;
    static constexpr uint32_t SecondObserverFlag = 4;

    virtual bool HasNodeSet() const { return false; }
    virtual bool HasSkeleton() const { return false; }
    virtual IModelNode* FindNode(const YDBase::YDString& /*name*/) { return nullptr; }
    // The skeleton's first node of a kind (3: the node a paired animation aligns the partner to).
    static constexpr int32_t AlignmentNodeKind = 3;
    virtual IModelNode* FindSkeletonNode(int32_t /*kind*/) { return nullptr; }
    // The world position of the model's origin.
    virtual Math::Vector3f GetOrigin() const { return {}; }
    virtual void SetSkeletonScale(float /*x*/, float /*y*/, float /*z*/) {}
    virtual bool HasModelFlag(uint32_t /*flag*/) const { return false; }

    // --- meshes and parts ---
    // Loads the meshes with an identity transform; the result is the load's.
    virtual int32_t LoadMeshes(const std::vector<YDBase::YDString>& /*names*/, IModelPartLoader* /*loader*/,
                               int32_t /*argument*/)
    {
        return 0;
    }
    virtual void SetModelMode(int32_t /*mode*/) {}
    // 1 when the part's mesh loaded.
    virtual int32_t LoadPartMesh(int32_t /*part*/, const YDBase::YDString& /*name*/, IModelPartLoader* /*loader*/,
                                 int32_t /*argument*/)
    {
        return 0;
    }
    virtual void ApplyPartTint(int32_t /*part*/, const TintRecord& /*tint*/) {}
    virtual void SetPartVariation(int32_t /*part*/, const YDBase::YDString& /*variation*/) {}
    virtual bool AttachWeaponPart(int32_t /*part*/, int32_t /*point*/, int32_t /*appearanceType*/,
                                  uint8_t /*typeFlag*/, int32_t /*firstPartBaseItem*/, int32_t /*partBaseItem*/)
    {
        return false;
    }
    virtual void ClearWeaponPart(int32_t /*part*/) {}

    // --- animation banks ---
    // Adds and loads a bank; its handle, -1 when refused.
    virtual int32_t AddAnimationBank(const YDBase::YDString& /*name*/, uint32_t /*priority*/) { return -1; }
    virtual bool LoadAnimationBank(const YDBase::YDString& /*name*/, uint32_t /*priority*/) { return false; }
    // Position 0 is the first bank searched.
    virtual void MoveAnimationBank(const YDBase::YDString& /*name*/, int32_t /*position*/) {}
    virtual void MoveAnimationBankNextTo(const YDBase::YDString& /*name*/, int32_t /*handle*/) {}
    // Exchanges the two banks when `ahead` stands behind `behind`.
    virtual void PutAnimationBankAhead(const YDBase::YDString& /*ahead*/, const YDBase::YDString& /*behind*/) {}
    virtual void ReplaceAnimationBank(const YDBase::YDString& /*old*/, const YDBase::YDString& /*replacement*/) {}
    // The name of the animation playing now; empty when none.
    virtual YDBase::YDString GetCurrentAnimationName() const { return {}; }
    virtual void SetLayerWeightByIndex(int32_t /*layer*/, bool /*flag*/, float /*weight*/, float /*blendTime*/) {}

    // --- material instances ---
    virtual IMaterialInstance* GetPartMaterial(int32_t /*part*/) { return nullptr; }
    // Observer 0 is the main part observer, 1 the second.
    virtual std::vector<IMaterialInstance*> GetObserverMaterials(int32_t /*observer*/) { return {}; }
    // The materials of the object held in an attachment slot.
    virtual std::vector<IMaterialInstance*> GetAttachedMaterials(int32_t /*slot*/) { return {}; }

    // --- hit reactions, holds, attachments, voice and event sounds ---
    // The flinch a hit gives the body.
    struct HitReaction
    {
        bool active = false;
        bool second = false;
        bool hold = false;
        Math::Vector4f direction{};
        int32_t durationMs = 0;
    };
    // The attachment slot of the object a creature holds in its hand.
    static constexpr int32_t HandAttachmentSlot = 3;
    // Null for a model that cannot flinch.
    virtual HitReaction* GetHitReaction() { return nullptr; }
    // The world position of the object in the attachment slot; false when the slot is empty.
    virtual bool GetAttachmentPosition(int32_t /*slot*/, Math::Vector3f& /*out*/) const { return false; }
    virtual bool IsFacialAnimationPlaying() const { return false; }
    virtual void StopFacialAnimation() {}
    // Speaks the voice-over event (empty: the face alone) through the emitter (null: the model's
    // own) with the face line, whose set, group and animation share its name; `settingIsZero` plays
    // the face without starting the sound, and `argument` is the face's level (parts below it stay
    // still). True once the face or the sound plays. Playing: the voice or the face still runs.
    virtual bool PlayFacialAnimation(const YDBase::YDString& /*facialAnimation*/, const YDBase::YDString& /*voiceOver*/,
                                     Ydrin::ISoundEmitter* /*emitter*/, bool /*settingIsZero*/, int32_t /*argument*/)
    {
        return false;
    }
    // Told of every sound an animation event played, with the event's name.
    virtual void OnEventSound(const YDBase::YDString& /*sound*/, const YDBase::YDString& /*eventName*/) {}

    // --- a model loaded by name (items) ---
    // Loads the named model for the owner at the placement; false when it cannot be had.
    virtual bool LoadByName(uint32_t /*owner*/, const YDBase::YDString& /*name*/, const Math::Vector3f& /*position*/,
                            const Math::Quaternion& /*orientation*/)
    {
        return false;
    }
    // The name of the model loaded now; empty when none is.
    virtual YDBase::YDString GetLoadedName() const { return {}; }
    // Lets go of what the loaded model holds; the model object stays.
    virtual void ReleaseResources() {}
    // The model of the object held in the attachment slot (3 main hand, 4 off hand), or null.
    virtual IAnimatedModel* GetAttachmentModel(int32_t /*slot*/) { return nullptr; }

    // --- projectiles and visual effects ---
    // The model's hook points: by index, and by name; null when the model has no such hook.
    virtual IModelNode* GetHook(int32_t /*index*/) { return nullptr; }
    virtual IModelNode* GetHookByName(const YDBase::YDString& /*name*/) { return nullptr; }
    // The model's bounds in its own frame (y along its length); false without loaded geometry.
    virtual bool GetBounds(Math::Vector3f& /*low*/, Math::Vector3f& /*high*/) const { return false; }
    // Hangs the model on another model's node with a local offset and rotation; false when refused.
    virtual bool AttachToNode(IModelNode& /*node*/, const Math::Vector3f& /*offset*/,
                              const Math::Quaternion& /*rotation*/)
    {
        return false;
    }
    // Takes the model off the node it hangs on (nothing when it hangs on none).
    virtual void DetachFromNode() {}
    // Whether the model hangs on a node of `parent`.
    virtual bool IsAttachedUnder(const IAnimatedModel& /*parent*/) const { return false; }
    // Hangs `child` under this model as a child node; false when the model does not take it.
    virtual bool AttachChild(IAnimatedModel& /*child*/) { return false; }
    // Switches the spawning of every particle emitter node of the model.
    virtual void SetEmittersEnabled(bool /*enabled*/) {}
    virtual void SetPhysicsEnabled(bool /*enabled*/) {}
    // Every light node of the model is switched on in its scene; the number of lights it has.
    virtual int32_t ActivateLights() { return 0; }
    // The model's light nodes (node kind 1), each in node order.
    virtual void SetLightRadius(float /*radius*/) {}
    virtual void SetLightIntensity(float /*intensity*/) {}
    virtual void SetLightColor(const Math::Vector4f& /*colour*/) {}
    // The skeleton's root node; null without a skeleton.
    virtual IModelNode* GetRootNode() { return nullptr; }
    // The name of the first node of entry `index` of the model's attachment table; false when the
    // table has no such entry.
    virtual bool GetAttachmentEntryNode(int32_t /*index*/, YDBase::YDString& /*node*/) const { return false; }
    // Fires an animation event of the model by name.
    virtual void FireAnimationEvent(const YDBase::YDString& /*event*/) {}
    // 0 invisible .. 1 opaque.
    virtual void SetOpacity(float /*opacity*/) {}
    virtual void SetScale(float /*scale*/) {}
    virtual void SetTint(const Math::Vector4f& /*colour*/) {}
    virtual void SetModelFlag(uint32_t /*flag*/) {}
    // Lets a playing animation (the effects' 500 to 503) run to its end instead of looping.
    virtual void EndAnimation(uint32_t /*animation*/) {}
    // Loads an animation set file (name ending in ".anb"); false when it cannot be had.
    virtual bool LoadAnimationSet(const YDBase::YDString& /*fileName*/) { return false; }
    // Loads a visual effect's model for the owner; with `target` it is laid over that model (a
    // crust when `crust` is set).
    virtual bool LoadEffectModel(uint32_t /*owner*/, const YDBase::YDString& /*name*/, IAnimatedModel* /*target*/,
                                 bool /*crust*/)
    {
        return false;
    }
    // The owner's model shows that visual effect (-1: none).
    virtual void DisplayEffect(int32_t /*effectId*/) {}

    // --- animation sets (layered by weapon, item and appearance) ---
    // Adds a set with the priority; `asBase` also makes it the model's base set.
    virtual void AddAnimationSet(const YDBase::YDString& /*name*/, uint32_t /*priority*/, bool /*asBase*/) {}
    virtual void RemoveAnimationSet(const YDBase::YDString& /*name*/, uint32_t /*priority*/) {}
    // The resource name of the set the current animation came from; empty when none.
    virtual YDBase::YDString GetCurrentAnimationSetName() const { return {}; }
    // Clears the model's three animation-state bytes.
    virtual void ClearAnimationState() {}

    // --- placeables: loading with a ready callback, use nodes, doors, rooms and light ---
    // Told with the owner's id when a requested load finished (`failed` when it did not); the
    // owner is looked up by that id, so a callback after the owner went finds nothing.
    using ReadyCallback = void (*)(uint32_t owner, bool failed);
    void SetReadyCallback(ReadyCallback callback, uint32_t owner)
    {
        m_readyCallback = callback;
        m_readyOwner = owner;
    }
    // Loads the named model for the owner as an object of the kind; with `async` the load may
    // finish later. The ready callback runs when it finishes, which for a model that loads at once
    // is before this returns. False when the load was refused.
    virtual bool RequestLoad(uint32_t owner, const YDBase::YDString& name, int32_t /*kind*/,
                             const Math::Vector3f& position, const Math::Quaternion& orientation, bool /*async*/)
    {
        if (!LoadByName(owner, name, position, orientation))
            return false;
        NotifyReady(false);
        return true;
    }
    // Names the animation tree the model runs (`priority` as the tree's own).
    virtual void SetAnimationTree(const YDBase::YDString& /*name*/, int32_t /*priority*/) {}
    // The use nodes, where an actor stands to use the object: homogeneous world points.
    virtual int32_t GetUseNodeCount() const { return 0; }
    virtual Math::Vector4f GetUseNode(int32_t /*index*/) const { return {}; }
    // The bounding box's corners in world space; false without loaded geometry.
    virtual bool GetWorldBounds(Math::Vector3f& /*low*/, Math::Vector3f& /*high*/) const { return false; }
    // The door component: the part of a door's model that hides what lies behind it.
    virtual bool HasDoorComponent() const { return false; }
    virtual int32_t GetDoorComponentMode() const { return -1; }
    virtual void SetDoorComponentMode(int32_t /*mode*/) {}
    virtual void SetDoorComponentParameter(float /*value*/) {}
    // The flag of a model that stands between two rooms, and those rooms' ids.
    static constexpr uint32_t BetweenRoomsFlag = 0x100000;
    virtual void SetRoomIds(int32_t /*first*/, int32_t /*second*/) {}
    virtual void SetLightLevel(float /*level*/) {}

    // --- look-at sweeps: looping animations scrubbed by time and blended by weight ---
    // Readies the animation for weighted playing; false when the model cannot resolve it.
    virtual bool PrepareBlendAnimation(uint32_t /*animation*/) { return false; }
    // Starts a readied animation at the weight.
    virtual void StartBlendAnimation(uint32_t /*animation*/, float /*weight*/) {}
    // Fades the animation's weight over the blend time in seconds (negative: the model's own).
    virtual void SetBlendAnimationWeight(uint32_t /*animation*/, float /*weight*/, float /*blendTime*/) {}
    // Puts the animation at the time, in seconds from its start.
    virtual void SetBlendAnimationTime(uint32_t /*animation*/, float /*seconds*/) {}
    // --- level of detail (a model with nothing loaded: not loading, no size, one level) ---
    // The distance to the model is measured from its origin (GetOrigin).
    // While one of the model's load slots is still busy.
    virtual bool IsLoading() const { return false; }
    // The model's size value, which the level-of-detail score compares with a standing figure;
    // 0 for a model without one.
    virtual float GetSizeValue() const { return 0.0f; }
    // The level (0 richest to 3) the model is to show, and the step that shows it; a model without
    // the level's data tries the others in ILodRecycler::GetLodFallbackOrder's order.
    virtual void SetLodLevel(int32_t /*level*/) {}
    virtual void ApplyLodLevel() {}
    virtual void SetLodDetail(bool /*detailed*/) {}
    // Drops the data the model holds for the level (its budget needed the memory).
    virtual void ReleaseLevel(int32_t /*level*/) {}
    // --- locomotion: the named nodes of the animation tree, the locomotion clips and the one-off
    // start, stop and turn animations that the movement animation controller drives ---
    // What the model knows of an animation by id: its duration and the root motion it carries.
    struct AnimationMotion
    {
        float durationSeconds = 0.0f;
        Math::Vector3f rootTranslation{0.0f, 0.0f, 0.0f};
        Math::Quaternion rootRotation{};
    };
    virtual void SetNodeWeight(const YDBase::YDString& /*node*/, float /*weight*/, float /*blendTime*/) {}
    virtual float GetNodeWeight(const YDBase::YDString& /*node*/) const { return 0.0f; }
    // Starts the clips with the weight at the offset (seconds); Stop stops them.
    virtual void StartClips(const std::vector<YDBase::YDString>& /*clips*/, float /*weight*/, float /*offset*/) {}
    virtual void StopClips(const std::vector<YDBase::YDString>& /*clips*/) {}
    virtual void SetClipRate(const YDBase::YDString& /*clip*/, float /*rate*/) {}
    virtual void PlayOneOff(uint32_t /*animation*/, float /*rate*/) {}
    virtual void StopOneOff() {}
    // The one-off playing now (0 none) and its milliseconds still to play.
    virtual uint32_t GetOneOffAnimation() const { return 0; }
    virtual int32_t GetOneOffRemainingMs() const { return 0; }
    virtual bool IsPlayingOneOff() const { return false; }
    // False for an animation the model's set does not know.
    virtual bool FindAnimationMotion(uint32_t /*animation*/, AnimationMotion& /*out*/) const { return false; }
    virtual bool HasAnimation(uint32_t /*animation*/) const { return false; }
    // Exchanges the normal and the alternate locomotion set nodes.
    virtual void SwapSetNodes() {}
    virtual void SetTransitionBlend(float /*value*/) {}
    // How the model changes from one animation to the next: the transition table resource of that
    // name (shared by every model that names it; a missing one has no transitions).
    virtual void SetTransitionTable(const YDBase::YDString& /*name*/) {}
    virtual void SetRootMotionScale(float /*scale*/) {}
    virtual void SetRotationScale(float /*scale*/) {}
    // The base layer of the locomotion tree: reset while standing, restored with a blend.
    virtual void ResetBaseLayer() {}
    virtual void RestoreBaseLayer(float /*blendTime*/) {}
    // Whether the model can strafe (it has the alternate set's sideways clips).
    virtual bool SupportsStrafing() const { return false; }
    // --- end of locomotion ---

    // --- the character screens' display models: names and times of animations, the bank order,
    // effect layers and the refresh ---
    // The name the animation's id stands for; false for id 0 or an id without name.
    virtual bool GetAnimationName(uint32_t /*animation*/, YDBase::YDString& /*name*/) const { return false; }
    // The bank that would play the animation (the first in the order that has it); false when none.
    virtual bool FindBankOfAnimationId(uint32_t /*animation*/, YDBase::YDString& /*bank*/) const { return false; }
    // How far the animation has played, in milliseconds; 0 when it does not play.
    virtual int32_t GetAnimationTimeMsById(uint32_t /*animation*/) const { return 0; }
    // Puts the playing animation at the time (seconds from its start); false when it cannot.
    virtual bool SetAnimationTimeById(uint32_t /*animation*/, float /*seconds*/) { return false; }
    // Every bank lets go of its tree and root motion (last first) and the shared transition table
    // goes; whether every bank let go. A model without banks has nothing to let go of.
    virtual bool RemoveAllAnimationBanks() { return true; }
    // Effect layers: numbered groups of the effects shown with the model, switched on and off as
    // one. A layer whose flags hold EffectLayerSwitchable may be switched off.
    static constexpr uint32_t EffectLayerSwitchable = 2;
    virtual bool HasEffectLayer(int32_t /*layer*/) const { return false; }
    virtual uint32_t GetEffectLayerFlags(int32_t /*layer*/) const { return 0; }
    virtual bool IsEffectLayerOn(int32_t /*layer*/) const { return false; }
    // False for a layer the model does not have.
    virtual bool SetEffectLayerOn(int32_t /*layer*/, bool /*on*/) { return false; }
    // The model brings what it draws up to date with what it was told at its next poll
    // (PollModelLoads); while one is pending the flag reads set.
    virtual void SetRefreshFlag() {}
    virtual bool GetRefreshFlag() const { return false; }

protected:
    void NotifyReady(bool failed)
    {
        if (m_readyCallback)
            m_readyCallback(m_readyOwner, failed);
    }

private:
    AnimationAlignment m_alignment;
    ReadyCallback m_readyCallback = nullptr;
    uint32_t m_readyOwner = 0;
};
