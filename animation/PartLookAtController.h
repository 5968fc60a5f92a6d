#pragma once
// Animation::PartLookAtController: one look-at part of an animated model (parts 0, 1 and 2: the
// record of that index in the look-at settings). No bone is driven: the model plays three looping
// sweeps of the part from one side to the other (level, looking up, looking down), and the part
// turns by scrubbing their time to the wanted yaw and blending their weights by the wanted pitch.
//
// Each update limits the wanted turn to what the part may take at once, eases the present pose
// toward it at a speed between the record's two speeds (faster while far away, never slowing down
// in the middle of a turn), clamps it to the yaw and pitch ranges and sends the weights and the
// sweep time, unless none of them moved noticeably.
//
// A model that cannot resolve the level sweep leaves the part disabled: it stays at rest and
// hands the whole rotation on to the next part of the chain.
//
// Update thread only.

#include "world/objects/PartLookAt.h"

#include <array>

namespace Animation
{
struct LookAtSettings;

class PartLookAtController final : public IPartLookAtController
{
public:
    // One frame of the sweeps at 30 frames a second: the sweep's last frame is its first again.
    static constexpr float SweepFrameSeconds = 0.033333335f;
    // Weights and times that moved by less than this are not sent again.
    static constexpr float SendTolerance = 0.0001f;
    // A table value this close to zero divides nothing.
    static constexpr float SmallDivisor = 1e-6f;
    // A step beyond a quarter turn is no easing any more: the part takes the wanted pose.
    static constexpr float LargestStep = 1.5707964f;

    // Copies the record's speeds; with a model, attaches to it at once. The record outlives the
    // controller.
    PartLookAtController(const LookAtSettings& settings, IAnimatedModel* model);

    // Readies and starts the three sweeps and sends the present pose; the part is enabled when the
    // model resolves the level sweep.
    void Attach();
    // One step of `seconds` toward the wanted rotation; `immediate` sends the pose even when it
    // did not change.
    void Update(float seconds, const Math::Quaternion& wanted, bool immediate);
    // The sweep time of a fraction of the yaw range, in seconds.
    float SweepTime(float fraction) const { return m_sweepLength * fraction + SweepFrameSeconds; }

    Math::Quaternion TurnToward(const Math::Quaternion& wanted, float seconds) override;
    Math::Quaternion ReturnToRest(float seconds) override;
    Math::Quaternion GetRotation() const override { return m_current; }
    // The two rates are the part's slowest and fastest speeds (the first argument, the chain's
    // speed, is already in them).
    void SetSpeed(float speed, float yawRate, float pitchRate) override;
    // Head tracking scales the record's slowest (the "yaw" factor) and fastest (the "pitch"
    // factor) speeds by the chain's speed.
    float GetYawFactor() const override;
    float GetPitchFactor() const override;
    // A new turn blends its speed afresh.
    void ResetTiming() override { m_currentSpeed = -1.0f; }
    // The fade of the sweeps' weights; negative leaves it to the model.
    void SetBlendTime(float seconds) override { m_blendTime = seconds; }
    void Reset() override;

    bool IsEnabled() const { return m_enabled; }
    float GetSweepLength() const { return m_sweepLength; }
    float GetCurrentSpeed() const { return m_currentSpeed; }
    float GetMinSpeed() const { return m_minSpeed; }
    float GetMaxSpeed() const { return m_maxSpeed; }
    // Level, up and down weights and the sweep time, as last sent.
    const std::array<float, 4>& GetLastWeights() const { return m_lastWeights; }

private:
    Math::Quaternion LimitTurn(const Math::Quaternion& wanted) const;
    void StepToward(const Math::Quaternion& wanted, float seconds);
    void Send(float yaw, float pitch, bool immediate);

    const LookAtSettings* m_settings;
    float m_minSpeed;
    float m_maxSpeed;
    // -1 at rest.
    float m_currentSpeed = -1.0f;
    IAnimatedModel* m_model;
    bool m_enabled = false;
    float m_sweepLength = 0.0f;
    Math::Quaternion m_current;
    std::array<float, 4> m_lastWeights{};
    float m_blendTime = -1.0f;
};

// The factory that the program installs for the world's head tracking: part 0 to 2 of the model.
std::unique_ptr<IPartLookAtController> CreatePartLookAtController(IAnimatedModel* model, int32_t part);
}
