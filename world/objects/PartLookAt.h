#pragma once
// One tracked part of an animated model (the neck, the head, the eyes) that turns toward a wanted
// rotation over time. The head tracking controller chains three of them; the animation subsystem,
// which sits above the world, makes them for a model through the factory it installs. Without a
// factory no part is made and head tracking turns nothing.
//
// Update thread only.

#include "base/math/Quaternion.h"

#include <cstdint>
#include <memory>

class IAnimatedModel;

class IPartLookAtController
{
public:
    virtual ~IPartLookAtController() = default;

    // Turns toward the rotation over the seconds; the rotation the part holds afterwards.
    virtual Math::Quaternion TurnToward(const Math::Quaternion& wanted, float seconds) = 0;
    // Turns back toward the rest pose (identity) over the seconds; the rotation held afterwards.
    virtual Math::Quaternion ReturnToRest(float seconds) = 0;
    virtual Math::Quaternion GetRotation() const = 0;
    // The part's speed and its two axis rates.
    virtual void SetSpeed(float speed, float yawRate, float pitchRate) = 0;
    // The model's look-at table scales the axis rates of each part by these.
    virtual float GetYawFactor() const = 0;
    virtual float GetPitchFactor() const = 0;
    // Starts the part's blend timing again.
    virtual void ResetTiming() = 0;
    // The blend time of the part; -1 makes the next turn start a fresh blend.
    virtual void SetBlendTime(float seconds) = 0;
    // Back to rest with the look-at table's own speeds.
    virtual void Reset() = 0;
};

// Null when the model has no such part.
using PartLookAtFactory = std::unique_ptr<IPartLookAtController> (*)(IAnimatedModel* model, int32_t part);

// Installs the factory (null: none); returns the one it replaces.
PartLookAtFactory InstallPartLookAtFactory(PartLookAtFactory factory);
// The installed factory's part, or null without a factory.
std::unique_ptr<IPartLookAtController> CreatePartLookAtController(IAnimatedModel* model, int32_t part);
