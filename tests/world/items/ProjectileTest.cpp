// Projectiles: the impact hooks an attack result aims at, the ballistic aim, guided flight and its
// ends (overshoot, miss, world hit, pass-through hits, the launcher, a missing hook), linger and
// fade, and the model load on a real loading thread with destruction while it runs.
#include "base/hash/Crc32.h"
#include "base/math/Angles.h"
#include "tests/world/items/ProjectileFakes.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/CProjectile.h"
#include "world/items/CProjectileManager.h"
#include "world/items/Inventory.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemCombatServices.h"
#include "world/items/ProjectileCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace ProjectileTestLocal
{
using namespace ProjectileFakes;

// The row most tests here fly with. SetKind writes it, and SetFlag and SetFloat change this row
// only, whatever kind was passed to SetKind.
constexpr int32_t Kind = 7;
constexpr int32_t Table = ProjectileCache::Table;

// A complete scene for one test: installed doubles, a manager and two objects ten units apart.
// Member order matters, since the manager uses the query and everything needs the object table.
// Without a LoadingThreads object beside it, loads finish inside LoadProjectile.
struct ProjectileWorld
{
    ProjectileWorld()
    {
        manager.SetWorldQuery(&query);
        // A fixed seed makes the random choice of impact hook the same in each run.
        manager.SeedRandom(12345);
        SetKind(Kind);
    }
    // Runs before any member is destroyed, so projectiles end while their targets, model factory
    // and services still stand.
    ~ProjectileWorld() { manager.DestroyAll(); }

    // A guided kind that flies at 20 units per second.
    void SetKind(int32_t kind, bool ballistic = false)
    {
        rules.strings[{Table, kind, ProjectileColumn::ModelName}] = u"arrow";
        // Minimum and top speed are equal, which pins the guided speed at 20. A frame of 0.05 then
        // covers 1 unit, so the default target is ten steps away after the launch frame.
        rules.floats[{Table, kind, ProjectileColumn::MinSpeed}] = 20.0f;
        rules.floats[{Table, kind, ProjectileColumn::TopSpeed}] = 20.0f;
        rules.floats[{Table, kind, ProjectileColumn::InitialSpeed}] = 20.0f;
        rules.floats[{Table, kind, ProjectileColumn::Mass}] = 1.0f;
        rules.bools[{Table, kind, ProjectileColumn::Ballistic}] = ballistic;
        // Comes back as the type in Target::impacts and as the first number of the "impact 4/2"
        // sound entry.
        rules.ints[{Table, kind, ProjectileColumn::ImpactType}] = 4;
        // The cache keeps rows across tests: read this one afresh.
        ProjectileCache::Get().GetEntry(kind)->Load();
    }
    void SetFlag(uint32_t column, bool value)
    {
        // Changing the rule table alone is not enough, because projectiles read the cached row.
        // The reload must come before the shot that should see the new value.
        rules.bools[{Table, Kind, column}] = value;
        ProjectileCache::Get().GetEntry(Kind)->Load();
    }
    void SetFloat(uint32_t column, float value)
    {
        rules.floats[{Table, Kind, column}] = value;
        ProjectileCache::Get().GetEntry(Kind)->Load();
    }

    // A projectile from the launcher at the target, loaded, active and released.
    CProjectile* Fire(int32_t attackResult = 1)
    {
        // Everything is set before the load, because a load without a loading thread activates the
        // projectile inside the call. The release comes first too, so activation leads straight
        // into flight; a projectile loaded unreleased stays held at its start point.
        CProjectile* projectile = manager.CreateProjectile();
        projectile->SetKind(Kind);
        projectile->SetLauncher(launcher.GetId());
        projectile->SetStartPoint(launcher.GetPositionValue());
        projectile->SetTarget(target.GetId());
        // The target point is the position at the moment of firing. Tests that want another
        // distance move the target before they call this.
        projectile->SetTargetPoint(target.GetPositionValue());
        // 77 and the base item 9 are markers that can be recognised later in the integers of the
        // impact event.
        projectile->SetWeaponAttack({attackResult, target.GetId(), 77});
        projectile->SetBaseItem(9);
        projectile->ReleaseFromLauncher();
        manager.LoadProjectile(projectile, nullptr);
        return projectile;
    }
    // Frames until the projectile leaves flight (or the limit).
    void FlyOut(CProjectile& projectile, int frames = 200)
    {
        // Stops in the very frame in which the state changes, so the caller can still read the
        // projectile before a later frame destroys it. The default limit is 200 frames of 0.05,
        // ten seconds of flight.
        for (int i = 0; i < frames && projectile.GetFlightState() == CProjectile::FlightFlying; ++i)
            manager.Update(0.05f);
    }
    std::vector<Posted> EventsOfType(int32_t type) const
    {
        std::vector<Posted> out;
        for (const Posted& posted : creatures.posted)
        {
            if (posted.eventType == type)
                out.push_back(posted);
        }
        return out;
    }

    // Declared first so that it is destroyed last: the launcher, the target and the projectiles
    // need the table for as long as they exist.
    ObjectTable registry;
    ModelFactory models;
    ObjectFakes::TableRules rules;
    Creatures creatures;
    Game game;
    Audio audio;
    // Declared before the manager, which keeps a pointer to it.
    Query query;
    CProjectileManager manager;
    Target launcher{{0.0f, 0.0f, 0.0f}};
    Target target{{0.0f, 10.0f, 0.0f}};
};

TEST(ProjectileManager, ImpactHooksFollowTheAttackResultOverSeededDraws)
{
    ObjectTable registry;
    const std::set<int32_t> general{1, 8, 9, 4, 10, 14, 11, 15, 18, 21};
    struct Case
    {
        int32_t result;
        std::set<int32_t> hooks;
    };
    // Results 3 and 4 have small sets of their own, while 0 and 1 share the general one. A fresh
    // manager with the same seed is used for each, so no case depends on the draws of the one
    // before.
    for (const Case& c : {Case{3, {5}}, Case{4, {5, 6}}, Case{0, general}, Case{1, general}})
    {
        CProjectileManager manager;
        manager.SeedRandom(99);
        std::set<int32_t> seen;
        // With ten hooks drawn evenly, the chance that 400 draws leave a given one out is 0.9 to
        // the power 400, far below one in a billion. The fixed seed also makes the outcome the
        // same in each run.
        for (int i = 0; i < 400; ++i)
            seen.insert(manager.PickImpactHook(c.result));
        EXPECT_EQ(seen, c.hooks) << "attack result " << c.result;
    }
    // The draws are the manager's own: the same seed gives the same hooks.
    CProjectileManager first;
    CProjectileManager second;
    first.SeedRandom(7);
    second.SeedRandom(7);
    // The draws alternate between the two managers. If they shared one generator, each would take
    // every other number and the pairs would soon differ.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(first.PickImpactHook(0), second.PickImpactHook(0));
}

// Changes the set of projectiles from inside a step, through the model's move hook, and checks
// that the manager neither steps a dead projectile nor skips a live one. With no loading thread,
// the new shot is active before the step returns and so belongs to the same frame.
TEST(ProjectileManager, StepsInIdOrderWhileAStepDestroysDeletesAndLaunchesProjectiles)
{
    ProjectileWorld world;
    CProjectile* a = world.Fire();
    CProjectile* b = world.Fire();
    CProjectile* c = world.Fire();
    CProjectile* d = world.Fire();
    world.manager.Update(0.05f);  // the launch frame
    // Taken now because both objects are gone by the time the ids are checked, and their pointers
    // may not be used then.
    const ObjectId cId = c->GetId();
    const ObjectId dId = d->GetId();
    std::vector<ObjectId> stepped;
    // The id is captured by value, so the hook never has to reach back to the projectile. The list
    // is captured by reference and must outlive the hooks.
    const auto recordMoves = [&stepped](const CProjectile& projectile) {
        ModelOf(projectile)->onMove = [&stepped, id = projectile.GetId()](const Math::Vector3f&) { stepped.push_back(id); };
    };
    for (const CProjectile* projectile : {a, b, c, d})
        recordMoves(*projectile);
    ObjectId eId = InvalidObjectId;
    // Mid-step, b destroys the next one, deletes the one after behind the manager's back and
    // launches a new one, whose larger id is stepped in the same frame.
    ModelOf(*b)->onMove = [&](const Math::Vector3f&) {
        stepped.push_back(b->GetId());
        // eId doubles as the once-only flag: in later frames b records its move and leaves the
        // others alone.
        if (eId != InvalidObjectId)
            return;
        world.manager.DestroyProjectile(cId);
        delete d;
        CProjectile* e = world.Fire();
        eId = e->GetId();
        // The hook is set after Fire has returned, so e's entry comes from the manager's own step
        // and not from its load.
        recordMoves(*e);
    };
    world.manager.Update(0.05f);
    // a and b come first, c and d are missing, and e follows because its id is the largest.
    EXPECT_EQ(stepped, (std::vector<ObjectId>{a->GetId(), b->GetId(), eId}));
    EXPECT_FALSE(world.manager.IsRegistered(cId));
    EXPECT_FALSE(world.manager.IsRegistered(dId));
    EXPECT_FALSE(Exists(cId));
    EXPECT_TRUE(world.manager.IsRegistered(eId));
    stepped.clear();
    // A second frame shows that the changes left nothing behind: the same three are stepped once
    // each, in the same order.
    world.manager.Update(0.05f);
    EXPECT_EQ(stepped, (std::vector<ObjectId>{a->GetId(), b->GetId(), eId}));
}

TEST(Projectile, BallisticPitchTakesTheArcTheFlagAsksFor)
{
    // With g at 9.81 and 5 units, g d / v^2 is 0.4905, whose arcsine is 29.37 degrees. Half of
    // that is the low arc, 14.69, and 90 minus it is the high arc, 75.31. At 20 units the value is
    // 1.962; no sine exceeds 1, so no angle reaches the target.
    struct Case
    {
        float distance;
        float mass;
        bool highArc;
        float pitch;
        bool dropped;
    };
    // v = 10: sin(2a) = g d / v^2 gives 14.69 and 75.31 degrees at 5 units; 20 units are out of
    // reach; without mass the aim is the straight elevation (0 here).
    for (const Case& c : {Case{5.0f, 1.0f, false, 14.69f, false}, Case{5.0f, 1.0f, true, 75.31f, false},
                          Case{20.0f, 1.0f, false, 0.0f, true}, Case{5.0f, 0.0f, true, 0.0f, false},
                          Case{0.0f, 1.0f, false, 0.0f, false}})
    {
        ProjectileWorld world;
        world.SetKind(Kind, true);
        world.SetFloat(ProjectileColumn::InitialSpeed, 10.0f);
        world.SetFloat(ProjectileColumn::Mass, c.mass);
        // Moved before the shot, because Fire copies the target's position into the projectile.
        world.target.SetPosition({0.0f, c.distance, 0.0f}, true);
        CProjectile* fired = world.Fire();
        // Set after firing but before the first update, which is when the launch works out the
        // arc.
        fired->SetHighArc(c.highArc);
        // Kept because the projectile may be destroyed in the next update. From there on it is
        // looked up by id, and the old pointer is left alone.
        const ObjectId id = fired->GetId();
        world.manager.Update(0.05f);  // the launch reads speed and mass
        // A target out of reach ends the flight in the same frame: the manager has destroyed it.
        CProjectile* projectile = CProjectile::Find(id);
        EXPECT_EQ(projectile == nullptr, c.dropped) << c.distance << " " << c.mass << " " << c.highArc;
        if (!projectile)
            continue;
        const float pitch = projectile->GetBallisticPitch();
        EXPECT_NEAR(pitch, c.pitch, 0.02f) << c.distance << " " << c.mass << " " << c.highArc;
        // The case at distance 0 has no direction to the target, and a division by its length
        // would show up here.
        EXPECT_FALSE(std::isnan(pitch));
    }
}

TEST(Projectile, GuidedFlightStopsOnTheTargetAndReportsEvent29ToTheLauncher)
{
    ProjectileWorld world;
    // The hook sits one unit above the target's own position, so ending there proves that the
    // flight aimed at the hook and not at the object.
    world.target.GetModel().hooks[5].position = {0.0f, 10.0f, 1.0f};
    CProjectile* projectile = world.Fire(4);
    EXPECT_EQ(projectile->GetFlightState(), CProjectile::FlightFlying);
    world.manager.Update(0.05f);  // launch
    EXPECT_TRUE(projectile->IsLaunched());
    EXPECT_EQ(ModelOf(*projectile)->started.front(), CProjectile::LaunchAnimation);
    // The hook is about 10.05 units away and each step covers 1. After ten steps 0.05 is left, so
    // the eleventh step would overshoot.
    world.FlyOut(*projectile);

    // The last step would have passed the hook: it stops on it.
    ASSERT_EQ(projectile->GetFlightState(), CProjectile::FlightImpacted);
    const int32_t hook = projectile->GetImpactHook();
    EXPECT_TRUE(hook == 5 || hook == 6);
    // Attack result 4 draws hook 5 or 6, and this model has only hook 5. The exact end point is
    // therefore checked for 5 alone.
    if (hook == 5)
    {
        const Math::Vector3f at = projectile->GetPositionValue();
        EXPECT_NEAR(at.y, 10.0f, 1e-4f);
        EXPECT_NEAR(at.z, 1.0f, 1e-4f);
    }
    const std::vector<Posted> hits = world.EventsOfType(CProjectile::WeaponImpactEvent);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].caller, world.launcher.GetId());
    EXPECT_EQ(hits[0].objects, (std::vector<ObjectId>{world.launcher.GetId(), world.target.GetId()}));
    // In order: the attack result given to Fire, the 77 of the weapon attack and the base item 9.
    EXPECT_EQ(hits[0].ints, (std::vector<int32_t>{4, 77, 9}));
    ASSERT_EQ(world.target.impacts.size(), 1u);
    // This 4 is the impact type from the projectile's row. It only happens to equal the attack
    // result in the event above.
    EXPECT_EQ(world.target.impacts[0].type, 4);
}

TEST(Projectile, AGuidedFlightAfterAMovingTargetFacesAlongItsWayAndAimsAsTheAnglesDid)
{
    ProjectileWorld world;
    world.target.SetPosition({0.0f, 30.0f, 3.0f}, true);
    CProjectile* projectile = world.Fire();
    world.manager.Update(0.05f);  // launch
    // At 1 unit a frame the projectile covers at most 20 units in this loop, while the target
    // stays at y = 30. It cannot arrive, so the flying check in each frame holds.
    for (int frame = 0; frame < 20; ++frame)
    {
        SCOPED_TRACE(frame);
        // The target moves before the update, so each step has to aim at the new place. It goes
        // from x = -5 to 8.3 while sinking from z = 3 to -0.8.
        world.target.SetPosition({static_cast<float>(frame) * 0.7f - 5.0f, 30.0f, 3.0f - 0.2f * frame}, true);
        world.manager.Update(0.05f);
        ASSERT_EQ(projectile->GetFlightState(), CProjectile::FlightFlying);
        const Math::Vector3f way = Math::Vector3f::Normalize(projectile->GetVelocity());
        const Math::Vector4f& facing = projectile->GetFacing();
        EXPECT_NEAR(facing.x, way.x, 1e-6f);
        EXPECT_NEAR(facing.y, way.y, 1e-6f);
        EXPECT_NEAR(facing.z, way.z, 1e-6f);
        // The aim as it was made every frame: the heading and elevation of the way in degrees. Its
        // Y axis was the facing; the direction itself stands for it now, to a few units in the last
        // place of the degree constants' round trip.
        const Math::Quaternion angles =
            Math::QuaternionFromEulerDegrees(Math::HeadingDegrees(way), Math::ElevationAngle(way), 0.0f);
        const Math::Quaternion& aim = projectile->GetAim();
        EXPECT_NEAR(aim.x, angles.x, 2e-6f);
        EXPECT_NEAR(aim.y, angles.y, 2e-6f);
        EXPECT_NEAR(aim.z, angles.z, 2e-6f);
        EXPECT_NEAR(aim.w, angles.w, 2e-6f);
        const Math::Vector3f axis = angles.GetYAxis();
        EXPECT_NEAR(axis.x, facing.x, 2e-6f);
        EXPECT_NEAR(axis.y, facing.y, 2e-6f);
        EXPECT_NEAR(axis.z, facing.z, 2e-6f);
    }
}

// The guided step keeps its speed rather than measuring the velocity again: each frame still moves
// as the plain step would from the same place and velocity, to float rounding, and ends on the
// same frame. Rows that accelerate, brake and fly backwards, after a moving target.
TEST(Projectile, EachGuidedStepMovesAsThePlainStepFromTheSamePlace)
{
    // Repeats the step in plain arithmetic next to the real one. Each frame, the expected values
    // are worked out from the projectile's state before the update and compared with its state
    // after.
    struct Row
    {
        float minSpeed, topSpeed, acceleration;
    };
    // At 0.05 a frame the first row gains up to 1.5 in speed and the second loses up to 1.25, each
    // within its limits. The third always ends at -6, so it moves 0.3 a frame away from the
    // target.
    for (const Row row : {Row{5.0f, 40.0f, 30.0f}, Row{8.0f, 20.0f, -25.0f}, Row{-6.0f, -6.0f, 0.0f}})
    {
        SCOPED_TRACE(row.acceleration);
        ProjectileWorld world;
        world.SetFloat(ProjectileColumn::MinSpeed, row.minSpeed);
        world.SetFloat(ProjectileColumn::TopSpeed, row.topSpeed);
        world.SetFloat(ProjectileColumn::Acceleration, row.acceleration);
        world.target.SetPosition({3.0f, 12.0f, 1.0f}, true);
        CProjectile* projectile = world.Fire();
        world.manager.Update(0.05f);  // launch
        int frame = 0;
        for (; frame < 60 && projectile->GetFlightState() == CProjectile::FlightFlying; ++frame)
        {
            SCOPED_TRACE(frame);
            const Math::Vector3f target{3.0f - 0.1f * static_cast<float>(frame), 12.0f, 1.0f + 0.05f * frame};
            world.target.SetPosition(target, true);
            // Place and distance are read before the update, because it overwrites both and the
            // expected step starts from them.
            const Math::Vector3f from = projectile->GetPositionValue();
            const float travelled = projectile->GetDistanceTravelled();
            const float dt = 0.05f;
            // The minimum is applied first and the top speed last, so the top wins when the two
            // conflict. For the backward row, the measured length 6 passes the minimum and is then
            // cut to -6.
            const float speed = std::min(
                std::max(projectile->GetVelocity().Length() + dt * row.acceleration, row.minSpeed), row.topSpeed);
            const Math::Vector3f velocity = Math::Vector3f::Normalize(target - from) * speed;
            Math::Vector3f to = from + velocity * dt;
            // A step longer than the distance left is cut short to end exactly on the target.
            if (Math::Vector3f::Distance(to, from) > Math::Vector3f::Distance(target, from))
                to = target;
            const float moved = Math::Vector3f::Distance(to, from);
            // The flight ends in two ways: the step moved nothing, or it ended within 0.01 of the
            // target.
            const bool impact = moved < 1e-6f || Math::Vector3f::Distance(target, to) < 0.01f;

            world.manager.Update(dt);
            const Math::Vector3f at = projectile->GetPositionValue();
            EXPECT_NEAR(at.x, to.x, 1e-5f);
            EXPECT_NEAR(at.y, to.y, 1e-5f);
            EXPECT_NEAR(at.z, to.z, 1e-5f);
            EXPECT_NEAR(projectile->GetDistanceTravelled() - travelled, moved, 1e-5f);
            EXPECT_NEAR(projectile->GetVelocity().x, velocity.x, 1e-5f);
            EXPECT_NEAR(projectile->GetVelocity().y, velocity.y, 1e-5f);
            // Compared in each frame, so ending one frame early or late fails. It is an assertion
            // because the two calculations no longer match after a difference.
            ASSERT_EQ(projectile->GetFlightState() != CProjectile::FlightFlying, impact);
        }
        // The braking row still reaches the target; the backward one flies on.
        EXPECT_EQ(projectile->GetFlightState() == CProjectile::FlightFlying, row.topSpeed < 0.0f);
    }

    // A step too short to change the position in floating point moves nothing: an impact.
    ProjectileWorld far;
    far.launcher.SetPosition({60000.0f, 0.0f, 0.0f}, true);
    far.target.SetPosition({60500.0f, 0.0f, 0.0f}, true);
    CProjectile* projectile = far.Fire();
    far.manager.Update(0.05f);  // launch
    const Math::Vector3f from = projectile->GetPositionValue();
    // Near 60000 neighbouring floats are about 0.004 apart. This step is 20 times a millionth,
    // 0.00002, so adding it gives back the same position.
    far.manager.Update(1e-6f);
    EXPECT_EQ(projectile->GetPositionValue(), from);
    EXPECT_EQ(projectile->GetFlightState(), CProjectile::FlightImpacted);
}

TEST(Projectile, AFlyingProjectileKeepsItsRowWhenTheCacheForgetsItsRows)
{
    ProjectileWorld world;
    world.target.SetPosition({0.0f, 30.0f, 0.0f}, true);
    CProjectile* projectile = world.Fire();
    world.manager.Update(0.05f);  // launch: the row is pinned from here on
    // Empties the cache while one row is in use. That row cannot be freed yet, so it is set aside
    // and counted as detached.
    ProjectileCache::Get().Clear();
    EXPECT_EQ(ProjectileCache::Get().GetDetachedCount(), 1u);
    world.manager.Update(0.05f);
    // The speed still comes out at 20, which shows that this frame read the pinned row and not an
    // emptied one.
    EXPECT_NEAR(projectile->GetVelocity().Length(), 20.0f, 1e-4f);
    world.manager.DestroyAll();
    // Its last use given back, the forgotten row goes.
    EXPECT_EQ(ProjectileCache::Get().GetDetachedCount(), 0u);
    // Clear also took the row out of the shared cache, so it is loaded again before the test ends.
    ProjectileCache::Get().GetEntry(Kind)->Load();
}

TEST(Projectile, GuidedSpeedUsesTheTopSpeedWhenTheMinimumExceedsIt)
{
    ProjectileWorld world;
    world.SetFloat(ProjectileColumn::MinSpeed, 50.0f);
    world.SetFloat(ProjectileColumn::TopSpeed, 8.0f);
    world.target.SetPosition({0.0f, 100.0f, 0.0f}, true);
    CProjectile* projectile = world.Fire();
    // The first update only launches and covers no distance. The second moves 8 times 0.1, which
    // is the 0.8 expected below; with the target 100 units away, the step is not cut short.
    world.manager.Update(0.1f);
    world.manager.Update(0.1f);
    EXPECT_NEAR(projectile->GetVelocity().Length(), 8.0f, 1e-4f);
    EXPECT_NEAR(projectile->GetPositionValue().y, 0.8f, 1e-4f);
}

TEST(Projectile, AMissFliesPastTheTargetAndAimsAtNoObject)
{
    ProjectileWorld world;
    // At 400 a frame of 0.05 covers 20 units, so the 1000 units of a miss take 50 frames. At the
    // usual speed of 20 they would need 1000 frames, more than FlyOut allows.
    world.SetFloat(ProjectileColumn::TopSpeed, 400.0f);
    world.SetFloat(ProjectileColumn::MinSpeed, 400.0f);
    CProjectile* projectile = world.Fire(3);
    world.manager.Update(0.05f);
    // Attack result 3 is a miss: the projectile drops its target at launch and flies to a stored
    // point 1000 units from the launcher.
    EXPECT_EQ(projectile->GetTarget(), InvalidObjectId);
    const Math::Vector3f aim = projectile->GetStoredTargetPoint();
    EXPECT_NEAR(Math::Vector3f::Distance(aim, world.launcher.GetPositionValue()), 1000.0f, 0.01f);
    // Off to the side of the target, not on it.
    EXPECT_GT(std::fabs(aim.x) + std::fabs(aim.z), 1.0f);
    world.FlyOut(*projectile);
    EXPECT_EQ(projectile->GetFlightState(), CProjectile::FlightImpacted);
    EXPECT_NEAR(Math::Vector3f::Distance(projectile->GetPositionValue(), aim), 0.0f, 0.01f);
    EXPECT_TRUE(world.target.impacts.empty());
    // A miss still reports to the launcher, once and with its result unchanged, although no object
    // was struck.
    const std::vector<Posted> hits = world.EventsOfType(CProjectile::WeaponImpactEvent);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].ints.front(), 3);
}

TEST(Projectile, WorldAndObjectHitsOnTheWay)
{
    struct Case
    {
        const char* name;
        bool hitsWorld;
        bool hitsLauncher;
    };
    for (const Case& c : {Case{"world", true, false}, Case{"launcher", false, true}})
    {
        ProjectileWorld world;
        // Must be set before firing: the flight casts its rays because this flag is in the row.
        world.SetFlag(ProjectileColumn::WorldCollision, true);
        Client::RayHit hit;
        hit.point = {0.0f, 3.0f, 0.0f};
        // An invalid object id means that the ray met the world itself. The other case names the
        // launcher, at the same point.
        hit.object = c.hitsWorld ? InvalidObjectId : world.launcher.GetId();
        hit.material = 2;
        // The only scripted hit answers each ray. In the launcher case every ray thus reports the
        // launcher, and the projectile has to ignore it all the way to the target.
        world.query.rayHits.push_back(hit);
        CProjectile* projectile = world.Fire();
        world.FlyOut(*projectile);
        ASSERT_FALSE(world.query.rays.empty()) << c.name;
        EXPECT_EQ(world.query.rays.front().mask, CProjectile::RayMask);
        const std::vector<Posted> hits = world.EventsOfType(CProjectile::WeaponImpactEvent);
        ASSERT_EQ(hits.size(), 1u) << c.name;
        if (c.hitsWorld)
        {
            // Stopped by the world: no target, the result says so, the surface sounds.
            EXPECT_EQ(projectile->GetTarget(), InvalidObjectId);
            EXPECT_EQ(hits[0].ints.front(), CProjectile::AttackBlocked);
            // The hit is at y = 3 and the target at y = 10, so staying below 4 shows that the
            // flight ended at the obstacle.
            EXPECT_LT(projectile->GetPositionValue().y, 4.0f);
            EXPECT_EQ(world.audio.log, (std::vector<std::string>{"impact 4/2"}));
            EXPECT_TRUE(world.target.impacts.empty());
        }
        else
        {
            // The launcher is never hit: the arrow reaches its target.
            EXPECT_EQ(projectile->GetTarget(), world.target.GetId());
            EXPECT_EQ(hits[0].ints.front(), 1);
            EXPECT_EQ(world.target.impacts.size(), 1u);
        }
    }
}

TEST(Projectile, PassThroughReportsEachCreatureOnceAndKeepsFlying)
{
    ProjectileWorld world;
    world.SetFlag(ProjectileColumn::PassThrough, true);
    Target first{{0.0f, 2.0f, 0.0f}};
    Target second{{0.0f, 4.0f, 0.0f}};
    const ObjectId a = first.GetId();
    const ObjectId b = second.GetId();
    // The model is 0.1 wide: one sweep per step.
    world.query.sweepHits = {{a, world.target.GetId(), world.launcher.GetId()}, {a, b}, {b}};
    CProjectile* projectile = world.Fire();
    world.manager.Update(0.05f);  // launch
    // Three steps of 1 unit bring it to y = 3 of 10, so nothing but a wrongly handled sweep hit
    // could have ended the flight.
    for (int i = 0; i < 3; ++i)
        world.manager.Update(0.05f);
    EXPECT_EQ(projectile->GetFlightState(), CProjectile::FlightFlying);
    const std::vector<Posted> hits = world.EventsOfType(CProjectile::WeaponImpactEvent);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].objects, (std::vector<ObjectId>{world.launcher.GetId(), a}));
    EXPECT_EQ(hits[1].objects, (std::vector<ObjectId>{world.launcher.GetId(), b}));
    EXPECT_EQ(projectile->GetAlreadyHit(), (std::vector<ObjectId>{a, b}));
    EXPECT_EQ(world.query.sweepMasks.front(), CProjectile::SweepMask);
}

TEST(Projectile, HooksFallBackWhenTheModelLacksThem)
{
    ProjectileWorld world;
    // Keeps the projectile in the world for a second after the impact, so that its attachment can
    // be examined.
    world.SetFloat(ProjectileColumn::LingerTime, 1.0f);
    // The launcher has no hook 2: the projectile waits at its start point.
    CProjectile* projectile = world.manager.CreateProjectile();
    projectile->SetKind(Kind);
    projectile->SetLauncher(world.launcher.GetId());
    projectile->SetStartPoint({1.0f, 2.0f, 3.0f});
    projectile->SetTarget(world.target.GetId());
    projectile->SetTargetPoint(world.target.GetPositionValue());
    world.manager.LoadProjectile(projectile, nullptr);
    // Loaded but not yet released, which Fire never leaves it: it waits here until
    // ReleaseFromLauncher is called.
    EXPECT_EQ(projectile->GetFlightState(), CProjectile::FlightHeld);
    EXPECT_EQ(ModelOf(*projectile)->attachedTo, nullptr);
    EXPECT_EQ(projectile->GetPositionValue(), Math::Vector3f(1.0f, 2.0f, 3.0f));

    // The target has hook 1 only: the projectile sticks there.
    world.target.GetModel().hooks[1].position = world.target.GetPositionValue();
    // Set by hand instead of drawn, to a hook the target's model lacks. The flight must then
    // replace 14 with hook 1.
    projectile->SetImpactHook(14);
    projectile->ReleaseFromLauncher();
    world.FlyOut(*projectile);
    EXPECT_EQ(projectile->GetImpactHook(), 1);
    EXPECT_TRUE(projectile->IsStuck());
    // Compares addresses, so it proves that the projectile hangs on this very hook and not on one
    // at the same place.
    EXPECT_EQ(ModelOf(*projectile)->attachedTo, &world.target.GetModel().hooks[1]);

    // A model change drops what is stuck in the creature.
    const ObjectId id = projectile->GetId();
    world.manager.DestroyProjectilesStuckIn(world.target.GetId());
    EXPECT_FALSE(Exists(id));
    EXPECT_FALSE(world.manager.IsRegistered(id));
}

TEST(Projectile, LingersThenFadesOnceAndIsDestroyed)
{
    ProjectileWorld world;
    world.SetFloat(ProjectileColumn::LingerTime, 0.2f);
    world.SetFlag(ProjectileColumn::FadeOut, true);
    CProjectile* projectile = world.Fire();
    // Without this entry the recording model says it cannot play the fade. A length of 500 is half
    // a second, about ten of the frames below.
    ModelOf(*projectile)->lengths[CProjectile::FadeAnimation] = 500;
    const ObjectId id = projectile->GetId();
    world.FlyOut(*projectile);
    ASSERT_EQ(projectile->GetFlightState(), CProjectile::FlightImpacted);
    // Five frames make 0.25 seconds, just past the linger time of 0.2 and well before the fade is
    // over.
    for (int i = 0; i < 5; ++i)
        world.manager.Update(0.05f);
    ASSERT_EQ(projectile->GetFlightState(), CProjectile::FlightFading);
    const RecordingModel& model = *ModelOf(*projectile);
    // Several frames may pass in the fading state, and none of them may start the animation again.
    EXPECT_EQ(std::count(model.started.begin(), model.started.end(), CProjectile::FadeAnimation), 1);
    // Checked by id, because the projectile and the model reference above are dead as soon as the
    // manager destroys it.
    for (int i = 0; i < 30 && Exists(id); ++i)
        world.manager.Update(0.05f);
    EXPECT_FALSE(Exists(id));
    EXPECT_FALSE(world.manager.IsRegistered(id));
}

TEST(Projectile, FarFlightStartsItsFadeOnce)
{
    ProjectileWorld world;
    world.SetFloat(ProjectileColumn::TopSpeed, 600.0f);
    world.SetFloat(ProjectileColumn::MinSpeed, 600.0f);
    // Far beyond what eight frames can cover: seven steps of 300 units make 2100. An impact
    // therefore cannot be what ends the flight, and the FadeOut flag is not set here, so the
    // distance alone starts the fade.
    world.target.SetPosition({0.0f, 5000.0f, 0.0f}, true);
    CProjectile* projectile = world.Fire();
    // Long enough that the fade is still running after the last frame, so the projectile can be
    // read below.
    ModelOf(*projectile)->lengths[CProjectile::FadeAnimation] = 2000;
    // Launch, four steps of 300 units, then three frames of the two-second fade.
    for (int i = 0; i < 8; ++i)
        world.manager.Update(0.5f);
    EXPECT_GT(projectile->GetDistanceTravelled(), 1000.0f);
    EXPECT_EQ(projectile->GetFlightState(), CProjectile::FlightFading);
    const RecordingModel& model = *ModelOf(*projectile);
    EXPECT_EQ(std::count(model.started.begin(), model.started.end(), CProjectile::FadeAnimation), 1);
}

TEST(Projectile, CombatAsksTheProjectileForItsTargetAndAbility)
{
    ProjectileWorld world;
    CProjectile* projectile = world.Fire();
    ObjectId target = InvalidObjectId;
    Math::Vector3f point;
    int32_t ability = 0;
    // Combat code knows a projectile only by its id and gets the target or the ability through
    // this service.
    ItemCombatServices& combat = ItemCombatServices::Get();
    EXPECT_TRUE(combat.GetProjectileTarget(projectile->GetId(), target, point));
    EXPECT_EQ(target, world.target.GetId());
    // Refused while the shot is not marked as coming from an ability; after SetFromAbility the
    // same call succeeds.
    EXPECT_FALSE(combat.GetProjectileAbility(projectile->GetId(), ability, point));
    projectile->SetFromAbility(true);
    projectile->SetAbilityAttack({301, world.target.GetId(), 0, {}, InvalidObjectId, 0}, 0);
    EXPECT_TRUE(combat.GetProjectileAbility(projectile->GetId(), ability, point));
    EXPECT_EQ(ability, 301);
    // An id that belongs to no projectile gives false rather than a default target.
    EXPECT_FALSE(combat.GetProjectileTarget(999999, target, point));
}

TEST(ProjectileLoading, AModelThatCannotBeHadEndsTheProjectile)
{
    ProjectileWorld world;
    // With no name in the row and a model that refuses to load, neither path can give the
    // projectile a model.
    world.rules.strings.erase({Table, Kind, ProjectileColumn::ModelName});
    ProjectileCache::Get().GetEntry(Kind)->Load();
    struct FailingFactory
    {
        static std::unique_ptr<IAnimatedModel> Make(int32_t)
        {
            auto model = std::make_unique<RecordingModel>();
            model->failLoad = true;
            return model;
        }
    };
    // Installed only around the creation, which is when a projectile gets its model. The launcher
    // and the target already have working ones.
    const AnimatedModelFactory previous = InstallAnimatedModelFactory(&FailingFactory::Make);
    CProjectile* projectile = world.manager.CreateProjectile();
    InstallAnimatedModelFactory(previous);
    projectile->SetKind(Kind);
    projectile->SetCreator(world.launcher.GetId());
    const ObjectId id = projectile->GetId();
    // Nothing loads in the background here, so the failure is handled inside this call and the
    // projectile is gone when it returns. Only the id may be used afterwards.
    world.manager.LoadProjectile(projectile, nullptr);
    EXPECT_FALSE(Exists(id));
    EXPECT_FALSE(world.manager.IsRegistered(id));
    // Ending this way is no impact, so no event is posted, not even to the creator.
    EXPECT_TRUE(world.creatures.posted.empty());
}

TEST(ProjectileLoading, DestroyedWhileItsModelLoadsIsDeletedWhenTheLoadReturns)
{
    for (const bool destroyAll : {false, true})
    {
        ProjectileWorld world;
        // Declared after the world, so the loading thread is stopped before the manager and the
        // objects it may use are destroyed.
        LoadingThreads threads;
        // Starts at zero, so the load stops at the gate until the test releases it. The
        // destruction is then certain to fall in the middle of the load.
        Multithreading::Semaphore gate(0, 1);
        CProjectile* projectile = world.manager.CreateProjectile();
        ModelOf(*projectile)->loadGate = &gate;
        projectile->SetKind(Kind);
        projectile->SetStartPoint({1.0f, 1.0f, 1.0f});
        const ObjectId id = projectile->GetId();
        // The log is shared by the whole run, and the comparison below needs it to hold this load
        // only.
        ModelLog().clear();
        world.manager.LoadProjectile(projectile, nullptr);
        EXPECT_TRUE(world.manager.IsLoading(id));
        if (destroyAll)
            world.manager.DestroyAll();
        else
            world.manager.DestroyProjectile(id);
        // A frame passes with the load still held: the manager must not use the chance to delete
        // an object that the other thread is working on.
        world.manager.Update(0.05f);
        // Still there for the loading thread.
        EXPECT_TRUE(Exists(id));
        gate.Release();
        // The load reports back through the update queue. Running that task on the test's thread
        // is what finally deletes the projectile.
        threads.RunNextUpdateTask();
        EXPECT_FALSE(Exists(id));
        EXPECT_FALSE(world.manager.IsLoading(id));
        EXPECT_EQ(ModelLog(), (std::vector<std::string>{"load arrow"}));  // never activated
        // The deleted projectile must give back its use of the row even though it was never
        // activated.
        EXPECT_EQ(ProjectileCache::Get().GetEntry(Kind)->GetRefCount(), 0u);
    }
}

TEST(ProjectileLoading, LoadsInTheBackgroundOrAtOnceOnALoadingScreen)
{
    for (const int32_t mode : {0, CProjectileManager::LoadingGameMode})
    {
        ProjectileWorld world;
        world.game.mode = mode;
        LoadingThreads threads;
        CProjectile* projectile = world.Fire();
        if (mode == 0)
        {
            // Certain even if the load has already finished, because activation waits in the
            // update queue until the test runs it.
            EXPECT_EQ(projectile->GetLifeState(), CProjectile::LifeCreated);
            threads.RunNextUpdateTask();
        }
        // On a loading screen this holds without draining the queue: the load and the activation
        // both happened inside Fire.
        EXPECT_EQ(projectile->GetLifeState(), CProjectile::LifeActive);
        EXPECT_EQ(ModelOf(*projectile)->loaded, "arrow");
        EXPECT_EQ(ModelOf(*projectile)->animationSet, "arrow.anb");
        EXPECT_TRUE(projectile->GetImpactHook() != 0);
    }
}

// A trap device fires the first item of its inventory whose base item names a projectile; the
// item's eleventh integer goes along with the shot.
TEST(PlaceableTrap, FiresTheFirstItemWithAProjectileAndCarriesItsValue)
{
    ProjectileWorld world;
    constexpr int32_t Plain = 3;
    constexpr int32_t Bolt = 4;
    for (const int32_t base : {Plain, Bolt})
        world.rules.ints[{ItemRules::BaseItemTable, base, BaseItemColumn::StackSize}] = 1;
    // The column is addressed by the hash of its name. Plain gets no entry in it and so names no
    // projectile.
    world.rules.ints[{ItemRules::BaseItemTable, Bolt, Crc32Wide(u"projectile")}] = Kind;

    CCPlaceable trap(InvalidObjectId);
    EXPECT_FALSE(trap.FireTrapProjectile()) << "an empty trap has nothing to fire";

    const auto add = [&](int32_t base, int32_t integers, int32_t first) {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetBaseItem(base);
        for (int32_t i = 0; i < integers; ++i)
        {
            // Builds the names va, vb, vc and so on, which keeps each variable separate. The
            // values count up from first, so a value tells which variable it came from.
            const char16_t name[] = {u'v', static_cast<char16_t>(u'a' + i), 0};
            item->GetVariables().FindOrCreate(ScriptVarTable::Name(YDBase::YDString(name)), SCRIPTVAR_INT, true)->value.i =
                first + i;
        }
        // The inventory takes over the item, so the helper keeps no pointer to it.
        EXPECT_TRUE(trap.GetRepository().AddItem(std::move(item)).Succeeded());
    };
    add(Plain, 11, 100);
    EXPECT_FALSE(trap.FireTrapProjectile()) << "no item names a projectile";
    EXPECT_TRUE(trap.GetPendingProjectiles().empty());

    // Added behind the plain item, so the trap has to pass over one that cannot be fired before it
    // finds this one.
    add(Bolt, 11, 200);
    ASSERT_TRUE(trap.FireTrapProjectile());
    ASSERT_EQ(trap.GetPendingProjectiles().size(), 1u);
    // The trap keeps ids, not pointers, so the shot has to be looked up before it can be examined.
    CProjectile* shot = CProjectile::Find(trap.GetPendingProjectiles().back());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetKind(), Kind);
    EXPECT_EQ(shot->GetBaseItem(), Bolt);
    // The integers run from 200, so the eleventh is 200 + 10. The first would give 200 and one too
    // far along would not exist.
    EXPECT_EQ(shot->GetExtraValue(), 210);
    EXPECT_EQ(shot->GetCreator(), trap.GetId());
    EXPECT_EQ(shot->GetLifeState(), CProjectile::LifeActive);
}
}
