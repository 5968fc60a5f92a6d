// A cloth's gusts: the phases and their draws, the channels, and the wind it takes over from the
// current scene's wind world at its query interval.

#include "base/app/services/AppServices.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/scene/ClothWind.h"
#include "graphics/scene/SceneInstance.h"
#include "graphics/scene/SpeedTreeWind.h"
#include "graphics/scene/SpeedTreeWorld.h"
#include "tools/fixtures/WindSettingsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ClothWindTestLocal
{
using GraphicsStructures::ClothWind;
using GraphicsStructures::ClothWindChannel;
using GraphicsStructures::ClothWindRandom;

// One fixed place for every Advance here, so that only time and settings differ between calls.
const Math::Vector4f kAt(1.0f, 2.0f, 3.0f, 1.0f);

// The generator's own steps, from a known state.
struct Steps
{
    // The state wraps at 32 bits and bits 16 to 30 are the draw, so a draw lies in 0 to 32767.
    // From state 0 the first step gives 2531011, and 2531011 / 65536 is 38, the value the first
    // test expects.
    int32_t Next()
    {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7FFF);
    }
    uint32_t state = 0;
};

// A wind with gusts of its own, asking nothing of the world.
void Gusty(ClothWind& wind)
{
    wind.SetTakeWorldSettings(false);
    wind.SetFollowWorldDirection(false);
    wind.SetScaleByWorldStrength(false);
    wind.SetBaseDirection(Math::Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    wind.SetBaseStrength(0.5f);
    wind.SetResponse(1.0f, 0.0f);
    wind.SetGustStrength(0.0f, 1.0f);
    // Equal ends make a gust last exactly 2 seconds whatever is drawn, so a test can step past its
    // end with a known time.
    wind.SetGustDuration(2.0f, 2.0f);
    wind.SetCalmDuration(3.0f, 5.0f);
    // Comes last because Reset takes the channels from the base values set above; the strength
    // then reads 0.5 before any step.
    wind.Reset();
}

TEST(ClothWind, TheFirstAdvanceStartsAGustWithTheGeneratorsFirstDraws)
{
    ClothWindRandom().Seed(0);
    EXPECT_EQ(ClothWindRandom().Raw(), 38) << "the first draw after the start";

    // The check above used up a draw, so the generator starts over to run level with Steps.
    ClothWindRandom().Seed(0);
    ClothWind wind;
    Gusty(wind);
    wind.SetVariance(0.5f, Math::Vector4f(1.0f, 2.0f, 3.0f, 0.0f));
    EXPECT_FALSE(wind.IsInGust());
    EXPECT_EQ(wind.GetStrength(), 0.5f) << "Reset puts the channels at the calm";
    wind.Advance(0.01f, kAt);
    ASSERT_TRUE(wind.IsInGust());
    Steps steps;
    EXPECT_FLOAT_EQ(wind.GetGustStrength(), float(steps.Next()) / 32767.0f);
    // The duration's draw is made even though its range is empty, so Steps must advance here too.
    // The step that starts the gust is not taken off the new countdown.
    EXPECT_FLOAT_EQ(wind.GetPhaseCountdown(), 2.0f + 0.0f * float(steps.Next()));
    // The declarators are evaluated left to right, so u1 is the gust's third draw. The offset uses
    // them backwards: u3 for x and u1 for z.
    const float u1 = float(steps.Next()), u2 = float(steps.Next()), u3 = float(steps.Next());
    // Each draw is mapped from 0..32767 to -1..1 and scaled by its axis's amplitude. Normalising
    // keeps only the direction, and the variance of 0.5 becomes the offset's length.
    const Math::Vector3f offset = Math::Vector3f::Normalize(Math::Vector3f(
                                      (u3 * 2.0f / 32767.0f - 1.0f) * 1.0f, (u2 * 2.0f / 32767.0f - 1.0f) * 2.0f,
                                      (u1 * 2.0f / 32767.0f - 1.0f) * 3.0f)) *
                                  0.5f;
    EXPECT_FLOAT_EQ(wind.GetGustOffset().x, offset.x);
    EXPECT_FLOAT_EQ(wind.GetGustOffset().z, offset.z);
    const Math::Vector3f toward = Math::Vector3f::Normalize(offset + Math::Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(wind.GetChannel(ClothWind::YChannel).target, toward.y);
    EXPECT_FLOAT_EQ(wind.GetChannel(ClothWind::StrengthChannel).target, wind.GetGustStrength() + 0.5f);
    EXPECT_EQ(ClothWindRandom().GetState(), steps.state) << "five draws for a gust";

    // The gust ends into a calm that turns back to the base direction.
    wind.Advance(2.5f, kAt);
    EXPECT_FALSE(wind.IsInGust());
    EXPECT_EQ(wind.GetGustStrength(), 0.0f);
    EXPECT_EQ(wind.GetGustOffset().x, 0.0f);
    EXPECT_EQ(wind.GetChannel(ClothWind::YChannel).target, 1.0f);
    EXPECT_GE(wind.GetPhaseCountdown(), 3.0f);
    EXPECT_LE(wind.GetPhaseCountdown(), 5.0f);
}

TEST(ClothWind, AGustWithoutAmplitudesTurnsTheWindAlongX)
{
    ClothWind wind;
    Gusty(wind);
    // Zero amplitudes leave no direction to normalise, so the offset falls back to the x axis
    // times the variance. The draws no longer matter, hence no seed.
    wind.SetVariance(0.25f, Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    wind.Advance(0.01f, kAt);
    EXPECT_EQ(wind.GetGustOffset().x, 0.25f);
    EXPECT_EQ(wind.GetGustOffset().y, 0.0f);
    EXPECT_EQ(wind.GetGustOffset().z, 0.0f);
    const Math::Vector3f toward = Math::Vector3f::Normalize(Math::Vector3f(0.25f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(wind.GetChannel(ClothWind::XChannel).target, toward.x);
    // The wind vector is the direction channels times the strength channel.
    const Math::Vector3f vector = wind.GetWindVector();
    EXPECT_FLOAT_EQ(vector.y, wind.GetDirection().y * wind.GetStrength());
}

TEST(ClothWind, ChannelsTakeAtMostAStepOfAFiftiethAndTheLimitCapsTheirSpeed)
{
    auto fresh = [](float target) {
        ClothWindChannel channel;
        channel.target = target;
        return channel;
    };
    // The step's inputs, then the value and the last change expected after it, for a channel going
    // from 0 to 10 at a response of 2.
    struct Case
    {
        const char* what;
        float seconds, limit, lastChange, lastStep;
        float current, wantLastChange;
    };
    // A limit of 0 turns the cap off. Otherwise the step's speed, 1 / 0.05 = 20 per second, is
    // held against the last one: 0.01 / 0.05 = 0.2 is slower, so the step is cut to 1 x 0.05; 2 /
    // 0.05 = 40 is faster, so it passes whole.
    const Case cases[] = {
        // (10 - 0) x 0.05 x 2 whatever the step above 0.05.
        {"a long step", 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {"no limit keeps the last change", 0.05f, 0.0f, 5.0f, 0.05f, 1.0f, 5.0f},
        {"a first step is free", 0.05f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        // A speed of 20 per second asked, 1 allowed.
        {"a faster step is capped", 0.05f, 1.0f, 0.01f, 0.05f, 0.05f, 0.05f},
        {"a slower step is free", 0.05f, 1.0f, 2.0f, 0.05f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        ClothWindChannel channel = fresh(10.0f);
        channel.lastChange = c.lastChange;
        channel.lastStep = c.lastStep;
        channel.Update(c.seconds, 2.0f, c.limit);
        EXPECT_FLOAT_EQ(channel.current, c.current) << c.what;
        EXPECT_FLOAT_EQ(channel.lastChange, c.wantLastChange) << c.what;
    }
}

// The program's front end showing a scene whose wind world carries a loaded area wind.
class ClothWorldWind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ydrin::AppServices services;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        scene = Graphics::CreateSceneInstance(false);
        frontEnd.SetCurrentScene(scene);
        const std::vector<uint8_t> bytes = Fixtures::WindSettingsFile::Sample().Write();
        ASSERT_TRUE(area.Load(bytes.data(), bytes.size()));
    }
    // The front end lets go of the scene before it is destroyed, and the services are cleared
    // before the fixture's front end, which they point to, goes away.
    void TearDown() override
    {
        frontEnd.SetCurrentScene(nullptr);
        Graphics::DestroySceneInstance(scene);
        Ydrin::RegisterAppServices({});
    }
    // Gives the world of the current enabling. After tree wind has been switched off, an earlier
    // result must not be used; call this again for the new one.
    GraphicsStructures::SpeedTreeWorld* EnableWind()
    {
        scene->SetTreeWindEnabled(true);
        scene->SetWorldWind(&area);
        return scene->GetWindWorld();
    }

    Ydrin::GraphicsInternal frontEnd;
    Graphics::SceneInstance* scene = nullptr;
    // Owned by the fixture; the scene is only handed its address.
    GraphicsStructures::CSpeedTreeWind area{5};
};

TEST_F(ClothWorldWind, TheWorldIsAskedAtTheFirstAdvanceAndThenOnlyAfterTheInterval)
{
    GraphicsStructures::SpeedTreeWorld* world = EnableWind();
    ASSERT_NE(world, nullptr);
    std::unique_ptr<GraphicsStructures::IClothWind> made =
        GraphicsStructures::CreateClothWind(GraphicsStructures::ClothWindDescription());
    auto& wind = static_cast<ClothWind&>(*made);
    EXPECT_EQ(wind.GetBaseDirection().x, 1.0f) << "the description's values";
    // A value unlike the area's, to show that the first query overwrites it with 1.
    wind.SetBaseStrength(2.0f);
    wind.Advance(0.02f, kAt);
    ASSERT_TRUE(wind.HoldsProxy());
    EXPECT_EQ(world->GetProxyCount(), 1u);
    // The area's cloth block, its direction and strength.
    EXPECT_EQ(wind.GetResponse(), 2.0f);
    EXPECT_EQ(wind.GetGustDurationMaximum(), 2.0f);
    EXPECT_EQ(wind.GetBaseStrength(), 1.0f);
    EXPECT_FLOAT_EQ(wind.GetWorldStrength(), 0.6f);
    // The base strength times the world's: 1.0 x 0.6.
    EXPECT_FLOAT_EQ(wind.GetEffectiveBaseStrength(), 0.6f);
    EXPECT_EQ(wind.GetQueryCountdown(), 10000.0f);

    // The area's settings change; the cloth hears of it only after the interval.
    GraphicsStructures::ClothWindSettings calmer = area.GetClothWindSettings();
    calmer.response = 7.0f;
    area.SetClothWindSettings(calmer);
    for (int i = 0; i < 100; ++i)
        wind.Advance(1.0f, kAt);
    EXPECT_EQ(wind.GetResponse(), 2.0f);
    // The 100 seconds above and these make 10000.5, just past the interval, so the second query
    // happens in this step.
    wind.Advance(9900.5f, kAt);
    EXPECT_EQ(wind.GetResponse(), 7.0f);
    EXPECT_EQ(world->GetProxyCount(), 1u) << "one proxy for the wind's life";

    // The wind goes while the scene and its world still live, so the world's count can be read
    // afterwards.
    made.reset();
    EXPECT_EQ(world->GetProxyCount(), 0u) << "given back with the wind";
}

TEST_F(ClothWorldWind, AQueryThatFindsNoWorldWaitsForTheNextInterval)
{
    ClothWind wind;
    wind.SetQueryInterval(10000.0f);
    wind.Advance(0.02f, kAt);
    EXPECT_FALSE(wind.HoldsProxy());
    GraphicsStructures::SpeedTreeWorld* world = EnableWind();
    // The world exists now, but the failed query has started a full interval and only 1 second of
    // it has passed.
    wind.Advance(1.0f, kAt);
    EXPECT_FALSE(wind.HoldsProxy());
    wind.Advance(10000.0f, kAt);
    EXPECT_TRUE(wind.HoldsProxy());
    EXPECT_EQ(world->GetProxyCount(), 1u);

    // Tree wind goes off and on: the new world makes a new proxy, the old one is never touched.
    scene->SetTreeWindEnabled(false);
    GraphicsStructures::SpeedTreeWorld* next = EnableWind();
    // One step longer than the whole interval, so a query falls due wherever the countdown stood.
    wind.Advance(10001.0f, kAt);
    EXPECT_TRUE(wind.HoldsProxy());
    EXPECT_EQ(next->GetProxyCount(), 1u);
    wind.ReleaseProxy();
    EXPECT_FALSE(wind.HoldsProxy());
    EXPECT_EQ(next->GetProxyCount(), 0u);
}

TEST_F(ClothWorldWind, AWindThatAsksNothingOfTheWorldNeverQueriesIt)
{
    // A world with an area is there to be found, so a single query would show as a proxy.
    GraphicsStructures::SpeedTreeWorld* world = EnableWind();
    ClothWind wind;
    Gusty(wind);
    for (int i = 0; i < 10; ++i)
        wind.Advance(2.0f, kAt);
    EXPECT_FALSE(wind.HoldsProxy());
    EXPECT_EQ(world->GetProxyCount(), 0u);
    EXPECT_EQ(wind.GetWorldStrength(), 0.0f);
}
}
