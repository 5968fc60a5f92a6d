#pragma once
// The atmosphere of a scene: sky scattering, clouds, fog and water fog, in the form the scene
// copies into the constant blocks that materials read (sky, cloud, fog and water-fog parameters).
// An area's layout owns one as the environment provider and the scene keeps its own copy.
//
// This is the record's least form: it holds the values and resets them; working the scattering
// terms out of the area's settings (Compute) is the atmosphere's own to add, in place.

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"

#include <cstdint>

class AtmosphereParameters
{
public:
    // The scene's mode: everything cleared but the scale blocks.
    static constexpr int32_t kSceneResetMode = 2;

    explicit AtmosphereParameters(const void* owner);
    AtmosphereParameters(const AtmosphereParameters&) = default;
    AtmosphereParameters& operator=(const AtmosphereParameters&) = default;

    // Modes 0 to 3; others do nothing.
    void Reset(int32_t mode);
    // Works out the derived values for the owner at the view-distance factor; the three constants
    // are the scattering model's (1.0003, 2.545e25, 0.0035). Clears the changed mark.
    void Compute(const void* owner, float viewDistanceFactor, float refraction, float molecules, float depolarisation);

    const void* owner = nullptr;
    // Four blocks of eight scale-and-offset floats.
    float blocks[4][8] = {};
    float colour[3] = {0.0f, 0.0f, 0.0f};
    float overrides[3] = {0.0f, 0.0f, 0.0f};
    bool changed = false;
    Math::Vector4f sky[4];
    Math::Vector4f skyFifth;
    Math::Matrix4x4f skyMatrix;
    Math::Vector4f cloud[2];
    Math::Vector4f cloudExtra;
    Math::Vector4f fog[2];
    float waterFog[2] = {0.0f, 0.0f};
    // The view-distance factor of the last Compute.
    float viewDistanceFactor = 0.0f;
};

// The scattering model's constants the scene computes with.
namespace AtmosphereConstants
{
inline constexpr float kRefraction = 1.0003f;
inline constexpr float kMolecules = 2.545e25f;
inline constexpr float kDepolarisation = 0.0035f;
}
