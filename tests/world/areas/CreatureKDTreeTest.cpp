// The creature KD tree against a brute-force filter on random crowds in rooms with random
// visibility, the piles of creatures at one coordinate, removal of a creature that moved after
// the rebuild, and the area's own rebuild from its creatures' rooms.

#include "tests/world/objects/ObjectTransformFakes.h"

#include "world/areas/CCArea.h"
#include "world/areas/CreatureKDTree.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace CreatureKDTreeTestLocal
{
struct Beast final : CCCreature
{
    Beast() : CCCreature(InvalidObjectId) {}
    bool IsDead() override { return health <= 0; }
    int32_t health = 1;
};

struct Room final : IAreaRoom
{
    explicit Room(int32_t i) : index(i) {}
    int32_t GetRoomIndex() const override { return index; }
    int32_t index;
};

struct Crowd : ::testing::Test
{
    ObjectFakes::World world;
    ObjectFakes::Services services;
    std::vector<std::unique_ptr<Beast>> beasts;
    Beast& Add(const Math::Vector3f& at)
    {
        beasts.push_back(std::make_unique<Beast>());
        beasts.back()->SetPosition(at, true);
        return *beasts.back();
    }
};

std::set<CCCreature*> Gathered(const std::vector<CreatureKDTree::Entry>& entries)
{
    std::set<CCCreature*> out;
    for (const CreatureKDTree::Entry& entry : entries)
        EXPECT_TRUE(out.insert(entry.creature).second) << "a creature gathered twice";
    return out;
}

TEST_F(Crowd, GathersEqualABruteForceFilter)
{
    std::mt19937 random(74);
    for (int scene = 0; scene < 6; ++scene)
    {
        beasts.clear();
        const int32_t rooms = 1 + static_cast<int32_t>(random() % 40);
        // Each room sees itself and each other room with one chance in four; an index past 127
        // sees nothing.
        std::vector<RoomSightMask> masks;
        for (int32_t r = 0; r < rooms; ++r)
        {
            RoomSightMask mask = RoomSightMask::ForRoom(r == 5 ? 130 : r);
            for (int32_t other = 0; other < rooms; ++other)
                if (random() % 4 == 0)
                    mask.AddVisible(other);
            masks.push_back(mask);
        }
        // Coarse coordinates, so that many creatures share an x or a y.
        std::uniform_int_distribution<int> coordinate(0, scene % 2 == 0 ? 30 : 300);
        std::vector<CreatureKDTree::Input> inputs;
        for (int i = 0; i < 300; ++i)
        {
            Beast& beast = Add({static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)),
                                static_cast<float>(random() % 3)});
            CreatureKDTree::Input input{&beast, beast.GetPositionValue(), 0, nullptr};
            if (random() % 10 != 0)
                input.flags |= KDCreatureNode::Active;
            if (random() % 10 == 0)
                input.flags |= KDCreatureNode::Dead;
            if (random() % 20 != 0)
                input.room = &masks[random() % masks.size()];
            inputs.push_back(input);
        }
        CreatureKDTree tree;
        tree.Rebuild(inputs);
        for (int query = 0; query < 100; ++query)
        {
            const RoomSightMask& asker = masks[random() % masks.size()];
            const Math::Vector3f centre(static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)),
                                        0.0f);
            const float radius = static_cast<float>(random() % 40);
            std::set<CCCreature*> expected;
            for (const CreatureKDTree::Input& input : inputs)
            {
                const Math::Vector3f d = input.position - centre;
                if (input.room && (input.flags & KDCreatureNode::Active) && !(input.flags & KDCreatureNode::Dead) &&
                    input.room->IntersectsVisible(asker) && d.LengthSquared() <= radius * radius)
                    expected.insert(input.creature);
            }
            ASSERT_EQ(Gathered(tree.Gather(asker, centre, radius)), expected) << scene << " " << query;
        }
        // The room filter prunes: a room nobody sees from gathers nothing and tests no leaf.
        const RoomSightMask nowhere = RoomSightMask::ForRoom(-1);
        EXPECT_TRUE(tree.Gather(nowhere, {15, 15, 0}, 1000.0f).empty());
        EXPECT_EQ(tree.GetCounters().leavesTested, 0);
    }
}

TEST_F(Crowd, CreaturesAtOneCoordinateAreEachGatheredOnce)
{
    const RoomSightMask room = RoomSightMask::ForRoom(0);
    std::vector<CreatureKDTree::Input> inputs;
    for (int i = 0; i < 50; ++i)
    {
        // One x for all; y repeats in fives, so that the y splits meet ties too.
        Beast& beast = Add({7.0f, static_cast<float>(i / 5), 0.0f});
        inputs.push_back({&beast, beast.GetPositionValue(), KDCreatureNode::Active, &room});
    }
    CreatureKDTree tree;
    tree.Rebuild(inputs);
    EXPECT_EQ(Gathered(tree.Gather(room, {7, 5, 0}, 100.0f)).size(), 50u);
    EXPECT_EQ(tree.GetLeafPoolSize(), 50u);
    EXPECT_EQ(tree.GetBranchPoolSize(), 49u);
    // A rebuild reuses the pooled nodes.
    tree.Rebuild(inputs);
    EXPECT_EQ(tree.GetBranchPoolSize(), 49u);
    EXPECT_EQ(Gathered(tree.Gather(room, {7, 0, 0}, 2.5f)).size(), 15u);

    // One creature with a room: the root is its leaf. None: every gather is empty.
    tree.Rebuild({inputs.front()});
    ASSERT_NE(tree.GetRoot(), nullptr);
    EXPECT_FALSE(tree.GetRoot()->IsBranch());
    tree.Rebuild({{beasts.front().get(), {0, 0, 0}, KDCreatureNode::Active, nullptr}});
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_TRUE(tree.Gather(room, {7, 0, 0}, 100.0f).empty());
}

TEST_F(Crowd, ACreatureMovedAfterTheRebuildIsRemovedFromItsLeaf)
{
    const RoomSightMask room = RoomSightMask::ForRoom(3);
    std::vector<CreatureKDTree::Input> inputs;
    for (int i = 0; i < 40; ++i)
    {
        Beast& beast = Add({static_cast<float>(i % 4), static_cast<float>(i % 7), 0.0f});
        inputs.push_back({&beast, beast.GetPositionValue(), KDCreatureNode::Active, &room});
    }
    CreatureKDTree tree;
    tree.Rebuild(inputs);
    Beast* moved = beasts[17].get();
    moved->SetPosition({500.0f, -500.0f, 0.0f}, true);
    EXPECT_TRUE(tree.Remove(moved));
    // The creature goes away; the tree must hold nothing that still points at it.
    beasts.erase(beasts.begin() + 17);
    const std::set<CCCreature*> found = Gathered(tree.Gather(room, {0, 0, 0}, 1000.0f));
    EXPECT_EQ(found.size(), 39u);
    EXPECT_EQ(found.count(moved), 0u);
    EXPECT_FALSE(tree.Remove(moved));
}

TEST_F(Crowd, TheAreaBuildsItsTreeFromCreaturesWithARoom)
{
    CCArea area(u"field", InvalidObjectId);
    Room roomA(0);
    Room roomB(1);
    Beast& a = Add({1, 1, 0});
    Beast& b = Add({2, 1, 0});
    Beast& dead = Add({3, 1, 0});
    Beast& roomless = Add({4, 1, 0});
    Beast& inactive = Add({5, 1, 0});
    for (Beast* beast : {&a, &b, &dead, &roomless, &inactive})
        area.AddObject(beast->GetId(), false);
    a.SetRoom(&roomA);
    b.SetRoom(&roomB);
    dead.SetRoom(&roomA);
    inactive.SetRoom(&roomA);
    inactive.SetActive(false);
    dead.health = 0;
    area.AIFrameStep();
    // Without a layout a room sees only itself.
    const auto found = Gathered(area.GatherCreaturesInSphere(area.GetRoomMask(0), {0, 0, 0}, 50.0f));
    EXPECT_EQ(found, (std::set<CCCreature*>{&a}));
    EXPECT_EQ(Gathered(area.GatherCreaturesInSphere(area.GetRoomMask(1), {0, 0, 0}, 50.0f)),
              (std::set<CCCreature*>{&b}));
    // Leaving the area takes the creature out until the next rebuild.
    area.RemoveObject(a.GetId());
    EXPECT_TRUE(area.GatherCreaturesInSphere(area.GetRoomMask(0), {0, 0, 0}, 50.0f).empty());
    // The others still stand in the area, which destroys them when it goes.
    for (std::unique_ptr<Beast>& beast : beasts)
    {
        if (beast.get() != &a)
            (void)beast.release();
    }
}
}
