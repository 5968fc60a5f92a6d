// The combat state: the weapon style each pair of hand items gives, which drawn hands count as
// drawn weapons, the sideways stance factor of drawn launchers, and the five attack results kept.
#include "CreatureEventFixture.h"
#include "ItemRulesFake.h"

#include "base/hash/Crc32.h"
#include "world/actions/CGameEffect.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace CombatStateTestLocal
{
using namespace CreatureWorld;

// The tables are declared before the creature and so outlive it: members are destroyed in reverse
// order, and the creature goes while its base item rows can still be read.
struct CombatStates : testing::Test, Fixture
{
    ObjectFakes::TableRules rules;
    CCCreature creature{InvalidObjectId};

    // Base item = 10 x type + slot mask, so that each pair of (type, slots) has its own row.
    CCItem* Hold(int32_t type, uint32_t slots, int32_t slot)
    {
        // Type 2 with slots 0x3 gives row 23, type 6 with slots 0x1 gives row 61. The rows stay
        // apart as long as the slot mask is below 10.
        const auto row = static_cast<uint16_t>(10 * type + static_cast<int32_t>(slots));
        rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"type")}] = type;
        rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"equippableslots")}] = static_cast<int32_t>(slots);
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetBaseItem(row);
        // The equipment owns the item after the move, so the plain pointer has to be taken first.
        CCItem* placed = item.get();
        EXPECT_TRUE(creature.GetEquipment()->PutItem(std::move(item), slot, -1).Succeeded());
        return placed;
    }
};

TEST_F(CombatStates, EveryPairOfHandsGivesItsStyleAndDrawnHands)
{
    struct Hand
    {
        int32_t type; // 0: empty
        uint32_t slots;
    };
    struct Case
    {
        Hand main;
        Hand off;
        int32_t style;
        int32_t kind;
        bool mainHandOnlyDrawn; // AreWeaponsDrawn with the main hand alone drawn
    };
    const Case cases[] = {
        {{2, 0x3}, {0, 0}, 0, 1, true},     // one weapon
        {{2, 0x3}, {3, 0x2}, 1, 1, false},  // weapon and shield: both hands
        {{2, 0x1}, {0, 0}, 2, 3, true},     // two-handed
        {{2, 0x3}, {2, 0x3}, 3, 2, false},  // dual weapons
        {{2, 0x3}, {9, 0x2}, -1, 0, true},  // an off-hand item that is neither
        {{6, 0x1}, {3, 0x2}, -1, 0, true},  // a bow is no style, whatever the off hand
        {{0, 0}, {2, 0x3}, -1, 0, true},    // nothing in the main hand
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.main.type << "/" << c.off.type);
        // A new creature per case starts with empty hands, so no item of the case before can
        // influence the style.
        CCCreature wearer(InvalidObjectId);
        const auto hold = [&](const Hand& hand, int32_t slot) {
            // The lambda returns nothing, which the ASSERT below needs; when it fails it leaves
            // the lambda, not the test, and the case goes on.
            if (hand.type == 0)
                return;
            const auto row = static_cast<uint16_t>(10 * hand.type + static_cast<int32_t>(hand.slots));
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"type")}] = hand.type;
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"equippableslots")}] =
                static_cast<int32_t>(hand.slots);
            auto item = std::make_unique<CCItem>(InvalidObjectId);
            item->SetBaseItem(row);
            ASSERT_TRUE(wearer.GetEquipment()->PutItem(std::move(item), slot, -1).Succeeded());
        };
        hold(c.main, Equipment::MainHand);
        hold(c.off, Equipment::OffHand);
        const WeaponStyle& style = CombatState::ChooseWeaponStyle(*wearer.GetEquipment());
        EXPECT_EQ(style.style, c.style);
        // The creature took the style on when the hands changed.
        CombatState& state = *wearer.GetCombatState();
        EXPECT_EQ(state.GetWeaponStyleId(), c.style);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_FALSE(state.AreWeaponsDrawn());
        // The second argument picks the hand: 1 the main hand, 2 the off hand, 0 both. The calls
        // build on each other: for weapon and shield, 1 alone is not enough, and 2 completes the
        // pair because the main hand is still drawn.
        state.SetWeaponsDrawn(true, 1);
        EXPECT_EQ(state.AreWeaponsDrawn(), c.mainHandOnlyDrawn);
        state.SetWeaponsDrawn(true, 2);
        EXPECT_TRUE(state.AreWeaponsDrawn());
        state.SetWeaponsDrawn(false, 0);
        EXPECT_FALSE(state.IsMainHandDrawn() || state.IsOffHandDrawn());
        state.SetWeaponsDrawn(true, 3); // no hand of that number
        EXPECT_FALSE(state.IsMainHandDrawn() || state.IsOffHandDrawn());
    }
}

TEST_F(CombatStates, OnlyDrawnLaunchersPushTheStanceSideways)
{
    CombatState& state = *creature.GetCombatState();
    const Equipment& equipment = *creature.GetEquipment();
    EXPECT_EQ(state.GetWeaponStanceFactor(equipment), 0.0f) << "nothing drawn, nothing held";
    state.SetWeaponsDrawn(true, 0);
    EXPECT_EQ(state.GetWeaponStanceFactor(equipment), 0.0f) << "drawn, but nothing held";
    CCItem* bow = Hold(6, 0x1, Equipment::MainHand);
    EXPECT_FLOAT_EQ(state.GetWeaponStanceFactor(equipment), 0.35f);
    // The hand is emptied before the next launcher goes in. Nothing is drawn again afterwards, so
    // the factor of 0.5 for type 5 also shows that the drawn hands stay drawn through the swap.
    ASSERT_TRUE(ItemLocation::TakeOut(*bow).Succeeded());
    Hold(5, 0x1, Equipment::MainHand);
    EXPECT_FLOAT_EQ(state.GetWeaponStanceFactor(equipment), 0.5f);
    state.SetWeaponsDrawn(false, 0);
    EXPECT_EQ(state.GetWeaponStanceFactor(equipment), 0.0f);
}

TEST_F(CombatStates, ASixthAttackResultDropsTheFirst)
{
    CombatState state;
    // A null result is ignored and takes up none of the five places.
    state.AddAttackResult(nullptr);
    EXPECT_EQ(state.GetAttackResultCount(), 0u);
    // The ids are noted before the effects are moved into the state, as the first effect can later
    // be asked for by id alone.
    std::vector<int32_t> ids;
    // The round with i = 5 finds five results and pushes out ids[0]. What is left is ids[1] to
    // ids[5], with the oldest of them at index 0.
    for (int32_t i = 0; i < 6; ++i)
    {
        auto effect = std::make_unique<CGameEffect>(4);
        ids.push_back(effect->GetId());
        state.AddAttackResult(std::move(effect));
    }
    EXPECT_EQ(state.GetAttackResultCount(), 5u);
    EXPECT_EQ(state.FindAttackResult(ids[0]), nullptr);
    EXPECT_EQ(state.GetAttackResult(0)->GetId(), ids[1]);
    EXPECT_NE(state.FindAttackResult(ids[5]), nullptr);
}

TEST_F(CombatStates, ATargetThatIsDeadOrGoneIsForgotten)
{
    CombatState state;
    {
        CCCreature target(InvalidObjectId);
        Health health(target);
        state.targetId = target.GetId();
        state.ValidateTarget();
        EXPECT_EQ(state.targetId, target.GetId());
        // Zero health is enough to count as dead; the creature object itself still exists here.
        health.current = 0.0f;
        state.ValidateTarget();
        EXPECT_EQ(state.targetId, InvalidObjectId) << "dead";
        // The state holds an id and no pointer, so it can outlast the target. The id is set once
        // more because the check above cleared it; the end of the block then destroys the
        // creature.
        state.targetId = target.GetId();
    }
    state.ValidateTarget();
    EXPECT_EQ(state.targetId, InvalidObjectId) << "gone";
}
}
