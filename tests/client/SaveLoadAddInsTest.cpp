// Loading a save that needs add-ins which are not enabled or not installed: the dialogs, and the
// answers that enable them and start, or start without them.

#include "SaveLoadTestSupport.h"

#include "client/GUIDialogResultMessage.h"

#include <set>

namespace SaveLoadAddInsTestLocal
{
using namespace SaveLoadTest;

namespace
{
// Each needed add-in is looked up by its narrowed id, first in missing and then in disabled. An id
// in neither set leaves no trace in the comparison, which is how an enabled add-in looks. An id in
// both sets counts as missing only.
struct ScriptedAddIns final : Ydrin::IAddInsManager
{
    void CompareSaveAddIns(const std::vector<SaveReference>& needed, SaveComparison& out) const override
    {
        for (const SaveReference& addIn : needed)
        {
            const std::string id = Narrow(addIn.id);
            if (missing.count(id))
                out.missingNames.push_back(addIn.name);
            else if (disabled.count(id))
            {
                // Name and id go in together, so the same index in both lists means the same
                // add-in. A missing add-in gives a name alone.
                out.disabledNames.push_back(addIn.name);
                out.disabledIds.push_back(addIn.id);
            }
        }
    }
    void EnableAddIn(const YDString& id, bool withPrerequisites, bool defer) override
    {
        Calls().push_back("enable " + Narrow(id) + (withPrerequisites ? " with prerequisites" : "") +
                          (defer ? " deferred" : ""));
        // The id leaves the disabled set, so a comparison made after this call no longer reports
        // the add-in.
        disabled.erase(Narrow(id));
    }
    void SaveList() override { Calls().push_back("save add-in list"); }
    void ApplyList() override { Calls().push_back("apply add-in list"); }

    std::set<std::string> disabled;
    std::set<std::string> missing;
};

class SaveLoadAddIns : public SaveLoadWorld
{
protected:
    void SetUp() override
    {
        SaveLoadWorld::SetUp();
        // The services are read back, changed and registered again, which keeps the options that
        // SaveLoadWorld::SetUp has just put there.
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.addIns = &addIns;
        Ydrin::RegisterAppServices(services);
        Play("Alda", "Alda");
        // The save written below names the module "testmod", so the MODULES folder needs a file
        // for it.
        ASSERT_TRUE(SaveLoadFixture::WriteFile(scratch / "modules/testmod/testmod.cif", {'G', 'F', 'F'}));
        // Ordinary slot 1 needs two add-ins. Both sets of ScriptedAddIns are still empty, so both
        // add-ins count as enabled until a test fills a set.
        save = Wide(WriteLoadableSave("Alda", 1, 0, {{"dlc1", "Northern Reach"}, {"dlc2", "Old Crown"}}));
        Calls().clear();
    }

    // Sends a dialog button's message to the app, whereas Send goes to the proxy. A failed
    // ASSERT_NE leaves only this helper; the calling test runs on.
    void Answer(const std::string& text)
    {
        std::unique_ptr<Messages::Message> message(MessageCatalogue::GetInterfaceCatalogue().MessageFromText(Wide(text)));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(Messages::Send(*message, app));
    }

    // The entry Controller writes for a started load: mode 9 with value 1, loading data of kind 2,
    // the module name, and one value, 1.
    static constexpr const char* kStarted = "mode 9 1 kind 2 'testmod' 1";
    ScriptedAddIns addIns;
    YDString save;
};
}

TEST_F(SaveLoadAddIns, AllAddInsEnabledStartsAtOnce)
{
    // False is returned even though the load starts, so the recorded request is what proves the
    // start.
    EXPECT_FALSE(app->LoadSaveFile(save)) << "the outcome comes from the game mode";
    EXPECT_EQ(controller->requests, std::vector<std::string>{kStarted});
    EXPECT_TRUE(Calls().empty());
}

TEST_F(SaveLoadAddIns, EnablingTheDisabledAddInStartsTheLoad)
{
    addIns.disabled = {"dlc2"};
    // Kept to compare by address: while the dialog waits for an answer, the app must still hold
    // this same storage object.
    SaveGameGff* before = app->GetSaveGameGff();
    EXPECT_FALSE(app->LoadSaveFile(save));
    EXPECT_TRUE(controller->requests.empty());
    EXPECT_EQ(app->GetSaveGameGff(), before) << "the old save storage stays until the start goes on";
    // The fixture has no talk table: each text names its message.
    EXPECT_EQ(Calls(), std::vector<std::string>{"dialog Message 364730\nOld Crown [Message 396029: CClientExoApp.GUIDialogResult 2 0] "
                                                "[Message 384702: CClientExoApp.GUIDialogResult 1 0] "
                                                "[Message 325484: CClientExoApp.GUIDialogResult]"});

    Calls().clear();
    // The controller's default mode is Explore. Here the answer arrives in Pregame, and "show 18"
    // is expected after the add-in calls.
    controller->current = GameModeNumber::Pregame;
    // The first number is the button's choice, as the dialog texts show: 1 enables the add-ins, 2
    // goes on without them.
    Answer("GUIDialogResultMessage 1 0");
    // The order matters: the dialog closes first, the add-in is enabled before the list is saved,
    // and the list is saved before it is applied.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"dialog closed", "enable dlc2 with prerequisites", "save add-in list",
                                                 "apply add-in list", "show 18"}));
    EXPECT_EQ(controller->requests, std::vector<std::string>{kStarted});
}

TEST_F(SaveLoadAddIns, ContinuingWithoutAddInsAsksFirstAndIsReported)
{
    addIns.missing = {"dlc1"};
    // dlc2 is disabled as well, yet the expected dialog names only the missing add-in.
    addIns.disabled = {"dlc2"};
    EXPECT_FALSE(app->LoadSave(YDString(u"Alda"), 1, 0));
    EXPECT_EQ(Calls(), std::vector<std::string>{"dialog Message 364731\nNorthern Reach [Message 396029: CClientExoApp.GUIDialogResult 2 0] "
                                                "[Message 325484: CClientExoApp.GUIDialogResult]"})
        << "a missing add-in cannot be enabled: two buttons";

    Calls().clear();
    // Answer 0 closes the dialog and starts nothing. The load is still remembered, since answers 2
    // and 3 below carry it on.
    Answer("GUIDialogResultMessage 0 0");
    EXPECT_EQ(Calls(), std::vector<std::string>{"dialog closed"});
    Answer("GUIDialogResultMessage 2 0");
    // Going on without add-ins takes a second question, whose button sends 3. Only the last call
    // is compared, because closing the first dialog may be recorded before it.
    EXPECT_EQ(Calls().back(), "dialog Message 404050 [Message 396029: CClientExoApp.GUIDialogResult 3 0] "
                              "[Message 325484: CClientExoApp.GUIDialogResult]");
    EXPECT_TRUE(controller->requests.empty());

    Calls().clear();
    Answer("GUIDialogResultMessage 3 0");
    EXPECT_EQ(controller->requests, std::vector<std::string>{kStarted});
    // No "enable" entry appears: the add-ins stay as they are, and the start is reported with the
    // module's name.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"dialog closed", "telemetry GAME/PAIF testmod"}));

    Calls().clear();
    // Requests are kept apart from Calls(), so both have to be emptied before the second attempt.
    controller->requests.clear();
    EXPECT_FALSE(app->LoadSave(YDString(u"Alda"), 1, 0));
    EXPECT_TRUE(controller->requests.empty()) << "going on without add-ins holds for one start only";
}

TEST_F(SaveLoadAddIns, ASaveThatCannotBeReadOrNamesNoModuleShowsTheLoadDialog)
{
    // The slot holds a file, but not one the storage can open.
    ASSERT_TRUE(WriteSave({"Alda", "Slot_2", "junk.das"}));
    EXPECT_FALSE(app->LoadSave(YDString(u"Alda"), 2, 0));
    // Here the path names no file at all. Both failures must end at the same dialog, whose one
    // button only closes it.
    EXPECT_FALSE(app->LoadSaveFile(Wide(scratch / "nothing.das")));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"dialog Message 374423 [Message 325483: GUI.DialogBoxClosed]",
                                                 "dialog Message 374423 [Message 325483: GUI.DialogBoxClosed]"}));
    // A failed load must not leave the app without a storage.
    EXPECT_NE(app->GetSaveGameGff(), nullptr);
    EXPECT_TRUE(controller->requests.empty());
}

TEST_F(SaveLoadAddIns, AModuleNameFromASaveThatIsNoFolderNameIsNotFound)
{
    // Built by hand, because WriteLoadableSave writes the module name "testmod" every time.
    SaveGameGff storage;
    ASSERT_TRUE(storage.NewSaveDocument());
    storage.GetModuleStruct().SetStringField(SaveGameGff::kModuleNameLabel, YDString(u"../testmod"));
    GFF4List list = storage.GetRootStruct().GetList(SaveGameGff::kAddInsLabel);
    ASSERT_TRUE(list.Resize(1));
    // The add-in carries the same id as the module name. That id is in neither set of
    // ScriptedAddIns, so the add-in check passes and the module name alone decides which dialog
    // comes up.
    list.GetStructElement(0).SetStringField(16420, YDString(u"../testmod"));
    list.GetStructElement(0).SetStringField(16421, YDString(u"Sneaky Campaign"));
    storage.SetHeroFolderName(YDString(u"Alda"));
    storage.BuildMetadata(YDString());
    ASSERT_TRUE(storage.WriteSaveFiles(3, 0, YDString(), YDString()));
    Calls().clear();

    EXPECT_FALSE(app->LoadSave(YDString(u"Alda"), 3, 0));
    EXPECT_TRUE(controller->requests.empty());
    EXPECT_EQ(Calls(), std::vector<std::string>{"dialog Message 364729 [Message 325484: CClientExoApp.GUIDialogResult]"})
        << "the module-not-found dialog";
}
}
