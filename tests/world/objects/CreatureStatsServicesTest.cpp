// The default creature stats services where they act on the creature's own data: quick-slot
// assignment and modal abilities; and the stats' own property writes.

#include "ObjectTransformFakes.h"

#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include "tests/support/CreaturePropertyFake.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace CreatureStatsServicesTestLocal
{
namespace
{
// The defaults, with the ability types of the rules table given by the test.
struct Rules final : CreatureStatsServices
{
    bool GetAbilityType(int32_t ability, int32_t& type) override
    {
        const auto found = types.find(ability);
        if (found == types.end())
            return false;
        type = found->second;
        return true;
    }
    std::map<int32_t, int32_t> types{{10, 1}, {11, 2}, {30, 3}};
};

std::map<int32_t, uint32_t> Bar(const AbilitySet& set)
{
    std::map<int32_t, uint32_t> bar;
    for (const auto& [slot, entry] : set.GetSlotSet(set.GetCurrentSlotSet()))
        bar[slot] = entry->abilityId;
    return bar;
}

struct StatsServicesTest : testing::Test
{
    ObjectFakes::World world;
    CCCreature creature{InvalidObjectId};
    Rules rules;
    CCCreatureStats& stats = *creature.GetStats();
};
}

TEST_F(StatsServicesTest, QuickSlotAssignment)
{
    struct Case
    {
        std::map<int32_t, uint32_t> before;
        int32_t slot;
        int32_t ability;
        const char16_t* item;
        std::map<int32_t, uint32_t> after;
    };
    const Case cases[] = {
        {{}, 2, 10, u"", {{2, 10}}},
        {{{2, 10}}, 2, 11, u"", {{2, 11}}},                 // replaces what was there
        {{}, 2, 30, u"", {}},                               // skills stay off the bar
        {{}, 49, 11, u"", {{49, 11}}},
        {{}, 50, 11, u"", {}},                              // past the bar
        {{{1, 10}, {2, 11}}, -1, 10, u"", {{1, 10}, {2, 11}}}, // already on the bar
        {{{1, 10}, {2, 11}}, -1, 99, u"", {{0, 99}, {1, 10}, {2, 11}}},
        {{}, 4, 10, u"no_such_item", {}},                   // the item is not the creature's
    };
    for (const Case& c : cases)
    {
        AbilitySet& set = stats.GetAbilitySet();
        for (int32_t slot = 0; slot < AbilitySet::QuickSlotCount; ++slot)
            set.ClearQuickSlot(slot);
        for (const auto& [slot, ability] : c.before)
            set.SetEntry(slot, ability, YDBase::YDString(), YDBase::YDString());
        rules.AssignQuickSlot(stats, c.slot, c.ability, YDBase::YDString(c.item));
        EXPECT_EQ(Bar(set), c.after) << c.slot << " " << c.ability;
    }
}

TEST_F(StatsServicesTest, ModalAbilitiesAndPropertyWrites)
{
    rules.SetModalAbility(stats, 5, true);
    rules.SetModalAbility(stats, 5, true);
    rules.SetModalAbility(stats, 6, true);
    rules.SetModalAbility(stats, 7, false);
    EXPECT_EQ(stats.GetActiveAbilities(), (std::vector<int32_t>{5, 6}));
    rules.SetModalAbility(stats, 5, false);
    EXPECT_EQ(stats.GetActiveAbilities(), (std::vector<int32_t>{6}));

    QmTest::CreaturePropertyFake& stock =
        QmTest::PlaceProperty(stats.GetProperties(), 8, CreaturePropertyKind::Depletable, 10.0f, 4.0f);
    EXPECT_TRUE(stats.SetPropertyBase(8, 15.0f, true));
    EXPECT_TRUE(stats.AddPropertyCurrent(8, 2.5f, true));
    EXPECT_EQ(stock.base, 15.0f);
    EXPECT_EQ(stock.current, 6.5f);
    EXPECT_TRUE(stats.IsDirty());
    stats.SetDirty(false);
    EXPECT_FALSE(stats.SetPropertyBase(3, 1.0f, true));
    EXPECT_FALSE(stats.AddPropertyCurrent(3, 1.0f, true));
    EXPECT_FALSE(stats.IsDirty()) << "a missing property is left alone";
}
}
