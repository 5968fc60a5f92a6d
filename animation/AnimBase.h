#pragma once
// AnimBase: the animated model of creatures, placed objects, items and visual effects, as the world
// drives it through IAnimatedModel. It renders nothing itself: its model set (AnimModelSet) holds
// the renderable object shown now, and every transform, scene and appearance call is passed to that
// object. Every call is safe while no object exists (before the first load, after ReleaseModel):
// it then does nothing and answers false, zero or a neutral value.
//
// The model keeps the state the world sets and reads back that nothing below it holds yet
// (animations asked for without a bank, the hit-reaction state, attachment positions).
//
// Kinds, by bit: 1 AnimBase, 2 AnimBaseWield, 4 AnimBaseHead, 8 AnimBaseParts, 16 AnimBaseVFX.
//
// Update thread only.

#include "animation/AnimationLayerWeight.h"
#include "base/math/Vector4f.h"
#include "base/threads/Mutex.h"
#include "world/objects/IAnimatedModel.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

class AnimEventTable;
class AnimModelSet;
struct ModelBuildRecord;
namespace YDBase
{
template <class T>
class YDDynArray;
}
namespace Animation
{
class AnimationTree;
class TransitionTable;
struct RootMotionRecord;
struct TransitionCurve;
}
namespace FacialAnimation
{
class FacialAnimationPlayer;
}
namespace Graphics
{
class IAnimatable;
class IBaseObject;
class IRenderableNode;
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
    static constexpr uint32_t SharedLayerAnimation = 99;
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
    // The model's own view of the physics scene its object stands in (its creature's picking
    // capsule lives there), or null; the view and its capsules go when the model leaves the scene.
    Physics::IModelPhysicsScene* GetPhysicsScene() override;
    void ReleasePhysicsScene();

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
    void SetWeaponTrail(bool enabled) override { SetWeaponTrails(enabled); }

    // --- tint, heraldry and gore on the mesh nodes (AnimBaseAttachments.cpp) ---
    // Each answers true once it ran, whether or not a node took the value; without an object
    // nothing is set.
    // The index-th mesh node (index below 3) takes the heraldry texture.
    virtual bool SetHeraldryTexture(int32_t index, const YDBase::YDString& texture);
    virtual bool SetTintMaskTexture(const YDBase::YDString& node, const YDBase::YDString& texture);
    // Each tint goes to the mesh node of its name; "<chest>" names the body's chest piece.
    virtual bool ApplyTints(const std::vector<TintRecord>& tints);
    // A name ending in "M1" tints its whole numbered series (true when the series has no first
    // node); any other name its one node (false when there is none).
    virtual bool ApplyTintToNodes(const YDBase::YDString& node, const TintRecord& tint);
    // The ten colours go to the shaders in the order they read them; a null node takes nothing.
    virtual bool SetTintColours(Graphics::IRenderableNode* node, const TintRecord& tint);
    // From a weapon's model set after each of its swaps.
    void OnWeaponSwapped(Graphics::IBaseObject* weapon, int32_t swapKind);
    // The object's renderable nodes of a type (1 mesh, 21 weapon trail), in node order.
    static std::vector<Graphics::IRenderableNode*> NodesOf(Graphics::IBaseObject& object, uint32_t type);
    static std::vector<Graphics::IRenderableNode*> MeshNodesOf(Graphics::IBaseObject& object);
    // "Gore_Default" as gore map on every mesh node with a material; the threshold goes to 0 too
    // when asked (weapons keep theirs).
    static void ApplyGoreMap(Graphics::IBaseObject& object, bool withThreshold);
    // The node switch and the fade of one object, as the model applies them to each of its own.
    static bool SwitchNodesOf(Graphics::IBaseObject& object, uint8_t value);
    static bool FadeObject(Graphics::IBaseObject& object, float opacity, bool keep);
    const Math::Vector3f& GetColour() const { return m_colour; }
    const Math::Vector4f& GetModelVector() const { return m_modelVector; }
    void SetOpacity(float opacity) override { FadeOpacity(opacity, false); }
    void SetFade(float value, bool renderFlag) override { FadeOpacity(value, renderFlag); }
    void SetTint(const Math::Vector4f& colour) override;
    void SetModelFlag(uint32_t flag) override { SetModelFlags(flag); }
    void SetRenderFlag(uint32_t flag, bool set) override { set ? SetModelFlags(flag) : ClearModelFlags(flag); }

    // --- the world's view of the model's kinds and materials (AnimBaseAttachments.cpp) ---
    // The world's model flags 2 (holds weapons) and 4 (a second part observer) are the kind bits
    // of the same value.
    bool HasModelFlag(uint32_t flag) const override { return (m_kind & flag) != 0; }
    // Observer 0 is the body: the material of every mesh node of the object shown now. The body is
    // one merged object, so there is no second observer (its head's nodes are the body's).
    std::vector<IMaterialInstance*> GetObserverMaterials(int32_t observer) override;
    // The materials of every mesh node of an object, in node order (nodes without one left out).
    static std::vector<IMaterialInstance*> MaterialsOf(Graphics::IBaseObject& object);
    // After every swap of the body, once the base model took it in.
    virtual void OnBodySwapped(int32_t /*swapKind*/) {}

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

    // --- what the model builder left with the model (AnimModelBuilder.cpp) ---
    // Made on first use; null for a model no builder touched.
    ModelBuildRecord& GetBuildRecord();
    const ModelBuildRecord* FindBuildRecord() const { return m_buildRecord.get(); }

    // --- voice and speech (AnimBaseVoice.cpp) ---
    // One voice-over at a time, played from an emitter at head height that follows the model,
    // optionally with a face line that the shown object's face player plays in step with it (the
    // voice's play position is the face's clock). A finished voice is kept until the next one or
    // StopVoice.
    // The emitter the voice plays from, made on first use; null without sound output.
    Ydrin::ISoundEmitter* EnsureVoiceEmitter();
    Ydrin::ISoundEmitter* GetVoiceEmitter() const { return m_voiceEmitter.get(); }
    Ydrin::ISoundInstance* GetVoiceInstance() const { return m_voiceInstance.get(); }
    // While set the voice plays at the listener and the emitter stays where it is.
    void SetVoiceAsListener(bool asListener) { m_voiceAsListener = asListener ? 1 : 0; }
    // `keepCurrent` refuses (false) while a voice still plays and replaces the old voice only once
    // the new event could be had; without it the old voice and every other sound of the event stop
    // first. With a face line and its animation (`faceData`) and a face player the face plays:
    // true, and the sound is started by the face with `lipSync`, not at all without it. Otherwise
    // the answer is the sound's start. An empty event plays the face alone.
    bool PlayVoice(const YDBase::YDString& faceLine, const YDBase::YDString& faceData,
                   const YDBase::YDString& voiceEvent, bool lipSync, bool keepCurrent,
                   const YDBase::YDString& soundName);
    // The face stops (fading, or at once), the voice goes, the line's set is given back; the
    // emitter goes too when asked. The face player's answer, true without one.
    bool StopVoice(bool deleteEmitter, bool stopFaceAtOnce);
    // Neither the voice nor the face plays.
    bool IsSpeechFinished() const;
    // Seconds: the face's animation while it plays, else the voice's while it plays, else 0.
    float GetSpeechLength() const;
    bool HasVoice() const { return m_voiceInstance != nullptr; }
    bool IsVoicePlaying() const;
    const YDBase::YDString& GetFaceLineName() const { return m_faceLineName; }
    // The face player of the object shown now, or null.
    FacialAnimation::FacialAnimationPlayer* GetFacePlayer() const;
    // From the model set before an object stops being shown: its face lets go of the voice, which
    // plays on.
    void OnModelRetiring(Graphics::IBaseObject* object);
    // The world's face calls are the voice's: (face line, voice event, emitter in place of the
    // model's own, no lip sync, the face's level: slots of parts below it stay still). The face line
    // names its set, its group and its animation alike.
    bool PlayFacialAnimation(const YDBase::YDString& facialAnimation, const YDBase::YDString& voiceOver,
                             Ydrin::ISoundEmitter* emitter, bool settingIsZero, int32_t argument) override;
    bool IsFacialAnimationPlaying() const override { return !IsSpeechFinished(); }
    void StopFacialAnimation() override { StopVoice(false, false); }

    // --- animation banks (AnimBaseBanks.cpp) ---
    // A bank is an animation tree whose nodes name what the model can play. Banks are searched in
    // their order, first first; a bank's key is its name without one ".anb", ".cub" or ".dlb".
    // Load and unload flags: 1 the tree, 2 event lists, 4 or 8 root-motion records, 16 hidden
    // from lookups by name. The per-animation data of a bank is shared by every model that loads
    // it. False when a part failed (the rest stays loaded); an empty name answers true.
    bool LoadAnimationBank(const YDBase::YDString& name, uint32_t flags) override;
    bool UnloadAnimationBank(const YDBase::YDString& name, uint32_t flags);
    // An already loaded tree joins the banks under its own name.
    bool AddAnimationBank(const std::shared_ptr<const Animation::AnimationTree>& tree);
    // Every bank's tree and root motion go (last first); their event lists stay.
    bool UnloadAllAnimationBanks();
    // -1 when absent.
    int32_t GetAnimationBankIndex(const YDBase::YDString& name) const;
    // 0 to the front, 2147483647 to the end, another position to that index.
    void MoveAnimationBank(const YDBase::YDString& name, int32_t position) override;
    // Moves `name` right before `other` when it stands after it.
    void MoveAnimationBankBefore(const YDBase::YDString& name, const YDBase::YDString& other);
    // Exchanges the two when `second` stands before `first`.
    void SwapAnimationBankOrder(const YDBase::YDString& first, const YDBase::YDString& second);
    // The key of the first bank searched by name that has the animation; false when none has.
    bool FindBankOfAnimation(const YDBase::YDString& animation, YDBase::YDString& bank) const;
    const Animation::RootMotionRecord* FindMotionData(uint32_t animation) const;
    const AnimEventTable* FindEventData(uint32_t animation) const;
    std::vector<YDBase::YDString> GetBankOrder() const;
    // The kinds a bank holds (flags 1, 2, 4 and 8 as loaded); 0 for a bank not loaded.
    uint32_t GetBankKinds(const YDBase::YDString& name) const;
    // The world's bank calls: a load answering the bank's place in the order (-1 refused), a move
    // next to the bank at such a place, an exchange and a replacement that takes the old place.
    int32_t AddAnimationBank(const YDBase::YDString& name, uint32_t flags) override;
    void MoveAnimationBankNextTo(const YDBase::YDString& name, int32_t handle) override;
    void PutAnimationBankAhead(const YDBase::YDString& ahead, const YDBase::YDString& behind) override;
    void ReplaceAnimationBank(const YDBase::YDString& old, const YDBase::YDString& replacement) override;
    bool HasAnimationSet() const override;
    bool LoadAnimationSet(const YDBase::YDString& fileName) override;
    void AddAnimationSet(const YDBase::YDString& name, uint32_t flags, bool asBase) override;
    void RemoveAnimationSet(const YDBase::YDString& name, uint32_t flags) override;
    YDBase::YDString GetCurrentAnimationSetName() const override { return m_currentBank; }
    // Process-wide shared bank data entries (tests and the memory report).
    static size_t GetSharedBankDataCount();

    // --- playback (AnimBasePlayback.cpp) ---
    // Per animation, through the tree of the bank that holds it (an empty bank: found by name).
    bool PlayAnimationByName(const YDBase::YDString& animation, const YDBase::YDString& bank, float speed,
                             float start, float weight, float rate);
    bool PlayAnimationById(uint32_t animation, float speed, float start, float weight, float rate,
                           const YDBase::YDString& bank, bool anchor);
    bool StopAnimation(const YDBase::YDString& animation, const YDBase::YDString& bank);
    bool StopAnimationById(uint32_t animation);
    void ResetPlayback();
    bool PlayAnimationSet(const std::vector<YDBase::YDString>& animations, float speed, float start);
    bool StopAnimationSet(const std::vector<YDBase::YDString>& animations);
    bool SetAnimationSpeed(const YDBase::YDString& animation, float speed, const YDBase::YDString& bank);
    bool SetAnimationTime(const YDBase::YDString& animation, float seconds, const YDBase::YDString& bank,
                          bool fireEvents);
    // Direction 0 follows the curve out, 1 in.
    bool SetAnimationWeightCurve(const YDBase::YDString& animation, const Animation::TransitionCurve& curve,
                                 int32_t direction, const YDBase::YDString& bank);
    // Rate -1 sets the weight at once; fading a sounding animation to 0 stops its sounds.
    bool FadeAnimation(const YDBase::YDString& animation, float weight, float rate, const YDBase::YDString& bank);
    // The current animation changes to `animation` (by id, or by name with id 0): a transition
    // curve from the table when one is defined for the pair, else weight fades; whole banks
    // cross-fade when the bank changes. A looping animation already current in its bank is not
    // restarted (false).
    bool PlayAnimation(uint32_t animation, float speed, float rate, float start, const YDBase::YDString& name,
                       const YDBase::YDString& bank, bool anchor);
    bool PlayAnimationNamed(const YDBase::YDString& name, float speed, float rate, float start,
                            const YDBase::YDString& bank, bool anchor)
    {
        return PlayAnimation(0, speed, rate, start, name, bank, anchor);
    }
    void RestartAnimation();
    bool FindBankOfAnimationId(uint32_t animation, YDBase::YDString& bank) const override;
    bool HasAnimationById(uint32_t animation, const YDBase::YDString& bank) const;
    bool IsAnimationLooping(uint32_t animation) const;
    // 1 additive, 2 overlay, else 0.
    int32_t GetAnimationBlendKind(uint32_t animation) const;
    float GetAnimationWeight(const YDBase::YDString& animation, const YDBase::YDString& bank) const;
    float GetAnimationWeightById(uint32_t animation, const YDBase::YDString& bank) const;
    int32_t GetAnimationTimeMs(const YDBase::YDString& animation) const;
    int32_t GetAnimationTimeMsById(uint32_t animation) const override;
    // From the root-motion record when a bank has one, else the tree's length; -1000 when nothing
    // knows the animation, 0 for id 0.
    int32_t GetAnimationLengthMs(uint32_t animation) const;
    bool FadeAnimationById(uint32_t animation, float weight, float rate, const YDBase::YDString& bank);
    bool SetAnimationWeightCurveById(uint32_t animation, const Animation::TransitionCurve& curve, int32_t direction,
                                     const YDBase::YDString& bank);
    void FadeInIfStopped(const YDBase::YDString& animation, float rate);
    bool FadeAnimationBankById(uint32_t animation, float weight, float rate);
    bool SetBankWeightCurveById(uint32_t animation, const Animation::TransitionCurve& curve, int32_t direction);
    bool SetAnimationTimeById(uint32_t animation, float seconds) override;
    // Takes the shared table of that name (the same name again loads nothing), then lets go of the
    // one held before.
    void SetTransitionTable(const YDBase::YDString& name) override;
    void ReleaseTransitionTable();
    const Animation::TransitionTable* GetTransitionTable() const { return m_transitionTable; }
    const Animation::TransitionCurve* FindTransition(uint32_t from, uint32_t to, const YDBase::YDString& fromBank,
                                                     const YDBase::YDString& toBank) const;
    void AddAnimationSound(const YDBase::YDString& animation, const YDBase::YDString& event);
    void StopAnimationSounds(const YDBase::YDString& animation);
    size_t GetAnimationSoundCount(const YDBase::YDString& animation) const;
    const YDBase::YDString& GetCurrentAnimationNameRef() const { return m_currentName; }
    const YDBase::YDString& GetCurrentBank() const { return m_currentBank; }
    const YDBase::YDString& GetPreviousBank() const { return m_previousBank; }
    uint32_t GetPreviousAnimation() const { return m_previousAnimation; }
    float GetWeightRate() const { return m_weightRate; }

    // --- the world's playback calls ---
    uint32_t GetBaseAnimation() const override { return m_baseAnimation; }
    void SetBaseAnimation(uint32_t animation) override { m_baseAnimation = animation; }
    // `first` names the animation, `second` its bank; `startNow` anchors the model to its root
    // motion.
    void StartAnimation(uint32_t animation, float speed, float blend, float start, const YDBase::YDString& first,
                        const YDBase::YDString& second, bool startNow) override;
    bool CanPlay(uint32_t animation) const override;
    bool IsLooping(uint32_t animation) const override { return IsAnimationLooping(animation); }
    bool IsPlaying() const override;
    void StopAnimation(uint32_t animation) override { StopAnimationById(animation); }
    bool SetLayerWeight(uint32_t animation, float weight, float rate, const YDBase::YDString& bank) override
    {
        return FadeAnimationById(animation, weight, rate, bank);
    }
    int32_t GetLayerState(uint32_t animation) const override;
    // Plays the animation with its weight; the blend and the tree value are the tree's to read.
    bool StartLayer(uint32_t animation, float speed, float start, float blend, float weight, float value,
                    float fade) override;
    // The shared additive layer (animation 99) that creatures and cutscene actors weigh by slots.
    AnimationLayerWeight& GetLayerWeight() { return m_layerWeight; }
    YDBase::YDString GetCurrentAnimationName() const override { return m_currentName; }
    void OnEventSound(const YDBase::YDString& sound, const YDBase::YDString& eventName) override;
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    int32_t GetStateIndex() const override { return 0; }
    uint32_t GetCurrentAnimation() const override { return m_currentAnimation; }
    float GetCurrentSpeed() const { return m_speed; }
    bool IsHidden() const override { return m_hidden; }

    // --- locomotion: named nodes, clips and one-offs through the same banks and trees ---
    void SetNodeWeight(const YDBase::YDString& node, float weight, float blendTime) override;
    float GetNodeWeight(const YDBase::YDString& node) const override;
    void StartClips(const std::vector<YDBase::YDString>& clips, float weight, float offset) override;
    void StopClips(const std::vector<YDBase::YDString>& clips) override;
    void SetClipRate(const YDBase::YDString& clip, float rate) override;
    void PlayOneOff(uint32_t animation, float rate) override;
    void StopOneOff() override;
    uint32_t GetOneOffAnimation() const override { return m_oneOff; }
    int32_t GetOneOffRemainingMs() const override;
    bool IsPlayingOneOff() const override { return GetOneOffRemainingMs() > 0; }
    bool FindAnimationMotion(uint32_t animation, AnimationMotion& out) const override;
    bool HasAnimation(uint32_t animation) const override { return HasAnimationById(animation, {}); }
    void SwapSetNodes() override { m_setNodesSwapped = !m_setNodesSwapped; }
    bool AreSetNodesSwapped() const { return m_setNodesSwapped; }
    void SetTransitionBlend(float value) override { m_transitionBlend = value; }
    void SetRootMotionScale(float scale) override { m_rootMotionScale = scale; }
    void SetRotationScale(float scale) override { m_rotationScale = scale; }
    float GetRootMotionScale() const { return m_rootMotionScale; }

    // --- hit reactions, holds, attachments, voice and event sounds ---
    HitReaction* GetHitReaction() override { return &m_hitReaction; }
    bool GetAttachmentPosition(int32_t slot, Math::Vector3f& out) const override;
    // Places (or with null, empties) the object held in the attachment slot.
    void SetAttachmentPosition(int32_t slot, const Math::Vector3f* position);
    void ReleaseAnchorParent() override { m_anchored = false; }
    void SetAnchored(bool anchored) { m_anchored = anchored; }
    bool IsAnchored() const { return m_anchored; }

    // --- animation lengths and the weighted (look-at) animations ---
    // A length told to the model stands for the animation's own (models without a bank for it).
    void SetAnimationLength(uint32_t animation, int32_t milliseconds) { m_lengths[animation] = milliseconds; }
    // Milliseconds; 0 for an animation the model does not know.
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

    // --- the character screens' display calls: names, the bank drop, effect layers and the
    // refresh (AnimBaseDisplay.cpp) ---
    bool GetAnimationName(uint32_t animation, YDBase::YDString& name) const override;
    bool RemoveAllAnimationBanks() override { return UnloadAllAnimationBanks(); }
    // Files the effect's model in the layer (made with the flags when new; the flags of a layer
    // that exists stay); it takes the layer's state at once. An effect stands in one layer of one
    // model at a time and leaves it when it is destroyed or filed elsewhere; false when the effect
    // is this model.
    bool AddToEffectLayer(AnimBase& effect, int32_t layer, uint32_t flags);
    void RemoveFromEffectLayer(AnimBase& effect);
    // The effects filed in the layer, in filing order.
    std::vector<AnimBase*> GetEffectLayerModels(int32_t layer) const;
    bool HasEffectLayer(int32_t layer) const override;
    uint32_t GetEffectLayerFlags(int32_t layer) const override;
    bool IsEffectLayerOn(int32_t layer) const override;
    bool SetEffectLayerOn(int32_t layer, bool on) override;
    // While its layer is off the effect's renderable nodes carry the hidden flag.
    bool IsHiddenByEffectLayer() const { return m_hiddenByLayer; }
    void SetRefreshFlag() override { m_refreshPending = true; }
    bool GetRefreshFlag() const override { return m_refreshPending; }
    // The game's view of the node of that name in the object shown now (the head the dialogue's
    // camera looks at, a projectile's hooks): the view finds the node again on every call, so it
    // follows the model through a change of level or object and answers the origin once the
    // node is gone. Null when the object shown now has no such node; views live with the model.
    IModelNode* FindNode(const YDBase::YDString& name) override;

protected:
    explicit AnimBase(uint8_t kind);
    void AddKind(uint8_t bits) { m_kind = static_cast<uint8_t>(m_kind | bits); }
    void SetKind(uint8_t bits) { m_kind = bits; }

private:
    struct BankRecord;
    bool MoveModel(const Math::Vector3f& position, bool teleport);
    void FollowWithVoice(const Math::Vector3f& position);
    // PlayVoice with the emitter to carry the voice (null: the model's own) and the face's level.
    bool Speak(const YDBase::YDString& faceLine, const YDBase::YDString& faceData, const YDBase::YDString& voiceEvent,
               bool lipSync, bool keepCurrent, const YDBase::YDString& soundName, Ydrin::ISoundEmitter* carrier,
               int32_t level);
    void SilenceEvent(const YDBase::YDString& voiceEvent);
    Graphics::IAnimatable* GetAnimatableModel() const;
    // The bank to use for the animation: `bank` when it is in the order, else the one found by
    // name; false when none.
    bool ResolveBank(const YDBase::YDString& animation, const YDBase::YDString& bank, YDBase::YDString& out) const;
    void StopBankAnimations(const YDBase::YDString& name);
    void AnchorToMotion(uint32_t animation);
    bool FindSetBank(const std::vector<YDBase::YDString>& animations, YDBase::YDString& bank,
                     YDBase::YDDynArray<YDBase::YDString>& names) const;
    void UnloadEveryBank();
    // Banks loaded before the model had an object add their trees to the object that comes.
    void AddWaitingBankTrees();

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
    // What a model builder set on the model (its request, head morph and tints).
    std::unique_ptr<ModelBuildRecord> m_buildRecord;
    // A background load told through the ready callback once it shows.
    bool m_readyPending = false;
    bool m_released = false;

    // The bank state, under m_lock.
    std::vector<YDBase::YDString> m_bankOrder;
    std::map<std::u16string, std::unique_ptr<BankRecord>> m_banks;
    Animation::TransitionTable* m_transitionTable = nullptr;
    std::multimap<std::u16string, YDBase::YDString> m_animationSounds;
    // The animation whose root motion the model follows now (0: none), and that motion.
    uint32_t m_anchoredAnimation = 0;
    std::unique_ptr<IAlignedAnimation> m_alignedMotion;

    // The playback state.
    YDBase::YDString m_currentName;
    uint32_t m_previousAnimation = 0;
    YDBase::YDString m_currentBank;
    YDBase::YDString m_previousBank;
    float m_weightRate = 0.0f;
    uint32_t m_oneOff = 0;
    YDBase::YDString m_oneOffBank;
    bool m_setNodesSwapped = false;
    float m_transitionBlend = 0.0f;
    float m_rootMotionScale = 1.0f;
    float m_rotationScale = 1.0f;

    uint32_t m_baseAnimation = 1;
    uint32_t m_currentAnimation = 0;
    float m_speed = 0.0f;
    bool m_hidden = false;
    HitReaction m_hitReaction;
    std::map<int32_t, Math::Vector3f> m_attachments;
    bool m_anchored = false;
    YDBase::YDString m_loadedName;
    std::map<uint32_t, int32_t> m_lengths;
    std::map<uint32_t, BlendAnimation> m_blendAnimations;
    AnimationLayerWeight m_layerWeight{this, SharedLayerAnimation};

    // The display state (AnimBaseDisplay.cpp).
    struct EffectLayer
    {
        uint32_t flags = 0;
        bool on = true;
        std::vector<AnimBase*> effects;
    };
    // Brings the drawn state up to date with what the model was told, once an object shows.
    void ApplyRefresh();
    // The colour and the model vector go to the object again, changed or not.
    void ReapplyStoredLook();
    // Hides or shows every renderable node of the object shown now.
    void ApplyLayerHiding();
    void DetachEffectLayers();
    std::map<int32_t, EffectLayer> m_effectLayers;
    // The model whose layer this one is filed in (null: none), and its layer.
    AnimBase* m_effectHost = nullptr;
    int32_t m_effectHostLayer = 0;
    bool m_hiddenByLayer = false;
    bool m_refreshPending = false;
    std::vector<std::unique_ptr<IModelNode>> m_nodeViews;
    // Where the model was sent and how it was turned while it had no object yet.
    Math::Vector3f m_waitingPosition;
    Math::Vector3f m_waitingFacing;
    bool m_placementWaits = false;
    bool m_facingWaits = false;
    bool m_waitingFacingPitch = false;
};

// The wielding kinds hold two weapon models, in slots 3 and 4, each in a model set of its own that
// follows the owner's detail level. Every weapon is a renderable object hung on a node of the
// body; the body's appearance, scene and level calls reach the weapons too, slot 3 before slot 4.
// The head and parts kinds add only their kind bits. Each destructor lets go of the model through
// its own class's release (no virtual call while destroying); after the first that is a no-op.
class AnimBaseWield : public AnimBase
{
public:
    static constexpr int32_t FirstWeaponSlot = 3;
    static constexpr int32_t SecondWeaponSlot = 4;
    // Rules tables and columns of weapon placement: the attachment-point table names the node and
    // asks for a forward offset; the appearance table gives a base offset per weapon type and the
    // base-item table two more per item.
    static constexpr int32_t AttachmentPointTable = 91;
    static constexpr int32_t WeaponTypeTable = 2;
    static constexpr int32_t OffsetItemTable = 6;
    static constexpr uint32_t AttachNodeColumn = 0x90028895u;
    static constexpr uint32_t OffsetColumn = 0x15A045B8u;
    // The offset mode whose base offset is shortened to a fifth.
    static constexpr int32_t ShortOffsetMode = 2;
    static constexpr float FirstItemDefaultOffset = 0.02f;

    AnimBaseWield();
    ~AnimBaseWield() override;

    // --- weapons (index 3 or 4; anything else answers false or does nothing) ---
    Graphics::IBaseObject* GetHandAttachment(int32_t index) const;
    // The item row of the attachment point the weapon hangs at; -1 while it hangs nowhere.
    int32_t GetWeaponItemRow(int32_t index) const;
    AnimModelSet* GetWeaponSet(int32_t index) const;
    // Loads the weapon at once into the slot, puts it into the owner's scene with the default
    // gore and the owner's colour; the slot hangs nowhere afterwards.
    bool LoadWeaponModel(const YDBase::YDString& name, int32_t index, int32_t value1, int32_t value2, int32_t value3);
    // Hangs the slot's weapon on the body's node that the attachment point names, pushed along the
    // model's facing by the offsets of the rules tables.
    bool AttachWeapon(int32_t index, int32_t itemRow, int32_t weaponType, int32_t offsetMode, int32_t firstItemRow,
                      int32_t secondItemRow);
    bool DetachWeapon(int32_t index);
    // Detaches both weapons and frees their model sets.
    void ReleaseWeapons();
    bool ApplyWeaponTints(const TintRecord& tint, int32_t index);
    bool SetWeaponHeraldry(int32_t index, const YDBase::YDString& texture);
    void SetWeaponTrails(bool on) override;
    virtual void DetachWeaponsFromScene();

    // --- the body's calls reach the weapons ---
    using AnimBase::AttachToScene;
    void AttachToScene(Graphics::ISceneInstance* scene) override;
    void DetachFromScene() override;
    void ReleaseModel() override;
    bool FadeOpacity(float opacity, bool keep) override;
    void SetColour(const Math::Vector3f& rgb, bool force) override;
    void SetAlpha(float alpha) override;
    void SetModelVector(const Math::Vector4f& value) override;
    int32_t QueryPhysicsLink() override;
    bool SetNodeSwitch(uint8_t value) override;
    void SetModelState(int32_t value) override;
    void PollModelLoadsOnce() override;
    bool SetDetailLevel(int32_t level, bool async) override;
    void DropCachedLevel(int32_t level) override;
    void SetModelFlags(uint32_t bits) override;
    void ClearModelFlags(uint32_t bits) override;
    void SetLevelKept(int32_t level, bool keep, bool async) override;

    // --- the creature's weapon parts (3 and 4) ---
    int32_t LoadPartMesh(int32_t part, const YDBase::YDString& name, IModelPartLoader* loader,
                         int32_t argument) override;
    void ApplyPartTint(int32_t part, const TintRecord& tint) override { ApplyWeaponTints(tint, part); }
    bool AttachWeaponPart(int32_t part, int32_t point, int32_t appearanceType, uint8_t typeFlag,
                          int32_t firstPartBaseItem, int32_t partBaseItem) override
    {
        return AttachWeapon(part, point, appearanceType, typeFlag, firstPartBaseItem, partBaseItem);
    }
    // Takes the weapon off the body and lets go of its model.
    void ClearWeaponPart(int32_t part) override;

    // --- the world's view of the weapons (slots 3 and 4; the body has no parts of its own) ---
    // The first material of the weapon's mesh nodes; null for an empty slot or any other part.
    IMaterialInstance* GetPartMaterial(int32_t part) override;
    std::vector<IMaterialInstance*> GetAttachedMaterials(int32_t slot) override;
    // The model of the weapon while the slot holds one; it stays the owner's and lives as long.
    IAnimatedModel* GetAttachmentModel(int32_t slot) override;
    // The name the slot's weapon was loaded by; empty while it holds none.
    YDBase::YDString GetWeaponName(int32_t index) const;
    // A weapon attached while the body still builds hangs on it once the body shows.
    void OnBodySwapped(int32_t swapKind) override;
    bool HasPendingAttachment(int32_t index) const;

protected:
    explicit AnimBaseWield(uint8_t bits) : AnimBaseWield() { AddKind(bits); }

private:
    static bool IsWeaponSlot(int32_t index) { return index == FirstWeaponSlot || index == SecondWeaponSlot; }
    // The weapon objects that exist, slot 3 first.
    std::vector<Graphics::IBaseObject*> WeaponObjects() const;

    std::array<std::unique_ptr<AnimModelSet>, 2> m_weaponSets;
    std::array<int32_t, 2> m_weaponItemRows{-1, -1};
    std::array<YDBase::YDString, 2> m_weaponNames;
    struct PendingAttachment
    {
        bool pending = false;
        int32_t itemRow = -1;
        int32_t weaponType = 0;
        int32_t offsetMode = 0;
        int32_t firstItemRow = 0;
        int32_t secondItemRow = 0;
    };
    std::array<PendingAttachment, 2> m_pendingAttachments;
    std::array<std::unique_ptr<IAnimatedModel>, 2> m_weaponModels;
};

class AnimBaseHead : public AnimBaseWield
{
public:
    AnimBaseHead() : AnimBaseWield(KindHead) {}
    ~AnimBaseHead() override { AnimBaseWield::ReleaseModel(); }

protected:
    explicit AnimBaseHead(uint8_t bits) : AnimBaseHead() { AddKind(bits); }
};

class AnimBaseParts final : public AnimBaseHead
{
public:
    AnimBaseParts() : AnimBaseHead(KindParts) {}
    ~AnimBaseParts() override { AnimBaseWield::ReleaseModel(); }
};

class AnimBaseVFX final : public AnimBase
{
public:
    AnimBaseVFX() : AnimBase(KindBase) { SetKind(KindVisualEffect); }
};
