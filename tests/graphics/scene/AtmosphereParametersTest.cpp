/*
 * Checks the sky, cloud and fog terms that AtmosphereParameters packs into vectors, and the matrix
 * that projects points along the sun's direction. A test builds the object with its scene values,
 * then either calls Reset or changes a copy of the inputs, hands it to SetInputs and calls Update.
 * Update comes last because it works out the terms that are read. Expected numbers are worked out
 * here, in double precision or by hand.
 */
#include "graphics/scene/AtmosphereParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// isfinite refuses NaN and both infinities, so one bad lane in the matrix or the ten vectors fails
// the whole set.
bool AllFinite(const AtmosphereParameters& p)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(p.skyMatrix.m[i]))
            return false;
    const Math::Vector4f groups[] = {p.sky[0], p.sky[1], p.sky[2],     p.sky[3], p.skyFifth,
                                     p.cloud[0], p.cloud[1], p.cloudExtra, p.fog[0], p.fog[1]};
    for (const Math::Vector4f& g : groups)
        if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z) || !std::isfinite(g.w))
            return false;
    return true;
}
}

TEST(AtmosphereParameters, TheSceneResetGivesTheDaylightTermsWorkedOutAfresh)
{
    AtmosphereParameters p(nullptr);
    EXPECT_EQ(p.dirty, 1) << "the next Update works the terms out again";
    EXPECT_EQ(p.sky[0], Math::Vector4f(1.25f, -1.0f, 2.0f, 1.0f));
    EXPECT_EQ(p.fog[1], Math::Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(p.cloudExtra, Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(p.skyFifth, Math::Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(p.skyMatrix.GetRow(row), Math::Matrix4x4f::Identity().GetRow(row));
    EXPECT_EQ(p.sky[1].w, 7.0f);
    EXPECT_EQ(p.cloud[0], Math::Vector4f(1.0f, 0.2f, -120.0f, 2.0f));
    EXPECT_EQ(p.cloud[1], Math::Vector4f(1.0f, 1.0f, 1.0f, 2.0f));

    // Rayleigh and Mie worked out here in double precision, from the model's own constants.
    const double rayleigh[3] = {6.95e-6, 1.18e-5, 2.44e-5};
    const double wavelength[3] = {650e-9, 570e-9, 475e-9};
    // The factor 1.0 is the scene's turbidity. Two nearly equal numbers are subtracted, 6.544 -
    // 6.51 = 0.034, so a small change in turbidity moves c a lot.
    const double c = (6.544 * 1.0 - 6.51) * 1e-17;
    EXPECT_NEAR(c, 3.4e-19, 1e-24);
    const double g = -0.5;
    for (int lane = 0; lane < 3; ++lane)
    {
        // Falls with the square of the wavelength: about 2.9e-5 for the 650 nm lane and 5.4e-5 for
        // the 475 nm lane.
        const double mie = 0.434 * c * 4.0 * kPi * kPi * kPi * 0.67 / (wavelength[lane] * wavelength[lane]);
        EXPECT_GT(mie, 0.0);
        const float total = (&p.sky[1].x)[lane];
        const float miePhase = (&p.sky[2].x)[lane];
        const float rayleighPhase = (&p.sky[3].x)[lane];
        EXPECT_NEAR(total, rayleigh[lane] + mie, 1e-5 * (rayleigh[lane] + mie)) << lane;
        // With g = -0.5 the factor is 0.75 / (4 pi), about 0.0597, the same as Rayleigh's 3 / (16
        // pi) below.
        EXPECT_NEAR(miePhase, mie * (1 - g * g) / (4 * kPi), 1e-5 * mie) << lane;
        EXPECT_NEAR(rayleighPhase, rayleigh[lane] * 3 / (16 * kPi), 1e-5 * rayleigh[lane]) << lane;
    }

    // The kinds differ only in their few values.
    struct Kind
    {
        int32_t kind;
        float sunIntensity, termA, mie, plainB;
    };
    for (const Kind& k : {Kind{0, 2, 1, 1, 0}, Kind{1, 1, 1, 1, 1}, Kind{2, 7, 2, 1, 1}, Kind{3, 7, 1, 20, 1},
                          Kind{9, 2, 1, 1, 1}})
    {
        // One object goes through the kinds in turn, so a Reset must also undo the last one: kind
        // 3 leaves a Mie multiplier of 20 and kind 9 expects 1 again.
        p.Reset(k.kind);
        EXPECT_EQ(p.inputs.sunIntensity, k.sunIntensity) << k.kind;
        EXPECT_EQ(p.inputs.termMultiplierA, k.termA) << k.kind;
        EXPECT_EQ(p.inputs.mieMultiplier, k.mie) << k.kind;
        EXPECT_EQ(p.inputs.plainValueB, k.plainB) << k.kind;
    }
}

TEST(AtmosphereParameters, TheBlendRecomputesOnlyOnceItMovesByTheThreshold)
{
    AtmosphereParameters p(nullptr);
    Graphics::ScatteringInputs in = p.inputs;
    in.blendValue = 2.0f;
    in.blendFloorFraction = 0.25f;
    p.SetInputs(in);
    p.Update(nullptr, 0.5f);
    // L = B + t (V - B), B = 0.25 x 2.
    EXPECT_FLOAT_EQ(p.fog[0].w, 1.25f * 1.25f);
    // A move of 0.0004 is skipped and lastBlend stays at 0.5, so the next move is measured from
    // the last blend worked out, not from the last call.
    p.Update(nullptr, 0.5004f);
    EXPECT_FLOAT_EQ(p.fog[0].w, 1.25f * 1.25f) << "below the threshold nothing is worked out";
    EXPECT_EQ(p.lastBlend, 0.5f);
    p.Update(nullptr, 0.502f);
    EXPECT_FLOAT_EQ(p.fog[0].w, (0.5f + 0.502f * 1.5f) * (0.5f + 0.502f * 1.5f));

    // A turbidity below about 0.995 leaves the Mie term negative: the artist's to keep in range.
    in.turbidity = 0.9f;
    // Without Rayleigh the total is the Mie term alone. The blend stays at 0.502 below, so it is
    // SetInputs that makes Update work the terms out again.
    in.rayleighMultiplier = 0.0f;
    p.SetInputs(in);
    p.Update(nullptr, 0.502f);
    EXPECT_LT(p.sky[1].x, 0.0f);
}

TEST(AtmosphereParameters, TheSunProjectionStaysFiniteOverheadAndWithoutAScale)
{
    AtmosphereParameters p(nullptr);
    Graphics::ScatteringInputs in = p.inputs;
    in.projectionScale = 4.0f;
    p.SetInputs(in);
    const Math::Vector3f sun(-1.0f, 0.0f, 0.0f);
    p.Update(&sun, 0.0f);
    // d = (1, 0, 0): R = up x d = (0, 1, 0), V = d x R = (0, 0, 1).
    const Math::Vector4f point(8.0f, 4.0f, -4.0f, 1.0f);
    // The point has 4 along R, -4 along V and 8 along d; divided by the scale of 4 that is 1, -1
    // and 2, and the first two are then centred on 0.5.
    const Math::Vector4f uvw = Math::Matrix4x4f::Transform(p.skyMatrix, point);
    EXPECT_FLOAT_EQ(uvw.x, 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(uvw.y, 0.5f - 1.0f);
    EXPECT_FLOAT_EQ(uvw.z, 2.0f);
    EXPECT_NEAR(p.skyFifth.z, 1.0f, 1e-6f);
    EXPECT_EQ(p.skyFifth.w, 1.0f);

    struct Case
    {
        const char* what;
        Math::Vector3f sun;
        float scale;
    };
    // An overhead sun makes d parallel to up, so up x d has no length to normalise. The other two
    // suns lean, which leaves the scale as the only thing under test.
    for (const Case& c : {Case{"straight overhead", {0.0f, 0.0f, -1.0f}, 10.0f},
                          Case{"a scale of 0", {0.3f, 0.2f, -1.0f}, 0.0f},
                          Case{"a tiny scale", {0.3f, 0.2f, -1.0f}, 1e-9f}})
    {
        in.projectionScale = c.scale;
        in.projectionAngle = 0.7f;
        p.SetInputs(in);
        p.Update(&c.sun, 0.0f);
        EXPECT_TRUE(AllFinite(p)) << c.what;
    }
    // A scale of 0 counts as 1.
    in.projectionScale = 0.0f;
    in.projectionAngle = 0.0f;
    p.SetInputs(in);
    p.Update(&sun, 0.0f);
    EXPECT_FLOAT_EQ(Math::Matrix4x4f::Transform(p.skyMatrix, point).z, 8.0f);
}

TEST(AtmosphereParameters, InputsThatAreNotNumbersTakeTheSceneValues)
{
    AtmosphereParameters p(nullptr);
    Graphics::ScatteringInputs in;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    in.turbidity = nan;
    in.sunIntensity = std::numeric_limits<float>::infinity();
    in.colour = Math::Vector3f(nan, 0.0f, 0.0f);
    in.vectorA.w = nan;
    in.projectionScale = nan;
    in.mieMultiplier = 3.0f;
    // Replacement goes value by value: the bad fields take the scene's numbers while the Mie
    // multiplier of 3 survives beside them.
    p.SetInputs(in);
    EXPECT_EQ(p.inputs.turbidity, 1.0f);
    EXPECT_EQ(p.inputs.sunIntensity, 7.0f);
    EXPECT_EQ(p.inputs.colour.x, 1.0f);
    EXPECT_EQ(p.inputs.vectorA.w, 2.0f);
    EXPECT_EQ(p.inputs.mieMultiplier, 3.0f) << "finite values are kept";
    const Math::Vector3f sun(0.1f, 0.5f, -1.0f);
    p.Update(&sun, 0.3f);
    EXPECT_TRUE(AllFinite(p));
}
