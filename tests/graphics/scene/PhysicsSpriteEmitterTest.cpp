// The physics sprite emitter against a recording physics scene: the actors it makes and what they
// carry, a contact laying a particle flat and the next step removing it, one live record per live
// actor after deaths in any order, an emitter outside any physics scene, and the materials made
// and released across scene entry and exit.

#include "base/math/SharedRandom.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterSprite.h"
#include "tests/support/ParticlePhysicsRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>

namespace PhysicsSpriteEmitterTestLocal
{
using namespace GraphicsStructures;
using Math::Vector3f;
using Math::Vector4f;

// The overrides fix what the emitter asks its surroundings for, so a test needs neither a running
// clock nor a renderer: the frame step is the step field and rendering counts as on.
class ClockedPhysicsSprites final : public ObjectNodeEmitterSprite<PhysicsSpriteParticle>
{
public:
    using ObjectNodeEmitterSprite::ObjectNodeEmitterSprite;
    float step = 1.0f / 30.0f;

protected:
    float GetFrameStep() const override { return step; }
    bool IsRenderingEnabled() const override { return true; }
};

// Emitters are handed the raw pointer from get(), so the returned owner must outlive them. The
// tests declare it before the emitter, which makes it the later of the two to be destroyed.
std::unique_ptr<ObjectNodeEmitterBlueprint> PhysicsBlueprint(const char16_t* name, float gravity = 1.0f)
{
    auto blueprint = std::make_unique<ObjectNodeEmitterBlueprint>(YDBase::YDString(name));
    blueprint->flags[0] |= ObjectNodeEmitterBlueprint::kPhysicsEmitter;
    // Far longer than the time a test simulates (at most half a second), so no particle here dies
    // of age; deaths come from a contact, an age set by hand or ClearParticles.
    blueprint->life = 10.0f;
    blueprint->gravityMultiplier = gravity;
    // Friction and bounciness are unequal on purpose of the checks: the materials test reads 0.25
    // and 0.75 back at different indices, where a swap would show.
    blueprint->friction = 0.25f;
    blueprint->bounciness = 0.75f;
    blueprint->initialSpeed = 2.0f;
    blueprint->ageMap = {{0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 1.0f}};
    // Runs once the common fields are set. Some tests change single fields afterwards, but still
    // before they construct the emitter.
    blueprint->Finalise();
    return blueprint;
}

// Calls SpawnParticle directly, so the number of births is exactly count and owes nothing to an
// emission rate or elapsed time. Each particle starts at z = 1, which the actor test looks for in
// the actor's start position. A count of 0 does nothing.
void Spawn(ObjectNodeEmitterSprite<PhysicsSpriteParticle>& emitter, uint32_t count)
{
    EmitterStepContext context;
    for (uint32_t i = 0; i < count; ++i)
        emitter.SpawnParticle(Vector4f(0.0f, 0.0f, 1.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
}

// The quad's facing as axisA cross axisB. The operand order fixes the sign, and the result has
// unit length only while the axes are perpendicular with lengths whose product is 1, so comparing
// it with a unit normal checks the shape of the frame too.
Vector3f Face(const PhysicsSpriteParticle& particle)
{
    return Math::Vector3f::Cross(particle.axisA.XYZ(), particle.axisB.XYZ());
}

TEST(PhysicsSpriteEmitter, ActorsCarryTheGravityGroupAndMaterialAndMoveTheirParticles)
{
    struct Case
    {
        const char* name;
        float gravity;
        bool splats;
        int32_t group;
    };
    // The group stays 1 whether gravity is absent, halved or doubled; of the four cases just the
    // splat one changes it, to 6. The gravity factors are exactly representable floats, so they
    // can be compared without a tolerance.
    const Case cases[] = {
        {"weightless", 0.0f, false, 1},
        {"half gravity", 0.5f, false, 1},
        {"double gravity", 2.0f, false, 1},
        {"a splat emitter's own group", 1.0f, true, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto blueprint = PhysicsBlueprint(u"sparks", c.gravity);
        blueprint->splat.splatEmitter = c.splats;
        blueprint->worldAxisAcceleration = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        ParticlePhysicsRecorder::Scene scene;
        ClockedPhysicsSprites emitter(nullptr, blueprint.get());
        // Must come before Spawn: a particle born while the emitter knows no physics scene gets no
        // actor.
        emitter.RegisterPhysicsParticles(&scene);
        Spawn(emitter, 1);
        ASSERT_EQ(scene.actors.size(), 1u);
        const ParticlePhysicsRecorder::Actor& actor = *scene.actors[0];
        // The scene's own gravity applies for any factor above 0: the factor is handed over as read.
        EXPECT_EQ(actor.gravityFactor, c.gravity);
        EXPECT_EQ(actor.group, c.group);
        EXPECT_EQ(actor.material, YDBase::YDString(u"sparks"));
        // The cast takes the address of the ObjectNodeEmitter part, which in C++ may differ from
        // the address of the derived object when several bases are involved.
        EXPECT_EQ(actor.userData, static_cast<ObjectNodeEmitter*>(&emitter));
        EXPECT_FLOAT_EQ(actor.radius, 0.1f);
        EXPECT_NEAR(actor.start.z, 1.0f, 1e-5f);

        // The step pushes the world acceleration as an acceleration and reads the position back.
        scene.actors[0]->position = Vector3f(3.0f, 4.0f, 5.0f);
        emitter.Update(false, 0.1f);
        ASSERT_EQ(actor.forces.size(), 1u);
        EXPECT_EQ(actor.forces[0].second, 5);
        EXPECT_FLOAT_EQ(actor.forces[0].first.x, 1.0f);
        const Vector4f& position = emitter.GetParticles()[0].position;
        EXPECT_NEAR(position.x, 3.0f, 1e-4f);
        EXPECT_NEAR(position.y, 4.0f, 1e-4f);
        EXPECT_NEAR(position.z, 5.0f, 1e-4f);
    }
}

TEST(PhysicsSpriteEmitter, AContactLaysTheQuadFlatOffTheSurfaceAndTheNextStepRemovesIt)
{
    struct Case
    {
        const char* name;
        Vector3f normal;
    };
    // The birth quad faces +z (orientation mode 2): a normal along +z turns it onto -z, exactly
    // opposite, where the cross product gives no axis.
    const Case cases[] = {
        {"opposite the face", {0.0f, 0.0f, 1.0f}},
        {"along the face", {0.0f, 0.0f, -1.0f}},
        {"a wall", {1.0f, 0.0f, 0.0f}},
        {"a slope", {0.0f, 0.6f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto blueprint = PhysicsBlueprint(u"drops");
        blueprint->orientationBehaviour = 2;
        ParticlePhysicsRecorder::Scene scene;
        ClockedPhysicsSprites emitter(nullptr, blueprint.get());
        emitter.RegisterPhysicsParticles(&scene);
        // Two particles, so that the contact on the second can be seen to leave the first and its
        // actor alone.
        Spawn(emitter, 2);
        ASSERT_EQ(scene.actors.size(), 2u);
        // The pointer stays usable after the release because scene.actors still owns the recorded
        // actor and just marks it released. That lets the test send the same actor in again below.
        Physics::IPhysicsActor* hit = scene.actors[1].get();
        emitter.OnParticleContact(hit, Vector3f(1.0f, 2.0f, 3.0f), c.normal);

        const PhysicsSpriteParticle& laid = emitter.GetParticles()[1];
        EXPECT_EQ(laid.collided, 1);
        EXPECT_EQ(laid.actor, nullptr);
        EXPECT_TRUE(scene.actors[1]->released);
        EXPECT_FALSE(scene.actors[0]->released);
        // The laid quad faces against the normal passed in. For the slope, (0, 0.6, 0.8) gives m =
        // (0, -0.6, -0.8).
        const Vector3f m = -c.normal;
        const Vector3f face = Face(laid);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR((&face.x)[axis], (&m.x)[axis], 1e-4f) << axis;
            EXPECT_NEAR((&laid.axisN.x)[axis], (&m.x)[axis], 1e-5f) << axis;
        }
        // The particle sits 0.01 from the contact point along m. For the slope that is (1, 1.994,
        // 2.992), for the wall (0.99, 2, 3).
        EXPECT_NEAR(laid.position.x, 1.0f + 0.01f * m.x, 1e-5f);
        EXPECT_NEAR(laid.position.y, 2.0f + 0.01f * m.y, 1e-5f);
        EXPECT_NEAR(laid.position.z, 3.0f + 0.01f * m.z, 1e-5f);

        // A second contact of the released actor names no live particle.
        emitter.OnParticleContact(hit, Vector3f(9.0f, 9.0f, 9.0f), c.normal);
        EXPECT_NEAR(emitter.GetParticles()[1].position.x, 1.0f + 0.01f * m.x, 1e-5f);

        EmitterStepContext context;
        // The laid particle survives the contact itself and goes in this step, although its age is
        // nowhere near the life of 10. The survivor must still hold its own actor after the
        // removal.
        emitter.SimulateParticles(context, 0.1f);
        ASSERT_EQ(emitter.GetParticleCount(), 1u);
        EXPECT_EQ(emitter.GetParticles()[0].actor, scene.actors[0].get());
    }
}

TEST(PhysicsSpriteEmitter, DeathsInAnyOrderLeaveEachLiveActorWithExactlyOneLiveRecord)
{
    auto blueprint = PhysicsBlueprint(u"embers");
    ParticlePhysicsRecorder::Scene scene;
    ClockedPhysicsSprites emitter(nullptr, blueprint.get());
    emitter.RegisterPhysicsParticles(&scene);
    // A constant seed makes mt19937 give the same sequence on every run, so a failing round can be
    // repeated.
    std::mt19937 order(157);
    EmitterStepContext context;
    for (int round = 0; round < 20; ++round)
    {
        // Tops the emitter up to 256. The steps only shrink the count, so the unsigned subtraction
        // cannot wrap.
        Spawn(emitter, 256 - emitter.GetParticleCount());
        // A negative age marks a particle for removal in the next step. About one in three is
        // marked, scattered through the array, so that survivors and dead are mixed.
        for (PhysicsSpriteParticle& particle : emitter.GetParticles())
            if (order() % 3 == 0)
                particle.age = -1.0f;
        // Every fourth round a contact also strikes a random particle, possibly one already marked
        // by age, so both causes of death can meet in one record. The count is tested first
        // because it is the divisor of the modulo.
        if (round % 4 == 0 && emitter.GetParticleCount() > 0)
            emitter.OnParticleContact(emitter.GetParticles()[order() % emitter.GetParticleCount()].actor,
                                      Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
        emitter.SimulateParticles(context, 0.01f);

        // Two checks together give one record per actor: insert reports false when an actor is
        // already held by another record, and the size comparison below catches a live actor that
        // no record holds any more.
        std::set<Physics::IPhysicsActor*> held;
        for (const PhysicsSpriteParticle& particle : emitter.GetParticles())
        {
            ASSERT_NE(particle.actor, nullptr);
            EXPECT_TRUE(held.insert(particle.actor).second) << "two records hold one actor";
            EXPECT_FALSE(static_cast<ParticlePhysicsRecorder::Actor*>(particle.actor)->released);
        }
        EXPECT_EQ(held.size(), scene.LiveActors());
    }
    EXPECT_EQ(scene.foreignReleases, 0);
    emitter.ClearParticles();
    EXPECT_EQ(scene.LiveActors(), 0u);
}

TEST(PhysicsSpriteEmitter, OutsideAPhysicsSceneParticlesLiveWithoutActorsAndStayPut)
{
    auto blueprint = PhysicsBlueprint(u"dust");
    ClockedPhysicsSprites emitter(nullptr, blueprint.get());
    Spawn(emitter, 3);
    ASSERT_EQ(emitter.GetParticleCount(), 3u);
    const Vector4f before = emitter.GetParticles()[0].position;
    emitter.Update(false, 0.5f);
    for (const PhysicsSpriteParticle& particle : emitter.GetParticles())
        EXPECT_EQ(particle.actor, nullptr);
    // Compared exactly: with an initial speed of 2 and half a second of Update, any motion of the
    // emitter's own would change z. The age does advance, so the particle was stepped.
    EXPECT_EQ(emitter.GetParticles()[0].position.z, before.z);
    EXPECT_GT(emitter.GetParticles()[0].age, 0.0f);
    // Leaving without ever having entered a scene must be possible as well.
    emitter.UnregisterPhysicsParticles();
}

TEST(PhysicsSpriteEmitter, MaterialsAreMadeAndReleasedUnderTheEmittersNameAcrossSceneEntryAndExit)
{
    ParticlePhysicsRecorder::Scene scene;
    auto named = PhysicsBlueprint(u"sparks");
    // One nameless blueprint serves two emitters, so distinct material names can only come from
    // the emitters themselves.
    auto unnamed = PhysicsBlueprint(u"");
    auto kinematic = PhysicsBlueprint(u"plain");
    kinematic->flags[0] = 0;
    ClockedPhysicsSprites first(nullptr, named.get());
    ClockedPhysicsSprites second(nullptr, unnamed.get());
    ClockedPhysicsSprites third(nullptr, unnamed.get());
    ObjectNodeEmitterSprite<SpriteParticle> plain(nullptr, kinematic.get());
    for (int visit = 0; visit < 2; ++visit)
    {
        first.RegisterPhysicsParticles(&scene);
        second.RegisterPhysicsParticles(&scene);
        third.RegisterPhysicsParticles(&scene);
        plain.RegisterPhysicsParticles(&scene);
        Spawn(first, 4);
        // On the second visit the emitter still carries four particles from the first. The count
        // is 4 again, not 8, so re-entry gives actors to new births and not to those left over.
        EXPECT_EQ(scene.LiveActors(), 4u);
        first.UnregisterPhysicsParticles();
        second.UnregisterPhysicsParticles();
        third.UnregisterPhysicsParticles();
        plain.UnregisterPhysicsParticles();
        // Leaving releases every actor; the particles stay, without actors.
        EXPECT_EQ(scene.LiveActors(), 0u);
        EXPECT_EQ(first.GetParticleCount(), 4u * (visit + 1));
    }
    EXPECT_FLOAT_EQ(scene.lastFriction[0], 0.25f);
    EXPECT_FLOAT_EQ(scene.lastFriction[1], 0.5f);
    EXPECT_FLOAT_EQ(scene.lastFriction[2], 0.75f);
    // Three physics emitters over two visits make 6, in the order of registration: indices 0 to 2
    // belong to the first visit and 3 to 5 to the second. That is why 4 and 5 are compared with 1
    // and 2 below.
    ASSERT_EQ(scene.materialsMade.size(), 6u) << "the kinematic emitter makes none";
    EXPECT_EQ(scene.materialsMade[0], YDBase::YDString(u"sparks"));
    // Unnamed emitters get a numbered name each, the same on every entry.
    const YDBase::YDString secondName = scene.materialsMade[1];
    const YDBase::YDString thirdName = scene.materialsMade[2];
    // 24 is the length of the prefix with its underscore; the number after it is left open.
    EXPECT_TRUE(secondName.HeadEquals(u"ObjectNodeEmitterSprite_", 24));
    EXPECT_NE(secondName, thirdName);
    EXPECT_EQ(scene.materialsMade[4], secondName);
    EXPECT_EQ(scene.materialsMade[5], thirdName);
    EXPECT_TRUE(scene.MaterialsLeft().empty());
}
}
