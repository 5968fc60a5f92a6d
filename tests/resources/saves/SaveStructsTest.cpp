#include "base/objects/CGameObjectArray.h"
#include "base/time/WorldTimer.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructView.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const uint32_t WorldDateType = YDBase::FourCC("WLDT");
const uint32_t RangeType = YDBase::FourCC("WDBE");
// Where the test's save root keeps the world date; the real save game chooses its own label.
constexpr uint32_t DateLabel = 1;
constexpr uint32_t RangeListLabel = 16500;

struct FakeClock
{
    int64_t now = 5000000;
    static int64_t Read(void* self) { return static_cast<FakeClock*>(self)->now; }
};

// The shape a save-game writer gives its document: the two structs declared first, then a root
// that embeds the date and holds the list of id ranges.
struct SaveDocument
{
    GFF4Document doc;
    int32_t rangeIndex = -1;
    int32_t dateIndex = -1;

    SaveDocument()
    {
        doc.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
        rangeIndex = CGameObjectArray::DeclareRangeStruct(doc);
        dateIndex = YD::WorldTimer::DeclareSaveStruct(doc);
        GFF4StructDefinition root(0);
        EXPECT_TRUE(CGameObjectArray::DeclareRangeList(root, rangeIndex));
        root.AddField(DateLabel, GFF4::StructFlag | static_cast<uint32_t>(dateIndex));
        EXPECT_EQ(doc.SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc.ApplySchema());
    }

    GFF4Struct Root() const { return doc.GetRootStruct(); }
    GFF4Struct Date() const { return Root().GetStruct(DateLabel); }
};

// Serialises and loads into a fresh document, as a save and a later load would.
void RoundTrip(GFF4Document& from, GFF4Document& to, std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(from.Serialize(bytes));
    ASSERT_TRUE(to.Load(bytes.data(), bytes.size()));
    ASSERT_TRUE(to.Validate());
}

// One definition of a serialised file, read from its bytes as the format lays them out.
struct StoredDefinition
{
    uint32_t type, fieldCount, size;
    std::vector<GFF4FieldEntry> fields;
};

StoredDefinition ReadDefinition(const std::vector<uint8_t>& bytes, uint32_t index)
{
    const uint8_t* d = bytes.data() + GFF4::HeaderSize + GFF4::DefinitionSize * index;
    StoredDefinition out{YDBase::LoadLE<uint32_t>(d), YDBase::LoadLE<uint32_t>(d + 4), YDBase::LoadLE<uint32_t>(d + 12), {}};
    const uint32_t table = YDBase::LoadLE<uint32_t>(d + 8);
    for (uint32_t i = 0; i < out.fieldCount; ++i)
    {
        const uint8_t* f = bytes.data() + table + GFF4::FieldEntrySize * i;
        out.fields.push_back({YDBase::LoadLE<uint32_t>(f), YDBase::LoadLE<uint32_t>(f + 4), YDBase::LoadLE<uint32_t>(f + 8)});
    }
    return out;
}

void ExpectRange(const CGameObjectArray& registry, int range, ObjectId expected)
{
    ObjectId lastIssued = 0;
    bool wrapped = true;
    ASSERT_TRUE(registry.GetRangeState(range, lastIssued, wrapped));
    EXPECT_EQ(lastIssued, expected) << "range " << range;
}
}

TEST(SaveStructs, DeclaredDefinitionsAreStoredWithTheirLabelsTypesAndLayout)
{
    SaveDocument save;
    ASSERT_GT(save.rangeIndex, 0);
    ASSERT_GT(save.dateIndex, 0);
    // Declaring again reuses the definitions rather than adding copies.
    EXPECT_EQ(CGameObjectArray::DeclareRangeStruct(save.doc), save.rangeIndex);
    EXPECT_EQ(YD::WorldTimer::DeclareSaveStruct(save.doc), save.dateIndex);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(save.doc.Serialize(bytes));

    const StoredDefinition date = ReadDefinition(bytes, save.dateIndex);
    EXPECT_EQ(date.type, WorldDateType);
    EXPECT_EQ(date.size, 8u);
    EXPECT_EQ(date.fields, (std::vector<GFF4FieldEntry>{{16701, GFF4::Int32, 0}, {16702, GFF4::Int32, 4}}));

    const StoredDefinition range = ReadDefinition(bytes, save.rangeIndex);
    EXPECT_EQ(range.type, RangeType);
    EXPECT_EQ(range.size, 8u);
    EXPECT_EQ(range.fields, (std::vector<GFF4FieldEntry>{{16501, GFF4::UInt32, 0}, {16502, GFF4::UInt32, 4}}));

    const StoredDefinition root = ReadDefinition(bytes, 0);
    ASSERT_EQ(root.fields.size(), 2u);
    EXPECT_EQ(root.fields[1].label, RangeListLabel);
    EXPECT_EQ(root.fields[1].typeAndFlags, 0xC0000000u | static_cast<uint32_t>(save.rangeIndex));

    // A refused declaration gives no list field.
    GFF4StructDefinition owner(0);
    EXPECT_FALSE(CGameObjectArray::DeclareRangeList(owner, -1));
    EXPECT_EQ(owner.GetFieldCount(), 0u);
}

TEST(WorldTimerSave, TheDateSurvivesASaveAndALoad)
{
    struct Case
    {
        int32_t day, ms;
        bool paused;
    };
    // The last day of a month at the last millisecond; a negative day; a date frozen by a pause.
    for (const Case c : {Case{12345, 7199999, false}, Case{-3, 0, false}, Case{451000, 1234567, true}})
    {
        SCOPED_TRACE(c.day);
        FakeClock clock;
        YD::WorldTimer saved(&FakeClock::Read, &clock);
        saved.SetDate(c.day, c.ms, false);
        if (c.paused)
            saved.FreezeDate();
        // The date saved is the one shown now: moved on by a frame, or held by the pause.
        clock.now += 40000;
        saved.Tick();

        SaveDocument save;
        GFF4Struct date = save.Date();
        ASSERT_TRUE(saved.Save(date));

        std::vector<uint8_t> bytes;
        GFF4Document loaded;
        RoundTrip(save.doc, loaded, bytes);

        int32_t expectedDay = 0, expectedMs = 0;
        saved.GetWorldTime(expectedDay, expectedMs);
        // The file as another reader sees it.
        const GFF4StructView fileRoot = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
        const GFF4StructView stored = fileRoot.GetFieldView(fileRoot.GetStructDef().FindField(DateLabel));
        EXPECT_EQ(stored.GetInt32ByLabel(16701, -1), expectedDay);
        EXPECT_EQ(stored.GetInt32ByLabel(16702, -1), expectedMs);

        FakeClock otherClock{99000000};
        YD::WorldTimer restored(&FakeClock::Read, &otherClock);
        EXPECT_EQ(restored.Load(loaded.GetRootStruct().GetStruct(DateLabel)), 1);
        int32_t day = 0, ms = 0;
        restored.GetWorldTime(day, ms);
        EXPECT_EQ(day, expectedDay);
        EXPECT_EQ(ms, expectedMs);
        EXPECT_FALSE(restored.IsPaused());
    }
}

TEST(WorldTimerSave, MissingOrWronglyTypedFieldsLoadAsDayZero)
{
    struct Case
    {
        const char* name;
        std::vector<GFF4FieldEntry> fields; // offsets unused: the schema lays them out
        int32_t expectedDay, expectedMs;
    };
    const std::vector<Case> cases = {
        {"no fields", {}, 0, 0},
        {"unsigned fields", {{16701, GFF4::UInt32, 0}, {16702, GFF4::UInt32, 0}}, 0, 0},
        {"day only", {{16701, GFF4::Int32, 0}}, 77, 0},
        {"ms only", {{16702, GFF4::Int32, 0}}, 0, 5000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GFF4Document doc;
        GFF4StructDefinition root(WorldDateType);
        for (const GFF4FieldEntry& f : c.fields)
            root.AddField(f.label, f.typeAndFlags);
        ASSERT_EQ(doc.SetRootStructDefinition(root), 0);
        ASSERT_TRUE(doc.ApplySchema());
        GFF4Struct r = doc.GetRootStruct();
        r.SetInt32Field(16701, 77);
        r.SetInt32Field(16702, 5000);
        r.SetUInt32Field(16701, 88);
        r.SetUInt32Field(16702, 6000);

        FakeClock clock;
        YD::WorldTimer timer(&FakeClock::Read, &clock);
        EXPECT_EQ(timer.Load(r), 1);
        int32_t day = -1, ms = -1;
        timer.GetWorldTime(day, ms);
        EXPECT_EQ(day, c.expectedDay);
        EXPECT_EQ(ms, c.expectedMs);
    }

    // Saving into a struct that does not hold the date is reported, not passed off as done.
    GFF4Document doc;
    ASSERT_EQ(doc.SetRootStructDefinition(GFF4StructDefinition(WorldDateType)), 0);
    ASSERT_TRUE(doc.ApplySchema());
    GFF4Struct r = doc.GetRootStruct();
    FakeClock clock;
    const YD::WorldTimer timer(&FakeClock::Read, &clock);
    EXPECT_FALSE(timer.Save(r));
    GFF4Struct none;
    EXPECT_FALSE(timer.Save(none));
}

TEST(GameObjectArraySave, CountersSurviveASaveAndALoadInTheSavedOrder)
{
    CGameObjectArray registry;
    EXPECT_EQ(registry.RegisterObject(7, nullptr), 7u);
    EXPECT_EQ(registry.RegisterObject(0x40000005u, nullptr), 0x40000005u);
    EXPECT_EQ(registry.RegisterObject(0x80000010u, nullptr), 0x80000010u);

    SaveDocument save;
    GFF4Struct root = save.Root();
    ASSERT_TRUE(registry.SaveRanges(root));
    // Saving again does not grow the list.
    ASSERT_TRUE(registry.SaveRanges(root));

    std::vector<uint8_t> bytes;
    GFF4Document loaded;
    RoundTrip(save.doc, loaded, bytes);

    // Element 0 from range 1, element 1 from range 0, element 2 from range 2, read from the file.
    const GFF4ListView list = GFF4StructView::GetRootStruct(bytes.data(), bytes.size()).GetListByLabel(RangeListLabel);
    ASSERT_EQ(list.GetCount(), 3u);
    const uint32_t expected[3][2] = {{1, 0x40000005u}, {0, 7}, {2, 0x80000010u}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(list.GetElement(i).GetUInt32ByLabel(16501, 99), expected[i][0]) << "element " << i;
        EXPECT_EQ(list.GetElement(i).GetUInt32ByLabel(16502, 99), expected[i][1]) << "element " << i;
    }

    // Loading a game: a fresh registry, then the counters; new ids follow the saved ones.
    CGameObjectArray restored;
    restored.Reset(1);
    EXPECT_TRUE(restored.LoadRanges(loaded.GetRootStruct()));
    ExpectRange(restored, 0, 7);
    ExpectRange(restored, 1, 0x40000005u);
    ExpectRange(restored, 2, 0x80000010u);
    EXPECT_EQ(restored.RegisterObject(InvalidObjectId, nullptr), 8u);
}

TEST(GameObjectArraySave, BadSavedCountersAreRefusedAndTheRangeKeepsItsOwn)
{
    struct Case
    {
        const char* name;
        uint32_t range, value;
    };
    const std::vector<Case> cases = {
        {"range 0 at its last id", 0, 0x3FFFFFFFu},
        {"range 1 below its first id", 1, 5},
        {"range 2 at the invalid id", 2, 0xFFFFFFFFu},
        {"range 0 at 0", 0, 0},
        {"no such range", 7, 100},
        {"range number never written", 0xFFFFFFFFu, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SaveDocument save;
        GFF4List list = save.Root().GetList(RangeListLabel);
        // One good element after the bad one: it is still taken.
        ASSERT_TRUE(list.Resize(2));
        if (c.range != 0xFFFFFFFFu)
            list.GetStructElement(0).SetUInt32Field(16501, c.range);
        list.GetStructElement(0).SetUInt32Field(16502, c.value);
        list.GetStructElement(1).SetUInt32Field(16501, 1);
        list.GetStructElement(1).SetUInt32Field(16502, 0x40000100u);

        std::vector<uint8_t> bytes;
        GFF4Document loaded;
        RoundTrip(save.doc, loaded, bytes);

        CGameObjectArray registry;
        EXPECT_EQ(registry.RegisterObject(InvalidObjectId, nullptr), 1u);
        EXPECT_FALSE(registry.LoadRanges(loaded.GetRootStruct()));
        ExpectRange(registry, 0, 1);
        ExpectRange(registry, 1, 0x40000100u);
        ExpectRange(registry, 2, 0x7FFFFFFFu);
    }
}

TEST(GameObjectArraySave, AStructWithoutTheListIsLeftAloneBothWays)
{
    GFF4Document doc;
    GFF4StructDefinition root(0);
    root.AddField(RangeListLabel, GFF4::UInt32); // the label, but not a list
    ASSERT_EQ(doc.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(doc.ApplySchema());
    GFF4Struct r = doc.GetRootStruct();

    CGameObjectArray registry;
    registry.RegisterObject(InvalidObjectId, nullptr);
    EXPECT_FALSE(registry.SaveRanges(r));
    EXPECT_TRUE(r.IsFieldUnset(RangeListLabel));
    EXPECT_FALSE(registry.LoadRanges(r));
    GFF4Struct none;
    EXPECT_FALSE(registry.SaveRanges(none));
    EXPECT_FALSE(registry.LoadRanges(none));
    ExpectRange(registry, 0, 1);

    // A registry reset without ranges has nothing to save and says so.
    SaveDocument save;
    GFF4Struct saveRoot = save.Root();
    registry.Reset(0);
    EXPECT_FALSE(registry.SaveRanges(saveRoot));
}
