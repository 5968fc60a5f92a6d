#pragma once
// MovementAnimController: turns the motion the movement controller computes each frame into the
// locomotion animation of the creature's model. It weights the named nodes of the model's
// animation tree (walk against run, forward against backward, straight against strafing and
// leaning), sets the playback rate of the locomotion clips to the speed, and plays one-off start,
// stop and turn-in-place animations chosen by angle and gait, scaled to the distance left.
//
// States: 1 idle, 2 moving, 4 starting, 8 stopping, 16 turning in place. Two sets of clips exist:
// the normal one and the alternate one (strafing); the model swaps their set nodes.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

class IAnimatedModel;
class InclineController;
class LeanController;
struct AnimationEvent;

class MovementAnimController
{
public:
    static constexpr int32_t StateIdle = 1;
    static constexpr int32_t StateMoving = 2;
    static constexpr int32_t StateStarting = 4;
    static constexpr int32_t StateStopping = 8;
    static constexpr int32_t StateTurning = 16;

    // Motion flags.
    static constexpr uint32_t TravelForward = 1;
    static constexpr uint32_t TravelBackward = 2;
    static constexpr uint32_t TurnLeft = 4;
    static constexpr uint32_t TurnRight = 8;
    static constexpr uint32_t StrafeLeft = 0x10;
    static constexpr uint32_t StrafeRight = 0x20;
    static constexpr uint32_t HeightChanged = 0x40;

    // What the movement controller hands over each frame.
    struct Input
    {
        Math::Vector3f position{0.0f, 0.0f, 0.0f};
        Math::Vector3f moveDirection{0.0f, 0.0f, 0.0f};
        Math::Vector3f desiredDirection{0.0f, 0.0f, 0.0f};
        Math::Vector3f facing{0.0f, 0.0f, 0.0f};
        Math::Vector3f groundNormal{0.0f, 0.0f, 1.0f};
        float remainingDistance = -1.0f;
        float speed = 0.0f;
        float targetSpeed = 0.0f;
    };

    explicit MovementAnimController(IAnimatedModel* model);
    virtual ~MovementAnimController();
    MovementAnimController(const MovementAnimController&) = delete;
    MovementAnimController& operator=(const MovementAnimController&) = delete;

    IAnimatedModel* GetModel() const { return m_model; }
    // The row of rules table 2 with the sets and speeds; gender 2 takes the female sets where the
    // resources have them.
    void SetAppearance(uint16_t row, int32_t gender);
    // The movement controller's LocomotionMode.
    void SetMode(int32_t mode);
    void SetAlternateSet(bool alternate);
    void SetMovementInput(const Input& input);
    void SetStrafing(bool strafing) { m_strafing = strafing && m_alternateActive; }
    void Update(int32_t milliseconds);
    void Stop();
    bool HandleEvent(const AnimationEvent& event);
    // A quarter of the chosen stop animation's root-motion length (0 without one).
    float GetStopThreshold() const;
    int32_t GetStopAnimationId(bool chosenOnly) const;

    int32_t GetState() const { return m_state; }
    bool IsStillPlaying() const { return m_stillPlaying; }
    uint32_t GetMotionFlags() const { return m_flags; }
    float GetForwardWeight() const { return m_forwardWeight; }
    int32_t GetOneOffId() const { return m_oneOffId; }
    int32_t GetChosenStopId() const { return m_chosenStopId; }
    float GetStartOffset() const { return m_startOffset; }
    const YDBase::YDString& GetSetName() const { return m_setName; }
    const YDBase::YDString& GetAlternateSetName() const { return m_alternateSetName; }
    bool IsAlternateActive() const { return m_alternateActive; }
    LeanController* GetLeanController() const { return m_lean.get(); }
    float GetWalkSpeed() const { return m_walkSpeed; }
    float GetRunSpeed() const { return m_runSpeed; }

    // The parts of a frame, public for the movement controller and for tests.
    uint32_t ComputeMotionFlags();
    float GetRunBlend(float speed) const;
    bool IsRunSpeed(float speed) const;
    float GetAnimationRate(float speed) const;
    float GetLeanValue(float milliseconds, const Math::Vector3f& facing, float speed);
    void SetState(int32_t state);
    void ExitTransition();

private:
    void ResetWeights();
    void StartClips(float offset);
    void StopClips();
    const std::vector<YDBase::YDString>& CurrentClips() const;
    void ApplyAnimationRate(float rate);
    void UpdateWeights(float milliseconds);
    void UpdateStrafeWeights();
    void UpdateGaitClass();
    void UpdateWhileMoving();
    void UpdateWhileStill();
    void FinishWhenSettled();
    void StopLocomotion();
    void PlayOneOff(int32_t animation, float rate);
    void StopOneOff();
    void PlayStartAnimation();
    void PlayStopAnimation();
    void PlayTurnInPlace();
    void SetNode(const YDBase::YDString& node, float weight);
    float NodeWeight(const YDBase::YDString& node) const;
    const YDBase::YDString& ActiveSetName() const { return m_alternateActive ? m_alternateSetName : m_setName; }
    bool IsOneOffNamed(const AnimationEvent& event) const;

    IAnimatedModel* m_model = nullptr;
    std::unique_ptr<LeanController> m_lean;
    std::unique_ptr<InclineController> m_incline;
    uint16_t m_appearanceRow = 0;
    bool m_hasAppearance = false;
    float m_walkAnimationSpeed = 1.0f;
    float m_runAnimationSpeed = 1.0f;
    float m_alternateStrafeAnimationSpeed = 1.0f;
    float m_alternateAnimationSpeed = 1.0f;
    float m_walkSpeed = 1.0f;
    float m_runSpeed = 1.0f;
    float m_alternateSpeed = 1.0f;
    uint32_t m_flags = 0;
    uint32_t m_previousFlags = 0;
    float m_rateScale = 1.0f;
    float m_forwardWeight = 0.0f;
    float m_blendTime = -1.0f;
    int32_t m_state = StateIdle;
    // 0 not moving forward, 1 run, 2 walk, 3 backward.
    int32_t m_gaitClass = 0;
    int32_t m_oneOffId = 0;
    int32_t m_chosenStopId = 0;
    float m_startOffset = 0.0f;
    float m_lastRate = 0.0f;
    bool m_alternateActive = false;
    bool m_clipsStarted = false;
    bool m_oneOffPlaying = false;
    bool m_strafing = false;
    bool m_stillPlaying = false;
    Input m_previous;
    Input m_current;
    int32_t m_mode = 0;
    int32_t m_previousMode = 0;
    YDBase::YDString m_setName;
    YDBase::YDString m_alternateSetName;
};
