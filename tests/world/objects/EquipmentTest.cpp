// A creature's equipment: the twenty slots and the two weapon sets, the switch between the sets,
// descriptors and the walk, free slots beside irremovable items, saved places, default ammunition,
// the creature's reactions to what is equipped (hands, ammunition, script event 11), and the
// script event of an ability with its animation set.
#include "CreatureEventFixture.h"
#include "ItemRulesFake.h"

#include "base/hash/Crc32.h"
#include "messages/core/MessageManager.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/items/CCItem.h"
#include "world/items/ItemIterator.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace EquipmentTestLocal
{
using namespace CreatureWorld;

// Base items: sword (fits both hands), greatsword (main hand only), shield (off hand), bow (main
// hand, shoots arrows), arrows, crossbow (kind 5).
enum : uint16_t
{
    // Carry derives a tag letter from the distance to Sword, so Sword has to stay the lowest
    // value.
    Sword = 40,
    Greatsword = 41,
    Shield = 42,
    Bow = 43,
    Arrows = 44,
    Crossbow = 45,
};
// Row of the ability table that the fixture gives an animation set; the row after it is left
// without one for the opposite case.
constexpr int32_t AbilityWithSet = 77;

// Script events the creature queues, with the integers they carry.
struct QueuedEvent
{
    int32_t type;
    ObjectId item;
    int32_t slot;
    int32_t byInterface;
};

// Stands in for the creature services and keeps a flat copy of each delayed script event, so that
// tests can check what was queued after the event itself is gone.
struct EventLog final : CreatureServices
{
    EventLog() { previous = Install(this); }
    ~EventLog() override { Install(previous); }
    bool HasPlayerParty() override { return false; }
    bool IsInPlayerParty(ObjectId) override { return false; }
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId, ObjectId, int32_t, void* payload) override
    {
        // Ownership of the payload ends here: the fields are copied out and the event is freed on
        // return. A null payload is accepted and leaves no entry.
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        if (event)
            queued.push_back({event->GetEventType(), event->GetObjectId(0), event->GetInt(0), event->GetInt(1)});
        return 1;
    }
    std::vector<QueuedEvent> queued;
    CreatureServices* previous = nullptr;
};

// Records the script events signalled at once.
struct SignallingCreature final : CCCreature
{
    SignallingCreature() : CCCreature(InvalidObjectId) {}
    // Takes ownership of the event as the queue above does, and does not call the base class, so
    // signalling records the type and first two integers without running a script.
    void SignalEvent(CScriptEvent* event) override
    {
        std::unique_ptr<CScriptEvent> owned(event);
        signalled.push_back({event->GetEventType(), event->GetInt(0), event->GetInt(1)});
    }
    std::vector<std::vector<int32_t>> signalled;
};

// Command nodes for the creature's queue.
struct NodeSource final : ICommandNodeSource
{
    NodeSource() { previous = SetCommandNodeSource(this); }
    ~NodeSource() override { SetCommandNodeSource(previous); }
    // Both ways of getting a node allocate a new one, which matches the plain delete on release;
    // nothing is pooled.
    CommandNode* NewCommandNode() override { return new CommandNode(); }
    CommandNode* AcquireCommandNode() override { return new CommandNode(); }
    void ReleaseCommandNode(CommandNode* node) override { delete node; }
    ICommandNodeSource* previous = nullptr;
};

// Tests use one creature with a small item table. The command nodes, rules and event log are
// declared before the creature, so they are in place while it is built and until it is destroyed;
// the equipment reference comes last because it is read from the creature.
struct Equipped : testing::Test, Fixture
{
    NodeSource nodes;
    ObjectFakes::TableRules rules;
    EventLog events;
    SignallingCreature creature;
    Equipment& equipment = *creature.GetEquipment();

    Equipped()
    {
        // Fills the three columns these tests need for one base item. The slots are a bit mask in
        // which bit n allows slot n: 0x3 fits main hand 0 and off hand 1, while 0x4 fits
        // ammunition slot 2.
        const auto base = [&](uint16_t row, int32_t type, uint32_t slots, int32_t ammo) {
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"type")}] = type;
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"equippableslots")}] = static_cast<int32_t>(slots);
            rules.ints[{ItemRules::BaseItemTable, row, Crc32Wide(u"ammo")}] = ammo;
        };
        base(Sword, 2, 0x3, 0);
        base(Greatsword, 2, 0x1, 0);
        base(Shield, 3, 0x2, 0);
        // The ammunition column holds the base item of what the bow shoots, which is how default
        // ammunition comes to be arrows.
        base(Bow, 6, 0x1, Arrows);
        base(Arrows, 7, 0x4, 0);
        base(Crossbow, 5, 0x1, 0);
        rules.strings[{ItemRules::AbilityTable, AbilityWithSet, 0x70F463FAu}] = u"sneak_set";
    }
    ~Equipped() override
    {
        // A destructor's body runs before the members are destroyed, so the commands go back while
        // the node source is still installed.
        creature.GetCommandQueue().ReleaseAll();
        creature.GetActionState()->ReleaseAll();
    }

    // A new item of the base item in the backpack.
    CCItem& Carry(uint16_t baseItem)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetBaseItem(baseItem);
        // Items of one base item share a tag and different ones differ: Sword gives itemA, Arrows
        // itemE.
        item->SetTag(YDBase::YDString((std::u16string(u"item") + static_cast<char16_t>(u'A' + baseItem - Sword)).c_str()));
        // The reference is taken before the move, because the unique_ptr is empty afterwards.
        CCItem& placed = *item;
        EXPECT_TRUE(creature.GetInventory()->AddItem(std::move(item)).Succeeded());
        return placed;
    }
    // Set -1 means the weapon set that is active at the time; 0 or 1 names a set explicitly and
    // can place an item in the stored one.
    CCItem& Wear(uint16_t baseItem, int32_t slot, int32_t set = -1)
    {
        CCItem& item = Carry(baseItem);
        EXPECT_TRUE(creature.EquipItem(item, slot, set)) << baseItem;
        return item;
    }
    bool InBackpack(const CCItem& item) const { return item.GetLocation() == creature.GetInventory(); }
};

TEST_F(Equipped, SwitchingWeaponSetsExchangesTheStoredWeaponsAndBack)
{
    CCItem& sword = Wear(Sword, Equipment::MainHand);
    // Arrows first: the bow then finds its own ammunition and asks for no default.
    CCItem& arrows = Wear(Arrows, Equipment::Ammunition, 1);
    CCItem& bow = Wear(Bow, Equipment::MainHand, 1);
    EXPECT_EQ(bow.GetLocation(), &equipment.GetWeaponSet(1)) << "a stored weapon lies in its set";
    EXPECT_EQ(equipment.GetItemInSlot(Equipment::Ammunition, 1), &arrows);

    // The active set and a set that does not exist change nothing.
    for (const int32_t target : {0, 2})
    {
        // Putting the items on has queued events of its own; clearing them lets the empty queue
        // show that the refused switch queued nothing.
        events.queued.clear();
        equipment.SwitchWeaponSet(target);
        EXPECT_EQ(equipment.GetActiveWeaponSet(), 0);
        EXPECT_EQ(equipment.GetItemInSlot(Equipment::MainHand), &sword);
        EXPECT_TRUE(events.queued.empty());
    }

    // The active slots take over what set 1 stored, and the sword goes into the storage of set 0.
    // An item's location changes with it, between the equipment and the set that stores it.
    equipment.SwitchWeaponSet(1);
    EXPECT_EQ(equipment.GetActiveWeaponSet(), 1);
    EXPECT_EQ(equipment.FindItemByIndex(Equipment::MainHand), &bow);
    EXPECT_EQ(equipment.FindItemByIndex(Equipment::Ammunition), &arrows);
    EXPECT_EQ(bow.GetLocation(), &equipment);
    EXPECT_EQ(equipment.GetItemInSlot(Equipment::MainHand, 0), &sword);
    EXPECT_EQ(sword.GetLocation(), &equipment.GetWeaponSet(0));
    EXPECT_FALSE(equipment.GetItemInSlot(Equipment::Ammunition)->IsDefaultAmmo());
    // The transfer flags are shared state outside the creature; they must be back at 0, or they
    // would still apply to the next transfer.
    EXPECT_EQ(ItemTransferFlags::Get(), 0u);

    equipment.SwitchWeaponSet(0);
    EXPECT_EQ(equipment.FindItemByIndex(Equipment::MainHand), &sword);
    EXPECT_EQ(equipment.GetItemInSlot(Equipment::MainHand, 1), &bow);
    EXPECT_EQ(equipment.GetItemInSlot(Equipment::Ammunition, 1), &arrows);
    // Set 0 held no ammunition, so the arrows return to set 1 and the active slot is left empty
    // instead of keeping them.
    EXPECT_EQ(equipment.FindItemByIndex(Equipment::Ammunition), nullptr);
    EXPECT_TRUE(creature.GetInventory()->GetItems().empty());
}

TEST_F(Equipped, DescriptorsWalkAndStoredIdsWithSetOneActive)
{
    CCItem& stored = Wear(Sword, Equipment::MainHand);
    // After this the sword lies stored in set 0, and Wear without a set puts the next item into
    // set 1.
    equipment.SwitchWeaponSet(1);
    CCItem& dagger = Wear(Sword, Equipment::OffHand);

    // The descriptor asked for by item names the active set as 1, whereas the walk below reports
    // -1 for the same place. The comparison must treat both as equal, but slot 1 of set 0 as
    // another place.
    const ItemLocationDescriptor place = equipment.GetItemDescriptor(dagger);
    EXPECT_EQ(place.slot, 1);
    EXPECT_EQ(place.weaponSet, 1);
    ItemLocationDescriptor walked;
    std::vector<CCItem*> order;
    for (ItemIterator it(equipment); it.IsValid(); it.Next())
    {
        order.push_back(it.GetItem());
        if (it.GetItem() == &dagger)
            walked = it.GetDescriptor();
    }
    EXPECT_EQ(walked.slot, 1);
    EXPECT_EQ(walked.weaponSet, -1);
    EXPECT_TRUE(equipment.IsSameDescriptor(place, walked));
    EXPECT_FALSE(equipment.IsSameDescriptor({0, 0, 1, 0, -1, -1}, walked));
    // Twenty slots, then the three of each set, empty ones included.
    ASSERT_EQ(order.size(), 26u);
    EXPECT_EQ(order[1], &dagger);
    // The stored sets follow the twenty slots: set 0 takes indexes 20 to 22 and set 1 takes 23 to
    // 25, so the main hand of set 0 comes first.
    EXPECT_EQ(order[20], &stored);
    // The count is of slots, not of items: just one item is worn here.
    EXPECT_EQ(equipment.GetItemCount(), 20);

    // An invalid set reads the active one; a set past the two holds and takes nothing.
    EXPECT_EQ(equipment.GetItemAt({0, 0, 1, 7, -1, -1}), &dagger);
    // An index past the sets still yields a usable location, one that finds nothing and refuses
    // items, so callers need no null check.
    ItemLocation& none = equipment.GetWeaponSet(5);
    EXPECT_EQ(none.FindItemByIndex(0), nullptr);
    EXPECT_FALSE(none.AddItemAt(std::make_unique<CCItem>(InvalidObjectId), {0, 0, 0, -1, -1, -1}).Succeeded());

    std::vector<ObjectId> ids;
    // Only the stored sword is collected; the dagger, worn in the active set, is left out.
    equipment.CollectItemIds(ids);
    EXPECT_EQ(ids, std::vector<ObjectId>{stored.GetId()});
}

TEST_F(Equipped, FreeSlotsStepOverIrremovableItems)
{
    struct Case
    {
        uint16_t occupant;
        bool irremovable;
        int32_t expected;
    };
    // All three cases look for a place for a sword, which fits both hands. A fixed sword in the
    // main hand leaves slot 1, a fixed two-hander leaves none, and a removable one lets slot 0 be
    // offered although it is occupied.
    const Case cases[] = {
        {Greatsword, true, ItemLocationDescriptor::NoSlot}, // a fixed two-hander keeps the off hand
        {Sword, true, Equipment::OffHand},
        {Greatsword, false, Equipment::MainHand}, // may be replaced
    };
    for (const Case& c : cases)
    {
        SignallingCreature wearer;
        CCItem* occupant = new CCItem(InvalidObjectId);
        occupant->SetBaseItem(c.occupant);
        ASSERT_TRUE(wearer.EquipItem(*occupant, Equipment::MainHand, -1));
        // The mark is set after the item is worn, so it affects the search for a free slot and not
        // the equipping.
        occupant->SetIrremovable(c.irremovable);
        CCItem dagger(InvalidObjectId);
        dagger.SetBaseItem(Sword);
        EXPECT_EQ(wearer.GetEquipment()->FindFreeDescriptor(dagger).slot, c.expected) << c.occupant;
    }
}

TEST_F(Equipped, AStoredWeaponKeepsItsSetInTheSavedPlace)
{
    CCItem& arrows = Wear(Arrows, Equipment::Ammunition, 1);
    // A place is saved as a vector with the slot in x and the weapon set in y: slot 2 of set 1
    // becomes (2, 1, 0), and reading it back must give the same pair.
    const Math::Vector3f position = equipment.PositionFromDescriptor(equipment.GetItemDescriptor(arrows));
    EXPECT_EQ(position.x, 2.0f);
    EXPECT_EQ(position.y, 1.0f);
    EXPECT_EQ(position.z, 0.0f);
    const ItemLocationDescriptor place = equipment.DescriptorFromPosition(position);
    EXPECT_EQ(place.slot, 2);
    EXPECT_EQ(place.weaponSet, 1);
}

TEST_F(Equipped, ALauncherAsksForDefaultAmmunitionOnlyWithoutItsOwn)
{
    // No arrows are worn yet, so equipping the bow fills the ammunition slot with an item marked
    // as default.
    CCItem& bow = Wear(Bow, Equipment::MainHand);
    const CCItem* loaded = equipment.GetItemInSlot(Equipment::Ammunition);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsDefaultAmmo());
    EXPECT_EQ(loaded->GetBaseItem(), Arrows);
    // Taking the bow off takes its default ammunition with it.
    EXPECT_TRUE(creature.MoveItemToBackpack(bow).Succeeded());
    EXPECT_EQ(equipment.GetItemInSlot(Equipment::Ammunition), nullptr);

    // With real arrows already in the slot, the second bow must leave them there and not replace
    // them by default ones.
    CCItem& arrows = Wear(Arrows, Equipment::Ammunition);
    Wear(Bow, Equipment::MainHand);
    EXPECT_EQ(equipment.GetItemInSlot(Equipment::Ammunition), &arrows);
}

TEST_F(Equipped, AmmunitionStacksOnlyOntoTheSlotItGoesTo)
{
    // The fixture gives no stack size, so this test sets one for arrows, large enough for them to
    // merge.
    rules.ints[{ItemRules::BaseItemTable, Arrows, BaseItemColumn::StackSize}] = 99;
    CCItem& stored = Wear(Arrows, Equipment::Ammunition, 1);
    // A stack with room lies in set 1, yet these arrows are meant for the active slot; they must
    // stay a separate item and leave the stored count at 1.
    CCItem& loaded = Wear(Arrows, Equipment::Ammunition);
    EXPECT_EQ(equipment.GetItemInSlot(Equipment::Ammunition), &loaded);
    EXPECT_EQ(stored.GetStackSize(), 1);
    CCItem& more = Carry(Arrows);
    // Here the target slot itself holds arrows, so 1 + 1 gives 2. The reference to the added item
    // is not used again, as its arrows now count in the loaded stack.
    EXPECT_TRUE(creature.EquipItem(more, Equipment::Ammunition, -1));
    EXPECT_EQ(loaded.GetStackSize(), 2) << "the slot's own stack takes them";
    EXPECT_EQ(stored.GetStackSize(), 1);
}

TEST_F(Equipped, EquipMessagesMakeRoomForWhatTheItemNeeds)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint16_t, int32_t>> worn; // base item, slot
        uint16_t equipped;
        int32_t slot;
        std::vector<int32_t> toBackpack; // indexes into worn
    };
    // Each case lists what is worn in the order it is put on, then the item and slot of the
    // message. Old arrows come before their bow so that no default ammunition appears; when new
    // arrows arrive, index 0 goes to the backpack and the bow stays, while a sword and shield must
    // both make way for them.
    const Case cases[] = {
        {"arrows with a sword and shield", {{Sword, 0}, {Shield, 1}}, Arrows, 2, {0, 1}},
        {"arrows with their bow", {{Arrows, 2}, {Bow, 0}}, Arrows, 2, {0}},
        {"main hand only", {{Sword, 0}, {Shield, 1}}, Greatsword, 0, {0, 1}},
        {"off hand beside a two-hander", {{Greatsword, 0}}, Shield, 1, {0}},
        {"kind 2 empties the ammunition", {{Arrows, 2}}, Sword, 0, {0}},
        {"kind 3", {{Arrows, 2}}, Shield, 1, {0}},
        {"kind 5", {{Arrows, 2}}, Crossbow, 0, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SignallingCreature wearer;
        std::vector<CCItem*> worn;
        for (const auto& [baseItem, slot] : c.worn)
        {
            auto* item = new CCItem(InvalidObjectId);
            item->SetBaseItem(baseItem);
            item->SetTag(YDBase::YDString(u"worn"));
            ASSERT_TRUE(wearer.EquipItem(*item, slot, -1));
            worn.push_back(item);
        }
        auto* item = new CCItem(InvalidObjectId);
        item->SetBaseItem(c.equipped);
        // The message carries an id and a slot, so the item is first placed in the wearer's own
        // inventory.
        ASSERT_TRUE(wearer.GetInventory()->AddItem(std::unique_ptr<CCItem>(item)).Succeeded());
        EXPECT_TRUE(Messages::Send(EquipItemMessage(item->GetId(), static_cast<uint32_t>(c.slot)), &wearer));
        EXPECT_EQ(wearer.GetEquipment()->GetItemInSlot(c.slot), item);
        // Both directions are checked: listed items must have reached the backpack, and unlisted
        // ones must not have been moved there.
        for (size_t i = 0; i < worn.size(); ++i)
        {
            const bool expected = std::find(c.toBackpack.begin(), c.toBackpack.end(), static_cast<int32_t>(i)) !=
                                  c.toBackpack.end();
            EXPECT_EQ(worn[i]->GetLocation() == wearer.GetInventory(), expected) << i;
        }
        EXPECT_EQ(ItemTransferFlags::Get(), 0u);
    }
}

TEST_F(Equipped, OnlyAnInterfaceEquipTellsEventElevenThePlayerDidIt)
{
    CCItem& first = Carry(Sword);
    CCItem& second = Carry(Shield);
    // The two equips differ in their route: the message stands for the player's interface and
    // gives 1 in the event's second integer, while the direct call gives 0.
    EXPECT_TRUE(Messages::Send(EquipItemMessage(first.GetId(), Equipment::MainHand), &creature));
    EXPECT_TRUE(creature.EquipItem(second, Equipment::OffHand, -1));
    std::vector<QueuedEvent> equips;
    // Filtering by type keeps the check independent of other events that equipping may queue.
    for (const QueuedEvent& event : events.queued)
        if (event.type == 11)
            equips.push_back(event);
    ASSERT_EQ(equips.size(), 2u);
    EXPECT_EQ(equips[0].item, first.GetId());
    EXPECT_EQ(equips[0].slot, Equipment::MainHand);
    EXPECT_EQ(equips[0].byInterface, 1);
    EXPECT_EQ(equips[1].item, second.GetId());
    EXPECT_EQ(equips[1].byInterface, 0);

    events.queued.clear();
    // The log was cleared first, so the single entry of type 12 belongs to this removal.
    EXPECT_TRUE(Messages::Send(UnequipItemMessage(first.GetId()), &creature));
    ASSERT_EQ(events.queued.size(), 1u);
    EXPECT_EQ(events.queued[0].type, 12);
    EXPECT_EQ(ItemTransferFlags::Get(), 0u);
}

TEST_F(Equipped, AnAbilitysEventRunsAtOnceAndItsSetIsTakenOffByACommandOrWithTheCurrentOne)
{
    // One call has two effects: the script event is signalled at once, with the ability as its
    // second integer, and a command carrying the set's name is queued behind it.
    creature.SignalAbilityScriptEvent(AbilityWithSet);
    ASSERT_EQ(creature.signalled.size(), 1u);
    EXPECT_EQ(creature.signalled[0], (std::vector<int32_t>{35, 25, AbilityWithSet}));
    ASSERT_EQ(creature.GetCommandQueue().Count(), 1);
    const CommandNode* queued = creature.GetCommandQueue().Front();
    EXPECT_EQ(queued->GetCommandType(), CCCreature::PlayAnimationCommand);
    const CDataArrays& request = *queued->GetParameters();
    EXPECT_EQ(request.GetInt(0), 137);
    EXPECT_EQ(request.GetInt(7), 1);
    EXPECT_EQ(request.GetInt(1), 2);
    EXPECT_EQ(request.GetString(0), YDBase::YDString(u"sneak_set"));

    // With a command under way nothing is queued.
    creature.GetCommandQueue().ReleaseAll();
    // Allocated with plain new to match the node source, which deletes the nodes handed back to
    // it.
    auto* current = new CommandNode();
    current->SetCommandType(1);
    creature.GetActionState()->SetCurrentCommand(current);
    creature.SignalAbilityScriptEvent(AbilityWithSet);
    // The count rises from 1 to 2: a command under way holds back the queued animation command but
    // not the script event.
    EXPECT_EQ(creature.signalled.size(), 2u);
    EXPECT_TRUE(creature.GetCommandQueue().IsEmpty());
    // An ability without a set only signals.
    creature.GetActionState()->ReleaseAll();
    // The current command was released beforehand, so the empty queue is due to the missing set
    // and not to a command under way.
    creature.SignalAbilityScriptEvent(AbilityWithSet + 1);
    EXPECT_TRUE(creature.GetCommandQueue().IsEmpty());
}
}
