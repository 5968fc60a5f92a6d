// The movement controller's frame on scripted frames: speed ramp and reversal, the uphill factor,
// turning rates, the path step and arrival, and a walker on a planned path of a fixture grid that
// reaches its goal over walkable cells only.
#include "tests/support/PathGridFixture.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/areas/CCArea.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathfindingSystem.h"
#include "world/movement/MovementController.h"

#include "base/math/Angles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MovementControllerTestLocal
{
constexpr uint32_t WalkSpeed = 0x958F23C8u, RunSpeed = 0xA0DCD78Cu;
constexpr uint16_t Row = 3;
constexpr ObjectId AreaId = 0x7100;

// The planner's searches never run out of time, however busy the machine.
int64_t StoppedPlannerClock(void*)
{
    return 0;
}

struct Movement : testing::Test
{
    Movement()
    {
        rules.rows[2] = 4;
        rules.floats[{2, Row, WalkSpeed}] = 2.0f;
        rules.floats[{2, Row, RunSpeed}] = 6.0f;
        controller.SetAppearanceRow(Row);
    }
    ~Movement() override { PathfindingSystem::DestroyInstance(); }
    MovementFrame Frame(const Math::Vector3f& position, const Math::Vector3f& facing, int32_t ms = 33)
    {
        MovementFrame frame;
        frame.position = Math::Vector4f(position.x, position.y, position.z, 0.0f);
        frame.facing = facing;
        frame.milliseconds = ms;
        frame.area = &area;
        return frame;
    }
    ObjectFakes::TableRules rules;
    CCArea area{YDBase::YDString(u"movement"), InvalidObjectId};
    MovementController controller;
};

TEST_F(Movement, AFrameWithoutAnAreaChangesNothing)
{
    controller.StartMoving(true);
    controller.GetAgent().AppendWaypoint({5.0f, 0.0f, 0.0f});
    MovementFrame frame = Frame({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    frame.area = nullptr;
    EXPECT_FALSE(controller.Update(frame));
    EXPECT_FLOAT_EQ(frame.position.x, 0.0f);
    EXPECT_FLOAT_EQ(controller.GetCurrentSpeed(), 0.0f);
    EXPECT_EQ(controller.GetLocomotionMode(), LocomotionRun);
}

TEST_F(Movement, TheSpeedRampsToTheTableSpeedAndSnapsOnAReversal)
{
    controller.StartMoving(false);
    controller.SetMoveDirection({1.0f, 0.0f, 0.0f});
    controller.SetDesiredDirection({1.0f, 0.0f, 0.0f});
    // 8 units per second per second: 0.8 a frame of 100 ms, never past the walk speed of 2.
    const float expected[] = {0.8f, 1.6f, 2.0f, 2.0f};
    for (const float speed : expected)
    {
        controller.UpdateSpeed(100);
        EXPECT_NEAR(controller.GetCurrentSpeed(), speed, 1e-5f);
    }
    EXPECT_FLOAT_EQ(controller.GetTargetSpeed(), 2.0f);
    // A run is read from its own column, with the extra speed and the scale.
    controller.StartMoving(true);
    controller.SetExtraSpeed(1.0f);
    controller.SetSpeedScale(0.5f);
    EXPECT_FLOAT_EQ(controller.ComputeTargetSpeed(), 3.5f);
    controller.SetSpeedScale(1.0f);
    controller.SetExtraSpeed(0.0f);

    controller.SetCurrentSpeed(5.0f);
    controller.StartMoving(false);
    controller.UpdateSpeed(100);
    EXPECT_NEAR(controller.GetCurrentSpeed(), 4.2f, 1e-5f);
    controller.SetDesiredDirection({-1.0f, 0.0f, 0.0f});
    controller.UpdateSpeed(100);
    EXPECT_FLOAT_EQ(controller.GetCurrentSpeed(), 2.0f);
    // A row without the cell runs at 5.
    controller.SetAppearanceRow(1);
    EXPECT_FLOAT_EQ(controller.ComputeTargetSpeed(), 5.0f);
}

TEST_F(Movement, RunningUphillSlowsByTheSlopeAndWalkingDoesNot)
{
    // A normal pointing 0.9 against the direction of travel.
    const Math::Vector3f direction{0.0f, 1.0f, 0.0f};
    const Math::Vector3f normal{0.0f, -0.9f, std::sqrt(1.0f - 0.81f)};
    struct Case
    {
        int32_t mode;
        bool alternate;
        float factor;
    };
    for (const Case& c : {Case{LocomotionRun, false, 0.415f}, Case{LocomotionWalk, false, 1.0f},
                          Case{LocomotionRun, true, 1.0f}})
    {
        MovementController moving;
        moving.StartMoving(c.mode == LocomotionRun);
        moving.SetAlternateSpeedSet(c.alternate);
        moving.SetMoveDirection(direction);
        moving.SetCurrentSpeed(10.0f);
        MovementFrame frame = Frame({0.0f, 0.0f, 0.0f}, direction, 100);
        frame.groundNormal = normal;
        moving.SetDirectMove(true);
        moving.Update(frame);
        EXPECT_NEAR(moving.GetSlopeFactor(), c.factor, 1e-5f) << c.mode << " " << c.alternate;
    }
    // Downhill runs at full pace.
    EXPECT_FLOAT_EQ(controller.ApplySlopeFactor(1.0f, direction), 1.0f);
}

TEST_F(Movement, TurnsGoFasterTheWiderTheyAre)
{
    struct Case
    {
        float from;
        float to;
        int32_t ms;
        float turned;
    };
    // The step is 180 x dt / (0.4 - 0.28 |delta| / 180) degrees.
    const Case cases[] = {
        {0.0f, 180.0f, 10, 15.0f},
        {0.0f, 10.0f, 10, 180.0f * 0.01f / (0.4f - 0.28f * 10.0f / 180.0f)},
        {0.0f, 1.0f, 33, 1.0f},
        {30.0f, -30.0f, 20, -180.0f * 0.02f / (0.4f - 0.28f * 60.0f / 180.0f)},
    };
    for (const Case& c : cases)
    {
        MovementController turning;
        turning.SetLocomotionMode(LocomotionTurnInPlace);
        turning.SetDesiredDirection(Math::DirectionFromHeadingDegrees(c.to));
        MovementFrame frame = Frame({0.0f, 0.0f, 0.0f}, Math::DirectionFromHeadingDegrees(c.from), c.ms);
        turning.TurnTowards(frame);
        const float turned =
            Math::WrapAngleDegrees(Math::HeadingDegrees(frame.facing) - c.from, -180.0f, 180.0f);
        EXPECT_NEAR(std::fabs(turned), std::fabs(c.turned), 0.01f) << c.from << " to " << c.to;
    }
    // Idle creatures do not turn; a standing creature asked to face elsewhere turns in place, and
    // settles once it faces there.
    MovementController standing;
    MovementFrame frame = Frame({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 100);
    standing.Update(frame);
    standing.SetDesiredDirection({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(standing.GetLocomotionMode(), LocomotionTurnInPlace);
    for (int32_t i = 0; i < 10 && standing.GetLocomotionMode() != LocomotionIdle; ++i)
        standing.Update(frame);
    EXPECT_EQ(standing.GetLocomotionMode(), LocomotionIdle);
    EXPECT_NEAR(frame.facing.x, 1.0f, 1e-4f);
}

TEST_F(Movement, ThePathStepAimsSnapsAndStopsAtWaypoints)
{
    struct Case
    {
        const char* name;
        std::vector<Math::Vector3f> waypoints;
        float arrival;
        bool displaced;
        float step;
        Math::Vector3f from;
        Math::Vector3f expected;
        int32_t index;
        bool done;
    };
    const Case cases[] = {
        // Waypoint 0 is the walker's own start: it heads for waypoint 1 at once.
        {"start", {{0, 0, 0}, {10, 0, 0}}, 0.0f, false, 1.0f, {0, 0, 0}, {1, 0, 0}, 1, false},
        // A single waypoint keeps the index at 0 and is aimed at every step.
        {"single", {{0, 10, 0}}, 0.0f, false, 1.0f, {0, 0, 0}, {0, 1, 0}, 0, false},
        // A displaced start walks to waypoint 0 first.
        {"displaced", {{0, 2, 0}, {10, 2, 0}}, 0.0f, true, 1.0f, {0, 0, 0}, {0, 1, 0}, 0, false},
        // Within the arrival radius of the last waypoint the walker snaps onto it.
        {"arrival", {{0, 0, 0}, {5, 0, 0}}, 0.5f, false, 0.1f, {4.7f, 0, 0}, {5, 0, 0}, 1, true},
        // A step past a waypoint ends on it; the rest is not carried on.
        {"corner", {{0, 0, 0}, {2, 0, 0}, {2, 5, 0}}, 0.0f, false, 3.0f, {0, 0, 0}, {2, 0, 0}, 2, false},
        {"end", {{0, 0, 0}, {2, 0, 0}}, 0.0f, false, 3.0f, {1, 0, 0}, {2, 0, 0}, 1, true},
    };
    for (const Case& c : cases)
    {
        MovementController walker;
        PathAgent& agent = walker.GetAgent();
        for (const Math::Vector3f& p : c.waypoints)
            agent.AppendWaypoint(p);
        agent.SetWaypointIndex(0);
        agent.SetArrivalRadius(c.arrival);
        agent.SetDisplaced(c.displaced);
        Math::Vector3f position = c.from;
        Math::Vector3f direction;
        const bool done = walker.StepAlongPath(c.step, position, direction);
        EXPECT_NEAR(position.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(position.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_EQ(agent.GetWaypointIndex(), c.index) << c.name;
        EXPECT_EQ(done, c.done) << c.name;
    }

    // Arrival stops the walk in the same frame.
    controller.StartMoving(false);
    controller.GetAgent().AppendWaypoint({0.0f, 0.0f, 0.0f});
    controller.GetAgent().AppendWaypoint({5.0f, 0.0f, 0.0f});
    controller.GetAgent().SetArrivalRadius(0.5f);
    controller.SetCurrentSpeed(2.0f);
    MovementFrame frame = Frame({4.8f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 10);
    EXPECT_TRUE(controller.Update(frame));
    EXPECT_FLOAT_EQ(frame.position.x, 5.0f);
    EXPECT_NE(controller.GetLocomotionMode(), LocomotionWalk);
}

TEST_F(Movement, AWalkerOnAPlannedPathReachesItsGoalOverWalkableCells)
{
    // A wall with a gap: the plan goes round it.
    std::vector<std::string> map = PathGridFixture::OpenMap(24, 24);
    for (int32_t column = 0; column < 20; ++column)
        map[12][static_cast<size_t>(column)] = '#';
    PathGridFixture::GridSpec spec;
    spec.map = map;
    PathGridFixture::AreaGrid grid(AreaId, spec);
    PathfindingSystem* service = PathfindingSystem::GetInstance();
    service->SetClock(&StoppedPlannerClock, nullptr);
    controller.SetPathService(service);
    PathAgent& agent = controller.GetAgent();
    agent.SetRadius(0.4f, AreaId);
    const Math::Vector3f start{3.5f, 3.5f, 0.0f};
    const Math::Vector3f goal{3.5f, 20.5f, 0.0f};
    agent.SetStart(AreaId, start, {0.0f, 1.0f, 0.0f});
    agent.SetGoal(AreaId, goal, {0.0f, 1.0f, 0.0f});
    int32_t code = 0;
    for (int32_t i = 0; i < 50 && code != 1; ++i)
    {
        code = agent.RequestPath(0.01f);
        ASSERT_TRUE(code == 1 || code == 2 || code == 3 || code == 4 || code == 7) << code;
    }
    ASSERT_EQ(code, 1);
    agent.SetArrivalRadius(0.3f);
    agent.SetWaypointIndex(0);
    controller.StartMoving(true);
    MovementFrame frame = Frame(start, {0.0f, 1.0f, 0.0f});
    int32_t frames = 0;
    const PathGrid& cells = grid.Get();
    while (controller.GetLocomotionMode() == LocomotionRun && frames < 600)
    {
        controller.Update(frame);
        ++frames;
        const Math::Vector3f at(frame.position.x, frame.position.y, frame.position.z);
        ASSERT_TRUE(cells.IsWalkable(cells.GetRow(at), cells.GetColumn(at))) << at.x << ", " << at.y;
    }
    EXPECT_LT(frames, 600);
    EXPECT_LT(std::sqrt(Math::DistanceSquared2D(Math::Vector3f(frame.position.x, frame.position.y, 0.0f), goal)),
              0.3f + 1e-4f);
}

TEST_F(Movement, TheSecondaryAgentSharesTheBodyAndTakesOverWhenPromoted)
{
    PathAgent& main = controller.GetAgent();
    main.SetRadius(0.7f, AreaId);
    controller.UseSecondaryAgent();
    PathAgent& secondary = controller.GetAgent();
    EXPECT_NE(&secondary, &main);
    EXPECT_FLOAT_EQ(secondary.GetRadius(), 0.7f);
    secondary.AppendWaypoint({1.0f, 2.0f, 0.0f});
    main.AppendWaypoint({9.0f, 9.0f, 0.0f});
    controller.UseMainAgent();
    EXPECT_EQ(&controller.GetAgent(), &main);
    EXPECT_TRUE(controller.IsUsingSecondaryAgent());
    controller.UseSecondaryAgent();
    controller.PromoteSecondaryAgent();
    EXPECT_FALSE(controller.IsUsingSecondaryAgent());
    EXPECT_EQ(&controller.GetAgent(), &secondary);
    EXPECT_EQ(controller.GetSecondaryAgent(), &main);
    EXPECT_EQ(main.GetWaypointCount(), 0);
    EXPECT_FLOAT_EQ(controller.GetCurrentWaypoint().y, 2.0f);
}
}
