// The owner's scripts hear of items it acquires and loses: queued for the next event round, at
// once under the Immediate transfer flag, never under the Silent flag or for default ammunition.
#include "PlacedObjectFixture.h"
#include "tests/support/FrozenWorldClock.h"

#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/data/CScriptEvent.h"
#include "world/items/CCItem.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemPossessor.h"
#include "world/items/ItemTransferFlags.h"

#include <string>
#include <vector>

namespace ItemPossessorEventsTestLocal
{
namespace
{
using PlacedObjectTest::Registry;

// A chest that writes down its item events: "type item lost-by-player immediate".
struct Chest final : CCObject, ItemPossessor
{
    Chest() : CCObject(GameObjectType::Placeable, InvalidObjectId) { SetEventScript(YDBase::YDString(u"no_script")); }
    ~Chest() override = default;
    void UpdateHostility() override {}
    void AITick() override {}
    void SignalEvent(CScriptEvent* event) override
    {
        // Written down before the base class handles the event, so the log shows what arrived and
        // in which order, whatever the handling does.
        log.push_back(std::to_string(event->GetEventType()) + " " + std::to_string(event->GetObjectId(0)) + " " +
                      std::to_string(event->GetBool(0)) + " " + std::to_string(event->GetInt(0)));
        CCObject::SignalEvent(event);
    }
    ObjectId GetPossessorId() const override { return GetId(); }
    ItemLocation* GetDefaultItemLocation() override { return &contents; }

    struct Contents final : ListItemLocation
    {
        explicit Contents(Chest& owner_) : owner(owner_) {}
        ~Contents() override = default;
        // This is the link from the list back to the chest: an item moving in or out finds its
        // possessor here, and the possessor's SignalEvent is what fills the log.
        ItemPossessor* GetPossessor() const override { return &owner; }
        Chest& owner;
    } contents{*this};
    std::vector<std::string> log;
};

struct PossessorEvents : PlacedObjectTest::GameLayerRegistry
{
    void TearDown() override
    {
        // The transfer flags are shared state outside the fixture. A flag left set would change
        // the transfers of the next test, so it is caught here, before the base class takes its
        // world down.
        EXPECT_EQ(ItemTransferFlags::Get(), 0u);
        GameLayerRegistry::TearDown();
    }
    static std::unique_ptr<CCItem> Item()
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        // The items all share one tag, which is why a test that adds a second one asks for
        // NoMerge.
        item->SetTag(YDBase::YDString(u"key"));
        return item;
    }

};
}

TEST_F(PossessorEvents, AcquiredAndLostItemsAreSignalledQueuedOrAtOnce)
{
    Chest chest;
    auto made = Item();
    // Ownership moves into the chest below; this pointer only watches the item and is used to take
    // it out again.
    CCItem* key = made.get();
    const std::string id = std::to_string(key->GetId());
    ASSERT_TRUE(chest.contents.AddItem(std::move(made)).Succeeded());
    EXPECT_TRUE(chest.log.empty());
    // Without the Immediate flag the event waits in the queue, and the log stays empty until the
    // next round is processed.
    EXPECT_EQ(master->GetQueue().GetCount(), 1);
    master->ProcessDueEvents(true);
    ASSERT_EQ(chest.log.size(), 1u);
    // Type 6 is the event for an acquired item, with both the lost-by-player and the immediate
    // value at 0.
    EXPECT_EQ(chest.log[0], "6 " + id + " 0 0");

    {
        ScopedItemTransferFlags now(ItemTransferFlags::Immediate | ItemTransferFlags::LostByPlayer);
        ItemTransferResult taken = chest.contents.RemoveItem(*key, -1);
        ASSERT_TRUE(taken.Succeeded());
        ASSERT_EQ(chest.log.size(), 2u);
        // Type 7 is the event for a lost item. It is in the log with no round processed, and both
        // flags have reached its values as 1.
        EXPECT_EQ(chest.log[1], "7 " + id + " 1 1");
        // Takes the item back out of the result, so the same key can be added once more.
        made = taken.TakeItem();
    }

    {
        // Both flags together show that Silent wins: Immediate alone would have signalled at once.
        ScopedItemTransferFlags quiet(ItemTransferFlags::Silent | ItemTransferFlags::Immediate);
        ASSERT_TRUE(chest.contents.AddItem(std::move(made)).Succeeded());
    }
    auto ammo = Item();
    ammo->SetDefaultAmmo(true);
    {
        // Immediate would put any event for the ammunition straight into the log, where the count
        // below would show it.
        ScopedItemTransferFlags apart(ItemTransferFlags::NoMerge | ItemTransferFlags::Immediate);
        ASSERT_TRUE(chest.contents.AddItem(std::move(ammo)).Succeeded());
    }
    // Both ways out are checked, the queue and the log, so neither a late nor an immediate event
    // can slip by.
    EXPECT_EQ(master->GetQueue().GetCount(), 0);
    EXPECT_EQ(chest.log.size(), 2u);
    // Silence concerns the event alone; the key still belongs to the chest.
    EXPECT_EQ(key->GetPossessorId(), chest.GetId());
}
}
