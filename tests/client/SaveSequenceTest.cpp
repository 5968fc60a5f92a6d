// The loading mode's save and load steps on a running game layer: a save runs its steps in order,
// pausing the game until it is written; a failed write ends the save with its error and the game
// running; a load reopens the save and brings the world clock back.
#include "GameLayerFixture.h"

#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/time/WorldTimer.h"
#include "client/GameModeData.h"
#include "client/SaveGameGff.h"
#include "client/saves/SaveParticipants.h"
#include "client/saves/SaveSequence.h"
#include "platform/win32/FileFaults.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <memory>

namespace SaveSequenceTestLocal
{
using namespace GameLayerTest;

namespace
{
class SaveSequenceTest : public GameLayer
{
protected:
    void SetUp() override
    {
        GameLayer::SetUp();
        YDBase::YDString players;
        players.AssignNarrow((scratch / "Characters/").c_str());
        YDBase::GetPathCategories()->Add(YDBase::YDString(u"PLAYERS"), players);
        GetSaveParticipants() = SaveParticipants{};
        GetSaveParticipants().writePlayer = [this](SaveGameGff&, int32_t saveType) {
            order.push_back("player " + std::to_string(saveType));
            return true;
        };
        GetSaveParticipants().prepareParty = [this] { order.push_back("party"); };
        GetSaveParticipants().getNextEffectId = [] { return 812; };
        app->NewSaveStorage();
        app->GetSaveGameGff()->SetHeroFolderName(YDBase::YDString(u"Alda"));
    }

    void TearDown() override
    {
        Win32::SetWriteFault("");
        GetSaveParticipants() = SaveParticipants{};
        GameLayer::TearDown();
    }

    // Runs the steps from `first` on until one fails or all are done; the failing code or 1.
    template <size_t N>
    int32_t Run(const std::array<SaveSequence::Step, N>& steps, GameModeLoadingData* data, size_t first = 0)
    {
        for (size_t i = first; i < N; ++i)
        {
            int32_t result;
            while ((result = steps[i](data, 0.25f)) == SaveSequence::kAgain)
            {
            }
            if (result != SaveSequence::kDone)
                return result;
        }
        return SaveSequence::kDone;
    }

    QmTest::ScratchFolder scratch;
    std::vector<std::string> order;
};
}

TEST_F(SaveSequenceTest, ASaveWaitsForTheKeyFrameWritesTheSlotAndLoadsBack)
{
    std::unique_ptr<GameModeLoadingData> data(
        GameModeLoadingData::ForSave(5, 0, YDBase::YDString(), YDBase::YDString(u"Night camp")));

    // The key frame: half a second of frames must pass, and the game is paused meanwhile.
    EXPECT_EQ(SaveSequence::WaitForKeyFrame(data.get(), 0.25f), SaveSequence::kAgain);
    EXPECT_TRUE(app->IsPaused());
    EXPECT_EQ(SaveSequence::WaitForKeyFrame(data.get(), 0.25f), SaveSequence::kAgain);
    EXPECT_EQ(SaveSequence::WaitForKeyFrame(data.get(), 0.01f), SaveSequence::kDone);
    app->GetWorldTimer()->SetDate(3, 4500, false);
    ASSERT_EQ(Run(SaveSequence::kSaveSteps, data.get(), 1), SaveSequence::kDone);
    EXPECT_FALSE(app->IsPaused());
    EXPECT_EQ(order, (std::vector<std::string>{"party", "player 0"}));
    EXPECT_TRUE(std::filesystem::exists(scratch / "Characters/Alda/Saves/Slot_5/Nightcamp.das"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "Characters/Alda/Saves/Slot_5/Nightcamp.das.met"));

    app->GetWorldTimer()->SetDate(9, 0, false);
    SaveGameGff* storage = app->GetSaveGameGff();
    ASSERT_TRUE(storage->LoadFromSlot(YDBase::YDString(u"Alda"), 5, 0));
    int32_t restoredEffectId = 0;
    GetSaveParticipants().setNextEffectId = [&](int32_t id) { restoredEffectId = id; };
    bool restored = false;
    GetSaveParticipants().restorePlayer = [&](SaveGameGff& from) { return restored = !from.GetPlayerStruct().IsEmpty(); };
    GameModeLoadingData load(GameModeLoadingData::LoadSave);
    ASSERT_EQ(Run(SaveSequence::kLoadSteps, &load), SaveSequence::kDone);
    int32_t day = 0;
    int32_t ms = 0;
    app->GetWorldTimer()->GetWorldTime(day, ms);
    EXPECT_EQ(day, 3);
    EXPECT_EQ(ms, 4500);
    EXPECT_EQ(restoredEffectId, 812);
    EXPECT_TRUE(restored);

    // A player that cannot be restored, or a document that cannot be opened, ends the load.
    GetSaveParticipants().restorePlayer = [](SaveGameGff&) { return false; };
    ASSERT_TRUE(storage->LoadFromSlot(YDBase::YDString(u"Alda"), 5, 0));
    EXPECT_EQ(Run(SaveSequence::kLoadSteps, &load), SaveSequence::kPlayerNotRestored);
    EXPECT_EQ(Run(SaveSequence::kLoadSteps, &load), SaveSequence::kSaveNotOpened) << "the bytes went with the open";
}

TEST_F(SaveSequenceTest, AFailedWriteEndsTheSaveWithTheGameRunningAndTheOldSaveKept)
{
    std::unique_ptr<GameModeLoadingData> data(GameModeLoadingData::ForSave(1, 2, YDBase::YDString(), YDBase::YDString()));
    ASSERT_EQ(Run(SaveSequence::kSaveSteps, data.get()), SaveSequence::kDone);
    const std::string before = scratch.ReadBytes("Characters/Alda/Saves/QuickSave_1/savegame.das");
    ASSERT_FALSE(before.empty());

    app->GetWorldTimer()->SetDate(7, 0, false);
    Win32::SetWriteFault("savegame.das");
    EXPECT_EQ(Run(SaveSequence::kSaveSteps, data.get()), SaveSequence::kSaveFailed);
    EXPECT_FALSE(app->IsPaused());
    EXPECT_EQ(scratch.ReadBytes("Characters/Alda/Saves/QuickSave_1/savegame.das"), before);

    // Into a slot that did not exist, the failed save takes its new folder away again.
    std::unique_ptr<GameModeLoadingData> automatic(
        GameModeLoadingData::ForSave(2, 1, YDBase::YDString(), YDBase::YDString()));
    EXPECT_EQ(Run(SaveSequence::kSaveSteps, automatic.get()), SaveSequence::kSaveFailed);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() + "/Characters/Alda/Saves/AutoSave_2"));
    EXPECT_EQ(scratch.ReadBytes("Characters/Alda/Saves/QuickSave_1/savegame.das"), before);

    // A save without a document fails at its start.
    app->ReleaseSaveStorage();
    Win32::SetWriteFault("");
    EXPECT_EQ(Run(SaveSequence::kSaveSteps, data.get()), SaveSequence::kSaveFailed);
    EXPECT_FALSE(app->IsPaused());
}

TEST_F(SaveSequenceTest, ASaveRecordsTheEnabledAddInsWithTheirTitlesInEveryLanguage)
{
    GetSaveParticipants().getEnabledAddIns = [](YDBase::YDDynArray<SavedAddIn>& out) {
        std::vector<YDBase::YDString> titles;
        for (int i = 0; i < 10; ++i)
            titles.push_back(YDBase::YDString(u"Title ") + YDBase::YDString(int32_t(i)));
        out.Add(SavedAddIn{YDBase::YDString(u"dlc_one"), YDBase::YDString(u"dlc_one"), titles});
        // Without titles the save still names the add-in.
        out.Add(SavedAddIn{YDBase::YDString(u"dlc_two"), YDBase::YDString(u"Two"), {}});
    };
    std::unique_ptr<GameModeLoadingData> data(
        GameModeLoadingData::ForSave(2, 0, YDBase::YDString(), YDBase::YDString(u"Titles")));
    ASSERT_EQ(Run(SaveSequence::kSaveSteps, data.get()), SaveSequence::kDone);

    SaveGameGff* storage = app->GetSaveGameGff();
    ASSERT_TRUE(storage->LoadFromSlot(YDBase::YDString(u"Alda"), 2, 0));
    // Read from the file as a save to be loaded is checked, then from its document.
    YDBase::YDDynArray<SavedAddIn> read;
    ASSERT_TRUE(storage->ReadAddInList(read));
    ASSERT_EQ(read.Size(), 2);
    EXPECT_EQ(read[0].name, YDBase::YDString(u"Title 0"));
    EXPECT_EQ(read[1].name, YDBase::YDString(u"Two"));
    ASSERT_TRUE(storage->OpenDocument());
    const GFF4List list = storage->GetRootStruct().GetList(SaveGameGff::kAddInsLabel);
    ASSERT_EQ(list.GetCount(), 2u);
    const GFF4Struct one = list.GetStructElement(0);
    EXPECT_EQ(one.ReadStringField(16420, {}), YDBase::YDString(u"dlc_one"));
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(one.ReadStringField(16421 + i, {}), YDBase::YDString(u"Title ") + YDBase::YDString(int32_t(i))) << i;
    EXPECT_EQ(list.GetStructElement(1).ReadStringField(16421, {}), YDBase::YDString(u"Two"));
}
}
