/*
 * Checks CScriptEvent, which adds an event type, a creator, a target, a script name and lists of
 * resources and raw pointers to the parameter lists of CDataArrays. The tests settle which of
 * these parts each operation covers. Copying drops the script name, equality ignores the name and
 * both carried lists, the V4 form stores the name and the resources, and the V3.2 form leaves the
 * name out. Since Equals passes over those parts, they are checked one by one after a copy or a
 * load.
 */
#include "ScriptDataTestFiles.h"

#include "script/data/CScriptEvent.h"

#include <gtest/gtest.h>

using namespace ScriptDataTest;
using YDBase::YDString;

TEST(CScriptEventTest, CopiesTakeEverythingButTheScriptName)
{
    const CScriptEvent fresh;
    EXPECT_EQ(fresh.GetEventType(), 0);
    EXPECT_EQ(fresh.GetCreator(), CDataArrays::InvalidObjectId);
    EXPECT_EQ(fresh.GetTarget(), CDataArrays::InvalidObjectId);
    EXPECT_EQ(fresh.GetResourceList(), nullptr);
    EXPECT_EQ(fresh.GetPointerList(), nullptr);
    EXPECT_EQ(fresh.GetIntList(), nullptr);

    int effect = 0;
    CScriptEvent event;
    event.SetEventType(33);
    event.SetCreator(7);
    event.SetTarget(8);
    event.SetScriptName(YDString(u"delayed_script"));
    event.SetResource(1, YDString(u"res_one"));
    event.SetPointer(0, &effect);
    event.SetInt(0, 4);

    CScriptEvent copy(event);
    EXPECT_TRUE(copy.GetScriptName().IsEmpty());
    EXPECT_EQ(copy.GetEventType(), 33);
    EXPECT_EQ(copy.GetCreator(), 7u);
    EXPECT_EQ(copy.GetTarget(), 8u);
    EXPECT_EQ(Text(copy.GetResource(1)), u"res_one");
    // The copy gets a resource list of its own, but a pointer is copied as a bare address, so both
    // events refer to the same effect.
    EXPECT_NE(copy.GetResourceList(), event.GetResourceList());
    EXPECT_EQ(copy.GetPointer(0), &effect);
    EXPECT_EQ(copy.GetInt(0), 4);

    CScriptEvent assigned;
    // The target is given a name first to show that assignment clears it and does not merely skip
    // it.
    assigned.SetScriptName(YDString(u"other"));
    assigned = event;
    EXPECT_TRUE(assigned.GetScriptName().IsEmpty());
    EXPECT_EQ(assigned.GetPointer(0), &effect);

    // From a bare record: its parameters, an event's own initial fields.
    const CScriptEvent fromRecord(static_cast<const CDataArrays&>(event));
    // The cast selects construction from the base record instead of the copy constructor. Type 33,
    // creator 7 and the resources are therefore lost, while the int parameter 4 stays.
    EXPECT_EQ(fromRecord.GetEventType(), 0);
    EXPECT_EQ(fromRecord.GetCreator(), CDataArrays::InvalidObjectId);
    EXPECT_EQ(fromRecord.GetResourceList(), nullptr);
    EXPECT_EQ(fromRecord.GetInt(0), 4);
}

TEST(CScriptEventTest, EqualityIgnoresNamesAndCarriedLists)
{
    CScriptEvent a;
    a.SetEventType(5);
    a.SetCreator(1);
    a.SetTarget(2);
    a.SetString(0, YDString(u"param"));
    CScriptEvent b(a);
    // From here b differs from a in all three ignored parts at once: name, resources and pointers.
    b.SetScriptName(YDString(u"script"));
    b.SetResource(0, YDString(u"res"));
    b.SetPointer(0, &b);
    EXPECT_TRUE(a.Equals(b));

    struct Change
    {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*apply)(CScriptEvent&);
    };
    const Change changes[] = {
        {"type", [](CScriptEvent& e) { e.SetEventType(6); }},
        {"creator", [](CScriptEvent& e) { e.SetCreator(9); }},
        {"target", [](CScriptEvent& e) { e.SetTarget(9); }},
        {"parameter", [](CScriptEvent& e) { e.SetString(0, YDString(u"Param")); }},
    };
    for (const Change& change : changes)
    {
        // Each change is made to a fresh copy of a, so a failure points to that one part. The
        // parameter case differs only in the case of a letter, "Param" against "param".
        CScriptEvent c(a);
        change.apply(c);
        EXPECT_FALSE(a.Equals(c)) << change.what;
    }
}

TEST(CScriptEventTest, ResourceAndPointerListsGrowWithEmptyEntries)
{
    CScriptEvent event;
    event.SetResource(1, YDString(u"second"));
    EXPECT_EQ(event.GetResourceList()->Size(), 2);
    EXPECT_TRUE(event.GetResource(3).IsEmpty());
    // The second event is a temporary without any resources, so equal addresses mean that the
    // empty default is shared between events and belongs to neither.
    EXPECT_EQ(&event.GetResource(3), &CScriptEvent().GetResource(9));

    // Growing from two entries to four must keep "second" at index 1 and leave index 2 empty.
    event.SetResource(3, YDString(u"fourth"));
    ASSERT_EQ(event.GetResourceList()->Size(), 4);
    EXPECT_TRUE(event.GetResource(2).IsEmpty());
    EXPECT_EQ(Text(event.GetResource(1)), u"second");
    EXPECT_EQ(Text(event.GetResource(3)), u"fourth");

    event.SetPointer(2, &event);
    EXPECT_EQ(event.GetPointer(0), nullptr);
    EXPECT_EQ(event.GetPointer(2), &event);
    // Index 0 is a gap inside the list and index 3 lies past its end. Both read as null, so a
    // caller cannot tell them apart by the value.
    EXPECT_EQ(event.GetPointer(3), nullptr);
}

TEST(CScriptEventTest, V4FormRoundTripsTheEventAndItsParameters)
{
    CScriptEvent event;
    event.SetEventType(34);
    event.SetCreator(0x7F000010u);
    event.SetTarget(0x7F000011u);
    event.SetScriptName(YDString(u"on_delay"));
    event.SetResource(0, YDString(u"first.res"));
    event.SetResource(1, YDString(u"second.res"));
    event.SetInt(1, 9);
    event.SetVector(0, Math::Vector3f(1, 2, 3));
    V4Save save;
    event.SaveToGff(save.Event());
    auto reloaded = Reloaded(save.Bytes());

    CScriptEvent loaded;
    loaded.LoadFromGff(reloaded->GetRootStruct().GetStruct(EventLabel));
    // Covers type, creator, target and parameters; the name and the resources need the separate
    // checks that follow.
    EXPECT_TRUE(loaded.Equals(event));
    EXPECT_EQ(Text(loaded.GetScriptName()), u"on_delay");
    ASSERT_NE(loaded.GetResourceList(), nullptr);
    EXPECT_EQ(loaded.GetResourceList()->Size(), 2);
    EXPECT_EQ(Text(loaded.GetResource(1)), u"second.res");
    EXPECT_EQ(loaded.GetInt(1), 9);
    EXPECT_EQ(loaded.GetVector(0), Math::Vector3f(1, 2, 3));

    // An event without resources keeps the loading event's own.
    CScriptEvent bare;
    V4Save second;
    bare.SaveToGff(second.Event());
    auto secondReloaded = Reloaded(second.Bytes());
    // Loading into an event already in use: the type goes from 34 back to the stored 0, while the
    // two resources stay because the saved event had none.
    loaded.LoadFromGff(secondReloaded->GetRootStruct().GetStruct(EventLabel));
    EXPECT_EQ(loaded.GetEventType(), 0);
    EXPECT_EQ(loaded.GetResourceList()->Size(), 2);
}

TEST(CScriptEventTest, V32FormRoundTripsAndDefaultsToInvalidObjects)
{
    CScriptEvent event;
    event.SetEventType(12);
    event.SetCreator(3);
    event.SetTarget(4);
    event.SetScriptName(YDString(u"not_in_this_form"));
    event.SetFloat(0, 0.25f);
    V32File file;
    ASSERT_TRUE(event.SaveToGffV32(*file.gff, file.Top()));

    CScriptEvent loaded;
    loaded.LoadFromGffV32(*file.gff, file.Top());
    EXPECT_TRUE(loaded.Equals(event));
    // Equals would pass with any name, so this is the check that shows the name was not stored.
    EXPECT_TRUE(loaded.GetScriptName().IsEmpty());

    // Builds a file whose top struct holds an event type and nothing else, neither creator nor
    // target.
    Gff32Test::Builder b;
    b.Word(0, "EventType", GFF32::TypeINT, 40);
    V32File partial(b.Write());
    CScriptEvent fromPartial;
    // Set beforehand so that the invalid id afterwards proves that a missing field resets the
    // member instead of leaving the old value 1.
    fromPartial.SetCreator(1);
    fromPartial.LoadFromGffV32(*partial.gff, partial.Top());
    EXPECT_EQ(fromPartial.GetEventType(), 40);
    EXPECT_EQ(fromPartial.GetCreator(), CDataArrays::InvalidObjectId);
    EXPECT_EQ(fromPartial.GetTarget(), CDataArrays::InvalidObjectId);
}
