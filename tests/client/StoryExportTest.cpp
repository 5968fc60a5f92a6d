/*
 * Checks the story record from its stored fields to the exported XML and the upload request.
 * StoryDocument builds a document with an empty record, the tests add events and a snapshot to it,
 * and the export reads the record back, once after a round trip through bytes. RecordingQueue
 * stands in for the online features and keeps what the export hands over. The StoryRecord fixture
 * fixes the clock, because event times end up in the compared text.
 */
#include "OptionsTestSupport.h"

#include "base/app/services/HttpRequest.h"
#include "client/CClientOptions.h"
#include "client/story/StoryExport.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace StoryExportTestLocal
{
namespace
{
// The label of the story record in the root struct; the definition and the lookups, also those
// after a reload, must use the same one.
constexpr uint32_t StoryField = 16008;

// A save document whose root holds the story record, as the save storage lays it out.
struct StoryDocument
{
    StoryDocument()
    {
        // The story structs come first because the returned index becomes part of the root field's
        // type. The root definition must be set before ApplySchema, and Story() can be used only
        // after that.
        const int32_t story = StoryExport::DefineStoryStructs(document);
        GFF4StructDefinition root(YDBase::FourCC("SAVE"));
        root.AddField(StoryField, GFF4::StructFlag | static_cast<uint32_t>(story));
        document.SetRootStructDefinition(root);
        document.ApplySchema();
    }
    // The returned struct works on the document's own data: what a test adds through it is in the
    // bytes that Serialize writes. The StoryDocument must therefore outlive it.
    GFF4Struct Story() { return document.GetRootStruct().GetStruct(StoryField); }

    GFF4Document document;
};

// The online features as the export meets them: every upload handed over is kept.
struct RecordingQueue final : Ydrin::IOnlineFeatures
{
    int32_t QueueLockerUpload(HttpRequest request) override
    {
        requests.push_back(std::move(request));
        return 1;
    }
    std::vector<HttpRequest> requests;
    // Declared after requests, so it is destroyed first and the queue is no longer installed when
    // its vector goes.
    QmTest::ScopedAppService<Ydrin::IOnlineFeatures> installed{&Ydrin::AppServices::online, this};
};

// A snapshot as a level-up records it: level 7, one spell, the six attributes and one item with
// two properties; no talents, no skills.
void AddSnapshot(GFF4Struct& story)
{
    GFF4Struct snapshot = story.GetList(16975).Append();
    snapshot.SetUInt32Field(16971, 100007);
    snapshot.SetUInt32Field(16972, 3600);
    // The value needs more than 32 bits: its low half is 5 and its high half is 1. The export
    // keeps the low half, hence utc="5" in the golden text.
    snapshot.SetUInt64Field(16973, 0x100000005ull);
    snapshot.SetStringField(16976, YDBase::YDString(u"Lothering"));
    snapshot.SetInt32Field(16977, 7);
    snapshot.SetInt32Field(16978, 250);
    snapshot.SetInt32Field(16979, 80);
    snapshot.SetInt32Field(16980, 95);
    snapshot.SetInt32Field(16981, 40);
    snapshot.SetInt32Field(16982, 60);
    snapshot.SetInt32Field(16983, 12000);
    // One spell id in the uint32 list 16984.
    const GFF4FieldEntry* spells = snapshot.FindField(16984);
    // A failed ASSERT leaves only this helper, not the calling test, which would go on with a
    // half-filled snapshot and then fail on the golden text.
    ASSERT_NE(spells, nullptr);
    // The field's offset counts from the start of the snapshot, so the snapshot's own offset is
    // added to reach the list.
    GFF4List spellList(snapshot.GetBlock(), snapshot.GetOffset() + spells->offset, GFF4::UInt32);
    // The list needs room for the element before its block is fetched and written.
    ASSERT_TRUE(spellList.Resize(1));
    // The first element lies 4 bytes into the list block, so this makes 200 the only spell,
    // exported as Sp ID="200".
    spellList.GetListBlock()->WriteDWord(4, 200);
    GFF4List attributes = snapshot.GetList(16987);
    // Bases run from 10 to 15 and modifiers from -1 to 4, so the export has to print a negative, a
    // zero and positive numbers.
    for (int32_t i = 0; i < 6; ++i)
    {
        GFF4Struct attribute = attributes.Append();
        attribute.SetInt32Field(16988, 10 + i);
        attribute.SetInt32Field(16989, i - 1);
    }
    GFF4Struct item = snapshot.GetList(16990).Append();
    item.SetUInt32Field(16991, 4);
    item.SetStringField(16992, YDBase::YDString(u"gen_im_arm_cht"));
    item.SetInt32Field(16993, 1);
    GFF4List properties = item.GetList(16996);
    // Each pair is stored as one struct, but the export splits it over two lists joined by index:
    // index 0 is ID 1001 in the first and power 3 in the second.
    for (const auto& [id, power] : {std::pair<uint32_t, uint32_t>{1001, 3}, {1002, 5}})
    {
        GFF4Struct property = properties.Append();
        property.SetUInt32Field(16994, id);
        property.SetUInt32Field(16995, power);
    }
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are on disk; text mode on Windows would turn "\r\n" into
    // "\n" and hide a difference from the golden text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class StoryRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The low 32 bits are 0x80000000, which read as a signed number is -2147483648, the utc of
        // both plain events in the golden text. The bit above them shows that the upper half is
        // dropped.
        StoryExport::SetCalendarClock([] { return uint64_t(0x180000000ull); });
    }
    // The clock outlives the test object, so it is taken away here and later tests do not inherit
    // the fixed time.
    void TearDown() override { StoryExport::SetCalendarClock(nullptr); }
};
}

TEST_F(StoryRecord, EventsBelowOneAreIgnored)
{
    StoryDocument save;
    GFF4Struct story = save.Story();
    StoryExport::AddStoryEvent(story, 0, YDBase::YDString());
    StoryExport::AddStoryEvent(story, -5, YDBase::YDString());
    EXPECT_EQ(story.GetList(16970).GetCount(), 0u);
    // The lowest ids refused are followed by a valid one, which shows that the list stays empty
    // because of the ids and not because adding fails.
    StoryExport::AddStoryEvent(story, 12, YDBase::YDString());
    ASSERT_EQ(story.GetList(16970).GetCount(), 1u);
    EXPECT_EQ(story.GetList(16970).GetStructElement(0).GetUInt32Field(16971, 0), 12u);
}

TEST_F(StoryRecord, LevelSnapshotWithoutPlayerCreatureAppendsNothing)
{
    StoryDocument save;
    GFF4Struct story = save.Story();
    StoryExport::AddLevelSnapshot(story);
    EXPECT_EQ(story.GetList(16975).GetCount(), 0u);
}

// The golden text follows the export's layout: the declaration, "Story" with its version, the
// events in their order (an empty screenshot path writes no "ss"), then the level snapshots, each
// "utc" the low 32 bits as a signed number, an attribute element named "Stat" when the property
// table gives no usable name, and no list element for an empty list.
TEST_F(StoryRecord, XmlMatchesTheRecordAfterASaveAndReload)
{
    StoryDocument save;
    GFF4Struct story = save.Story();
    StoryExport::AddStoryEvent(story, 12, YDBase::YDString());
    StoryExport::AddStoryEvent(story, 3, YDBase::YDString(u"Screenshots\\Story\\shot.dds"));
    AddSnapshot(story);

    // The XML is built from reloaded bytes, so a field that is set in memory but lost in storage
    // would show up as a difference. The reopened document must stay alive as long as loaded is
    // used.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(save.document.Serialize(bytes));
    GFF4Document reopened;
    ASSERT_TRUE(reopened.Load(bytes.data(), bytes.size()));
    const GFF4Struct loaded = reopened.GetRootStruct().GetStruct(StoryField);

    // The snapshot comes from list 16975 and the events from 16970, yet they share one EventList,
    // with the snapshot after the events even though it has its own time.
    const std::string golden =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<Story Version=\"1.1\">\n"
        "    <EventList>\n"
        "        <e ID=\"12\" t=\"0\" utc=\"-2147483648\" />\n"
        "        <e ID=\"3\" t=\"0\" utc=\"-2147483648\" ss=\"Screenshots\\Story\\shot.dds\" />\n"
        "        <e ID=\"100007\" t=\"3600\" utc=\"5\" L=\"0\">\n"
        "            <LevelData Area=\"Lothering\" Money=\"250\" CurrentHealth=\"80\" MaxHealth=\"95\" "
        "CurrentStamina=\"40\" MaxStamina=\"60\" Level=\"7\" XP=\"12000\">\n"
        "                <SpellList>\n"
        "                    <Sp ID=\"200\" />\n"
        "                </SpellList>\n"
        "                <StatList>\n"
        "                    <Stat Base=\"10\" Modifier=\"-1\" />\n"
        "                    <Stat Base=\"11\" Modifier=\"0\" />\n"
        "                    <Stat Base=\"12\" Modifier=\"1\" />\n"
        "                    <Stat Base=\"13\" Modifier=\"2\" />\n"
        "                    <Stat Base=\"14\" Modifier=\"3\" />\n"
        "                    <Stat Base=\"15\" Modifier=\"4\" />\n"
        "                </StatList>\n"
        "                <EquippedItems>\n"
        "                    <Slot Index=\"4\" ResRef=\"gen_im_arm_cht\" StackSize=\"1\">\n"
        "                        <ItemPropertyList>\n"
        "                            <ItemProperty Index=\"0\" ID=\"1001\" />\n"
        "                            <ItemProperty Index=\"1\" ID=\"1002\" />\n"
        "                        </ItemPropertyList>\n"
        "                        <ItemPropertyPowerList>\n"
        "                            <ItemPropertyPower Index=\"0\" ID=\"3\" />\n"
        "                            <ItemPropertyPower Index=\"1\" ID=\"5\" />\n"
        "                        </ItemPropertyPowerList>\n"
        "                    </Slot>\n"
        "                </EquippedItems>\n"
        "            </LevelData>\n"
        "        </e>\n"
        "    </EventList>\n"
        "</Story>\n";
    EXPECT_EQ(StoryExport::BuildStoryXml(loaded), golden);

    // The queue has to be installed before WriteStoryXml runs, or the upload would not reach it.
    RecordingQueue queue;
    QmTest::ScratchFolder folder;
    const YDBase::YDString slot(std::filesystem::path(folder.Path()).u16string().c_str());
    // The third argument is the prefix of the file name: "Hero" gives "Hero_Story.xml" inside the
    // slot folder.
    ASSERT_TRUE(StoryExport::WriteStoryXml(loaded, slot, YDBase::YDString(u"Hero")));
    EXPECT_EQ(ReadFile(std::filesystem::path(folder.Path()) / "Hero_Story.xml"), golden);
    ASSERT_EQ(queue.requests.size(), 1u);
    const HttpRequest& request = queue.requests[0];
    EXPECT_EQ(request.fileName, YDBase::YDString(u"Hero_Story.xml"));
    EXPECT_EQ(request.folder, slot);
    EXPECT_EQ(request.description, YDBase::YDString(u"Story So Far"));
    EXPECT_EQ(request.resourceType, 2101);
    EXPECT_EQ(request.kind, 1);
    // The request carries no content, only the folder and name under which the written file is
    // found.
    EXPECT_TRUE(request.body.empty());
    EXPECT_TRUE(request.overwrite);
    EXPECT_TRUE(request.attributeFlag);
    EXPECT_TRUE(request.quiet);
}

TEST_F(StoryRecord, AutoUploadProfileOffWritesNoFileAndQueuesNothing)
{
    OptionsTest::World world;
    // The options must exist before the next line, which follows the live pointer without a check.
    CreateClientOptions();
    ASSERT_TRUE(GetLiveClientOptions()->SetText(YDBase::YDString(u"AutoUploadProfile"), YDBase::YDString(u"0")));
    StoryDocument save;
    GFF4Struct story = save.Story();
    // The record holds an event, so the refusal below comes from the option and not from an empty
    // story.
    StoryExport::AddStoryEvent(story, 12, YDBase::YDString());

    RecordingQueue queue;
    QmTest::ScratchFolder folder;
    const YDBase::YDString slot(std::filesystem::path(folder.Path()).u16string().c_str());
    // The option stops the local file as well as the upload, and the caller sees false.
    EXPECT_FALSE(StoryExport::WriteStoryXml(story, slot, YDBase::YDString(u"Hero")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_TRUE(queue.requests.empty());
}
}
