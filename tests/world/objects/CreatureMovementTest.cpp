// The creature's movement glue: its capsule controller (sizes, growth against the physics stand-in,
// placing and following), the AI-step throttle, reach and melee bounds, the incline of its model and
// the smoothed follow point.
#include "CreatureEventFixture.h"
#include "messages/smartdata/IAttribute.h"
#include "messages/smartdata/MemberNames.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace CreatureMovementTestLocal
{
namespace
{
using namespace CreatureWorld;

struct CreatureMovement : testing::Test, Fixture
{
    Area area;

    // A living creature of the size, standing in the area; the fixture owns it.
    CCCreature* Make(float radius, float headHeight, const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
    {
        return crowd.Make(area, at, radius, headHeight);
    }
    Crowd crowd;
};

// --- character controller ----------------------------------------------------------------------

TEST_F(CreatureMovement, ControllerSizesFollowTheBodyAndThePartyMinimum)
{
    struct Case
    {
        float radius;
        float headHeight;
        bool inParty;
        float capsuleRadius;
        float capsuleHeight;
        float offset;
    };
    const Case cases[] = {
        {0.2f, 1.8f, false, 0.12f, 1.26f, 0.85f},
        // A party member is at least 0.35 wide and 1.426 high.
        {0.2f, 1.8f, true, 0.21f, 1.08f, 0.85f},
        // The least radius and the least height (radius + 0.1).
        {0.1f, 0.3f, false, 0.1f, 0.2f, 0.26f},
    };
    area.freeSpot = std::make_unique<Math::Vector3f>(0.0f, 0.0f, 0.0f);
    for (const Case& c : cases)
    {
        auto creature = Make(c.radius, c.headHeight);
        if (c.inParty)
            creatures.party.insert(creature->GetId());
        creature->CreateCharacterController();
        ASSERT_NE(creature->GetCharacterController(), nullptr);
        const Physics::SCtrlCapsuleDesc& desc = area.physics.descriptions.back();
        EXPECT_EQ(desc.upAxis, 2);
        EXPECT_FLOAT_EQ(desc.slopeLimit, std::cos(1.0471967f) + 1e-6f);
        EXPECT_FLOAT_EQ(desc.skinWidth, 0.1f);
        EXPECT_FLOAT_EQ(desc.stepOffset, 0.5f);
        EXPECT_FLOAT_EQ(desc.radius, 1e-6f);
        EXPECT_FLOAT_EQ(creature->GetCapsuleOffset(), c.offset);
        // Nothing is in the way: the capsule grows to its full size at once.
        EXPECT_NEAR(creature->GetCharacterController()->GetRadius(), c.capsuleRadius, 1e-5f);
        EXPECT_NEAR(creature->GetCharacterController()->GetHeight(), c.capsuleHeight, 1e-5f);
        EXPECT_EQ(creature->GetTargetControllerRadius(), -1.0f);
        EXPECT_EQ(creature->GetTargetControllerHeight(), -1.0f);
        const Controller* controller = area.physics.last;
        EXPECT_EQ(controller->triggerFlags, 7u);
        EXPECT_EQ(controller->userData, creature);
        EXPECT_EQ(controller->actorGroup, 4);
        EXPECT_EQ(controller->groupsMask, 16u);
    }
}

TEST_F(CreatureMovement, ControllerGrowthStopsAtAnObstacleAndResumesLater)
{
    game.mode = 9;
    auto creature = Make(0.5f, 1.8f);
    // A wall 0.2 from the creature's axis: the capsule may grow to 0.2 wide, not to 0.3.
    area.physics.boxes.push_back({{0.2f, -1.0f, 0.0f}, {1.0f, 1.0f, 3.0f}});
    creature->CreateCharacterController();
    Physics::IPhysicsController* controller = creature->GetCharacterController();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(area.searches.empty());
    EXPECT_NEAR(controller->GetRadius(), 0.1f, 1e-5f);
    EXPECT_NEAR(creature->GetTargetControllerRadius(), 0.3f, 1e-6f);
    EXPECT_EQ(area.physics.masks.back(), 0x11024u);
    EXPECT_EQ(area.physics.ignoredLists.back(), std::vector<ObjectId>{creature->GetId()});

    creature->GrowCharacterController();
    EXPECT_NEAR(controller->GetRadius(), 0.1f, 1e-5f);

    area.physics.boxes.clear();
    creature->AIUpdate(0.016f);
    EXPECT_NEAR(controller->GetRadius(), 0.3f, 1e-5f);
    EXPECT_EQ(creature->GetTargetControllerRadius(), -1.0f);
    EXPECT_EQ(creature->GetTargetControllerHeight(), -1.0f);
}

TEST_F(CreatureMovement, ControllerGrowthTreatsAnUnusableTargetAsNone)
{
    game.mode = 9;
    auto creature = Make(std::numeric_limits<float>::quiet_NaN(), 1.8f);
    creature->CreateCharacterController();
    ASSERT_NE(creature->GetCharacterController(), nullptr);
    EXPECT_EQ(creature->GetTargetControllerRadius(), -1.0f);
    EXPECT_FLOAT_EQ(creature->GetCharacterController()->GetRadius(), 1e-6f);
}

TEST_F(CreatureMovement, ControllerPlacingLoadingAndMissingScene)
{
    // In the loading mode the controller is put where the creature stands, without a search.
    game.mode = 9;
    auto loading = Make(0.2f, 1.8f, {1.0f, 2.0f, 0.0f});
    loading->CreateCharacterController();
    EXPECT_TRUE(area.searches.empty());
    EXPECT_EQ(area.physics.last->moves.front(), Math::Vector3f(1.0f, 2.0f, 0.85f));

    // Otherwise the creature moves to a free spot and its capsule regrows from almost nothing.
    game.mode = 1;
    area.freeSpot = std::make_unique<Math::Vector3f>(3.0f, 0.0f, 0.0f);
    area.physics.capsules.emplace_back(Math::Vector3f(3.0f, 0.6f, 0.85f), 0.3f, 0.6f);
    auto placed = Make(0.2f, 1.8f);
    placed->CreateCharacterController();
    ASSERT_EQ(area.searches.size(), 1u);
    EXPECT_FLOAT_EQ(area.searches[0].second, 10.0f);
    EXPECT_EQ(placed->GetPositionValue(), Math::Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(area.physics.last->moves.back(), Math::Vector3f(3.0f, 0.0f, 0.85f));
    // The neighbour 0.6 away leaves room for 0.12 + 0.3 only.
    EXPECT_LE(placed->GetCharacterController()->GetRadius(), 0.3f);

    // No physics scene, a ghost or a dead creature: no controller.
    area.withPhysics = false;
    auto noScene = Make(0.2f, 1.8f);
    noScene->CreateCharacterController();
    EXPECT_EQ(noScene->GetCharacterController(), nullptr);
    area.withPhysics = true;
    auto ghost = Make(0.2f, 1.8f);
    ghost->SetGhost(true);
    ghost->CreateCharacterController();
    EXPECT_EQ(ghost->GetCharacterController(), nullptr);
    auto dead = MakeCreature(&area);
    dead->CreateCharacterController();
    EXPECT_EQ(dead->GetCharacterController(), nullptr);
}

// Put elsewhere while the game loads (a script moving a creature it has just made), the capsule is
// set at the new spot without a sweep from the old one, which whatever stands between would stop.
TEST_F(CreatureMovement, WhileLoadingTheControllerIsSetWhereTheCreatureIsPut)
{
    game.mode = 9;
    auto creature = Make(0.2f, 1.8f);
    creature->CreateCharacterController();
    Controller* controller = area.physics.last;
    ASSERT_NE(controller, nullptr);
    const size_t moves = controller->moves.size();
    creature->SetPosition({4.0f, -6.0f, 0.0f}, false);
    ASSERT_EQ(controller->placements.size(), 1u);
    EXPECT_EQ(controller->placements[0], Math::Vector3f(4.0f, -6.0f, 0.85f));
    EXPECT_EQ(controller->moves.size(), moves);
}

TEST_F(CreatureMovement, PositionFollowsTheControllerAfterAPhysicsMove)
{
    game.mode = 9;
    auto creature = Make(0.2f, 1.8f);
    creature->CreateCharacterController();
    Controller* controller = area.physics.last;
    controller->position = {2.0f, 1.0f, 1.35f};
    creature->SyncPositionFromController();
    EXPECT_EQ(creature->GetPositionValue(), Math::Vector3f(2.0f, 1.0f, 0.5f));

    // Off the ground: x and y follow, the height stays and the controller is put down again.
    controller->collidedBelow = false;
    controller->position = {4.0f, 1.0f, 3.0f};
    creature->SyncPositionFromController();
    EXPECT_EQ(creature->GetPositionValue().x, 4.0f);
    EXPECT_EQ(creature->GetPositionValue().z, 0.5f);
    EXPECT_EQ(controller->moves.back(), Math::Vector3f(4.0f, 1.0f, 0.85f));
}

// --- throttle ----------------------------------------------------------------------------------

TEST_F(CreatureMovement, ThrottleRunsDistantCreaturesByModelMode)
{
    struct Case
    {
        uint32_t mode;
        bool inParty;
        int framesPerStep;
    };
    // Frames of 0.05 s: mode 0 every 0.1 s, mode 2 every 0.2 s, other modes every 0.5 s.
    for (const Case& c : {Case{0, false, 2}, Case{2, false, 4}, Case{1, false, 10}, Case{1, true, 1}})
    {
        auto creature = Make(0.5f, 1.8f);
        creature->SetModelMode(c.mode);
        creature->SetInParty(c.inParty);
        float first = 0.05f;
        // -1: the first step runs at once.
        ASSERT_TRUE(creature->ThrottleUpdate(first));
        int frames = 0;
        float elapsed = 0.0f;
        bool ran = false;
        while (!ran && frames < 20)
        {
            elapsed = 0.05f;
            ran = creature->ThrottleUpdate(elapsed);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesPerStep) << c.mode << " " << c.inParty;
        // The step that runs gets the time summed since the last one.
        EXPECT_NEAR(elapsed, 0.05f * static_cast<float>(c.framesPerStep), 1e-5f);
    }

    auto exempt = Make(0.5f, 1.8f);
    exempt->SetModelMode(1);
    exempt->SetThrottleExempt(true);
    float step = 0.0f;
    exempt->ThrottleUpdate(step);
    step = 0.01f;
    EXPECT_TRUE(exempt->ThrottleUpdate(step));
}

// The throttle keeps its own copies of the party flag, the appearance's type and the model: each
// way one is written must show in the next step (the flag through its attribute as the interface
// writes it, the type set, assigned over or left alone when only a copy of the appearance changes,
// the model given, taken away and made again).
TEST_F(CreatureMovement, TheThrottleFollowsThePartyFlagTheAppearanceTypeAndTheModel)
{
    // Mode 1 runs every 0.5 s: a step of 0.05 s runs only when the creature is exempt or in party.
    const auto runsAtOnce = [](CCCreature& creature) {
        float elapsed = 0.05f;
        return creature.ThrottleUpdate(elapsed);
    };
    auto creature = Make(0.5f, 1.8f);
    creature->SetModelMode(1);
    float first = 0.05f;
    ASSERT_TRUE(creature->ThrottleUpdate(first));
    EXPECT_FALSE(runsAtOnce(*creature));

    SmartData::IAttribute* party = creature->GetPublishedAttributes()->GetMember(SmartData::MemberIdOf(u"IsInParty"));
    ASSERT_NE(party, nullptr);
    party->FromString(YDBase::YDString(u"1"));
    EXPECT_TRUE(creature->IsInParty());
    EXPECT_TRUE(runsAtOnce(*creature));
    creature->SetInParty(false);
    EXPECT_FALSE(creature->IsInParty());
    EXPECT_FALSE(runsAtOnce(*creature));

    CAppearance* appearance = creature->GetAppearance();
    ASSERT_NE(appearance, nullptr);
    // Appearance type 14 always animates.
    appearance->SetAppearanceType(14);
    EXPECT_TRUE(runsAtOnce(*creature));
    CAppearance copy(*appearance);
    copy.SetAppearanceType(3);
    EXPECT_TRUE(runsAtOnce(*creature)) << "a copy changes nothing of the creature";
    *appearance = copy;
    EXPECT_EQ(appearance->GetAppearanceType(), 3);
    EXPECT_FALSE(runsAtOnce(*creature));
    copy.SetAppearanceType(14);
    *appearance = copy;
    EXPECT_TRUE(runsAtOnce(*creature));
    copy.SetAppearanceType(3);
    *appearance = copy;
    EXPECT_FALSE(runsAtOnce(*creature));

    // And its copy of the model: a model of mode 0 runs every 0.1 s where the requested mode 1
    // waits 0.5 s, until the creature lets go of the model again.
    const auto runsAfter = [](CCCreature& c, float seconds) {
        float elapsed = seconds;
        return c.ThrottleUpdate(elapsed);
    };
    auto modelled = Make(0.5f, 1.8f);
    modelled->SetModelMode(1);
    float start = 0.05f;
    ASSERT_TRUE(modelled->ThrottleUpdate(start));
    EXPECT_FALSE(runsAfter(*modelled, 0.15f));
    modelled->SetAnimatedModel(std::make_unique<ObjectFakes::Model>());
    EXPECT_TRUE(runsAfter(*modelled, 0.15f));
    modelled->SetAnimatedModel(nullptr);
    EXPECT_FALSE(runsAfter(*modelled, 0.15f));
    // A model made again (the first one was made before, which its answer says).
    EXPECT_FALSE(modelled->CreateAnimatedModel(std::make_unique<ObjectFakes::Model>()));
    EXPECT_TRUE(runsAfter(*modelled, 0.15f));
}

// --- reach and range ---------------------------------------------------------------------------

TEST_F(CreatureMovement, ReachAndMeleeBounds)
{
    auto self = Make(0.5f, 1.8f);
    auto other = Make(0.5f, 1.8f);
    struct Case
    {
        float distance;
        bool reach;
        bool melee;
    };
    // Radii sum 1: reach up to 2.2, melee up to 3.2.
    for (const Case& c : {Case{2.2f, true, true}, Case{2.21f, false, true}, Case{3.2f, false, true},
                          Case{3.21f, false, false}})
    {
        other->SetPosition({c.distance, 0.0f, 0.0f}, true);
        EXPECT_EQ(self->IsWithinReach(other->GetId(), other->GetPositionValue()), c.reach) << c.distance;
        EXPECT_EQ(self->IsInMeleeRange(other->GetId()), c.melee) << c.distance;
    }
    other->SetPosition({1.0f, 0.0f, 0.0f}, true);
    EXPECT_FALSE(self->IsWithinReach(other->GetId(), {1.0f, 1.71f, 0.0f}));
    EXPECT_TRUE(self->IsInMeleeRange(area.GetId()));
    EXPECT_EQ(self->ClampToPerceptionRange(75.0f), 60.0f);
}

// --- incline -----------------------------------------------------------------------------------

TEST_F(CreatureMovement, InclineEasesTowardTheSlopeAndFreezesInDialogueAndCutscenes)
{
    area.slope = 1.0f;
    auto creature = Make(0.5f, 1.8f);
    creature->SetInclineLimits(30.0f, 30.0f, 0);
    creature->ApplyIncline(0.01f);
    // Facing +y up a 45-degree slope: the pitch target is held to the limit.
    EXPECT_NEAR(std::fabs(creature->GetTargetPitch()), 30.0f, 1e-4f);
    EXPECT_NEAR(creature->GetTargetRoll(), 0.0f, 1e-4f);
    // Rate 180 + (720 - 180) x 30/180 = 270 degrees a second, 0.01 s, speed 1.
    EXPECT_NEAR(std::fabs(creature->GetModelPitch()), 2.7f, 1e-3f);
    EXPECT_FALSE(creature->IsInclineDirty());

    // Running eases at 0.8 of that.
    creature->GetMovementController().SetLocomotionMode(1);
    const float before = std::fabs(creature->GetModelPitch());
    creature->ApplyIncline(0.01f);
    EXPECT_NEAR(std::fabs(creature->GetModelPitch()) - before, 2.7f * 0.8f, 1e-3f);

    // In dialogue the target is not recomputed but the model keeps easing toward it.
    for (const int32_t mode : {4, 5})
    {
        game.mode = mode;
        area.slope = 0.0f;
        creature->SetFacingDegrees(90.0f);
        const float pitch = creature->GetModelPitch();
        creature->ApplyIncline(0.01f);
        EXPECT_TRUE(creature->IsInclineDirty());
        EXPECT_NEAR(std::fabs(creature->GetTargetPitch()), 30.0f, 1e-4f);
        EXPECT_GT(std::fabs(creature->GetModelPitch()), std::fabs(pitch));
    }

    // Snapping takes the new target in one frame.
    game.mode = 1;
    creature->ApplyIncline(0.0f);
    creature->SetInclineSnap(true);
    creature->ApplyIncline(0.001f);
    EXPECT_NEAR(creature->GetModelPitch(), 0.0f, 1e-4f);
}

// The incline keeps its own copy of the controller's mode and motion flag: every way the
// controller changes them must reach the pace.
TEST_F(CreatureMovement, InclinePaceFollowsEveryChangeOfTheControllersModeAndMotion)
{
    area.slope = 1.0f;
    auto creature = Make(0.5f, 1.8f);
    creature->SetInclineLimits(30.0f, 30.0f, 0);
    // Settles the target (30) and the rate (270 degrees a second).
    creature->ApplyIncline(0.0f);
    MovementController& controller = creature->GetMovementController();
    struct Case
    {
        const char* change;
        std::function<void()> apply;
        float pace;
    };
    const Case cases[] = {
        {"run", [&] { controller.SetLocomotionMode(LocomotionRun); }, 0.2f},
        {"idle, in motion",
         [&] {
             controller.SetLocomotionMode(LocomotionIdle);
             controller.SetInMotion(true);
         },
         0.1f},
        {"stop", [&] { controller.Stop(); }, 1.0f},
        // Past a byte: not read as run.
        {"mode 258", [&] { controller.SetLocomotionMode(LocomotionRun + 256); }, 1.0f},
        {"walk", [&] { controller.StartMoving(false); }, 0.8f},
    };
    for (const Case& c : cases)
    {
        c.apply();
        const float before = std::fabs(creature->GetModelPitch());
        creature->ApplyIncline(0.01f);
        EXPECT_NEAR(std::fabs(creature->GetModelPitch()) - before, 2.7f * c.pace, 1e-3f) << c.change;
    }
}

TEST_F(CreatureMovement, SmoothedPointOnTheCreatureStaysFinite)
{
    auto creature = Make(0.5f, 1.8f, {2.0f, 0.0f, 0.0f});
    creature->SetSmoothedPoint({2.0f, 0.0f, 0.0f});
    const Math::Vector3f same = creature->GetSmoothedPoint(0.1f);
    EXPECT_EQ(same, Math::Vector3f(2.0f, 0.0f, 0.0f));

    creature->SetSmoothedPoint({0.0f, 0.0f, 0.0f});
    const Math::Vector3f moved = creature->GetSmoothedPoint(0.1f);
    // Speed 10 x 0.1 s over 2 units: half the way.
    EXPECT_NEAR(moved.x, 1.0f, 1e-5f);
    creature->SetSmoothedPoint({-20.0f, 0.0f, 0.0f});
    EXPECT_EQ(creature->GetSmoothedPoint(0.1f), Math::Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(creature->GetSmoothedPoint(-1.0f), Math::Vector3f(2.0f, 0.0f, 0.0f));
}

// --- perception, approach points and ground ---------------------------------------------------

TEST_F(CreatureMovement, SeeingAndPerceivingNeedTheAreaRangeStealthAndSight)
{
    CCCreature* self = Make(0.5f, 1.8f);
    CCCreature* other = Make(0.5f, 1.8f, {59.9f, 0.0f, 0.0f});
    const ObjectId here = area.GetId();
    EXPECT_TRUE(self->CanSee(other->GetId(), true, here, true, self->GetPositionValue()));
    EXPECT_FALSE(self->CanSee(other->GetId(), true, here, false, self->GetPositionValue()));
    EXPECT_FALSE(self->CanSee(other->GetId(), false, here, true, self->GetPositionValue()));
    other->SetPosition({60.0f, 0.0f, 0.0f}, true);
    EXPECT_FALSE(self->CanSee(other->GetId(), true, here, true, self->GetPositionValue()));

    other->SetPosition({10.0f, 0.0f, 0.0f}, true);
    bool stealth = true;
    EXPECT_TRUE(self->CanPerceive(other->GetId(), false, here, true, stealth));
    EXPECT_FALSE(stealth);
    ASSERT_FALSE(area.sweeps.empty());
    EXPECT_EQ(area.sweeps.back().mask, 36u);
    EXPECT_EQ(area.sweeps.back().from.z, 1.8f);
    area.clearSweeps = false;
    EXPECT_FALSE(self->CanPerceive(other->GetId(), false, here, true, stealth));
    EXPECT_TRUE(self->CanPerceive(other->GetId(), true, here, true, stealth));

    // A hostile creature in stealth stays hidden from a party member, and says so.
    self->SetInParty(true);
    creatures.hostile = true;
    other->UpdateHostility();
    other->SetStealthMode(1);
    EXPECT_FALSE(self->CanPerceive(other->GetId(), true, here, true, stealth));
    EXPECT_TRUE(stealth);
}

TEST_F(CreatureMovement, ApproachPointIsTheNearestValidOneWithinReach)
{
    CCCreature* target = Make(0.5f, 1.8f);
    CCCreature* self = Make(0.5f, 1.8f, {0.0f, 2.0f, 0.0f});
    // Target faces +y: point 1 2.6 ahead, point 2 two units along -x (angle -90), point 3 is not
    // valid and ends the search before point 4.
    const auto point = [&](int32_t table, float valid, float angle, float distance) {
        creatures.rules.floats[{table, 0, 0x414a699cu}] = valid;
        creatures.rules.floats[{table, 0, 0x85ffd766u}] = angle;
        creatures.rules.floats[{table, 0, 0x909085dau}] = distance;
    };
    point(118, 1.0f, 0.0f, 2.6f);
    point(119, 1.0f, -90.0f, 2.0f);
    point(120, 0.0f, 0.0f, 2.0f);
    point(121, 1.0f, 0.0f, 2.0f);
    EXPECT_EQ(self->FindApproachPoint(*target), 1);
    self->SetPosition({-2.0f, 0.3f, 0.0f}, true);
    EXPECT_EQ(self->FindApproachPoint(*target), 2);
    // Point 4 (2 ahead) would be in reach here, but the search ended at point 3.
    self->SetPosition({0.0f, 2.0f, 0.0f}, true);
    point(118, 1.0f, 0.0f, 9.0f);
    EXPECT_EQ(self->FindApproachPoint(*target), 0);
}

TEST_F(CreatureMovement, SnappingKeepsTheOwnGroundForAStepTooHighToReach)
{
    area.slope = 1.0f;
    CCCreature* creature = Make(0.5f, 1.8f);
    Math::Vector3f near{0.0f, 1.0f, 5.0f};
    creature->SnapToGround(near);
    EXPECT_FLOAT_EQ(near.z, 1.0f);

    Math::Vector3f far{0.0f, 3.0f, 0.0f};
    creature->SnapToGround(far);
    EXPECT_FLOAT_EQ(far.z, 3.0f);
    area.clearSweeps = false;
    far = {0.0f, 3.0f, 0.0f};
    creature->SnapToGround(far);
    EXPECT_FLOAT_EQ(far.z, 0.0f);
}
}
}
