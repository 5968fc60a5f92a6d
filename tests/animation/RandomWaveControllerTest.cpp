// The flicker controller against the shared generator's sequence worked out here, its periods and
// values at spread 0 and amplitude 0, a period that is not positive, and a point light whose
// blueprint asks for a flicker getting one on its second factor through the installed factory.

#include "animation/RandomWaveController.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Animation::RandomWaveController;

namespace
{
// The generator's draws from state 0, computed independently in double precision.
std::vector<double> ReferenceDraws(size_t count)
{
    std::vector<double> draws;
    uint32_t state = 0;
    for (size_t i = 0; i < count; ++i)
    {
        state = state * 214013u + 2531011u;
        draws.push_back(static_cast<double>((state >> 16) & 32767u) * 32769.0 / std::pow(2.0, 29) - 1.0);
    }
    return draws;
}
}

TEST(RandomWaveController, WandersBetweenDrawnValuesAlongASmoothStep)
{
    RandomWaveController::ResetGenerator();
    const std::vector<double> r = ReferenceDraws(5);
    float target = -7.0f;
    const float base = 2.0f;
    RandomWaveController wave(&target, &base, 0.5f, 1.0f, 0.25f);
    EXPECT_NEAR(wave.GetPeriod(), 1.0 + 0.25 * r[0], 1e-6);
    EXPECT_NEAR(wave.GetFrom(), 2.0 + 0.5 * 2.0 * r[1], 1e-5);
    EXPECT_NEAR(wave.GetTo(), 2.0 + 0.5 * 2.0 * r[2], 1e-5);
    EXPECT_EQ(target, -7.0f); // not written before the first update

    // Half way through the period the smooth step is at one half.
    const double period = wave.GetPeriod();
    const float from = wave.GetFrom();
    const float to = wave.GetTo();
    wave.Update(period / 2.0);
    EXPECT_NEAR(target, 0.5 * from + 0.5 * to, 1e-5);
    // Past the period the next one starts at the old end value with two new draws.
    wave.Update(period);
    EXPECT_FLOAT_EQ(target, to);
    EXPECT_FLOAT_EQ(wave.GetFrom(), to);
    EXPECT_NEAR(wave.GetPeriod(), 1.0 + 0.25 * r[3], 1e-6);
    EXPECT_NEAR(wave.GetTo(), 2.0 + 0.5 * 2.0 * r[4], 1e-5);
}

TEST(RandomWaveController, SpreadZeroKeepsTheMeanAmplitudeZeroTheBaseAndEmptyPeriodsEndAtOnce)
{
    float target = 0.0f;
    const float base = 1.0f;
    RandomWaveController steady(&target, &base, 0.0f, 0.5f, 0.0f);
    for (int i = 0; i < 10; ++i)
    {
        steady.Update(0.2);
        EXPECT_EQ(steady.GetPeriod(), 0.5);
        EXPECT_FLOAT_EQ(target, 1.0f);
    }
    // A spread beyond the mean can draw a period of 0 or less: it never divides by it.
    RandomWaveController empty(&target, &base, 0.5f, 0.0f, 0.0f);
    empty.Update(0.0);
    EXPECT_TRUE(std::isfinite(target));
    EXPECT_FLOAT_EQ(target, empty.GetTo());
}

TEST(RandomWaveController, APointLightsFlickerDrivesItsSecondFactor)
{
    using namespace GraphicsStructures;
    GraphicsStructures::SetWaveControllerFactory(&Animation::CreateRandomWaveController);
    Object object(u"Torch", 0, 0, 0, true);
    LightBlueprintValues values;
    values.waveValues[0] = 0.5f;
    values.waveValues[1] = 0.2f;
    LightBlueprint flickering(u"flame", values);
    ObjectNodePointLight light(&object, &flickering);
    light.ApplyBlueprint();
    values.waveValues[0] = 0.0f;
    LightBlueprint steady(u"lamp", values);
    ObjectNodePointLight lamp(&object, &steady);
    lamp.ApplyBlueprint();
    GraphicsStructures::SetWaveControllerFactory(nullptr);

    EXPECT_EQ(light.GetSecondFactor(), 1.0f);
    bool moved = false;
    for (int i = 0; i < 20; ++i)
    {
        object.UpdateTreeTimes(0.05);
        EXPECT_GE(light.GetSecondFactor(), 0.5f);
        EXPECT_LE(light.GetSecondFactor(), 1.5f);
        moved = moved || light.GetSecondFactor() != 1.0f;
        EXPECT_EQ(lamp.GetSecondFactor(), 1.0f);
    }
    EXPECT_TRUE(moved);
}
