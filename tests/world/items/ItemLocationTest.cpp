// Items and the places that hold them: reading an item template, moving items and parts of stacks
// between locations, and who deletes an item.
#include "base/objects/CGameObjectArray.h"
#include "resources/gff32/CResGFF.h"
#include "tests/support/Gff32TestFiles.h"
#include "world/core/ObjectRegistry.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemIterator.h"
#include "world/items/ItemPossessor.h"
#include "world/items/ItemTransferFlags.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The object array exists from before a test body starts until after it ends. Items and locations
// that are locals of the body are therefore destroyed while the array is still there, and the ids
// handed out in the body can be looked up throughout.
struct Registry : testing::Test
{
    Registry() { CGameObjectArray::Create(); }
    ~Registry() override { CGameObjectArray::Destroy(); }
};

YDBase::YDString Str(const char16_t* text)
{
    return YDBase::YDString(text);
}

// Builds an item that no location holds yet, owned by the returned pointer. The stack limit of 99
// leaves room for test stacks such as 5 and 2 to become one stack of 7, so a test that wants them
// apart has to say so.
std::unique_ptr<CCItem> Item(const char16_t* tag, int32_t stack = 1)
{
    auto item = std::make_unique<CCItem>(InvalidObjectId);
    item->SetTag(Str(tag));
    item->SetMaxStackSize(99);
    item->SetStackSize(stack);
    return item;
}

// A lookup reports success with 0 and hands the object back through its second argument. Both are
// checked, so an id that is found but has no object behind it counts as not registered.
bool IsRegistered(ObjectId id)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(id, object) == 0 && object != nullptr;
}

// A possessor that writes down what it is told. Each item callback logs first and then calls the
// base class, so the log keeps the order in which the calls arrive. Its id is a fixed 42 that
// belongs to no registered object.
struct Holder final : ItemPossessor
{
    ObjectId GetPossessorId() const override { return 42; }
    ItemLocation* GetDefaultItemLocation() override { return &bag; }
    void OnItemAdded(CCItem& item) override
    {
        log.push_back("added " + std::to_string(item.GetId()));
        ItemPossessor::OnItemAdded(item);
    }
    void OnItemRemoved(CCItem& item) override
    {
        log.push_back("removed " + std::to_string(item.GetId()));
        ItemPossessor::OnItemRemoved(item);
    }
    void OnTransferResult(const ItemTransferResult& result) override
    {
        log.push_back(std::string("transfer ") + (result.Succeeded() ? "ok" : "refused"));
    }

    // Answers with its owner directly, because the holder's id 42 could not be looked up. The
    // capacity of 2 makes a third entry the first one to be refused, which several tests below
    // rely on.
    struct Bag final : ListItemLocation
    {
        explicit Bag(Holder& owner_) : ListItemLocation(2), owner(owner_) {}
        ItemPossessor* GetPossessor() const override { return &owner; }
        Holder& owner;
    } bag{*this};
    std::vector<std::string> log;
};
}

TEST_F(Registry, AnItemTemplateGivesBaseItemTagStackAndFlags)
{
    Gff32Test::Builder b;
    b.Word(0, "BaseItem", GFF32::TypeINT, 17);
    b.String(0, "Tag", "gen_im_arrow");
    b.Word(0, "StackSize", GFF32::TypeWORD, 20);
    b.Word(0, "Droppable", GFF32::TypeBYTE, 1);
    b.Word(0, "MaterialProgress", GFF32::TypeINT, 4);
    const std::vector<uint8_t> bytes = b.Write("UTI ");
    CResGFF gff(bytes.data(), bytes.size(), "UTI ");
    CResStruct top;
    ASSERT_TRUE(gff.GetTopLevelStruct(&top));

    ObjectFakes::TableRules rules;
    // The table gives base item 17 a stack column of 50, which is above the template's 20, so the
    // size is expected to come through the load unchanged.
    rules.ints[{ItemRules::BaseItemTable, 17, BaseItemColumn::StackSize}] = 50;
    CCItem item(InvalidObjectId);
    ASSERT_TRUE(item.LoadFromGffStruct(gff, top, 1));
    EXPECT_EQ(item.GetBaseItem(), 17);
    EXPECT_EQ(item.GetTag(), Str(u"gen_im_arrow"));
    EXPECT_EQ(item.GetStackSize(), 20);
    EXPECT_TRUE(item.IsDroppable());
    // The template has no field for this flag nor for the ability, so these checks cover the
    // values an item has when a field is absent: false here and NoAbility below.
    EXPECT_FALSE(item.IsStealable());
    EXPECT_EQ(item.GetMaterialProgression(), 4);
    EXPECT_EQ(item.GetAbilityId(), CCItem::NoAbility);

    // A template that is not there loads nothing.
    CCItem missing(InvalidObjectId);
    EXPECT_FALSE(missing.Load(ResRef(u"no_such_item"), false, YDBase::YDString()));
}

TEST_F(Registry, AddingAndRemovingTellThePossessorAndRespectTheCapacity)
{
    Holder holder;
    std::unique_ptr<CCItem> first = Item(u"a", 5);
    // The id is read before the move, since the pointer is empty afterwards. It is the way back to
    // the stack once the bag owns it.
    const ObjectId firstId = first->GetId();
    ASSERT_TRUE(holder.bag.AddItem(std::move(first)).Succeeded());
    {
        // Two stacks of one kind, which an add would otherwise merge.
        ScopedItemTransferFlags apart(ItemTransferFlags::NoMerge);
        ASSERT_TRUE(holder.bag.AddItem(Item(u"a", 2)).Succeeded());
    }

    // The capacity counts entries, not units: the two stacks of 5 and 2 fill both places, so even
    // a single item of another kind is refused.
    ItemTransferResult full = holder.bag.AddItem(Item(u"b"));
    EXPECT_FALSE(full.Succeeded());
    EXPECT_EQ(full.GetCause(), ItemTransferResult::LocationFull);
    // The refused item is not lost with the pointer that was moved in. It comes back in the
    // result, belonging to no location.
    ASSERT_EQ(full.GetItems().size(), 1u);
    EXPECT_EQ(full.GetItems()[0]->GetLocation(), nullptr);

    // Counting by tag adds up the stack sizes, 5 + 2 = 7, while GetItemCount counts entries and
    // gives 2 for the same bag.
    EXPECT_EQ(holder.bag.CountItemsByTag(Str(u"a")), 7);
    CCItem* stack = CCItem::Find(firstId);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetPossessorId(), 42u);

    // Part of a stack leaves as a new item; the stack stays.
    ItemTransferResult part = holder.bag.RemoveItem(*stack, 2);
    ASSERT_TRUE(part.Succeeded());
    ASSERT_NE(part.GetItem(), nullptr);
    EXPECT_EQ(part.GetItem()->GetStackSize(), 2);
    EXPECT_EQ(stack->GetStackSize(), 3);
    EXPECT_EQ(holder.bag.GetItemCount(), 2);

    // The whole stack leaves as the item itself.
    ItemTransferResult whole = holder.bag.RemoveItem(*stack, -1);
    ASSERT_TRUE(whole.Succeeded());
    EXPECT_EQ(whole.GetItem(), stack);
    EXPECT_EQ(stack->GetPossessorId(), InvalidObjectId);
    EXPECT_EQ(holder.bag.GetItemCount(), 1);
    // Only the two ends of the log are pinned down: the first stack's arrival opens it and the
    // same stack's departure closes it. What is logged between them is left open.
    EXPECT_EQ(holder.log.front(), "added " + std::to_string(firstId));
    EXPECT_EQ(holder.log.back(), "removed " + std::to_string(firstId));
}

TEST_F(Registry, TransferringAllKeepsWhatTheTargetRefuses)
{
    Holder holder;
    Inventory source(InvalidObjectId, 1, 3);
    for (const char16_t* tag : {u"x", u"y", u"z"})
        ASSERT_TRUE(source.AddItem(Item(tag)).Succeeded());

    // The items go over in order: x and y fill the bag, z finds it full and stays in the source.
    // The result as a whole counts as failed although two of the three items have moved.
    ItemTransferResult result = source.TransferAllItems(holder.bag);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(holder.bag.GetItemCount(), 2);
    ASSERT_EQ(source.GetItemCount(), 1);
    EXPECT_EQ(source.FindItemByIndex(0)->GetTag(), Str(u"z"));
}

TEST_F(Registry, ALocationDeletesItsItemsAndADeletedItemLeavesItsLocation)
{
    ObjectId kept = InvalidObjectId;
    {
        Inventory inventory(InvalidObjectId, 2, 2);
        std::unique_ptr<CCItem> item = Item(u"kept");
        kept = item->GetId();
        ASSERT_TRUE(inventory.AddItem(std::move(item)).Succeeded());
        // The raw pointer is kept because the inventory takes ownership in the next line. Deleting
        // the item directly must also take it out of the inventory, so the count drops from 2 to
        // 1.
        CCItem* gone = Item(u"gone").release();
        ASSERT_TRUE(inventory.AddItem(std::unique_ptr<CCItem>(gone)).Succeeded());
        delete gone;
        EXPECT_EQ(inventory.GetItemCount(), 1);
        EXPECT_TRUE(IsRegistered(kept));
    }
    // Leaving the block destroyed the inventory and with it the item it still held, which is why
    // the id is declared outside the block.
    EXPECT_FALSE(IsRegistered(kept));
}

TEST_F(Registry, APossessorHearsOfMovesAndGivesUpItemsByTag)
{
    Holder holder;
    ListItemLocation loose;
    ASSERT_TRUE(loose.AddItem(Item(u"gem", 4)).Succeeded());
    ASSERT_TRUE(loose.AddItem(Item(u"rock")).Succeeded());
    for (CCItem* item : loose.GetItems())
        holder.AcquireItem(*item, 0);
    // The bag holds two: a third move is refused, and the item stays where it was.
    ASSERT_TRUE(loose.AddItem(Item(u"leaf")).Succeeded());
    EXPECT_FALSE(holder.AcquireItem(*loose.FindItemByIndex(0), 0).Succeeded());
    EXPECT_EQ(loose.GetItemCount(), 1);
    const std::vector<std::string> moves(holder.log.begin(), holder.log.end());
    // Gem and rock are the two moves that succeeded. The refused leaf is reported to the possessor
    // as well, and as the last entry.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "transfer ok"), 2);
    EXPECT_EQ(moves.back(), "transfer refused");

    // Three of the four gems are taken, so one stays behind. The result then holds the removed
    // items until DestroyItems deletes them and leaves it empty.
    ItemTransferResult taken = holder.RemoveItemsByTag(Str(u"gem"), 3);
    EXPECT_TRUE(taken.Succeeded());
    EXPECT_EQ(taken.GetCount(), 3);
    EXPECT_EQ(holder.CountItemsByTag(Str(u"gem")), 1);
    taken.DestroyItems();
    EXPECT_TRUE(taken.GetItems().empty());
}

TEST_F(Registry, AChangedItemTakesThePlaceOfItsNewKindAndTheSizeFollows)
{
    ListItemLocation list;
    for (int i = 0; i < 2; ++i)
    {
        auto sword = Item(u"sword");
        // With a stack limit of 1 the two swords stay separate entries although they are of one
        // kind, so they share a stacking group without merging.
        sword->SetMaxStackSize(1);
        ASSERT_TRUE(list.AddItem(std::move(sword)).Succeeded());
    }
    ASSERT_TRUE(list.AddItem(Item(u"shield")).Succeeded());
    EXPECT_EQ(list.GetSizeAttribute().Value(), 3);
    CCItem* first = list.FindItemByIndex(0);
    ASSERT_EQ(first->GetStackingGroup(), list.FindItemByIndex(1)->GetStackingGroup());

    // A damaged sword is no longer of its neighbour's kind: it leaves the group for a new one.
    first->SetDamaged(1);
    EXPECT_EQ(first->GetLocation(), &list);
    EXPECT_EQ(list.GetItemCount(), 3);
    // The order goes from sword, sword, shield to sword, shield, damaged sword. Index 1 is now the
    // shield, and the new group has to come after the shield's.
    EXPECT_EQ(list.FindItemByIndex(2), first);
    EXPECT_GT(first->GetStackingGroup(), list.FindItemByIndex(1)->GetStackingGroup());
    // Moving the item within its list must leave the shared transfer flags as they were, or later
    // transfers would run under flags nobody asked for.
    EXPECT_EQ(ItemTransferFlags::Get(), 0u);

    list.SetSortMode(1);
    EXPECT_EQ(list.GetSortMode(), 1);
    ItemTransferResult out = list.RemoveItem(*first, -1);
    EXPECT_EQ(list.GetSizeAttribute().Value(), 2);
}

TEST_F(Registry, IteratorsWalkACopyByIndexOrASlotMapInOrder)
{
    ListItemLocation list;
    ASSERT_TRUE(list.AddItem(Item(u"a")).Succeeded());
    ASSERT_TRUE(list.AddItem(Item(u"b")).Succeeded());
    std::vector<ObjectId> walked;
    for (ItemIterator it(list); it.IsValid(); it.Next())
    {
        // The index follows the copy, so it runs 0, 1 even though the list itself shrinks with
        // each step.
        EXPECT_EQ(it.GetDescriptor().index, static_cast<int32_t>(walked.size()));
        walked.push_back(it.GetItemId());
        // The walk goes over a copy: the list may change under it.
        ItemTransferResult gone = list.RemoveItem(*it.GetItem(), -1);
    }
    EXPECT_EQ(walked.size(), 2u);
    EXPECT_EQ(list.GetItemCount(), 0);

    ListItemIteratorImpl back({nullptr});
    // Stepping back from the start makes the iterator invalid, and it then answers with null
    // instead of reading outside its items.
    back.Previous();
    EXPECT_FALSE(back.IsValid());
    EXPECT_EQ(back.GetItem(), nullptr);

    CCItem ring(InvalidObjectId);
    CCItem belt(InvalidObjectId);
    // Slot kinds name the place; the walk itself is the map's.
    struct SlotWalk final : MapItemIteratorImpl
    {
        using MapItemIteratorImpl::MapItemIteratorImpl;
        ItemLocationDescriptor GetDescriptor() const override { return {}; }
    };
    // Listed with 7 before 3 on purpose: the walk goes by ascending slot key, so it starts at the
    // ring in slot 3 and reaches the belt in slot 7 next.
    const MapItemIteratorImpl::SlotMap slots{{7, &belt}, {3, &ring}};
    SlotWalk map(slots);
    ASSERT_TRUE(map.IsValid());
    EXPECT_EQ(map.GetSlotKey(), 3);
    map.Next();
    EXPECT_EQ(map.GetItem(), &belt);
    map.Previous();
    EXPECT_EQ(map.GetItem(), &ring);
    map.Previous();
    EXPECT_FALSE(map.IsValid());
    EXPECT_EQ(map.GetItemId(), InvalidObjectId);
    const MapItemIteratorImpl::SlotMap none;
    EXPECT_FALSE(SlotWalk(none).IsValid());
}

TEST(ItemTransferFlagsTest, TheGuardRestoresTheWordAlsoWhenAnExceptionPasses)
{
    ItemTransferFlags::Set(0x8);
    try
    {
        ScopedItemTransferFlags raised(ItemTransferFlags::PlayerPickUp);
        // The guard adds its flags to those already set: 0x42C still contains the 0x8 from before.
        EXPECT_EQ(ItemTransferFlags::Get(), 0x42Cu);
        throw 1;
    }
    catch (int)
    {
    }
    // The handler lies outside the guard's scope, so the guard's destructor has already run when
    // the word is read here.
    EXPECT_EQ(ItemTransferFlags::Get(), 0x8u);
    // The flags are shared by the whole program and another test expects to find them at 0, so
    // they are cleared by hand.
    ItemTransferFlags::Set(0);
}
