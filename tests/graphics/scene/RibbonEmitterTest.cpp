// The linked sprite emitter: the ring that keeps particles in birth order (the oldest dropped, a
// kill dropping every older one, a full ring), and the ribbon written into the compact pool with
// and without a texture distribution size, one particle reaching to the emitter, and the compact
// layout kept whatever is asked.

#include "base/math/SharedRandom.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterSpriteLinked.h"
#include "graphics/scene/ParticleVertexPool.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/support/ParticlePhysicsRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace RibbonEmitterTestLocal
{
using namespace GraphicsStructures;
using Math::Quaternion;
using Math::Vector3f;
using Math::Vector4f;

std::unique_ptr<ObjectNodeEmitterBlueprint> RibbonBlueprint(uint32_t uvSize)
{
    auto blueprint = std::make_unique<ObjectNodeEmitterBlueprint>(YDBase::YDString(u"trail"));
    blueprint->flags[0] |= ObjectNodeEmitterBlueprint::kLinkParticlesTogether;
    blueprint->life = 10.0f;
    blueprint->orientationBehaviour = 2;
    blueprint->uvDistributionSize = uvSize;
    // Halved by the finalise: half widths of 1.
    blueprint->ageMap = {{0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 2.0f, 2.0f}};
    blueprint->Finalise();
    return blueprint;
}

void Place(ObjectNode& node, const Vector3f& translation)
{
    node.UpdateWorldTransform(Math::Matrix4x4f::FromRotationTranslation(Quaternion(), translation),
                              Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity());
}

template <class Ribbon>
void Spawn(Ribbon& ribbon, uint32_t count)
{
    EmitterStepContext context;
    for (uint32_t i = 0; i < count; ++i)
        ribbon.SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
}

TEST(RibbonEmitter, TheOldestDiesAloneAndAKilledParticleTakesEveryOlderOneWithIt)
{
    auto blueprint = RibbonBlueprint(0);
    ObjectNodeEmitterRibbon ribbon(nullptr, blueprint.get());
    Spawn(ribbon, 6);
    ASSERT_EQ(ribbon.GetParticleCount(), 6u);
    for (uint32_t k = 0; k < 6; ++k)
        ribbon.GetRibbonParticle(k).position = Vector4f(static_cast<float>(k), 0.0f, 0.0f, 1.0f);
    EmitterStepContext context;

    ribbon.GetRibbonParticle(0).age = 9.95f;
    ribbon.SimulateParticles(context, 0.1f);
    EXPECT_EQ(ribbon.GetParticleCount(), 5u);
    EXPECT_EQ(ribbon.GetHead(), 1u);
    EXPECT_EQ(ribbon.GetRibbonParticle(0).position.x, 1.0f) << "records stay in place";

    // The third from the old end is killed (as a target hit does): it and the two older go.
    ribbon.GetRibbonParticle(2).age = -1.0f;
    ribbon.SimulateParticles(context, 0.1f);
    EXPECT_EQ(ribbon.GetParticleCount(), 2u);
    EXPECT_EQ(ribbon.GetRibbonParticle(0).position.x, 4.0f);

    // A zero life ends at the next step, with everything older.
    blueprint->life = 0.0f;
    ribbon.ResetParameters();
    Spawn(ribbon, 1);
    ribbon.SimulateParticles(context, 0.1f);
    EXPECT_EQ(ribbon.GetParticleCount(), 0u);

    ribbon.ClearParticles();
    EXPECT_EQ(ribbon.GetHead(), 0u);
    EXPECT_EQ(ribbon.GetTail(), 0u);
}

TEST(RibbonEmitter, AFullRingDropsSpawnsButTheTextureCounterStillAdvances)
{
    auto blueprint = RibbonBlueprint(4);
    ObjectNodeEmitterRibbon ribbon(nullptr, blueprint.get());
    EXPECT_EQ(ribbon.GetParticles().size(), 257u);
    Spawn(ribbon, 300);
    EXPECT_EQ(ribbon.GetParticleCount(), 255u);
    EXPECT_EQ(ribbon.GetUVCounter(), 299u % 4u);
    EXPECT_EQ(ribbon.GetParticles().size(), 257u) << "the ring never grows";
}

TEST(RibbonEmitter, PhysicsRibbonsReleaseActorsAsParticlesLeaveTheOldEnd)
{
    auto blueprint = RibbonBlueprint(0);
    blueprint->flags[0] |= ObjectNodeEmitterBlueprint::kPhysicsEmitter;
    ParticlePhysicsRecorder::Scene scene;
    ObjectNodeEmitterPhysicsRibbon ribbon(nullptr, blueprint.get());
    ribbon.RegisterPhysicsParticles(&scene);
    Spawn(ribbon, 4);
    ASSERT_EQ(scene.actors.size(), 4u);
    ribbon.GetRibbonParticle(1).age = -1.0f;
    EmitterStepContext context;
    ribbon.SimulateParticles(context, 0.1f);
    EXPECT_EQ(ribbon.GetParticleCount(), 2u);
    EXPECT_TRUE(scene.actors[0]->released && scene.actors[1]->released);
    EXPECT_EQ(scene.LiveActors(), 2u);
    // A hit ribbon particle stays in the ribbon where it hit, without its actor.
    ribbon.OnParticleContact(scene.actors[2].get(), Vector3f(5.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    ribbon.SimulateParticles(context, 0.1f);
    EXPECT_EQ(ribbon.GetParticleCount(), 2u);
    EXPECT_NEAR(ribbon.GetRibbonParticle(0).position.x, 5.0f, 1e-5f);
    ribbon.UnregisterPhysicsParticles();
    EXPECT_EQ(scene.LiveActors(), 0u);
    EXPECT_TRUE(scene.MaterialsLeft().empty());
}

class RibbonEmitterPools : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        frontEnd.Install(driver.get(), driver.get());
        CreateParticleVertexPools();
    }
    void TearDown() override
    {
        DestroyParticleVertexPools();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    MaterialTest::DriverFrontEnd frontEnd;
};

TEST_F(RibbonEmitterPools, EachQuadReachesTheNextYoungerParticleAndTheLastTheEmitter)
{
    struct Case
    {
        const char* name;
        uint32_t uvSize;
        uint32_t spawns;
        // Dropped from the old end before writing.
        uint32_t dropped;
        std::vector<float> v;
    };
    const Case cases[] = {
        // Stretched once over the ribbon: a shorter ribbon slides the texture.
        {"stretched", 0, 3, 0, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}},
        {"stretched after a death", 0, 4, 1, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}},
        // Repeating every four particles: the texture stays on its particles as the old end goes.
        {"every four", 4, 3, 0, {0.0f, 0.25f, 0.5f, 0.75f}},
        {"every four after a death", 4, 4, 1, {0.25f, 0.5f, 0.75f, 1.0f}},
        {"one particle", 0, 1, 0, {0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto blueprint = RibbonBlueprint(c.uvSize);
        ObjectNodeEmitterRibbon ribbon(nullptr, blueprint.get());
        // Asked for the tangent frame, the ribbon keeps the compact layout and its pool.
        ribbon.SetVertexLayout(ObjectNodeEmitterRibbon::kLayoutTangent);
        EXPECT_EQ(ribbon.GetVertexLayout(), ObjectNodeEmitterRibbon::kLayoutCompact);
        ribbon.PrepareRenderResources();
        ASSERT_NE(ribbon.GetBatch(), nullptr);
        EXPECT_EQ(ribbon.GetVertexLayout(), ObjectNodeEmitterRibbon::kLayoutCompact);
        Place(ribbon, {100.0f, 0.0f, 0.0f});
        Spawn(ribbon, c.spawns);
        for (uint32_t k = 0; k < c.spawns; ++k)
            ribbon.GetRibbonParticle(k).position = Vector4f(10.0f * static_cast<float>(k), 0.0f, 0.0f, 1.0f);
        if (c.dropped > 0)
        {
            ribbon.GetRibbonParticle(c.dropped - 1).age = -1.0f;
            EmitterStepContext context;
            ribbon.SimulateParticles(context, 0.0f);
        }
        const uint32_t n = ribbon.GetParticleCount();
        ASSERT_EQ(n + 1, c.v.size());

        ParticleVertexPool* pool = GetCompactParticlePool();
        auto* mapped = static_cast<const CompactParticleVertex*>(pool->BeginFrame());
        ASSERT_NE(mapped, nullptr);
        ribbon.WriteVertices();
        ASSERT_TRUE(ribbon.AreVerticesReady());
        EXPECT_EQ(ribbon.GetWrittenQuads(), n);
        const CompactParticleVertex* quads = mapped + ribbon.GetFirstVertex();
        for (uint32_t k = 0; k < n; ++k)
        {
            SCOPED_TRACE(k);
            const CompactParticleVertex* quad = quads + 4 * k;
            const float from = 10.0f * static_cast<float>(k + c.dropped);
            const float to = k + 1 == n ? 100.0f : from + 10.0f;
            // Across the ribbon by the half width 1 along the particles' second axis (+y).
            EXPECT_NEAR(quad[0].position[0], from, 1e-4f);
            EXPECT_NEAR(quad[0].position[1], 1.0f, 1e-4f);
            EXPECT_NEAR(quad[1].position[1], -1.0f, 1e-4f);
            EXPECT_NEAR(quad[2].position[0], to, 1e-4f);
            EXPECT_NEAR(quad[2].position[1], -1.0f, 1e-4f);
            EXPECT_NEAR(quad[3].position[1], 1.0f, 1e-4f);
            EXPECT_EQ(quad[0].texture[0], 1.0f);
            EXPECT_EQ(quad[1].texture[0], 0.0f);
            EXPECT_NEAR(quad[0].texture[1], c.v[k], 1e-6f);
            EXPECT_NEAR(quad[1].texture[1], c.v[k], 1e-6f);
            EXPECT_NEAR(quad[2].texture[1], c.v[k + 1], 1e-6f);
            EXPECT_NEAR(quad[3].texture[1], c.v[k + 1], 1e-6f);
            EXPECT_EQ(quad[0].texture[3], 1.0f);
            EXPECT_EQ(quad[0].colour, 0xFFFFFFFFu);
        }
        EXPECT_TRUE(pool->EndFrame());
        EXPECT_EQ(pool->GetVertexSize(), sizeof(CompactParticleVertex));
    }
}
}
