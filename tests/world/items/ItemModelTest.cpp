// How an item is seen: its own model loaded by name (with the base item's default model standing in
// for one that cannot be had), the wielder's model or the attachment that shows an equipped item,
// and the area of whoever holds the item.
#include "base/objects/CGameObjectArray.h"
#include "tests/support/TextOf.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/areas/CCArea.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ItemModelTestLocal
{
namespace
{
using QmTest::Narrow;
using YDBase::YDString;

// What every fake model did, in order; it outlives the models, which their objects delete.
std::vector<std::string> g_modelLog;
// Names that no fake model can load.
std::set<std::string> g_missingModels;

// Only loading, releasing, attachments and flags behave like a model here. The other overrides
// exist because the interface demands them and return fixed values.
struct FakeModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDString&, const YDString&, bool) override {}
    void* GetRenderObject() override { return nullptr; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }

    bool LoadByName(uint32_t owner, const YDString& name, const Math::Vector3f& position,
                    const Math::Quaternion&) override
    {
        // The attempt is logged before it can fail, so names that cannot be loaded show up in the
        // log too. Only the x coordinate is written, cut to a whole number: 7.0 becomes "at 7".
        g_modelLog.push_back("load " + Narrow(name) + " for " + std::to_string(owner) + " at " +
                             std::to_string(static_cast<int>(position.x)));
        if (g_missingModels.count(Narrow(name)) != 0)
            return false;
        loaded = name;
        return true;
    }
    YDString GetLoadedName() const override { return loaded; }
    void ReleaseResources() override
    {
        // A release is logged even when nothing is loaded, and then the entry is "release " with
        // no name after it.
        g_modelLog.push_back("release " + Narrow(loaded));
        loaded.clear();
    }
    IAnimatedModel* GetAttachmentModel(int32_t slot) override
    {
        const auto found = attachments.find(slot);
        return found == attachments.end() ? nullptr : found->second;
    }
    bool HasModelFlag(uint32_t flag) const override { return (flags & flag) != 0; }

    YDString loaded;
    uint32_t flags = 0;
    // Plain pointers that the fake does not delete; the test that fills the map keeps the attached
    // models itself. A slot without an entry gives null.
    std::map<int32_t, IAnimatedModel*> attachments;
};

// A plain function, since its address is what gets installed. It makes the same kind of model for
// every argument.
std::unique_ptr<IAnimatedModel> MakeFakeModel(int32_t)
{
    return std::make_unique<FakeModel>();
}

constexpr uint16_t Sword = 3;
constexpr uint16_t Trinket = 4;

struct ItemModels : testing::Test
{
    ItemModels()
    {
        CGameObjectArray::Create();
        previousFactory = InstallAnimatedModelFactory(&MakeFakeModel);
        // The log and the set of missing names are globals that outlast a test, so each test
        // starts by emptying them.
        g_modelLog.clear();
        g_missingModels.clear();
        rules.strings[{ItemRules::BaseItemTable, Sword, BaseItemColumn::DefaultModel}] = u"w_sword_default";
        // The trinket gets a row but no default model, which makes it the case where the fallback
        // has nothing to offer. The sword above is the opposite case.
        rules.ints[{ItemRules::BaseItemTable, Trinket, BaseItemColumn::StackSize}] = 1;
    }
    ~ItemModels() override
    {
        // Puts back whatever factory was there before, also after a test that has installed a null
        // one itself.
        InstallAnimatedModelFactory(previousFactory);
        CGameObjectArray::Destroy();
    }

    std::unique_ptr<CCItem> Item(uint16_t baseItem)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetBaseItem(baseItem);
        return item;
    }

    ObjectFakes::TableRules rules;
    AnimatedModelFactory previousFactory = nullptr;
};

TEST_F(ItemModels, LoadingByNameKeepsALoadedModelAndFallsBackToTheBaseItemsDefault)
{
    std::unique_ptr<CCItem> sword = Item(Sword);
    sword->SetPosition({7.0f, 0.0f, 0.0f}, true);
    const std::string id = std::to_string(sword->GetId());

    EXPECT_FALSE(sword->LoadModel(YDString()));
    EXPECT_TRUE(sword->LoadModel(YDString(u"w_sword_01")));
    // Asking again for the model that is already loaded succeeds without touching it: the log
    // below has a single load of w_sword_01 and no release between the two calls.
    EXPECT_TRUE(sword->LoadModel(YDString(u"w_sword_01")));
    g_missingModels.insert("w_sword_02");
    // False says that the requested name could not be had, not that the item has no model: the
    // default has been loaded in its place, as the checks below show.
    EXPECT_FALSE(sword->LoadModel(YDString(u"w_sword_02")));
    // The qualified call reaches the item's own model. The item's own GetAnimatedModel answers for
    // an equipped item through its wielder, and gives null for an item that has none.
    auto* model = static_cast<FakeModel*>(sword->CCObject::GetAnimatedModel());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Narrow(model->loaded), "w_sword_default");
    EXPECT_EQ(g_modelLog, (std::vector<std::string>{"release ", "load w_sword_01 for " + id + " at 7",
                                                    "release w_sword_01", "load w_sword_02 for " + id + " at 7",
                                                    "load w_sword_default for " + id + " at 7"}));

    // A base item without a default model keeps nothing; the item lets go of its model when it goes.
    g_modelLog.clear();
    std::unique_ptr<CCItem> trinket = Item(Trinket);
    g_missingModels.insert("i_ring");
    EXPECT_FALSE(trinket->LoadModel(YDString(u"i_ring")));
    EXPECT_TRUE(trinket->LoadModel(YDString(u"i_amulet")));
    // The release empties the model but keeps the model object, so the cast in the next line still
    // has something to point to. Because the loaded name is cleared, asking for i_amulet again
    // counts as a new load.
    trinket->ReleaseModel();
    EXPECT_EQ(Narrow(static_cast<FakeModel*>(trinket->CCObject::GetAnimatedModel())->loaded), "");
    EXPECT_TRUE(trinket->LoadModel(YDString(u"i_amulet")));
    trinket.reset();
    ASSERT_FALSE(g_modelLog.empty());
    EXPECT_EQ(g_modelLog.back(), "release i_amulet");
}

TEST_F(ItemModels, WithoutAModelFactoryNothingLoads)
{
    InstallAnimatedModelFactory(nullptr);
    std::unique_ptr<CCItem> sword = Item(Sword);
    EXPECT_FALSE(sword->LoadModel(YDString(u"w_sword_01")));
    EXPECT_EQ(sword->CCObject::GetAnimatedModel(), nullptr);
    // Releasing has to cope with an item that never got a model, which is the state the missing
    // factory leaves it in.
    sword->ReleaseModel();
}

TEST_F(ItemModels, AnEquippedItemIsSeenThroughItsWieldersModelOrTheAttachmentThatHoldsIt)
{
    CCCreature wielder(InvalidObjectId);
    FakeModel mainHand;
    FakeModel offHand;
    auto owned = std::make_unique<FakeModel>();
    // The reference stays good after the pointer is moved into the wielder, because moving a
    // unique_ptr does not move the object. The loop uses it to change the flags of the wielder's
    // model.
    FakeModel& body = *owned;
    body.attachments = {{3, &mainHand}, {4, &offHand}};
    Equipment& equipment = *wielder.GetEquipment();

    struct Case
    {
        int32_t slot;
        bool holdsWeapons;
        const IAnimatedModel* expected;
    };
    // With the weapon flag set, the main hand shows attachment 3, while the off hand and the
    // ammunition both show attachment 4. Body armour has no attachment and shows the body. Without
    // the flag even the main hand falls back to the body.
    const Case cases[] = {
        {Equipment::MainHand, true, &mainHand},  {Equipment::OffHand, true, &offHand},
        {Equipment::Ammunition, true, &offHand}, {Equipment::BodyArmour, true, &body},
        {Equipment::MainHand, false, &body},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("slot " + std::to_string(c.slot) + (c.holdsWeapons ? " holding weapons" : ""));
        body.flags = c.holdsWeapons ? IAnimatedModel::HoldsWeaponsFlag : 0;
        std::unique_ptr<CCItem> made = Item(Sword);
        CCItem& item = *made;
        ASSERT_TRUE(equipment.PutItem(std::move(made), c.slot, -1).Succeeded());
        item.SetWielderId(wielder.GetId());
        // A wielder without a model shows nothing.
        if (!wielder.GetAnimatedModel())
        {
            EXPECT_EQ(item.GetAnimatedModel(), nullptr);
            wielder.CreateAnimatedModel(std::move(owned));
        }
        EXPECT_EQ(item.GetAnimatedModel(), c.expected);
        // The item still lies in its equipment slot here, so it is the wielder's id and not the
        // location that decides whether a model is found.
        item.SetWielderId(InvalidObjectId);
        EXPECT_EQ(item.GetAnimatedModel(), nullptr);
        // Deleting the item frees its slot, which the last case needs because it uses the main
        // hand a second time.
        delete &item;
    }
}

// A chest: a placed object whose contents name it as their owner.
struct Chest final : CCObject, ItemPossessor
{
    Chest() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    ItemPossessor* AsItemPossessor() override { return this; }
    ObjectId GetPossessorId() const override { return GetId(); }
    ItemLocation* GetDefaultItemLocation() override { return &contents; }
    // The base classes are constructed before this member, so GetId already gives the chest's
    // final id. With that id the location can find its possessor without a pointer to the chest.
    ListItemLocation contents{-1, GetId()};
};

TEST_F(ItemModels, AnItemIsInTheAreaOfWhoeverHoldsItsLocation)
{
    CCArea area(YDString(u"market"), InvalidObjectId);
    Chest chest;
    chest.SetAreaId(area.GetId());
    CCCreature carrier(InvalidObjectId);
    carrier.SetAreaId(area.GetId());
    ListItemLocation ownerless;
    // Owned by an object that is no placed object.
    ListItemLocation areaOwned(-1, area.GetId());

    std::unique_ptr<CCItem> loose = Item(Trinket);
    EXPECT_EQ(loose->GetAreaObject(), nullptr);

    struct Case
    {
        const char* where;
        ItemLocation* location;
        CCArea* expected;
    };
    // Backpack, plot items and equipment all lead to the same carrier, so the area must come out
    // the same for each of them. The last two rows cover a location without an owner and one whose
    // owner cannot be placed.
    const Case cases[] = {
        {"chest", &chest.contents, &area},
        {"backpack", carrier.GetInventory(), &area},
        {"plot items", &carrier.GetInventory()->GetPlotItems(), &area},
        {"equipment", carrier.GetEquipment(), &area},
        {"no owner", &ownerless, nullptr},
        {"owned by an area", &areaOwned, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        std::unique_ptr<CCItem> made = Item(Trinket);
        CCItem& item = *made;
        // Equipment needs a slot to be named, so it has its own call; the other locations take the
        // item wherever they have room.
        if (c.location == carrier.GetEquipment())
            ASSERT_TRUE(carrier.GetEquipment()->PutItem(std::move(made), Equipment::BodyArmour, -1).Succeeded());
        else
            ASSERT_TRUE(c.location->AddItem(std::move(made)).Succeeded());
        EXPECT_EQ(item.GetAreaObject(), c.expected);
        // Takes the item out of its location again, so no case leaves anything behind for the next
        // one.
        delete &item;
    }

    // The owner's possessor hears of what its location takes, found by the owner's id.
    std::unique_ptr<CCItem> made = Item(Trinket);
    CCItem& ring = *made;
    ASSERT_TRUE(chest.contents.AddItem(std::move(made)).Succeeded());
    EXPECT_EQ(chest.contents.GetPossessor(), &chest);
    EXPECT_EQ(ring.GetPossessorId(), chest.GetId());
    EXPECT_EQ(ownerless.GetPossessor(), nullptr);
    EXPECT_EQ(areaOwned.GetPossessor(), nullptr);
}
}
}
