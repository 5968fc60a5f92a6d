// The head tracking controller: which target slot it takes, how the wanted rotation is clamped and
// handed down the chain of look-at parts, the player re-roll with fixed draws, the speeds on
// finding and losing a target, and settling to rest.
#include "CreatureEventFixture.h"
#include "CreatureVisualFakes.h"
#include "ItemRulesFake.h"
#include "PlacedObjectFixture.h"

#include "base/hash/Crc32.h"
#include "base/math/Angles.h"
#include "base/math/MathConstants.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/items/ItemCombatServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <memory>
#include <vector>

namespace HeadTrackingControllerTestLocal
{
namespace
{
using namespace CreatureWorld;

// Drives a HeadTrackingController from outside and reads the result back from the fake look-at
// parts. Tests on a creature put targets into its slots and let Update choose one; tests on a bare
// model mostly hand a direction to SetTarget and call Apply, which leaves the choice of slot out.
// The fixture writes the tuning rows before LoadLimits runs, and its Draws object scripts the
// random numbers and records the bound of each draw. Headings and yaws are in degrees, positive to
// the left of +y.
constexpr float Tolerance = 0.01f;

bool AtRest(const IPartLookAtController& part)
{
    // For a unit quaternion w is the cosine of half the turn, so 0.9999 lets through about 1.6
    // degrees. The absolute value is needed because q and -q are the same rotation, and rest may
    // come out as w = -1.
    return std::fabs(part.GetRotation().w) > 0.9999f;
}

struct HeadTracking : ::testing::Test
{
    ObjectFakes::World world;
    // Queued commands go back to it when their creature goes.
    PlacedObjectTest::CountingNodeSource nodes;
    GameServices game;
    CreatureGame creatures;
    ObjectFakes::TableRules rules;
    VisualFakes::Parts parts;
    VisualFakes::Draws draws;
    std::vector<std::unique_ptr<CCCreature>> made;
    std::vector<std::unique_ptr<Health>> health;
    std::vector<std::unique_ptr<ObjectFakes::Placed>> props;

    HeadTracking()
    {
        // Re-roll 1000..3000 ms, 40 % chance, speeds 2..6 on finding and 1..3 on losing a target,
        // reach 10 for slot 2 and 20 for slot 3.
        const float values[][2] = {{0, 1000}, {1, 3000}, {2, 40}, {3, 2}, {4, 6}, {5, 1}, {6, 3}, {9, 10}, {10, 20}};
        // The row numbers are floats only because they share an array with the values; they are
        // small whole numbers, so the cast loses nothing.
        for (const auto& [row, value] : values)
            SetRow(static_cast<int32_t>(row), value);
        // Has to follow the rows above, or it would load limits from an empty table. The re-roll
        // range does not hang on this call: a later test rewrites rows 0 and 1 without repeating
        // it and sees the new range.
        HeadTrackingController::LoadLimits();
    }
    ~HeadTracking() override
    {
        // Each Health is built on a creature, so it goes before that creature does. Clearing both
        // here also takes the creatures down before the props, which as the last member would
        // otherwise be destroyed first.
        health.clear();
        made.clear();
    }

    void SetRow(int32_t row, float value)
    {
        // The key is table, row and the hash of the column name; writing a row again replaces its
        // value.
        rules.floats[{HeadTrackingController::TuningTable, row, Crc32Wide(u"value")}] = value;
    }
    CCCreature& Make(const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
    {
        made.push_back(MakeCreature(nullptr, at));
        // One Health per creature, pushed in step with made, so health.back() belongs to the
        // creature made last. Both vectors hold pointers, so a returned reference survives later
        // calls to Make.
        health.push_back(std::make_unique<Health>(*made.back()));
        return *made.back();
    }
    // An object at the heading (degrees, 0 faces +y) and distance from the origin.
    ObjectId Prop(float heading, float distance)
    {
        props.push_back(std::make_unique<ObjectFakes::Placed>());
        // The fixture keeps the object alive and the caller gets only its id. A test that needs
        // the object itself reaches for props.back() before making another one.
        props.back()->SetPosition(Math::DirectionFromHeadingDegrees(heading) * distance, true);
        return props.back()->GetId();
    }
    // The owner's controller, tracking, with parts 0..2 made in that order.
    HeadTrackingController& Tracking(CCCreature& owner)
    {
        HeadTrackingController& controller = owner.GetHeadTrackingController();
        controller.Start();
        return controller;
    }
    VisualFakes::Part& PartOf(const HeadTrackingController& controller, int32_t part)
    {
        // An unchecked downcast: it holds only while every part a controller hands out is a
        // VisualFakes::Part.
        return *static_cast<VisualFakes::Part*>(controller.GetPart(part));
    }
};

TEST_F(HeadTracking, ASlotIsTakenOnlyInFrontOfTheHeadAndWithinItsReach)
{
    struct Case
    {
        const char* name;
        int32_t slot;
        float heading;
        float distance;
        bool taken;
        float yaw;
    };
    // An object at 80 degrees is taken and one at 100 is refused, so what lies behind the head is
    // turned down and not clamped to 90. The distances 9.9 and 10.1 bracket the reach of 10 from
    // the tuning row.
    const Case cases[] = {
        {"ahead", 1, 0.0f, 5.0f, true, 0.0f},
        {"to the left", 1, 30.0f, 5.0f, true, 30.0f},
        {"to the right", 2, -80.0f, 5.0f, true, -80.0f},
        {"straight behind", 1, 180.0f, 5.0f, false, 0.0f},
        {"behind the side", 1, 100.0f, 5.0f, false, 0.0f},
        {"beyond the near reach", 1, 0.0f, 256.0f, false, 0.0f},
        {"within slot 2's reach", 2, 0.0f, 9.9f, true, 0.0f},
        {"beyond slot 2's reach", 2, 0.0f, 10.1f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new owner for each case, so no slot or target is carried over from the case before.
        CCCreature& owner = Make();
        HeadTrackingController& controller = Tracking(owner);
        owner.SetLookAtTarget(Prop(c.heading, c.distance), c.slot);
        controller.Update(0.016f);
        EXPECT_EQ(controller.HasTarget(), c.taken);
        // A refused target leaves no yaw worth checking; the 0 in those rows is only a filler.
        if (c.taken)
        {
            EXPECT_NEAR(controller.GetWantedRotation().GetYaw(), c.yaw, Tolerance);
        }
    }
}

TEST_F(HeadTracking, TheFirstOccupiedSlotThatQualifiesWinsAndAnInactiveObjectIsPassedOver)
{
    CCCreature& owner = Make();
    HeadTrackingController& controller = Tracking(owner);
    const ObjectId behind = Prop(180.0f, 3.0f);
    const ObjectId inactive = Prop(10.0f, 3.0f);
    // Acts on the object made last, so it has to stay directly after the Prop call for the
    // inactive one.
    props.back()->SetActive(false);
    owner.SetLookAtTarget(behind, 0);
    owner.SetLookAtTarget(inactive, 1);
    owner.SetLookAtTarget(Prop(45.0f, 3.0f), 2);
    // A creature's own id is not accepted as its target, so slot 3 stays empty and cannot compete
    // below.
    owner.SetLookAtTarget(owner.GetId(), 3);
    EXPECT_EQ(controller.GetTargetId(3), InvalidObjectId);

    // Slot 0 is behind the head and slot 1 is inactive, which leaves slot 2 at 45 degrees. The
    // inactive object stands at 10 degrees, so the yaw tells which of them won.
    controller.Update(0.016f);
    EXPECT_TRUE(controller.HasTarget());
    EXPECT_NEAR(controller.GetWantedRotation().GetYaw(), 45.0f, Tolerance);
}

TEST_F(HeadTracking, WhileACommandWaitsToReleaseAProjectileSlotZeroFollowsItsTargetOrItsPoint)
{
    struct Projectiles final : ItemCombatServices
    {
        // Install answers with the services it replaces; the destructor puts those back, so the
        // fake does not outlive this test.
        Projectiles() { previous = Install(this); }
        ~Projectiles() override { Install(previous); }
        bool GetProjectileTarget(ObjectId projectile, ObjectId& target, Math::Vector3f& point) override
        {
            asked.push_back(projectile);
            target = targetId;
            point = aim;
            return inFlight;
        }
        ItemCombatServices* previous = nullptr;
        // Records each question, so the test can also prove that nothing was asked when there was
        // no reason to ask.
        std::vector<ObjectId> asked;
        bool inFlight = true;
        ObjectId targetId = InvalidObjectId;
        Math::Vector3f aim{0.0f, 0.0f, 0.0f};
    } projectiles;
    constexpr ObjectId projectile = 77;
    const ObjectId enemy = Prop(-40.0f, 5.0f);
    const ObjectId aimedAt = Prop(30.0f, 5.0f);
    struct Case
    {
        const char* name;
        bool command;
        bool pending;
        bool inFlight;
        bool targetObject;
        float yaw;
    };
    // The yaw names the winner: -40 is the combat target, 30 the projectile's target object and 60
    // its aim point.
    const Case cases[] = {
        {"no command: the combat target", false, true, true, true, -40.0f},
        {"the projectile's target object", true, true, true, true, 30.0f},
        {"the projectile's aim point", true, true, true, false, 60.0f},
        {"a projectile no longer in flight", true, true, false, true, -40.0f},
        {"no projectile waiting", true, false, true, true, -40.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCCreature& owner = Make();
        // Slot 0 is not filled through SetLookAtTarget here; the combat state's target alone is
        // enough for it.
        owner.GetCombatState()->targetId = enemy;
        if (c.command)
            owner.GetActionState()->SetCurrentCommand(new CommandNode());
        if (c.pending)
            owner.GetPendingProjectiles().push_back(projectile);
        projectiles.asked.clear();
        projectiles.inFlight = c.inFlight;
        // The aim point is set in every case, so the second case shows that a valid target object
        // is preferred to it. Only an invalid id lets the point at 60 degrees through.
        projectiles.targetId = c.targetObject ? aimedAt : InvalidObjectId;
        projectiles.aim = Math::DirectionFromHeadingDegrees(60.0f) * 5.0f;
        HeadTrackingController& controller = Tracking(owner);
        controller.Update(0.016f);
        ASSERT_TRUE(controller.HasTarget());
        EXPECT_NEAR(controller.GetWantedRotation().GetYaw(), c.yaw, Tolerance);
        // The controller asks once per update, and only with both a command and a waiting
        // projectile. A projectile no longer in flight is still asked about; its refusal is what
        // sends slot 0 back to the combat target.
        EXPECT_EQ(projectiles.asked, c.command && c.pending ? std::vector<ObjectId>{projectile} : std::vector<ObjectId>{});
    }
}

TEST_F(HeadTracking, TheWantedYawIsClampedToNinetyDegreesEitherWay)
{
    VisualFakes::Model model;
    HeadTrackingController controller(&model);
    controller.Start();
    for (const float heading : {100.0f, -100.0f, 170.0f})
    {
        // SetTarget skips the slot checks, so a direction behind the head gets as far as the
        // clamp: 170 degrees becomes 90. The factor 4 shows that the direction need not be a unit
        // vector.
        controller.SetTarget(true, Math::DirectionFromHeadingDegrees(heading) * 4.0f);
        // Zero seconds still works out the wanted rotation, and only that is read here; how far
        // the parts have eased does not matter.
        controller.Apply(0.0f);
        EXPECT_NEAR(controller.GetWantedRotation().GetYaw(), heading > 0.0f ? 90.0f : -90.0f, Tolerance) << heading;
    }
}

TEST_F(HeadTracking, ATargetAboveOrBelowIsLookedAtByItsOwnElevation)
{
    VisualFakes::Model model;
    HeadTrackingController controller(&model);
    controller.Start();
    for (const float elevation : {20.0f, -35.0f, 89.0f})
    {
        const float r = elevation * Math::RadiansPerDegree;
        // A point in the plane x = 0 has heading 0, so all of the turn is pitch. At 89 degrees the
        // horizontal part is still about 0.07, enough to take a heading from.
        controller.SetTarget(true, Math::Vector3f(0.0f, std::cos(r), std::sin(r)) * 4.0f);
        controller.Apply(0.0f);
        EXPECT_NEAR(controller.GetWantedRotation().GetPitchDegrees(), elevation, Tolerance);
        EXPECT_NEAR(controller.GetWantedRotation().GetYaw(), 0.0f, Tolerance);
    }
}

TEST(HeadTrackingTurn, TheRotationFromTheDirectionMatchesTheOneBuiltFromItsAngles)
{
    // The rotation as it was built: heading and elevation in degrees in the head's frame, clamped,
    // then the Euler product. The closed form differs only by rounding and by the degree constants'
    // round trip (their product is 1 - 2.3e-7).
    const auto fromAngles = [](const Math::Vector3f& direction, const Math::Quaternion& reference) {
        // The conjugate of a unit quaternion is its inverse, so this brings the world direction
        // into the head's frame.
        const Math::Vector3f local =
            Math::QuaternionRotate(reference.Conjugate(), Math::Vector3f::Normalize(direction));
        const float yaw = std::clamp(Math::HeadingDegrees(local), -90.0f, 90.0f);
        const float pitch = std::clamp(Math::ElevationAngle(local), -90.0f, 90.0f);
        return Math::QuaternionFromEulerDegrees(yaw, pitch, 0.0f);
    };
    // A fixed seed gives the same samples on each run with the same library, so the index printed
    // on a failure leads back to the same input.
    std::mt19937 random(146);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    for (int i = 0; i < 5000; ++i)
    {
        // The height is scaled down to 3 at most while x and y reach 10, which keeps most samples
        // away from the vertical, where a heading is poorly defined.
        const Math::Vector3f direction(coordinate(random), coordinate(random), coordinate(random) * 0.3f);
        const Math::Quaternion reference = Math::QuaternionFromEulerDegrees(angle(random), angle(random) * 0.1f, 0.0f);
        const Math::Quaternion expected = fromAngles(direction, reference);
        const Math::Quaternion turned = HeadTrackingController::TurnToward(direction, reference);
        // Comparing component by component is stricter than comparing rotations: the negated
        // quaternion would turn the head the same way and still fail here.
        ASSERT_NEAR(turned.x, expected.x, 2e-6f) << i;
        ASSERT_NEAR(turned.y, expected.y, 2e-6f) << i;
        ASSERT_NEAR(turned.z, expected.z, 2e-6f) << i;
        ASSERT_NEAR(turned.w, expected.w, 2e-6f) << i;
    }
    // Straight up and straight behind: no heading to take, and the clamped quarter turn.
    EXPECT_NEAR(HeadTrackingController::TurnToward({0, 0, 1}, {}).GetPitchDegrees(), 90.0f, 1e-3f);
    // Straight behind is 180 degrees to either side, so the clamp may give 90 or -90 and only the
    // size is checked.
    EXPECT_NEAR(std::fabs(HeadTrackingController::TurnToward({0, -1, 0}, {}).GetYaw()), 90.0f, 1e-3f);
    // Slightly to the right of straight behind is a heading of about -153, which clamps to -90;
    // the side is no longer open.
    EXPECT_NEAR(HeadTrackingController::TurnToward({0.5f, -1, 0}, {}).GetYaw(), -90.0f, 1e-3f);
}

TEST_F(HeadTracking, EachPartTakesItsShareAndHandsTheRestOn)
{
    VisualFakes::Model model;
    HeadTrackingController controller(&model);
    controller.Start();
    controller.SetTarget(true, Math::DirectionFromHeadingDegrees(40.0f) * 4.0f);
    // Parts ease half the way in one second: part 1 takes 20 degrees and passes 20 to part 0;
    // part 2 is off and at rest, so it is asked nothing.
    controller.Apply(1.0f);
    EXPECT_TRUE(PartOf(controller, 2).asked.empty());
    EXPECT_NEAR(PartOf(controller, 1).asked.back().GetYaw(), 40.0f, Tolerance);
    EXPECT_NEAR(PartOf(controller, 1).GetRotation().GetYaw(), 20.0f, Tolerance);
    EXPECT_NEAR(PartOf(controller, 0).asked.back().GetYaw(), 20.0f, Tolerance);

    // Aiming switches to the second flag set: part 2 now follows and part 1 returns to rest.
    controller.SetPartEnabled(1, true, false);
    // The second argument applies while not aiming and the third while aiming, so parts 1 and 2
    // swap roles at SetAiming.
    controller.SetPartEnabled(2, false, true);
    controller.SetAiming(true);
    controller.Apply(1.0f);
    // Part 2 comes first in the chain and is therefore asked for the whole 40 degrees, as part 1
    // was before.
    EXPECT_NEAR(PartOf(controller, 2).asked.back().GetYaw(), 40.0f, Tolerance);
    EXPECT_EQ(PartOf(controller, 1).rests, 1);
}

TEST_F(HeadTracking, ABareModelLooksAlongItsFixedRotation)
{
    VisualFakes::Model model;
    HeadTrackingController controller(&model);
    controller.SetFixedAngles(30.0f, 0.0f);
    controller.Start();
    // With no owner there are no slots to choose from, and Update falls back on the fixed angles.
    // Ten seconds in one step give the easing part time to arrive.
    controller.Update(10.0f);
    EXPECT_NEAR(PartOf(controller, 1).GetRotation().GetYaw(), 30.0f, Tolerance);
}

TEST_F(HeadTracking, ThePlayerIsTakenOrKeptByTheRollAgainstTheChance)
{
    struct Case
    {
        bool holdsPlayer;
        int32_t roll;
        bool looks;
    };
    // A roll has to be below the chance of 40 to take the player, so 39 does and 40 does not. A
    // player already held is kept only below half of it: 19 keeps, 20 lets go, although 20 would
    // have taken a new one.
    const Case cases[] = {
        {false, 0, true}, {false, 39, true}, {false, 40, false}, {false, 99, false},
        {true, 0, true},  {true, 19, true},  {true, 20, false},  {true, 39, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.holdsPlayer ? "held" : "empty") << " roll " << c.roll);
        // At 50 units the player is past slot 3's reach of 20. The roll fills the slot all the
        // same; reach counts only when a target is picked from the slots.
        CCCreature& player = Make({0.0f, 50.0f, 0.0f});
        game.player = player.GetId();
        CCCreature& owner = Make();
        HeadTrackingController& controller = Tracking(owner);
        if (c.holdsPlayer)
            owner.SetLookAtTarget(player.GetId(), 3);
        draws.bounds.clear();
        draws.rolls = {c.roll, 500};
        controller.Update(0.016f);
        EXPECT_EQ(controller.GetTargetId(3), c.looks ? player.GetId() : InvalidObjectId);
        // The order of the draws matters to the scripted rolls: first the percentage, then the
        // wait with the bound 3000 - 1000 = 2000. The second roll of 500 gives 1000 + 500 = 1500
        // ms.
        EXPECT_EQ(draws.bounds, (std::vector<int32_t>{100, 2000}));
        EXPECT_EQ(controller.GetRerollTimer(), 1500);
    }
}

TEST_F(HeadTracking, TheRerollWaitsForItsTimerAndThePlayerNeverLooksAtItself)
{
    CCCreature& player = Make({0.0f, 5.0f, 0.0f});
    game.player = player.GetId();
    CCCreature& owner = Make();
    HeadTrackingController& controller = Tracking(owner);
    draws.rolls = {0, 0};
    controller.Update(0.016f);
    ASSERT_EQ(controller.GetRerollTimer(), 1000);
    // Half a second takes 500 off the 1000 ms. The timer has not run out, so the two draws of the
    // first update remain the only ones.
    controller.Update(0.5f);
    EXPECT_EQ(draws.bounds.size(), 2u);
    EXPECT_EQ(controller.GetRerollTimer(), 500);
    // The player is within slot 3's reach and ahead: the head turns to it.
    EXPECT_TRUE(controller.HasTarget());

    HeadTrackingController& own = Tracking(player);
    // Any id but the player's own will do to fill the slot. Finding it empty afterwards then shows
    // that Update cleared it, and did so without a draw.
    own.SetTargetId(player.GetId() + 1, 3);
    draws.bounds.clear();
    own.Update(0.016f);
    EXPECT_EQ(own.GetTargetId(3), InvalidObjectId);
    EXPECT_TRUE(draws.bounds.empty());
}

TEST_F(HeadTracking, AnEmptyRerollRangeSetsTheMinimumWithoutADraw)
{
    // An equal pair and a reversed one: the width is 0 or negative, which is no usable bound for a
    // draw. Only the percentage roll is left, and the wait is the minimum itself, even when that
    // is the larger number.
    for (const auto& [minimum, maximum] : {std::pair{2000.0f, 2000.0f}, std::pair{3000.0f, 1000.0f}})
    {
        SetRow(0, minimum);
        SetRow(1, maximum);
        CCCreature& owner = Make();
        HeadTrackingController& controller = Tracking(owner);
        draws.bounds.clear();
        controller.Update(0.016f);
        EXPECT_EQ(draws.bounds, (std::vector<int32_t>{100}));
        EXPECT_EQ(controller.GetRerollTimer(), static_cast<int32_t>(minimum));
    }
}

TEST_F(HeadTracking, FindingAndLosingATargetSetTheSpeedFromTheirRanges)
{
    CCCreature& owner = Make();
    HeadTrackingController& controller = Tracking(owner);
    draws.fraction = 0.25f;
    owner.SetLookAtTarget(Prop(0.0f, 3.0f), 1);
    controller.Update(0.016f);
    VisualFakes::Part& part = PartOf(controller, 0);
    // A quarter of the way through 2..6 is 2 + 0.25 * 4 = 3. The yaw rate is twice that speed and
    // the pitch rate half of it.
    EXPECT_FLOAT_EQ(part.speed, 3.0f);
    EXPECT_FLOAT_EQ(part.yawRate, 6.0f);
    EXPECT_FLOAT_EQ(part.pitchRate, 1.5f);

    // A mark that a new speed would overwrite, so the next check can tell an untouched speed from
    // one set again to the same value.
    part.speed = 0.0f;
    controller.Update(0.016f);
    EXPECT_FLOAT_EQ(part.speed, 0.0f) << "no change, no new speed";

    owner.SetLookAtTarget(InvalidObjectId, 1);
    controller.Update(0.016f);
    EXPECT_FALSE(controller.HasTarget());
    // The range for losing a target is 1..3, so the same fraction gives 1 + 0.25 * 2 = 1.5.
    EXPECT_FLOAT_EQ(part.speed, 1.5f);
}

TEST_F(HeadTracking, StopLeavesEveryPartAtRestInOneCall)
{
    CCCreature& owner = Make();
    HeadTrackingController& controller = Tracking(owner);
    controller.SetPartEnabled(2, true, true);
    owner.SetLookAtTarget(Prop(60.0f, 3.0f), 1);
    for (int i = 0; i < 3; ++i)
        controller.Update(0.1f);
    // Without a part that has really turned, the checks after Stop would pass whatever it did.
    ASSERT_FALSE(AtRest(PartOf(controller, 2)));

    controller.Stop();
    EXPECT_EQ(controller.GetState(), HeadTrackingController::Idle);
    // No Update comes between Stop and these checks, so the parts have to be put at rest by Stop
    // itself and not eased there.
    for (int32_t part = 0; part < HeadTrackingController::PartCount; ++part)
        EXPECT_TRUE(AtRest(PartOf(controller, part))) << part;
}

TEST_F(HeadTracking, AReleasedHeadEasesBackAndTheControllerFallsIdleAtRest)
{
    CCCreature& owner = Make();
    HeadTrackingController& controller = Tracking(owner);
    owner.SetLookAtTarget(Prop(30.0f, 3.0f), 1);
    controller.Update(1.0f);
    controller.Release();
    ASSERT_EQ(controller.GetState(), HeadTrackingController::Returning);
    int steps = 0;
    // The limit of 100 ends the loop if the controller never settles; the state check after it
    // then reports the failure.
    while (controller.GetState() != HeadTrackingController::Idle && steps < 100)
    {
        controller.Update(1.0f);
        ++steps;
    }
    // More than one step shows that the head eased back and did not snap to rest as it does on
    // Stop.
    EXPECT_GT(steps, 1);
    EXPECT_EQ(controller.GetState(), HeadTrackingController::Idle);
    // The parts may lean against each other; together they face ahead again.
    Math::Quaternion whole;
    // Starts from the identity and multiplies in part order; quaternion products depend on the
    // order, so it must not be shuffled.
    for (int32_t part = 0; part < HeadTrackingController::PartCount; ++part)
        whole = Math::QuaternionMultiply(whole, PartOf(controller, part).GetRotation());
    EXPECT_GT(std::fabs(whole.w), 0.9999f);
}

TEST_F(HeadTracking, ACoarseDetailLevelDropsTheTargetAndADeadOwnerDoesNothing)
{
    CCCreature& owner = Make();
    VisualFakes::Model& model = VisualFakes::GiveModel(owner);
    HeadTrackingController& controller = Tracking(owner);
    owner.SetLookAtTarget(Prop(30.0f, 3.0f), 1);
    controller.Update(0.5f);
    ASSERT_TRUE(controller.HasTarget());

    // The target in slot 1 is still there and still in front, so only the detail level can make
    // the controller drop it.
    model.detail = 3;
    controller.Update(0.016f);
    EXPECT_FALSE(controller.HasTarget());
    // A step of 16 ms is too short to ease back, so the part was put at rest at once. The state
    // stays Tracking all the same, unlike after Stop.
    EXPECT_TRUE(AtRest(PartOf(controller, 1)));
    EXPECT_EQ(controller.GetState(), HeadTrackingController::Tracking);

    // Fine detail again, so that the owner's death is the only thing left to keep the target from
    // being found.
    model.detail = 0;
    health.back()->current = 0.0f;
    const size_t asked = PartOf(controller, 1).asked.size();
    controller.Update(0.5f);
    EXPECT_FALSE(controller.HasTarget());
    // The count is unchanged: for a dead owner the parts are not even asked to turn.
    EXPECT_EQ(PartOf(controller, 1).asked.size(), asked);
}
}
}
