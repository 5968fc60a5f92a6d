/*
 * Checks AnimEventTable, which looks up the time of an event id in a table of seconds and ids,
 * both over raw bytes and by resource name. What cannot be answered, from an unknown id to an
 * unreadable file, comes out as -1. The by-name tests set up a scratch folder as a resource source
 * and follow the reference count of the resource that a table holds from construction to
 * destruction.
 */
#include "resources/gff4/AnimEventTable.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/manager/Resource.h"
#include "tests/resources/manager/ResourceTestSupport.h"
#include "tests/support/AnimationTestFiles.h"

#include <gtest/gtest.h>

#include <optional>

using QmTest::MakeEventTable;

TEST(AnimEventTableTest, TimesAreMillisecondsOfTheFirstMatchingEvent)
{
    const std::vector<uint8_t> file = MakeEventTable({{0.0015, 3}, {2.5, 7}, {9.0, 7}, {-0.0019, 4}});
    const AnimEventTable table(file, 12);
    ASSERT_TRUE(table.IsLoaded());
    EXPECT_EQ(table.GetKey(), 12u);
    EXPECT_EQ(table.GetEventCount(), 4u);
    EXPECT_EQ(table.GetEventTimeMs(3), 1) << "1.5 truncated";
    EXPECT_EQ(table.GetEventTimeMs(7), 2500) << "the first of two";
    EXPECT_EQ(table.GetEventTime(7), 2.5) << "seconds as stored";
    // The exact value is checked here because the millisecond form of this event, -1, equals the
    // answer for a missing id.
    EXPECT_EQ(table.GetEventTime(4), -0.0019);
    EXPECT_EQ(table.GetEventTime(5), -1.0);
    EXPECT_EQ(table.GetEventTimeMs(4), -1) << "-1.9 truncated toward zero";
    EXPECT_EQ(table.GetEventTimeMs(5), -1);
}

TEST(AnimEventTableTest, OddTablesAnswerMinusOne)
{
    // A struct without the id field: the element has one field, so the id reads as 0.
    GFF4DocumentForBuild b(0, 0);
    GFF4StructDefinition element(1);
    element.AddField(5, GFF4::Double);
    const int32_t index = b.AddStructDefinition(element);
    GFF4StructDefinition root(0);
    // The high bits make this a list of structs and the low bits name the element definition,
    // which therefore has to be added before the root.
    root.AddField(AnimEventTable::EventListLabel, 0xC0000000u | index);
    b.SetRootStructDefinition(root);
    const uint32_t list = b.AllocateStructList(index, 1);
    b.ListAt(list).GetElement(0).WriteValueByLabel<double>(5, 0.25);
    b.GetRootCursor().SetOffsetField(b.GetRootCursor().FindField(AnimEventTable::EventListLabel), list);
    const std::span<const uint8_t> noId = b.Write(GFF4::PlatformPC);
    // Id 0 matches the defaulted id, and 0.25 seconds become 250.
    EXPECT_EQ(AnimEventTable(noId, 0).GetEventTimeMs(0), 250);

    const std::vector<uint8_t> empty = MakeEventTable({});
    const std::vector<uint8_t> noList = MakeEventTable({{1.0, 1}}, false);
    std::vector<uint8_t> bigEndian = MakeEventTable({{1.0, 1}});
    // Just the platform code at offset 8 changes; the rest stays little-endian, so the refusal
    // comes from the code.
    YDBase::StoreLE<uint32_t>(bigEndian.data() + 8, GFF4::PlatformPS3);
    // NaN has no integer value, and 1e12 seconds are 1e15 milliseconds, far more than 32 bits can
    // hold.
    const std::vector<uint8_t> nan = MakeEventTable({{std::numeric_limits<double>::quiet_NaN(), 1}, {1e12, 2}});
    // 28 bytes are the bare header, cut off before the first struct definition.
    const std::vector<uint8_t> header(empty.begin(), empty.begin() + 28);

    EXPECT_EQ(AnimEventTable(empty, 0).GetEventTimeMs(0), -1);
    EXPECT_FALSE(AnimEventTable(noList, 0).IsLoaded());
    EXPECT_EQ(AnimEventTable(noList, 0).GetEventTimeMs(1), -1);
    EXPECT_FALSE(AnimEventTable(bigEndian, 0).IsLoaded());
    EXPECT_FALSE(AnimEventTable(header, 0).IsLoaded());
    EXPECT_FALSE(AnimEventTable(std::span<const uint8_t>(), 0).IsLoaded());
    EXPECT_EQ(AnimEventTable(nan, 0).GetEventTimeMs(1), -1);
    EXPECT_EQ(AnimEventTable(nan, 0).GetEventTimeMs(2), -1);
}

class AnimEventTableByNameTest : public ResManTest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        const YDBase::YDString folder = ResManTest::MapCategory(scratch, "anims", "anims");
        const std::vector<uint8_t> table = MakeEventTable({{0.5, 1}, {1.25, 2}});
        // Built from a pair of iterators, so zero bytes in the table do not end the string.
        scratch.Write("anims/walk.evt", std::string(table.begin(), table.end()));
        scratch.Write("anims/broken.evt", "GFF V4.0 but nothing after the magic");
        ASSERT_TRUE(Add(folder, YDResMan::SourceKindFolder, 1));
    }

    ResManTest::ScratchFolder scratch;
};

TEST_F(AnimEventTableByNameTest, TheTableHoldsItsResourceForItsWholeLife)
{
    // The probe keeps its own reference, so the entry can still be asked for its count after the
    // table is gone.
    YDResMan::ResourceHandle probe = YDResMan::RequestResourceAndWait(u"walk.evt", 3);
    ASSERT_FALSE(probe.IsEmpty());
    const uint32_t before = probe.GetEntry()->GetRefCount();
    {
        // The name is given without its extension and with a capital, yet must reach the entry of
        // walk.evt.
        const AnimEventTable table(u"Walk", 21);
        ASSERT_TRUE(table.HasResource());
        EXPECT_EQ(table.GetResource().GetEntry(), probe.GetEntry());
        EXPECT_EQ(probe.GetEntry()->GetRefCount(), before + 1);
        EXPECT_TRUE(table.IsLoaded());
        EXPECT_EQ(table.GetKey(), 21u);
        EXPECT_EQ(table.GetEventTimeMs(2), 1250);
    }
    EXPECT_EQ(probe.GetEntry()->GetRefCount(), before) << "the destructor gives the handle back";
}

TEST_F(AnimEventTableByNameTest, MissingOrUnreadableTablesAnswerMinusOne)
{
    const AnimEventTable missing(u"run", 1);
    EXPECT_FALSE(missing.HasResource()) << "the caller drops a table without a handle";
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetEventTimeMs(1), -1);

    // A file that is there but no event table keeps its handle and answers nothing.
    const AnimEventTable broken(u"broken", 2);
    EXPECT_TRUE(broken.HasResource());
    EXPECT_FALSE(broken.IsLoaded());
    EXPECT_EQ(broken.GetEventTimeMs(0), -1);
}
