#pragma once
// AnimationAlignment: the record that makes a model follow the root motion of the animation it
// plays while it slides to a target position and turns to a target heading within a window, so
// that two creatures playing one paired animation meet exactly. Every animated model owns one
// (IAnimatedModel hands it out); the objects' model-transform step asks it each frame for the
// placement to give the model, object links re-base it and the creature's visual step turns it.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector4f.h"

#include <cstdint>

// The playing animation as the alignment reads it; the animation system implements it. The
// alignment does not own it: whoever releases an animation clears the records that follow it.
class IAlignedAnimation
{
public:
    virtual ~IAlignedAnimation() = default;

    // Only a loaded animation is followed.
    virtual bool IsLoaded() const = 0;
    virtual int32_t GetLengthMs() const = 0;
    // The root's offset from where the animation started, in the model's own frame.
    virtual Math::Vector4f GetRootTranslation(int32_t milliseconds) const = 0;
    // The root's turn since the animation started.
    virtual Math::Quaternion GetRootRotation(int32_t milliseconds) const = 0;
};

class AnimationAlignment
{
public:
    // Starts following the animation (kept only when loaded) from the placement; both rotations
    // take the heading of `rotation` alone.
    void Start(const IAlignedAnimation* animation, const Math::Vector4f& position, const Math::Quaternion& rotation,
               float speed);
    // Places the record; both rotations take the heading of the direction.
    void SetTransform(const Math::Vector4f& position, const Math::Vector4f& direction);
    // Ends the animation being followed; a record without one (a held placement) is left as it is.
    void Clear();
    // Drops the alignment window and the held placement, keeping the animation.
    void ClearFlags();
    // The factor on the animation's root rotation; the base rotation absorbs the change so that
    // the animation's end stays where a rate of 1 would put it.
    void SetRate(float rate);
    // Turns both rotations (pre-multiplied).
    void Rotate(const Math::Quaternion& rotation);
    // Moves the record so that the root motion continues from `position`.
    void Rebase(const Math::Vector4f& position);
    // Advances by the frame's milliseconds (scaled by speed and time scale, truncated) and writes
    // the placement into the outputs, which the caller fills with the current placement; false
    // when nothing was produced.
    bool Step(Math::Vector4f& position, Math::Quaternion& rotation, float milliseconds);

    // Slides toward the position and turns toward the heading (degrees) until `endMs` of elapsed
    // time.
    void AlignTo(const Math::Vector4f& position, float heading, int32_t endMs, bool alignPosition, bool alignHeading);

    const Math::Vector4f& GetPosition() const { return m_position; }
    const Math::Quaternion& GetRotation() const { return m_rotation; }
    const Math::Quaternion& GetBaseRotation() const { return m_baseRotation; }
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetWeight() const { return m_weight; }
    void SetWeight(float weight) { m_weight = weight; }
    float GetRate() const { return m_rate; }
    int32_t GetElapsed() const { return m_elapsed; }
    const IAlignedAnimation* GetAnimation() const { return m_animation; }
    const Math::Vector4f& GetTargetPosition() const { return m_targetPosition; }
    float GetTargetHeading() const { return m_targetHeading; }
    int32_t GetAlignmentEnd() const { return m_alignmentEnd; }
    bool IsAligningPosition() const { return m_alignPosition != 0; }
    bool IsAligningHeading() const { return m_alignHeading != 0; }
    bool IsHolding() const { return m_hold != 0; }
    void SetHold(bool hold) { m_hold = hold ? 1 : 0; }
    float GetTimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale; }

private:
    // The frame that turns the root translation: the target heading while turning to it, else
    // the base rotation.
    Math::Quaternion TranslationFrame() const;

    Math::Vector4f m_position{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Quaternion m_rotation{};
    Math::Quaternion m_baseRotation{};
    float m_speed = 0.0f;
    float m_weight = 1.0f;
    float m_rate = 1.0f;
    int32_t m_elapsed = 0;
    const IAlignedAnimation* m_animation = nullptr;
    Math::Vector4f m_targetPosition{0.0f, 0.0f, 0.0f, 0.0f};
    float m_targetHeading = 0.0f;
    int32_t m_alignmentEnd = 0;
    uint8_t m_alignPosition = 0;
    uint8_t m_alignHeading = 0;
    uint8_t m_hold = 0;
    float m_timeScale = 1.0f;
};

namespace AlignmentMath
{
// The rotation by `degrees` about the vertical axis.
Math::Quaternion HeadingRotation(float degrees);
// The rotation about the vertical axis that turns +y to the heading of a facing (its x and y).
Math::Quaternion FacingRotation(const Math::Vector4f& facing);
// The rotation with its heading, pitch and roll each multiplied by the factor.
Math::Quaternion ScaleRotationAngles(const Math::Quaternion& rotation, float factor);
}
