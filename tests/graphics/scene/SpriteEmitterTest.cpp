// The sprite emitter on a fixed-step clock with its generators reset: the particle cap however
// large the rate, spawns spread along a fast move, gravity against its closed form at any step
// length, target attraction and kill, lives that give no finite fraction, the owner's time scale,
// the warm-up's step count, the quads written into a mapped pool, and the generators under
// parallel draws.

#include "base/math/SharedRandom.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterSprite.h"
#include "graphics/scene/ObjectServices.h"
#include "graphics/scene/ParticleVertexPool.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace SpriteEmitterTestLocal
{
using namespace GraphicsStructures;
using Math::Quaternion;
using Math::Vector3f;
using Math::Vector4f;

// A sprite emitter with a clock of its own and no front end.
class ClockedSprites final : public ObjectNodeEmitterSprite<SpriteParticle>
{
public:
    using ObjectNodeEmitterSprite::ObjectNodeEmitterSprite;
    // GetFrameStep returns this instead of a measured time, so a test chooses the length of the
    // next Update by assigning it. A value of 0 lets the emitter move without any particle ageing.
    float step = 1.0f / 30.0f;

protected:
    float GetFrameStep() const override { return step; }
    bool IsRenderingEnabled() const override { return true; }
};

// Puts the three process-wide generators back to seed 0, so that a test's random lives and places
// don't depend on which tests drew from them before.
void ResetGenerators()
{
    SeedRandom(0);
    SpriteSpawnRandom().Seed(0);
    SpriteSpreadRandom().Seed(0);
}

// Builds the smallest blueprint the tests need. The emitters take it as a raw pointer, so each
// test declares the blueprint before the emitter and keeps it alive until the emitter is gone. A
// birthrate of 0 leaves only the particles a test spawns by hand.
std::unique_ptr<ObjectNodeEmitterBlueprint> Blueprint(float birthrate, float life)
{
    auto blueprint = std::make_unique<ObjectNodeEmitterBlueprint>(YDBase::YDString(u"sparks"));
    blueprint->emitterType = 0;
    blueprint->birthrate = birthrate;
    blueprint->life = life;
    blueprint->ageMap = {{0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 1.0f}};
    blueprint->Finalise();
    return blueprint;
}

// Sets only the node's world position. Called once before InitialiseBounds it gives the starting
// point; called again afterwards it is a move that the next Update sees.
void Place(ObjectNode& node, const Vector3f& translation)
{
    node.UpdateWorldTransform(Math::Matrix4x4f::FromRotationTranslation(Quaternion(), translation),
                              Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity());
}

TEST(SpriteEmitterRandom, EachGeneratorStartsAtZeroWithTheRuntimeSequence)
{
    ResetGenerators();
    // Each generator has to give the sequence from its beginning. If two of them shared one state,
    // the second would go on from the fourth value instead of starting again at 38.
    for (RandomGenerator* generator : {&SharedRandom(), &SpriteSpawnRandom(), &SpriteSpreadRandom()})
    {
        EXPECT_EQ(generator->Raw(), 38);
        EXPECT_EQ(generator->Raw(), 7719);
        EXPECT_EQ(generator->Raw(), 21238);
    }
    // One generator's draws leave the others where they were.
    RandomGenerator own;
    EXPECT_EQ(own.Raw(), 38);
    // Both have made three draws by now, so their fourth draws must agree, although a separate
    // generator has been used in between.
    EXPECT_EQ(SpriteSpawnRandom().Raw(), SpriteSpreadRandom().Raw());
    ResetGenerators();
}

TEST(SpriteEmitterRandom, ParallelDrawsEndInTheStateOfAsManySerialDraws)
{
    // The final state depends only on how many draws were made, not on which thread made them. 8
    // threads of 20000 draws must therefore match 160000 serial ones; a single update lost between
    // threads would leave the state behind.
    constexpr int kThreads = 8;
    constexpr int kDraws = 20000;
    RandomGenerator parallel;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&parallel] {
            // Signed is compared with Raw below, which holds only while one call to Signed
            // advances the state exactly once.
            for (int i = 0; i < kDraws; ++i)
                parallel.Signed();
        });
    for (std::thread& thread : threads)
        thread.join();
    RandomGenerator serial;
    for (int i = 0; i < kThreads * kDraws; ++i)
        serial.Raw();
    EXPECT_EQ(parallel.GetState(), serial.GetState());
}

TEST(SpriteEmitter, LiveParticlesFollowTheRateAndNeverPassTheCap)
{
    struct Case
    {
        const char* name;
        float birthrate;
        float life;
        // The count settles near rate times life. Ten a second living one second gives 10, with
        // one either way for a birth or death falling on a frame boundary; a thousand a second
        // would give 1000 and is held at 256.
        uint32_t least;
        uint32_t most;
    };
    const Case cases[] = {
        {"ten a second for a second", 10.0f, 1.0f, 9, 11},
        {"a thousand a second", 1000.0f, 1.0f, 256, 256},
        // The spawn count of a rate past any integer is cut to what fits, in one step.
        {"a rate past every integer", 3.0e38f, 5.0f, 256, 256},
        {"infinite rate", std::numeric_limits<float>::infinity(), 5.0f, 256, 256},
        {"rate not a number", std::numeric_limits<float>::quiet_NaN(), 5.0f, 0, 0},
        {"life not a number", 10.0f, std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetGenerators();
        auto blueprint = Blueprint(c.birthrate, c.life);
        ClockedSprites emitter(nullptr, blueprint.get());
        Place(emitter, {0.0f, 0.0f, 0.0f});
        emitter.InitialiseBounds();
        // 90 frames of 1/30 s make 3 seconds, three times the life in the first two cases, so
        // births and deaths have balanced by the end. The cap is checked after every frame as
        // well, because a passing overshoot would not show in the final count.
        for (int frame = 0; frame < 90; ++frame)
        {
            emitter.Update(false, -1.0f);
            EXPECT_LE(emitter.GetParticleCount(), 256u);
        }
        EXPECT_GE(emitter.GetParticleCount(), c.least);
        EXPECT_LE(emitter.GetParticleCount(), c.most);
    }
}

TEST(SpriteEmitter, SpawnsDuringAFastMoveLieAlongThePathTravelled)
{
    ResetGenerators();
    auto blueprint = Blueprint(2.0f, 10.0f);
    // The first flag makes the birthrate count per metre instead of per second, and the second
    // replaces random places on the path with even spacing. The emitter below is built after both
    // are set.
    blueprint->flags[0] |= ObjectNodeEmitterBlueprint::kBirthrateInParticlesPerMeter |
                           ObjectNodeEmitterBlueprint::kLinkParticlesTogether;
    ClockedSprites linked(nullptr, blueprint.get());
    // With no time passing, distance alone causes births, and the particles stay exactly where
    // they were spawned.
    linked.step = 0.0f;
    Place(linked, {0.0f, 0.0f, 0.0f});
    linked.InitialiseBounds();
    // This second placement is the fast move: 4.1 metres at 2 a metre asks for 8.2 particles, of
    // which 8 whole ones are born. The first then lies at 4.1 / 8 = 0.5125 and the eighth at 4.1.
    Place(linked, {4.1f, 0.0f, 0.0f});
    linked.Update(false, -1.0f);
    // Two a metre over 4.1 metres, evenly spaced, the last exactly at the emitter.
    ASSERT_EQ(linked.GetParticleCount(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_NEAR(linked.GetParticles()[i].position.x, 4.1f * static_cast<float>(i + 1) / 8.0f, 1e-5f);

    // The same move without the linking flag, so the count stays 8 but the places are drawn at
    // random.
    auto plain = Blueprint(2.0f, 10.0f);
    plain->flags[0] |= ObjectNodeEmitterBlueprint::kBirthrateInParticlesPerMeter;
    ClockedSprites scattered(nullptr, plain.get());
    scattered.step = 0.0f;
    Place(scattered, {0.0f, 0.0f, 0.0f});
    scattered.InitialiseBounds();
    Place(scattered, {4.1f, 0.0f, 0.0f});
    scattered.Update(false, -1.0f);
    ASSERT_EQ(scattered.GetParticleCount(), 8u);
    float least = 4.0f;
    float most = 0.0f;
    for (const SpriteParticle& particle : scattered.GetParticles())
    {
        least = std::min(least, particle.position.x);
        most = std::max(most, particle.position.x);
    }
    EXPECT_GE(least, 0.0f);
    EXPECT_LE(most, 4.1f);
    EXPECT_GT(most - least, 1.0f) << "random places along the path, not one point";
}

TEST(SpriteEmitter, GravityFallsByItsClosedFormWhateverTheStepLength)
{
    // Adding speed first and then moving by it would make the fall depend on the step. Over 2
    // seconds in steps of 0.25 s that gives 22.05 units instead of 4.9 * 4 = 19.6, far outside the
    // tolerance below.
    for (const float step : {1.0f / 60.0f, 1.0f / 7.0f, 0.25f})
    {
        SCOPED_TRACE(step);
        ResetGenerators();
        auto blueprint = Blueprint(0.0f, 100.0f);
        blueprint->gravityMultiplier = 1.0f;
        ClockedSprites emitter(nullptr, blueprint.get());
        Place(emitter, {0.0f, 0.0f, 0.0f});
        emitter.InitialiseBounds();
        EmitterStepContext context;
        emitter.SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
        float elapsed = 0.0f;
        // The margin absorbs the rounding in the summed time. Without it a total just under 2
        // could let one more step through.
        while (elapsed < 2.0f - 1e-4f)
        {
            emitter.SimulateParticles(context, step);
            elapsed += step;
        }
        ASSERT_EQ(emitter.GetParticleCount(), 1u);
        // Measured against the time really simulated, not against 2, so the rounding of the sum
        // does not count as an error of the fall.
        EXPECT_NEAR(emitter.GetParticles()[0].position.z, -4.9f * elapsed * elapsed, 1e-3f);
        EXPECT_FLOAT_EQ(emitter.GetParticles()[0].velocity.z, 0.0f) << "gravity stays out of the velocity";
    }
}

TEST(SpriteEmitter, TheTargetPullsInsideItsRadiusAndKillsWhatItReaches)
{
    struct Case
    {
        const char* name;
        // A negative radius means no limit. With a positive one the pull fades linearly to nothing
        // at the rim: at 2.5 units of a radius of 5 half of it is left, so 0.2 becomes 0.1 and the
        // particle ends at 2.4.
        float radius;
        float start;  // along x; the target is at the origin
        // The place after the pull alone; the particle's own motion is added in the comparison. It
        // is not read in the case where the particle dies.
        float expectedX;
        bool kill;
        bool dies;
    };
    // One step of 0.1 s at 2 units a second: 0.2 units of pull at most.
    const Case cases[] = {
        {"unlimited radius pulls from afar", -1.0f, 100.0f, 99.8f, false, false},
        {"outside the radius nothing", 5.0f, 10.0f, 10.0f, false, false},
        {"inside, scaled by the distance to the rim", 5.0f, 2.5f, 2.4f, false, false},
        {"reached within a step's travel dies", -1.0f, -0.095f, 0.0f, true, true},
        {"far from it lives", -1.0f, 3.0f, 2.8f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetGenerators();
        auto blueprint = Blueprint(0.0f, 100.0f);
        ClockedSprites emitter(nullptr, blueprint.get());
        EmitterParameters& p = emitter.GetParameters();
        // The target is switched on and placed directly in the emitter's parameters, so no node
        // with a target name has to exist.
        p.flags[1] |= ObjectNodeEmitterBlueprint::kHasTargetName;
        p.killFlag = c.kill ? ObjectNodeEmitterBlueprint::kKillParticleWhenTargetHit : 0;
        p.targetAttraction = 2.0f;
        p.targetRadius = c.radius;
        p.targetPosition = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
        EmitterStepContext context;
        emitter.SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
        SpriteParticle& particle = emitter.GetParticles()[0];
        // The start is written over the place the spawn chose, which makes the distance to the
        // target exact.
        particle.position = Vector4f(c.start, 0.0f, 0.0f, 1.0f);
        // Moving away as fast as the pull: only the pull is measured; the kill compares with
        // one step's travel at this speed.
        particle.velocity = Vector4f(c.kill ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
        emitter.SimulateParticles(context, 0.1f);
        if (c.dies)
        {
            // Two steps are allowed for the death, so the test holds whether the particle is
            // removed in the step that reaches the target or in the one after it.
            emitter.SimulateParticles(context, 0.1f);
            EXPECT_EQ(emitter.GetParticleCount(), 0u);
            continue;
        }
        ASSERT_EQ(emitter.GetParticleCount(), 1u);
        // The kill cases carry a velocity of 1 unit a second, which adds 0.1 in the step. The last
        // case therefore ends at 3.0 - 0.2 + 0.1 = 2.9.
        const float moved = c.kill ? 0.1f : 0.0f;
        EXPECT_NEAR(emitter.GetParticles()[0].position.x, c.expectedX + moved, 2e-3f);
    }
}

TEST(SpriteEmitter, LivesWithoutAFiniteFractionEndAtTheFirstStep)
{
    for (const float life : {0.0f, -3.0f})
    {
        SCOPED_TRACE(life);
        ResetGenerators();
        auto blueprint = Blueprint(0.0f, life);
        ClockedSprites emitter(nullptr, blueprint.get());
        EmitterStepContext context;
        emitter.SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
        // The spawn itself accepts such a life; it is the step that removes the particle.
        ASSERT_EQ(emitter.GetParticleCount(), 1u);
        // A step of no length is enough, so the end comes from the life being unusable and not
        // from time running out.
        emitter.SimulateParticles(context, 0.0f);
        EXPECT_EQ(emitter.GetParticleCount(), 0u);
    }
    // A particle that never ages out stays.
    auto blueprint = Blueprint(0.0f, 1.0f);
    ClockedSprites emitter(nullptr, blueprint.get());
    EmitterStepContext context;
    emitter.SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
    // Set by hand after the spawn, since a negative life in the blueprint ends at the first step,
    // as shown above. A negative inverse life on the particle itself means that it does not age
    // out.
    emitter.GetParticles()[0].inverseLife = -1.0f;
    // 100 steps of 0.5 s make 50 seconds, fifty times the blueprint's life of 1 second.
    for (int i = 0; i < 100; ++i)
        emitter.SimulateParticles(context, 0.5f);
    EXPECT_EQ(emitter.GetParticleCount(), 1u);
}

TEST(SpriteEmitter, TheOwnersTimeScaleScalesEveryStep)
{
    struct Case
    {
        double scale;
        // The age after one step of 0.1 s, which is 0.1 times the scale: half speed gives 0.05. A
        // NaN reaching the age would fail the comparison, because NaN equals nothing.
        float age;
    };
    // Not a number stops the particles rather than poisoning them.
    const Case cases[] = {{1.0, 0.1f}, {0.5, 0.05f}, {0.0, 0.0f}, {std::nan(""), 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        ResetGenerators();
        auto blueprint = Blueprint(0.0f, 10.0f);
        Object owner(u"slowed", 0, 0, 0, true);
        owner.SetAnimationSpeed(c.scale);
        ClockedSprites emitter(&owner, blueprint.get());
        emitter.step = 0.1f;
        EmitterStepContext context;
        emitter.SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
        emitter.Update(false, -1.0f);
        ASSERT_EQ(emitter.GetParticleCount(), 1u);
        EXPECT_FLOAT_EQ(emitter.GetParticles()[0].age, c.age);
    }
}

// A paused game: game time stands still while unpaused time goes on.
class PausedClock final : public ObjectServices
{
public:
    // Channel 0 is the game time, which stands still; any other channel advances by 0.1 s at each
    // call.
    float GetElapsedTime(int32_t channel) override { return channel == 0 ? 0.0f : 0.1f; }
};

TEST(SpriteEmitter, WhileTheGameIsPausedOnlyAnUnpausedTimeObjectsParticlesGoOn)
{
    PausedClock clock;
    // Install hands back the services that were in place, which are kept so that they can be put
    // back at the end.
    ObjectServices* before = ObjectServices::Install(&clock);
    for (const bool unpaused : {false, true})
    {
        SCOPED_TRACE(unpaused ? "interface object" : "game object");
        ResetGenerators();
        // Ten a second: a step of 0.1 s spawns one.
        auto blueprint = Blueprint(10.0f, 10.0f);
        Object owner(u"brazier", 0, 0, 0, true);
        if (unpaused)
            owner.SetFlags(owner.GetFlags() | Object::kFlagUnpausedTime);
        // The plain emitter is used here because ClockedSprites answers with its own step and
        // would never ask the installed clock.
        ObjectNodeEmitterSprite<SpriteParticle> emitter(&owner, blueprint.get());
        Place(emitter, {0.0f, 0.0f, 0.0f});
        emitter.InitialiseBounds();
        EmitterStepContext context;
        emitter.SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
        for (int frame = 0; frame < 3; ++frame)
            emitter.Update(false, -1.0f);
        ASSERT_GE(emitter.GetParticleCount(), 1u);
        // The first particle is the one spawned by hand before the loop, so it has lived through
        // all three frames: 3 * 0.1 = 0.3 s on the unpaused clock.
        EXPECT_NEAR(emitter.GetParticles()[0].age, unpaused ? 0.3f : 0.0f, 1e-5f);
        EXPECT_EQ(emitter.GetParticleCount() > 1, unpaused) << "a stopped clock spawns nothing either";
    }
    ObjectServices::Install(before);
}

TEST(SpriteEmitter, WarmUpStepsAreBoundedAndWriteNoVertices)
{
    using Sprites = ObjectNodeEmitterSprite<SpriteParticle>;
    // The count is the time divided by 0.0666 s, cut to a whole number: 1 / 0.0666 = 15.02 gives
    // 15. It is kept from 1 to 900, so short, negative and NaN times still take one step and an
    // infinite one ends.
    EXPECT_EQ(Sprites::PresimulationSteps(1.0f), 15u);
    EXPECT_EQ(Sprites::PresimulationSteps(0.01f), 1u);
    EXPECT_EQ(Sprites::PresimulationSteps(-2.0f), 1u);
    EXPECT_EQ(Sprites::PresimulationSteps(std::numeric_limits<float>::quiet_NaN()), 1u);
    EXPECT_EQ(Sprites::PresimulationSteps(1.0e9f), 900u);
    EXPECT_EQ(Sprites::PresimulationSteps(std::numeric_limits<float>::infinity()), 900u);

    ResetGenerators();
    // 30 a second over 0.0666 s is 1.998, which is cut to one birth. The fraction is not carried
    // over to the next step; if it were, 15 steps would give 29 particles.
    auto blueprint = Blueprint(30.0f, 10.0f);
    ClockedSprites emitter(nullptr, blueprint.get());
    Place(emitter, {0.0f, 0.0f, 0.0f});
    emitter.InitialiseBounds();
    emitter.Update(true, 1.0f);
    // 15 steps of 0.0666 s at 30 a second: one birth each step, after the step's movement.
    EXPECT_EQ(emitter.GetParticleCount(), 15u);
    // Born at the end of the first step, the oldest particle ages only in the 14 that follow, to
    // about 0.932 s.
    EXPECT_NEAR(emitter.GetParticles()[0].age, 14 * 0.0666f, 1e-4f);
    EXPECT_FALSE(emitter.AreVerticesReady());
}

class SpriteEmitterPools : public DriverTest::D3DDriverFixture
{
protected:
    // The order matters: the front end is given the driver, so the driver is made first, and the
    // pools are created once both are in place.
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        frontEnd.Install(driver.get(), driver.get());
        CreateParticleVertexPools();
    }
    // Undoes SetUp in reverse. The pools go while the driver still exists, and the services are
    // cleared before the base fixture is torn down.
    void TearDown() override
    {
        DestroyParticleVertexPools();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    MaterialTest::DriverFrontEnd frontEnd;
};

TEST_F(SpriteEmitterPools, QuadsGoIntoTheMappedPoolFacingTheCamera)
{
    ResetGenerators();
    auto blueprint = Blueprint(0.0f, 10.0f);
    blueprint->ageMap = {{0.0f, 0.0f, {1.0f, 0.5f, 0.0f, 1.0f}, 2.0f, 4.0f}};
    // The helper has already finalised the blueprint with its own age map, so the map that
    // replaces it has to be prepared separately.
    PrepareAgeMap(blueprint->ageMap);
    ClockedSprites emitter(nullptr, blueprint.get());
    emitter.PrepareRenderResources();
    ASSERT_NE(emitter.GetBatch(), nullptr) << "a batch over the compact pool";
    EmitterStepContext context;
    emitter.SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
    emitter.GetParticles()[0].position = Vector4f(10.0f, 20.0f, 30.0f, 1.0f);

    // Not mapped: nothing is written.
    emitter.WriteVertices();
    EXPECT_FALSE(emitter.AreVerticesReady());

    ParticleVertexPool* pool = GetCompactParticlePool();
    ASSERT_NE(pool, nullptr);
    // The returned address is the start of the whole pool and is used only until EndFrame, so
    // every read of the quad comes before that call.
    auto* mapped = static_cast<const CompactParticleVertex*>(pool->BeginFrame());
    ASSERT_NE(mapped, nullptr);
    emitter.WriteVertices();
    ASSERT_TRUE(emitter.AreVerticesReady());
    EXPECT_EQ(emitter.GetWrittenQuads(), 1u);
    // The emitter's first vertex is counted in vertices from the start of the pool, not in bytes.
    const CompactParticleVertex* quad = mapped + emitter.GetFirstVertex();
    // Facing the default camera along +y: the first axis down by the half size 1, the second
    // across by the half size 2.
    const float expected[4][3] = {{8.0f, 20.0f, 31.0f}, {8.0f, 20.0f, 29.0f}, {12.0f, 20.0f, 29.0f},
                                  {12.0f, 20.0f, 31.0f}};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(quad[i].position[0], expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(quad[i].position[1], expected[i][1], 1e-4f) << i;
        EXPECT_NEAR(quad[i].position[2], expected[i][2], 1e-4f) << i;
        EXPECT_EQ(quad[i].texture[0], uv[i][0]);
        EXPECT_EQ(quad[i].texture[1], uv[i][1]);
        EXPECT_EQ(quad[i].texture[3], 0.0f);
        // Alpha is the top byte, followed by red, green and blue. Green 0.5 is 127.5 of 255 and is
        // cut to 127, or 7F.
        EXPECT_EQ(quad[i].colour, 0xFFFF7F00u);
    }
    Vector4f minimum;
    Vector4f maximum;
    ASSERT_TRUE(emitter.GetParticleBounds(minimum, maximum));
    // The bounds reach out by the larger half size, 2, on both axes checked. Along z that gives 30
    // + 2 = 32, although the quad itself ends at 31.
    EXPECT_NEAR(minimum.x, 8.0f, 1e-5f);
    EXPECT_NEAR(maximum.z, 32.0f, 1e-5f);
    EXPECT_TRUE(pool->EndFrame());
}
}
