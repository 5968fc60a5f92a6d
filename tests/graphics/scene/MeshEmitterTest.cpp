// The mesh-particle emitter: warm-up step counts, the first spawn at the emitter rather than the
// origin, one program run per particle with the shared model posed at it and the age map's
// colour in the context, the rest alignment and roll, and an emitter whose model failed to load.

#include "base/app/services/IBaseObject.h"
#include "base/math/SharedRandom.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/SubmissionOperations.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterMesh.h"
#include "graphics/scene/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace MeshEmitterTestLocal
{
using namespace GraphicsStructures;
using Math::Quaternion;
using Math::Vector3f;
using Math::Vector4f;

// The shared model: remembers where each particle put it.
class StampModel final : public Graphics::IBaseObject
{
public:
    // Plain members, so only the pose set last is kept. A record for each particle has to be
    // copied out while its program runs.
    Vector4f position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion orientation;
    float scale = 0.0f;
    void SetPosition(const Vector4f& p) override { position = p; }
    void SetOrientation(const Quaternion& q) override { orientation = q; }
    void SetScale(float s) override { scale = s; }
};

// One program run as the emitter left things at that moment. The values are copies because all
// particles pose the same model, so a pointer would show the last pose for each of them.
struct ProgramRun
{
    Vector4f colour;
    Vector4f position;
    Quaternion orientation;
    float scale;
};

// Replaces the two points where the emitter meets its surroundings: the frame time and the
// program. Everything between them is the real emitter code.
class WatchedMeshEmitter final : public ObjectNodeEmitterMesh
{
public:
    using ObjectNodeEmitterMesh::ObjectNodeEmitterMesh;
    // Borrowed from the blueprint and set by hand after construction. RunProgram dereferences it
    // unchecked, so it has to be set before a Render that draws particles.
    StampModel* model = nullptr;
    std::vector<ProgramRun> runs;
    // A fixed frame time makes births predictable: 30 a second give one per step, 300 a second
    // give ten.
    float step = 1.0f / 30.0f;

protected:
    float GetFrameStep() const override { return step; }
    void RunProgram(Renderer::RenderContext& context) override
    {
        // Field order follows ProgramRun. The colour is read from the context here because Render
        // puts the old one back before it returns.
        runs.push_back({context.externalColour, model->position, model->orientation, model->scale});
    }
};

struct MeshRig
{
    explicit MeshRig(float birthrate)
    {
        // Three random sources feed the emitter; seeding each one makes every rig start from the
        // same state whatever test ran before.
        SeedRandom(0);
        MeshSpawnRandom().Seed(0);
        MeshSpreadRandom().Seed(0);
        blueprint.emitterType = 0;
        blueprint.birthrate = birthrate;
        blueprint.life = 2.0f;
        // Red and full size at birth, blue and half size at the end of life (scales halved).
        blueprint.ageMap = {{0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}, 2.0f, 2.0f},
                            {1.0f, 0.0f, {0.0f, 0.0f, 1.0f, 0.5f}, 1.0f, 1.0f}};
        blueprint.meshParticleRollAxis = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
        auto stamp = std::make_unique<StampModel>();
        // The raw pointer is taken before the move, as stamp is empty afterwards and the blueprint
        // keeps the model.
        model = stamp.get();
        blueprint.SetMeshParticleModel(std::move(stamp));
        // Finalise comes after the fields and the model are set and before an emitter is built on
        // the blueprint.
        blueprint.Finalise();
        emitter = std::make_unique<WatchedMeshEmitter>(nullptr, &blueprint);
        emitter->model = model;
        emitter->PrepareRenderResources();
    }

    // Declared before the emitter, so it is destroyed after it: the emitter was given this
    // blueprint's address, and the model the emitter poses lives as long as the blueprint holds
    // it.
    ObjectNodeEmitterBlueprint blueprint{YDBase::YDString(u"pebbles")};
    StampModel* model = nullptr;
    std::unique_ptr<WatchedMeshEmitter> emitter;
};

// Gives the node a world transform directly, without a parent or an object to update it.
void Place(ObjectNode& node, const Vector3f& translation)
{
    node.UpdateWorldTransform(Math::Matrix4x4f::FromRotationTranslation(Quaternion(), translation),
                              Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity());
}

TEST(MeshEmitter, WarmUpsRunWholeStepsOnly)
{
    struct Case
    {
        float seconds;
        uint32_t steps;
    };
    // The warm-up step is 0.0666 s and the remainder is dropped: 0.05 is three quarters of a step
    // and gives 0, while 1.0 / 0.0666 = 15.02 gives 15. The added 1e-4 keeps float rounding from
    // turning three steps into two. NaN and negative times give none, and a huge time stops at
    // 900.
    const Case cases[] = {
        {0.05f, 0},
        {0.0666f * 3.0f + 1e-4f, 3},
        {1.0f, 15},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-1.0f, 0},
        {1.0e9f, 900},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectNodeEmitterMesh::PresimulationSteps(c.seconds), c.steps) << c.seconds;

    // At 30 births a second and the fixed 1/30 s frame step, each warm-up step gives one birth.
    // Were births counted over 0.0666 s, the second call would yield about 30, not 15.
    MeshRig rig(30.0f);
    rig.emitter->Update(true, 0.05f);
    EXPECT_EQ(rig.emitter->GetSpawnCount(), 0u) << "no step, no spawn";
    rig.emitter->Update(true, 1.0f);
    EXPECT_EQ(rig.emitter->GetSpawnCount(), 15u) << "15 steps, one birth each, as the sprite emitter";
}

TEST(MeshEmitter, TheFirstUpdateSpawnsAtTheEmitterNotAlongAPathFromTheOrigin)
{
    // Ten births fall into the one step. Spread along a path from the origin they would have x
    // values between 0 and 10, so the check covers all of them and not just the last.
    MeshRig rig(300.0f);
    Place(*rig.emitter, {10.0f, 0.0f, 0.0f});
    rig.emitter->Update(false, -1.0f);
    ASSERT_GT(rig.emitter->GetParticleCount(), 0u);
    for (const MeshParticle& particle : rig.emitter->GetParticles())
        EXPECT_NEAR(particle.position.x, 10.0f, 1e-4f);
}

TEST(MeshEmitter, EachParticleRunsTheProgramOnceWithTheModelPosedAndItsAgeMapColour)
{
    // A birthrate of 0 leaves only the three particles spawned by hand below.
    MeshRig rig(0.0f);
    EmitterStepContext context;
    for (int i = 0; i < 3; ++i)
        rig.emitter->SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
    // A reference to the emitter's own list: the edits below are what Render reads.
    std::vector<MeshParticle>& particles = rig.emitter->GetParticles();
    ASSERT_EQ(particles.size(), 3u);
    // At rest, at birth and half way through life; the last moving along +x, rolled a quarter turn.
    particles[0].position = Vector4f(1.0f, 2.0f, 3.0f, 1.0f);
    particles[1].position = Vector4f(4.0f, 5.0f, 6.0f, 1.0f);
    // Half of the 2 s life, so the age map is read midway: red 0.5, blue 0.5, and size 1.5, which
    // halved is 0.75.
    particles[1].age = 1.0f;
    particles[2].velocity = Vector4f(2.0f, 0.0f, 0.0f, 0.0f);
    particles[2].rollAngle = 1.5707963f;
    for (MeshParticle& particle : particles)
        particle.sizeScale = 1.0f;
    // Roll and size factor are overwritten for all three, so nothing that spawning chose can reach
    // the expected values.
    particles[0].rollAngle = 0.0f;
    particles[1].rollAngle = 0.0f;
    rig.emitter->SetAlpha(0.5f);

    Renderer::RenderContext renderContext;
    rig.emitter->Render(renderContext);
    ASSERT_EQ(rig.emitter->runs.size(), 3u);
    // Runs come in the order of the particle list, so index 0 is the particle at rest at birth.
    const ProgramRun& born = rig.emitter->runs[0];
    EXPECT_FLOAT_EQ(born.colour.x, 1.0f);
    EXPECT_FLOAT_EQ(born.colour.z, 0.0f);
    EXPECT_FLOAT_EQ(born.colour.w, 0.5f) << "alpha times the intensity";
    EXPECT_FLOAT_EQ(born.position.y, 2.0f);
    EXPECT_FLOAT_EQ(born.scale, 1.0f);
    // The default up axis at rest: no turn.
    EXPECT_NEAR(born.orientation.w, 1.0f, 1e-5f);
    const ProgramRun& halfway = rig.emitter->runs[1];
    EXPECT_NEAR(halfway.colour.x, 0.5f, 1e-4f);
    EXPECT_NEAR(halfway.colour.z, 0.5f, 1e-4f);
    EXPECT_NEAR(halfway.scale, 0.75f, 1e-4f);
    EXPECT_FLOAT_EQ(halfway.position.z, 6.0f);
    // Moving: the up axis turned onto +x, after the roll about z.
    const Vector3f up = Math::QuaternionRotate(rig.emitter->runs[2].orientation, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(up.x, 1.0f, 1e-4f);
    const Vector3f side = Math::QuaternionRotate(rig.emitter->runs[2].orientation, Vector3f(1.0f, 0.0f, 0.0f));
    // The roll is applied first, about z, and carries x onto y; the alignment then turns z onto
    // +x. The rolled x axis must therefore land where the alignment alone puts y. Both vectors
    // have unit length, so a dot product within 1e-4 of 1 means they differ by less than one
    // degree.
    const Vector3f unrolled =
        Math::QuaternionRotate(Math::RotationBetween(Vector3f(0, 0, 1), Vector3f(1, 0, 0)), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(side.x * unrolled.x + side.y * unrolled.y + side.z * unrolled.z, 1.0f, 1e-4f) << "a quarter roll";

    EXPECT_EQ(renderContext.externalColour.x, 1.0f);
    EXPECT_EQ(renderContext.externalColour.y, 1.0f) << "the context's colour is given back";
    // The list of runs is not cleared, so a count still at 3 means the second Render added none.
    rig.emitter->SetAlpha(0.0f);
    rig.emitter->Render(renderContext);
    EXPECT_EQ(rig.emitter->runs.size(), 3u) << "no intensity, no draw";
}

TEST(MeshEmitter, AnEmitterThatUsesTheVariationTintMultipliesItsColourByItsObjectsTint)
{
    // Declared outside the loop so that it outlives both rigs, whose emitters point to it.
    GraphicsStructures::Object owner(u"tinted", 0, 0, 0, true);
    owner.SetTintColour(0.5f, 1.0f, 0.25f);
    owner.SetTintAlpha(0.5f);
    for (const bool uses : {true, false})
    {
        SCOPED_TRACE(uses);
        MeshRig rig(0.0f);
        rig.blueprint.useVariationTint = uses;
        // The rig's own emitter has no object, so it is replaced by one that does. The new emitter
        // needs its model pointer and render resources set again.
        rig.emitter = std::make_unique<WatchedMeshEmitter>(&owner, &rig.blueprint);
        rig.emitter->model = rig.model;
        rig.emitter->PrepareRenderResources();
        EmitterStepContext context;
        rig.emitter->SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
        rig.emitter->SetAlpha(1.0f);
        Renderer::RenderContext renderContext;
        rig.emitter->Render(renderContext);
        ASSERT_EQ(rig.emitter->runs.size(), 1u);
        // Born red and opaque.
        const Vector4f& colour = rig.emitter->runs[0].colour;
        // Red 1 times tint 0.5 gives 0.5, and alpha 1 times 0.5 gives 0.5. Green is 0 at birth and
        // stays 0 under any tint.
        EXPECT_FLOAT_EQ(colour.x, uses ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(colour.y, 0.0f);
        EXPECT_FLOAT_EQ(colour.w, uses ? 0.5f : 1.0f);
    }
}

TEST(MeshEmitter, ItsProgramDrawsTheModelWithTheEmittersMaterialWhenItNamesOne)
{
    for (const char16_t* material : {u"", u"pebble_glow.mao"})
    {
        SCOPED_TRACE(material[0] ? "a material" : "none");
        MeshRig rig(0.0f);
        rig.blueprint.materialObject = material;
        rig.blueprint.materialLibrary = u"effects";
        // The second call on this emitter, as the rig already made one. Exactly one group
        // afterwards shows that preparing again replaces the program instead of adding to it.
        rig.emitter->PrepareRenderResources();
        const auto& groups = rig.emitter->GetProgram().GetGroups();
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups.front()->GetInstructions().size(), 1u);
        const Renderer::SQInstruction& instruction = *groups.front()->GetInstructions().front();
        EXPECT_EQ(instruction.GetIncludeDirectives().size(), 1u);
        // The material appears as one operation per node; with an empty name there is none, and
        // the include directive is there in both cases.
        const auto& perNode = instruction.GetOperations(Renderer::ISubmissionOperation::kPerNode);
        ASSERT_EQ(perNode.size(), material[0] ? 1u : 0u);
        if (!perNode.empty())
            EXPECT_EQ(perNode.front()->GetType(), 4);
    }
}

TEST(MeshEmitter, WithoutItsModelTheEmitterNeitherSimulatesNorDraws)
{
    ObjectNodeEmitterBlueprint blueprint{YDBase::YDString(u"pebbles")};
    // With a model, 300 births a second would give ten particles in a single step, so the zero
    // below cannot come from too low a rate.
    blueprint.birthrate = 300.0f;
    blueprint.life = 2.0f;
    blueprint.Finalise();
    // The watched emitter's model pointer stays null here, so a program run would crash in
    // RunProgram before the empty list is even checked.
    WatchedMeshEmitter emitter(nullptr, &blueprint);
    emitter.PrepareRenderResources();
    emitter.Update(false, 0.1f);
    EXPECT_EQ(emitter.GetParticleCount(), 0u);
    Renderer::RenderContext context;
    emitter.Render(context);
    EXPECT_TRUE(emitter.runs.empty());
}
}
