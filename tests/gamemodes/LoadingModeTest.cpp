// The loading mode's operations as the controller runs them: which saves it refuses, what each
// load kind starts and shows, how failures end on the start menu with their dialog, and how a save
// without storage fails at once. The start menu's payload, credits and the GUI and
// character-generation modes' pause, screens and messages are recorded through a front end that
// writes down what the modes ask of it, and the panel mode's due events under the world map
// through an AI master that does the same.

#include "../client/GameLayerFixture.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/core/CoreServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/GameModeData.h"
#include "client/SaveGameGff.h"
#include "client/saves/LoadingWork.h"
#include "client/saves/SaveSequence.h"
#include "client/module/CCModule.h"
#include "client/module/ModuleServices.h"
#include "gamemodes/GameModeCharGen.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeGUI.h"
#include "gamemodes/GameModeLoading.h"
#include "gamemodes/GameModePregame.h"
#include "gamemodes/ModeFrontEnd.h"
#include "gamemodes/WorldMapTravel.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/GameModeMessages.h"
#include "script/data/CScriptEvent.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace LoadingModeTestLocal
{
using namespace GameLayerTest;
using YDBase::YDString;

namespace
{
// Writes its lines into the same record as the other test doubles, so a test can also compare the
// order between them. It has no behaviour of its own: showing or pushing a screen does not make it
// visible.
struct RecordingFrontEnd final : ModeFrontEnd
{
    void CloseScreensToBase() override { Calls().push_back("close to base"); }
    void PushScreen(int32_t screen) override { Calls().push_back("push " + std::to_string(screen)); }
    void ShowScreen(int32_t screen) override { Calls().push_back("front show " + std::to_string(screen)); }
    void HideScreen(int32_t screen) override { Calls().push_back("front hide " + std::to_string(screen)); }
    // Answers from the set that the test fills by hand, whatever was pushed or shown before.
    bool IsScreenVisible(int32_t screen) const override { return visible.count(screen) != 0; }
    void ShowDialogBox(const GUI::DialogBoxDescription& dialog) override
    {
        // Of the whole description just the text is recorded, so a test cannot tell from this line
        // which buttons the box had.
        Calls().push_back("dialog " + Narrow(dialog.text));
    }
    void SetCreditsFile(const YDString& file) override { Calls().push_back("credits " + Narrow(file)); }
    void SetAddInCredits(bool addIn) override { Calls().push_back(addIn ? "add-in credits" : "core credits"); }
    void PlayMusic(const YDString& name) override { Calls().push_back("music " + Narrow(name)); }
    std::set<int32_t> visible;
};

// An option store in memory. Names and values are kept as narrow strings, and the store is a
// member of the fixture, so no option carries over into the next test.
struct Options final : Ydrin::IClientOptions
{
    bool Exists() const override { return true; }
    YDString GetString(const char16_t* name) const override
    {
        // A name that was never set reads as an empty string and is not added to the map by being
        // asked for.
        const auto found = strings.find(Narrow(YDString(name)));
        return found == strings.end() ? YDString() : YDString(found->second.c_str());
    }
    void SetString(const char16_t* name, const YDString& value) override { strings[Narrow(YDString(name))] = Narrow(value); }
    std::map<std::string, std::string> strings;
};

// A GUI system that has the credits screen.
struct CreditsGUI final : IGUISystem
{
    bool HasScreen(int32_t id) const override { return id == GameModePregame::CreditsScreen; }
};

// Puts the real mode controller into the game layer and surrounds it with recorders. Requests made
// through the controller take effect in a later Frame call, which is why the tests step frames
// between asking for a mode and checking it.
class LoadingMode : public GameLayer
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        // Controller() casts to this type without a check, so a fixture that overrides the
        // factories has to keep this one.
        factories.gameModeController = [] { return std::make_unique<GameModeController>(); };
        return factories;
    }
    void SetUp() override
    {
        GameLayer::SetUp();
        // The front end that was installed before is remembered, because the pointer handed over
        // here refers to a member and must not stay installed longer than the fixture lives.
        previous = ModeFrontEnd::Install(&frontEnd);
        // Works on a copy of the registered services and replaces the options alone, so the other
        // services stay as the base fixture left them.
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.options = &options;
        Ydrin::RegisterAppServices(services);
        Frame(0.016f);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while the recorder still exists.
        ModeFrontEnd::Install(previous);
        GameLayer::TearDown();
    }

    GameModeController& Controller() { return static_cast<GameModeController&>(*app->GetGameModeController()); }
    void RequestNewGame()
    {
        // The payload goes to the controller together with the request; nothing on this side
        // deletes it.
        auto* start = new GameModeLoadingData(GameModeLoadingData::StartModule);
        start->values.Add(0);
        start->names.Add(YDString(u"testmod"));
        Controller().SetGameMode(GameModeNumber::Loading, 1, start);
    }
    // A new game whose module load does `work`, run until the explore mode takes over; false
    // when the load never began or never ended there.
    bool RunNewGame(const std::vector<std::vector<GameModeLoading::WorkStep>>& work)
    {
        // Has to be registered before the load begins. The registration is static and outlives the
        // test, so the empty list further down takes it away again.
        GameModeLoading::RegisterWork(GameModeLoadingData::StartModule, work);
        RequestNewGame();
        Frame(0.016f);
        // Noted after the first frame, since by the end of the loop the mode has changed and the
        // two failures could not be told apart.
        const bool began = app->GetGameMode() == GameModeNumber::Loading;
        // The limit turns a load that never ends into a failed test instead of one that hangs.
        for (int frame = 0; frame < 60 && app->GetGameMode() != GameModeNumber::Explore; ++frame)
            Frame(0.016f);
        GameModeLoading::RegisterWork(GameModeLoadingData::StartModule, {});
        return began && app->GetGameMode() == GameModeNumber::Explore;
    }
    // The controller's one instance, whose state carries on from case to case within a test. Tests
    // that need a fresh mode build their own with a null controller.
    GameModeLoading& Loading()
    {
        return static_cast<GameModeLoading&>(*Controller().GetMode(GameModeNumber::Loading));
    }
    bool Has(const std::string& call) const
    {
        // Compares whole lines, so "push 1" is not found in a record that holds only "push 10".
        return std::find(Calls().begin(), Calls().end(), call) != Calls().end();
    }

    RecordingFrontEnd frontEnd;
    ModeFrontEnd* previous = nullptr;
    Options options;
};
}

TEST_F(LoadingMode, ASaveIsRefusedWhileOthersWaitUnlessPostCampaignAndWhereTheBaseModeCannotSave)
{
    // The third case differs from the second in its save type alone, which shows that the type is
    // what lets a save past the queue.
    const struct
    {
        const char* what;
        int32_t saveType;
        bool queueMovie;
        int32_t pendingBase;
        bool accepted;
    } cases[] = {
        {"ordinary save, nothing queued", 0, false, GameModeNumber::Explore, true},
        {"ordinary save behind a queued movie", 0, true, GameModeNumber::Explore, false},
        {"post-campaign save behind a queued movie", SaveGameGff::PostCampaign, true, GameModeNumber::Explore, true},
        {"save while combat is the base mode", 0, false, GameModeNumber::Combat, false},
    };
    for (const auto& c : cases)
    {
        // No frame runs between these requests and SetData, so the modes are still waiting when
        // the save asks for permission.
        Controller().SetGameMode(c.pendingBase, 0, nullptr);
        if (c.queueMovie)
            Controller().SetGameMode(GameModeNumber::Movie, 0, nullptr);
        // SetData is called directly here and not through the controller, so the payload stays
        // with the test and is freed at the end of the case.
        std::unique_ptr<GameModeLoadingData> save(GameModeLoadingData::ForSave(1, c.saveType, YDString(), YDString(u"s")));
        EXPECT_EQ(Loading().SetData(*save), c.accepted) << c.what;
        if (c.accepted)
        {
            // ForSave takes the name before the description: the empty third argument comes back
            // as the name and "s" as the description.
            EXPECT_EQ(Loading().GetLoadKind(), GameModeLoading::KindSave) << c.what;
            EXPECT_EQ(Loading().GetProgress().saveName, YDString()) << c.what;
            EXPECT_EQ(Loading().GetProgress().saveDescription, YDString(u"s")) << c.what;
            // The accepted save never runs. Putting the kind back to idle keeps it from standing
            // in the way of the next case as an operation under way.
            Loading().SetLoadKind(GameModeLoading::KindIdle);
        }
        // Empties the queue and returns to the explore mode, so the next case finds neither the
        // movie nor the combat mode of this one.
        Controller().ExitAllModes();
        Controller().SetGameMode(GameModeNumber::Explore, 1, nullptr);
        Frame(0.016f);
    }
}

TEST_F(LoadingMode, EachLoadKindStartsItsStepAndShowsItsLoadingScreen)
{
    // A screen of -1 stands for none. The undecided kind is busy and yet has no screen, and 9 is a
    // number the mode does not know: it is refused and the mode stays finished.
    const struct
    {
        int32_t kind;
        bool accepted;
        bool busy;
        int32_t screen;
    } cases[] = {
        {GameModeLoading::KindLoadSave, true, true, GameModeLoading::LoadingScreen},
        {GameModeLoading::KindNewGame, true, true, GameModeLoading::LoadingScreen},
        {GameModeLoading::KindSave, true, true, GameModeLoading::SavingScreen},
        {GameModeLoading::KindAreaListSwap, true, true, GameModeLoading::LoadingScreen},
        {GameModeLoading::KindAreaTransition, true, true, GameModeLoading::LightLoadingScreen},
        {GameModeLoading::KindUndecided, true, true, -1},
        {GameModeLoading::KindFinished, true, false, -1},
        {GameModeLoading::KindIdle, true, false, -1},
        {9, false, false, -1},
    };
    for (const auto& c : cases)
    {
        // A new mode per case, because a running operation would influence how the next kind is
        // taken.
        GameModeLoading mode(nullptr);
        EXPECT_EQ(mode.SetLoadKind(c.kind), c.accepted) << c.kind;
        EXPECT_EQ(mode.IsFinished(), !c.busy) << c.kind;
        EXPECT_EQ(mode.GetLoadScreen(), c.screen) << c.kind;
        const GameModeLoading::LoadProgress& progress = mode.GetProgress();
        // A step counter starts at 1, and 0 means that its operation is not running. For any kind
        // in the table at most one of the three counters is set.
        EXPECT_EQ(progress.moduleStep, c.kind == 2 || c.kind == 8 ? 1 : 0) << c.kind;
        EXPECT_EQ(progress.saveStep, c.kind == 3 ? 1 : 0) << c.kind;
        EXPECT_EQ(progress.transitionStep, c.kind == 4 || c.kind == 5 ? 1 : 0) << c.kind;
    }
    // A second operation while one runs keeps the first one's progress, and a move asked for
    // while a module loads is refused rather than abandoning the load.
    GameModeLoading mode(nullptr);
    // Passed by reference straight to SetData, so this payload can live on the stack, unlike the
    // ones given to the controller.
    GameModeLoadingData start(GameModeLoadingData::StartModule);
    start.values.Add(0);
    start.names.Add(YDString(u"testmod"));
    ASSERT_TRUE(mode.SetData(start));
    // Puts the load in the middle of its steps. Had BeginWork started over, the counter would read
    // 1 again instead of 12.
    mode.GetProgress().moduleStep = 12;
    mode.GetProgress().BeginWork();
    EXPECT_EQ(mode.GetProgress().moduleStep, 12);
    GameModeLoadingData move(GameModeLoadingData::UndecidedTransition);
    // A refused request must leave nothing behind: the kind, the step and the module name are all
    // checked to be those of the running load.
    EXPECT_FALSE(mode.SetData(move));
    EXPECT_EQ(mode.GetLoadKind(), GameModeLoading::KindNewGame);
    EXPECT_EQ(mode.GetProgress().moduleStep, 12);
    EXPECT_EQ(Narrow(mode.GetProgress().moduleName), "testmod");
}

TEST_F(LoadingMode, AFailureUnloadsAndShowsItsDialogOnTheStartMenu)
{
    // The text depends on both the kind and the code: ErrorAreaFailed gives the load text for a
    // new game and the move text for a transition. A text of 0 means that no dialog is expected,
    // as for a save with an unlisted code.
    const struct
    {
        int32_t kind;
        int32_t code;
        uint32_t text;
    } cases[] = {
        {GameModeLoading::KindLoadSave, GameModeLoading::ErrorSaveNotOpened, GameModeLoading::SaveUnreadableText},
        {GameModeLoading::KindNewGame, GameModeLoading::ErrorAreaFailed, GameModeLoading::LoadFailedText},
        {GameModeLoading::KindNewGame, GameModeLoading::ErrorVersion, GameModeLoading::VersionText},
        {GameModeLoading::KindLoadSave, GameModeLoading::ErrorPlayerNotRestored, GameModeLoading::VersionText},
        {GameModeLoading::KindAreaTransition, GameModeLoading::ErrorAreaFailed, GameModeLoading::MoveFailedText},
        {GameModeLoading::KindUndecided, GameModeLoading::ErrorAreaFailed, GameModeLoading::MoveFailedText},
        {GameModeLoading::KindSave, 99, 0},
    };
    for (const auto& c : cases)
    {
        // The dialog is counted below, so lines from the previous case would spoil the count.
        Calls().clear();
        Loading().SetLoadKind(c.kind);
        // Reports the failure directly without running a load. The mode ends its operation at once
        // and keeps the code, while the switch to the start menu takes the next frame.
        Loading().LoadFailed(c.code);
        EXPECT_TRUE(Loading().IsFinished());
        EXPECT_EQ(Loading().GetErrorCode(), c.code);
        EXPECT_EQ(Loading().GetLoadKind(), GameModeLoading::KindIdle);
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), GameModeNumber::Pregame) << c.kind << "/" << c.code;
        auto& pregame = static_cast<GameModePregame&>(*Controller().GetMode(GameModeNumber::Pregame));
        // Checked apart from the others because a missing dialog is a null pointer, which the
        // branch below would read through.
        if (c.text == 0)
        {
            EXPECT_EQ(pregame.GetDialog(), nullptr) << c.kind << "/" << c.code;
        }
        else
        {
            ASSERT_NE(pregame.GetDialog(), nullptr) << c.kind << "/" << c.code;
            // Without a talk table the box names its message rather than showing nothing.
            const std::string stored = Narrow(app->GetTalkTableString(c.text));
            const std::string text = stored.empty() ? "Message " + std::to_string(c.text) : stored;
            EXPECT_EQ(Narrow(pregame.GetDialog()->text), text);
            // The count catches a box that is shown again on a later call as well as one that
            // never appears.
            EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "dialog " + text), 1) << "shown once";
        }
        // Leaving the start menu frees its dialog.
        Controller().SetGameMode(GameModeNumber::Movie, 0, nullptr);
        Frame(0.016f);
        // The mode object itself lives on in the controller, so the reference is still good; its
        // dialog is what has gone.
        EXPECT_EQ(pregame.GetDialog(), nullptr);
        Controller().ExitAllModes();
        Controller().SetGameMode(GameModeNumber::Explore, 1, nullptr);
        Frame(0.016f);
    }
}

TEST_F(LoadingMode, AFailedSaveSetsTheStorageErrorRunsTheGameAgainAndGoesBack)
{
    // Without a save-game manager the save fails before its first step; a step that fails (the
    // slot folder could not be made) ends it where it stands.
    const struct
    {
        const char* what;
        bool storage;
        int32_t stepResult;
        int32_t stepsRun;
    } cases[] = {
        {"no save-game manager", false, GameModeLoading::Done, 0},
        {"the slot folder cannot be made", true, SaveSequence::kSaveFailed, 1},
    };
    for (const auto& c : cases)
    {
        // Static, so that the lambda can use them without a capture. They keep their values
        // between cases and are therefore set again each time round.
        static int32_t result = 0;
        static int32_t runs = 0;
        result = c.stepResult;
        runs = 0;
        if (c.storage)
            app->NewSaveStorage();
        else
            app->ReleaseSaveStorage();
        // Paused beforehand, so that finding the game running afterwards shows that the failed
        // save released it.
        app->SetPaused(true, false);
        // One step replaces the whole save. It counts its runs, which separates a save refused
        // before the first step (0 runs) from one that failed in it (1 run).
        GameModeLoading::RegisterSteps(GameModeLoadingData::Save, {[](GameModeLoading&, float) {
                                           ++runs;
                                           return result;
                                       }});
        Controller().SetGameMode(GameModeNumber::Loading, 1, GameModeLoadingData::ForSave(1, 0, YDString(), YDString()));
        Frame(0.016f);
        // Entering the mode and failing both happen in this frame, but the mode is still the
        // loading mode; it takes the next frame to go back to the explore mode.
        ASSERT_EQ(app->GetGameMode(), GameModeNumber::Loading) << c.what;
        EXPECT_EQ(runs, c.stepsRun) << c.what;
        EXPECT_TRUE(Loading().IsFinished()) << c.what;
        EXPECT_TRUE(Loading().HasStorageError()) << c.what;
        EXPECT_NE(Loading().GetErrorCode(), 0) << c.what;
        EXPECT_FALSE(app->IsPaused()) << c.what;
        Frame(0.016f);
        EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore) << c.what;
    }
    // The registered step is static and would otherwise also run for saves in later tests.
    GameModeLoading::RegisterSteps(GameModeLoadingData::Save, {});
}

// The application's save to load once the first area is entered: finishing reads it once, and a
// save that cannot be loaded ends the game.
TEST_F(LoadingMode, ASaveToLoadAtStartThatCannotBeReadEndsTheGameOnceTheLoadHasFinished)
{
    // The application object shares the fixture's core services; its end takes them down, so
    // they are made again for the fixture's own end.
    struct Application
    {
        Application() : app(YDWinApp::Create(nullptr)) {}
        ~Application()
        {
            // Runs when the test body ends and so before the fixture's TearDown, which needs the
            // core services made again here.
            YDWinApp::Destroy();
            YDBase::CoreServices::Create();
        }
        YDWinApp* app;
    } application;
    ASSERT_NE(application.app, nullptr);
    // A path with no save behind it: the attempt to load has to fail.
    application.app->SetAutoLoadName(YDString(u"no_such_hero/Saves/none/savegame.das"));
    RequestNewGame();
    bool finishedBeforeQuit = false;
    // The "save profile" line is taken as the sign that the game was asked to end. Forty frames
    // are the limit if it never comes.
    for (int frame = 0; frame < 40 && !Has("save profile"); ++frame)
    {
        Frame(0.016f);
        // Overwritten every frame, so after the loop it holds the state of the very frame in which
        // the game was asked to end.
        finishedBeforeQuit = Loading().IsFinished() && Loading().GetErrorCode() == 0;
    }
    EXPECT_TRUE(Has("save profile")) << "the game was not asked to end";
    EXPECT_TRUE(finishedBeforeQuit) << "the save is loaded once the new game has entered the world";
    // Reading the name also empties it, which is what keeps the five further frames from trying
    // the load a second time.
    EXPECT_TRUE(application.app->GetAutoLoadName().IsEmpty());
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.016f);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "save profile"), 1) << "the name is read once";
}

TEST_F(LoadingMode, AMoveThatNamesNoAreaFailsWithTheAreaCode)
{
    auto* move = new GameModeLoadingData(GameModeLoadingData::UndecidedTransition);
    // A default entry point names no area, so the move has nowhere to go.
    CCModule::WriteEntryPayload(*move, ModuleEntryPoint{});
    Controller().SetGameMode(GameModeNumber::Loading, 1, move);
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Loading);
    // The failure is found in the frame that enters the mode; the start menu follows one frame
    // later.
    EXPECT_EQ(Loading().GetErrorCode(), GameModeLoading::ErrorAreaFailed);
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Pregame);
}

TEST_F(LoadingMode, CharacterCreationAskedForByTheStartScriptsRunsAndTheNewGameGoesOn)
{
    // Static so that the steps, which capture nothing, can write to it. It is cleared because a
    // repeated run of the test would find the old entries.
    static std::vector<std::string> ran;
    ran.clear();
    // The hero comes back in step 11 and the area list is read in step 13; in step 12, between
    // them, a start script asks for character creation while the mode lets overlays in.
    std::vector<std::vector<GameModeLoading::WorkStep>> work(GameModeLoading::ModuleLoadStepCount);
    // The list counts from 0 and the steps from 1, so index 10 is step 11, index 11 is step 12 and
    // index 12 is step 13.
    work[10] = {[](GameModeLoadingData*, float) {
        ran.push_back("module");
        return int32_t(GameModeLoading::Done);
    }};
    work[11] = {[](GameModeLoadingData*, float) {
        ran.push_back("creation asked");
        // Just a request. The step reports itself done straight away, and the creator takes over
        // once the controller handles its queue.
        CClientExoApp::GetInstance()->GetGameModeController()->SetGameMode(GameModeNumber::CharGen, 0, nullptr);
        return int32_t(GameModeLoading::Done);
    }};
    work[12] = {[](GameModeLoadingData*, float) {
        ran.push_back("areas");
        return int32_t(GameModeLoading::Done);
    }};
    GameModeLoading::RegisterWork(GameModeLoadingData::StartModule, work);
    RequestNewGame();
    auto& chargen = static_cast<GameModeCharGen&>(*Controller().GetMode(GameModeNumber::CharGen));
    for (int frame = 0; frame < 30 && app->GetGameMode() != GameModeNumber::CharGen; ++frame)
        Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::CharGen);
    // The creation stays up for as long as the player takes; the load waits for it.
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::CharGen) << "the waiting load took over before the creation ended";
    EXPECT_FALSE(Loading().IsFinished());
    // The counter already points at step 13 while the work of that step has not run: step 12 is
    // complete and the load stands between the two.
    EXPECT_EQ(Loading().GetProgress().moduleStep, GameModeLoading::StartScriptsStep + 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"module", "creation asked"})) << "the area list waits for step 13";
    // Stands for the player leaving the creator. From here the load picks up at step 13 by itself,
    // without a second request.
    chargen.SetFinished(true);
    for (int frame = 0; frame < 40 && app->GetGameMode() != GameModeNumber::Explore; ++frame)
        Frame(0.016f);
    EXPECT_EQ(ran, (std::vector<std::string>{"module", "creation asked", "areas"}));
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    EXPECT_EQ(Loading().GetErrorCode(), 0);
    GameModeLoading::RegisterWork(GameModeLoadingData::StartModule, {});
}

TEST_F(LoadingMode, CreditsFileNamesKeepToOneFolderAndOnlyListedCreditsShow)
{
    // The name and the locale are joined with an underscore and spaces are dropped. A ".." or a
    // backslash in either part gives an empty result, so a name cannot lead out of its folder.
    const struct
    {
        const char16_t* name;
        const char16_t* locale;
        const char* expected;
    } names[] = {
        {u"qmk", u"en-us", "qmk_en-us.cre"},
        {u"Far Lands", u"de-de", "FarLands_de-de.cre"},
        {u"..", u"en-us", ""},
        {u"a\\b", u"en-us", ""},
        {u"qmk", u"..\\..\\x", ""},
    };
    for (const auto& c : names)
    {
        // The locale is not passed as an argument; the function reads it from the options that
        // SetUp registered.
        Ydrin::GetOptions().SetString(u"Locale", YDString(c.locale));
        EXPECT_EQ(Narrow(GameModePregame::CreditsFileName(YDString(c.name))), c.expected) << Narrow(YDString(c.name));
    }
}

TEST_F(LoadingMode, ThePanelKeepsThePauseItFoundAndLevelUpUsesItsOwnScreen)
{
    for (const bool pausedBefore : {false, true})
    {
        app->SetPaused(pausedBefore, false);
        auto& gui = static_cast<GameModeGUI&>(*Controller().GetMode(GameModeNumber::GUI));
        // The panel is chosen before the mode is requested, so the mode knows its screen when it
        // is entered.
        gui.SetFullScreenPanel(8);
        Controller().SetGameMode(GameModeNumber::GUI, 0, nullptr);
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), GameModeNumber::GUI);
        EXPECT_TRUE(app->IsPaused());
        EXPECT_FALSE(gui.IsFinished());
        // Set by hand after the panel has opened, so that what is read further down comes from
        // closing it.
        training.enabled = true;
        training.pauseClears = 0;
        gui.CloseScene();
        Frame(0.016f);
        EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
        // Opening always pauses, so closing has to bring back the earlier state rather than simply
        // resume: a game that was paused before stays paused.
        EXPECT_EQ(app->IsPaused(), pausedBefore) << pausedBefore;
        EXPECT_FALSE(training.enabled) << "closing the panel switches the tutorial popups off";
        // Only the unpause on leaving takes a tutorial's pause over.
        EXPECT_EQ(training.pauseClears, pausedBefore ? 0 : 1) << pausedBefore;
    }
    app->SetPaused(false, false);

    // A creature that does not exist: the message goes on to others.
    auto& gui = static_cast<GameModeGUI&>(*Controller().GetMode(GameModeNumber::GUI));
    // False means not handled, which lets the message travel on to another receiver.
    EXPECT_FALSE(Messages::Send(FindAbilityChainsMessage(123456, 1, 2), &gui));

    for (const bool levelUp : {false, true})
    {
        Calls().clear();
        auto& chargen = static_cast<GameModeCharGen&>(*Controller().GetMode(GameModeNumber::CharGen));
        chargen.SetLevelUp(levelUp);
        Controller().SetGameMode(GameModeNumber::CharGen, 0, nullptr);
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), GameModeNumber::CharGen);
        // The two screens exclude each other, so the one not wanted is checked as well. Whole-line
        // comparison keeps "push 1" and "push 46" apart.
        EXPECT_TRUE(Has(levelUp ? "push 46" : "push 1")) << levelUp;
        EXPECT_FALSE(Has(levelUp ? "push 1" : "push 46")) << levelUp;
        chargen.SetFinished(true);
        Frame(0.016f);
        EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
        EXPECT_FALSE(app->IsPaused());
    }
}

TEST_F(LoadingMode, AFinishedTrainingLetsLeavingThePanelOrTheCreatorResumeAGamePausedOnEntry)
{
    for (const int32_t number : {GameModeNumber::GUI, GameModeNumber::CharGen})
    {
        // Paused before entry. By the rule of the test above, leaving would normally keep this
        // pause.
        app->SetPaused(true, false);
        if (number == GameModeNumber::GUI)
            static_cast<GameModeGUI&>(*Controller().GetMode(number)).SetFullScreenPanel(8);
        Controller().SetGameMode(number, 0, nullptr);
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), number);
        // Must come after the mode has been entered, because the pause is noted on entry. With
        // that note gone, leaving treats the game as one that was running and resumes it.
        Controller().ForgetPausedOnEntry();
        // The two modes end differently: the panel closes its scene and the creator is marked
        // finished. The frame after that handles the return for both.
        if (number == GameModeNumber::GUI)
            static_cast<GameModeGUI&>(*Controller().GetMode(number)).CloseScene();
        else
            static_cast<GameModeCharGen&>(*Controller().GetMode(number)).SetFinished(true);
        Frame(0.016f);
        EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore) << number;
        EXPECT_FALSE(app->IsPaused()) << number;
    }
}

TEST_F(LoadingMode, OnlyAListedCreditsEntryIsShown)
{
    auto& pregame = static_cast<GameModePregame&>(*Controller().GetMode(GameModeNumber::Pregame));
    Controller().SetGameMode(GameModeNumber::Pregame, 0, new GameModePregameData(-1));
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Pregame);
    // Has to be set before the entries are refreshed, since the locale becomes part of the file
    // name.
    Ydrin::GetOptions().SetString(u"Locale", YDString(u"en-us"));
    EXPECT_TRUE(Messages::Send(RefreshCreditEntriesMessage(), &pregame));
    ASSERT_EQ(pregame.GetCreditFiles().Size(), 1);
    EXPECT_EQ(Narrow(pregame.GetCreditFiles()[0]), "qmk_en-us.cre");
    // The game layer owns its GUI system and deletes the one it replaces.
    app->SetGUISystem(new CreditsGUI());
    // With one entry in the list, 0 is its whole range. Index 1 lies just past the end, and the
    // largest unsigned value would pass as -1 if it were compared as a signed number.
    const struct
    {
        uint32_t index;
        bool shown;
    } cases[] = {{0, true}, {1, false}, {0xFFFFFFFFu, false}};
    for (const auto& c : cases)
    {
        Calls().clear();
        // The message counts as handled even when the index is refused; the refusal shows in the
        // missing lines, not in the return value.
        EXPECT_TRUE(Messages::Send(ShowCreditsMessage(c.index), &pregame));
        EXPECT_EQ(Has("push 62"), c.shown) << c.index;
        EXPECT_EQ(Has("credits qmk_en-us.cre"), c.shown) << c.index;
        EXPECT_EQ(Has("core credits"), c.shown) << c.index;
    }
    // The fixture's earlier GUI was deleted when the credits one replaced it. A new one is made
    // and the member is pointed at it, so that the pointer does not dangle.
    gui = new RecordingGUI();
    app->SetGUISystem(gui);
}

// A move while the world map shows a travel keeps the map as the loading screen, with the book's
// black backdrop behind it; without a travel to show, the light loading screen as ever.
TEST_F(LoadingMode, AMoveFromTheWorldMapShowsTheTravelOverTheBlackBackdrop)
{
    // Claims that the world map is on screen and writes down the flags set on it, so the mode sees
    // a map in both passes and the travel makes the difference.
    struct MapShownGUI final : IGUISystem
    {
        bool IsScreenShown(int32_t id) const override { return id == GameModeLoading::WorldMapScreen; }
        bool SetScreenFlag(int32_t screen, const YDString& name, bool value) override
        {
            Calls().push_back("screen " + std::to_string(screen) + " " + Narrow(name) + "=" + (value ? "1" : "0"));
            return true;
        }
    };
    struct Travel final : WorldMapTravel
    {
        bool HasTravelToShow() override { return travel; }
        bool travel = true;
    };
    Travel travel;
    // The installed object is a local variable, so the previous one has to be put back before the
    // test returns.
    WorldMapTravel* const previous = WorldMapTravel::Install(&travel);
    app->SetGUISystem(new MapShownGUI());
    for (const bool travelling : {true, false})
    {
        Calls().clear();
        travel.travel = travelling;
        // A fresh mode in each pass, so the screen chosen in the first cannot linger into the
        // second.
        GameModeLoading mode(nullptr);
        ASSERT_TRUE(mode.SetLoadKind(GameModeLoading::KindAreaTransition));
        EXPECT_EQ(mode.GetLoadScreen(),
                  travelling ? GameModeLoading::WorldMapScreen : GameModeLoading::LightLoadingScreen);
        // Without a travel the flag must not be set at all, as the backdrop belongs to the map and
        // not to the light loading screen.
        EXPECT_EQ(Has("screen 59 ShowBlack=1"), travelling);
    }
    WorldMapTravel::Install(previous);
    gui = new RecordingGUI();
    app->SetGUISystem(gui);
}

TEST_F(LoadingMode, TheModuleLoadRunsItsWorkInItsNumberedStepsWithOverlaysLetInOnlyInStep12)
{
    struct Ran
    {
        int32_t step;
        bool yields;
    };
    // Both statics serve the recording step, which captures nothing. The pointer is set anew for
    // each run because the mode belongs to the current fixture.
    static std::vector<Ran> ran;
    static GameModeLoading* mode = nullptr;
    ran.clear();
    mode = &Loading();
    std::vector<std::vector<GameModeLoading::WorkStep>> work(GameModeLoading::ModuleLoadStepCount);
    // The same recorder goes into each step, and it reads the step number from the mode itself, so
    // the numbering is checked and not assumed.
    for (auto& calls : work)
        calls = {[](GameModeLoadingData*, float) {
            ran.push_back({mode->GetProgress().moduleStep, mode->YieldsToQueuedMode()});
            return int32_t(GameModeLoading::Done);
        }};
    EXPECT_TRUE(RunNewGame(work));
    // Equal sizes mean that no step was left out or run twice; the loop below then checks their
    // order.
    ASSERT_EQ(ran.size(), static_cast<size_t>(GameModeLoading::ModuleLoadStepCount));
    for (size_t i = 0; i < ran.size(); ++i)
    {
        EXPECT_EQ(ran[i].step, static_cast<int32_t>(i) + 1);
        // Letting a queued mode in during another step would interrupt the load between pieces of
        // work that belong together, so the answer has to be no everywhere else.
        EXPECT_EQ(ran[i].yields, ran[i].step == GameModeLoading::StartScriptsStep) << ran[i].step;
    }
}

// Steps that finish at once run one after the other in the same frame; a step that waits ends the
// frame's run, and only the frame's first step is handed its seconds.
TEST_F(LoadingMode, TheModuleLoadRunsAsManyStepsAFrameAsFinishAtOnce)
{
    struct Ran
    {
        int32_t frame;
        int32_t step;
        float seconds;
    };
    static std::vector<Ran> ran;
    // The frame number is static because the loop further down counts with it while the steps
    // record it.
    static int32_t frame = 0;
    static int32_t waits = 0;
    static GameModeLoading* mode = nullptr;
    ran.clear();
    frame = 0;
    waits = 2;
    mode = &Loading();
    std::vector<std::vector<GameModeLoading::WorkStep>> work(GameModeLoading::ModuleLoadStepCount);
    for (auto& calls : work)
        calls = {[](GameModeLoadingData*, float seconds) {
            ran.push_back({frame, mode->GetProgress().moduleStep, seconds});
            return int32_t(GameModeLoading::Done);
        }};
    // Step 6 waits two frames for its work, as a step waiting for a resource does.
    work[5] = {[](GameModeLoadingData*, float seconds) {
        // Records the step as a literal 6, since index 5 is step 6, along with the frame and the
        // seconds it was given.
        ran.push_back({frame, 6, seconds});
        // The counter is read before it is lowered: 2 and 1 give Again, 0 gives Done. The step
        // therefore runs three times.
        return int32_t(waits-- > 0 ? GameModeLoading::Again : GameModeLoading::Done);
    }};
    GameModeLoading::RegisterWork(GameModeLoadingData::StartModule, work);
    // However slow the machine, a frame's share of time is not what ends a run here.
    GameModeLoading::SetWorkPerFrame(std::chrono::seconds(60));
    // Frame 0 covers the request and the first Frame call; the loop goes on from 1.
    RequestNewGame();
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Loading);
    for (frame = 1; frame < 60 && app->GetGameMode() != GameModeNumber::Explore; ++frame)
        Frame(0.016f);
    GameModeLoading::RegisterWork(GameModeLoadingData::StartModule, {});
    // Both settings are static and are put back before the assertion, which would leave the test
    // early if it failed.
    GameModeLoading::SetWorkPerFrame(std::chrono::milliseconds(12));
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    // Steps 1 to 5 in one frame, step 6 once in each of three frames, then on.
    std::vector<int32_t> framesOfStep6;
    for (const Ran& r : ran)
        if (r.step == 6)
            framesOfStep6.push_back(r.frame);
    // An assertion, because the lines below read the first three elements.
    ASSERT_EQ(framesOfStep6.size(), 3u);
    EXPECT_EQ(framesOfStep6[1], framesOfStep6[0] + 1);
    EXPECT_EQ(framesOfStep6[2], framesOfStep6[1] + 1);
    for (const Ran& r : ran)
    {
        if (r.step < 6)
        {
            // All steps before the waiting one fall into the frame in which it was first tried.
            EXPECT_EQ(r.frame, framesOfStep6[0]) << r.step;
        }
        if (r.step > 6 && r.step != GameModeLoading::StartScriptsStep + 1)
        {
            // After the wait the remaining steps may spread over two more frames at most. Step 13,
            // which follows the one that lets overlays in, is left out of this limit.
            EXPECT_LE(r.frame, framesOfStep6[2] + 2) << r.step;
        }
    }
    // The first step run in a frame sees the frame's time; the ones after it in the frame see none.
    for (size_t i = 1; i < ran.size(); ++i)
    {
        if (ran[i].frame == ran[i - 1].frame)
        {
            // Handing the same time to several steps in one frame would count it more than once.
            EXPECT_EQ(ran[i].seconds, 0.0f) << ran[i].step;
        }
    }
    // After the loop this is the number of frames used, so the limit covers the whole load
    // including the wait of step 6.
    EXPECT_LT(frame, 12) << "a load of steps that finish at once takes a few frames, not one a step";
}

// The module is marked started only once the finishing steps have put the party into the world.
TEST_F(LoadingMode, TheFinishingStepsMarkTheModuleStarted)
{
    // Starts as true, the wrong answer, so a finishing step that never runs makes the check fail
    // instead of passing unnoticed.
    static bool startedBeforeFinishing = true;
    startedBeforeFinishing = true;
    std::vector<std::vector<GameModeLoading::WorkStep>> work(GameModeLoading::ModuleLoadStepCount);
    // A module as its description load leaves it: not started.
    work[6] = {[](GameModeLoadingData*, float) {
        auto* module = new CCModule(YDString(u"testmod"));
        module->SetStarted(false);
        // The application keeps the module's id and finds the object through it, which is how the
        // last step gets at the same module.
        CClientExoApp::GetInstance()->SetModuleId(module->GetId());
        return int32_t(GameModeLoading::Done);
    }};
    // The last step looks at the flag from within. It is still unset there and set after the load,
    // so the marking comes after this work and not before.
    work.back() = {[](GameModeLoadingData*, float) {
        startedBeforeFinishing = CClientExoApp::GetInstance()->GetModule()->IsStarted();
        return int32_t(GameModeLoading::Done);
    }};
    ASSERT_TRUE(RunNewGame(work));
    ASSERT_NE(app->GetModule(), nullptr);
    EXPECT_FALSE(startedBeforeFinishing);
    EXPECT_TRUE(app->GetModule()->IsStarted());
}

TEST_F(LoadingMode, AModuleWithoutAnArchiveTreeFailsWithTheAreaCodeInsteadOfStopping)
{
    std::vector<std::vector<GameModeLoading::WorkStep>> work(GameModeLoading::ModuleLoadStepCount);
    // The real check runs in its own step, with the index one below the step number. The other
    // steps are left without work.
    work[LoadingWork::kArchiveTreeStep - 1] = {LoadingWork::CheckArchiveTree};
    GameModeLoading::RegisterWork(GameModeLoadingData::StartModule, work);
    RequestNewGame();
    for (int frame = 0; frame < 40 && app->GetGameMode() != GameModeNumber::Pregame; ++frame)
        Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Pregame);
    EXPECT_EQ(Loading().GetErrorCode(), GameModeLoading::ErrorAreaFailed);
    // The counter stays at the step that failed, so it still tells how far the load got after the
    // start menu has taken over.
    EXPECT_EQ(Loading().GetProgress().moduleStep, static_cast<int32_t>(LoadingWork::kArchiveTreeStep));
    GameModeLoading::RegisterWork(GameModeLoadingData::StartModule, {});
}

namespace
{
// The panel mode over a world whose AI master writes down how its due events are run.
struct CountingMaster final : Client::IAIMaster
{
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId, ObjectId, int32_t, void* payload) override
    {
        // The payload arrives as a void pointer and belongs to the receiver, so it is cast back to
        // its type before being deleted; deleting a void pointer would not run the destructor.
        delete static_cast<CScriptEvent*>(payload);
        return 1;
    }
    int32_t SendEventNow(ObjectId, ObjectId, int32_t, void*) override { return 0; }
    // The two spellings keep runs within the frame's budget apart from unlimited ones, so a test
    // can count either.
    void ProcessDueEvents(bool limited) override { Calls().push_back(limited ? "due events" : "due events unlimited"); }
    void ClearEvents() override {}
    void Update() override {}
    void TraceScript(const YDString&) override {}
    int32_t DeclareSaveStruct(GFF4Document&) override { return 0; }
    void SaveEvents(const GFF4Struct&) override {}
    int32_t LoadEvents(const GFF4Struct&) override { return 0; }
};

class PanelOverPausedWorld : public LoadingMode
{
protected:
    Client::GameLayerFactories Factories() override
    {
        // Builds on the factories of the base fixture, so the real mode controller stays in place
        // beside the recording master.
        Client::GameLayerFactories factories = LoadingMode::Factories();
        factories.aiMaster = [] { return std::make_unique<CountingMaster>(); };
        return factories;
    }
    // Matches the whole line, so the unlimited runs are not counted here.
    int32_t DueEventRuns() const { return static_cast<int32_t>(std::count(Calls().begin(), Calls().end(), "due events")); }
};
}

// The paused world runs no events, yet the world map's travel waits on the module's answers to the
// events the map queues: while the map is up, each frame of the panel mode runs the due events
// (within the frame's budget); any other panel leaves them queued until the game goes on.
TEST_F(PanelOverPausedWorld, TheWorldMapRunsTheDueEventsEachFrameAndOtherPanelsDoNot)
{
    auto& gui = static_cast<GameModeGUI&>(*Controller().GetMode(GameModeNumber::GUI));
    gui.SetFullScreenPanel(GameModeGUI::WorldMapScreen);
    Controller().SetGameMode(GameModeNumber::GUI, 0, nullptr);
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::GUI);
    ASSERT_TRUE(app->IsPaused());

    // Three frames with the map visible give three runs, one a frame. The value -1 stands for no
    // visible screen at all.
    const struct
    {
        int32_t shown;
        int32_t runs;
    } cases[] = {{GameModeGUI::WorldMapScreen, 3}, {GameModeGUI::InventoryScreen, 0}, {GameModeGUI::MapScreen, 0},
                 {-1, 0}};
    for (const auto& c : cases)
    {
        frontEnd.visible.clear();
        // Changes what the front end reports as visible while the panel set on the mode stays the
        // world map, so the outcome follows the visible screen.
        if (c.shown >= 0)
            frontEnd.visible.insert(c.shown);
        // Cleared after the visibility has been set and right before the three frames, so the
        // count covers exactly these.
        Calls().clear();
        for (int frame = 0; frame < 3; ++frame)
            Frame(0.016f);
        EXPECT_EQ(DueEventRuns(), c.runs) << c.shown;
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "due events unlimited"), 0) << c.shown;
    }
    // No screen is reported as visible any more when the panel closes, so the way back to the
    // explore mode is tested without the map.
    frontEnd.visible.clear();
    gui.CloseScene();
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
}
}
