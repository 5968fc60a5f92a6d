#pragma once
// YD::Cutscene::Actor: one actor of a cutscene, read from its struct (list 5200), with its actions
// in file order. It stands for a world object of the area (bound by script, by tag or by the
// conversation) or for a model made for the cutscene alone, and every timeline sub-step it runs
// its actions in their windows, blends its poses, applies the motion its actions contributed and
// turns toward its dependency.

#include "story/cutscene/Cutscene.h"

#include <vector>

class HeadTrackingController;
namespace Ydrin
{
class ISoundEmitter;
}

namespace YD
{
class Cutscene::Actor
{
public:
    class Action;
    class ActionPlayAnimation;
    class ActionMakeActiveCamera;
    class ActionCameraFOV;
    class ActionMoveSpline;
    class ActionRotate;
    class ActionFrameBufferEffect;
    class ActionShake;
    class ActionSpeakLine;
    class ActionJumpToCamera;
    class ActionJumpToPlace;
    class ActionLinkToActor;
    class ActionHeadtracking;
    class ActionSound;
    class ActionChangeVisibility;
    class ActionLightRadius;
    class ActionLightIntensity;
    class ActionLightColor;
    class ActionTogglePhysics;
    class ActionSnapToWalkmesh;
    class ActionOrientationFollowsCurve;
    class ActionDrawWeapon;
    class ActionPlayMovie;
    class ActionAutoAdjustHeight;
    class ActionAnimateFace;
    class ActionSetGore;
    class ActionSetFog;
    class ActionSkipMarker;

    // Action type ids the actor itself looks at.
    static constexpr uint8_t PlayAnimationType = 4;
    static constexpr uint8_t JumpToPlaceType = 25;
    static constexpr uint8_t HeadtrackingType = 28;

    // The appearance table and the columns the actor reads of it.
    static constexpr int32_t AppearanceTable = 2;
    static constexpr uint32_t KeepsPoseColumn = 0x469E64C4u;
    static constexpr uint32_t AnimationSetColumn = 0x4375DAC6u;

    // The actor struct's labels.
    static constexpr uint32_t NameLabel = 2;
    static constexpr uint32_t IdLabel = 5201;
    static constexpr uint32_t ModelLabel = 5202;
    static constexpr uint32_t ActionsLabel = 5206;
    static constexpr uint32_t AppearanceLabel = 5208;
    static constexpr uint32_t DependencyLabel = 5209;
    static constexpr uint32_t PoseLabel = 5211;
    static constexpr uint32_t PoseRateLabel = 5212;
    static constexpr uint32_t PoseCheckLabel = 5213;
    static constexpr uint32_t BasePositionLabel = 5214;
    static constexpr uint32_t BaseRotationLabel = 5215;
    static constexpr uint32_t TagLabel = 5216;
    static constexpr uint32_t PartMaskLabel = 5217;
    static constexpr uint32_t PoseStartLabel = 5218;
    static constexpr uint32_t PreviousPoseLabel = 5219;
    static constexpr uint32_t Unused5220Label = 5220;
    static constexpr uint32_t EndPositionLabel = 5221;
    static constexpr uint32_t EndRotationLabel = 5222;
    static constexpr uint32_t CameraLabel = 5223;
    static constexpr uint32_t RenderChannelLabel = 5224;
    static constexpr uint32_t ParticipantValueLabel = 5225;
    static constexpr uint32_t ScaleLabel = 5226;
    static constexpr uint32_t AttachToLabel = 5640;

    // The placeholder model of an actor bound to nothing.
    static constexpr const char16_t* PlaceholderModel = u"tools_null";

    // The phases at which the actor runs its own steps between actions.
    static constexpr int32_t PoseStepPhase = 20;
    static constexpr int32_t TurnStepPhase = 50;
    static constexpr int32_t LastPhase = 0x7FFFFFFF;
    // An action runs this far outside its window.
    static constexpr float WindowSlack = 0.0001f;

    // One animation layer started by an action, stopped when the time leaves its window.
    struct AnimationEntry
    {
        YDBase::YDString name;
        float start = 0.0f;
        float end = 0.0f;
        Action* owner = nullptr;
    };

    // A motion contribution of an action (root motion of an animation).
    struct Motion
    {
        float weight = 0.0f;
        Math::Vector3f offset{0.0f, 0.0f, 0.0f};
        Math::Quaternion rotation;
        uint32_t flags = 0;
    };

    Actor(const GFF4StructView& record, Cutscene* cutscene);
    ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // Builds the action of the record; null for a type id no kind has.
    static Action* CreateAction(const GFF4StructView& record, Actor* owner);
    void AddAction(const GFF4StructView& record);
    // Takes the action over, appended after the others.
    void AddAction(Action* action);
    void RemoveActionAt(size_t index);

    // --- run time ---
    // True when it prepared the actor in this call.
    bool Prepare();
    void ApplyPoseOverride();
    void UpdatePoseNames();
    void UpdateActions(float step, float time, bool media);
    void RunPhaseSteps(int32_t previous, int32_t phase, float time);
    void UpdatePose(float time);
    void Reset();
    void StopActions();
    void CollectDependencies(std::vector<Actor*>& actors);
    // Every action start and end, and the end of the pose transition, within [from, to], each
    // time once.
    void CollectEventTimes(float from, float to, std::vector<float>& times) const;
    // The area's room at the actor's position handed to its model; the room id kept.
    void AttachToArea();
    int32_t GetRoomId() const { return m_roomId; }
    // The timeline's per-step bookkeeping: the moved flag cleared and the position kept.
    void BeginTimelineStep();
    const Math::Vector3f& GetStepStartPosition() const { return m_stepStartPosition; }
    // Moves the point's height onto the highest ground below it (a near search, then a far one);
    // false, with the point unchanged, when no ground is found.
    bool FindGroundHeight(Math::Vector3f& point) const;
    bool ProbeGround(Math::Vector3f& point, float range) const;
    // The stage place's position, (0, 0, 0) when the stage has none of that name.
    Math::Vector3f GetPlacePosition(const YDBase::YDString& place) const;
    void AddWeightedMotion(float weight, const Math::Vector3f& offset, const Math::Quaternion& rotation);
    void AddDirectMotion(float weight, const Math::Vector3f& offset, const Math::Quaternion& rotation, uint32_t flags);
    void ApplyDirectMotion();
    void ApplyWeightedMotion();
    void LoadAnimationSet(const YDBase::YDString& name);
    void LoadAppearanceAnimationSet();
    // Takes the model of a bound placeable over as the actor's own.
    void TakeOverModel(IAnimatedModel* model);
    // Lets the child's model go from the parent's.
    static void Detach(Cutscene& cutscene, int32_t parentId, int32_t childId);

    // --- animation layers: the bound creature's model, else the own model, else the appearance model ---
    void PlayAnimationLayer(bool& started, const YDBase::YDString& name, float time, float weight);
    void StopAnimation(const YDBase::YDString& name);
    // Shows or hides the actor: a parent's model by its own flag, a bound object through the
    // game, a model of the cutscene by taking it out of the scene and back.
    void SetVisible(bool visible);
    // The bound object's visibility as it was before the cutscene first changed it; true for an
    // actor bound to nothing.
    bool GetObjectOwnVisibility() const;
    bool HasAnimationEntry(const YDBase::YDString& name) const;
    // Added unless an equal entry is there.
    void AddAnimationEntry(const AnimationEntry& entry);
    // Stops every entry whose window does not hold the time, takes back its action's direct root
    // motion and drops it.
    void DropFinishedAnimations(float time);
    // The rotations of the flagged direct motions that replace the weight (negative weight), in
    // order; the frame root motion is turned into.
    Math::Quaternion GetRotationOffset() const;

    // --- transforms ---
    Math::Vector3f GetPosition() const { return m_position; }
    bool SetPosition(const Math::Vector3f& point, bool storeAsInitial);
    Math::Quaternion GetRotation() const { return m_rotation; }
    void SetRotation(const Math::Quaternion& rotation, bool storeAsInitial);
    Math::Vector3f GetLocalPosition() const;
    bool SetLocalPosition(const Math::Vector3f& point, bool storeAsInitial = false);
    Math::Quaternion GetLocalRotation() const;
    void SetLocalRotation(const Math::Quaternion& rotation, bool storeAsInitial = false);
    const Math::Vector3f& GetInitialPosition() const { return m_initialPosition; }
    float GetFieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
    const Math::Vector3f& GetLinearVelocity() const { return m_linearVelocity; }
    void SetLinearVelocity(const Math::Vector3f& velocity) { m_linearVelocity = velocity; }
    bool HasMoved() const { return m_moved; }
    ObjectId GetGameObject() const;
    // The model the actor moves and animates: the bound creature's, the own or the appearance model.
    IAnimatedModel* GetAnimatedModel() const;
    float GetHeight() const;

    // --- fields ---
    const YDBase::YDString& GetName() const { return m_name; }
    int32_t GetId() const { return m_id; }
    bool IsCamera() const { return m_camera; }
    const YDBase::YDString& GetModelName() const { return m_modelName; }
    void SetModelName(const YDBase::YDString& name) { m_modelName = name; }
    const YDBase::YDString& GetTag() const { return m_tag; }
    const YDBase::YDString& GetAppearanceName() const { return m_appearanceName; }
    int32_t GetDependencyId() const { return m_dependencyId; }
    const Math::Vector3f& GetEndPosition() const { return m_endPosition; }
    const Math::Quaternion& GetEndRotation() const { return m_endRotation; }
    const Math::Vector3f& GetMotionBasePosition() const { return m_motionBasePosition; }
    const Math::Quaternion& GetMotionBaseRotation() const { return m_motionBaseRotation; }
    uint8_t GetPartMask() const { return m_partMask; }
    int32_t GetPose() const { return m_pose; }
    int32_t GetPreviousPose() const { return m_previousPose; }
    bool HasPose() const { return m_hasPose; }
    float GetPoseRate() const { return m_poseRate; }
    float GetPoseStart() const { return m_poseStart; }
    const YDBase::YDString& GetPoseName() const { return m_poseName; }
    const YDBase::YDString& GetPreviousPoseName() const { return m_previousPoseName; }
    const YDBase::YDString& GetTransitionName() const { return m_transitionName; }
    float GetTransitionLength() const { return m_transitionLength; }
    const YDBase::YDString& GetAnimationSetName() const { return m_animationSetName; }
    bool IsPoseOverridden() const { return m_poseOverridden; }
    int32_t GetRenderChannel() const { return m_renderChannel; }
    int32_t GetAttachToId() const { return m_attachToId; }
    bool IsAttached() const { return m_attached; }
    const std::vector<int32_t>& GetAttachedIds() const { return m_attachedIds; }
    float GetScale() const { return m_scale; }
    bool IsPrepared() const { return m_prepared; }
    bool IsBound() const { return m_bound; }
    ObjectId GetBoundObject() const { return m_boundObject; }
    ObjectId GetPlaceable() const { return m_placeable; }
    uint16_t GetAppearanceId() const { return m_appearanceId; }
    CutsceneBinding* GetBinding() const { return m_binding; }
    IAnimatedModel* GetOwnModel() const { return m_ownModel.get(); }
    IAnimatedModel* GetAppearanceModel() const { return m_appearanceModel.get(); }
    const std::vector<Action*>& GetActions() const { return m_actions; }
    const std::vector<AnimationEntry>& GetAnimationEntries() const { return m_animationEntries; }
    Cutscene* GetCutscene() const { return m_cutscene; }
    // The weight other animation layers took in this sub-step.
    void AddOtherLayerWeight(float weight) { m_otherLayerWeight += weight; }

    // --- look and sound ---
    // The bound creature's own look controller, else the one made for the actor's model; null
    // when there is neither.
    HeadTrackingController* GetLookController() const;
    // Hands the look target to the controller (refreshed, marked and reset by this sub-step's
    // flags).
    void UpdateLook(float time);
    // The model's look point and rotation with its extra rotation; the actor's own position and
    // rotation without a model.
    void GetLookTarget(Math::Vector3f& position, Math::Quaternion& rotation, Math::Quaternion& extra) const;
    // Raises the three look flags of this sub-step (refresh, marked, reset).
    void RaiseLookFlags();
    // The look controller was stepped in this sub-step.
    void SetLookStepped() { m_lookStepped = true; }
    bool WasLookStepped() const { return m_lookStepped; }
    // The actor's emitter, following its position and rotation; null without an audio output.
    Ydrin::ISoundEmitter* GetSoundEmitter() const { return m_soundEmitter.get(); }
    const Math::Vector3f& GetTrackedPoint() const { return m_trackedPoint; }

    // Set by the cutscene's binding.
    void BindObject(ObjectId object, CutsceneBinding* binding);
    void BindPlaceable(ObjectId placeable, CutsceneBinding* binding, IAnimatedModel* model);

private:
    struct Layer
    {
        bool started = false;
    };

    // Where a bound object's own model ends and the actor's begin: a creature's animated model
    // only while it still exists.
    IAnimatedModel* BoundCreatureModel() const;
    void TurnTowardDependency(float time);
    void FadeConversationCamera(float time);
    void AttachToParent();
    bool AttachmentLoops() const;
    void RefuseAttachment();
    void SetRotationLocal(const Math::Quaternion& rotation, bool storeAsInitial);

    Cutscene* m_cutscene;
    YDBase::YDString m_name;
    int32_t m_id = -1;
    int32_t m_roomId = -1;
    bool m_camera = false;
    YDBase::YDString m_modelName;
    YDBase::YDString m_tag;
    uint8_t m_unused5220 = 0;
    float m_fieldOfView = 0.0f;
    Math::Vector3f m_linearVelocity{0.0f, 0.0f, 0.0f};
    int32_t m_dependencyId = -1;
    Actor* m_dependency = nullptr;
    bool m_dependencyLooked = false;
    Math::Vector3f m_initialPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_initialRotation;
    Math::Vector3f m_position{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_rotation;
    Math::Vector3f m_stepStartPosition{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_motionBasePosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_motionBaseRotation;
    Math::Vector3f m_endPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_endRotation;
    bool m_moved = false;
    Math::Vector3f m_stepOffset{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_stepRotation;
    std::unique_ptr<IAnimatedModel> m_ownModel;
    // A placeable's model that the actor drives without owning it.
    IAnimatedModel* m_takenModel = nullptr;
    bool m_lookRefresh = false;
    bool m_lookMarked = false;
    bool m_lookReset = false;
    bool m_lookStepped = false;
    // The extra rotation of the model's look point was handed to the controller last time.
    bool m_extraInUse = false;
    std::unique_ptr<HeadTrackingController> m_lookController;
    std::unique_ptr<Ydrin::ISoundEmitter> m_soundEmitter;
    Math::Quaternion m_emitterRotation;
    bool m_prepared = false;
    // The actor's own model was taken out of the scene by a visibility action.
    bool m_hiddenFromScene = false;
    bool m_objectVisibilitySaved = false;
    bool m_objectOwnVisibility = true;
    bool m_bound = false;
    ObjectId m_placeable = InvalidObjectId;
    ObjectId m_boundObject = InvalidObjectId;
    YDBase::YDString m_appearanceName;
    std::unique_ptr<IAnimatedModel> m_appearanceModel;
    uint16_t m_appearanceId = 0xFFFF;
    Math::Vector3f m_trackedPoint{0.0f, 0.0f, 0.0f};
    bool m_trackedChanged = false;
    bool m_hasPose = false;
    bool m_poseCheck = true;
    int32_t m_pose = -1;
    int32_t m_previousPose = -1;
    YDBase::YDString m_animationSetName;
    YDBase::YDString m_poseName;
    YDBase::YDString m_previousPoseName;
    YDBase::YDString m_transitionName;
    float m_previousPoseOffset = 0.0f;
    float m_transitionLength = 0.0f;
    float m_poseRate = 1.0f;
    float m_poseStart = 0.0f;
    Layer m_poseLayer;
    Layer m_transitionLayer;
    Layer m_previousPoseLayer;
    bool m_poseOverridden = false;
    float m_otherLayerWeight = 0.0f;
    int32_t m_renderChannel = 0;
    int32_t m_participantValue = -1;
    uint8_t m_partMask = 0xFF;
    CutsceneBinding* m_binding = nullptr;
    std::vector<int32_t> m_attachedIds;
    int32_t m_attachToId = -1;
    bool m_attached = false;
    float m_scale = 1.0f;
    int32_t m_roomIndex = -2;
    std::vector<Action*> m_actions;
    std::vector<AnimationEntry> m_animationEntries;
    std::vector<Motion> m_weightedMotion;
    std::vector<Motion> m_directMotion;

public:
    // --- what the light, physics and animation-event kinds reach (CutsceneWorldActions.cpp) ---
    // The light nodes of the actor's own model; an actor without one (a bound object drives the
    // object's model) is not affected.
    void SetLightRadius(float radius);
    void SetLightIntensity(float intensity);
    void SetLightColor(const Math::Vector4f& colour);
    // The physics switch of the model the actor moves.
    void SetPhysicsEnabled(bool on);
    // A bound object dispatches its pending animation events while the cutscene's animation
    // switch is set.
    void ProcessAnimationEvents();
};
}
