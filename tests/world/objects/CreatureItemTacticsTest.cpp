// A creature's tactics helpers, its side of locks and containers, and an appearance dressed in the
// equipment of a ".utc" template whose items come from ".uti" templates.
#include "CreatureEventFixture.h"
#include "world/objects/creature/Appearance.h"
#include "ItemContainerFake.h"

#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "script/data/CDataArrays.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemRules.h"

#include <gtest/gtest.h>

#include <string>

namespace CreatureItemTacticsTestLocal
{
namespace
{
using namespace CreatureWorld;

// Key under which the tests seed an ability's type into the rules. SetItemAbilityTarget has to
// look the type up under this same key, or rows 300 and 301 would read as having no type.
constexpr uint32_t AbilityTypeColumn = 0xe1a8f4eau;

// Fixture is a base class, so it is fully built before the creature member is initialised and is
// destroyed after it.
struct CreatureItemTactics : testing::Test, Fixture
{
    std::unique_ptr<CCCreature> creature = MakeCreature(nullptr);

    // A failed ASSERT_TRUE here returns from this helper only; the calling test is marked as
    // failed but carries on.
    void GiveItem(const char16_t* tag)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        ASSERT_TRUE(creature->GetInventory()->AddItem(std::move(item)).Succeeded());
    }
};

using Chest = ObjectFakes::Container;
}

TEST_F(CreatureItemTactics, TheAttackTargetIsTakenOnlyWhenTheEventNamesOne)
{
    // Held by reference, so the checks below see what each later SetAttackTargetFromEvent call did
    // to the creature's own record.
    AttackRecord& record = creature->GetCurrentAttackRecord();
    CDataArrays empty;
    creature->SetAttackTargetFromEvent(empty);
    CDataArrays none;
    // Index 0 names the target and index 1 the value stored beside it. With no object at index 0
    // the 77 must be dropped too, so the value stays at -1.
    none.SetObjectId(0, InvalidObjectId);
    none.SetObjectId(1, 77);
    creature->SetAttackTargetFromEvent(none);
    EXPECT_EQ(record.targetId, InvalidObjectId);
    EXPECT_EQ(record.value, -1);

    CDataArrays attack;
    attack.SetObjectId(0, 42);
    attack.SetObjectId(1, 77);
    creature->SetAttackTargetFromEvent(attack);
    EXPECT_EQ(record.targetId, 42u);
    EXPECT_EQ(record.value, 77);
}

TEST_F(CreatureItemTactics, OnlyTargetedItemAbilitiesTakeATargetFromTheEvent)
{
    creatures.rules.ints[{ItemRules::AbilityTable, 300, AbilityTypeColumn}] = 4;
    creatures.rules.ints[{ItemRules::AbilityTable, 301, AbilityTypeColumn}] = 2;
    CDataArrays data;
    // Index 1 is skipped on purpose and nothing lies past index 2, which lets the last case below
    // ask for an index the data lacks.
    data.SetObjectId(0, 10);
    data.SetObjectId(2, 12);

    struct Case
    {
        uint32_t ability;
        int32_t presetType;
        uint32_t index;
        bool result;
        ObjectId target;
    };
    // A presetType of 0 means the type is read from the table; another value replaces it, even for
    // the worse. Ability 300 has type 4 in the table, yet with a preset of 3 it is refused
    // although index 0 holds object 10. The last case shows that a true result does not promise a
    // valid target.
    const Case cases[] = {
        {300, 0, 2, true, 12},               // type 4 from the table
        {301, 0, 2, false, InvalidObjectId}, // another type clears the target
        {301, 4, 0, true, 10},               // a passed type stands in for the table's
        {300, 3, 0, false, InvalidObjectId},
        {999, 0, 0, false, InvalidObjectId}, // no row: no type
        {300, 0, 5, true, InvalidObjectId},  // an index the data lacks reads as no object
    };
    for (const Case& c : cases)
    {
        // Reset for each case to a value that is neither 10 nor 12, so a refused call that merely
        // left the target alone would be caught: refusal must overwrite it with InvalidObjectId.
        ObjectId target = 1234;
        EXPECT_EQ(creature->SetItemAbilityTarget(data, c.ability, target, c.index, c.presetType), c.result)
            << "ability " << c.ability << " type " << c.presetType;
        EXPECT_EQ(target, c.target) << "ability " << c.ability << " type " << c.presetType;
    }
}

TEST_F(CreatureItemTactics, LockedLocksOpenWithTheirKeyAndOpenLocksAlways)
{
    // Must come before the loop, since the third case opens only because the creature carries this
    // tag.
    GiveItem(u"crypt_key");
    using Lock = CCCreature::LockRequirements;
    struct Case
    {
        Lock lock;
        bool opens;
    };
    // States 0 and 2 open although the creature lacks the named key or none is named. State 3
    // needs the key: crypt_key opens it even with 50000 as the third value, while other_key fails
    // even with 0.
    const Case cases[] = {
        {{0, true, 50000, YDBase::YDString(u"other_key")}, true},
        {{2, true, 50000, YDBase::YDString()}, true},
        {{3, true, 50000, YDBase::YDString(u"crypt_key")}, true},
        {{3, true, 0, YDBase::YDString(u"other_key")}, false},
        // Pickable, but the creature cannot pick locks.
        {{3, false, 5, YDBase::YDString(u"other_key")}, false},
        // No key named: an item without a tag is no key.
        {{3, true, 0, YDBase::YDString()}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creature->CanUnlock(c.lock), c.opens)
            << "state " << c.lock.lockState << " key " << ObjectFakes::Narrow(c.lock.keyTag);

    // Added only after the loop. Now an item's empty tag equals the lock's empty key name, so a
    // plain comparison of tags would match; the lock must still stay shut.
    GiveItem(u"");
    EXPECT_FALSE(creature->CanUnlock(Lock{3, true, 0, YDBase::YDString()}));
}

TEST_F(CreatureItemTactics, ObjectsThatAreNoPlaceableAnswerNo)
{
    Chest chest;
    Chest notAPlaceable(GameObjectType::Item);
    // No object answers as a placeable with a lock yet, so none is reported as unlockable.
    EXPECT_FALSE(creature->CanUnlock(static_cast<CGameObject*>(nullptr)));
    EXPECT_FALSE(creature->CanUnlock(&chest));

    // The same chest is asked before and after an item goes in, so the change of answer can only
    // come from its contents.
    EXPECT_TRUE(CCCreature::IsPlaceableInventoryEmpty(&chest));
    ASSERT_TRUE(chest.contents.AddItem(std::make_unique<CCItem>(InvalidObjectId)).Succeeded());
    EXPECT_FALSE(CCCreature::IsPlaceableInventoryEmpty(&chest));

    // This container holds nothing either; only its type differs from the chest. False therefore
    // means "holds something" or "is no placeable", null included, and a caller cannot tell which.
    EXPECT_FALSE(CCCreature::IsPlaceableInventoryEmpty(&notAPlaceable));
    EXPECT_FALSE(CCCreature::IsPlaceableInventoryEmpty(creature.get()));
    EXPECT_FALSE(CCCreature::IsPlaceableInventoryEmpty(nullptr));
}

// --- template equipment into an appearance -----------------------------------------------------

namespace
{
// Writes templates into a script folder, where the code under test finds them by name without the
// extension: "knight" loads knight.utc.
struct TemplateAppearance : testing::Test, Fixture
{
    QmTest::ScriptFolder folder;

    void Add(const std::string& name, const char* kind, const Gff32Test::Builder& builder)
    {
        // The string is built from an iterator range, so zero bytes inside the binary file are
        // kept rather than ending it early.
        const std::vector<uint8_t> bytes = builder.Write(kind);
        folder.Add(name, std::string(bytes.begin(), bytes.end()));
    }
    void AddItem(const std::string& name, int32_t baseItem, uint8_t variation, int32_t material)
    {
        Gff32Test::Builder gff;
        // Besides the template file, the base item gets a stack size row in the rules, so each
        // call sets up both halves of an item.
        creatures.rules.ints[{ItemRules::BaseItemTable, baseItem, BaseItemColumn::StackSize}] = 1;
        gff.Word(0, "BaseItem", GFF32::TypeINT, static_cast<uint32_t>(baseItem));
        gff.Word(0, "ModelVariation", GFF32::TypeBYTE, variation);
        gff.Word(0, "Material", GFF32::TypeINT, static_cast<uint32_t>(material));
        Add(name + ".uti", "UTI ", gff);
    }
    // One equipment entry of a template: its slot, weapon set (-1: none written) and item.
    static uint32_t Entry(Gff32Test::Builder& gff, int32_t slot, int32_t set, const char* item)
    {
        // The slot is carried by the struct itself, not by a named field. The entry joins the
        // equipment only once the caller puts the returned index into the list.
        const uint32_t entry = gff.AddStruct(static_cast<uint32_t>(slot));
        if (set >= 0)
            gff.Word(entry, "SetNumber", GFF32::TypeINT, static_cast<uint32_t>(set));
        gff.ResRef(entry, "TemplateResRef", item);
        return entry;
    }
};
}

TEST_F(TemplateAppearance, EquipmentDressesThePartsOfItsSlotsButNotTheSecondWeaponSet)
{
    AddItem("plate", 20, 3, 7);
    AddItem("sword", 5, 2, 9);
    AddItem("bow", 8, 1, 4);
    AddItem("ring", 30, 6, 2);
    Gff32Test::Builder gff;
    const uint32_t look = gff.StructField(0, "Appearance Data", 0);
    gff.Word(look, "Gender", GFF32::TypeBYTE, 2);
    const uint32_t armour = Entry(gff, Equipment::BodyArmour, -1, "plate");
    const uint32_t sword = Entry(gff, Equipment::MainHand, 0, "sword");
    // The second weapon set stays out of the look.
    const uint32_t bow = Entry(gff, Equipment::MainHand, 1, "bow");
    // Slot 3 shows on no part.
    const uint32_t ring = Entry(gff, 3, -1, "ring");
    // A missing item template leaves its part as it was.
    const uint32_t lost = Entry(gff, 6, -1, "no_such_item");
    // The bow follows the sword on the same slot, so if its weapon set were not filtered out,
    // applying entries in order would leave 8, 1, 4 in the hand instead of 5, 2, 9.
    gff.List(0, "Equip_ItemList", {armour, sword, bow, ring, lost});
    Add("knight.utc", "UTC ", gff);

    CAppearance appearance;
    // One item template that cannot be found does not make the whole call fail.
    ASSERT_TRUE(CCCreature::ApplyTemplateEquipmentToAppearance(appearance, YDBase::YDString(u"knight")));
    EXPECT_EQ(appearance.GetGender(), 2);

    const AppearancePart* body = appearance.GetPart(0);
    EXPECT_TRUE(body->hasItem);
    EXPECT_EQ(body->baseItem, 20);
    EXPECT_EQ(body->variation, 3);
    EXPECT_EQ(body->material, 7);
    const AppearancePart* hand = appearance.GetPart(CAppearance::MainHandPart);
    EXPECT_TRUE(hand->hasItem);
    EXPECT_EQ(hand->baseItem, 5);
    EXPECT_EQ(hand->variation, 2);
    EXPECT_EQ(hand->material, 9);
    // Slot 6 maps to part 2, so that is where the missing item would have shown.
    for (int32_t part : {1, 2, 4, 5, 6})
        EXPECT_FALSE(appearance.GetPart(part)->hasItem) << "part " << part;
}

TEST_F(TemplateAppearance, AMissingTemplateOrEquipmentListFails)
{
    Gff32Test::Builder bare;
    const uint32_t look = bare.StructField(0, "Appearance Data", 0);
    bare.Word(look, "Gender", GFF32::TypeBYTE, 3);
    Add("peasant.utc", "UTC ", bare);

    CAppearance appearance;
    EXPECT_FALSE(CCCreature::ApplyTemplateEquipmentToAppearance(appearance, YDBase::YDString(u"nobody")));
    // A template that cannot be found leaves the appearance untouched.
    EXPECT_EQ(appearance.GetGender(), 0);
    // Without a list the appearance is still read from the template.
    EXPECT_FALSE(CCCreature::ApplyTemplateEquipmentToAppearance(appearance, YDBase::YDString(u"peasant")));
    // The same appearance went from 0 to 3 although the call returned false, so a failed call may
    // still have changed it.
    EXPECT_EQ(appearance.GetGender(), 3);
    for (int32_t part = 0; part < CAppearance::PartCount; ++part)
        EXPECT_FALSE(appearance.GetPart(part)->hasItem);
}

TEST(AppearanceParts, EquipmentSlotsMapToTheirParts)
{
    // Indexed by slot, with 255 for slots that show on no part. Slots 1 and 2 share part 4, so a
    // part cannot be turned back into one slot. The table needs an entry for every slot below
    // SlotCount, or the loop reads past its end.
    const int32_t parts[] = {3, 4, 4, 255, 0, 5, 2, 1, 6, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    for (int32_t slot = 0; slot < Equipment::SlotCount; ++slot)
        EXPECT_EQ(CAppearance::ItemSlotFromEquipmentSlot(slot), parts[slot]) << "slot " << slot;
    EXPECT_EQ(CAppearance::ItemSlotFromEquipmentSlot(-1), CAppearance::NoPart);
}
}
