// The save/load model's requests as the interface and the key bindings send them: saves checked by
// type, slot and game state, loads by type and slot, resume, delete, and the names from data that
// must never lead outside the saves.

#include "SaveLoadTestSupport.h"

#include <filesystem>
#include <fstream>

namespace SaveLoadRequestsTestLocal
{
using namespace SaveLoadTest;
namespace fs = std::filesystem;

namespace
{
// Play is left to each test, because some need a model that knows no hero. Results are read from
// the controller's requests and from Calls().
class SaveLoadRequests : public SaveLoadWorld
{
protected:
    // Compares whole entries, so the text must match exactly as the doubles write it.
    bool Has(const std::string& call) const
    {
        return std::find(Calls().begin(), Calls().end(), call) != Calls().end();
    }
    // The "cannot load" dialog: its one button closes it.
    bool CannotLoadShown() const
    {
        // The add-in dialogs end with a GUIDialogResult button and so do not match; only a dialog
        // whose last button is the plain close does.
        return std::any_of(Calls().begin(), Calls().end(), [](const std::string& call) {
            return call.starts_with("dialog ") && call.ends_with(": GUI.DialogBoxClosed]");
        });
    }
    // An engine path as the file system names it.
    static std::string OnDisk(std::string path)
    {
        // Outside Windows a backslash is an ordinary character in a file name, so the path would
        // find nothing without this change.
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }
    // The save asked of the loading mode: its slot and save type.
    std::string SaveRequest(int32_t slot, int32_t saveType) const
    {
        // Both names are expected empty. SaveRequest(1, 2) gives "mode 9 1 kind 3 '' '' 1 2".
        return "mode 9 1 kind 3 '' '' " + std::to_string(slot) + " " + std::to_string(saveType);
    }
    void WriteModule() { SaveLoadFixture::WriteFile(scratch / "modules/testmod/testmod.cif", {'G', 'F', 'F'}); }
};
}

TEST_F(SaveLoadRequests, TheQuickSaveBindingSavesToSlotOneWithItsSoundAndClosesTheScreen)
{
    Play("Alda", "Alda");
    ASSERT_TRUE(WriteSave({"Alda", "QuickSave_1"}));
    proxy->SetMode(SaveLoadProxy::SaveScreen);
    // A name left over from the save screen must not end up on the quick save, and it must be gone
    // once the screen closes.
    proxy->SetSaveName(YDString(u"typed"));

    // Slot -1 leaves the choice to the model, and type 2 is the quick save. The folder is already
    // used, so slot 1 is taken again.
    EXPECT_TRUE(Send("SaveGameMessage -1 2"));
    EXPECT_EQ(controller->requests, std::vector<std::string>{SaveRequest(1, 2)}) << "the quick save's name is empty";
    EXPECT_TRUE(Has("sound 71 Click"));
    EXPECT_EQ(proxy->GetMode(), SaveLoadProxy::NoScreen);
    EXPECT_TRUE(proxy->GetSaveName().IsEmpty());
    EXPECT_EQ(proxy->GetQuickSaveSlot(), -1) << "the list is cleared with the screen";
}

TEST_F(SaveLoadRequests, SaveRequestsAreCheckedBySlotTypeAndGameState)
{
    // loadingKind matters to the rows whose mode is Loading, and slot is not looked at when the
    // request is to be refused.
    struct Case
    {
        const char* text;
        bool savingEnabled;
        int32_t currentMode;
        int32_t loadingKind;
        bool expected;
        int32_t slot;
    };
    // Ordinary slots end at 500, and -1 gives 3 because the test fills slots 1 and 2. With saving
    // off, types 0 and 2 are refused while the automatic save, type 1, still passes. During
    // loading, type 3 passes for kinds 2 and 3, and type 1 is refused for kind 3 but passes for
    // kind 8. Type 4 is no save type.
    const Case cases[] = {
        {"SaveGameMessage 500 0", true, GameModeNumber::Explore, 0, true, 500},
        {"SaveGameMessage 501 0", true, GameModeNumber::Explore, 0, false, 0},
        {"SaveGameMessage -1 0", true, GameModeNumber::Explore, 0, true, 3},
        {"SaveGameMessage 7 0", false, GameModeNumber::Explore, 0, false, 0},
        {"SaveGameMessage -1 2", false, GameModeNumber::Explore, 0, false, 0},
        {"SaveGameMessage -1 1", false, GameModeNumber::Explore, 0, true, 1},
        {"SaveGameMessage -1 3", true, GameModeNumber::Loading, 3, true, 1},
        {"SaveGameMessage -1 3", true, GameModeNumber::Loading, 2, true, 1},
        {"SaveGameMessage -1 1", true, GameModeNumber::Loading, 3, false, 0},
        {"SaveGameMessage -1 1", true, GameModeNumber::Loading, 8, true, 1},
        {"SaveGameMessage -1 4", true, GameModeNumber::Explore, 0, false, 0},
    };
    Play("Alda", "Alda");
    ASSERT_TRUE(WriteSave({"Alda", "Slot_1"}));
    ASSERT_TRUE(WriteSave({"Alda", "Slot_2"}));
    for (const Case& c : cases)
    {
        controller->requests.clear();
        controller->current = c.currentMode;
        controller->loadingKind = c.loadingKind;
        proxy->SetSavingAllowedByMode(c.savingEnabled);
        // The flag set above reaches IsSavingEnabled through this update.
        proxy->UpdateSavingEnabled();
        // An accepted save closes the screen and clears the list, so the screen is opened again
        // for each row; otherwise the open slot would be unset.
        proxy->SetMode(SaveLoadProxy::SaveScreen);
        const std::string text = c.text;
        EXPECT_EQ(Send(text), c.expected) << text << " in mode " << c.currentMode;
        // The type is the number after the last space: "SaveGameMessage -1 3" gives 3.
        if (c.expected)
            EXPECT_EQ(controller->requests,
                      std::vector<std::string>{SaveRequest(c.slot, std::stoi(text.substr(text.rfind(' '))))})
                << text;
        else
            EXPECT_TRUE(controller->requests.empty()) << text;
    }
}

TEST_F(SaveLoadRequests, AnOrdinarySaveWithEveryOrdinarySlotUsedGoesToSlotZero)
{
    Play("Alda", "Alda");
    // Fills the whole range from 1 to 500, the highest slot a save request may name.
    for (int32_t slot = 1; slot <= 500; ++slot)
        ASSERT_TRUE(WriteSave({"Alda", "Slot_" + std::to_string(slot)}));
    proxy->SetMode(SaveLoadProxy::SaveScreen);
    // 0 says that the scan found no free slot, and the request passes it on unchanged.
    EXPECT_EQ(proxy->GetOpenSlot(), 0);
    EXPECT_TRUE(Send("SaveGameMessage -1 0"));
    EXPECT_EQ(controller->requests, std::vector<std::string>{SaveRequest(0, 0)});
}

TEST_F(SaveLoadRequests, AnAutomaticSaveAfterTheListWasClearedRefreshesAndFindsItsSlot)
{
    Play("Alda", "Alda");
    // AutoSave_2 has the lowest time, 100, so it is the one to be replaced.
    for (const auto& [folder, time] : {std::pair{"AutoSave_1", 500}, {"AutoSave_2", 100}, {"AutoSave_3", 300},
                                       {"AutoSave_4", 400}})
        ASSERT_TRUE(WriteSave({"Alda", folder, "savegame.das", time}));
    // Leaving the screen clears the slots to -1. The request below can therefore answer 2 only if
    // the model scans the folder again by itself.
    proxy->SetMode(SaveLoadProxy::NoScreen);
    EXPECT_EQ(proxy->GetAutoSaveSlot(), -1);
    EXPECT_TRUE(Send("SaveGameMessage -1 1"));
    EXPECT_EQ(controller->requests, std::vector<std::string>{SaveRequest(2, 1)}) << "the oldest automatic save gives way";
    EXPECT_FALSE(Has("sound 70 Click"));
}

TEST_F(SaveLoadRequests, WithoutAKnownHeroTheAutomaticSaveIsRefused)
{
    // Play was not called, so there is no hero whose folder could be scanned for a slot.
    EXPECT_FALSE(Send("SaveGameMessage -1 1"));
    EXPECT_TRUE(controller->requests.empty());
}

TEST_F(SaveLoadRequests, LoadsAreAcceptedByTypeAndSlot)
{
    struct Case
    {
        const char* text;
        bool loads;
    };
    // The highest accepted slots are 500 for type 0, 4 for type 1, and 1 for types 2 and 3. Type 4
    // and slot -2 are refused.
    const Case cases[] = {
        {"LoadGameMessage 0 0", true},  {"LoadGameMessage 500 0", true}, {"LoadGameMessage 501 0", false},
        {"LoadGameMessage 0 1", true},  {"LoadGameMessage 4 1", true},   {"LoadGameMessage 5 1", false},
        {"LoadGameMessage 1 2", true},  {"LoadGameMessage 2 2", false},  {"LoadGameMessage 1 3", true},
        {"LoadGameMessage 2 3", false}, {"LoadGameMessage 1 4", false},  {"LoadGameMessage -2 0", false},
    };
    Play("Alda", "Alda");
    for (const Case& c : cases)
    {
        Calls().clear();
        // The message counts as handled even when the load is refused, so its result cannot tell
        // the cases apart; the dialog does.
        EXPECT_TRUE(Send(c.text));
        // The sound is the first call for accepted and refused loads alike, so it comes before the
        // dialog.
        EXPECT_EQ(Calls().front(), "sound 69 Click") << c.text;
        // No save lies in the slot: an attempted load ends at the "cannot load" dialog.
        EXPECT_EQ(CannotLoadShown(), c.loads) << c.text;
    }

    Calls().clear();
    // The controller now reports a pending switch to the loading mode.
    controller->pendingLoading = true;
    EXPECT_TRUE(Send("LoadGameMessage 1 0"));
    EXPECT_TRUE(Calls().empty()) << "a load waiting in the queue refuses another, without a sound";
}

TEST_F(SaveLoadRequests, ALoadOpensTheSaveInTheCurrentHerosSlot)
{
    Play("Alda", "Alda");
    WriteModule();
    const std::string path = WriteLoadableSave("Alda", 7, 0);
    // Emptied so that the value checked below can only come from this load.
    options.strings.clear();
    EXPECT_TRUE(Send("LoadGameMessage 7 0"));
    EXPECT_EQ(options.strings["LastPlayedGame"], path);
    EXPECT_EQ(controller->requests, std::vector<std::string>{"mode 9 1 kind 2 'testmod' 1"});
}

TEST_F(SaveLoadRequests, ResumeTakesTheLastPlayedGameElseTheNewestSave)
{
    Play("Alda", "Alda");
    WriteModule();
    // The file exists, so the option is not passed over for naming a file that is gone.
    SaveLoadFixture::WriteFile(scratch / "elsewhere.das", {'x'});
    options.strings["LastPlayedGame"] = scratch / "elsewhere.das";
    EXPECT_TRUE(Send("ResumeGameMessage"));
    EXPECT_TRUE(controller->requests.empty()) << "no save of the hero: nothing to resume, whatever the option names";

    const std::string older = WriteLoadableSave("Alda", 1, 0);
    // The newer save is an automatic one, in slot 2. The resume must compare saves across types.
    const std::string newer = WriteLoadableSave("Alda", 2, 1);
    // Both files were just written, so their times are set by hand to make the order certain.
    ASSERT_TRUE(SaveLoadFixture::SetModificationTime(OnDisk(older), 1000));
    ASSERT_TRUE(SaveLoadFixture::SetModificationTime(OnDisk(newer), 2000));
    options.strings["LastPlayedGame"] = newer;
    EXPECT_TRUE(Send("ResumeGameMessage"));
    EXPECT_EQ(options.strings["LastPlayedGame"], newer);
    // Requests are not cleared in this test; each successful load raises the count by one.
    EXPECT_EQ(controller->requests.size(), 1u);

    // The newer save's record could not be written: the record names the older save.
    options.strings["LastPlayedGame"] = older;
    EXPECT_TRUE(Send("ResumeGameMessage"));
    EXPECT_EQ(options.strings["LastPlayedGame"], newer);
    EXPECT_EQ(controller->requests.size(), 2u);

    // The option names a file that does not exist, so the choice has to come from the list.
    options.strings["LastPlayedGame"] = scratch / "gone.das";
    Calls().clear();
    // Slot -1 takes the newest save, here an automatic one of type 1, although the message says
    // type 2.
    EXPECT_TRUE(Send("LoadGameMessage -1 2"));
    EXPECT_EQ(Calls().front(), "sound 69 Click");
    EXPECT_EQ(options.strings["LastPlayedGame"], newer) << "the newest save of the list";
    EXPECT_EQ(controller->requests.size(), 3u);

    // Both messages are still handled and return true; the unchanged count shows that they did
    // nothing.
    proxy->SetMode(SaveLoadProxy::SaveScreen);
    EXPECT_TRUE(Send("ResumeGameMessage"));
    EXPECT_TRUE(Send("LoadExternalSaveMessage \"" + older + "\""));
    EXPECT_EQ(controller->requests.size(), 3u) << "nothing is loaded from the save screen";
}

TEST_F(SaveLoadRequests, DeletingAHerosLastSaveRemovesTheHeroFromTheList)
{
    ASSERT_TRUE(WriteSave({"Alda", "Slot_3"}));
    // This time lies before that of Alda's save, which makes Alda the newest hero and so the
    // current one.
    ASSERT_TRUE(WriteSave({"Brann", "Slot_1", "savegame.das", 1'600'000'000}));
    // No player is in play here; the heroes are found from the folders on disk.
    proxy->ResetForMainMenu();
    ASSERT_EQ(proxy->GetHeroList().Size(), 2);
    EXPECT_EQ(Narrow(proxy->GetCurrentHeroDir()), "Alda") << "the newest hero";

    // The message gives only slot and type. The hero is the current one, Alda.
    EXPECT_TRUE(Send("DeleteSaveGameMessage 3 0"));
    EXPECT_FALSE(fs::exists(Players() / "Alda/Saves/Slot_3"));
    ASSERT_EQ(proxy->GetHeroList().Size(), 1);
    EXPECT_EQ(Narrow(proxy->GetHeroList()[0]->heroFolder), "Brann");
}

TEST_F(SaveLoadRequests, AHeroFolderFromATokenPathNeverLeadsOutsideTheSaves)
{
    ASSERT_TRUE(WriteSave({"Alda", "Slot_1"}));
    // Has the same Saves/Slot_1 layout as a hero folder, so a path that climbed out of the
    // players' folder would find a real slot here.
    const fs::path outside = scratch / "outside/Saves/Slot_1";
    SaveLoadFixture::WriteFile(outside / "keep.das", {'k'});
    // From the players' folder, the first and third names both lead to the outside folder, the
    // third by way of an existing hero. The second leads to the scratch folder itself.
    for (const char* folder : {"../outside", "..", "Alda/../../outside"})
    {
        // On the load screen the list is not refreshed before a load: the folder is used as set.
        proxy->SetMode(SaveLoadProxy::LoadScreen);
        proxy->SetCurrentHero(YDString(u"Someone"), Wide(folder));
        EXPECT_TRUE(Send("DeleteSaveGameMessage 1 0"));
        EXPECT_TRUE(Send("LoadGameMessage 1 0"));
        EXPECT_TRUE(fs::exists(outside / "keep.das")) << folder;
        EXPECT_TRUE(fs::exists(Players() / "Alda/Saves/Slot_1/savegame.das")) << folder;
    }
    // Calls() is not cleared inside the loop, so this covers all three folder names.
    EXPECT_FALSE(CannotLoadShown()) << "no load was tried";
}

TEST_F(SaveLoadRequests, DeletingAHeroRemovesALinkInsideItsFolderButNotWhatItPointsAt)
{
    ASSERT_TRUE(WriteSave({"Alda", "Slot_1"}));
    const fs::path outside = scratch / "outside";
    SaveLoadFixture::WriteFile(outside / "precious.txt", {'p'});
    // One link to a folder lies deep in a slot and one link to a file at the top of the hero
    // folder. A delete that followed the first would remove the outside file.
    fs::create_directory_symlink(outside, Players() / "Alda/Saves/Slot_1/link");
    fs::create_symlink(outside / "precious.txt", Players() / "Alda/file-link");
    proxy->ResetForMainMenu();
    ASSERT_EQ(proxy->GetHeroList().Size(), 1);

    // The number is an index into the hero list, not a slot.
    EXPECT_TRUE(Send("DeleteHeroMessage 0"));
    EXPECT_FALSE(fs::exists(Players() / "Alda"));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
    EXPECT_EQ(proxy->GetHeroList().Size(), 0);
    EXPECT_EQ(Narrow(proxy->GetCurrentHeroDir()), "Alda") << "the current hero is left as it was";
    EXPECT_TRUE(Send("DeleteHeroMessage 0")) << "an index beyond the list does nothing";
}

TEST_F(SaveLoadRequests, TrainingTurnsSavingOffWhileAModuleRuns)
{
    proxy->SetSavingAllowedByMode(true);
    training.on = true;
    proxy->UpdateSavingEnabled();
    // Training is already on at this point, so true can only mean that it was not consulted.
    EXPECT_TRUE(proxy->IsSavingEnabled()) << "no module: the training state is not asked";
    app->SetModuleId(ObjectId(7));
    proxy->UpdateSavingEnabled();
    EXPECT_FALSE(proxy->IsSavingEnabled());
    // No module was made for id 7, so the id is taken back before TearDown runs.
    app->SetModuleId(InvalidObjectId);
}
}
