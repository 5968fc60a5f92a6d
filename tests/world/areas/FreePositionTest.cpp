// The area's free-position searches on a path grid with blocked cells and static boxes: the order
// of candidates, the early exits and the bound on tiny cells; the creature corridor test; the
// searches along a direction and in a fan; the creatures ahead; and the zones holding a point.
#include "base/objects/CGameObjectArray.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCAreaSearch.h"
#include "world/areas/PathAgent.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace FreePositionTestLocal
{
namespace
{
struct Standing final : CCCreature
{
    Standing() : CCCreature(InvalidObjectId) {}
    int32_t GetCurrentHealth() override { return health; }
    int32_t health = 10;
};

// A round zone of radius 1.
struct Zone final : CCObject
{
    explicit Zone(const Math::Vector3f& at) : CCObject(GameObjectType::Trigger, InvalidObjectId) { SetPosition(at, true); }
    void UpdateHostility() override {}
    void AITick() override {}
    bool ContainsPoint(const Math::Vector3f& point) override
    {
        const Math::Vector3f d = point - GetPositionValue();
        return d.x * d.x + d.y * d.y <= 1.0f;
    }
};

float Distance2DForTest(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A 20 x 20 grid of cells of 0.5 over -5..5, every cell open.
struct FreePositions : testing::Test
{
    // The registry the area and its objects take their ids from.
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    CCArea area{YDBase::YDString(u"fixture"), InvalidObjectId};
    PathGridFixture::AreaGrid grid{area.GetId(), PathGridFixture::OpenGrid({-5.0f, -5.0f, 0.0f}, 0.5f, 20, 20)};
    PathAgent agent;
    std::vector<std::unique_ptr<Standing>> creatures;

    FreePositions()
    {
        agent.SetRadius(0.1f, area.GetId());
    }
    ~FreePositions() override
    {
        creatures.clear();
        PathfindingSystem::GetInstance()->Release();
    }

    // Blocks the cells whose lower-left corners run from (x0, y0) to (x1, y1), in world units.
    void Block(float x0, float y0, float x1, float y1)
    {
        for (float x = x0; x <= x1; x += 0.5f)
            for (float y = y0; y <= y1; y += 0.5f)
            {
                int32_t column = 0;
                int32_t row = 0;
                ASSERT_TRUE(grid->FindCell({x + 0.25f, y + 0.25f, 0.0f}, column, row));
                grid.SetBlocked(column, row, true);
            }
    }
    // A living creature standing in the area, its path agent of the radius.
    Standing& Place(const Math::Vector3f& at, float agentRadius = 0.3f)
    {
        creatures.push_back(std::make_unique<Standing>());
        Standing& creature = *creatures.back();
        creature.SetPosition(at, true);
        creature.GetAgent().SetRadius(agentRadius, area.GetId());
        creature.GetAgent().SetOwnerId(creature.GetId());
        area.AddObject(creature.GetId(), true);
        return creature;
    }
    int32_t Find(const Math::Vector3f& wanted, float maxRadius, Math::Vector3f& out, float startRadius = 0.0f,
                 bool snap = false, bool checkCreatures = false)
    {
        return area.FindFreePosition(wanted, maxRadius, &agent, false, &out, snap, checkCreatures, startRadius);
    }
};

TEST_F(FreePositions, CandidatesRunFromThePointOutwardsLowerEdgeFirst)
{
    const Math::Vector3f wanted(0.25f, 0.25f, 3.0f);
    Math::Vector3f out;
    // Free with start radius 0: the point itself, its height put on the ground only when snapped.
    ASSERT_EQ(Find(wanted, 5.0f, out), 1);
    EXPECT_EQ(out, wanted);
    ASSERT_EQ(Find(wanted, 5.0f, out, 0.0f, true), 1);
    EXPECT_EQ(out, Math::Vector3f(0.25f, 0.25f, 0.0f));
    // A start radius skips the point: the first ring lies at that half-size, lower-left first.
    ASSERT_EQ(Find(wanted, 5.0f, out, 1.0f), 1);
    EXPECT_EQ(out, Math::Vector3f(-0.75f, -0.75f, 0.0f));

    // The 3 x 3 cells around the point blocked: the first ring that clears them is at 1.0, and its
    // lower-left corner wins; with that corner blocked, the upper point at the same x comes next.
    Block(-0.5f, -0.5f, 0.5f, 0.5f);
    ASSERT_EQ(Find(wanted, 5.0f, out), 1);
    EXPECT_EQ(out, Math::Vector3f(-0.75f, -0.75f, 0.0f));
    Block(-1.0f, -1.0f, -1.0f, -1.0f);
    ASSERT_EQ(Find(wanted, 5.0f, out), 1);
    EXPECT_EQ(out, Math::Vector3f(-0.75f, 1.25f, 0.0f));

    // A static box over the upper side is as good as a wall: the lower edge goes on rightwards.
    grid->AddStaticBox({-5.0f, 1.0f, 0.0f}, {5.0f, 5.0f, 3.0f});
    ASSERT_EQ(Find(wanted, 5.0f, out), 1);
    EXPECT_EQ(out, Math::Vector3f(-0.25f, -0.75f, 0.0f));
}

TEST_F(FreePositions, SearchesThatCannotRunLeaveTheWantedPointOrNothing)
{
    const Math::Vector3f wanted(0.25f, 0.25f, 0.0f);
    const Math::Vector3f untouched(9.0f, 9.0f, 9.0f);
    Block(0.0f, 0.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* name;
        float cellSize;
        float maxRadius;
        int32_t result;
        bool outIsWanted;
    };
    const Case cases[] = {
        // The first half-size is 0.25: a smaller radius tests no ring.
        {"radius below a cell", 0.5f, 0.2f, 0, false},
        // A cell size below 0.01 or not finite loads as 0.01: every point off the grid.
        {"no cells", 0.0f, 5.0f, 0, false},
        {"negative cells", -1.0f, 5.0f, 0, false},
        {"cells not finite", std::numeric_limits<float>::infinity(), 5.0f, 0, false},
        {"radius not finite", 0.5f, std::numeric_limits<float>::infinity(), 0, true},
        {"radius not a number", 0.5f, NAN, 0, true},
        // Cells of a millionth put every point off the grid; the search ends at its bound.
        {"tiny cells", 1e-6f, 20.0f, 0, false},
    };
    for (const Case& c : cases)
    {
        PathGridFixture::GridSpec spec = PathGridFixture::OpenGrid({-5.0f, -5.0f, 0.0f}, c.cellSize, 20, 20);
        spec.map[10][10] = '#';
        grid.Replace(spec);
        Math::Vector3f out = untouched;
        EXPECT_EQ(Find(wanted, c.maxRadius, out), c.result) << c.name;
        EXPECT_EQ(out, c.outIsWanted ? wanted : untouched) << c.name;
    }
    PathGridFixture::GridSpec spec = PathGridFixture::OpenGrid({-5.0f, -5.0f, 0.0f}, 0.5f, 20, 20);
    spec.map[10][10] = '#';
    grid.Replace(spec);
    Math::Vector3f out;
    EXPECT_EQ(area.FindFreePosition(wanted, 5.0f, nullptr, false, &out, false, false, 0.0f), 0);
    EXPECT_EQ(area.FindFreePosition(wanted, 5.0f, &agent, false, nullptr, false, false, 0.0f), 0);
    // Walled in all round: the rings run out and the output stays as it was.
    Block(-5.0f, -5.0f, 4.5f, 4.5f);
    out = untouched;
    EXPECT_EQ(Find(wanted, 3.0f, out), 0);
    EXPECT_EQ(out, untouched);
}

TEST_F(FreePositions, CreaturesAndWallsKeepThePlaceFree)
{
    Standing& there = Place({0.25f, 0.25f, 0.0f});
    Math::Vector3f out;
    // Without the creature check a creature's spot is free; with it the search moves off it.
    ASSERT_EQ(Find({0.25f, 0.25f, 0.0f}, 5.0f, out), 1);
    EXPECT_EQ(out, Math::Vector3f(0.25f, 0.25f, 0.0f));
    ASSERT_EQ(Find({0.25f, 0.25f, 0.0f}, 5.0f, out, 0.0f, false, true), 1);
    EXPECT_GT(Distance2DForTest(out, there.GetPositionValue()), 0.3f + 0.1f);
    EXPECT_TRUE(area.IsPositionFree(out, &agent, true));
    EXPECT_FALSE(area.IsPositionFree(there.GetPositionValue(), &agent, true));

    // The way check refuses a place behind a wall even when it is free.
    Block(-0.5f, -5.0f, -0.5f, 4.5f);
    const Math::Vector3f wanted(0.25f, 0.25f, 0.0f);
    Block(0.0f, -5.0f, 4.5f, 4.5f);
    EXPECT_EQ(area.FindFreePosition(wanted, 3.0f, &agent, true, &out, false, false, 0.0f), 0);
    ASSERT_EQ(area.FindFreePosition(wanted, 3.0f, &agent, false, &out, false, false, 0.0f), 1);
    EXPECT_LT(out.x, -0.5f);
}

TEST_F(FreePositions, SegmentsPassClearOfLivingActiveCreaturesOnly)
{
    // The agent's clearance is its radius + 0.01; a creature adds its own agent's radius (0.3).
    agent.SetRadius(0.25f, area.GetId());
    struct Case
    {
        const char* name;
        Math::Vector3f at;
        Math::Vector3f from;
        Math::Vector3f to;
        bool clear;
    };
    const Case cases[] = {
        {"beside, just within", {0.0f, 0.55f, 0.0f}, {-2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, false},
        {"beside, just past", {0.0f, 0.57f, 0.0f}, {-2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, true},
        {"past the end, chord overlaps", {2.5f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, false},
        {"past the end, chord apart", {2.6f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, true},
        {"upright, beside", {0.5f, 0.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, false},
        {"upright, too far aside", {0.6f, 0.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, true},
        {"upright, near its end", {0.0f, 2.5f, 0.0f}, {0.0f, -2.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, false},
        {"upright, past its end", {0.0f, 2.6f, 0.0f}, {0.0f, -2.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, true},
        {"no segment", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
    {
        Standing& creature = Place(c.at);
        ObjectId blocker = InvalidObjectId;
        EXPECT_EQ(area.IsSegmentClearOfCreatures(c.from.x, c.from.y, c.to.x, c.to.y, &agent, false, &blocker, false),
                  c.clear)
            << c.name;
        EXPECT_EQ(blocker, c.clear ? InvalidObjectId : creature.GetId()) << c.name;
        creature.SetActive(false);
    }

    Standing& blocker = Place({0.0f, 0.3f, 0.0f});
    const auto clear = [&](bool reportFirst, bool companionsPass, float x0 = -2.0f) {
        return area.IsSegmentClearOfCreatures(x0, 0.0f, 2.0f, 0.0f, &agent, reportFirst, nullptr, companionsPass);
    };
    EXPECT_FALSE(clear(false, false));
    // The dead, the inactive, those without a path agent, the agent's owner and its target pass.
    blocker.health = 0;
    EXPECT_TRUE(clear(false, false));
    blocker.health = 10;
    blocker.SetActive(false);
    EXPECT_TRUE(clear(false, false));
    blocker.SetActive(true);
    blocker.GetAgent().SetRadius(0.0f, area.GetId());
    EXPECT_TRUE(clear(false, false));
    blocker.GetAgent().SetRadius(0.3f, area.GetId());
    agent.SetOwnerId(blocker.GetId());
    EXPECT_TRUE(clear(false, false));
    agent.SetOwnerId(InvalidObjectId);
    agent.SetIgnoredId(blocker.GetId());
    EXPECT_TRUE(clear(false, false));

    // Reporting the first: a creature at the segment's start lets it pass.
    agent.SetIgnoredId(InvalidObjectId);
    EXPECT_TRUE(clear(true, false, 0.0f));
    EXPECT_FALSE(clear(false, false, 0.0f));
    // Companions pass: a blocker overlapping the body of the agent's target.
    Standing& target = Place({0.0f, 0.8f, 0.0f});
    agent.SetIgnoredId(target.GetId());
    EXPECT_TRUE(clear(false, true));
    EXPECT_FALSE(clear(false, false));
    // Without an agent nothing passes.
    EXPECT_FALSE(area.IsSegmentClearOfCreatures(0.0f, 0.0f, 1.0f, 0.0f, nullptr, false, nullptr, false));
    // The creature list follows a move.
    blocker.SetPosition({4.0f, 4.0f, 0.0f}, false);
    area.OnObjectMoved(blocker.GetId(), {0.0f, 0.3f, 0.0f});
    agent.SetIgnoredId(InvalidObjectId);
    target.SetActive(false);
    EXPECT_TRUE(clear(false, false));
}

TEST_F(FreePositions, DirectionAndFanSearchesLookAheadFirst)
{
    Math::Vector3f out;
    // Along +x: the first step ahead (half a cell) when it is free.
    ASSERT_EQ(area.FindFreePositionAlongDirection({0.25f, 0.25f, 0.0f}, {1.0f, 0.0f, 0.0f}, 2.0f, &agent, false, &out),
              1);
    EXPECT_EQ(out, Math::Vector3f(0.5f, 0.25f, 0.0f));
    // Blocked ahead up to x = 1.5: the first free place lies beyond, the sideways offsets (whole
    // units, to the left of the direction first) tried from the farthest in.
    Block(0.5f, -5.0f, 1.0f, 4.5f);
    Block(0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(area.FindFreePositionAlongDirection({0.25f, 0.25f, 0.0f}, {1.0f, 0.0f, 0.0f}, 2.0f, &agent, false, &out),
              1);
    EXPECT_EQ(out, Math::Vector3f(1.75f, 4.25f, 0.0f));

    // The fan: free places reached in a straight line, on the first circle of half a cell.
    area.SeedFanSearch(7);
    ASSERT_TRUE(area.FindFreePositionInFan({-2.25f, 0.25f, 0.0f}, {1.0f, 0.0f, 0.0f}, 3.0f, &agent, &out));
    EXPECT_NEAR(Distance2DForTest(out, {-2.25f, 0.25f, 0.0f}), 0.25f, 1e-4f);
    Math::Vector3f again;
    area.SeedFanSearch(7);
    ASSERT_TRUE(area.FindFreePositionInFan({-2.25f, 0.25f, 0.0f}, {1.0f, 0.0f, 0.0f}, 3.0f, &agent, &again));
    EXPECT_EQ(again, out);
    // Nothing reachable: one open cell in a blocked grid.
    Block(-5.0f, -5.0f, 4.5f, 4.5f);
    grid.SetBlocked(5, 10, false);
    EXPECT_FALSE(area.FindFreePositionInFan({-2.25f, 0.25f, 0.0f}, {1.0f, 0.0f, 0.0f}, 3.0f, &agent, &out));
}

TEST_F(FreePositions, CreaturesAheadAreThoseInTheWayToTheTarget)
{
    Standing& self = Place({0.0f, 0.0f, 0.0f});
    self.GetAppearance()->SetSize(0.5f, 1.8f);
    Standing& ahead = Place({0.0f, 1.0f, 0.0f});
    Standing& behind = Place({0.0f, -1.0f, 0.0f});
    Standing& aside = Place({1.4f, 0.2f, 0.0f});
    Standing& far = Place({0.0f, 4.0f, 0.0f});
    for (Standing* creature : {&ahead, &behind, &aside, &far})
        creature->GetAppearance()->SetSize(0.3f, 1.8f);
    std::vector<CCCreature*> near;
    area.GatherCreaturesInRoomSphere(self, 1.5f, false, near);
    EXPECT_EQ(near.size(), 3u);
    std::vector<CCCreature*> found;
    area.GatherCreaturesAhead(self, {0.0f, 3.0f, 0.0f}, false, found);
    EXPECT_EQ(found, std::vector<CCCreature*>{&ahead});
    (void)far;
}

TEST_F(FreePositions, ZonesHoldingAPointComeInTheAreasOrder)
{
    Zone first({0.0f, 0.0f, 0.0f});
    Zone second({0.5f, 0.0f, 0.0f});
    Zone away({5.0f, 0.0f, 0.0f});
    auto gone = std::make_unique<Zone>(Math::Vector3f(0.0f, 0.0f, 0.0f));
    const ObjectId goneId = gone->GetId();
    area.AddZone(second.GetId());
    area.AddZone(goneId);
    area.AddZone(away.GetId());
    area.AddZone(first.GetId());
    area.AddZone(first.GetId());
    gone.reset();

    std::vector<ObjectId> result;
    EXPECT_TRUE(area.GatherZonesContainingPoint({0.25f, 0.0f, 0.0f}, result));
    EXPECT_EQ(result, (std::vector<ObjectId>{second.GetId(), first.GetId()}));
    // Nothing new: false, and nothing appended.
    EXPECT_FALSE(area.GatherZonesContainingPoint({0.25f, 0.0f, 0.0f}, result));
    EXPECT_EQ(result.size(), 2u);
    // Ids held before the call count for nothing.
    result = {away.GetId()};
    EXPECT_TRUE(area.GatherZonesContainingPoint({-0.6f, 0.0f, 0.0f}, result));
    EXPECT_EQ(result, (std::vector<ObjectId>{away.GetId(), first.GetId()}));
    area.RemoveZone(first.GetId());
    result.clear();
    EXPECT_FALSE(area.GatherZonesContainingPoint({-0.6f, 0.0f, 0.0f}, result));
}
}
}
