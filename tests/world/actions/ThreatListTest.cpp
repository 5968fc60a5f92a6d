// The threat list over creatures standing at chosen places: who enters a full list, the floor at
// 0, the nearness bonus measured along the ground, entries that are no creature, reads outside the
// list and values that are not numbers. No case relies on the order of equal totals.

#include "tests/world/objects/ObjectTransformFakes.h"

#include "base/objects/CGameObjectArray.h"
#include "world/actions/ThreatList.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
struct Enemy final : CCCreature
{
    explicit Enemy(const Math::Vector3f& at) : CCCreature(InvalidObjectId) { SetPosition(at, true); }
};

// The registry that gives the creatures their ids.
class ThreatLists : public ::testing::Test
{
protected:
    void SetUp() override { CGameObjectArray::Create(); }
    void TearDown() override { CGameObjectArray::Destroy(); }
};

// Ids that name nothing in the registry: the list holds them all the same.
constexpr ObjectId Nobody = 0x7F000000u;

std::vector<float> Totals(const ThreatList& list)
{
    std::vector<float> totals;
    for (int32_t i = 0; i < list.GetSize(); ++i)
        totals.push_back(list.GetTotalAt(i));
    return totals;
}

// Five enemies with totals 50, 40, 30, 20 and 10.
ThreatList FullList()
{
    ThreatList list;
    for (int32_t i = 1; i <= ThreatList::Capacity; ++i)
        list.AddThreat(Nobody + static_cast<ObjectId>(i), 10.0f * static_cast<float>(i));
    return list;
}
}

TEST_F(ThreatLists, ASixthEnemyEntersOnlyWithAtLeastTheLowestTotal)
{
    ThreatList below = FullList();
    below.AddThreat(Nobody + 6, 9.5f);
    EXPECT_EQ(below.GetSize(), 5);
    EXPECT_EQ(below.IndexOf(Nobody + 6), -1) << "below the lowest total nothing changes";
    EXPECT_EQ(Totals(below), (std::vector<float>{50, 40, 30, 20, 10}));

    // Equal to the lowest: it enters, and one of the two tied entries drops off the end.
    ThreatList equal = FullList();
    equal.AddThreat(Nobody + 6, 10.0f);
    EXPECT_EQ(equal.GetSize(), 5);
    EXPECT_EQ(Totals(equal), (std::vector<float>{50, 40, 30, 20, 10}));
    EXPECT_NE(equal.IndexOf(Nobody + 6) == -1, equal.IndexOf(Nobody + 1) == -1) << "exactly one of the tied pair stays";

    ThreatList above = FullList();
    above.AddThreat(Nobody + 6, 35.0f);
    EXPECT_EQ(Totals(above), (std::vector<float>{50, 40, 35, 30, 20}));
    EXPECT_EQ(above.GetObjectIdAt(2), Nobody + 6);
    EXPECT_EQ(above.IndexOf(Nobody + 1), -1) << "the lowest ranked went";

    // A listed enemy's addition is no newcomer: it may rise past the others in a full list.
    above.AddThreat(Nobody + 2, 100.0f);
    EXPECT_EQ(above.GetObjectIdAt(0), Nobody + 2);
    EXPECT_EQ(above.GetSize(), 5);
}

TEST_F(ThreatLists, ThreatNeverGoesBelowZeroAndBadNumbersCountAsNothing)
{
    ThreatList list;
    list.AddThreat(Nobody + 1, -5.0f);
    ASSERT_EQ(list.GetSize(), 1) << "a negative amount still enters";
    EXPECT_EQ(list.GetTotalAt(0), 0.0f);
    list.AddThreat(Nobody + 1, 8.0f);
    list.AddThreat(Nobody + 1, -3.0f);
    EXPECT_EQ(list.GetTotalOf(Nobody + 1), 5.0f);
    list.AddThreat(Nobody + 1, -30.0f);
    EXPECT_EQ(list.GetTotalOf(Nobody + 1), 0.0f);

    list.AddThreat(Nobody + 2, 4.0f);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()})
    {
        list.AddThreat(Nobody + 2, bad);
        list.AddThreat(Nobody + 3, bad);
        list.Update(bad, Math::Vector3f(0, 0, 0));
        EXPECT_EQ(list.GetTotalOf(Nobody + 2), 4.0f) << bad;
        EXPECT_EQ(list.GetTotalOf(Nobody + 3), 0.0f) << bad;
        EXPECT_EQ(list.GetObjectIdAt(0), Nobody + 2) << "the ranking still holds after " << bad;
    }

    // The per-frame change applies to every entry and floors there too.
    list.Update(-1.5f, Math::Vector3f(0, 0, 0));
    EXPECT_EQ(list.GetTotalOf(Nobody + 2), 2.5f);
    EXPECT_EQ(list.GetTotalOf(Nobody + 1), 0.0f);
}

TEST_F(ThreatLists, NearEnemiesGetABonusMeasuredAlongTheGround)
{
    const Math::Vector3f owner(100.0f, 200.0f, 10.0f);
    struct Case
    {
        Math::Vector3f offset;
        float bonus;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, 100.0f},     // on the owner's spot
        {{0, 0, 25}, 100.0f},    // straight above counts as distance 0
        {{30, 0, 0}, 50.0f},     // half the range
        {{18, -24, -8}, 50.0f},  // 30 along the ground, lower down
        {{0, 60, 0}, 0.0f},      // at the range: none
        {{-70, 0, 0}, 0.0f},     // beyond it
    };
    std::vector<std::unique_ptr<Enemy>> enemies;
    ThreatList list;
    for (const Case& c : cases)
    {
        enemies.push_back(std::make_unique<Enemy>(Math::Vector3f(owner.x + c.offset.x, owner.y + c.offset.y,
                                                                 owner.z + c.offset.z)));
        list.AddThreat(enemies.back()->GetId(), 1.0f);
        if (list.GetSize() == ThreatList::Capacity)
            break;
    }
    // The sixth case in a list of its own.
    ThreatList far;
    enemies.push_back(std::make_unique<Enemy>(Math::Vector3f(owner.x + cases[5].offset.x, owner.y, owner.z)));
    far.AddThreat(enemies.back()->GetId(), 1.0f);

    list.Update(0.0f, owner);
    far.Update(0.0f, owner);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const ThreatList& in = i < 5 ? list : far;
        const ObjectId id = enemies[i]->GetId();
        const ThreatEntry& entry = in.GetEntry(in.IndexOf(id));
        EXPECT_EQ(entry.objectId, id) << i;
        EXPECT_NEAR(entry.proximityBonus, cases[i].bonus, 1e-4f) << i;
        EXPECT_NEAR(in.GetTotalOf(id), 1.0f + cases[i].bonus, 1e-4f) << i;
    }
    EXPECT_EQ(list.GetTotalAt(0), list.GetTotalAt(1)) << "the two at distance 0 lead";

    // Once the enemy walks off, the next update takes the bonus away; the threat stays.
    const ObjectId nearest = list.GetObjectIdAt(0);
    CCCreature::Find(nearest)->SetPosition(Math::Vector3f(owner.x + 500.0f, owner.y, owner.z), true);
    list.Update(0.0f, owner);
    EXPECT_EQ(list.GetTotalOf(nearest), 1.0f);
}

TEST_F(ThreatLists, EntriesThatAreNoCreatureKeepOnlyTheirThreat)
{
    ObjectFakes::Placed chest;
    chest.SetPosition(Math::Vector3f(0, 0, 0), true);
    ThreatList list;
    list.AddThreat(chest.GetId(), 3.0f);
    list.AddThreat(Nobody, 2.0f);
    list.Update(0.0f, Math::Vector3f(0, 0, 0));
    EXPECT_EQ(list.GetTotalOf(chest.GetId()), 3.0f) << "a placeable on the owner's spot is no near enemy";
    EXPECT_EQ(list.GetTotalOf(Nobody), 2.0f);
}

TEST_F(ThreatLists, ReadsOutsideTheListAndRemovals)
{
    ThreatList list = FullList();
    for (const int32_t index : {-1, 5, 99})
    {
        EXPECT_EQ(&list.GetEntry(index), &ThreatList::EmptyEntry()) << index;
        EXPECT_EQ(list.GetObjectIdAt(index), InvalidObjectId) << index;
        EXPECT_EQ(list.GetTotalAt(index), 0.0f) << index;
    }
    EXPECT_EQ(ThreatList::EmptyEntry().objectId, InvalidObjectId);
    EXPECT_EQ(list.IndexOf(Nobody + 40), -1);
    EXPECT_EQ(list.GetTotalOf(Nobody + 40), 0.0f) << "an unknown id ranks 0, not -1";

    list.Remove(Nobody + 40);
    list.RemoveAt(-1);
    list.RemoveAt(5);
    EXPECT_EQ(list.GetSize(), 5) << "what is not there is ignored";
    list.Remove(Nobody + 4);
    list.RemoveAt(0);
    EXPECT_EQ(Totals(list), (std::vector<float>{30, 20, 10})) << "the rest keep their order";
    list.Clear();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.GetObjectIdAt(0), InvalidObjectId);
}
