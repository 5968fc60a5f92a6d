#pragma once
// YD::Cutscene::Actor::Action: one timed action of a cutscene actor, read from its record in the
// cutscene document (type 5300, window 5301 to 5302, curves 5303, phase 5304), and the 27 kinds
// that the factory builds by type id. A kind reads its own fields after the base's; the base's
// operations do nothing, and each kind replaces those it needs.

#include "story/cutscene/CutsceneActor.h"

#include "resources/tlk/TlkString.h"

#include <memory>
#include <vector>

class IModelNode;

namespace YD
{
class Cutscene::Actor::Action
{
public:
    static constexpr uint32_t TypeLabel = 5300;
    static constexpr uint32_t StartLabel = 5301;
    static constexpr uint32_t EndLabel = 5302;
    static constexpr uint32_t CurvesLabel = 5303;
    static constexpr uint32_t PhaseLabel = 5304;
    static constexpr uint8_t DefaultPhase = 255;

    Action(const GFF4StructView& record, Actor* owner);
    virtual ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    virtual void Run(float /*frameTime*/, float /*localTime*/) {}
    virtual void Reset() {}
    virtual void Stop() {}
    virtual void SetPaused(bool /*paused*/) {}
    virtual void CollectDependencies(std::vector<Actor*>& /*actors*/) {}
    virtual bool IsMedia() const { return false; }
    virtual bool NeedsFrameSteps() const { return false; }
    virtual void Prepare() {}

    // Curve `index` at cutscene time start + localTime; 0 for an index the action does not have.
    float EvaluateCurve(uint32_t index, float localTime) const;
    // The step that opens the window: media that did not start in it stay silent for the rest
    // of their window (a skip into it starts nothing).
    static bool IsFirstStep(float frameTime, float localTime)
    {
        return localTime < 0.001f && localTime - frameTime <= 0.0f;
    }
    uint32_t GetCurveCount() const { return static_cast<uint32_t>(curves.size()); }

    float start = 0.0f;
    float end = 0.0f;
    uint8_t type = 0;
    uint8_t phase = DefaultPhase;
    Actor* owner = nullptr;
    bool firstRun = true;
    std::vector<Curve*> curves;
};

// --- the kinds ---
// Their behaviour lives with the playback of each kind; here they read their fields.

class Cutscene::Actor::ActionPlayAnimation final : public Action
{
public:
    // The time curve's samples per second.
    static constexpr float TimeCurveStep = 0.033333f;

    ActionPlayAnimation(const GFF4StructView& record, Actor* owner);
    ~ActionPlayAnimation() override;
    void Run(float frameTime, float localTime) override;
    void Reset() override { finalMotionDone = false; }
    // The animation time at the local time: rate and offset, or the time curve when it has a scale.
    float AnimationTime(float localTime) const;
    // Takes back the root motion this action applied directly (its entry was dropped).
    void UndoRootMotion();
    // Keys in the document's lists; a list that does not hold one whole key counts none.
    uint32_t GetTranslationKeyCount() const { return translationKeys.GetCount() / 4; }
    uint32_t GetRotationKeyCount() const { return rotationKeys.GetCount() / 5; }
    uint32_t GetTimeCurveCount() const { return timeCurve.GetCount(); }

    YDBase::YDString animationName;
    YDBase::YDString resourceName;
    float rate = 0.0f;
    float timeOffset = 0.0f;
    bool resourceFlag = false;
    float timeCurveScale = 0.0f;
    std::vector<double> eventTimes;
    std::vector<YDBase::YDString> eventNames;
    bool rootMotion = false;
    bool weightedMotion = false;
    bool motionAtEnd = false;
    bool finalMotionFlag = false;
    bool finalMotionDone = false;
    Math::Vector3f motionOffset{0.0f, 0.0f, 0.0f};
    Math::Quaternion motionRotation;
    // Read in place from the cutscene document; the views clamp their counts to its bytes.
    GFF4ListView translationKeys;
    GFF4ListView rotationKeys;
    GFF4ListView timeCurve;

private:
    float ListFloat(const GFF4ListView& list, uint32_t index) const;
    void LookUpResource();
    // The layer, its weight and time, and the root motion of one run.
    void RunLayer(float localTime);
    void ReadEvents(const GFF4StructView& root);
    void FireEvents(float frameTime, float animationTime);
    void SampleMotion(float localTime, Math::Vector3f& offset, Math::Quaternion& rotation) const;
    Math::Vector3f ToActorFrame(const Math::Vector3f& offset) const;
};

class Cutscene::Actor::ActionMakeActiveCamera final : public Action
{
public:
    ActionMakeActiveCamera(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    int32_t cameraActorId = -1;
};

class Cutscene::Actor::ActionCameraFOV final : public Action
{
public:
    using Action::Action;
    void Run(float frameTime, float localTime) override;
};

class Cutscene::Actor::ActionMoveSpline final : public Action
{
public:
    using Action::Action;
    void Run(float frameTime, float localTime) override;
};

class Cutscene::Actor::ActionRotate final : public Action
{
public:
    using Action::Action;
    void Run(float frameTime, float localTime) override;
};

class Cutscene::Actor::ActionFrameBufferEffect final : public Action
{
public:
    static constexpr int8_t NoCurve = -1;
    // A float resource of the effect, with its value when no curve drives it.
    struct FloatParameterBinding
    {
        int32_t resource = -1;
        float value = 0.0f;
        int8_t curve = NoCurve;
    };
    // A vector resource: each component its value and curve.
    struct VectorParameterBinding
    {
        int32_t resource = -1;
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int8_t curves[4] = {0, 0, 0, 0};
    };

    ActionFrameBufferEffect(const GFF4StructView& record, Actor* owner);
    ~ActionFrameBufferEffect() override;
    void Run(float frameTime, float localTime) override;
    void Reset() override;
    // The record's curve index as a binding keeps it: 255 and every index the action has no curve
    // for mean none, and the stored value is used.
    int8_t CurveIndex(uint8_t recordIndex) const;

    std::unique_ptr<EffectNode> effectNode;
    int32_t timeResource = -1;
    int32_t timeResourceKind = 0;
    bool active = false;
    std::vector<FloatParameterBinding> floatParameters;
    std::vector<VectorParameterBinding> vectorParameters;

private:
    float Value(int8_t curve, float stored, float localTime) const;
};

class Cutscene::Actor::ActionShake final : public Action
{
public:
    static constexpr uint8_t RotationShake = 1;
    static constexpr uint8_t PositionShake = 2;
    // Longer windows would hold millions of samples; content never shakes that long.
    static constexpr float MaxWindowSeconds = 3600.0f;
    ActionShake(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    // The sample index of the local time; -1 beyond the samples.
    int32_t SampleIndex(float localTime) const;
    int32_t GetSampleCount() const { return sampleCount; }
    uint8_t shakeKind = 0;
    int32_t seed = 0;
    float frequency = 0.0f;
    uint8_t noiseType = 0;
    bool smooth = false;
    float roughness = 0.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    // One signal per curve, each scaled by its curve as the envelope.
    std::vector<std::unique_ptr<float[]>> samples;
    int32_t sampleCount = 0;
};

class Cutscene::Actor::ActionSpeakLine final : public Action
{
public:
    ActionSpeakLine(const GFF4StructView& record, Actor* owner);
    ~ActionSpeakLine() override;
    void Run(float frameTime, float localTime) override;
    void Stop() override;
    bool IsMedia() const override { return true; }

    YDBase::YDString faceAnimationName;
    YDBase::YDString voiceOverName;
    bool started = false;
    bool speaking = false;
    bool voiceSeenPlaying = false;
    std::unique_ptr<Ydrin::ISoundInstance> voice;
    uint8_t faceMode = 0;
    bool noVoice = false;
    TlkString lineText;

private:
    bool faceSetReady = false;
};

class Cutscene::Actor::ActionJumpToCamera final : public Action
{
public:
    ActionJumpToCamera(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    YDBase::YDString cameraName;
    bool lookUpName = false;
    bool useAnchorPlace = false;
    bool resolved = false;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Quaternion rotation;
    float fieldOfView = 60.0f;

private:
    void Resolve();
    float GroundOffset(const YDBase::YDString& place) const;
};

class Cutscene::Actor::ActionJumpToPlace final : public Action
{
public:
    static constexpr uint32_t PlaceLabel = 1;
    static constexpr uint32_t FacePlaceLabel = 5580;
    ActionJumpToPlace(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    // One starting at once stands its actor on the place before the first frame.
    void Prepare() override;
    YDBase::YDString placeName;
    YDBase::YDString facePlaceName;
    bool resolved = false;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Quaternion rotation;
};

class Cutscene::Actor::ActionLinkToActor final : public Action
{
public:
    // The attachment table and its column of node names.
    static constexpr int32_t AttachmentTable = 91;
    static constexpr uint32_t AttachmentNodeColumn = 0x90028895u;

    ActionLinkToActor(const GFF4StructView& record, Actor* owner);
    ~ActionLinkToActor() override;
    void Run(float frameTime, float localTime) override;
    void Reset() override;
    void CollectDependencies(std::vector<Actor*>& actors) override;

    int32_t targetActorId = 0;
    YDBase::YDString nodeName;
    bool keepOffset = false;
    bool nodeFromModel = false;
    int32_t nodeIndex = 0;

private:
    // The target, unless it is the actor itself: a model is never hung under its own skeleton.
    Actor* Target() const;
    void FindNodeName(Actor& target);
    IModelNode* FindTargetNode(Actor& target) const;
    void Detach();
    bool nodeLookedUp = false;
};

class Cutscene::Actor::ActionHeadtracking final : public Action
{
public:
    static constexpr uint32_t TargetLabel = 5620;
    // The steps one run may take: a second at the highest frame rate a cutscene may have. A head
    // further behind than that (a window that opens long before the cutscene's start, a skip)
    // turns from where it is rather than replaying every frame it missed.
    static constexpr int32_t MaxStepsPerRun = 1000;
    ActionHeadtracking(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    void Reset() override { stepTime = 0.0f; }
    bool NeedsFrameSteps() const override { return true; }
    int32_t targetActorId = -1;
    float speed = 1.0f;
    bool refreshLook = false;
    bool enabled = false;
    float stepTime = 0.0f;
};

class Cutscene::Actor::ActionSound final : public Action
{
public:
    ActionSound(const GFF4StructView& record, Actor* owner);
    ~ActionSound() override;
    void Run(float frameTime, float localTime) override;
    void Stop() override;
    bool IsMedia() const override { return true; }

    std::unique_ptr<Ydrin::ISoundInstance> sound;
    YDBase::YDString eventName;
    bool started = false;
};

class Cutscene::Actor::ActionChangeVisibility final : public Action
{
public:
    ActionChangeVisibility(const GFF4StructView& record, Actor* owner);
    // The actor is left as its bound object shows itself, or shown when it has none.
    ~ActionChangeVisibility() override;
    void Run(float frameTime, float localTime) override;
    void Reset() override;
    bool visible = false;
};

class Cutscene::Actor::ActionLightRadius final : public Action
{
public:
    using Action::Action;
    void Run(float frameTime, float localTime) override;
};

class Cutscene::Actor::ActionLightIntensity final : public Action
{
public:
    using Action::Action;
    void Run(float frameTime, float localTime) override;
};

class Cutscene::Actor::ActionLightColor final : public Action
{
public:
    using Action::Action;
    void Run(float frameTime, float localTime) override;
};

class Cutscene::Actor::ActionTogglePhysics final : public Action
{
public:
    ActionTogglePhysics(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    bool physicsOn = false;
};

class Cutscene::Actor::ActionSnapToWalkmesh final : public Action
{
public:
    using Action::Action;
    void Run(float frameTime, float localTime) override;
};

class Cutscene::Actor::ActionOrientationFollowsCurve final : public Action
{
public:
    using Action::Action;
    void Run(float frameTime, float localTime) override;
};

class Cutscene::Actor::ActionDrawWeapon final : public Action
{
public:
    // The item table and the attachment columns of the two hands, drawn and sheathed.
    static constexpr int32_t ItemTable = 6;
    static constexpr uint32_t MainDrawnColumn = 0x48859B70u;
    static constexpr uint32_t MainSheathedColumn = 0x7083F7D4u;
    static constexpr uint32_t OffDrawnColumn = 0x9CC4A4AFu;
    static constexpr uint32_t OffSheathedColumn = 0xA4C2C80Bu;
    static constexpr int32_t MainHandSlot = 3;
    static constexpr int32_t OffHandSlot = 4;

    ActionDrawWeapon(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    void Reset() override;
    bool firstWeaponDrawn = false;
    bool secondWeaponDrawn = false;

private:
    void MoveWeapon(int32_t slot, uint32_t column);
};

class Cutscene::Actor::ActionPlayMovie final : public Action
{
public:
    // Played beside every movie so that the other sounds make way.
    static constexpr const char16_t* DuckingEvent = u"audio_categories/ducking/OnMovie";

    ActionPlayMovie(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    void Reset() override;
    void Stop() override;
    bool IsMedia() const override { return true; }
    // Only a plain name is a movie of the resource sources; anything that names a drive, a
    // category or a folder is refused.
    static bool IsPlainMovieName(const YDBase::YDString& name);
    // Empty when the record's name was refused.
    YDBase::YDString movieName;
    bool playing = false;
};

class Cutscene::Actor::ActionAutoAdjustHeight final : public Action
{
public:
    ActionAutoAdjustHeight(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    float heightOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class Cutscene::Actor::ActionAnimateFace final : public Action
{
public:
    ActionAnimateFace(const GFF4StructView& record, Actor* owner);
    ~ActionAnimateFace() override;
    void Run(float frameTime, float localTime) override;
    void Stop() override;
    bool IsMedia() const override { return true; }

    YDBase::YDString faceAnimationName;
    YDBase::YDString faceAnimationGroup;
    bool started = false;
    uint8_t faceMode = 0;
    TlkString lineText;

private:
    bool faceSetReady = false;
};

class Cutscene::Actor::ActionSetGore final : public Action
{
public:
    ActionSetGore(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    void Reset() override;
    float goreLevel = 0.0f;

private:
    void Apply(float level);
};

class Cutscene::Actor::ActionSetFog final : public Action
{
public:
    ActionSetFog(const GFF4StructView& record, Actor* owner);
    void Run(float frameTime, float localTime) override;
    void Reset() override;
    bool enabled = false;
    Math::Vector3f fogColor{0.0f, 0.0f, 0.0f};
    // In the order of the area environment's values they stand in for.
    float fogParameters[3] = {0.0f, 0.0f, 0.0f};
};

// Registers its start as a skip point of the cutscene.
class Cutscene::Actor::ActionSkipMarker final : public Action
{
public:
    ActionSkipMarker(const GFF4StructView& record, Actor* owner);
};
}
