// The emitter base through a small emitter of its own: spawn counts, spawn state and the frames
// particles inherit, attachment shapes, splats on a fake ground, the fade, the live parameters,
// the group and the update task.

#include "base/app/services/ISceneInstance.h"
#include "base/math/SharedRandom.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectServices.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "world/IPhysicsScene.h"
#include "world/PhysicsActor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace GraphicsStructures;
using Math::Quaternion;
using Math::Vector3f;
using Math::Vector4f;

namespace
{
// A concrete emitter with the particle-specific overrides stubbed out, so that what the tests
// observe comes from the emitter base. Tests set `capacity` and `frameStep` to steer the base, and
// read the counters and last arguments to see what it called.
class TestEmitter final : public ObjectNodeEmitter
{
public:
    using ObjectNodeEmitter::ObjectNodeEmitter;

    void PrepareRenderResources() override {}
    void Update(bool warmUp, float timeStep) override
    {
        // Nothing is simulated here. The call is only recorded, which lets the task and warm-up
        // tests check how often the update ran and with which arguments.
        ++updates;
        lastWarmUp = warmUp;
        lastStep = timeStep;
    }
    void RegisterPhysicsParticles(Physics::IPhysicsScene*) override {}
    void UnregisterPhysicsParticles() override {}
    void SpawnParticle(const Vector4f&, const Vector4f&, const EmitterStepContext&, bool) override {}
    Graphics::MaterialObjectInstance* GetEmitterMaterial() override { return nullptr; }
    uint32_t GetParticleCapacity() const override { return capacity; }
    uint32_t GetKind() const override { return kKindSpriteEmitter; }
    void Render(Renderer::RenderContext&) override { ++renders; }
    uint32_t GetNodeType() override { return kTypeSpriteEmitter; }

    // High enough not to interfere with ordinary counts. The capping rows lower it to 50, and
    // CountsPerKindOfBirth also compares the row's capacity with 1000 to pick out the uncapped
    // per-metre row.
    uint32_t capacity = 1000;
    // The divisor for inherited velocity: a move of 1 m with a step of 0.5 gives 2 m per second.
    // The default of 0 is the paused case, in which no velocity may be inherited.
    float frameStep = 0.0f;
    int updates = 0;
    int renders = 0;
    // Starts as true, so the task test's check for false passes only if Update really ran and
    // wrote it.
    bool lastWarmUp = true;
    float lastStep = 0.0f;

protected:
    float GetFrameStep() const override { return frameStep; }
};

class PlainNode final : public ObjectNode
{
public:
    // The name matters because an emitter finds its target node by name, as the `Aim` node shows.
    // There is no blueprint behind this node.
    PlainNode(Object* owner, const char16_t* name) : ObjectNode(owner, nullptr) { SetName(name); }
};

// An attachment of its object to a node, resolved from the start.
class NodeAttachment final : public Dependency
{
public:
    // Sets the parent node directly, so no lookup is needed before a walk along attachments can
    // use it. The pointer is not owned here, and the node belongs to the object it is the root of.
    explicit NodeAttachment(ObjectNode* node) { m_parentNode = node; }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override
    {
        bytes = sizeof(*this);
        secondCount = 0;
    }
    void ReleaseChild() override {}
    bool Update() override { return false; }
};

// Compares x, y and z only. The w component is left out, so a position and a direction with equal
// xyz both pass.
void ExpectNear(const Vector4f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Gives a root node its world transform by hand, in place of an object update. It has to be called
// after the children are added, because the tests then read child positions that follow from it.
void Place(ObjectNode& root, const Vector3f& translation, const Quaternion& rotation = Quaternion())
{
    root.UpdateWorldTransform(Math::Matrix4x4f::FromRotationTranslation(rotation, translation),
                              Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity());
}

// Maps a raw random draw from 0..32767 to -1..1, the same way the emitter spreads its values. For
// example 38 gives 76 / 32767 - 1 = -0.998, and 7719 gives -0.529.
float Signed(int raw)
{
    return static_cast<float>(raw) * 2.0f / 32767.0f - 1.0f;
}

// ---- Spawn counts

TEST(EmitterSpawnCount, CountsPerKindOfBirth)
{
    // One row per way of being born. `counts` holds the expected result of consecutive calls on
    // the same emitter, so a row with several entries also checks what is carried from one step to
    // the next.
    struct Case
    {
        const char* name;
        int32_t type;
        float birthrate;
        float range;
        bool perMetre;
        uint32_t capacity;
        // Only the per-metre rows move, and they use a step of 0, which shows that distance alone
        // drives them. The other rows stand still and depend on time or on the burst.
        float movement;  // along x, each step
        float step;
        bool burst;
        std::vector<uint32_t> counts;
        float accumulatorAfter = -1.0f;  // below 0: not looked at
    };
    const Case cases[] = {
        // The accumulator is cleared at each birth: 1.5 expected, 1 each step, never 2.
        {"continuous", 0, 6.0f, 0.0f, false, 1000, 0.0f, 0.25f, false, {1, 1, 1, 1}},
        // (10 + range x drawn) x 0.5 from state 0: 4.002 and 4.471.
        {"continuous with range", 0, 10.0f, 2.0f, false, 1000, 0.0f, 0.5f, false, {4, 4}},
        // 1.25 m at 2 per metre: 2, keeping 0.25 m for the next step.
        {"per metre", 0, 2.0f, 0.0f, true, 1000, 1.25f, 0.0f, false, {2}, 0.25f},
        {"explosion once", 1, 5.0f, 0.0f, false, 1000, 0.0f, 0.1f, true, {5, 0, 0}},
        // 2 + 10 x (-0.998): below zero, which is no particle.
        {"negative burst", 1, 2.0f, 10.0f, false, 1000, 0.0f, 0.1f, true, {0}},
        {"explosion without burst", 1, 5.0f, 0.0f, false, 1000, 0.0f, 0.1f, false, {0}},
        {"long step capped", 0, 100.0f, 0.0f, false, 50, 0.0f, 10.0f, false, {50}},
        // What the cap cut off is not carried into the next steps.
        {"teleport capped", 0, 2.0f, 0.0f, true, 50, 1000.0f, 0.0f, false, {50}, 0.0f},
        {"other emitter type", 2, 100.0f, 0.0f, false, 1000, 0.0f, 1.0f, true, {0}},
        {"no birthrate", 0, -3.0f, 0.0f, false, 1000, 0.0f, 1.0f, false, {0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Seeded again for each row, so the drawn values do not depend on which rows ran before.
        // Without this, reordering the table would change the expected counts of the rows with a
        // range.
        SeedRandom(0);
        // Filled completely before the emitter is built, because the constructor copies these
        // values into the live parameters that the count is computed from.
        ObjectNodeEmitterBlueprint blueprint;
        blueprint.emitterType = c.type;
        blueprint.birthrate = c.birthrate;
        blueprint.birthrateRange = c.range;
        if (c.perMetre)
            blueprint.flags[0] |= ObjectNodeEmitterBlueprint::kBirthrateInParticlesPerMeter;
        TestEmitter emitter(nullptr, &blueprint);
        emitter.capacity = c.capacity;
        if (c.burst)
            emitter.FireBurst();
        std::vector<uint32_t> counts;
        for (size_t i = 0; i < c.counts.size(); ++i)
            counts.push_back(emitter.ComputeSpawnCount(Vector4f(c.movement, 0.0f, 0.0f, 0.0f), c.step));
        // Comparing the whole vector shows the full sequence on failure, such as a burst that
        // fired twice.
        EXPECT_EQ(counts, c.counts);
        if (c.accumulatorAfter >= 0.0f)
            EXPECT_NEAR(emitter.GetParameters().birthAccumulator, c.accumulatorAfter, 1e-4f);
        // Continues the `per metre` row by one step and leaves out the capped one, which carries
        // nothing over. The move is along y this time, so the distance has to be the length of the
        // movement and not its x component.
        if (c.perMetre && c.capacity == 1000)
        {
            // 0.25 carried + 0.5 m at 2: 1, keeping 0.25 again.
            EXPECT_EQ(emitter.ComputeSpawnCount(Vector4f(0.0f, 0.5f, 0.0f, 0.0f), 0.0f), 1u);
            EXPECT_NEAR(emitter.GetParameters().birthAccumulator, 0.25f, 1e-4f);
        }
    }
}

// With a rate between 4 and 6 per second and a step of 0.1, between 0.4 and 0.6 particles are
// expected per step. A count can only be 0 or 1, so the fraction has to act as a probability
// instead of being cut to 0.
TEST(EmitterSpawnCount, RangeBelowOneParticleBornByChance)
{
    SeedRandom(0);
    ObjectNodeEmitterBlueprint blueprint;
    blueprint.emitterType = 0;
    blueprint.birthrate = 5.0f;
    blueprint.birthrateRange = 1.0f;
    TestEmitter emitter(nullptr, &blueprint);
    uint32_t total = 0;
    for (int i = 0; i < 20000; ++i)
    {
        // The average of 20000 such draws has a standard deviation of about 0.0035, so the
        // tolerance of 0.02 below leaves ample room while still catching a wrong rate.
        const uint32_t count = emitter.ComputeSpawnCount(Vector4f(), 0.1f);
        ASSERT_LE(count, 1u);
        total += count;
    }
    // 0.5 expected per step.
    EXPECT_NEAR(static_cast<double>(total) / 20000.0, 0.5, 0.02);
}

// ---- Spawn state, transforms and inheritance

TEST(EmitterSpawnState, DirectionSpreadsAndSpeed)
{
    // The blueprint holds its spreads in radians, so the degrees used here are converted first.
    ObjectNodeEmitterBlueprint blueprint;
    blueprint.initialSpeed = 3.0f;
    const float radians = 3.14159265f / 180.0f;
    blueprint.spawnSpreadX = 30.0f * radians;
    blueprint.spawnSpreadY = 50.0f * radians;
    TestEmitter emitter(nullptr, &blueprint);
    // A turn about z leaves the z axis where it was but moves x and y. The spreads must therefore
    // turn about the node's own axes, since using the world axes would give a different direction.
    const Quaternion turn = Quaternion::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.7f);
    Place(emitter, {1.0f, 2.0f, 3.0f}, turn);
    emitter.UpdateTransforms(false);

    // Seeded right before the call so that the raw draws are known: 38, 7719 and 21238, in that
    // order.
    SeedRandom(0);
    // The result is a flat array with the position from index 0 and the velocity from index 4.
    float out[8];
    emitter.ComputeSpawnState(out, Vector4f(1.0f, 2.0f, 3.0f, 1.0f), Vector4f(), false);

    // The node's z axis turned about its x axis, then its y axis, by the first two draws.
    const Vector3f xAxis = Math::QuaternionRotate(turn, Vector3f(1.0f, 0.0f, 0.0f));
    const Vector3f yAxis = Math::QuaternionRotate(turn, Vector3f(0.0f, 1.0f, 0.0f));
    // Rodrigues' formula for turning `v` by angle `a` about the unit axis `k`. It builds the
    // expected direction without going through the emitter's own maths.
    const auto rodrigues = [](const Vector3f& v, const Vector3f& k, float a) {
        return v * std::cos(a) + Vector3f::Cross(k, v) * std::sin(a) + k * (Math::Dot(k, v) * (1.0f - std::cos(a)));
    };
    // The first draw gives -0.998 x 30 = about -29.9 degrees about x. The second, on the next
    // line, gives -0.529 x 50 = about -26.4 degrees about y. Swapping the two turns would change
    // the result, as rotations do not commute.
    Vector3f direction = rodrigues(Vector3f(0.0f, 0.0f, 1.0f), xAxis, Signed(38) * 30.0f * radians);
    direction = rodrigues(direction, yAxis, Signed(7719) * 50.0f * radians);
    // The speed range is 0, so the third draw has no effect on the value and the speed is exactly
    // 3. The draw is still taken, as the random state checked below shows.
    const float speed = Signed(21238) * 0.0f + 3.0f;
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_NEAR(out[4], direction.x * speed, 1e-4f);
    EXPECT_NEAR(out[5], direction.y * speed, 1e-4f);
    EXPECT_NEAR(out[6], direction.z * speed, 1e-4f);
    // Comparing the generator state catches a draw that was added or dropped even when the values
    // above happen to agree. Such a change would shift all later random results.
    EXPECT_EQ(GetRandomState(), 3539360597u) << "three draws: two spreads and the speed";

    // The given direction when asked for, and the speed range drawn around the speed.
    blueprint.spawnSpreadX = blueprint.spawnSpreadY = 0.0f;
    blueprint.initialSpeedRange = 1.0f;
    // Copies the changed blueprint into the live parameters. Without it the emitter would still
    // use the old spreads and a speed range of 0.
    emitter.ResetParameters();
    SeedRandom(0);
    // The expected speed uses the first draw after seeding, -0.998 + 3 = 2.002, so with zero
    // spreads and a given direction nothing is drawn before the speed.
    emitter.ComputeSpawnState(out, Vector4f(), Vector4f(0.0f, 1.0f, 0.0f, 0.0f), true);
    EXPECT_NEAR(out[5], Signed(38) + 3.0f, 1e-5f);
    EXPECT_EQ(out[4], 0.0f);
}

TEST(EmitterSpawnState, VolumeTargetAndInheritedVelocity)
{
    ObjectNodeEmitterBlueprint blueprint;
    blueprint.initialSpeed = 1.0f;
    // The flag and the volume are set together: later in this test the flag alone is cleared to
    // spawn without the volume, while the sphere stays in the blueprint.
    blueprint.flags[0] = ObjectNodeEmitterBlueprint::kHasSpawnVolume;
    blueprint.spawnVolume = std::make_unique<SpawnVolumeSphere>(2.0f);
    Object object(u"Emitting", 0, 0, 0, true);
    auto root = std::make_unique<PlainNode>(&object, u"root");
    auto emitterNode = std::make_unique<TestEmitter>(&object, &blueprint);
    // Taken before ownership moves into the tree. Moving the unique_ptr does not move the node, so
    // the reference stays valid for as long as the object holds the tree.
    TestEmitter& emitter = *emitterNode;
    auto target = std::make_unique<PlainNode>(&object, u"Aim");
    target->SetTranslation(Vector4f(0.0f, 0.0f, 10.0f, 1.0f));
    root->AddChild(std::move(emitterNode));
    root->AddChild(std::move(target));
    ObjectNode& rootNode = *root;
    object.SetRootNode(std::move(root));
    // Placed once the tree is complete, so that the emitter sits at x = 5 and the target at x = 5,
    // z = 10.
    Place(rootNode, {5.0f, 0.0f, 0.0f});
    emitter.UpdateTransforms(false);

    // A sphere sample in the node's space, placed by its world matrix.
    SeedRandom(0);
    float out[8];
    for (int i = 0; i < 100; ++i)
    {
        emitter.ComputeSpawnState(out, Vector4f(), Vector4f(), false);
        // The emitter has no translation of its own, so taking away the root's x of 5 leaves the
        // sample relative to the centre of the sphere.
        const Vector3f offset(out[0] - 5.0f, out[1], out[2]);
        // The distance equals the radius in all 100 samples, so the points lie on the surface of
        // the sphere and not inside it.
        ASSERT_NEAR(offset.Length(), 2.0f, 1e-4f);
        ASSERT_NEAR(std::sqrt(out[4] * out[4] + out[5] * out[5] + out[6] * out[6]), 1.0f, 1e-4f);
    }

    // Tracking the target: straight from the spawn position to the target node.
    blueprint.targetName = u"Aim";
    blueprint.flags[1] |= ObjectNodeEmitterBlueprint::kSpawnDirectionTracksTarget;
    emitter.ResetParameters();
    emitter.UpdateTransforms(false);
    // The target is looked up and its world position stored by UpdateTransforms. The value is the
    // root's (5, 0, 0) plus the target's own (0, 0, 10).
    ExpectNear(emitter.GetParameters().targetPosition, {5.0f, 0.0f, 10.0f});
    emitter.ComputeSpawnState(out, Vector4f(), Vector4f(), false);
    // The spawn volume is still active, so the start point is random. The expected direction is
    // therefore built from the position that was just returned.
    const Vector3f toTarget = Vector3f::Normalize(Vector3f(5.0f - out[0], -out[1], 10.0f - out[2]));
    EXPECT_NEAR(out[4], toTarget.x, 1e-5f);
    EXPECT_NEAR(out[6], toTarget.z, 1e-5f);

    // Velocity inherited from the frame's movement over the frame step, none while paused.
    blueprint.flags[0] = 0;
    // An assignment and not an OR, so target tracking is switched off along with the spawn volume
    // above. The direction passed in is then the one that counts.
    blueprint.flags[1] = ObjectNodeEmitterBlueprint::kInheritVelocityInsteadOfPosition;
    blueprint.particleInheritance = kInheritFromEmitter;
    emitter.ResetParameters();
    // Settles the previous position on the current one at x = 5. The move to x = 6 that follows is
    // then exactly 1 m, with nothing left over from earlier updates.
    emitter.UpdateTransforms(true);
    Place(rootNode, {6.0f, 0.0f, 0.0f});
    emitter.UpdateTransforms(false);
    emitter.frameStep = 0.0f;
    emitter.ComputeSpawnState(out, Vector4f(), Vector4f(0.0f, 0.0f, 1.0f, 0.0f), true);
    EXPECT_EQ(out[4], 0.0f);
    emitter.frameStep = 0.5f;
    emitter.ComputeSpawnState(out, Vector4f(), Vector4f(0.0f, 0.0f, 1.0f, 0.0f), true);
    // 1 m over a step of 0.5 gives 2 along x, added to the particle's own velocity of 1 along z.
    EXPECT_NEAR(out[4], 2.0f, 1e-5f);
    EXPECT_NEAR(out[6], 1.0f, 1e-5f);
    // That mode hands the particles no frame to follow.
    EmitterStepContext context;
    emitter.MakeStepContext(context, Vector4f(), Vector4f(), Vector4f(), Vector4f());
    EXPECT_FALSE(context.inherits);
}

// Four objects whose roots stand at x = 10, 20, 30 and 40 with different rotations, so the x of an
// inherited position tells which object it came from. `blueprint` is declared before `objects` and
// so is destroyed after them, which matters because the emitter in the tree points to it.
struct InheritanceWorld
{
    // Objects a, b, c, d: a holds the emitter under its root; each attachment ties an object to
    // a node of the next.
    InheritanceWorld()
    {
        for (int i = 0; i < 4; ++i)
        {
            objects.push_back(std::make_unique<Object>(u"Object", 0, 0, 0, true));
            auto root = std::make_unique<PlainNode>(objects.back().get(), u"root");
            roots.push_back(root.get());
            objects.back()->SetRootNode(std::move(root));
        }
        auto emitterNode = std::make_unique<TestEmitter>(objects[0].get(), &blueprint);
        // Moves the emitter 1 m off its parent, so that inheriting from the emitter and inheriting
        // from its parent give different positions.
        emitterNode->SetTranslation(Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
        emitter = emitterNode.get();
        roots[0]->AddChild(std::move(emitterNode));
        for (int i = 0; i < 4; ++i)
            Place(*roots[i], {10.0f * static_cast<float>(i + 1), 0.0f, 0.0f},
                  Quaternion::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.1f * static_cast<float>(i + 1)));
    }
    // Ties one object to another's root. Calls such as 0 to 1 and 1 to 2 build the chain that the
    // toolset modes walk.
    void Attach(int from, int to)
    {
        objects[from]->AddChildAttachment(std::make_unique<NodeAttachment>(roots[to]));
    }
    // Switches the mode and runs one update without settling. The emitter is kept between calls,
    // so the previous frame still holds the result of the last run, and the tests rely on that.
    Vector4f Run(int32_t mode)
    {
        blueprint.particleInheritance = mode;
        emitter->ResetParameters();
        emitter->UpdateTransforms(false);
        return emitter->GetInheritancePosition();
    }

    ObjectNodeEmitterBlueprint blueprint;
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<ObjectNode*> roots;
    TestEmitter* emitter = nullptr;
};

TEST(EmitterTransforms, EachInheritanceMode)
{
    InheritanceWorld world;
    // Unattached: the toolset modes fall back to the origin and no rotation.
    for (const int32_t mode : {4, 5})
    {
        ExpectNear(world.Run(mode), {0.0f, 0.0f, 0.0f});
        EXPECT_EQ(world.emitter->GetInheritanceOrientation(), Quaternion());
    }
    world.Attach(0, 1);
    world.Attach(1, 2);
    world.Attach(2, 3);
    // Read from the node itself, so the expected value does not depend on the inheritance code
    // under test.
    const Vector4f emitterPosition = [&] {
        Vector4f p;
        world.emitter->GetWorldPosition(p);
        return p;
    }();
    ExpectNear(world.Run(kInheritFromEmitter), emitterPosition.XYZ());
    EXPECT_EQ(world.emitter->GetInheritanceOrientation(), world.emitter->GetEmitterWorldOrientation());
    // This mode and the next give the same position because the emitter is a direct child of its
    // object's root, which makes its parent and its object base the same node.
    ExpectNear(world.Run(kInheritFromParent), {10.0f, 0.0f, 0.0f});
    ExpectNear(world.Run(kInheritFromObjectBase), {10.0f, 0.0f, 0.0f});
    // Two attachments along; the whole chain to its end.
    ExpectNear(world.Run(kInheritFromParentToolsetHack), {30.0f, 0.0f, 0.0f});
    // The rotation must come from the same node as the position, here the root of the third
    // object, turned by 0.3 radians.
    Quaternion expected;
    world.roots[2]->GetWorldRotation(expected);
    EXPECT_EQ(world.emitter->GetInheritanceOrientation(), expected);
    ExpectNear(world.Run(kInheritFromObjectBaseToolsetHack), {40.0f, 0.0f, 0.0f});
    // None and modes beyond the table keep what the frame was.
    ExpectNear(world.Run(kInheritNone), {40.0f, 0.0f, 0.0f});
    ExpectNear(world.Run(9), {40.0f, 0.0f, 0.0f});

    // Previous values follow one update behind, unless settled.
    world.Run(kInheritFromParent);
    // The run with mode 9 left the frame at x = 40 and this run moved it to 10, so the previous
    // value is 40. Settling then sets both to 10.
    ExpectNear(world.emitter->GetPreviousInheritancePosition(), {40.0f, 0.0f, 0.0f});
    world.emitter->UpdateTransforms(true);
    ExpectNear(world.emitter->GetPreviousInheritancePosition(), {10.0f, 0.0f, 0.0f});
    EmitterStepContext context;
    world.emitter->MakeStepContext(context, Vector4f(1, 2, 3, 1), Vector4f(0, 1, 0, 0), Vector4f(0, 0, 1, 0),
                                   Vector4f(1, 0, 0, 0));
    EXPECT_TRUE(context.inherits);
    EXPECT_EQ(context.cameraPosition, Vector4f(1, 2, 3, 1));
    ExpectNear(context.inheritancePosition, {10.0f, 0.0f, 0.0f});
}

// A walk that followed attachments without checking for its start would never end here. The
// expected x of 10 also fixes where it stops: on the first object's root and not on the third's at
// 30.
TEST(EmitterTransforms, AttachmentCycleEndsTheWalk)
{
    InheritanceWorld world;
    world.Attach(0, 1);
    world.Attach(1, 2);
    world.Attach(2, 0);  // back to the first object
    // a -> b's root -> c's root -> a's root, where the walk meets a again.
    ExpectNear(world.Run(kInheritFromObjectBaseToolsetHack), {10.0f, 0.0f, 0.0f});
}

// ---- Attachment shapes

class TestActor final : public Physics::IPhysicsActor
{
public:
    // The number of shapes follows from `data`, so a test describes an actor by listing the spawn
    // data of its shapes. A null entry is a shape without spawn data.
    uint32_t GetShapeCount() const override { return static_cast<uint32_t>(data.size()); }
    Physics::PhysicsShape* GetShape(uint32_t index) const override
    {
        // Made-up addresses that differ per index. They serve only for comparing identity and must
        // never be dereferenced.
        return reinterpret_cast<Physics::PhysicsShape*>(static_cast<uintptr_t>(0x100 + index));
    }
    const Physics::ShapeSpawnData* GetShapeSpawnData(uint32_t index) const override { return data[index]; }

    std::vector<const Physics::ShapeSpawnData*> data;
};

TEST(EmitterAttachments, ShapesThatAllowSpawningWithTheirWeights)
{
    TestEmitter emitter(nullptr, nullptr);
    const Physics::ShapeSpawnData refused{false, 3.0f};
    const Physics::ShapeSpawnData light{true, 4.0f};
    TestActor actor;
    // An actor whose shapes all refuse spawning adds nothing, and the return value reports that.
    actor.data = {&refused};
    EXPECT_FALSE(emitter.AddAttachmentShapes(actor, true, false));
    EXPECT_FALSE(emitter.SpawnsFromAttachments());
    actor.data = {nullptr, &refused, &light};
    EXPECT_TRUE(emitter.AddAttachmentShapes(actor, true, false));
    ASSERT_EQ(emitter.GetAttachments().size(), 2u);
    // The refused shape at index 1 is skipped, so the second attachment is the shape at index 2.
    EXPECT_EQ(emitter.GetAttachments()[1].shape, actor.GetShape(2));
    EXPECT_TRUE(emitter.GetAttachments()[0].spawnOnSurface);
    // The light shape brings 4, so the one without spawn data counts as allowed with a weight of
    // 10. The refused weight of 3 is not in the sum.
    EXPECT_FLOAT_EQ(emitter.GetAttachmentWeight(), 14.0f);
    EXPECT_TRUE(emitter.SpawnsFromAttachments());
}

// ---- Splats

// Flat ground at z 0 for x below 0 and at z 1 from there on; nothing where x is above `edge`.
class StepGround final : public Physics::IPhysicsScene
{
public:
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const Vector3f&, const Vector3f&, float, uint32_t, const std::vector<ObjectId>&) override
    {
        return false;
    }
    void RaycastAll(const Vector3f&, const Vector3f&, uint32_t, std::vector<Physics::RayHit>&) override {}
    // Treats the segment as pointing straight down: it hits if the ground lies between `to.z` and
    // `from.z`. Calls and mask bits are recorded even when nothing is hit.
    bool SegmentClosest(const Vector3f& from, const Vector3f& to, uint32_t mask,
                        Math::CollisionOutputParameter& hit) override
    {
        ++segments;
        masks |= mask;
        const float ground = Height(from.x);
        if (from.x > edge || ground > from.z || ground < to.z)
            return false;
        hit.point = Vector3f(from.x, from.y, ground);
        return true;
    }
    // Like the segment but without a lower end, so it finds ground at any depth below the start.
    // It still misses past `edge`, or if the start is under the ground.
    bool RayClosest(const Vector3f& start, const Vector3f&, uint32_t, Math::CollisionOutputParameter& hit) override
    {
        ++rays;
        if (start.x > edge || Height(start.x) > start.z)
            return false;
        hit.point = Vector3f(start.x, start.y, Height(start.x));
        return true;
    }
    static float Height(float x) { return x < 0.0f ? 0.0f : 1.0f; }

    // Far enough out that ground exists everywhere a test puts a splat, unless the test lowers it.
    float edge = 1e9f;
    int segments = 0;
    int rays = 0;
    // Collects the bits of all segment queries, so comparing it with the expected mask also shows
    // that no other bits were asked for.
    uint32_t masks = 0;
};

class GroundScene final : public Graphics::ISceneInstance
{
public:
    Physics::IPhysicsScene* GetPhysicsScene() override { return &ground; }
    StepGround ground;
};

// A 4 x 4 grid with 5 samples a side has 4 gaps, which puts the points exactly 1 m apart. Emitters
// from `Make` point into this struct, so they have to be destroyed before it.
struct SplatWorld
{
    SplatWorld()
    {
        blueprint.splat.width = 4.0f;
        blueprint.splat.height = 4.0f;
        blueprint.splat.numSamplesW = 5;
        blueprint.splat.numSamplesH = 5;
        blueprint.splat.lifespan = 2.0f;
        // The emitter reaches the ground through its object's scene, so this has to be set before
        // a splat is spawned.
        object.SetScene(&scene);
    }
    std::unique_ptr<TestEmitter> Make() { return std::make_unique<TestEmitter>(&object, &blueprint); }

    ObjectNodeEmitterBlueprint blueprint;
    GroundScene scene;
    Object object{u"Splatting", 0, 0, 0, true};
};

TEST(EmitterSplats, GridFollowsTheGroundAndHidesTheStep)
{
    SplatWorld world;
    world.scene.ground.edge = 2.0f;
    auto emitter = world.Make();
    ASSERT_NE(emitter->GetSplatSystem(), nullptr);
    // Grid columns at x = -1.5, -0.5, 0.5, 1.5, 2.5: the step lies between the second and third,
    // and the last column has no ground.
    emitter->SpawnSplat(Vector4f(0.5f, 0.0f, 0.5f, 1.0f));
    SplatSystem& system = *emitter->GetSplatSystem();
    ASSERT_EQ(system.splats.size(), 1u);
    EXPECT_EQ(world.scene.ground.masks, ObjectNodeEmitter::kSplatGroundMask);
    const SplatVertex* vertices = system.pool.GetBlockVertices(system.splats[0].block);
    // Points on ground are lifted by 0.05 above it. The last column finds none and keeps the
    // height of the spawn position, 0.5.
    const float heights[5] = {0.05f, 0.05f, 1.05f, 1.05f, 0.5f};
    // A point shows only if the ground around it is even. Columns 1 and 2 border the step, column
    // 3 borders the missing ground and column 4 has none, which leaves column 0.
    const float weights[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
        {
            const SplatVertex& vertex = vertices[row * 5 + column];
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            EXPECT_NEAR(vertex.position[0], -1.5f + static_cast<float>(column), 1e-5f);
            EXPECT_NEAR(vertex.position[1], 2.0f - static_cast<float>(row), 1e-5f);
            EXPECT_NEAR(vertex.position[2], heights[column], 1e-5f);
            EXPECT_EQ(vertex.texture[3], weights[column]);
        }
    // Every point asks the segment first; only the missing column falls back to the ray.
    EXPECT_EQ(world.scene.ground.segments, 25);
    EXPECT_EQ(world.scene.ground.rays, 5);
    Vector4f minimum;
    Vector4f maximum;
    // The bounds follow the laid vertices, so their top is the lifted upper level, 1 + 0.05.
    ASSERT_TRUE(emitter->GetSplatBounds(minimum, maximum));
    EXPECT_NEAR(minimum.x, -1.5f, 1e-5f);
    EXPECT_NEAR(maximum.z, 1.05f, 1e-5f);
}

TEST(EmitterSplats, FiveAtMostAgeingAndHeldFrames)
{
    SplatWorld world;
    world.blueprint.splat.flipbook.flipbookType = 1;
    world.blueprint.splat.flipbook.flipbookRows = 2;
    world.blueprint.splat.flipbook.flipbookColumns = 2;
    world.blueprint.splat.flipbook.framesPerSecond = 4.0f;
    world.blueprint.splat.flipbook.holdLastFrame = 1;
    auto emitter = world.Make();
    // One spawn more than fits. The count stays at five however many are asked for.
    for (int i = 0; i < 6; ++i)
        emitter->SpawnSplat(Vector4f(static_cast<float>(i) * 10.0f, 0.0f, 0.0f, 1.0f));
    std::vector<SplatInstance>& splats = emitter->GetSplatSystem()->splats;
    ASSERT_EQ(splats.size(), 5u);

    // One frame of four per second: phase 1 per second, held at 4 / 5 when it would reach 1.
    emitter->AgeSplats(0.5f);
    EXPECT_FLOAT_EQ(splats[0].phase, 0.5f);
    // 0.5 + 0.75 would be 1.25, past the end of the flipbook, so the phase is held. The age is not
    // held and goes on to 1.25.
    emitter->AgeSplats(0.75f);
    EXPECT_FLOAT_EQ(splats[0].phase, 0.8f);
    EXPECT_FLOAT_EQ(splats[0].age, 1.25f);
    // At the end of the two-second lifespan every splat goes and its block comes back.
    emitter->AgeSplats(0.75f);
    EXPECT_TRUE(splats.empty());
    emitter->SpawnSplat(Vector4f());
    EXPECT_EQ(splats.size(), 1u);

    // A lifespan of 0 ends the splat at its first ageing instead of never.
    world.blueprint.splat.lifespan = 0.0f;
    // The lifespan is read when a splat is spawned, so the earlier splat keeps its two seconds, an
    // inverse of 0.5, and only this one ends at the next ageing.
    emitter->SpawnSplat(Vector4f());
    ASSERT_EQ(splats.size(), 2u);
    emitter->AgeSplats(0.0f);
    ASSERT_EQ(splats.size(), 1u);
    EXPECT_FLOAT_EQ(splats[0].inverseLifespan, 0.5f);
}

TEST(EmitterSplats, ColoursPackedFromTheAgeMapIntoTheOpenPool)
{
    QmTest::RecordingGraphicsDriver driver;
    SplatWorld world;
    world.blueprint.splat.ageMap = {{0.0f, 0.0f, Vector4f(1.0f, 0.0f, 0.0f, 1.0f)}, {1.0f, 0.0f, Vector4f(0.0f, 0.0f, 1.0f, 0.5f)}};
    // Prepares the keys for lookup and has to run before the emitter samples the map.
    PrepareAgeMap(world.blueprint.splat.ageMap);
    world.blueprint.splat.ageMapColorMultiplier = Vector4f(1.0f, 1.0f, 4.0f, 1.0f);
    auto emitter = world.Make();
    // Creates the vertex buffer behind the pool, which the colours are written to and later read
    // from.
    emitter->CreateSplatGeometry(&driver);
    // Covers x from -12 to -8, well away from the step at 0, so all 25 weights are 1 and none of
    // the vertices is hidden.
    emitter->SpawnSplat(Vector4f(-10.0f, 0.0f, 0.0f, 1.0f));
    emitter->AgeSplats(1.0f);
    // Colours are written into the locked buffer, so the lock comes before the update and the
    // unlock after it. The count of open locks at the end checks that the two are paired.
    emitter->LockSplatPool();
    emitter->UpdateSplatColours();
    const SplatSystem& system = *emitter->GetSplatSystem();
    // Half way: (0.5, 0, 0.5 x 4 clamped to 1, 0.75) as A, R, G, B bytes, on flat ground where
    // every vertex shows.
    const auto* drawn = reinterpret_cast<const SplatVertex*>(driver.StreamBytes(system.pool.GetVertexBuffer()));
    ASSERT_NE(drawn, nullptr);
    // A block is 25 vertices, the 5 x 5 grid, so the block index times 25 is where this splat
    // starts.
    drawn += system.splats[0].block * 25;
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(drawn[i].colour, 0xBF7F00FFu) << i;
    emitter->UnlockSplatPool();
    EXPECT_EQ(driver.OpenLockCount(), 0);

    // The splat colour multiplier is what animation drives under id 37.
    bool special = true;
    EXPECT_EQ(emitter->GetPropertyAddress(37, &special), &emitter->GetSplatSystem()->colourMultiplier);
}

TEST(EmitterSplats, GridsThatCannotBeLaidMakeNoSplatSystem)
{
    // One sample has no gap to spread the width over, zero and negative counts have no grid at
    // all, and 5 x 100000 would be half a million vertices.
    const int32_t samples[][2] = {{1, 5}, {5, 0}, {-3, 5}, {5, 100000}};
    for (const auto& s : samples)
    {
        SplatWorld world;
        world.blueprint.splat.numSamplesW = s[0];
        world.blueprint.splat.numSamplesH = s[1];
        auto emitter = world.Make();
        EXPECT_EQ(emitter->GetSplatSystem(), nullptr) << s[0] << " x " << s[1];
        // The splat calls have to accept an emitter without a splat system, since callers may make
        // them regardless.
        emitter->SpawnSplat(Vector4f());
        emitter->AgeSplats(1.0f);
        emitter->UpdateSplatColours();
    }
}

// ---- Fade

TEST(EmitterFade, FadesOutInOneSecondAndShowsAtOnce)
{
    TestEmitter emitter(nullptr, nullptr);
    EXPECT_EQ(emitter.GetFade(), 1.0f);
    emitter.StartFadeIn();  // already in: nothing to do
    EXPECT_EQ(emitter.GetFadeDirection(), 0.0f);
    emitter.StartFadeOut();
    // Three steps of 0.25 bring the fade from 1 to 0.25, and the emitter has to stay visible until
    // it reaches 0 in the fourth.
    for (int i = 0; i < 3; ++i)
    {
        emitter.UpdateFade(0.25f);
        EXPECT_FALSE(emitter.GetRenderFlags() & Graphics::IRenderableNode::kFlagHidden);
    }
    // Any value other than -1 would do. It makes sure that the -1 seen afterwards was written by
    // the flag change.
    emitter.SetCachedProgramVersion(7);
    emitter.UpdateFade(0.25f);
    EXPECT_EQ(emitter.GetFade(), 0.0f);
    EXPECT_EQ(emitter.GetFadeDirection(), 0.0f);
    EXPECT_TRUE(emitter.GetRenderFlags() & Graphics::IRenderableNode::kFlagHidden);
    EXPECT_EQ(emitter.GetCachedProgramVersion(), -1) << "the flag change reclassifies the node";

    emitter.StartFadeIn();
    // The hidden flag goes at the first step of the fade in, at 0.1. Waiting for the full fade
    // would keep the whole transition invisible.
    emitter.UpdateFade(0.1f);
    EXPECT_FALSE(emitter.GetRenderFlags() & Graphics::IRenderableNode::kFlagHidden);
    EXPECT_FLOAT_EQ(emitter.GetFade(), 0.1f);
}

// ---- Parameters, resources, group and task

TEST(EmitterParameters, FilledFromTheBlueprintAndServedByIdTable)
{
    ObjectNodeEmitterBlueprint blueprint;
    blueprint.name = u"Sparks";
    blueprint.emitterType = 1;
    blueprint.lod = 2;
    blueprint.life = 1.5f;
    blueprint.birthrate = 8.0f;
    blueprint.spawnSpreadX = 1.5707964f;
    blueprint.targetRadius = 0.25f;
    blueprint.worldAxisAcceleration = Vector4f(0.0f, 0.0f, -9.8f, 0.0f);
    TestEmitter emitter(nullptr, &blueprint);
    EXPECT_EQ(emitter.GetName(), YDBase::YDString(u"Sparks"));
    EXPECT_EQ(emitter.GetEmitterType(), 1);
    EXPECT_EQ(emitter.GetLevelOfDetail(), 2);
    EXPECT_EQ(emitter.GetSplatSystem(), nullptr);
    EXPECT_NEAR(emitter.GetParameters().spawnSpreadX, 1.5707964f, 1e-6f);

    struct Case
    {
        uint32_t id;
        const void* address;
    };
    // A reference into the emitter. It stays valid over ResetParameters, which refills the same
    // block in place, and the checks at the end depend on that.
    EmitterParameters& p = emitter.GetParameters();
    // Property ids with the address that animation should write to. Id 37 gives null here because
    // this emitter has no splat system, while the colour test gets an address for the same id.
    const Case cases[] = {
        {6, &p.life},           {8, &p.birthrate},         {16, &p.spawnSpreadX},
        {23, &p.targetRadius},  {32, &p.worldAxisAcceleration}, {31, &p.rotationalAcceleration},
        {37, nullptr},          {1, &emitter.GetTranslation()}, {24, nullptr},
        {99, nullptr},
    };
    for (const Case& c : cases)
    {
        // Starts as true, so the check for false proves that the call writes the flag, also for
        // ids that give no address.
        bool special = true;
        EXPECT_EQ(emitter.GetPropertyAddress(c.id, &special), c.address) << c.id;
        EXPECT_FALSE(special);
    }

    // Animation wrote into the live block; a reset brings back the blueprint's values.
    bool special = false;
    *static_cast<float*>(emitter.GetPropertyAddress(8, &special)) = 100.0f;
    // The accumulator is running state and not a blueprint value, and a reset has to clear it too,
    // or old births would carry over.
    p.birthAccumulator = 3.0f;
    emitter.ResetParameters();
    EXPECT_EQ(p.birthrate, 8.0f);
    EXPECT_EQ(p.birthAccumulator, 0.0f);
    EXPECT_EQ(p.targetRadius, 0.25f);
}

class CategoryVisitor final : public ResourceVisitor
{
public:
    // Stores the category current at the moment of the call, which is how the test sees a change
    // that lasts only during the visit.
    void VisitResource(const YDBase::YDString& name) override { seen.push_back({name, category}); }
    std::vector<std::pair<YDBase::YDString, int32_t>> seen;
};

TEST(EmitterResources, ReportedAsEmitterResources)
{
    ObjectNodeEmitterBlueprint blueprint;
    blueprint.meshParticleModel = u"rock_chunk";
    TestEmitter emitter(nullptr, &blueprint);
    CategoryVisitor visitor;
    // A value other than the emitter's own 4. The emitter has to set its category for the visit
    // and then put 2 back, so that what the caller visits next is not filed wrongly.
    visitor.category = 2;
    emitter.VisitResources(visitor);
    ASSERT_EQ(visitor.seen.size(), 1u);
    EXPECT_EQ(visitor.seen[0].first, YDBase::YDString(u"rock_chunk"));
    EXPECT_EQ(visitor.seen[0].second, 4);
    EXPECT_EQ(visitor.category, 2);
}

TEST(EmitterGroup, MembersOnceAlphaAndDrawing)
{
    TestEmitter first(nullptr, nullptr);
    TestEmitter second(nullptr, nullptr);
    ObjectNodeEmitterGroup group(nullptr, nullptr);
    group.AddEmitter(&first);
    group.AddEmitter(&second);
    // Adding a member again or adding null has no effect. A repeated entry would otherwise draw
    // the emitter twice, which the render counts below would show.
    group.AddEmitter(&first);
    group.AddEmitter(nullptr);
    ASSERT_EQ(group.GetMembers().size(), 2u);
    group.SetAlpha(0.25f);
    EXPECT_EQ(first.GetAlpha(), 0.25f);
    EXPECT_EQ(second.GetAlpha(), 0.25f);
    Renderer::RenderContext context;
    group.Render(context);
    EXPECT_EQ(first.renders, 1);
    EXPECT_EQ(second.renders, 1);
    EXPECT_EQ(group.GetKind(), ObjectNode::kKindEmitterGroup);
    uint32_t bytes = 0;
    uint32_t secondCount = 0;
    group.GetMemoryFootprint(bytes, secondCount);
    EXPECT_GE(bytes, 592u);
}

TEST(EmitterUpdateTask, RunsTheUpdateFromTheWorldClock)
{
    TestEmitter emitter(nullptr, nullptr);
    EmitterUpdateTask* task = emitter.GetUpdateTask();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetKind(), 1);
    // The argument of `Run` is not passed on: the update receives -1 and not 0. The warm-up
    // through the object hands over the same -1.
    EXPECT_EQ(task->Run(0.0f), Multithreading::TaskResultSucceeded);
    EXPECT_EQ(emitter.updates, 1);
    EXPECT_FALSE(emitter.lastWarmUp);
    EXPECT_EQ(emitter.lastStep, -1.0f);
}

// ---- Through the owner object

class WarmBlueprint final : public ObjectBlueprint
{
public:
    const YDBase::YDString& GetName() const override { return name; }
    Vector4f GetBoxMinimum() const override { return Vector4f(); }
    Vector4f GetBoxMaximum() const override { return Vector4f(); }
    const YDBase::YDString& GetDecalTexture() const override { return name; }
    float GetWarmUp() const override { return warmUp; }
    Object* CreateObject(const YDBase::YDString&, int32_t, int32_t, uint32_t) override { return nullptr; }

    YDBase::YDString name{u"fx_torch"};
    float warmUp = 0.0f;
};

TEST(EmitterOwner, BurstsResetsAndWarmUpThroughTheObject)
{
    ObjectNodeEmitterBlueprint burst;
    burst.name = u"Sparks";
    burst.emitterType = 1;
    burst.birthrate = 3.0f;
    ObjectNodeEmitterBlueprint otherBurst;
    otherBurst.name = u"Smoke";
    otherBurst.emitterType = 1;
    ObjectNodeEmitterBlueprint continuous;
    // Differs from the first emitter's name only in case and type. Firing by name therefore
    // matches both, and the type decides which of them bursts.
    continuous.name = u"sparks";
    continuous.emitterType = 0;
    continuous.birthrate = 2.0f;

    Object object(u"Torch", 0, 0, 0, true);
    auto root = std::make_unique<PlainNode>(&object, u"root");
    std::vector<TestEmitter*> emitters;
    for (const ObjectNodeEmitterBlueprint* blueprint : {&burst, &otherBurst, &continuous})
    {
        auto node = std::make_unique<TestEmitter>(&object, blueprint);
        emitters.push_back(node.get());
        root->AddChild(std::move(node));
    }
    object.SetRootNode(std::move(root));
    // Being in the node tree is not enough here: the object is told about its emitters separately,
    // and the calls below go through that registration. It must hold live nodes, which the tree
    // owns.
    for (TestEmitter* emitter : emitters)
        object.AddEmitterNode(emitter);

    object.FireEmitters(u"SPARKS");
    EXPECT_TRUE(emitters[0]->IsBurstPending());
    EXPECT_FALSE(emitters[1]->IsBurstPending());
    EXPECT_FALSE(emitters[2]->IsBurstPending()) << "only explosion emitters burst";
    object.FireEmitters(u"");
    EXPECT_TRUE(emitters[1]->IsBurstPending());
    // The burst gives its birthrate of 3 whole even with a step of 0, because an explosion does
    // not depend on time.
    EXPECT_EQ(emitters[0]->ComputeSpawnCount(Vector4f(), 0.0f), 3u);

    object.FlagEmittersForReset();
    for (TestEmitter* emitter : emitters)
    {
        // Taking the flag also clears it, so one request leads to one reset. The second call
        // checks this.
        EXPECT_TRUE(emitter->TakeResetPending());
        EXPECT_FALSE(emitter->TakeResetPending());
    }

    // Changes the live value the way animation would, so that the reset has something to undo.
    emitters[2]->GetParameters().birthrate = 50.0f;
    object.ResetEmitterParameters();
    EXPECT_EQ(emitters[2]->GetParameters().birthrate, 2.0f);

    // The test keeps its own share of the blueprint, so it can change the warm-up time after the
    // object has been given it.
    auto blueprint = std::make_shared<WarmBlueprint>();
    object.SetBlueprint(blueprint, true);
    object.WarmUpEmitters();
    // With a warm-up time of 0 the emitters are not updated at all. With 2 each of them gets a
    // single update marked as warm-up.
    EXPECT_EQ(emitters[0]->updates, 0);
    blueprint->warmUp = 2.0f;
    object.WarmUpEmitters();
    for (TestEmitter* emitter : emitters)
    {
        EXPECT_EQ(emitter->updates, 1);
        EXPECT_TRUE(emitter->lastWarmUp);
        EXPECT_EQ(emitter->lastStep, -1.0f);
    }
}
}
