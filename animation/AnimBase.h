#pragma once
// AnimBase: the animated model of creatures, placed objects, items and visual effects, as the world
// drives it through IAnimatedModel. It renders nothing itself: its model set (AnimModelSet) holds
// the renderable object shown now, and every transform, scene and appearance call is passed to that
// object. Every call is safe while no object exists (before the first load, after ReleaseModel):
// it then does nothing and answers false, zero or a neutral value.
//
// The animation banks, trees and the facial-animation kit come with the animation system; until
// then the model keeps the state the world sets and reads back (animations asked for, the
// hit-reaction state, attachments, the facial animation).
//
// Kinds, by bit: 1 AnimBase, 2 AnimBaseWield, 4 AnimBaseHead, 8 AnimBaseParts, 16 AnimBaseVFX.
//
// Update thread only.

#include "base/math/Vector4f.h"
#include "base/threads/Mutex.h"
#include "world/objects/IAnimatedModel.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

class AnimModelSet;
namespace Graphics
{
class IBaseObject;
class ISceneInstance;
}
namespace Ydrin
{
class ISoundEmitter;
class ISoundInstance;
}

class AnimBase : public IAnimatedModel
{
public:
    enum KindBits : uint8_t
    {
        KindBase = 1,
        KindWield = 2,
        KindHead = 4,
        KindParts = 8,
        KindVisualEffect = 16,
    };
    static constexpr int32_t LevelCount = 4;
    // The voice sounds from head height above the model's position.
    static constexpr float VoiceHeight = 1.8f;
    // Object flags the model sets: 32 transform to recompute, 0x4000 fully opaque, and on mesh
    // nodes 0x10 faded, 0x80000 a fade kept across swaps, 0x4000 switchable.
    static constexpr uint32_t FlagTransformDirty = 32;
    static constexpr uint32_t FlagOpaque = 0x4000;
    static constexpr uint32_t FlagSwitchAll = 0x10000;
    static constexpr uint32_t NodeFlagFaded = 0x10;
    static constexpr uint32_t NodeFlagFadeKept = 0x80000;
    static constexpr uint32_t NodeFlagSwitchable = 0x4000;

    AnimBase();
    ~AnimBase() override;
    AnimBase(const AnimBase&) = delete;
    AnimBase& operator=(const AnimBase&) = delete;

    // A new model of the kind (1, 2, 4, 8 or 16); null for any other.
    static std::unique_ptr<IAnimatedModel> Create(int32_t kind);
    uint8_t GetKind() const { return m_kind; }

    // The renderable object shown now, or null.
    Graphics::IBaseObject* GetModel() const;
    AnimModelSet& GetModelSet() { return *m_modelSet; }

    // --- transform (the object keeps the placement; the model keeps no copy) ---
    Math::Vector3f GetPosition() const;
    void SetPosition(const Math::Vector3f& position) override { MoveModel(position, false); }
    // The position through the object's teleporting setter, which also restarts its emitters.
    bool TeleportTo(const Math::Vector3f& position) { return MoveModel(position, true); }
    Math::Quaternion GetOrientation() const override;
    bool SetOrientation(const Math::Quaternion& orientation);
    // Turns the model to look along the direction; the pitch follows it with `usePitch`, else the
    // current orientation's pitch stays.
    bool FaceAlong(const Math::Vector3f& direction, bool usePitch);
    // Visual effects aim along their facing in three dimensions.
    void SetFacing(const Math::Vector4f& facing, bool visualEffect) override
    {
        FaceAlong(Math::Vector3f(facing.x, facing.y, facing.z), visualEffect);
    }
    Math::Vector3f GetOrigin() const override { return GetPosition(); }

    // --- scene ---
    virtual void AttachToScene(Graphics::ISceneInstance* scene);
    void DetachFromScene() override;
    void AttachToScene(void* scene) override { AttachToScene(static_cast<Graphics::ISceneInstance*>(scene)); }
    bool IsInScene(void* scene) const override;
    // The scene the object itself is in, or null.
    Graphics::ISceneInstance* GetModelScene() const;
    Graphics::ISceneInstance* GetScene() const { return m_scene; }
    // Puts an object of the model into the model's scene when it is in none.
    void AttachObjectToScene(Graphics::IBaseObject* object);

    // --- appearance ---
    virtual void SetColour(const Math::Vector3f& rgb, bool force);
    virtual void SetAlpha(float alpha);
    virtual void SetModelVector(const Math::Vector4f& value);
    virtual void SetModelFlags(uint32_t bits);
    virtual void ClearModelFlags(uint32_t bits);
    virtual void SetModelState(int32_t value);
    virtual void SetTreeState(int32_t value);
    virtual int32_t QueryPhysicsLink();
    virtual void MarkTransformDirty();
    virtual void SetClothActive(bool on);
    // Writes the value into the switch of every mesh node that may take it; whether any did.
    virtual bool SetNodeSwitch(uint8_t value);
    // Fades every mesh node through its material's opacity override (below 0 is 0, 1 restores);
    // `keep` marks the fade to be kept across swaps. False without an object.
    virtual bool FadeOpacity(float opacity, bool keep);
    virtual bool ApplyDefaultGore();
    virtual void SetWeaponTrails(bool /*on*/) {}
    const Math::Vector3f& GetColour() const { return m_colour; }
    const Math::Vector4f& GetModelVector() const { return m_modelVector; }
    void SetOpacity(float opacity) override { FadeOpacity(opacity, false); }
    void SetFade(float value, bool renderFlag) override { FadeOpacity(value, renderFlag); }
    void SetTint(const Math::Vector4f& colour) override;
    void SetModelFlag(uint32_t flag) override { SetModelFlags(flag); }
    void SetRenderFlag(uint32_t flag, bool set) override { set ? SetModelFlags(flag) : ClearModelFlags(flag); }

    // --- the lifecycle ---
    // Stops the voice and lets go of every object; safe to repeat. The model stays usable.
    virtual void ReleaseModel();
    void ReleaseResources() override { ReleaseModel(); }

    // --- loading (the object name is the object id as an unsigned number, top bit cleared) ---
    bool LoadModel(const YDBase::YDString& name, uint32_t objectId, int32_t value2, int32_t value3,
                   const Math::Vector3f& position, const Math::Quaternion& orientation, bool async);
    // A merged model of several parts; a prebuilt object is shown without building.
    bool LoadModelParts(const std::vector<YDBase::YDString>& parts, uint32_t objectId, int32_t value2, int32_t value3,
                        const Math::Vector3f& position, const Math::Quaternion& orientation, bool async,
                        std::unique_ptr<Graphics::IBaseObject> prebuilt);
    bool LoadModelParts(const std::vector<YDBase::YDString>& parts, uint32_t objectId, const Math::Vector3f& position,
                        const Math::Quaternion& orientation, bool async) override
    {
        return LoadModelParts(parts, objectId, 0, 0, position, orientation, async, nullptr);
    }
    // A model for a placed object, named after the model itself, built at once with the model
    // assets' direct load on the update thread; a load through a template is not built yet (false).
    bool LoadModelForObject(const YDBase::YDString& name, int32_t value1, int32_t value2, int32_t value3,
                            Graphics::IBaseObject* templateObject, bool viaTemplate);
    bool LoadByName(uint32_t owner, const YDBase::YDString& name, const Math::Vector3f& position,
                    const Math::Quaternion& orientation) override;
    YDBase::YDString GetLoadedName() const override { return m_loadedName; }
    // The background load reports through the ready callback once its object is shown.
    bool RequestLoad(uint32_t owner, const YDBase::YDString& name, int32_t kind, const Math::Vector3f& position,
                     const Math::Quaternion& orientation, bool async) override;
    bool IsLoaded() const override { return GetModel() != nullptr; }
    bool IsLoading() const override;
    void* GetRenderObject() override;
    virtual void PollModelLoadsOnce();
    void PollModelLoads() override { PollModelLoadsOnce(); }

    // --- detail levels ---
    // Picks the first level of the preference order of `level` that is not blocked and shows it.
    // False when the pick is the level shown already, or for a level outside -1..3.
    virtual bool SetDetailLevel(int32_t level, bool async);
    // Sets the level without building anything; false for a level outside -1..3.
    bool ForceDetailLevel(int32_t level);
    int32_t GetDetailLevel() const override { return m_detailLevel; }
    int32_t GetPreviousDetailLevel() const { return m_previousDetailLevel; }
    void SetBlockedLevels(uint32_t mask);
    uint32_t GetBlockedLevels() const { return m_blockedLevels | (1u << 1); }
    void SetKeptLevels(uint32_t mask, bool async);
    bool IsLevelKept(int32_t level) const { return level >= 0 && level < 32 && (m_keptLevels & (1u << level)) != 0; }
    virtual void SetLevelKept(int32_t level, bool keep, bool async);
    virtual void DropCachedLevel(int32_t level);
    bool HasPendingBuilds() const;
    // Adds the part name to the level's exclusions (once); its position there, -1 for a bad level.
    int32_t ExcludePartName(const YDBase::YDString& name, int32_t level);
    const std::vector<YDBase::YDString>& GetExcludedParts(int32_t level) const;
    using DetailChangeCallback = void (*)(void* context, int32_t swapKind);
    void SetDetailChangeCallback(DetailChangeCallback callback, void* context)
    {
        m_detailChangeCallback = callback;
        m_detailChangeContext = context;
    }
    // The level-of-detail manager's calls: the level to show, the step that shows it, and the
    // release of a level's parked object.
    void SetLodLevel(int32_t level) override;
    void ApplyLodLevel() override;
    void ReleaseLevel(int32_t level) override { DropCachedLevel(level); }
    // From the model set after every swap.
    void OnModelSwapped(int32_t swapKind);

    // --- voice ---
    // The emitter the voice plays from, made on first use; null without sound output.
    Ydrin::ISoundEmitter* EnsureVoiceEmitter();
    Ydrin::ISoundEmitter* GetVoiceEmitter() const { return m_voiceEmitter.get(); }
    void SetVoiceInstance(std::unique_ptr<Ydrin::ISoundInstance> instance);
    Ydrin::ISoundInstance* GetVoiceInstance() const { return m_voiceInstance.get(); }
    // While set the voice plays at the listener and the emitter stays where it is.
    void SetVoiceAsListener(bool asListener) { m_voiceAsListener = asListener ? 1 : 0; }
    // Stops the voice; `release` also lets go of the instance.
    void StopVoice(bool release);

    // --- what the world sets and reads back until the animation system plays ---
    uint32_t GetBaseAnimation() const override { return m_baseAnimation; }
    void SetBaseAnimation(uint32_t animation) override { m_baseAnimation = animation; }
    void StartAnimation(uint32_t animation, float speed, float blend, float start, const YDBase::YDString& first,
                        const YDBase::YDString& second, bool startNow) override;
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    int32_t GetStateIndex() const override { return 0; }
    uint32_t GetCurrentAnimation() const override { return m_currentAnimation; }
    float GetCurrentSpeed() const { return m_speed; }
    bool IsHidden() const override { return m_hidden; }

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

protected:
    explicit AnimBase(uint8_t kind);
    void AddKind(uint8_t bits) { m_kind = static_cast<uint8_t>(m_kind | bits); }
    void SetKind(uint8_t bits) { m_kind = bits; }

private:
    bool MoveModel(const Math::Vector3f& position, bool teleport);
    void FollowWithVoice(const Math::Vector3f& position);

    uint8_t m_kind = KindBase;
    Graphics::ISceneInstance* m_scene = nullptr;
    std::unique_ptr<AnimModelSet> m_modelSet;
    Math::Vector3f m_colour{0.0f, 0.0f, 0.0f};
    Math::Vector4f m_modelVector{0.0f, 1.0f, 0.0f, 0.0f};
    // Guards the bank state and the tree calls that depend on it.
    mutable Multithreading::Mutex m_lock{true};
    int32_t m_detailLevel = -1;
    int32_t m_previousDetailLevel = -1;
    // The level the level-of-detail manager asks for, shown at its next step.
    int32_t m_lodLevel = -1;
    uint32_t m_keptLevels = 0;
    uint32_t m_blockedLevels = 0;
    DetailChangeCallback m_detailChangeCallback = nullptr;
    void* m_detailChangeContext = nullptr;
    std::array<std::vector<YDBase::YDString>, LevelCount> m_excludedParts;
    uint8_t m_voiceAsListener = 0;
    std::unique_ptr<Ydrin::ISoundInstance> m_voiceInstance;
    std::unique_ptr<Ydrin::ISoundEmitter> m_voiceEmitter;
    YDBase::YDString m_faceLineName;
    // A background load told through the ready callback once it shows.
    bool m_readyPending = false;
    bool m_released = false;

    uint32_t m_baseAnimation = 0;
    uint32_t m_currentAnimation = 0;
    float m_speed = 1.0f;
    bool m_hidden = false;
    HitReaction m_hitReaction;
    std::map<int32_t, Math::Vector3f> m_attachments;
    bool m_anchored = false;
    YDBase::YDString m_facialAnimation;
    YDBase::YDString m_loadedName;
    std::map<uint32_t, int32_t> m_lengths;
    std::map<uint32_t, BlendAnimation> m_blendAnimations;
};

// The wielding kinds; "Attachments, tint, heraldry, gore and model variants" gives them their
// weapons. Each destructor lets go of the model once more, which after the first is a no-op.
class AnimBaseWield : public AnimBase
{
public:
    AnimBaseWield() : AnimBase(KindBase) { AddKind(KindWield); }
    ~AnimBaseWield() override { ReleaseModel(); }

protected:
    explicit AnimBaseWield(uint8_t bits) : AnimBaseWield() { AddKind(bits); }
};

class AnimBaseHead : public AnimBaseWield
{
public:
    AnimBaseHead() : AnimBaseWield(KindHead) {}
    ~AnimBaseHead() override { ReleaseModel(); }

protected:
    explicit AnimBaseHead(uint8_t bits) : AnimBaseHead() { AddKind(bits); }
};

class AnimBaseParts final : public AnimBaseHead
{
public:
    AnimBaseParts() : AnimBaseHead(KindParts) {}
    ~AnimBaseParts() override { ReleaseModel(); }
};

class AnimBaseVFX final : public AnimBase
{
public:
    AnimBaseVFX() : AnimBase(KindBase) { SetKind(KindVisualEffect); }
};
