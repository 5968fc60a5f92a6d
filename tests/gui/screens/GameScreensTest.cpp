// The loading screens, scoreboards, party picker, tooltip and floaty layer, menus and heads-up
// screens as the game GUI system makes them: their scene set-up and published roots, and what
// their Show and Hide do to the game through a host double.

#include "../framework/GUITestSupport.h"

#include "base/hash/Crc32.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/GUIGameScreens.h"
#include "gui/screens/GUILoadingScreens.h"
#include "gui/screens/GUIPopupLayer.h"
#include "gui/screens/GUIScoreboards.h"
#include "messages/core/MessageHandler.h"
#include "messages/smartdata/TokenManager.h"
#include "tests/messages/smartdata/SmartDataFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace GameScreensTestLocal
{
using GUI::QuellmoorGUISystem;
using YDBase::YDString;

// The smallest host the GUI system can be given here: it answers that no module is loaded, so the
// screens are exercised without one.
class ScreensGameHost : public GUI::GameGUIHost
{
public:
    bool HasModule() const override { return false; }
};

// The game as the screens reach it: a pause flag, a party that may be missing, a tutorial, the
// options' snapshot, the save/load mode and the objects of the player's area.
class RecordingScreenHost final : public GUI::GameScreenHost
{
public:
    // Reads the same flag that SetPaused writes, so a screen that saves the pause state on Show
    // gets whatever the test put there beforehand.
    bool IsPaused() const override { return paused; }
    void SetPaused(bool value) override
    {
        paused = value;
        calls.push_back(value ? "pause" : "resume");
    }
    // Passes the hasParty switch back as the result, which is how a test plays a game without a
    // party. The call is recorded in either case.
    bool RebuildPartyPickerList() override
    {
        calls.push_back("rebuild");
        return hasParty;
    }
    void DisableTutorial() override { tutorialOn = false; }
    // Snapshot and revert copy one int in opposite directions. A revert leaves the snapshot in
    // place, so repeated reverts give the same value until a new snapshot is taken.
    void SnapshotOptions() override { snapshot = option; }
    void RevertOptions() override { option = snapshot; }
    void ResetSaveLoadMode() override { saveLoadMode = 0; }
    std::vector<uint32_t> GetPlayerAreaObjectIds() const override { return areaObjects; }
    // Returns false for the one id that counts as gone and leaves no record of it. Other ids are
    // appended in call order with repeats kept, so the list shows both the order and the number of
    // refreshes.
    bool UpdatePlotMarker(uint32_t id) override
    {
        if (id == removedObject)
            return false;
        markers.push_back(id);
        return true;
    }

    bool paused = false;
    bool hasParty = true;
    bool tutorialOn = true;
    int option = 0;
    int snapshot = 0;
    // Starts away from zero so that a reset to 0 can be told from a reset that never happened.
    int saveLoadMode = 3;
    std::vector<uint32_t> areaObjects;
    // The default is the largest uint32_t, which none of the area ids used below equals, so no
    // object counts as removed until a test names one.
    uint32_t removedObject = 0xFFFFFFFFu;
    std::vector<uint32_t> markers;
    std::vector<std::string> calls;
};

// The same 21 ids as the case table of the first test. The fixture's destructor walks this list to
// clear their factories, so an id added to the table belongs here too.
constexpr int32_t kScreenIds[] = {4, 5, 7, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 33, 34, 35, 45, 47};

// Replaces the GUI system of the base fixture with a game system whose screens come from the
// registered factories and reach the game through screenHost. Each test gets a new fixture, so
// shown screens and host state do not carry over.
class GameScreens : public GUITest::GUIWorld
{
protected:
    GameScreens()
    {
        // The factories have to be in place before a test asks the system for a screen by number.
        GUI::RegisterGameScreens();
        // The base fixture's own system is shut down and destroyed first, so it is gone before the
        // game system is built.
        gui->Shutdown();
        gui.reset();
        // Only the address of a fixture member is installed, so it must be taken out again before
        // that member dies.
        GUI::GameScreenHost::Install(&screenHost);
        game = std::make_unique<QuellmoorGUISystem>();
        game->SetHost(&host);
    }
    ~GameScreens() override
    {
        // The system and its screens go while the screen host is still installed, so teardown work
        // that reaches for the host still finds it. Waiting for member destruction would be too
        // late, because that runs after this body has already uninstalled the host.
        game.reset();
        GUI::GameScreenHost::Install(nullptr);
        // Factories are registered by a free function rather than on the system object, so
        // destroying the system does not undo them. These ids are cleared in addition to
        // kScreenIds.
        for (const int32_t id : {29, 30, 9, 55, 58, 59, 62})
            GUI::RegisterScreenFactory(id, nullptr);
        for (const int32_t id : kScreenIds)
            GUI::RegisterScreenFactory(id, nullptr);
    }

    // Fetches a screen by number and casts it to its concrete type. The id must belong to a T. The
    // check is an EXPECT because a fatal ASSERT returns void and cannot be used in a function that
    // returns a reference.
    template <class T>
    T& ScreenOf(int32_t id)
    {
        auto* screen = dynamic_cast<T*>(game->GetScreen(id));
        EXPECT_NE(screen, nullptr) << "screen " << id;
        return *screen;
    }

    RecordingScreenHost screenHost;
    ScreensGameHost host;
    // Declared after both hosts, so by member order too it would be destroyed before them.
    std::unique_ptr<QuellmoorGUISystem> game;
};

TEST_F(GameScreens, EachScreenIsMadeUnderItsNumberWithItsSceneAndRoot)
{
    struct Case
    {
        int32_t id;
        // A reference, because type_info cannot be copied; the objects typeid refers to live until
        // the program ends.
        const std::type_info& type;
        const char* scene;
        const char* file;
        int32_t layer;
        uint32_t flags;
        uint32_t options;
        // Null means that no published root is checked for this screen.
        const char16_t* root;
    };
    const Case cases[] = {
        {14, typeid(GUI::GUILoading), "Loading", "load_town", 8, 5, 16, u"GUILoading"},
        {33, typeid(GUI::GUILightLoading), "LightLoading", "load_light", 8, 1, 16, nullptr},
        {34, typeid(GUI::GUIFadeToBlackLoading), "FadeToBlackLoading", "load_fade", 8, 4, 0, u"GUIFadeToBlackLoading"},
        {35, typeid(GUI::GUICustomLoading), "CustomLoading", "load_custom", 8, 1, 16, u"GUICustomLoading"},
        {24, typeid(GUI::GUIGeneralScoreboard), "GeneralScoreboard", "GeneralScoreboard", 5, 0, 0,
         u"GeneralScoreboard"},
        {25, typeid(GUI::GUIChampionshipScoreboard), "ChampionshipScoreboard", "ChampionshipScoreboard", 5, 0, 0,
         u"ChampionshipScoreboard"},
        {26, typeid(GUI::GUITournamentScoreboard), "TournamentScoreboard", "TournamentScoreboard", 5, 0, 0,
         u"TournamentScoreboard"},
        {27, typeid(GUI::GUIPartyPicker), "PartyPicker", "PartyPicker", 3, 0, 0, nullptr},
        {28, typeid(GUI::GUIArmyControl), "ArmyControl", "ArmyControl", 1, 0, 0, nullptr},
        {45, typeid(GUI::GUITooltips), "Tooltips", "Tooltips", 8, 0, 0, u"GUITooltips"},
        {47, typeid(GUI::GUIFloatyLayer), "FloatyLayer", "FloatyLayer", 0, 0, 0, nullptr},
        {18, typeid(GUI::GUIStartMenu), "StartMenu", "startmenu2", 3, 0, 0, u"GUIStartMenu"},
        {20, typeid(GUI::GUIMainMenu), "MainMenu", "MainMenu", 5, 0, 32, nullptr},
        {17, typeid(GUI::GUIOptions), "Options", "OptionsMenu", 6, 0, 0, nullptr},
        {21, typeid(GUI::GUISaveLoad), "SaveLoad", "SaveLoad", 5, 0, 0, nullptr},
        {19, typeid(GUI::GUIDeath), "DeathScreen", "DeathScreen", 5, 0, 0, u"GUIDeath"},
        {23, typeid(GUI::GUITactics), "Tactics", "Tactics", 3, 8, 0, nullptr},
        {22, typeid(GUI::GUIChanters), "Chanters", "Chanters", 3, 0, 0, nullptr},
        {7, typeid(GUI::GUIMain), "Main", "MainUI", 1, 0, 0, u"GUIMain"},
        {5, typeid(GUI::GUICutscene), "Cutscene", "Cutscene", 5, 0, 0, nullptr},
        {4, typeid(GUI::GUIConversation), "Conversation", "conversation", 5, 0, 0, nullptr},
    };
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    for (const Case& c : cases)
    {
        // Adds the screen id to any failure in the loop, since the checks themselves do not print
        // it.
        SCOPED_TRACE(c.id);
        GUI::GUIScene* screen = game->GetScreen(c.id);
        ASSERT_NE(screen, nullptr);
        // Dereferencing the pointer makes typeid report the dynamic type, and the match is exact:
        // a class derived from the expected one would fail.
        EXPECT_EQ(typeid(*screen), c.type);
        // Scene name and file name are separate values and may differ, as with screen 18:
        // StartMenu against startmenu2.
        EXPECT_EQ(GUITest::Utf8(screen->GetMovieName()), c.scene);
        EXPECT_EQ(GUITest::Utf8(screen->GetFileName()), c.file);
        EXPECT_EQ(screen->GetLayer(), c.layer);
        EXPECT_EQ(screen->GetShowFlags(), c.flags);
        EXPECT_EQ(screen->GetOptions(), c.options);
        if (c.root)
        {
            // Roots are looked up by the hash of their name, and the entry must be this very
            // object, not just one of the same type.
            EXPECT_EQ(tokens.GetRootObject(Crc32Wide(c.root)), screen);
        }
    }
    EXPECT_FLOAT_EQ(ScreenOf<GUI::GUIMain>(7).GetMinimapDistance(), 36.0f);
    // Goes through the attribute interface, so the lookup by name hash is tested and not the
    // getter used above.
    SmartData::IAttribute& main = *game->GetScreen(7);
    EXPECT_NE(main.GetMember(Crc32Wide(u"MinimapDistance")), nullptr);
}

TEST_F(GameScreens, TheFadeFlagIsSetByItsMessageAndClearedByEveryShow)
{
    auto& fade = ScreenOf<GUI::GUIFadeToBlackLoading>(34);
    const YDString flag(u"FadeComplete");
    ASSERT_TRUE(Messages::Send(FadeCompleteMessage(), &fade));
    // The last argument is the fallback. With false passed, a true result can only come from the
    // screen's own flag.
    EXPECT_TRUE(game->GetScreenFlag(34, flag, false));
    game->ShowGameScreen(34);
    // The fallback is now true, so false proves that the flag was found and had been cleared by
    // Show.
    EXPECT_FALSE(game->GetScreenFlag(34, flag, true)) << "a message before Show leaves no trace";
    ASSERT_TRUE(Messages::Send(FadeCompleteMessage(), &fade));
    EXPECT_TRUE(game->GetScreenFlag(34, flag, false));
    game->HideGameScreen(34);
    game->ShowGameScreen(34);
    // Called on the screen itself while it is already shown, to check that a repeated Show also
    // leaves the flag cleared.
    fade.Show();
    EXPECT_FALSE(fade.IsFadeComplete()) << "shown twice, it waits for the next message";
    // Two fallback cases: screen 33 exists but has no such flag, and id 99 is not among the
    // screens registered here. Both give back the value passed in.
    EXPECT_TRUE(game->GetScreenFlag(33, flag, true)) << "a screen without the flag gives the fallback";
    EXPECT_FALSE(game->GetScreenFlag(99, flag, false));
}

TEST_F(GameScreens, LoadingTextsLiveUntilHide)
{
    // The text is set before the screen is shown; Hide is what must empty it.
    ASSERT_TRUE(game->SetScreenText(14, YDString(u"LoadingText"), YDString(u"The story so far")));
    auto& loading = ScreenOf<GUI::GUILoading>(14);
    EXPECT_EQ(GUITest::Utf8(loading.GetLoadingText().GetText()), "The story so far");
    game->ShowGameScreen(14);
    game->HideGameScreen(14);
    // Having no text at all and having an empty text both count as cleared.
    EXPECT_FALSE(loading.GetLoadingText().HasText() && loading.GetLoadingText().IsNonEmpty());

    ASSERT_TRUE(game->SetScreenText(35, YDString(u"LoadingImage"), YDString(u"img://splash")));
    game->ShowGameScreen(35);
    game->HideGameScreen(35);
    EXPECT_TRUE(ScreenOf<GUI::GUICustomLoading>(35).GetLoadingImage().IsEmpty());
    // An unknown text name is reported by the return value, so a caller can tell that nothing was
    // stored.
    EXPECT_FALSE(game->SetScreenText(33, YDString(u"LoadingText"), YDString(u"x"))) << "the light screen has none";
}

TEST_F(GameScreens, BracketRowsAreSetWithinTheirBoundsOnly)
{
    auto& championship = ScreenOf<GUI::GUIChampionshipScoreboard>(25);
    auto& tournament = ScreenOf<GUI::GUITournamentScoreboard>(26);
    ASSERT_EQ(championship.GetEntries().Size(), 31);
    ASSERT_EQ(tournament.GetEntries().Size(), 15);
    struct Case
    {
        // Signed so that -1 can be listed; the cast at the call turns it into 4294967295, far past
        // the last row.
        int32_t index;
        bool taken;
    };
    for (const Case c : {Case{30, true}, Case{31, false}, Case{-1, false}, Case{0, true}})
    {
        // The name holds a format placeholder on purpose: it must arrive unchanged and not be
        // expanded.
        championship.SetEntry(static_cast<uint32_t>(c.index), YDString(u"%s Ser"), true, true);
        const int32_t size = championship.GetEntries().Size();
        if (c.taken)
        {
            EXPECT_EQ(GUITest::Utf8(championship.GetEntries()[c.index]->name.Value()), "%s Ser")
                << "the name is copied as it stands";
        }
        // Checked for refused indexes too: 31 and -1 must neither add a row nor remove one.
        EXPECT_EQ(size, 31) << c.index;
    }
    for (const Case c : {Case{14, true}, Case{15, false}, Case{-1, false}})
    {
        tournament.SetEntry(static_cast<uint32_t>(c.index), YDString(u"Aldo"), true, false);
        EXPECT_EQ(tournament.GetEntries().Size(), 15);
    }
    EXPECT_TRUE(tournament.GetEntries()[14]->flag.Value());
    // The row next to the written one is still empty, so the calls with 14, 15 and -1 did not
    // spill into it.
    EXPECT_TRUE(tournament.GetEntries()[13]->name.Value().IsEmpty());

    SmartDataTest::RecordingObserver heard;
    // Attached once the row already holds Aldo, so the first call repeats the stored value and the
    // second one changes it.
    tournament.GetEntries()[14]->name.GetObservable()->Attach(&heard);
    tournament.SetEntry(14, YDString(u"Aldo"), true, false);
    EXPECT_TRUE(heard.sources.empty()) << "an unchanged name notifies nothing";
    tournament.SetEntry(14, YDString(u"Bea"), true, false);
    EXPECT_EQ(heard.sources.size(), 1u);
    // The observer is a local and dies before the fixture's screens do, so it must be detached
    // while it still exists.
    tournament.GetEntries()[14]->name.GetObservable()->Detach(&heard);

    game->ShowGameScreen(26);
    game->HideGameScreen(26);
    EXPECT_EQ(GUITest::Utf8(tournament.GetEntries()[14]->name.Value()), "Bea") << "kept after hiding";

    // Clone hands over a raw pointer that the caller owns, hence the unique_ptr. Comparing row
    // addresses then shows that the rows were copied and not shared.
    std::unique_ptr<GUI::GUITournamentScoreboard> copy(tournament.Clone());
    ASSERT_EQ(copy->GetEntries().Size(), 15);
    EXPECT_NE(copy->GetEntries()[14], tournament.GetEntries()[14]) << "a copy owns rows of its own";
    EXPECT_EQ(GUITest::Utf8(copy->GetEntries()[14]->name.Value()), "Bea");
}

TEST_F(GameScreens, GeneralRowsGrowInOrderAndGoWhenTheBoardHides)
{
    auto& board = ScreenOf<GUI::GUIGeneralScoreboard>(24);
    EXPECT_EQ(board.GetEntries().Size(), 0);
    board.AddEntry(YDString(u"Mira"), 3, 1, 0, true, false);
    board.AddEntry(YDString(u"Mira"), 0, 4, 2, false, true);
    ASSERT_EQ(board.GetEntries().Size(), 2) << "one name twice is two rows";
    EXPECT_EQ(board.GetEntries()[0]->victories.Value(), 3);
    EXPECT_TRUE(board.GetEntries()[1]->dead.Value());
    // Cloned before the board hides, so the copy should still have both rows after Hide has
    // emptied the original.
    std::unique_ptr<GUI::GUIGeneralScoreboard> copy(board.Clone());
    game->ShowGameScreen(24);
    game->HideGameScreen(24);
    EXPECT_EQ(board.GetEntries().Size(), 0);
    ASSERT_EQ(copy->GetEntries().Size(), 2) << "the copy's rows are its own";
    EXPECT_EQ(copy->GetEntries()[1]->defeats.Value(), 4);
}

TEST_F(GameScreens, ThePickerLetsTheGameRunAndPutsThePauseBack)
{
    struct Case
    {
        bool pausedBefore;
        bool clearedWhileShown;
        bool hasParty;
        bool pausedAfter;
    };
    // Case by case: a paused game is paused again; a running one stays running; clearing the flag
    // while shown cancels the restored pause; without a party the pause still comes back. The same
    // picker serves all four, so a pause remembered from one round must not leak into the next.
    for (const Case c : {Case{true, false, true, true}, Case{false, false, true, false}, Case{true, true, true, false},
                         Case{true, false, false, true}})
    {
        SCOPED_TRACE(testing::Message() << c.pausedBefore << c.clearedWhileShown << c.hasParty);
        screenHost.paused = c.pausedBefore;
        screenHost.hasParty = c.hasParty;
        game->ShowGameScreen(27);
        EXPECT_FALSE(screenHost.paused) << "the game runs while the picker is open";
        if (c.clearedWhileShown)
        {
            // Clearing this flag makes the picker forget the earlier pause, so the Hide below
            // leaves the game running.
            EXPECT_TRUE(game->SetScreenFlag(27, YDString(u"PausedOnShow"), false));
        }
        game->HideGameScreen(27);
        EXPECT_EQ(screenHost.paused, c.pausedAfter);
    }
    EXPECT_FALSE(game->SetScreenFlag(28, YDString(u"PausedOnShow"), false)) << "army control keeps no pause";
}

TEST_F(GameScreens, TheFloatyLayerRefreshesTheMarkersOfObjectsThatStillExist)
{
    screenHost.areaObjects = {11, 12, 13};
    screenHost.removedObject = 12;
    game->ShowGameScreen(47);
    // A direct Show on a layer that is already shown must refresh the markers again.
    game->GetScreen(47)->Show();
    // Object 12 is refused by the host, yet 13 still gets its turn: one missing object does not
    // end the pass. The pair appears twice, once per Show.
    EXPECT_EQ(screenHost.markers, (std::vector<uint32_t>{11, 13, 11, 13}));
}

TEST_F(GameScreens, TheTooltipKeepsItsValuesWhileHidden)
{
    auto& tooltips = ScreenOf<GUI::GUITooltips>(45);
    SmartData::IAttribute& root = tooltips;
    auto* text = dynamic_cast<SmartData::StringAttribute*>(root.GetMember(Crc32Wide(u"TooltipText")));
    ASSERT_NE(text, nullptr);
    SmartDataTest::RecordingObserver heard;
    text->GetObservable()->Attach(&heard);
    text->SetValue(YDString(u"Sword"));
    EXPECT_EQ(heard.sources.size(), 1u);
    // Detached before the show and hide below, and before the local observer goes out of scope.
    text->GetObservable()->Detach(&heard);
    game->ShowGameScreen(45);
    game->HideGameScreen(45);
    EXPECT_EQ(GUITest::Utf8(tooltips.GetTooltipText()), "Sword");
}

TEST_F(GameScreens, MenusDoTheirShowAndHideWork)
{
    // Options: leaving without a commit goes back to the snapshot; a commit takes a new one.
    screenHost.option = 1;
    game->ShowGameScreen(17);
    screenHost.option = 2;
    game->HideGameScreen(17);
    EXPECT_EQ(screenHost.option, 1);
    game->ShowGameScreen(17);
    screenHost.option = 5;
    // Plays the commit by taking the snapshot straight from the host. The revert on Hide then
    // copies 5 onto 5.
    screenHost.SnapshotOptions();
    game->HideGameScreen(17);
    EXPECT_EQ(screenHost.option, 5);

    // Main menu: the tutorial goes off and stays off; every overlay hides, shown or not.
    game->ShowGameScreen(47);
    game->ShowGameScreen(28);
    game->ShowGameScreen(20);
    EXPECT_FALSE(screenHost.tutorialOn);
    for (const int32_t id : {47, 40, 28, 42, 43, 41, 44})
        EXPECT_FALSE(game->IsScreenShown(id)) << id;
    game->HideGameScreen(20);
    EXPECT_FALSE(screenHost.tutorialOn);

    // Save/load and death empty what they showed.
    game->ShowGameScreen(21);
    game->HideGameScreen(21);
    EXPECT_EQ(screenHost.saveLoadMode, 0);
    ASSERT_TRUE(game->SetScreenText(19, YDString(u"DeathHint"), YDString(u"Rest before the gate")));
    game->ShowGameScreen(19);
    game->HideGameScreen(19);
    // The hint was set before Show, so an empty one here is the work of Hide.
    EXPECT_FALSE(ScreenOf<GUI::GUIDeath>(19).GetDeathHint().IsNonEmpty());
}

TEST_F(GameScreens, TheTacticsCounterGrowsPerShowAndIsTheSystemsCount)
{
    auto& tactics = ScreenOf<GUI::GUITactics>(23);
    game->ShowGameScreen(23);
    // Bypasses the system, yet the system's count must include it: 1 from ShowGameScreen and 1
    // from this call.
    tactics.Show();
    EXPECT_EQ(game->GetScreenShowCount(23), 2) << "a second Show without Hide counts too";
    game->HideGameScreen(23);
    game->ShowGameScreen(23);
    // Hide does not reset the counter, so the third Show gives 3, and the clone below takes that
    // number along.
    EXPECT_EQ(game->GetScreenShowCount(23), 3);
    std::unique_ptr<GUI::GUITactics> copy(tactics.Clone());
    EXPECT_EQ(copy->GetTimesShown(), 3);
}

TEST_F(GameScreens, TheStartMenuIsReleasedAfterItsHideHasReturned)
{
    GUI::GUIScene* first = game->GetScreen(18);
    game->ShowGameScreen(18);
    game->HideGameScreen(18);
    // The screen has to be fetched again after hiding, because the earlier pointer refers to the
    // released one and serves only for comparison from here on.
    GUI::GUIScene* fresh = game->GetScreen(18);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, first) << "a fresh screen stands in the released one's place";
    EXPECT_FALSE(fresh->IsShown());
    // The published root must follow the replacement and not keep pointing at the released screen.
    EXPECT_EQ(SmartData::TokenManager::GetInstance().GetRootObject(Crc32Wide(u"GUIStartMenu")), fresh);

    // Hidden directly, the release waits for the next frame.
    fresh->Show();
    fresh->Hide();
    // Straight after a direct Hide the same object is still in place, so Hide can return on a live
    // screen.
    EXPECT_EQ(game->GetScreen(18), fresh);
    // One update carries out the pending release, even with both time arguments at zero.
    game->Update(0.0f, 0.0f, false);
    EXPECT_NE(game->GetScreen(18), fresh);
}
}
