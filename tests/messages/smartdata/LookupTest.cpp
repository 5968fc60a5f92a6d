/*
 * Checks how members are found by id, index and name in integer arrays, object pointer arrays,
 * slot containers, single object pointers and object ids. Each kind is asked through the same
 * lookup calls and then, for most, walked with MemberIterator. Object lookups are compared by
 * address, so an equal copy would not pass. Two kinds of missing member recur: a null pointer
 * where an entry exists but is null, and an attribute satisfying IsNull where there is no such
 * entry.
 */
#include "SmartDataFixtures.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace SmartData;
using SmartDataTest::Panel;
using YDBase::YDString;

namespace
{
using QmTest::Narrow;

// An item location: a fixed number of slots, some empty.
class Slots : public IIndexedSmartObjects
{
public:
    // Empty slots count too. GetObjectInSlot indexes directly, so its precondition is 0 <= slot <
    // GetSlotCount(), and a lookup has to compare the member id with the count first.
    int32_t GetSlotCount() const override { return static_cast<int32_t>(objects.size()); }
    SmartObject* GetObjectInSlot(int32_t slot) const override { return objects[slot]; }
    std::vector<SmartObject*> objects;
};

using SlotsAttribute = Attribute<Slots*, IndexedPointerMemberLookup, InternalStorage, ObserverNotification>;
}

TEST(SmartDataLookup, MemberIndexTexts)
{
    struct Case
    {
        const char16_t* text;
        uint32_t id;
    };
    // The prefix picks the base and parsing stops at the first character that does not fit: "010"
    // is octal 8, while "09" reads the 0 and stops at the 9. Leading blanks are skipped, text
    // without digits gives 0, and values beyond 32 bits stop at the signed limits before they are
    // stored unsigned, so -1 becomes 0xFFFFFFFF.
    const Case cases[] = {
        {u"0", 0},           {u"3", 3},          {u"0x10", 16},  {u"0X1f", 31},        {u"010", 8},
        {u"x", 0},           {u"", 0},           {u"09", 0},     {u"0x", 0},           {u" 12abc", 12},
        {u"-1", 0xFFFFFFFF}, {u"99999999999", 0x7FFFFFFF},       {u"-99999999999", 0x80000000},
    };
    IntArrayAttribute list;
    for (const Case& c : cases)
        EXPECT_EQ(list.MemberIdFromName(YDString(c.text)), c.id) << Narrow(YDString(c.text));
    // The list is empty here: an index name is made from the number alone, without asking whether
    // the element exists.
    EXPECT_EQ(Narrow(list.GetMemberName(3)), "3");
}

TEST(SmartDataLookup, IndexedArrays)
{
    IntArrayAttribute list(SmartDataTest::Ints({4, 5, 6}));
    EXPECT_EQ(list.MemberCount(), 3);
    EXPECT_TRUE(list.HasMember(2));
    EXPECT_FALSE(list.HasMember(3));
    EXPECT_TRUE(IsNull(list.GetMember(3)));
    EXPECT_EQ(list.GetMember(1)->AsFloat(), 5.0f);

    std::vector<std::string> names;
    std::vector<float> values;
    for (MemberIterator it(&list); it.IsValid(); it.Next())
    {
        names.push_back(Narrow(it.CurrentName()));
        values.push_back(it.Current()->AsFloat());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(values, (std::vector<float>{4, 5, 6}));

    // An array that shrinks under a walk ends it; past the end sits the shared default element.
    ArrayMemberIteratorImpl<IntAttribute> walk(list.MutableValue());
    // Two steps put the walk on index 2, the last of three elements, which the resize to one then
    // removes.
    walk.Next();
    walk.Next();
    list.MutableValue().Resize(1);
    EXPECT_FALSE(walk.IsValid());
    EXPECT_EQ(walk.Current(), &ArrayMemberIteratorImpl<IntAttribute>::DefaultElement());
    EXPECT_EQ(walk.Current()->AsFloat(), 0.0f);
}

TEST(SmartDataLookup, PointerArraysAndItemContainers)
{
    Panel a, b;
    SmartObjectArrayAttribute list(YDBase::YDDynArray<SmartObject*>{&a, nullptr, &b});
    EXPECT_EQ(list.GetMember(0), a.GetAttributeTable());
    // A direct lookup hands back the null entry itself, whereas the walk below puts the
    // NullAttribute in its place, so loop bodies can use Current() without a null test.
    EXPECT_EQ(list.GetMember(1), nullptr);
    EXPECT_TRUE(IsNull(list.GetMember(3)));
    EXPECT_EQ(list.MemberCount(), 3);

    std::vector<IAttribute*> seen;
    for (MemberIterator it(&list); it.IsValid(); it.Next())
        seen.push_back(it.Current());
    EXPECT_EQ(seen, (std::vector<IAttribute*>{&a, &NullAttribute::Get(), &b}));

    Slots slots;
    SlotsAttribute container(nullptr);
    EXPECT_TRUE(IsNull(container.GetMember(0)));
    EXPECT_EQ(container.MemberCount(), 0);
    EXPECT_FALSE(MemberIterator(&container).IsValid());
    // With two slots, index 0 is an empty slot and index 2 lies past the end; the walk further
    // down still visits both slots.
    slots.objects = {nullptr, &a};
    container.SetValue(&slots);
    EXPECT_EQ(container.GetMember(0), nullptr);
    EXPECT_EQ(container.GetMember(1), a.GetAttributeTable());
    EXPECT_TRUE(IsNull(container.GetMember(2)));
    EXPECT_TRUE(container.HasMember(1));
    EXPECT_EQ(Narrow(container.GetMemberName(1)), "1");
    int walked = 0;
    for (MemberIterator it(&container); it.IsValid(); it.Next())
        ++walked;
    EXPECT_EQ(walked, 2);
}

TEST(SmartDataLookup, PointersForwardToTheObject)
{
    Panel panel;
    SmartObjectAttribute pointer(&panel);
    SmartDataTest::RecordingObserver observer;
    observer.Watch(pointer.GetObservable());
    EXPECT_EQ(pointer.GetMember(MemberIdOf(u"Name")), &panel.name);
    EXPECT_EQ(pointer.MemberIdFromName(YDString(u"Name")), MemberIdOf(u"Name"));
    EXPECT_EQ(Narrow(pointer.GetMemberName(MemberIdOf(u"Name"))), "Name");
    EXPECT_EQ(pointer.MemberCount(), 5);
    EXPECT_EQ(pointer.AsSmartObject(), &panel);
    IntAttribute extra(3);
    // The member lands in the panel's own table, and the observer, which watches the pointer
    // attribute rather than the panel, hears of it once.
    pointer.AddMember(MemberIdOf(u"Extra"), &extra);
    EXPECT_EQ(panel.GetMember(MemberIdOf(u"Extra")), &extra);
    EXPECT_EQ(observer.sources.size(), 1u);

    SmartObjectAttribute empty(nullptr);
    EXPECT_TRUE(IsNull(empty.GetMember(MemberIdOf(u"Name"))));
    // Without an object there is no table to ask, so even a known name maps to id 0.
    EXPECT_EQ(empty.MemberIdFromName(YDString(u"Name")), 0u);
    EXPECT_EQ(empty.AsSmartObject(), nullptr);
    EXPECT_FALSE(MemberIterator(&empty).IsValid());
}

TEST(SmartDataLookup, ObjectIdsAreResolvedAfreshEachTime)
{
    Panel object;
    ObjectIdAttribute id(7);
    ObjectIdArrayAttribute ids(YDBase::YDDynArray<uint32_t>{7, 8});
    EXPECT_TRUE(IsNull(id.GetMember(MemberIdOf(u"Name")))); // no resolver installed
    {
        SmartDataTest::ObjectIds resolver;
        resolver.objects.Insert(7, &object);
        EXPECT_EQ(id.GetMember(MemberIdOf(u"Name")), &object.name);
        EXPECT_EQ(id.AsSmartObject(), &object);
        EXPECT_EQ(id.MemberCount(), 5);
        EXPECT_EQ(ids.GetMember(0), object.GetAttributeTable());
        EXPECT_TRUE(IsNull(ids.GetMember(1)));
        EXPECT_TRUE(IsNull(ids.GetMember(2)));
        std::vector<IAttribute*> seen;
        for (MemberIterator it(&ids); it.IsValid(); it.Next())
            seen.push_back(it.Current());
        EXPECT_EQ(seen, (std::vector<IAttribute*>{&object, &NullAttribute::Get()}));

        // No attribute is told about this removal; the next calls see it because they ask the
        // resolver again.
        resolver.objects.Remove(7);
        EXPECT_TRUE(IsNull(id.GetMember(MemberIdOf(u"Name"))));
        EXPECT_EQ(id.MemberCount(), 0);
        EXPECT_EQ(id.AsSmartObject(), nullptr);
    }
    EXPECT_EQ(Narrow(id.ToString()), "7");
}

TEST(SmartDataLookup, TableWalkVisitsEachRegisteredName)
{
    Panel panel;
    std::vector<std::string> names;
    for (MemberIterator it(&panel); it.IsValid(); it.Next())
    {
        names.push_back(Narrow(it.CurrentName()));
        EXPECT_EQ(panel.GetMember(it.CurrentId()), it.Current());
    }
    // Sorting keeps the test independent of the order in which the table is walked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Children", "Count", "List", "Name", "Paused"}));

    MemberIterator none(nullptr);
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(IsNull(none.Current()));
    EXPECT_TRUE(none.CurrentName().IsEmpty());
    EXPECT_EQ(none.CurrentId(), 0u);
}
