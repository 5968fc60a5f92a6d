// A creature read from a ".utc" template made by the GFF V3.2 test writer: its labels in order,
// the defaults that absent labels keep, the sound-set name, the start state and a missing template.
#include "CreatureEventFixture.h"
#include "world/objects/creature/Appearance.h"

#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "base/math/CrtRandom.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace CreatureTemplateTestLocal
{
namespace
{
using namespace CreatureWorld;

// Returns the float's bit pattern instead of its converted value, so that a FLOAT field can go
// through the same Word call as the integer fields. 7.5f becomes 0x40F00000, while a plain
// conversion to uint32_t would give 7.
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The narrow temporary lives until the returned std::string has been built from it, so the pointer
// from c_str() does not outlast its text. Returning std::string also makes EXPECT_EQ compare
// characters, not addresses.
std::string Narrow(const YDBase::YDString& text)
{
    return text.ToNarrow().c_str();
}

// googletest builds a new fixture for each test, so a template added in one test is not a member
// of the next one's folder. The folder is destroyed before the Fixture base.
struct CreatureTemplate : testing::Test, Fixture
{
    QmTest::ScriptFolder folder;

    // Stores the template under its name plus ".utc"; the tests then load it by the bare name. The
    // type tag is four characters long, which is why it ends in a space.
    void Add(const std::string& name, const Gff32Test::Builder& builder)
    {
        const std::vector<uint8_t> bytes = builder.Write("UTC ");
        // The string is built from an iterator pair because the bytes are binary: a constructor
        // taking a C string would stop at the first zero byte.
        folder.Add(name + ".utc", std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(CreatureTemplate, LoadsTheLabelsAndKeepsDefaultsForAbsentOnes)
{
    Gff32Test::Builder gff;
    gff.Word(0, "Importance", GFF32::TypeINT, 2);
    // The first argument of each builder call picks the struct that receives the field. 0 is the
    // top-level struct; the index returned here makes the next two fields land inside "Appearance
    // Data".
    const uint32_t look = gff.StructField(0, "Appearance Data", 0);
    gff.Word(look, "Gender", GFF32::TypeBYTE, 2);
    gff.Word(look, "Appearance_Type", GFF32::TypeDWORD, 7);
    gff.String(0, "Tag", "bandit_chief");
    gff.Word(0, "GroupId", GFF32::TypeDWORD, 5);
    gff.Word(0, "Rank", GFF32::TypeINT, 3);
    gff.Word(0, "Combatant", GFF32::TypeINT, 1);
    // Written with its extension, but expected back below as "bandit_m": loading drops the ".ssf".
    gff.ResRef(0, "SoundSet", "bandit_m.ssf");
    gff.Word(0, "NoPermDeath", GFF32::TypeBYTE, 1);
    gff.Word(0, "CharType", GFF32::TypeBYTE, 2);
    gff.Word(0, "IsSelectable", GFF32::TypeBYTE, 0);
    gff.Word(0, "Trackable", GFF32::TypeINT, 9);
    gff.Word(0, "WeaponsDrawn", GFF32::TypeBYTE, 1);
    gff.ResRef(0, "DialogResRef", "chief_talk");
    Add("bandit_chief", gff);

    auto creature = MakeCreature(nullptr);
    ASSERT_EQ(creature->LoadTemplate(YDBase::YDString(u"bandit_chief"), false, nullptr), 1);
    EXPECT_EQ(Narrow(creature->GetTemplateName()), "bandit_chief");
    EXPECT_EQ(creature->GetImportance(), 2);
    EXPECT_EQ(creature->GetAppearance()->GetGender(), 2);
    EXPECT_EQ(creature->GetAppearance()->GetAppearanceType(), 7);
    EXPECT_EQ(Narrow(creature->GetTag()), "bandit_chief");
    EXPECT_EQ(creature->GetGroupId(), 5);
    EXPECT_EQ(creature->GetCombatant(), 1);
    EXPECT_EQ(Narrow(creature->GetSoundSetName()), "bandit_m");
    EXPECT_TRUE(creature->IsNoPermDeath());
    EXPECT_EQ(creature->GetCharType(), 2);
    EXPECT_FALSE(creature->IsSelectable());
    EXPECT_EQ(creature->GetTrackable(), 9);
    EXPECT_TRUE(creature->GetCombatState()->weaponsDrawn);
    EXPECT_TRUE(creature->HasConversation());
    EXPECT_STREQ(creature->GetDialog().GetData(), "chief_talk");
    // Absent: the stealth radius keeps the value it had before any template.
    EXPECT_EQ(creature->GetStealthRadius(), 3.0f);
    EXPECT_EQ(creature->GetStealthMode(), 0);

    // A second template that names only some labels leaves the others as they are.
    Gff32Test::Builder second;
    second.Word(0, "StealthRadius", GFF32::TypeFLOAT, FloatBits(7.5f));
    second.Word(0, "StealthMode", GFF32::TypeBYTE, 1);
    // A sound set stored as a plain string is not a sound set.
    second.String(0, "SoundSet", "other.ssf");
    Add("stealthy", second);
    const YDBase::YDString tag(u"override_tag");
    // This time a tag is passed in, and it replaces "bandit_chief" although the template itself
    // has no Tag label. The first load passed null and took the tag from the file.
    ASSERT_EQ(creature->LoadTemplate(YDBase::YDString(u"stealthy"), true, &tag), 1);
    EXPECT_EQ(creature->GetStealthRadius(), 7.5f);
    EXPECT_EQ(creature->GetStealthMode(), 1);
    EXPECT_EQ(Narrow(creature->GetSoundSetName()), "bandit_m");
    EXPECT_EQ(creature->GetImportance(), 2);
    EXPECT_EQ(Narrow(creature->GetTag()), "override_tag");
}

TEST_F(CreatureTemplate, AMissingTemplateReturnsZeroAndChangesNothing)
{
    auto creature = MakeCreature(nullptr);
    // The name and the character type get known values first, so that a failed load which had
    // already stored the new name or reset a field would show in the checks below.
    creature->SetTemplateName(YDBase::YDString(u"before"));
    creature->SetCharType(1);
    EXPECT_EQ(creature->LoadTemplate(YDBase::YDString(u"no_such_creature"), false, nullptr), 0);
    EXPECT_EQ(creature->ReloadTemplate(YDBase::YDString(u"no_such_creature"), 0, false), 0);
    EXPECT_EQ(Narrow(creature->GetTemplateName()), "before");
    EXPECT_EQ(creature->GetCharType(), 1);
    EXPECT_EQ(creature->GetStealthRadius(), 3.0f);
}

TEST_F(CreatureTemplate, ReloadRestoresTheGuardAndFinishesWithTheAmbientTimer)
{
    Gff32Test::Builder gff;
    gff.Word(0, "Importance", GFF32::TypeINT, 4);
    Add("villager", gff);
    creatures.SetTimer(14, 2000.0f);

    auto creature = MakeCreature(nullptr);
    // The guard is raised before the reload and must still be raised afterwards, whatever the
    // reload does with it in between.
    creature->SetTemplateReloadGuard(true);
    // Seeded only after the creature exists, so that random numbers drawn while making it cannot
    // shift the sequence that the reload sees.
    YDBase::CrtRandom::Seed(5);
    uint32_t state = 5;
    // Repeats the reload's two draws on a private state, leaving the shared generator untouched.
    // The first draw is taken modulo 5000, the second modulo 1000. The first has its own statement
    // because C++ does not fix the order in which the operands of + are evaluated. With
    // non-negative draws the result lies between 2000 and 7998.
    const int32_t extra = YDBase::CrtRandom::Step(state) % 5000;
    const int32_t expected = 2000 + YDBase::CrtRandom::Step(state) % 1000 + extra;
    ASSERT_EQ(creature->ReloadTemplate(YDBase::YDString(u"villager"), 0, false), 1);
    EXPECT_TRUE(creature->GetTemplateReloadGuard());
    EXPECT_EQ(creature->GetImportance(), 4);
    EXPECT_EQ(creature->GetIdleTimer(), expected);
}

TEST_F(CreatureTemplate, EquipmentItemsAreEquippedOrHandedToTheBackpack)
{
    // Base item 3 fits the main hand only.
    creatures.rules.ints[{ItemRules::BaseItemTable, 3, Crc32Wide(u"equippableslots")}] = 1 << Equipment::MainHand;
    Gff32Test::Builder gff;
    // The argument is the struct's id, which carries the equipment slot. The returned value is the
    // struct's index, needed to add fields to it and to name it in the list.
    const uint32_t sword = gff.AddStruct(Equipment::MainHand);
    gff.Word(sword, "BaseItem", GFF32::TypeINT, 3);
    gff.String(sword, "Tag", "sword");
    // Puts the sword into weapon set 1, so the main hand is checked below for set 1 and must be
    // empty for set 0.
    gff.Word(sword, "SetNumber", GFF32::TypeINT, 1);
    // The struct id names the body armour slot, which the sword does not fit: it goes to the pack.
    const uint32_t spare = gff.AddStruct(Equipment::BodyArmour);
    gff.Word(spare, "BaseItem", GFF32::TypeINT, 3);
    gff.String(spare, "Tag", "spare_sword");
    gff.List(0, "Equip_ItemList", {sword, spare});
    Add("armed", gff);

    auto creature = MakeCreature(nullptr);
    ASSERT_EQ(creature->LoadTemplate(YDBase::YDString(u"armed"), false, nullptr), 1);
    const CCItem* equipped = creature->GetEquipment()->GetItemInSlot(Equipment::MainHand, 1);
    ASSERT_NE(equipped, nullptr);
    EXPECT_EQ(Narrow(equipped->GetTag()), "sword");
    EXPECT_EQ(creature->GetEquipment()->GetItemInSlot(Equipment::MainHand, 0), nullptr);
    // Exactly one item: the equipped sword is not counted as part of the pack, only the spare one
    // is.
    ASSERT_EQ(creature->GetInventory()->GetItemCount(), 1);
    EXPECT_NE(creature->GetInventory()->FindItemByTag(YDBase::YDString(u"spare_sword")), nullptr);
}
TEST_F(CreatureTemplate, ReloadingATemplatesEquipmentReplacesTheItemsAndDressesTheLook)
{
    // The cell is a mask in which bit n allows slot n, so each of the two base items fits a single
    // slot.
    creatures.rules.ints[{ItemRules::BaseItemTable, 3, Crc32Wide(u"equippableslots")}] = 1 << Equipment::MainHand;
    creatures.rules.ints[{ItemRules::BaseItemTable, 20, Crc32Wide(u"equippableslots")}] = 1 << Equipment::BodyArmour;
    Gff32Test::Builder gff;
    const uint32_t plate = gff.AddStruct(Equipment::BodyArmour);
    gff.Word(plate, "BaseItem", GFF32::TypeINT, 20);
    gff.String(plate, "Tag", "plate");
    gff.List(0, "Equip_ItemList", {plate});
    Add("knight", gff);

    auto creature = MakeCreature(nullptr);
    creature->CreateAnimatedModel(std::make_unique<ObjectFakes::Model>());
    // Adds an item of base type 3 to the pack and, when the slot is not negative, equips it from
    // there. A failed ASSERT inside the lambda leaves only the lambda, not the test.
    const auto give = [&](const char16_t* tag, int32_t slot) {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetBaseItem(3);
        item->SetTag(YDBase::YDString(tag));
        // The reference is taken before the move, because the unique_ptr is empty afterwards while
        // the item itself stays at the same address.
        CCItem& placed = *item;
        ASSERT_TRUE(creature->GetInventory()->AddItem(std::move(item)).Succeeded());
        if (slot >= 0)
        {
            ASSERT_TRUE(creature->EquipItem(placed, slot, -1));
        }
    };
    give(u"old_sword", Equipment::MainHand);
    give(u"pack_item", -1);

    // A template that cannot be read changes nothing.
    EXPECT_FALSE(creature->ReloadEquipmentFromTemplate(YDBase::YDString(u"nobody"), true));
    EXPECT_NE(creature->GetEquipment()->GetItemInSlot(Equipment::MainHand), nullptr);

    // Without the backpack: the pack keeps its item.
    ASSERT_TRUE(creature->ReloadEquipmentFromTemplate(YDBase::YDString(u"knight"), false));
    // The knight template has nothing for the main hand, yet the old sword is gone: the reload
    // clears the whole equipment instead of replacing slot by slot.
    EXPECT_EQ(creature->GetEquipment()->GetItemInSlot(Equipment::MainHand), nullptr);
    const CCItem* worn = creature->GetEquipment()->GetItemInSlot(Equipment::BodyArmour);
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(Narrow(worn->GetTag()), "plate");
    EXPECT_NE(creature->GetInventory()->FindItemByTag(YDBase::YDString(u"pack_item")), nullptr);
    // The look is dressed in the new armour.
    const AppearancePart* body = creature->GetAppearance()->GetPart(0);
    EXPECT_TRUE(body->hasItem);
    EXPECT_EQ(body->baseItem, 20);

    // Loading the same template again with the flag set also empties the pack, and the armour is
    // back in its slot afterwards.
    ASSERT_TRUE(creature->ReloadEquipmentFromTemplate(YDBase::YDString(u"knight"), true));
    EXPECT_EQ(creature->GetInventory()->FindItemByTag(YDBase::YDString(u"pack_item")), nullptr);
    EXPECT_NE(creature->GetEquipment()->GetItemInSlot(Equipment::BodyArmour), nullptr);
}
}
}
