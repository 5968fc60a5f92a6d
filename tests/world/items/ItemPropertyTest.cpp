// Item properties on a creature of a test world with the item tables built here: the effects an
// equipped item puts on its wielder, the on-hit visual, runes and their slots, requirements and
// repair.
#include "tests/support/CreaturePropertyFake.h"
#include "tests/world/objects/ItemRulesFake.h"

#include "base/hash/Crc32.h"
#include "base/objects/CGameObjectArray.h"
#include "script/data/ScriptVarTable.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/SEffectsHolder.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ItemPropertyTestLocal
{
namespace
{
using ObjectFakes::TableRules;

constexpr int32_t PropertyTable = 107;
constexpr int32_t MaterialTypeTable = 89;
constexpr int32_t MaterialTable = 159;
constexpr uint16_t Sword = 3;
constexpr int32_t EffectType = 40;

// The tables are keyed by a hash of the column name, not by its text. A misspelt name therefore
// fills a cell that nothing reads and raises no error, so a test that finds a value missing should
// check the spelling first.
uint32_t Column(const char16_t* name)
{
    return Crc32Wide(name);
}

// Stands in for the game's interface while it lives: the constructor installs it and remembers
// what was installed before, and the destructor puts that back. Sounds are recorded instead of
// played.
struct Interface final : ItemInterfaceServices
{
    Interface() { previous = Install(this); }
    ~Interface() override { Install(previous); }
    void PlaySound(const YDBase::YDString& name, int32_t type) override { sounds.emplace_back(name, type); }
    Inventory* GetPlayerPartyInventory() override { return party; }
    ItemInterfaceServices* previous = nullptr;
    std::vector<std::pair<YDBase::YDString, int32_t>> sounds;
    Inventory* party = nullptr;
};

struct ItemProperties : testing::Test
{
    // A member rather than a base class, and declared first on purpose. Members are built in order
    // and destroyed in reverse, so the object array exists before the wielder is made and is
    // destroyed after the wielder and its items are gone.
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    TableRules rules;
    Interface gui;
    CCCreature wielder{InvalidObjectId};

    ItemProperties()
    {
        // The row counts lie above the ids the tests use: base items 3 and 7, and properties up to
        // 30.
        rules.rows[ItemRules::BaseItemTable] = 10;
        rules.rows[PropertyTable] = 100;
        // The column is a bit mask with one bit for each slot, so this sword fits the main hand
        // and nothing else.
        rules.ints[{ItemRules::BaseItemTable, Sword, Column(u"equippableslots")}] = 1 << Equipment::MainHand;
        gui.party = wielder.GetInventory();
    }

    // A property that puts an effect on the wielder, scaling the named float column.
    void EffectProperty(int32_t id, const char16_t* scaled, int32_t visual = 0)
    {
        // The type decides how an item treats the property: 1 puts an effect on the wielder, 2, as
        // set in OnHitProperty, shows a visual on the item.
        rules.ints[{PropertyTable, id, Column(u"iptype")}] = 1;
        rules.ints[{PropertyTable, id, Column(u"effect")}] = EffectType;
        // The property's own id travels in the effect's first integer, so a test can tell which
        // property an effect came from.
        rules.ints[{PropertyTable, id, Column(u"int0")}] = id;
        rules.floats[{PropertyTable, id, Column(u"float0")}] = 2.0f;
        rules.floats[{PropertyTable, id, Column(u"float1")}] = 0.5f;
        rules.strings[{PropertyTable, id, Column(u"scalingvector")}] = scaled;
        rules.ints[{PropertyTable, id, Column(u"vfx")}] = visual;
    }
    void OnHitProperty(int32_t id, int32_t visual)
    {
        rules.ints[{PropertyTable, id, Column(u"iptype")}] = 2;
        rules.ints[{PropertyTable, id, Column(u"vfx")}] = visual;
    }

    CCItem& Carry(const char16_t* tag, uint16_t baseItem = Sword)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        item->SetBaseItem(baseItem);
        CCItem& placed = *item;
        // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and
        // cannot be used in a function that returns a reference.
        EXPECT_TRUE(wielder.GetInventory()->AddItem(std::move(item)).Succeeded());
        return placed;
    }
    // Rune slots open when the item's integer variable 13 is set.
    static void OpenRuneSlots(CCItem& item)
    {
        // Sets fourteen variables with two-letter names, from "va" at i = 0 to "vn" at i = 13, so
        // the one that opens the slots is among them.
        for (char16_t i = 0; i <= 13; ++i)
        {
            const std::u16string name{u'v', static_cast<char16_t>(u'a' + i)};
            item.GetVariables().SetInt(ScriptVarTable::Name(YDBase::YDString(name.c_str())), 1, true, false);
        }
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run.
    void Equip(CCItem& item) { ASSERT_TRUE(wielder.EquipItem(item, Equipment::MainHand, -1)); }

    // The lasting effects on the holder, by type, with their creator.
    static std::vector<const CGameEffect*> Effects(SEffectsHolder& holder, int32_t type)
    {
        std::vector<const CGameEffect*> out;
        EffectList* list = holder.GetEffectList();
        // An object without an effect list gives an empty result. Effects marked invalid are left
        // out, so an effect that has been taken back no longer counts even while it is still in
        // the list.
        for (int32_t i = 0; list && i < list->Count(); ++i)
            if (const CGameEffect* effect = list->At(i); effect->GetType() == type && !effect->IsMarkedInvalid())
                out.push_back(effect);
        return out;
    }
};

TEST_F(ItemProperties, AnAddedIdStaysUniqueAndKeepsItsFirstPower)
{
    CCItem& item = Carry(u"blade");
    EXPECT_TRUE(item.AddProperty(5, 2));
    // A second add under the same id is refused outright: it neither makes a second entry nor
    // raises the power from 2 to 9.
    EXPECT_FALSE(item.AddProperty(5, 9));
    ASSERT_EQ(item.GetProperties().size(), 1u);
    EXPECT_EQ(item.GetProperties()[0].power, 2);
    EXPECT_TRUE(item.HasProperty(5));
    // Removing an id the item does not have is allowed and leaves property 5 in place.
    item.RemoveProperty(7);
    item.RemoveProperty(5);
    EXPECT_FALSE(item.HasProperty(5));
}

TEST_F(ItemProperties, EquippingAppliesEachEffectScaledByThePowerAndUnequippingTakesItBack)
{
    struct Case
    {
        const char16_t* scaled;
        float float0;
        float float1;
    };
    // The power is 3 and the columns start at 2.0 and 0.5. Naming Float1 gives 0.5 * 3 = 1.5, and
    // FLOAT0 gives 2.0 * 3 = 6.0, whatever the case of the letters. Int0 is not a float column, so
    // both values stay as they are.
    const Case cases[] = {
        {u"Float1", 2.0f, 1.5f},
        {u"FLOAT0", 6.0f, 0.5f},
        {u"Int0", 2.0f, 0.5f},
    };
    int32_t id = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(id);
        EffectProperty(++id, c.scaled, 77);
        CCItem& item = Carry(u"blade");
        item.AddProperty(id, 3);
        Equip(item);
        const std::vector<const CGameEffect*> applied = Effects(wielder, EffectType);
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0]->GetCreatorId(), item.GetId());
        EXPECT_EQ(applied[0]->GetDurationType(), 4);
        EXPECT_EQ(applied[0]->GetInt(0), id);
        EXPECT_FLOAT_EQ(applied[0]->GetFloat(0), c.float0);
        EXPECT_FLOAT_EQ(applied[0]->GetFloat(1), c.float1);
        // The property remembers the id of the effect it put on the wielder. Once the item is
        // taken off there is no such effect, and the id goes back to -1.
        EXPECT_EQ(item.GetProperties()[0].effectId, applied[0]->GetId());
        // The property's visual stands on the item, naming the property.
        const std::vector<const CGameEffect*> visuals = Effects(item, 4);
        ASSERT_EQ(visuals.size(), 1u);
        EXPECT_EQ(visuals[0]->GetAbilityId(), id);
        EXPECT_EQ(visuals[0]->GetInt(0), 77);

        ASSERT_TRUE(wielder.MoveItemToBackpack(item).Succeeded());
        EXPECT_TRUE(Effects(wielder, EffectType).empty());
        EXPECT_TRUE(Effects(item, 4).empty());
        EXPECT_EQ(item.GetProperties()[0].effectId, -1);
    }
}

TEST_F(ItemProperties, TheStrongestOnHitVisualShowsAndTheLaterOfEqualsWins)
{
    OnHitProperty(21, 201);
    OnHitProperty(22, 202);
    struct Case
    {
        int32_t firstPower;
        int32_t secondPower;
        int32_t shown;
    };
    // Powers 2 and 5 show property 22, and 5 and 2 show 21, so strength decides and not the order.
    // At 4 against 4 the property added later, 22, is shown.
    const Case cases[] = {{2, 5, 22}, {5, 2, 21}, {4, 4, 22}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.firstPower * 10 + c.secondPower);
        CCItem& item = Carry(u"blade");
        item.AddProperty(21, c.firstPower);
        item.AddProperty(22, c.secondPower);
        Equip(item);
        EXPECT_EQ(item.GetActiveOnHitProperty(), c.shown);
        const std::vector<const CGameEffect*> visuals = Effects(item, 4);
        ASSERT_EQ(visuals.size(), 1u) << "one on-hit visual at a time";
        EXPECT_EQ(visuals[0]->GetAbilityId(), c.shown);
        ASSERT_TRUE(wielder.MoveItemToBackpack(item).Succeeded());
        EXPECT_EQ(item.GetActiveOnHitProperty(), CCItem::NoOnHitProperty);
        EXPECT_TRUE(Effects(item, 4).empty());
    }
    // A wielder whose combat state suppresses them shows none.
    wielder.GetCombatState()->suppressesOnHitVisuals = true;
    CCItem& hidden = Carry(u"hidden");
    hidden.AddProperty(21, 3);
    Equip(hidden);
    EXPECT_TRUE(Effects(hidden, 4).empty());
    EXPECT_EQ(hidden.GetActiveOnHitProperty(), CCItem::NoOnHitProperty);
    ASSERT_TRUE(wielder.MoveItemToBackpack(hidden).Succeeded());
    // Switched back so that in the last case only the base item's rule can be the reason for a
    // missing visual.
    wielder.GetCombatState()->suppressesOnHitVisuals = false;
    // The base item that suppresses on-hit visuals shows none.
    rules.ints[{ItemRules::BaseItemTable, Sword, BaseItemColumn::SuppressOnHitVisual}] = 1;
    CCItem& plain = Carry(u"plain");
    plain.AddProperty(21, 3);
    Equip(plain);
    EXPECT_TRUE(Effects(plain, 4).empty());
}

TEST_F(ItemProperties, ARunesEffectsNameTheHostAndGoWithIt)
{
    EffectProperty(30, u"Float0");
    rules.ints[{ItemRules::BaseItemTable, Sword, Column(u"runecount")}] = 2;
    CCItem& host = Carry(u"blade");
    OpenRuneSlots(host);
    CCItem& rune = Carry(u"rune", 7);
    rune.AddProperty(30, 2);
    rune.SetBaseCost(40);
    rune.ComputeCost();
    ASSERT_TRUE(host.AttachRune(rune.GetId(), 1));
    EXPECT_EQ(rune.GetLocation(), nullptr) << "the host holds the rune";
    // The host has been given no cost of its own, so the 40 is the rune's. The same figure falls
    // to 0 once the rune is detached.
    EXPECT_EQ(host.GetCost(), 40);
    // The flag says whether runes are counted. Property 30 sits on the rune alone, so the sum is 2
    // with runes and 0 without.
    EXPECT_EQ(host.SumPropertyPower(30, true), 2);
    EXPECT_EQ(host.SumPropertyPower(30, false), 0);

    Equip(host);
    const std::vector<const CGameEffect*> applied = Effects(wielder, EffectType);
    ASSERT_EQ(applied.size(), 1u);
    // The effect comes from the rune's property but names the host as its creator, so it belongs
    // to the item that is worn and goes when that item is taken off.
    EXPECT_EQ(applied[0]->GetCreatorId(), host.GetId());
    ASSERT_TRUE(wielder.MoveItemToBackpack(host).Succeeded());
    EXPECT_TRUE(Effects(wielder, EffectType).empty());

    // Detached, the rune goes to the party's inventory and the host's cost drops.
    ASSERT_TRUE(host.DetachRune(1));
    EXPECT_EQ(rune.GetLocation(), wielder.GetInventory());
    EXPECT_EQ(host.GetCost(), 0);
    // The slot is empty by now, and detaching from an empty slot reports failure.
    EXPECT_FALSE(host.DetachRune(1));
}

TEST_F(ItemProperties, ARuneThatIsOrHoldsTheHostIsRefused)
{
    rules.ints[{ItemRules::BaseItemTable, Sword, Column(u"runecount")}] = 2;
    CCItem& outer = Carry(u"outer");
    CCItem& inner = Carry(u"inner");
    OpenRuneSlots(outer);
    OpenRuneSlots(inner);
    inner.AddProperty(9, 4);
    EXPECT_FALSE(outer.AttachRune(outer.GetId(), 0)) << "the item itself";
    ASSERT_TRUE(outer.AttachRune(inner.GetId(), 0));
    // The outer item already holds the inner one. Accepting this would close a circle, and a walk
    // that follows runes into runes would never come to an end.
    EXPECT_FALSE(inner.AttachRune(outer.GetId(), 0)) << "an item that holds the host";
    EXPECT_EQ(inner.GetRune(0), InvalidObjectId);
    EXPECT_EQ(outer.GetLocation(), wielder.GetInventory()) << "the refused rune stays where it was";
    // The walks over the runes end.
    EXPECT_EQ(outer.SumPropertyPower(9, true), 4);
    std::vector<int32_t> ids;
    outer.CollectPropertyIds(ids, true);
    EXPECT_EQ(ids, std::vector<int32_t>{9});
    outer.ComputeCost();
}

TEST_F(ItemProperties, RuneSlotsFollowTheVariableTheBaseItemAndTheMaterial)
{
    rules.ints[{ItemRules::BaseItemTable, Sword, Column(u"runecount")}] = 1;
    // The item's material leads to the rune count in two steps: type 4 names material 40, and the
    // row of material 40 holds the count.
    rules.ints[{MaterialTypeTable, 4, Column(u"material")}] = 40;
    rules.ints[{MaterialTypeTable, 5, Column(u"material")}] = 50;
    rules.ints[{MaterialTable, 40, Column(u"runecount")}] = 2;
    rules.ints[{MaterialTable, 50, Column(u"runecount")}] = 9;
    CCItem& item = Carry(u"blade");
    item.SetMaterial(4);
    EXPECT_EQ(item.GetRuneSlotCount(), 0) << "variable 13 is not set";
    OpenRuneSlots(item);
    // One slot from the base item and two from the material make three. With material 5 the sum
    // would be 1 + 9 = 10, which is cut to five.
    EXPECT_EQ(item.GetRuneSlotCount(), 3);
    item.SetMaterial(5);
    EXPECT_EQ(item.GetRuneSlotCount(), 5) << "never above five";
    // Slots count from 0, so with five of them index 4 is the last and 5 is out of range.
    EXPECT_FALSE(item.AttachRune(Carry(u"late").GetId(), 5));

    // From three slots to one: the runes of slots 1 and 2 go.
    item.SetMaterial(4);
    std::vector<ObjectId> runes;
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        CCItem& rune = Carry(u"rune", 7);
        runes.push_back(rune.GetId());
        ASSERT_TRUE(item.AttachRune(rune.GetId(), slot));
    }
    // Type 0 has no entry in the table, so only the base item's single slot remains. Unlike a
    // detached rune, which goes to the party's inventory, the runes of the lost slots are deleted.
    item.SetMaterial(0);
    EXPECT_EQ(item.GetRuneSlotCount(), 1);
    EXPECT_EQ(item.GetRuneSlots(), std::vector<ObjectId>{runes[0]});
    EXPECT_NE(CCItem::Find(runes[0]), nullptr);
    EXPECT_EQ(CCItem::Find(runes[1]), nullptr);
    EXPECT_EQ(CCItem::Find(runes[2]), nullptr);
}

TEST_F(ItemProperties, RequirementsComeFromTheBaseItemAndTheMaterial)
{
    rules.ints[{ItemRules::BaseItemTable, Sword, Column(u"reqprop1")}] = 1;
    rules.floats[{ItemRules::BaseItemTable, Sword, Column(u"reqprop1val")}] = 12.0f;
    rules.ints[{ItemRules::BaseItemTable, Sword, Column(u"reqprop2")}] = 3;
    rules.floats[{ItemRules::BaseItemTable, Sword, Column(u"reqprop2val")}] = 5.0f;
    rules.ints[{MaterialTypeTable, 4, Column(u"material")}] = 40;
    rules.floats[{MaterialTable, 40, Column(u"reqprop1mod")}] = 2.0f;
    CCItem& item = Carry(u"blade");
    item.SetMaterial(4);
    EXPECT_EQ(item.GetRequirementCount(), 2);
    int32_t property = -1;
    float value = -1.0f;
    EXPECT_TRUE(item.GetRequirement(1, property, value, nullptr));
    EXPECT_EQ(property, 3);
    // The second requirement is 5 + 2 = 7, although the modifier stands in a column named for the
    // first.
    EXPECT_FLOAT_EQ(value, 7.0f) << "the material's modifier counts for both";
    EXPECT_FALSE(item.GetRequirement(2, property, value, nullptr));
    // An index past the end also resets the property to 0, so the 3 from the call before does not
    // linger.
    EXPECT_EQ(property, 0);

    // Dexterity stands in for strength only for a wielder who knows ability 17023.
    CCCreatureStats& stats = *wielder.GetStats();
    // Strength is 10 and dexterity 14, so dexterity would be the better choice. The wielder has
    // not been given the ability, so the requirement stays on property 1, with 12 + 2 = 14 as its
    // value.
    QmTest::PlaceProperty(stats.GetProperties(), 1, 2, 10.0f, 10.0f);
    QmTest::PlaceProperty(stats.GetProperties(), 4, 2, 14.0f, 14.0f);
    EXPECT_TRUE(item.GetRequirement(0, property, value, &wielder));
    EXPECT_EQ(property, 1);
    EXPECT_FLOAT_EQ(value, 14.0f);
    EXPECT_EQ(Carry(u"plain", 7).GetRequirementCount(), 0);
}

TEST_F(ItemProperties, RepairClearsTheDamageEvenWhileEquipped)
{
    CCItem& item = Carry(u"blade");
    item.SetDamaged(1);
    // Damaged, it could not be put on: it is worn as a save brings it back.
    item.SetWielderId(wielder.GetId());
    item.SetDamaged(0);
    EXPECT_EQ(item.GetDamaged(), 1) << "the wielder's side keeps the damage";
    // Repair gets past the rule that made the plain SetDamaged(0) above have no effect.
    EXPECT_TRUE(item.Repair());
    EXPECT_EQ(item.GetDamaged(), 0);
    // Exactly one sound for the whole test, so the ignored attempt to clear the damage adds none
    // to the one expected of the repair.
    ASSERT_EQ(gui.sounds.size(), 1u);
    EXPECT_EQ(gui.sounds[0], std::make_pair(YDBase::YDString(u"Click"), 77));
}
}
}
