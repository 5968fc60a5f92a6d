// The shared location algorithms: adds that merge into stacks, removal of counts and by tag, moves
// that give a refused item back, and the list location's places, capacity and groups.
#include "base/hash/Crc32.h"
#include "base/objects/CGameObjectArray.h"
#include "world/items/CCItem.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace
{
YDBase::YDString Text(const char16_t* text)
{
    return YDBase::YDString(text);
}

// With the default maximum of 10, stacks of one tag can join. Passing a maximum of 1 makes a
// single item that keeps an entry of its own beside others with the same tag.
std::unique_ptr<CCItem> Stack(const char16_t* tag, int32_t size, int32_t maximum = 10)
{
    auto item = std::make_unique<CCItem>(InvalidObjectId);
    item->SetTag(Text(tag));
    item->SetMaxStackSize(maximum);
    item->SetStackSize(size);
    return item;
}

// A capacity of -1 means no limit. Any other value used here counts entries in the list, not units
// in the stacks.
struct StackBag final : ListItemLocation
{
    explicit StackBag(int32_t capacity = -1) : ListItemLocation(capacity) {}
    ~StackBag() override = default;
};

// The object array is created before a test makes its first item and destroyed after the test
// body's bags and results have gone out of scope, so items are made and released while it exists.
struct Stacking : testing::Test
{
    Stacking() { CGameObjectArray::Create(); }
    ~Stacking() override
    {
        // Every operation puts the process-wide word back as it found it.
        EXPECT_EQ(ItemTransferFlags::Get(), 0u);
        CGameObjectArray::Destroy();
    }
    // The raw pointer is read before the move empties the unique_ptr. It points to the item passed
    // in, not to a stack that took its units, so call this only for items that get an entry of
    // their own.
    CCItem* Put(ItemLocation& location, std::unique_ptr<CCItem> item)
    {
        CCItem* raw = item.get();
        EXPECT_TRUE(location.AddItem(std::move(item)).Succeeded());
        return raw;
    }
};
}

TEST_F(Stacking, AnAddMergesIntoAStackOfItsKindWhereverItIsAsked)
{
    StackBag bag;
    Put(bag, Stack(u"sword", 1, 1));
    CCItem* arrows = Put(bag, Stack(u"arrow", 5));
    Put(bag, Stack(u"shield", 1, 1));

    // Index 2 is the shield's place, while the arrows stand second. The requested place gives way
    // to the merge: 5 + 3 makes 8 in the old stack and the count stays at 3.
    ItemLocationDescriptor elsewhere;
    elsewhere.index = 2;
    ItemTransferResult merged = bag.AddItemAt(Stack(u"arrow", 3), elsewhere);
    ASSERT_TRUE(merged.Succeeded());
    EXPECT_TRUE(merged.IsMerged());
    EXPECT_EQ(merged.GetItem(), arrows);
    EXPECT_EQ(arrows->GetStackSize(), 8);
    EXPECT_EQ(bag.GetItemCount(), 3);

    // What does not fit stays a stack of its own, in the same group as its kind.
    ItemTransferResult rest = bag.AddItem(Stack(u"arrow", 6));
    ASSERT_TRUE(rest.Succeeded());
    // Not reported as merged, although two of the six units did move over: the first stack goes
    // from 8 to 10 and the added item keeps 4. IsMerged is true only when the whole item was taken
    // in.
    EXPECT_FALSE(rest.IsMerged());
    EXPECT_EQ(arrows->GetStackSize(), 10);
    ASSERT_NE(rest.GetItem(), nullptr);
    EXPECT_EQ(rest.GetItem()->GetStackSize(), 4);
    EXPECT_EQ(bag.CountItemsByTag(Text(u"arrow")), 14);

    // Merging switched off: a second stack beside the first.
    ScopedItemTransferFlags apart(ItemTransferFlags::NoMerge);
    // The stack of 4 has plenty of room for this arrow, so only the flag keeps it apart. The scope
    // ends with the test body, before the fixture's destructor checks that the flags are back at
    // 0.
    ItemTransferResult second = bag.AddItem(Stack(u"arrow", 1));
    ASSERT_TRUE(second.Succeeded());
    EXPECT_FALSE(second.IsMerged());
    EXPECT_EQ(bag.GetItemCount(), 5);
}

TEST_F(Stacking, StacksMergeByTheirPropertiesInAnyOrder)
{
    struct Case
    {
        const char* what;
        // Properties of the second gem in the order they are added. The first gem has {3, 1} and
        // then {7, 2} in each case, so the first row differs from it in order alone.
        CCItem::Property second[2];
        bool merges;
    };
    const Case cases[] = {
        {"same properties, other order", {{7, 2}, {3, 1}}, true},
        {"another power", {{3, 1}, {7, 5}}, false},
        {"another property", {{3, 1}, {8, 2}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh bag for each case, so the count of 1 or 2 at the end depends on this pair of
        // gems only.
        StackBag bag;
        auto first = Stack(u"gem", 1);
        first->AddProperty(3, 1);
        first->AddProperty(7, 2);
        Put(bag, std::move(first));
        auto other = Stack(u"gem", 1);
        for (const CCItem::Property& p : c.second)
            other->AddProperty(p.id, p.power);
        EXPECT_EQ(bag.AddItem(std::move(other)).IsMerged(), c.merges);
        EXPECT_EQ(bag.GetItemCount(), c.merges ? 1 : 2);
    }
}

TEST_F(Stacking, AbsorbingNeverPassesTheIntegerRange)
{
    const int32_t most = std::numeric_limits<int32_t>::max();
    // The two sizes add up to about twice the int32 range, so the free room has to be worked out
    // by subtraction from the maximum. The target has room for 5: it ends at the maximum and the
    // source keeps most - 10.
    auto target = Stack(u"coin", most - 5, most);
    auto source = Stack(u"coin", most - 5, most);
    // False because units are left in the source. The partial transfer has happened all the same.
    EXPECT_FALSE(target->AbsorbStack(*source));
    EXPECT_EQ(target->GetStackSize(), most);
    EXPECT_EQ(source->GetStackSize(), most - 10);
}

TEST_F(Stacking, RemovalTakesACountOrTheWholeItem)
{
    struct Case
    {
        const char* what;
        int32_t count;
        bool endless;
        // True when the taken units come out as a new item and the old stack stays in the bag.
        // False when the stack itself leaves.
        bool split;
        int32_t taken;
        // Compared only in the split cases, since otherwise nothing is left in the bag to measure.
        int32_t left;
    };
    // A count of 0, a negative count and a count above the stack size all take the whole item. An
    // endless stack gives 5 and still holds 10, but a request for the whole of it removes it like
    // any other.
    const Case cases[] = {
        {"part of the stack", 3, false, true, 3, 7},
        {"-1", -1, false, false, 10, 10},
        {"0", 0, false, false, 10, 10},
        {"above the stack", 25, false, false, 10, 10},
        {"part of an endless stack", 5, true, true, 5, 10},
        {"-1 of an endless stack", -1, true, false, 10, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StackBag bag;
        CCItem* stack = Put(bag, Stack(u"bolt", 10));
        stack->SetInfiniteStock(c.endless);
        ItemTransferResult result = bag.RemoveItem(*stack, c.count);
        ASSERT_TRUE(result.Succeeded());
        // For a removal, IsMerged tells that the units were split off into another item.
        EXPECT_EQ(result.IsMerged(), c.split);
        EXPECT_EQ(result.GetCount(), c.taken);
        ASSERT_NE(result.GetItem(), nullptr);
        EXPECT_EQ(result.GetItem()->GetStackSize(), c.taken);
        EXPECT_EQ(result.GetItem()->GetLocation(), nullptr);
        // Without a split the result holds the very item that was in the bag, so pointers to it
        // keep their meaning. With a split it is a different object with no location yet.
        EXPECT_EQ(result.GetItem() == stack, !c.split);
        EXPECT_EQ(bag.GetItemCount(), c.split ? 1 : 0);
        if (c.split)
        {
            EXPECT_EQ(stack->GetStackSize(), c.left);
        }
    }
}

TEST_F(Stacking, RemovalByTagTakesStacksInOrderUpToTheCount)
{
    StackBag bag;
    {
        // Two herb stacks, in this order.
        ScopedItemTransferFlags apart(ItemTransferFlags::NoMerge);
        for (auto& [tag, size] : {std::pair{u"herb", 3}, std::pair{u"rock", 2}, std::pair{u"herb", 4}})
        {
            // Naming the end as the place keeps the order herb 3, rock 2, herb 4. A plain AddItem
            // would put the second herb stack in front of the first of its kind.
            ItemLocationDescriptor end;
            end.index = bag.GetItemCount();
            ASSERT_TRUE(bag.AddItemAt(Stack(tag, size), end).Succeeded());
        }
    }
    // The first herb stack leaves whole with 3 units and the second gives 2 of its 4. That makes
    // two items in the result and 2 herbs left in the bag.
    ItemTransferResult five = bag.RemoveItemsByTag(Text(u"herb"), 5);
    EXPECT_TRUE(five.Succeeded());
    EXPECT_EQ(five.GetCount(), 5);
    ASSERT_EQ(five.GetItems().size(), 2u);
    EXPECT_EQ(five.GetItems()[1]->GetStackSize(), 2);
    EXPECT_EQ(bag.CountItemsByTag(Text(u"herb")), 2);

    // Asking for more than there is fails but still takes what was found, so a caller has to look
    // at the count as well as at success.
    ItemTransferResult tooMany = bag.RemoveItemsByTag(Text(u"herb"), 9);
    EXPECT_FALSE(tooMany.Succeeded());
    EXPECT_EQ(tooMany.GetCount(), 2);

    // No herb is left by now. A count of -1 succeeds with nothing to take, where the fixed count
    // above failed for falling short.
    ItemTransferResult none = bag.RemoveItemsByTag(Text(u"herb"), -1);
    EXPECT_TRUE(none.Succeeded());
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(bag.GetItemCount(), 1);
}

TEST_F(Stacking, AMoveTheTargetRefusesLeavesTheItemWhereItWas)
{
    StackBag from;
    StackBag full(1);
    Put(from, Stack(u"ring", 1, 1));
    // The amulet stands between two others, so putting it back at either end of the list would
    // show as a changed index.
    CCItem* amulet = Put(from, Stack(u"amulet", 1, 1));
    Put(from, Stack(u"belt", 1, 1));
    Put(full, Stack(u"boot", 1, 1));
    const ItemLocationDescriptor before = from.GetItemDescriptor(*amulet);

    ItemTransferResult moved = MoveItemTo(*amulet, full);
    EXPECT_FALSE(moved.Succeeded());
    // The refused item is back in its old list, so the result must not carry it as well.
    EXPECT_TRUE(moved.GetItems().empty());
    EXPECT_EQ(amulet->GetLocation(), &from);
    EXPECT_EQ(from.GetItemDescriptor(*amulet).index, before.index);
    EXPECT_EQ(from.GetItemDescriptor(*amulet).group, before.group);

    // Into a list with room it goes, and a move to where it already is changes nothing.
    StackBag room;
    ASSERT_TRUE(MoveItemTo(*amulet, room).Succeeded());
    EXPECT_EQ(amulet->GetLocation(), &room);
    EXPECT_TRUE(MoveItem(*amulet, room, room.GetItemDescriptor(*amulet)).Succeeded());
    EXPECT_EQ(from.GetItemCount(), 2);
}

TEST_F(Stacking, AFullListTakesOnlyWhatFitsIntoAStack)
{
    StackBag bag(2);
    Put(bag, Stack(u"arrow", 4));
    Put(bag, Stack(u"sword", 1, 1));
    EXPECT_FALSE(bag.AddItem(Stack(u"axe", 1, 1)).Succeeded());
    // 4 + 6 fills the stack to exactly 10, so no new entry is needed and the capacity of 2 does
    // not matter.
    ItemTransferResult fits = bag.AddItem(Stack(u"arrow", 6));
    EXPECT_TRUE(fits.Succeeded());
    EXPECT_TRUE(fits.IsMerged());
    // The rest of a stack that overflows has no room.
    ItemTransferResult over = bag.AddItem(Stack(u"arrow", 3));
    EXPECT_FALSE(over.Succeeded());
    // The refused units are handed back in the result instead of being lost.
    ASSERT_EQ(over.GetItems().size(), 1u);

    StackBag unlimited(-1);
    for (int i = 0; i < 200; ++i)
        Put(unlimited, Stack(u"sword", 1, 1));
    EXPECT_EQ(unlimited.GetItemCount(), 200);
}

TEST_F(Stacking, ListPlacesKeepIndexAndGroupAndADamagedPlaceIsTheEnd)
{
    StackBag bag;
    CCItem* sword = Put(bag, Stack(u"sword", 1, 1));
    CCItem* axe = Put(bag, Stack(u"axe", 1, 1));
    EXPECT_EQ(bag.GetItemDescriptor(*sword).group, 1);
    EXPECT_EQ(bag.GetItemDescriptor(*axe).group, 2);
    // An interchangeable item goes in front of the first of its kind, in its group.
    CCItem* second = Put(bag, Stack(u"sword", 1, 1));
    EXPECT_EQ(bag.GetItemDescriptor(*second).index, 0);
    EXPECT_EQ(bag.GetItemDescriptor(*second).group, 1);

    // Three positions that name no usable place: not a number, far too large for an integer index,
    // and simply beyond the list. Each one must come out as the end.
    const float nan = std::nanf("");
    for (const Math::Vector3f& position :
         {Math::Vector3f(nan, 0.0f, 0.0f), Math::Vector3f(1e30f, 0.0f, 0.0f), Math::Vector3f(99.0f, 4.0f, 0.0f)})
    {
        auto item = Stack(u"gem", 1, 1);
        CCItem* raw = item.get();
        ASSERT_TRUE(bag.AddItemAt(std::move(item), bag.DescriptorFromPosition(position)).Succeeded());
        EXPECT_EQ(bag.FindItemByIndex(bag.GetItemCount() - 1), raw);
    }
    // The second sword went in front and moved the axe from index 1 to 2. The gems stand behind
    // it, so the trip to a position and back must give index 2 and group 2.
    const ItemLocationDescriptor place = bag.DescriptorFromPosition(bag.PositionFromDescriptor(bag.GetItemDescriptor(*axe)));
    EXPECT_EQ(place.index, 2);
    EXPECT_EQ(place.group, 2);
}

namespace
{
// Installs itself for the lifetime of the object and then puts back the rules that were there
// before, so instances have to end in the reverse order of their creation.
struct CostRules final : ItemRules
{
    CostRules() { previous = Install(this); }
    ~CostRules() override { Install(previous); }
    bool GetInt(int32_t table, int32_t row, uint32_t column, int32_t& out) const override
    {
        // Row 1 costs 3 for each point of power. Other rows cost a thousand million, enough to
        // leave the int32 range at a power of 3.
        if (table == 107 && column == Crc32Wide(u"basecost"))
            return (out = row == 1 ? 3 : 1000000000), true;
        // Type and material lookups answer with the row number itself, so a case sets them
        // directly through the base item and material it names.
        if (table == BaseItemTable && column == Crc32Wide(u"type"))
            return (out = row), true;
        if (table == 89 && column == Crc32Wide(u"material"))
            return (out = row), true;
        return false;
    }
    bool GetFloat(int32_t table, int32_t row, uint32_t column, float& out) const override
    {
        if (table != 159 || column != Crc32Wide(u"costmultiplier"))
            return false;
        out = row == 1 ? 2.0f : 1e30f;
        return true;
    }
    ItemRules* previous;
};
}

TEST_F(Stacking, TheCostFollowsMaterialPropertiesAndTypeAndStaysInRange)
{
    CostRules rules;
    struct Case
    {
        const char* what;
        uint16_t type;
        int32_t baseCost;
        int32_t material;
        int32_t propertyId;
        int32_t power;
        int32_t cost;
    };
    const int32_t most = std::numeric_limits<int32_t>::max();
    // The first row is 50 * 2 + 3 * 2 = 106. As a consumable it gives 34 and not 35, which fits a
    // factor of 0.33 (34.98, cut off). The cheap one comes to 0.66 and is raised to 1. The last
    // three leave the int32 range and stop at its ends.
    const Case cases[] = {
        {"base times the multiplier plus the property", 1, 50, 1, 1, 2, 106},
        {"a consumable costs a third", 7, 50, 1, 1, 2, 34},
        {"a cheap consumable costs at least 1", 7, 1, 1, 0, 0, 1},
        {"a huge multiplier", 1, 50, 2, 0, 0, most},
        {"huge property costs", 1, 50, 1, 2, 100, most},
        {"huge negative property costs", 1, 0, 1, 2, -100, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto item = Stack(u"thing", 1, 1);
        item->SetBaseItem(c.type);
        item->SetBaseCost(c.baseCost);
        // A power of 0 marks a case without properties.
        if (c.power != 0)
            item->AddProperty(c.propertyId, c.power);
        // A new material recomputes the cost.
        item->SetMaterial(c.material);
        EXPECT_EQ(item->GetCost(), c.cost);
    }
}
