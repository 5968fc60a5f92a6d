// The party's save struct "PRTY": written into a save document the save storage makes, the
// document written out and read back, and the party loaded from it on a new party; a save of an
// older build with the short struct; the follower list when the hero is not in the pool; follower
// elements that hold no creature.
#include "PlayerWorldFixture.h"

#include "client/SaveGameGff.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/TextOf.h"
#include "world/areas/CCParty.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <fstream>
#include <map>

namespace PartySaveTestLocal
{
using QmTest::Wide;

// What the program's creature services do for a creature saved and restored as a follower: its
// state and record come from, and go back to, the player's party.
struct FollowerRecords final : CreatureServices
{
    // Install puts these services in force and returns the ones they replace. The destructor
    // installs those again, so later tests don't call into a destroyed object.
    FollowerRecords() { previous = Install(this); }
    ~FollowerRecords() override { Install(previous); }
    // The party is looked up on each call, so the services follow the player to a new party when a
    // test replaces the old one. The result is null while there is no app or no party.
    static CCParty* Party()
    {
        const CClientExoApp* app = CClientExoApp::GetInstance();
        return app ? app->GetPlayerParty() : nullptr;
    }
    bool HasPlayerParty() override { return Party() != nullptr; }
    bool IsPartyFollower(ObjectId creature) override { return Party() && Party()->IsInPool(creature); }
    bool IsNonPartyFollower(ObjectId creature) override { return Party() && Party()->IsNonPartyFollower(creature); }
    bool GetFollowerStatus(ObjectId creature, FollowerStatus& out) override
    {
        // Without a party or a status record the answer is false and out keeps its old contents.
        const PartyFollowers::PartyFollowerRecord* record = Party() ? Party()->GetFollowers().FindStatus(creature) : nullptr;
        if (!record)
            return false;
        out = FollowerStatus{record->state, record->subState, static_cast<uint8_t>(record->locked),
                             static_cast<uint8_t>(record->followLeader)};
        return true;
    }
    void RestoreFollowerState(ObjectId creature, int32_t state) override { Party()->SetFollowerState(creature, state); }
    // values.state is not applied here: the state comes back through RestoreFollowerState, and
    // this call adds the substate, the lock and the follow flag.
    void RestoreFollowerValues(ObjectId creature, const FollowerStatus& values) override
    {
        Party()->SetFollowerSubstate(creature, values.subState);
        Party()->SetFollowerLocked(creature, values.locked != 0);
        Party()->SetFollowPartyLeader(creature, values.followPartyLeader != 0);
    }
    void RestoreNonPartyFollower(ObjectId creature) override { Party()->AddNonPartyFollower(creature); }
    CreatureServices* previous = nullptr;
};

class PartySave : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    void SetUp() override
    {
        GameLayerWithPlayerWorld::SetUp();
        // A template with nothing but a tag. Make gives its creatures the template name
        // "companion", so a load that has to make a follower again finds this file.
        Gff32Test::Builder companion;
        companion.String(0, "Tag", "companion");
        const std::vector<uint8_t> bytes = companion.Write("UTC ");
        templates.Add("companion.utc", std::string(bytes.begin(), bytes.end()));
        party = app->GetPlayer()->CreateParty(InvalidObjectId);
    }
    void TearDown() override
    {
        // Creatures are looked up by id and not kept as pointers, since a test may have deleted
        // one or a load may have made it again under its old id. For an id that is gone, Find
        // gives null and the delete does nothing.
        for (const ObjectId id : made)
            delete CCCreature::Find(id);
        GameLayerWithPlayerWorld::TearDown();
    }
    // The creature is allocated outside the world and belongs to no party yet; the tests add it by
    // id. Type 1 is used for heroes and 0 for companions.
    ObjectId Make(uint8_t charType)
    {
        auto* creature = new CCCreature(InvalidObjectId);
        creature->SetCharType(charType);
        creature->SetTemplateName(YDBase::YDString(u"companion"));
        made.push_back(creature->GetId());
        return creature->GetId();
    }
    CCItem& AddItem(const char16_t* tag, bool plot)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        item->SetPlot(plot);
        // The reference is taken before the pointer is moved away. It stays good while the
        // inventory, which now owns the item, keeps it.
        CCItem& held = *item;
        EXPECT_TRUE(party->GetInventory().AddItem(std::move(item)).Succeeded());
        return held;
    }
    // A save document as the storage makes it, with the party written in, out to a file and read
    // back.
    std::unique_ptr<SaveGameGff> SaveAndReopen()
    {
        SaveGameGff storage;
        EXPECT_TRUE(storage.NewSaveDocument());
        GFF4Struct data = storage.GetPartyStruct();
        party->Save(data);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(storage.GetDocument()->Serialize(bytes));
        const std::string path = scratch / "party.das";
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before it is loaded below.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        // A second storage object reads the file, so the values checked later come from the
        // written bytes and not from the document in memory. The caller has to keep it while using
        // structs taken from it.
        auto loaded = std::make_unique<SaveGameGff>();
        EXPECT_TRUE(loaded->LoadFromFile(Wide(path)));
        EXPECT_TRUE(loaded->OpenDocument());
        return loaded;
    }
    // The ids in the follower list, -1 for an element without one.
    static std::vector<int32_t> FollowerElements(const GFF4Struct& data)
    {
        std::vector<int32_t> ids;
        const GFF4List list = data.GetList(16204);
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            ids.push_back(list.GetStructElement(i).GetInt32Field(23, -1));
        return ids;
    }

    // As a member this is installed before SetUp and removed after TearDown, so it also covers the
    // deletion of the creatures.
    FollowerRecords records;
    QmTest::ScriptFolder templates;
    QmTest::ScratchFolder scratch;
    CCParty* party = nullptr;
    std::vector<ObjectId> made;
};

TEST_F(PartySave, TheStructsAreDeclaredInTheirOrder)
{
    GFF4Document document;
    const int32_t index = CCParty::RegisterSaveStructs(document);
    ASSERT_GE(index, 0);
    GFF4StructDefinition root;
    // The index goes into the low part of the field's type, next to the struct flag.
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(index));
    document.SetRootStructDefinition(root);
    ASSERT_TRUE(document.ApplySchema());
    // The element structs come before the party's, in this order.
    std::vector<uint32_t> types;
    for (uint32_t i = 0; i < document.GetDefinitionCount(); ++i)
        types.push_back(document.GetDefinition(i)->GetStructType());
    // The parameter takes a four-letter literal with its closing zero. A code that is not found
    // gives the number of types, one past the last index, so a missing "PRTY" could not match
    // index.
    const auto at = [&](const char (&code)[5]) {
        return std::find(types.begin(), types.end(), YDBase::FourCC(code)) - types.begin();
    };
    EXPECT_LT(at("APRV"), at("PTIT"));
    EXPECT_LT(at("PTIT"), at("PTNI"));
    EXPECT_EQ(at("PRTY"), index);
    // The fields, with their types, whatever order the document lays them out in.
    std::map<uint32_t, uint32_t> fields;
    for (const GFF4FieldEntry& field : document.GetDefinition(static_cast<uint32_t>(index))->GetFields())
        fields[field.label] = field.typeAndFlags;
    const std::map<uint32_t, uint32_t> plain = {
        {23, GFF4::Int32},     {16278, GFF4::UInt32}, {16270, GFF4::UInt32}, {16291, GFF4::UInt8},
        {16292, GFF4::UInt8},  {16293, GFF4::UInt8},  {16294, GFF4::UInt8},  {16310, GFF4::Float},
        {16274, GFF4::UInt32}, {16299, GFF4::UInt8},  {16503, GFF4::ListFlag | GFF4::UInt32}};
    for (const auto& [label, type] : plain)
        EXPECT_EQ(fields[label], type) << label;
    const auto listOf = [&](const char (&code)[5]) {
        // A list of structs carries both flags and the index of its element definition. If "APRV"
        // stood at index 3, field 16275 would be ListFlag | StructFlag | 3.
        return GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(at(code));
    };
    EXPECT_EQ(fields[16204], listOf("CRL1"));
    EXPECT_EQ(fields[16275], listOf("APRV"));
    EXPECT_EQ(fields[16288], listOf("PTIT"));
    EXPECT_EQ(fields[16290], listOf("PTNI"));
    // The inventory's own fields are there too.
    EXPECT_NE(fields.count(16227), 0u);
}

TEST_F(PartySave, ThePartyComesBackFromAWrittenSave)
{
    const ObjectId hero = Make(1);
    party->SetFollowerState(hero, 1);
    const ObjectId waiting = Make(0);
    const ObjectId travelling = Make(0);
    // State 2 keeps a follower in the pool without making it active. The waiting one joins before
    // the travelling one, so the saved order, travelling first, comes from the state and not from
    // the order of joining.
    party->SetFollowerState(waiting, 2);
    party->SetFollowerState(travelling, 1);
    party->SetFollowerSubstate(travelling, 6);
    party->SetFollowerLocked(waiting, true);
    party->SetFollowPartyLeader(waiting, false);
    party->SetLeader(travelling);
    party->GetFollowers().SetAutoLevelDefault(true);
    party->SetHoldingPosition(true);
    party->GetFollowers().SetPartyPickerStatus(5);
    party->SetBackpackSort(3);
    party->spokenLines = {7, 900001};
    party->SetApprovalEnabled(travelling, true);
    // The adjustment is relative. Both approvals start at 0, so +42 and -12 are also the values
    // expected after the load.
    party->AdjustApproval(travelling, 42);
    party->SetApprovalDescription(travelling, TlkString(31337u));
    party->SetApprovalEnabled(waiting, true);
    party->AdjustApproval(waiting, -12);
    CCItem& plot = AddItem(u"plot_key", true);
    CCItem& sword = AddItem(u"sword", false);
    CCItem& old = AddItem(u"old_boot", false);
    // The other two items keep the mark they have as new items, so the list in field 16290 should
    // hold two entries for three items.
    old.SetNewlyAcquired(false);
    const ObjectId plotId = plot.GetId(), swordId = sword.GetId();
    const ObjectId partyId = party->GetId();

    std::unique_ptr<SaveGameGff> save = SaveAndReopen();
    const GFF4Struct data = save->GetPartyStruct();
    // Active members first, the hero left to the player's own record.
    EXPECT_EQ(FollowerElements(data), (std::vector<int32_t>{static_cast<int32_t>(travelling), static_cast<int32_t>(waiting)}));
    const GFF4List marks = data.GetList(16290);
    // The plot item was added first but is expected second, which shows that the list does not
    // follow the order of adding.
    ASSERT_EQ(marks.GetCount(), 2u);
    EXPECT_EQ(marks.GetStructElement(0).GetUInt32Field(16289, 0), static_cast<uint32_t>(swordId)) << "backpack first";
    EXPECT_EQ(marks.GetStructElement(1).GetUInt32Field(16289, 0), static_cast<uint32_t>(plotId));

    // The load finds the followers gone and makes them again from their elements.
    for (const ObjectId id : {waiting, travelling})
    {
        // The party drops the id before the creature is freed, so it is not left listing a
        // creature that no longer exists.
        party->ForgetMember(id);
        delete CCCreature::Find(id);
    }
    // The items stay alive outside any place, as the load finds items it takes over; the old
    // party's inventory would take them with it.
    std::vector<std::unique_ptr<CCItem>> loose;
    for (CCItem* item : {&plot, &sword, &old})
        loose.push_back(ItemLocation::TakeOut(*item).TakeItem());
    // With the marks cleared on the items themselves, the sword and the key can be newly acquired
    // again only if the load reads that from the save.
    for (std::unique_ptr<CCItem>& item : loose)
        item->SetNewlyAcquired(false);
    // The new party takes the id that was saved and becomes the player's party, which is where the
    // follower services write during the load.
    CCParty* loaded = app->GetPlayer()->CreateParty(partyId);
    party = loaded;
    ASSERT_TRUE(loaded->Load(data));
    // An item with a location now belongs to the inventory that took it over, so its pointer is
    // released to avoid a second delete. One that was not taken is still freed by loose.
    for (std::unique_ptr<CCItem>& item : loose)
        if (item->GetLocation())
            item.release();

    ASSERT_NE(CCCreature::Find(travelling), nullptr);
    ASSERT_NE(CCCreature::Find(waiting), nullptr);
    // The hero was active when saved but had no element in the list, so the travelling follower is
    // the one member here.
    EXPECT_EQ(loaded->GetMemberIds(), (std::vector<ObjectId>{travelling}));
    EXPECT_EQ(loaded->GetFollowers().GetPoolMembers(), (std::vector<ObjectId>{travelling, waiting}));
    EXPECT_EQ(loaded->GetFollowerState(waiting), 2);
    EXPECT_EQ(loaded->GetFollowerSubstate(travelling), 6);
    EXPECT_TRUE(loaded->IsFollowerLocked(waiting));
    EXPECT_FALSE(loaded->GetFollowPartyLeader(waiting));
    // This flag was not set before the save, so it shows the default, next to the false stored for
    // the other follower.
    EXPECT_TRUE(loaded->GetFollowPartyLeader(travelling));
    EXPECT_EQ(loaded->GetLeaderId(), travelling);
    EXPECT_TRUE(loaded->GetFollowers().GetAutoLevelDefault());
    EXPECT_TRUE(loaded->IsHoldingPosition());
    EXPECT_EQ(loaded->GetFollowers().GetPartyPickerStatus(), 5);
    EXPECT_EQ(loaded->GetInventory().GetSortMode(), 3);
    EXPECT_EQ(loaded->spokenLines, (std::vector<uint32_t>{7, 900001}));
    EXPECT_EQ(loaded->GetApproval(travelling), 42);
    EXPECT_EQ(loaded->GetApproval(waiting), -12);
    ASSERT_NE(loaded->GetFollowers().FindApproval(travelling), nullptr);
    EXPECT_EQ(loaded->GetFollowers().FindApproval(travelling)->GetDescription().GetStringId(), 31337u);
    // The inventory came back with its items; the marks with them.
    const CCItem* swordBack = loaded->GetInventory().FindItemByTag(YDBase::YDString(u"sword"));
    // Plot items have a container of their own inside the inventory, so the key is looked up there
    // and the other two in the backpack.
    const CCItem* plotBack = loaded->GetInventory().GetPlotItems().FindItemByTag(YDBase::YDString(u"plot_key"));
    const CCItem* oldBack = loaded->GetInventory().FindItemByTag(YDBase::YDString(u"old_boot"));
    ASSERT_TRUE(swordBack && plotBack && oldBack);
    EXPECT_EQ(swordBack->GetId(), swordId);
    EXPECT_EQ(plotBack->GetId(), plotId);
    EXPECT_TRUE(swordBack->IsNewlyAcquired());
    EXPECT_TRUE(plotBack->IsNewlyAcquired());
    EXPECT_FALSE(oldBack->IsNewlyAcquired());
}

TEST_F(PartySave, AnOlderBuildsShortStructStillLoads)
{
    // "PRTY" with the party id only, and a follower list whose trailing elements hold nothing.
    GFF4Document document;
    // The follower struct is registered first because its index is needed for the type of the list
    // field below.
    const int32_t follower = CCCreature::GetFollowerStructType(document);
    GFF4StructDefinition prty(CCParty::PartyStructType);
    prty.AddField(23, GFF4::Int32);
    prty.AddField(16204, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(follower));
    const int32_t index = document.AddStructDefinition(prty);
    GFF4StructDefinition root;
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(index));
    document.SetRootStructDefinition(root);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct data = document.GetRootStruct().GetStruct(1);
    data.SetInt32Field(23, static_cast<int32_t>(party->GetId()));
    // The two elements get no values, so they carry no creature id. The load has to pass over both
    // and leave the pool empty.
    ASSERT_TRUE(data.GetList(16204).Resize(2));

    // The status starts at 0, so the 2 expected below must have been set by the load.
    party->GetFollowers().SetPartyPickerStatus(0);
    const size_t before = made.size();
    EXPECT_TRUE(party->Load(data));
    EXPECT_EQ(party->GetFollowers().GetPartyPickerStatus(), 2) << "a save from before the picker opens it as new";
    EXPECT_EQ(party->GetFollowers().GetPoolSize(), 0);
    EXPECT_EQ(made.size(), before);
    EXPECT_TRUE(party->IsRunning());
    EXPECT_FALSE(party->Load(GFF4Struct())) << "no struct, nothing read";
}

TEST_F(PartySave, TheFollowerListHoldsExactlyTheFollowersWhateverTheHero)
{
    struct Case
    {
        const char* name;
        bool heroInPool;
        bool oneGone;
        // The number of elements expected in the saved list, which leaves out the hero and
        // followers whose creature is gone.
        size_t written;
    };
    // With the hero in the pool there are three ids and two are written; with the hero outside
    // there are two ids and again two are written. A count taken as pool size minus one would give
    // 1 in the second case.
    const Case cases[] = {
        {"hero in the pool", true, false, 2},
        {"hero outside the pool", false, false, 2},
        {"a follower whose creature is gone", true, true, 1},
    };
    for (const Case& c : cases)
    {
        // A new party for each case keeps the followers of the case before out of the list.
        party = app->GetPlayer()->CreateParty(InvalidObjectId);
        const ObjectId hero = Make(1);
        if (c.heroInPool)
            party->SetFollowerState(hero, 1);
        else
            party->SetHero(CCCreature::Find(hero));
        const ObjectId a = Make(0), b = Make(0);
        party->SetFollowerState(a, 1);
        party->SetFollowerState(b, 2);
        if (c.oneGone)
        {
            party->ForgetMember(b);
            delete CCCreature::Find(b);
            // The follower a is already in the pool. Adding it again must not give it a second
            // element, so the case still expects one.
            party->GetFollowers().AddToPool(a, 1);
        }
        std::unique_ptr<SaveGameGff> save = SaveAndReopen();
        const std::vector<int32_t> ids = FollowerElements(save->GetPartyStruct());
        EXPECT_EQ(ids.size(), c.written) << c.name;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<int32_t>(hero)), 0) << c.name;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), -1), 0) << c.name << ": no empty elements";
    }
}
}
