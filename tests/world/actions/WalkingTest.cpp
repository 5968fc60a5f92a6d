// Walking on a test world's path grid: the movement step's plans and their results, arrival,
// stalls, creatures in the way, routes, the approach to a fighting slot, the follow step's queue
// and the area's path requests.
#include "base/math/CrtRandom.h"
#include "base/objects/CGameObjectArray.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"
#include "world/areas/CCArea.h"
#include "world/areas/PathAgent.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace WalkingTestLocal
{
namespace
{
struct Walker final : CCCreature
{
    Walker() : CCCreature(InvalidObjectId) {}
    bool IsDead() override { return health <= 0; }
    int32_t GetCurrentHealth() override { return health; }
    float GetRadius() override { return radius; }
    void SignalEvent(CScriptEvent* event) override
    {
        events.push_back({event->GetEventType(), event->GetInt(0), event->GetInt(1)});
        delete event;
    }
    struct Event
    {
        int32_t type;
        int32_t index;
        int32_t count;
    };
    std::vector<Event> events;
    int32_t health = 10;
    float radius = 0.4f;
};

int64_t FrozenClock(void*)
{
    return 0;
}

float Flat(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A 40 x 40 grid of cells of 0.5 over -10..10, every cell open, with the command and sub-action
// handlers of the world installed.
struct Walking : testing::Test
{
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    CSCommandHandler commands;
    CSSubActionHandler subActions;
    CCArea area{YDBase::YDString(u"walking"), InvalidObjectId};
    PathGridFixture::AreaGrid grid{area.GetId(), PathGridFixture::OpenGrid({-10.0f, -10.0f, 0.0f}, 0.5f, 40, 40)};
    std::vector<std::unique_ptr<Walker>> walkers;

    Walking()
    {
        commands.Initialize();
        subActions.Initialize();
        subActions.SeedRandom(7);
        // The planner's searches never run out of time here, however busy the machine: a leg cut
        // short by the clock would change the path from run to run.
        PathfindingSystem::GetInstance()->SetClock(&FrozenClock, nullptr);
    }
    ~Walking() override
    {
        walkers.clear();
        PathfindingSystem::GetInstance()->Release();
    }

    Walker& Place(const Math::Vector3f& at, float radius = 0.4f)
    {
        walkers.push_back(std::make_unique<Walker>());
        Walker& walker = *walkers.back();
        walker.radius = radius;
        walker.AddToArea(&area, at, false);
        walker.SetPosition(at, true);
        walker.SetInWorld(true);
        walker.GetTimeDelta()->elapsed = 100;
        return walker;
    }
    // Blocks the column of cells at x from y0 to y1 (world units).
    void Wall(float x, float y0, float y1)
    {
        for (float y = y0; y <= y1; y += 0.5f)
        {
            int32_t column = 0;
            int32_t row = 0;
            ASSERT_TRUE(grid->FindCell({x + 0.25f, y + 0.25f, 0.0f}, column, row));
            grid.SetBlocked(column, row, true);
        }
    }
    static std::unique_ptr<SubActionNode> Step(int32_t id)
    {
        auto node = std::make_unique<SubActionNode>();
        node->id = id;
        node->parameters = std::make_unique<CDataArrays>();
        return node;
    }
    // One frame of the walker: its frame step walks what the last step planned, then the step
    // runs.
    int32_t Frame(Walker& walker, SubActionNode& node)
    {
        walker.UpdateVisuals(static_cast<float>(walker.GetTimeDelta()->elapsed) / 1000.0f);
        return subActions.Dispatch(&walker, &node);
    }
    // Runs the node until it ends, at most `limit` frames; its last result.
    int32_t RunUntilDone(Walker& walker, SubActionNode& node, int32_t limit, int32_t* runs = nullptr)
    {
        int32_t result = 0;
        int32_t i = 0;
        for (; i < limit && result == 0; ++i)
            result = Frame(walker, node);
        if (runs)
            *runs = i;
        return result;
    }
};

TEST_F(Walking, AWalkToAPointArrivesOrAlreadyStandsThere)
{
    Walker& walker = Place({0.0f, 0.0f, 0.0f});
    PathfindingSystem& paths = *PathfindingSystem::GetInstance();

    // 0.04 away with no band: done on the first run, without asking for a path.
    auto near = Step(14);
    near->parameters->SetVector(0, {0.04f, 0.0f, 0.0f});
    EXPECT_EQ(subActions.Dispatch(&walker, near.get()), 1);
    EXPECT_EQ(paths.GetPlanCount(), 0);
    EXPECT_FALSE(walker.GetAgent().HasSavedRequest());

    // Around a wall: the walker plans a way round it and arrives where it was sent.
    Wall(2.0f, -5.0f, 5.0f);
    auto far = Step(14);
    far->parameters->SetVector(0, {4.0f, 0.0f, 0.0f});
    far->parameters->SetBool(1, 1);
    int32_t runs = 0;
    EXPECT_EQ(RunUntilDone(walker, *far, 200, &runs), 1);
    EXPECT_LT(Flat(walker.GetPositionValue(), {4.0f, 0.0f, 0.0f}), 0.06f);
    EXPECT_GT(walker.GetAgent().GetPointCount(), 2);
    EXPECT_FALSE(walker.GetMovementController().IsInMotion());
    // Every point of the way lies on open ground.
    for (const Math::Vector3f& point : walker.GetAgent().GetPath())
        EXPECT_FALSE(grid->IsBlocked(point)) << point.x << ", " << point.y;
}

TEST_F(Walking, AWalkAcrossTwoRegionsAsksThroughTheRouteAndArrives)
{
    // A wall blocked outright across the grid at x = 2 with a gap at its top: two regions joined
    // only round the wall's end.
    PathGridFixture::GridSpec spec = PathGridFixture::OpenGrid({-10.0f, -10.0f, 0.0f}, 0.5f, 40, 40);
    for (size_t row = 0; row < 32; ++row)
        spec.map[row][24] = 'X';
    grid.Replace(spec);
    PathfindingSystem& paths = *PathfindingSystem::GetInstance();

    // The area's requests: an abstract route (4), legs and smoothing (3), then the path (1).
    Walker& probe = Place({0.0f, 0.0f, 0.0f});
    std::vector<int32_t> codes;
    for (int32_t call = 0; call < 200 && (codes.empty() || codes.back() == 3 || codes.back() == 4); ++call)
        codes.push_back(area.RequestCreaturePath(&probe, {4.0f, 0.0f, 0.0f}, nullptr));
    EXPECT_EQ(codes.back(), 1);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 4), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 3), codes.end());
    EXPECT_TRUE(probe.GetAgent().ReachesGoal());
    probe.RemoveFromArea();

    // The movement step keeps asking while the plan runs, the frames it waits counting as no
    // stall, then walks it to the end.
    Walker& walker = Place({0.0f, 0.0f, 0.0f});
    auto walk = Step(14);
    walk->parameters->SetVector(0, {4.0f, 0.0f, 0.0f});
    const int32_t plansBefore = paths.GetPlanCount();
    bool pendingSeen = false;
    int32_t result = 0;
    for (int32_t frame = 0; frame < 600 && result == 0; ++frame)
    {
        result = Frame(walker, *walk);
        pendingSeen = pendingSeen || walk->parameters->GetBool(4) != 0;
    }
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(pendingSeen);
    EXPECT_GT(paths.GetPlanCount() - plansBefore, 2);
    EXPECT_LT(Flat(walker.GetPositionValue(), {4.0f, 0.0f, 0.0f}), 0.06f);
    for (const Math::Vector3f& point : walker.GetAgent().GetPath())
        EXPECT_FALSE(grid->IsBlocked(point)) << point.x << ", " << point.y;
}

TEST_F(Walking, PlanResultsBecomeStepResults)
{
    struct Case
    {
        int32_t plan;
        int32_t result;
        bool pending;
    };
    // 4 counts as still being planned like 2, 3 and 7: a coarse route wants refining, and taking
    // it as "no movement needed" would leave the walker standing until the stall watch gave up.
    const Case cases[] = {{1, 0, false}, {2, 0, true}, {3, 0, true}, {4, 0, true}, {5, -4, false},
                          {6, -9, false}, {7, 0, true},  {8, -4, false}};
    // A wall across the straight way, so that the straight walk cannot overrule a failed plan.
    Wall(2.0f, -2.0f, 2.0f);
    for (const Case& c : cases)
    {
        Walker& walker = Place({0.0f, 0.0f, 0.0f});
        PathfindingSystem::GetInstance()->ScriptPlanResults(area.GetId(), {c.plan});
        auto node = Step(14);
        node->parameters->SetVector(0, {5.0f, 0.0f, 0.0f});
        EXPECT_EQ(subActions.Dispatch(&walker, node.get()), c.result) << c.plan;
        EXPECT_EQ(node->parameters->GetBool(4) != 0, c.pending) << c.plan;
        if (c.pending)
        {
            // Asked again on the next steps, which the planner answers (3 and 4 on its way) until
            // the path is found.
            for (int32_t call = 0; call < 100 && node->parameters->GetBool(4) != 0; ++call)
                EXPECT_EQ(subActions.Dispatch(&walker, node.get()), 0) << c.plan;
            EXPECT_EQ(node->parameters->GetBool(4), 0) << c.plan;
            EXPECT_TRUE(walker.GetAgent().IsFollowing()) << c.plan;
        }
        walker.RemoveFromArea();
    }
}

TEST_F(Walking, StallsCountOnlyShortSteps)
{
    struct Case
    {
        int32_t stepMs;
        bool fails;
    };
    for (const Case c : {Case{250, true}, Case{400, false}})
    {
        Walker& walker = Place({0.0f, 0.0f, 0.0f});
        walker.GetTimeDelta()->elapsed = static_cast<uint32_t>(c.stepMs);
        auto node = Step(14);
        node->parameters->SetVector(0, {5.0f, 0.0f, 0.0f});
        ASSERT_EQ(subActions.Dispatch(&walker, node.get()), 0);
        // Held in place from now on: the controller does not advance.
        walker.GetMovementController().SetSuspended(true);
        int32_t result = 0;
        int32_t counted = 0;
        for (int32_t i = 0; i < 40 && result == 0; ++i)
        {
            counted = node->parameters->GetInt(1);
            result = subActions.Dispatch(&walker, node.get());
        }
        if (c.fails)
        {
            EXPECT_EQ(result, -4);
            // It gave up at the first step that took the counted stall past 2000 ms.
            EXPECT_LE(counted, 2000);
            EXPECT_GT(node->parameters->GetInt(1), 2000);
        }
        else
        {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(node->parameters->GetInt(1), 0);
        }
        walker.RemoveFromArea();
    }
}

TEST_F(Walking, BlockersAheadAreWalkedAroundByChanceOrWaitedFor)
{
    struct Case
    {
        int32_t blockers;
        int32_t chance;
    };
    for (const Case c : {Case{1, 50}, Case{2, 30}})
    {
        int32_t around = 0;
        constexpr int32_t Seeds = 300;
        for (uint32_t seed = 1; seed <= Seeds; ++seed)
        {
            Walker& walker = Place({0.0f, 0.0f, 0.0f});
            std::vector<Walker*> inWay;
            for (int32_t i = 0; i < c.blockers; ++i)
                inWay.push_back(&Place({0.5f + 0.05f * static_cast<float>(i), 0.0f, 0.0f}, 0.2f));
            auto node = Step(14);
            node->parameters->SetVector(0, {5.0f, 0.0f, 0.0f});
            // The first step plans (the agent waits for the plan to settle); the next, once that
            // wait is over, meets the blockers.
            walker.GetTimeDelta()->elapsed = 10;
            ASSERT_EQ(subActions.Dispatch(&walker, node.get()), 0);
            walker.GetTimeDelta()->elapsed = 250;
            subActions.SeedRandom(seed);
            uint32_t state = seed;
            const int32_t roll = YDBase::CrtRandom::Step(state) % 100;
            ASSERT_EQ(Frame(walker, *node), 0);
            const PathAgent& agent = walker.GetAgent();
            if (roll <= c.chance)
            {
                EXPECT_EQ(agent.GetState(), PathAgent::StateGoAround) << seed;
                ++around;
            }
            else
            {
                EXPECT_EQ(agent.GetState(), PathAgent::StateWaiting) << seed;
                EXPECT_GE(agent.GetWaitMs(), 200) << seed;
                EXPECT_LE(agent.GetWaitMs(), 399) << seed;
            }
            for (Walker* blocker : inWay)
                blocker->RemoveFromArea();
            walker.RemoveFromArea();
        }
        // The rolls spread as the chance says.
        EXPECT_NEAR(static_cast<float>(around) / Seeds, (c.chance + 1) / 100.0f, 0.08f) << c.blockers;
    }
}

TEST_F(Walking, AWaitingWalkerStandsUntilItsTimerRunsOut)
{
    Walker& walker = Place({0.0f, 0.0f, 0.0f});
    auto node = Step(14);
    node->parameters->SetVector(0, {5.0f, 0.0f, 0.0f});
    ASSERT_EQ(subActions.Dispatch(&walker, node.get()), 0);
    const Math::Vector3f stood = walker.GetPositionValue();
    walker.GetAgent().SetStateWithTimer(PathAgent::StateWaiting, 250);
    walker.GetTimeDelta()->elapsed = 100;
    EXPECT_EQ(Frame(walker, *node), 0);
    EXPECT_EQ(Frame(walker, *node), 0);
    EXPECT_EQ(Frame(walker, *node), 0);
    EXPECT_EQ(walker.GetPositionValue(), stood);
    EXPECT_EQ(walker.GetAgent().GetState(), PathAgent::StateFree);
    // The wait is over: the next frame walks on.
    EXPECT_EQ(Frame(walker, *node), 0);
    EXPECT_GT(walker.GetPositionValue().x, stood.x);
}

TEST_F(Walking, ARouteSignalsEachPointAndEndsAfterTheLast)
{
    Walker& walker = Place({0.0f, 0.0f, 0.0f});
    walker.GetTimeDelta()->elapsed = 200;
    auto node = Step(52);
    CDataArrays& p = *node->parameters;
    p.SetInt(4, 3);
    p.SetVector(5, {3.0f, 0.0f, 0.0f});
    p.SetVector(6, {3.0f, 4.0f, 0.0f});
    p.SetVector(7, {-2.0f, 4.0f, 0.0f});
    EXPECT_EQ(RunUntilDone(walker, *node, 400), 1);
    ASSERT_EQ(walker.events.size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(walker.events[static_cast<size_t>(i)].type, 79);
        EXPECT_EQ(walker.events[static_cast<size_t>(i)].index, i);
        EXPECT_EQ(walker.events[static_cast<size_t>(i)].count, 3);
    }
    EXPECT_LT(Flat(walker.GetPositionValue(), {-2.0f, 4.0f, 0.0f}), 0.1f);
}

TEST_F(Walking, AnApproachEndsOnASlotReservedOnTheTargetsRing)
{
    Walker& target = Place({0.0f, 0.0f, 0.0f}, 0.5f);
    target.SetupEngagementRings();
    Walker& attacker = Place({6.0f, 1.0f, 0.0f}, 0.4f);
    auto node = Step(4);
    node->parameters->SetObjectId(0, target.GetId());
    EXPECT_EQ(RunUntilDone(attacker, *node, 300), 1);
    Math::Vector3f slot;
    ASSERT_TRUE(target.GetEngagementRings()[0].GetReservedPoint(attacker.GetId(), slot));
    EXPECT_LT(Flat(attacker.GetPositionValue(), slot), 0.06f);

    // A dead target is no target.
    target.health = 0;
    auto again = Step(4);
    again->parameters->SetObjectId(0, target.GetId());
    EXPECT_EQ(subActions.Dispatch(&attacker, again.get()), -7);
}

TEST_F(Walking, FollowingKeepsOneTrailingWalk)
{
    Walker& leader = Place({3.0f, 0.0f, 0.0f});
    Walker& follower = Place({0.0f, 0.0f, 0.0f});
    auto p = std::make_unique<CDataArrays>();
    p->SetObjectId(0, leader.GetId());
    p->SetFloat(0, 2.0f);
    p->SetInt(1, 50);
    ASSERT_EQ(follower.AddCommand(4, std::move(p), 0, 0, 0, 0, 0), 1);
    follower.ExecuteNextCommand();
    ASSERT_EQ(follower.GetCurrentCommandType(), 4);
    for (int32_t update = 0; update < 100; ++update)
    {
        follower.RunSubActions(20);
        const CommandActionState& state = *follower.GetActionState();
        int32_t trailing = 0;
        for (int32_t i = 0; i < state.SubActionCount(); ++i)
            trailing += state.SubActionAt(i)->id == 15 ? 1 : 0;
        ASSERT_LE(trailing, 1) << update;
        ASSERT_LE(state.SubActionCount(), 4) << update;
    }
}

TEST_F(Walking, KeepingNearAnObjectOrPointWalksOnlyWhenOutsideTheBand)
{
    Walker& walker = Place({0.0f, 0.0f, 0.0f});
    Walker& other = Place({3.0f, 0.0f, 0.0f});
    CCArea elsewhere{YDBase::YDString(u"elsewhere"), InvalidObjectId};
    Walker& away = Place({3.0f, 0.0f, 0.0f});
    away.RemoveFromArea();
    away.AddToArea(&elsewhere, {3.0f, 0.0f, 0.0f}, false);
    struct Case
    {
        int32_t id;
        ObjectId target;
        float far;
        float near;
        Math::Vector3f point;
        int32_t result;
        int32_t added;
    };
    const Case cases[] = {
        // 44: within F0 (+0.05) done, else a walk to the object in front; another area fails.
        {44, other.GetId(), 3.0f, 0.0f, {}, 1, 0},
        {44, other.GetId(), 2.0f, 0.0f, {}, 0, 15},
        {44, away.GetId(), 5.0f, 0.0f, {}, -1, 0},
        {44, InvalidObjectId, 5.0f, 0.0f, {}, -7, 0},
        // 45: between F1 (-0.05) and F0 (+0.05).
        {45, other.GetId(), 4.0f, 2.96f, {}, 1, 0},
        {45, other.GetId(), 5.0f, 3.5f, {}, 0, 15},
        // 46: 0.04 from the point is there already; farther, a wait of 300 ms and a walk.
        {46, InvalidObjectId, 0.0f, 0.0f, {0.04f, 0.0f, 0.0f}, 1, 0},
        {46, InvalidObjectId, 0.0f, 0.0f, {2.0f, 0.0f, 0.0f}, 0, 36},
    };
    for (const Case& c : cases)
    {
        walker.ClearAllCommands();
        ASSERT_EQ(walker.AddCommand(13, std::make_unique<CDataArrays>(), 0, 0, 0, 0, 0), 1);
        walker.ExecuteNextCommand();
        walker.GetActionState()->ReleasePendingSubActions();
        auto node = Step(c.id);
        node->parameters->SetObjectId(0, c.target);
        node->parameters->SetFloat(0, c.far);
        node->parameters->SetFloat(1, c.near);
        node->parameters->SetVector(0, c.point);
        EXPECT_EQ(subActions.Dispatch(&walker, node.get()), c.result) << c.id << " " << c.far;
        EXPECT_EQ(walker.GetFirstSubActionId(), c.added) << c.id << " " << c.far;
    }
    away.RemoveFromArea();
}

TEST_F(Walking, JumpsLandOnAFreeSpotNearTheTarget)
{
    Walker& walker = Place({0.0f, 0.0f, 0.0f});
    Walker& target = Place({5.0f, 5.0f, 0.0f});
    // Beside a creature on a bearing of the handler's generator, at the sum of both radii.
    auto toObject = Step(32);
    toObject->parameters->SetObjectId(0, target.GetId());
    EXPECT_EQ(subActions.Dispatch(&walker, toObject.get()), 1);
    const float apart = Flat(walker.GetPositionValue(), target.GetPositionValue());
    EXPECT_GE(apart, 0.75f);
    EXPECT_LT(apart, 2.0f);
    // To a location of an area, facing along V1.
    auto toPoint = Step(33);
    toPoint->parameters->SetObjectId(0, area.GetId());
    toPoint->parameters->SetVector(0, {-3.0f, 2.0f, 0.0f});
    toPoint->parameters->SetVector(1, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(subActions.Dispatch(&walker, toPoint.get()), 1);
    EXPECT_LT(Flat(walker.GetPositionValue(), {-3.0f, 2.0f, 0.0f}), 0.01f);
    EXPECT_NEAR(walker.GetFacing().x, 1.0f, 1e-5f);
    // No area, no jump; and a creature does not jump onto itself.
    toPoint->parameters->SetObjectId(0, InvalidObjectId);
    EXPECT_EQ(subActions.Dispatch(&walker, toPoint.get()), -1);
    toObject->parameters->SetObjectId(0, walker.GetId());
    EXPECT_EQ(subActions.Dispatch(&walker, toObject.get()), -3);
}

TEST_F(Walking, AreaPathRequestsMoveUnusableEndsAndFollowOnce)
{
    Walker& walker = Place({0.0f, 0.0f, 0.0f});
    PathAgent& agent = walker.GetAgent();
    // A goal inside a blocked block moves back towards the start onto open ground.
    for (float x = 4.0f; x <= 5.0f; x += 0.5f)
        Wall(x, -0.5f, 0.5f);
    int32_t moved = 3;
    for (int32_t call = 0; call < 100 && (moved == 3 || moved == 4); ++call)
        moved = area.RequestCreaturePath(&walker, {4.75f, 0.25f, 0.0f}, nullptr);
    EXPECT_EQ(moved, 1);
    ASSERT_TRUE(agent.IsFollowing());
    EXPECT_FALSE(grid->IsBlocked(agent.GetGoal()));
    // Already following: the path stands.
    const std::vector<Math::Vector3f> path = agent.GetPath();
    EXPECT_EQ(area.RequestCreaturePath(&walker, {-4.0f, 0.0f, 0.0f}, nullptr), 1);
    EXPECT_EQ(agent.GetPath(), path);

    // Walled in on every side: no way out, and the agent is marked as failed.
    agent.Reset();
    Wall(-1.5f, -2.0f, 1.5f);
    Wall(1.5f, -2.0f, 1.5f);
    for (float x = -1.5f; x <= 1.5f; x += 0.5f)
    {
        Wall(x, -2.0f, -2.0f);
        Wall(x, 1.5f, 1.5f);
    }
    // The walls came after the regions were read, so the route leads through them: its legs miss
    // their targets and the planner gives up with points that stop short.
    int32_t walledIn = 3;
    for (int32_t call = 0; call < 100 && (walledIn == 3 || walledIn == 4); ++call)
        walledIn = area.RequestCreaturePath(&walker, {-6.0f, 0.0f, 0.0f}, nullptr);
    EXPECT_EQ(walledIn, 1);
    EXPECT_FALSE(agent.ReachesGoal());
    EXPECT_TRUE(agent.HasFailed());
    EXPECT_EQ(area.RequestCreaturePath(nullptr, {0.0f, 0.0f, 0.0f}, nullptr), 8);
}

TEST_F(Walking, ABudgetedPlanCarriesOnAcrossCalls)
{
    // A long wall with one gap far away: more cells than one budget expands.
    PathGridFixture::GridSpec spec = PathGridFixture::OpenGrid({-100.0f, -100.0f, 0.0f}, 0.5f, 400, 400);
    // Blocked outright, so that the grid's regions part at the wall and the route goes round.
    for (int32_t row = 0; row < 399; ++row)
        spec.map[static_cast<size_t>(row)][200] = 'X';
    grid.Replace(spec);
    Walker& walker = Place({-1.0f, -99.0f, 0.0f});
    int32_t result = 2;
    int32_t calls = 0;
    while ((result == 2 || result == 3 || result == 4) && calls < 2000)
    {
        result = area.RequestCreaturePath(&walker, {1.0f, -99.0f, 0.0f}, nullptr);
        ++calls;
    }
    EXPECT_EQ(result, 1);
    EXPECT_GT(calls, 1);
    EXPECT_GT(walker.GetAgent().RemainingLength(walker.GetPositionValue()), 390.0f);
}
}
}
