#pragma once
// The atmosphere of a scene: the daylight scattering terms of the sky, the cloud projection and
// the fog values, in the four-float groups the scene copies into the constant blocks that
// materials read (sky, cloud, fog and water-fog parameters). An area's layout owns one as the
// environment provider and fills its inputs; the scene keeps its own copy.
//
// Where the groups go: the sky block is groups 0 to 3, group 9 and the projection matrix; the
// cloud block groups 4, 5 and 8; the fog block groups 6 and 7.

#include "base/app/services/ISceneInstance.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"

#include <cstdint>

class AtmosphereParameters
{
public:
    // A scene without an area.
    static constexpr int32_t kSceneResetMode = 2;
    // How far the blend value moves before the terms are worked out again.
    static constexpr float kBlendThreshold = 0.001f;

    using Inputs = Graphics::ScatteringInputs;
    // The values of a reset of the kind (0 to 3; any other keeps the plain defaults).
    static Inputs InputsForKind(int32_t kind);

    explicit AtmosphereParameters(const void* owner);
    AtmosphereParameters(const AtmosphereParameters&) = default;
    AtmosphereParameters& operator=(const AtmosphereParameters&) = default;

    // Every input to the kind's values, then the terms worked out without a sun; the next Update
    // works them out again.
    void Reset(int32_t kind);
    // Takes new inputs; any that is not finite keeps the scene kind's value. Marks the terms for
    // the next Update.
    void SetInputs(const Inputs& values);
    // Works the groups out of the inputs, towards the sun's direction when there is one (null: no
    // sun). Nothing happens unless the inputs changed or the blend moved by the threshold.
    void Update(const Math::Vector3f* sunDirection, float blend);

    const void* owner = nullptr;
    Inputs inputs;
    // Non-zero: the next Update recomputes whatever the blend.
    int32_t dirty = 1;
    float lastBlend = 0.0f;

    // Four blocks of eight scale-and-offset floats.
    float blocks[4][8] = {};
    // Groups 0 to 3.
    Math::Vector4f sky[4];
    // Group 9: the up vector of the sun projection.
    Math::Vector4f skyFifth;
    // The sun-aligned projection of the cloud layer.
    Math::Matrix4x4f skyMatrix;
    // Groups 4 and 5.
    Math::Vector4f cloud[2];
    // Group 8.
    Math::Vector4f cloudExtra;
    // Groups 6 and 7.
    Math::Vector4f fog[2];
    float waterFog[2] = {0.0f, 0.0f};
};
