// The current hero's save list: the slot each save type uses next, the labels and fallback names,
// the order, the screenshots, and metadata files that cannot be read.

#include "SaveLoadTestSupport.h"

#include <filesystem>
#include <map>

namespace SaveLoadListTestLocal
{
using namespace SaveLoadTest;
using SaveLoadFixture::Metadata;
using SaveLoadFixture::Save;
using SaveLoadFixture::WriteMetadata;

namespace
{
// Tests put slot folders on disk first and then call SetMode, which fills the list; a save written
// after that call would not be in it.
class SaveLoadList : public SaveLoadWorld
{
protected:
    void SetUp() override
    {
        SaveLoadWorld::SetUp();
        // The hero folder must be the "Alda" that the tests write their saves under, or the list
        // would come out empty.
        Play("Alda", "Alda");
    }

    // "Name|Slot|SaveType" of every entry, in list order.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> out;
        // An ordinary save without metadata in Slot_1 reads "savegame.das|1|0".
        for (const SaveFileInfo* entry : proxy->GetSaveFileList())
            out.push_back(Narrow(entry->name.Value()) + "|" + std::to_string(entry->slot.Value()) + "|" +
                          std::to_string(entry->saveType.Value()));
        return out;
    }
};
}

TEST_F(SaveLoadList, EachSaveTypeGetsItsNextSlot)
{
    // Ordinary slots 1, 2 and 4 are taken, which leaves 3 as the lowest free one. "Slot_abc" has
    // no number to read.
    for (const char* folder : {"Slot_1", "Slot_2", "Slot_4", "Slot_abc", "QuickSave_1"})
        ASSERT_TRUE(WriteSave({"Alda", folder}));
    // The times are out of step with the slot numbers: AutoSave_2 is the oldest at 100, so the
    // next automatic slot must be 2 and not 1 or 4.
    for (const auto& [folder, time] : {std::pair{"AutoSave_1", 400}, {"AutoSave_2", 100}, {"AutoSave_3", 300},
                                       {"AutoSave_4", 200}})
        ASSERT_TRUE(WriteSave({"Alda", folder, "savegame.das", time}));
    // Only the first ".das" by name counts: an empty one hides the slot, which stays free.
    ASSERT_TRUE(WriteSave({"Alda", "Slot_3", "a.das", 50, {}}));
    // This file has content, but "a.das" sorts before it and is empty, so the slot still counts as
    // free.
    ASSERT_TRUE(WriteSave({"Alda", "Slot_3", "b.das", 50}));
    // The only file is empty, so this slot is not listed and is offered again as the next
    // post-campaign slot.
    ASSERT_TRUE(WriteSave({"Alda", "PostCampaign_1", "empty.das", 60, {}}));

    proxy->SetMode(SaveLoadProxy::LoadScreen);
    EXPECT_EQ(proxy->GetOpenSlot(), 3);
    EXPECT_EQ(proxy->GetAutoSaveSlot(), 2) << "every automatic slot is used: the oldest gives way";
    EXPECT_EQ(proxy->GetQuickSaveSlot(), 1) << "the only quick slot is reused";
    EXPECT_EQ(proxy->GetPostCampaignSlot(), 1);
    // Slot_3 and PostCampaign_1 are left out, because their first ".das" is empty.
    EXPECT_EQ(proxy->GetSaveFileList().Size(), 9) << "slot folders 1, 2, 4, abc, four automatic, one quick";
    int32_t slotZero = 0;
    // Each match adds 1, since a true condition counts as 1 in the sum.
    for (const SaveFileInfo* entry : proxy->GetSaveFileList())
        slotZero += entry->saveType.Value() == 0 && entry->slot.Value() == 0;
    EXPECT_EQ(slotZero, 1) << "a slot folder named with letters is listed as slot 0";
}

TEST_F(SaveLoadList, TheSaveScreenListsOrdinarySavesAfterTheNewSaveEntry)
{
    // The placeholders must come through untouched: the entry's text is not used as a format.
    texts.strings[336242] = "New save %d%s";
    player.hasStats = true;
    player.heroClass = 2;
    // 3725 seconds are 3600 + 120 + 5, shown as "01h02m05s" further down.
    player.secondsPlayed = 3725;
    ASSERT_TRUE(WriteSave({"Alda", "Slot_1"}));
    ASSERT_TRUE(WriteSave({"Alda", "AutoSave_1"}));

    proxy->SetMode(SaveLoadProxy::SaveScreen);
    ASSERT_EQ(Entries(), (std::vector<std::string>{"New save %d%s|-1|0", "savegame.das|1|0"}))
        << "the talk-table text is shown as it stands";
    // Entry 0 stands for a save not yet made. Its slot is -1, and its class and time come from the
    // player's present facts, not from a file.
    const SaveFileInfo* fresh = proxy->GetSaveFileList()[0];
    EXPECT_EQ(fresh->classId.Value(), 2);
    EXPECT_EQ(Narrow(fresh->timePlayed.Value()), "01h02m05s");
    EXPECT_TRUE(fresh->screenshot.Value().IsEmpty());
    // AutoSave_1 is on disk, so a scan would have moved on to another slot; 1 shows that it was
    // not counted.
    EXPECT_EQ(proxy->GetAutoSaveSlot(), 1) << "the save screen does not look at automatic saves";
}

TEST_F(SaveLoadList, NamesComeFromTheTypedNameTheAreaOrTheFile)
{
    Metadata typed;
    typed.saveName = u"Before the bridge";
    typed.area = u"Old Mill";
    typed.story = u"The miller is gone.";
    typed.secondsPlayed = 59;
    typed.heroClass = 3;
    // With no typed name, the area becomes the entry's name.
    Metadata areaOnly;
    areaOnly.area = u"Old Mill";
    std::vector<uint8_t> truncated = WriteMetadata(typed);
    // Half of the bytes are gone, so reading has to stop partway without keeping what was already
    // read.
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> foreign = WriteMetadata(typed);
    // A single changed byte near the start is enough for the metadata to be turned down as a
    // whole.
    foreign[4] = 'X';
    std::vector<uint8_t> huge = WriteMetadata(typed);
    // One byte above the limit, although the bytes at the front are still those of valid metadata.
    huge.resize(SaveMetadata::kMaxSize + 1);

    // The times fall from 900 to 100 in the order of the rows, so the expected list below can be
    // read against this table row by row.
    const Save saves[] = {
        {"Alda", "Slot_1", "typed.das", 900, {'d'}, WriteMetadata(typed)},
        {"Alda", "Slot_2", "area.das", 800, {'d'}, WriteMetadata(areaOnly)},
        {"Alda", "Slot_3", "none.das", 700},
        {"Alda", "Slot_4", "truncated.das", 600, {'d'}, truncated},
        {"Alda", "Slot_5", "foreign.das", 500, {'d'}, foreign},
        {"Alda", "Slot_6", "huge.das", 400, {'d'}, huge},
        {"Alda", "AutoSave_3", "savegame.das", 300},
        {"Alda", "QuickSave_1", "savegame.das", 200, {'d'}, WriteMetadata(areaOnly)},
        {"Alda", "PostCampaign_1", "savegame.das", 100},
    };
    for (const Save& save : saves)
        ASSERT_TRUE(WriteSave(save));
    // Only Slot_2 gets a screenshot, which lets the checks below compare an entry with one and an
    // entry without.
    SaveLoadFixture::WriteFile(Players() / "Alda/Saves/Slot_2/screen.dds", {'s'});

    proxy->SetMode(SaveLoadProxy::LoadScreen);
    EXPECT_EQ(Entries(), (std::vector<std::string>{
                             "Before the bridge|1|0",
                             "Old Mill|2|0",
                             "none.das|3|0",
                             "truncated.das|4|0",
                             "foreign.das|5|0",
                             "huge.das|6|0",
                             "S399579 (3) - savegame.das|3|1",
                             "S336243 (1) - Old Mill|1|2",
                             "S395082 (1) - savegame.das|1|3",
                         }));
    const YDBase::YDDynArray<SaveFileInfo*>& list = proxy->GetSaveFileList();
    EXPECT_EQ(Narrow(list[0]->story.Value()), "The miller is gone.") << "the load screen shows the story";
    EXPECT_EQ(Narrow(list[0]->timePlayed.Value()), "00h00m59s");
    EXPECT_EQ(list[0]->classId.Value(), 3);
    EXPECT_EQ(Narrow(list[0]->lastPlayed.Value()), "D900");
    EXPECT_EQ(Narrow(list[1]->area.Value()), "Old Mill");
    EXPECT_TRUE(list[0]->screenshot.Value().IsEmpty());
    // The path is in the engine's form, with backslashes.
    EXPECT_TRUE(Narrow(list[1]->screenshot.Value()).ends_with("Slot_2\\screen.dds"));
    // Entries 3 to 5 are the truncated, foreign and oversized metadata. They stay in the list
    // under their file names, and no field may hold a half-read value.
    for (int32_t i = 3; i <= 5; ++i)
    {
        EXPECT_TRUE(list[i]->area.Value().IsEmpty()) << i;
        EXPECT_TRUE(list[i]->timePlayed.Value().IsEmpty()) << i;
        EXPECT_EQ(list[i]->classId.Value(), 0) << i;
    }

    proxy->SetMode(SaveLoadProxy::NoScreen);
    proxy->SetMode(SaveLoadProxy::SaveScreen);
    // Index 1 is the typed save, since the new-save entry takes index 0. Its metadata has a story,
    // and the load screen showed it above.
    EXPECT_TRUE(proxy->GetSaveFileList()[1]->story.Value().IsEmpty()) << "the save screen leaves the story out";
}

// The slot folder's listing answers most screenshot questions; where it cannot tell, the answer is
// still the one opening the slot's "screen.dds" gives.
TEST_F(SaveLoadList, ScreenshotsAreWhatOpeningTheSlotsScreenshotFinds)
{
    // "Slot_03" is read as slot number 3, but a path built from that number says "Slot_3".
    for (const char* folder : {"Slot_1", "Slot_2", "Slot_03", "Slot_4"})
        ASSERT_TRUE(WriteSave({"Alda", folder, "savegame.das", 900}));
    SaveLoadFixture::WriteFile(Players() / "Alda/Saves/Slot_1/SCREEN.DDS", {'s'});
    // A folder with the screenshot's name: finding the name in a listing is not enough, it has to
    // be a file.
    std::filesystem::create_directories(Players() / "Alda/Saves/Slot_2/screen.dds");
    // Slot 3's screenshot path names "Slot_3", which does not exist.
    SaveLoadFixture::WriteFile(Players() / "Alda/Saves/Slot_03/screen.dds", {'s'});
    SaveLoadFixture::WriteFile(Players() / "Alda/Saves/Slot_4/screen.dds", {'s'});

    proxy->SetMode(SaveLoadProxy::LoadScreen);
    std::map<int32_t, std::string> screenshots;
    for (const SaveFileInfo* entry : proxy->GetSaveFileList())
        screenshots[entry->slot.Value()] = Narrow(entry->screenshot.Value());
    // Four keys prove that each folder gave a slot number of its own; a shared number would have
    // overwritten an entry in the map.
    ASSERT_EQ(screenshots.size(), 4u);
    EXPECT_TRUE(screenshots[1].ends_with("Slot_1\\screen.dds")) << "a name that differs in case only";
    EXPECT_EQ(screenshots[2], "") << "a folder is no screenshot";
    EXPECT_EQ(screenshots[3], "");
    EXPECT_TRUE(screenshots[4].ends_with("Slot_4\\screen.dds"));
}

TEST_F(SaveLoadList, EqualTimesKeepTheScanOrderOfTypesAndFolders)
{
    // All times are equal and the folders are written in mixed order, so neither time nor order of
    // creation can explain the result. Types come in the order 0, 1, 2, and folder names compare
    // as text, which puts "Slot_10" before "Slot_9".
    for (const char* folder : {"QuickSave_1", "AutoSave_2", "AutoSave_1", "Slot_9", "Slot_10"})
        ASSERT_TRUE(WriteSave({"Alda", folder, "savegame.das", 1000}));
    proxy->SetMode(SaveLoadProxy::LoadScreen);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"savegame.das|10|0", "savegame.das|9|0", "S399579 (1) - savegame.das|1|1",
                                                   "S399579 (2) - savegame.das|2|1", "S336243 (1) - savegame.das|1|2"}));
}

TEST_F(SaveLoadList, WithoutACurrentHeroTheListIsEmptyAndTheSlotsUnset)
{
    // The describePlayer hook now returns false, so the model learns of no player.
    player.hasCreature = false;
    ASSERT_TRUE(WriteSave({"Alda", "Slot_1"}));
    // A folder without a hero name is not enough to list saves, even though that folder holds one.
    proxy->SetCurrentHero(YDString(), YDString(u"Alda"));
    proxy->RebuildSaveList();
    EXPECT_EQ(proxy->GetSaveFileList().Size(), 0);
    // -1 means that no scan has set the slot. It differs from 0, which GetOpenSlot gives when
    // every ordinary slot is used.
    for (int32_t slot : {proxy->GetOpenSlot(), proxy->GetAutoSaveSlot(), proxy->GetQuickSaveSlot(), proxy->GetPostCampaignSlot()})
        EXPECT_EQ(slot, -1);
}
}
