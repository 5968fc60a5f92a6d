/*
 * Turns one set of inputs into the four-float groups of the sky, the clouds and the fog. Inputs
 * come from Reset, which takes a kind's preset, or from SetInputs, which swaps out values that are
 * not finite; both leave dirty set for the next Update. Update works out the scattering sums
 * first, then the cloud and fog values, and last the projection, which needs a sun direction from
 * the caller. It then clears dirty, so later calls return early until the inputs change or the
 * blend has moved far enough.
 */
#include "graphics/scene/AtmosphereParameters.h"

#include "base/math/Quaternion.h"

#include <cmath>

namespace
{
constexpr double kAtmospherePi = 3.14159265358979323846;
constexpr float kAtmospherePiF = 3.14159265f;
// The total Rayleigh scattering of air at 650, 570 and 475 nm, per metre.
constexpr float kRayleighOfAir[3] = {6.95e-6f, 1.18e-5f, 2.44e-5f};
// One over the same wavelengths, per metre.
constexpr float kInverseWavelength[3] = {1538461.5f, 1754386.0f, 2105263.25f};
// A projection scale this close to 0 would make the cloud matrix infinite.
constexpr float kSmallestProjectionScale = 1e-6f;

bool AtmosphereFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void AtmosphereKeepFinite(float& value, float fallback)
{
    if (!std::isfinite(value))
        value = fallback;
}

void AtmosphereKeepFinite(Math::Vector3f& value, const Math::Vector3f& fallback)
{
    if (!AtmosphereFinite(value))
        value = fallback;
}
}

// Starts from the defaults of Inputs and overrides only a few fields: kind 3, for example, sets a
// sun intensity of 7 and a Mie multiplier of 20 and leaves the rest alone.
AtmosphereParameters::Inputs AtmosphereParameters::InputsForKind(int32_t kind)
{
    Inputs values;
    switch (kind)
    {
    case 0:
        values.plainValueB = 0.0f;
        break;
    case 1:
        values.sunIntensity = 1.0f;
        break;
    case 2:
        values.sunIntensity = 7.0f;
        values.termMultiplierA = 2.0f;
        break;
    case 3:
        values.sunIntensity = 7.0f;
        values.mieMultiplier = 20.0f;
        break;
    default:
        break;
    }
    return values;
}

AtmosphereParameters::AtmosphereParameters(const void* ownerObject) : owner(ownerObject)
{
    // Reset does not touch the blocks, so whatever they hold later survives a reset.
    for (float(&block)[8] : blocks)
    {
        static constexpr float kScaleAndOffset[8] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 8; ++i)
            block[i] = kScaleAndOffset[i];
    }
    Reset(kSceneResetMode);
}

void AtmosphereParameters::Reset(int32_t kind)
{
    inputs = InputsForKind(kind);
    lastBlend = 0.0f;
    // The blend passed below equals lastBlend, so without the flag Update would return before
    // working anything out.
    dirty = 1;
    Update(nullptr, 0.0f);
    // Update has just cleared the flag. Raising it again makes the next call replace these sunless
    // terms even when its blend is still 0.
    dirty = 1;
}

void AtmosphereParameters::SetInputs(const Inputs& values)
{
    // Area data and scripts can hand anything; a value that is not a number would spread into
    // every group the shaders read.
    const Inputs fallback = InputsForKind(kSceneResetMode);
    inputs = values;
    AtmosphereKeepFinite(inputs.colour, fallback.colour);
    AtmosphereKeepFinite(inputs.sunColour, fallback.sunColour);
    AtmosphereKeepFinite(inputs.vectorB, fallback.vectorB);
    // A vector is replaced whole: one bad component in (1, NaN, 3, 4) also discards the three good
    // ones, so the result never mixes both sources.
    if (!std::isfinite(inputs.vectorA.x) || !std::isfinite(inputs.vectorA.y) || !std::isfinite(inputs.vectorA.z) ||
        !std::isfinite(inputs.vectorA.w))
        inputs.vectorA = fallback.vectorA;
    // Pointers to members let one loop check each scalar against the same field of the fallback. A
    // float added to Inputs is checked only once it is listed here.
    float Inputs::*const scalars[] = {
        &Inputs::blendValue,        &Inputs::complementValueA, &Inputs::angleDegrees,      &Inputs::plainValueA,
        &Inputs::squaredValue,      &Inputs::complementValueB, &Inputs::blendFloorFraction, &Inputs::sunIntensity,
        &Inputs::turbidity,         &Inputs::termMultiplierA,  &Inputs::mieMultiplier,     &Inputs::rayleighMultiplier,
        &Inputs::termMultiplierB,   &Inputs::plainValueB,      &Inputs::phaseAsymmetry,    &Inputs::vectorBW,
        &Inputs::projectionScale,   &Inputs::plainValueC,      &Inputs::projectionAngle,   &Inputs::plainValueD};
    for (float Inputs::*scalar : scalars)
        AtmosphereKeepFinite(inputs.*scalar, fallback.*scalar);
    dirty = 1;
}

void AtmosphereParameters::Update(const Math::Vector3f* sunDirection, float blend)
{
    // lastBlend moves only when the terms are worked out, so small steps add up: from 0, a blend
    // of 0.0006 is skipped and a following 0.0012 gets through. The sun's direction is not part of
    // this test, so a new direction alone changes nothing.
    if (dirty == 0 && std::fabs(blend - lastBlend) < kBlendThreshold)
        return;
    const Inputs& in = inputs;
    const float g = in.phaseAsymmetry;

    float rayleigh[3];
    for (int i = 0; i < 3; ++i)
        rayleigh[i] = kRayleighOfAir[i] * in.rayleighMultiplier;
    // Mie scattering of the haze, with the wavelength factor K of 0.67 and a Junge exponent of 4.
    // A turbidity below about 0.995 makes it negative; that is left to the artist.
    const double concentration = (6.544 * static_cast<double>(in.turbidity) - 6.51) * 1e-17;
    // A turbidity of 2 gives a concentration of (13.088 - 6.51) * 1e-17 = 6.578e-17 and a mieScale
    // of about 3.54e-15. The squared inverse wavelength in the loop below then makes the haze
    // scatter about 1.87 times as much at 475 nm as at 650 nm.
    const float mieScale =
        static_cast<float>(0.434 * concentration * 4.0 * (kAtmospherePi * kAtmospherePi * kAtmospherePi));
    float mie[3];
    for (int i = 0; i < 3; ++i)
        mie[i] = mieScale * 0.67f * (kInverseWavelength[i] * kInverseWavelength[i]) * in.mieMultiplier;

    const float g2 = g * g;
    // The coloured sunlight has no group of its own: its three lanes travel in the w of groups 1,
    // 2 and 3.
    const float sunLanes[3] = {in.sunColour.x * in.sunIntensity, in.sunColour.y * in.sunIntensity,
                               in.sunColour.z * in.sunIntensity};
    // 1 + g2 and 2g are the parts of the Henyey-Greenstein denominator, 1 + g2 - 2g cos(angle),
    // that do not depend on the angle; g = 0.5 gives 1.25 and 1.
    sky[0] = Math::Vector4f(1.0f + g2, 2.0f * g, in.termMultiplierA, in.termMultiplierB);
    sky[1] = Math::Vector4f(rayleigh[0] + mie[0], rayleigh[1] + mie[1], rayleigh[2] + mie[2], sunLanes[0]);
    const float miePhase = (1.0f - g2) / (4.0f * kAtmospherePiF);
    sky[2] = Math::Vector4f(mie[0] * miePhase, mie[1] * miePhase, mie[2] * miePhase, sunLanes[1]);
    const float rayleighPhase = 3.0f / (16.0f * kAtmospherePiF);
    sky[3] = Math::Vector4f(rayleigh[0] * rayleighPhase, rayleigh[1] * rayleighPhase, rayleigh[2] * rayleighPhase,
                            sunLanes[2]);
    cloud[0] = in.vectorA;
    cloud[1] = Math::Vector4f(in.vectorB.x, in.vectorB.y, in.vectorB.z, in.vectorBW);
    // The blend runs from the floor up to the full value. With a blendValue of 0.8, a fraction of
    // 0.25 and a blend of 0.5, the floor is 0.2, the level 0.5 and the stored square 0.25.
    const float floor = in.blendFloorFraction * in.blendValue;
    const float level = floor + blend * (in.blendValue - floor);
    fog[0] = Math::Vector4f(in.colour.x, in.colour.y, in.colour.z, level * level);
    fog[1] = Math::Vector4f(1.0f - in.complementValueA, in.plainValueB, in.angleDegrees * 0.01745328f, in.plainValueA);
    cloudExtra = Math::Vector4f(in.plainValueC, in.plainValueD, in.squaredValue * in.squaredValue,
                                1.0f - in.complementValueB);
    lastBlend = blend;

    if (sunDirection)
    {
        // Builds three perpendicular axes around the reversed sun direction. A sunDirection of (0,
        // -1, 0) gives d = (0, 1, 0), right = (-1, 0, 0) and up = (0, 0, 1).
        const Math::Vector3f d = Math::Vector3f::Normalize(-*sunDirection);
        const Math::Vector3f right = Math::Vector3f::Normalize(Math::Vector3f::Cross(Math::Vector3f(0.0f, 0.0f, 1.0f), d));
        const Math::Vector3f up = Math::Vector3f::Normalize(Math::Vector3f::Cross(d, right));
        const Math::Quaternion turn = Math::Quaternion::FromAxisAngle(d, -in.projectionAngle);
        const Math::Vector3f turnedRight = Math::Vector3f::Normalize(Math::QuaternionRotate(turn, right));
        const Math::Vector3f projectedUp = Math::Vector3f::Normalize(Math::Vector3f::Cross(d, turnedRight));
        skyFifth = Math::Vector4f(projectedUp.x, projectedUp.y, projectedUp.z, 1.0f);

        // The magnitude is tested, so a negative scale is kept and mirrors the axes.
        const float scale = std::fabs(in.projectionScale) < kSmallestProjectionScale ? 1.0f : in.projectionScale;
        Math::Matrix4x4f toSun;
        // The 0.5 centres the projection: with a scale of 100, a point 50 units along right gets
        // 50 / 100 + 0.5 = 1 from this row.
        toSun.SetRow(0, Math::Vector4f(right.x / scale, right.y / scale, right.z / scale, 0.5f));
        toSun.SetRow(1, Math::Vector4f(up.x / scale, up.y / scale, up.z / scale, 0.5f));
        toSun.SetRow(2, Math::Vector4f(d.x / scale, d.y / scale, d.z / scale, 0.0f));
        toSun.SetRow(3, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        skyMatrix = Math::Matrix4x4f::Multiply(toSun, Math::Matrix4x4f::FromAxisAngle(d, in.projectionAngle));
    }
    else
    {
        // Replaces the group 8 values worked out above, so this has to come after them. The w of
        // skyFifth is 0 here and 1 with a sun.
        cloudExtra = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        skyMatrix = Math::Matrix4x4f::Identity();
        skyFifth = Math::Vector4f(0.0f, 1.0f, 0.0f, 0.0f);
    }
    dirty = 0;
}
