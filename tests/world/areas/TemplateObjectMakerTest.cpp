// The world's object maker behind CCArea::CreateObject: creatures, items and placeables made from
// their templates and placed in the area, nothing for a missing template or another type; and a
// dead creature's body bag made through it.

#include "base/objects/CGameObjectArray.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/areas/CCArea.h"
#include "world/areas/TemplateObjectMaker.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemLocation.h"
#include "resources/resref/ResRef.h"
#include "world/items/CCPlaceable.h"
#include "world/items/PlaceableBodyBags.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// ScriptFolder is given file contents as a string. Building it from the iterator range keeps zero
// bytes inside the binary template, where a terminated copy would stop at the first one.
std::string Bytes(const Gff32Test::Builder& builder, const char* type)
{
    const std::vector<uint8_t> bytes = builder.Write(type);
    return std::string(bytes.begin(), bytes.end());
}

// Narrows each 16-bit unit to a char, so a failed comparison prints readable text. This fits the
// plain ASCII template names used here and would mangle others.
std::string Text(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}

// Keeps a folder of small templates, an area and the installed maker for each test. Objects are
// made through CCArea::CreateObject, so the tests cover the hook as well as the maker behind it.
class TemplateObjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object array has to exist before the area and its objects, because they are found by
        // the ids it keeps.
        CGameObjectArray::Create();
        // The maker is shared by all areas. The one replaced here is kept so that TearDown can put
        // it back for later tests.
        previous = CCArea::InstallObjectMaker(&MakeObjectFromTemplate);

        Gff32Test::Builder rat;
        rat.String(0, "Tag", "cave_rat");
        rat.Word(0, "GroupId", GFF32::TypeDWORD, 4);
        folder.Add("c_rat.utc", Bytes(rat, "UTC "));
        Gff32Test::Builder dagger;
        // Makes row 12 known to the base item table, the row that both dagger templates name in
        // BaseItem.
        rules.rowIds.insert({ItemRules::BaseItemTable, 12});
        dagger.Word(0, "BaseItem", GFF32::TypeINT, 12);
        dagger.String(0, "Tag", "rusty_dagger");
        folder.Add("i_dagger.uti", Bytes(dagger, "UTI "));
        Gff32Test::Builder chest;
        chest.String(0, "Tag", "old_chest");
        // Wider than 16 bits on purpose: 0x10007 keeps its low half, 0x0007, so the placeable must
        // report appearance 7.
        chest.Word(0, "Appearance", GFF32::TypeDWORD, 0x10007);
        chest.String(0, "KeyName", "chest_key");
        chest.Word(0, "KeyRequired", GFF32::TypeBYTE, 1);
        chest.Word(0, "PickLock", GFF32::TypeINT, 30);
        chest.Word(0, "InitialState", GFF32::TypeINT, 2);
        chest.Word(0, "Useable", GFF32::TypeBYTE, 1);
        chest.Word(0, "Static", GFF32::TypeBYTE, 1);
        chest.Word(0, "TreasureCategory", GFF32::TypeINT, 5);
        folder.Add("p_chest.utp", Bytes(chest, "UTP "));
        Gff32Test::Builder bag;
        bag.String(0, "Tag", "body_bag");
        // Not usable by its own template, so a bag that turns out interactive can owe that only to
        // the creature that made it.
        bag.Word(0, "Useable", GFF32::TypeBYTE, 0);
        folder.Add("gen_ip_bodybag.utp", Bytes(bag, "UTP "));
        // Templates whose own field names another template, as copied ones do.
        Gff32Test::Builder copiedRat;
        copiedRat.ResRef(0, "TemplateResRef", "c_rat");
        folder.Add("c_rat_copy.utc", Bytes(copiedRat, "UTC "));
        Gff32Test::Builder copiedDagger;
        copiedDagger.Word(0, "BaseItem", GFF32::TypeINT, 12);
        copiedDagger.ResRef(0, "TemplateResRef", "i_dagger");
        folder.Add("i_dagger_copy.uti", Bytes(copiedDagger, "UTI "));
        Gff32Test::Builder copiedChest;
        copiedChest.ResRef(0, "TemplateResRef", "p_chest");
        folder.Add("p_chest_copy.utp", Bytes(copiedChest, "UTP "));
        Gff32Test::Builder shop;
        // No m_other template is in the folder. The store must be made from m_shop itself and keep
        // that name; the trigger below follows the same pattern with t_other.
        shop.ResRef(0, "TemplateResRef", "m_other");
        folder.Add("m_shop.utm", Bytes(shop, "UTM "));
        Gff32Test::Builder zone;
        zone.ResRef(0, "TemplateResRef", "t_other");
        folder.Add("t_zone.utt", Bytes(zone, "UTT "));

        area = std::make_unique<CCArea>(u"field", InvalidObjectId);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the area goes while the object array still stands, then the
        // earlier maker returns, then the array is destroyed.
        area.reset();
        CCArea::InstallObjectMaker(previous);
        CGameObjectArray::Destroy();
    }

    // Asks the area for an object at (3, 4, 0). The result is null when nothing could be made;
    // otherwise the caller owns it and must delete it before TearDown.
    CCObject* Make(GameObjectType type, const char16_t* name)
    {
        return area->CreateObject(static_cast<int32_t>(type), YDBase::YDString(name), {3, 4, 0});
    }

    QmTest::ScriptFolder folder;
    ObjectFakes::TableRules rules;
    CCArea::ObjectMaker previous;
    std::unique_ptr<CCArea> area;
};
}

TEST_F(TemplateObjects, MakesCreaturesItemsAndPlaceablesFromTheirTemplatesInTheArea)
{
    CCObject* rat = Make(GameObjectType::Creature, u"c_rat");
    ASSERT_NE(rat, nullptr);
    // Finding the creature by its id shows that it was registered, not merely constructed.
    EXPECT_NE(CCCreature::Find(rat->GetId()), nullptr);
    EXPECT_EQ(rat->GetTag(), YDBase::YDString(u"cave_rat"));
    EXPECT_EQ(rat->GetGroupId(), 4);
    EXPECT_EQ(rat->GetTemplateName(), YDBase::YDString(u"c_rat"));

    CCObject* dagger = Make(GameObjectType::Item, u"i_dagger");
    ASSERT_NE(dagger, nullptr);
    // This has to stop the test on a wrong type, because the static_cast on the next line checks
    // nothing.
    ASSERT_EQ(dagger->GetObjectType(), GameObjectType::Item);
    EXPECT_EQ(static_cast<CCItem*>(dagger)->GetBaseItem(), 12);
    EXPECT_EQ(dagger->GetTag(), YDBase::YDString(u"rusty_dagger"));

    CCObject* made = Make(GameObjectType::Placeable, u"p_chest");
    ASSERT_NE(made, nullptr);
    CCPlaceable* chest = made->AsPlaceable();
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->GetTag(), YDBase::YDString(u"old_chest"));
    EXPECT_EQ(chest->GetTemplateName(), YDBase::YDString(u"p_chest"));
    EXPECT_EQ(chest->GetAppearance(), 7) << "the appearance keeps 16 bits";
    EXPECT_EQ(chest->GetKeyTag(), YDBase::YDString(u"chest_key"));
    EXPECT_TRUE(chest->IsKeyRequired());
    EXPECT_EQ(chest->GetPickLock(), 30);
    EXPECT_EQ(chest->GetState(), 2);
    EXPECT_TRUE(chest->IsInteractive());
    EXPECT_TRUE(chest->IsPlot()) << "a static placeable is plot";
    EXPECT_EQ(chest->GetTreasureCategory(), 5);
    EXPECT_FALSE(chest->IsBodyBag());

    // Placement is the same for all three kinds: each belongs to the area and stands where Make
    // asked. The values 3 and 4 are exact as floats, so plain equality will do.
    for (CCObject* object : {rat, dagger, made})
    {
        EXPECT_EQ(object->GetAreaId(), area->GetId());
        EXPECT_EQ(object->GetPositionValue().x, 3.0f);
        EXPECT_EQ(object->GetPositionValue().y, 4.0f);
    }
    // The area does not free these objects for the test, so they are deleted here while the area
    // and the object array still exist.
    delete rat;
    delete dagger;
    delete made;
}

// A save makes every object again from its template name: each kind made from a template by a
// script carries the name it was made from, whether the template names itself or another.
TEST_F(TemplateObjects, EveryKindMadeFromATemplateKeepsTheTemplateNameItsSaveIsLoadedBy)
{
    struct Case
    {
        GameObjectType type;
        const char16_t* name;
    };
    // The _copy entries are the telling ones. c_rat_copy holds TemplateResRef c_rat, yet the
    // creature must report c_rat_copy; taking the field instead would make a save load the wrong
    // template.
    const Case cases[] = {{GameObjectType::Creature, u"c_rat"},        {GameObjectType::Creature, u"c_rat_copy"},
                          {GameObjectType::Item, u"i_dagger"},         {GameObjectType::Item, u"i_dagger_copy"},
                          {GameObjectType::Placeable, u"p_chest"},     {GameObjectType::Placeable, u"p_chest_copy"},
                          {GameObjectType::Store, u"m_shop"},          {GameObjectType::Trigger, u"t_zone"}};
    for (const Case& c : cases)
    {
        CCObject* made = Make(c.type, c.name);
        ASSERT_NE(made, nullptr) << static_cast<int>(c.type);
        EXPECT_EQ(Text(made->GetTemplateName()), Text(YDBase::YDString(c.name))) << static_cast<int>(c.type);
        delete made;
    }
    // The script command's path: items made in a count, each a copy of the first.
    std::vector<std::unique_ptr<CCItem>> items;
    // Both items are checked because the second is copied from the first, so the name has to
    // survive the copying as well as the loading.
    ASSERT_TRUE(CCItem::CreateItems(ResRef(u"i_dagger_copy"), YDBase::YDString(), 2, items));
    ASSERT_EQ(items.size(), 2u);
    for (const std::unique_ptr<CCItem>& item : items)
        EXPECT_EQ(Text(item->GetTemplateName()), "i_dagger_copy");
}

TEST_F(TemplateObjects, AMissingTemplateOrAnotherTypeMakesNothing)
{
    struct Case
    {
        GameObjectType type;
        const char16_t* name;
    };
    // The last two names do exist, but for another type: c_rat is there only as a .utc and p_chest
    // only as a .utp. A placeable or trigger request must not pick them up.
    const Case cases[] = {{GameObjectType::Creature, u"nothing"},
                          {GameObjectType::Item, u"nothing"},
                          {GameObjectType::Placeable, u"nothing"},
                          {GameObjectType::Placeable, u"c_rat"},
                          {GameObjectType::Trigger, u"p_chest"}};
    for (const Case& c : cases)
        EXPECT_EQ(Make(c.type, c.name), nullptr) << static_cast<int>(c.type);
}

TEST_F(TemplateObjects, ADeadCreaturesBodyBagIsAPlaceableOfTheAreaHoldingItsLoot)
{
    PlaceableBodyBags bags;
    // Creatures reach the bag service through this global hook. It points at the local bags
    // object, so the previous service is put back at the end of the test.
    BodyBagServices* previousBags = BodyBagServices::Install(&bags);
    CCObject* made = Make(GameObjectType::Creature, u"c_rat");
    // A failed creation becomes a null rat here, so the one assertion below covers both a missing
    // object and one that is not a creature.
    CCCreature* rat = made ? CCCreature::Find(made->GetId()) : nullptr;
    ASSERT_NE(rat, nullptr);

    rat->SpawnBodyBag(true);
    const ObjectId bagId = rat->GetBodyBagId();
    ASSERT_NE(bagId, InvalidObjectId);
    CGameObject* object = nullptr;
    // Lookup answers 0 for success and fills object. The bag is known to the creature only by id,
    // so this is how the test reaches the placeable.
    ASSERT_EQ(ObjectRegistry::Lookup(bagId, object), 0);
    CCPlaceable* bag = object->AsPlaceable();
    ASSERT_NE(bag, nullptr);
    EXPECT_TRUE(bag->IsBodyBag());
    // The bag points back at the creature, as the creature points at the bag through GetBodyBagId.
    EXPECT_EQ(bag->GetLootableObjectId(), rat->GetId());
    EXPECT_EQ(bag->GetAreaId(), area->GetId());
    EXPECT_TRUE(bag->IsActive());
    EXPECT_TRUE(bag->IsInteractive()) << "the creature makes its bag usable whatever the template says";

    rat->SpawnBodyBag(true);
    EXPECT_EQ(rat->GetBodyBagId(), bagId) << "a second call places the same bag again";

    // The corpse's droppable goods move into the bag, and the bag turns into the creature's.
    const auto give = [&](const char16_t* tag, bool droppable) {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetBaseItem(3);
        item->SetTag(YDBase::YDString(tag));
        item->SetDroppable(droppable);
        // The inventory takes ownership of the item, so the lambda must not touch it after this
        // call.
        EXPECT_TRUE(rat->GetInventory()->AddItem(std::move(item)).Succeeded());
    };
    give(u"rat_tail", true);
    give(u"rat_soul", false);
    // Loot is moved first, while the bag is still marked as a body bag; turning it comes as a
    // separate step and clears that mark. Of the two items given, rat_tail moves and rat_soul
    // stays.
    rat->MoveLootToContainer(*bag);
    BodyBagServices::Get().TurnIntoBodyBag(bagId, rat->GetId());
    // The moved goods are expected in the bag's default location, and the count of 1 shows that
    // the undroppable item did not come along.
    const ItemLocation* held = bag->GetDefaultItemLocation();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetItemCount(), 1u);
    std::vector<CCItem*> bagItems;
    rat->GetInventory()->CollectItems(bagItems);
    ASSERT_EQ(bagItems.size(), 1u) << "what cannot be dropped stays on the corpse";
    EXPECT_EQ(bagItems[0]->GetTag(), YDBase::YDString(u"rat_soul"));
    EXPECT_FALSE(bag->IsBodyBag()) << "a turned bag is the creature's loot, no longer an empty bag";

    // The test frees the bag too, although the service made it, and does so before the object
    // array goes in TearDown.
    delete bag;
    delete rat;
    BodyBagServices::Install(previousBags);
}
