// The game GUI system: its screen table, the screen stack and the full-screen panels, the main
// interface by game mode, the one dialog box flow on the popup layer, the screen events and the
// character stepping, all against a double of the game.

#include "../framework/GUITestSupport.h"

#include "base/app/services/DialogBoxDescription.h"
#include "client/IGameModeController.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/FloatyManager.h"
#include "gui/screens/GUIPopupLayer.h"
#include "gui/framework/DragData.h"
#include "input/InputContextManager.h"
#include "input/RawInputWin32.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/TokenManager.h"
#include "world/objects/creature/CreatureMessages.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/MovementMessages.h"
#include "platform/dinput/StandIn.h"
#include "platform/flash/StandIn.h"
#include "tests/support/ScopedAppService.h"
#include "platform/win32/Trace.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
using GUI::QuellmoorGUISystem;
using YDBase::YDString;
namespace Screen = GUI::ScreenId;
// The value that stands for no object throughout these tests: the double answers it for a creature
// without a summoner, an event created by the module carries it as creator, and an empty party
// entry holds it.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Queries answer from the public fields below, which a test sets before it acts, and requests are
// only recorded. A recorded GUI mode request changes neither mode nor the screen stack, so a test
// that needs the new mode has to write it into mode itself.
class FakeGameHost : public GUI::GameGUIHost
{
public:
    int32_t GetGameMode() const override { return mode; }
    void RequestGUIMode(int32_t screen) override { guiRequests.push_back(screen); }
    void CloseGUIMode() override { ++guiCloses; }
    bool HasHeroFolder() const override { return heroSaved; }
    void FinishCharGen() override { ++charGenEnds; }
    bool IsSaving() const override { return saving; }
    bool HasModule() const override { return module; }
    // Without a module the event is refused and not recorded, so events holds just what a module
    // would have heard.
    bool QueueModuleEvent(const ModuleEvent& event) override
    {
        if (!module)
            return false;
        events.push_back(event);
        return true;
    }
    bool IsTrainingMode() const override { return training; }
    void SignalTrainingStep(int32_t step) override { steps.push_back(step); }
    uint32_t GetPlayerCreature() const override { return player; }
    // A creature with no entry in summoners is nobody's summon and gets kNone.
    uint32_t GetSummoner(uint32_t creature) const override
    {
        const auto it = summoners.find(creature);
        return it == summoners.end() ? kNone : it->second;
    }
    // On failure list is left as the caller passed it, so the answer has to be checked before the
    // list is read.
    bool GetPartyList(PartyList& list) const override
    {
        if (!hasParty)
            return false;
        list = party;
        return true;
    }
    void RefreshCharacterViews(uint32_t creature) override { refreshed.push_back(creature); }
    // An unknown object leaves container at its earlier value. The container test relies on this
    // to tell a failed publish from one that cleared the container.
    bool PublishContainer(uint32_t object) override
    {
        if (!objects.count(object))
            return false;
        container = object;
        return true;
    }
    bool CanPlayerLevelUp() const override { return playerCanLevelUp; }
    bool HasPointsToSpend(uint32_t creature) const override { return withPoints.count(creature) != 0; }
    bool IsPoolMember(uint32_t creature) const override { return pool.count(creature) != 0; }
    // An id that no test filled in gives an empty string. For a button label that matters: a box
    // whose first label is empty is refused.
    YDString GetTalkText(uint32_t stringId) const override
    {
        const auto it = talk.find(stringId);
        return it == talk.end() ? YDString() : YDString(it->second.c_str());
    }
    Ydrin::IOnlineFeatures* GetOnlineFeatures() const override { return online; }
    void SetBookBackdrop(int32_t state) override { backdrop.push_back(state); }

    // The defaults describe plain play: explore mode with a module loaded, no save running and no
    // training. A test states only what differs from that.
    int32_t mode = GameModeNumber::Explore;
    bool module = true;
    bool saving = false;
    bool training = false;
    bool hasParty = true;
    // The player's creature. This 100 comes back in the tests as the creator of a script popup's
    // answer, as the default selection and as the target of a level-up link.
    uint32_t player = 100;
    std::map<uint32_t, uint32_t> summoners;
    PartyList party;
    std::vector<int32_t> guiRequests;
    int32_t guiCloses = 0;
    bool heroSaved = false;
    int32_t charGenEnds = 0;
    std::vector<ModuleEvent> events;
    std::vector<int32_t> steps;
    std::vector<uint32_t> refreshed;
    std::set<uint32_t> objects;
    uint32_t container = kNone;
    bool playerCanLevelUp = false;
    std::set<uint32_t> withPoints;
    std::set<uint32_t> pool;
    std::map<uint32_t, std::u16string> talk;
    // Null means there is no online service at all; the handler fixture points it at its own
    // double.
    Ydrin::IOnlineFeatures* online = nullptr;
    // Each state in the order it was set, so a test can check the sequence and not just the last
    // value.
    std::vector<int32_t> backdrop;
};

// The book back with the one attribute the game GUI system clears on it.
class BookBackWithContents final : public GUI::GUIScene, public GUI::IBookBackScreen
{
public:
    BookBackWithContents() : GUIScene(YDString(u"BookBack"), YDString(u"BookBack"), 2, 0, 0)
    {
        DeclareAttribute(u"ShowContents", contents);
    }
    BookBackWithContents* Clone() const override { return nullptr; }
    void SetShowContents(bool shown) override { contents.SetValue(shown); }
    void SetShowBlack(bool) override {}
    // Starts true, so that the system clearing it can be seen.
    SmartData::BoolAttribute contents{true};
};

// Replaces the GUI system of the base world with the game's own, wired to the double. The system
// has its screens as soon as it is built and given its host, so many tests work without calling
// Initialise; those that need movies add them first and then call it.
class GameGUI : public GUITest::GUIWorld
{
protected:
    GameGUI()
    {
        // The factories have to be in place before the system is built, because it makes its
        // screens from them.
        GUI::RegisterGameScreens();
        // The base world's system is shut down and freed before the game's is made, so the two do
        // not exist side by side.
        gui->Shutdown();
        gui.reset();
        game = std::make_unique<QuellmoorGUISystem>();
        game->SetHost(&host);
    }
    ~GameGUI() override
    {
        // The system goes first, while the host it points to is still there. The factory table
        // outlives the fixture, so the entries for screen 29 and the popup layer are then taken
        // out by hand.
        game->Shutdown();
        game.reset();
        GUI::RegisterScreenFactory(29, nullptr);
        GUI::RegisterScreenFactory(Screen::PopupLayer, nullptr);
    }

    // The popup movie, answering its show call with the script line when there is one.
    void InitialiseWithPopup(const std::string& answer = std::string())
    {
        // The movie must be added before Initialise. With an answer the script reads "on
        // PopupLayer.ShowDialogBoxFromGame", the answer and a line end, so the movie replies from
        // inside the show call; with an empty answer it stays silent and the box remains open
        // until a test closes it.
        AddMovie("PopupLayer.gfx", answer.empty() ? std::string() : "on PopupLayer.ShowDialogBoxFromGame " + answer + "\n");
        // ASSERT_TRUE returns from the function it stands in, so this helper has to return void,
        // and a failure here does not end the calling test by itself.
        ASSERT_TRUE(game->Initialise(YDString(u"en-us")));
    }

    // Null when there is no movie manager or when it holds no popup movie, so a test asserts on
    // the result before asking for invokes.
    GFxMovieView* PopupView() const
    {
        GUI::ScaleformMovie* movie =
            game->GetMovieManager() ? game->GetMovieManager()->FindMovie(YDString(u"PopupLayer")) : nullptr;
        return movie ? movie->View() : nullptr;
    }

    // The cast gives null when screen 30 is some other kind of scene, which is how the table test
    // checks that the popup layer's factory was used.
    GUI::GUIPopupLayer* Popup() const
    {
        return dynamic_cast<GUI::GUIPopupLayer*>(game->GetScreen(Screen::PopupLayer));
    }

    // Builds a box with one button per label, each sending its own index back. Box({u"Yes",
    // u"No"}) gives button 0 the label Yes and the message "GUI.DialogBoxClosed 0", and button 1
    // the label No and "GUI.DialogBoxClosed 1"; the other buttons keep their defaults. Pass four
    // labels at most, the number the popup copies.
    static GUI::DialogBoxDescription Box(std::initializer_list<const char16_t*> labels)
    {
        GUI::DialogBoxDescription box;
        box.text = YDString(u"Really?");
        int32_t i = 0;
        for (const char16_t* label : labels)
        {
            box.buttons[i].label = YDString(label);
            box.buttons[i].message = YDString::Formatted(u"GUI.DialogBoxClosed %d", i);
            ++i;
        }
        return box;
    }

    // Picks the events of type 84 out of all that were queued and returns their first integer, the
    // id of the screen shown, in queue order. An event of that type without integers makes at()
    // throw, which fails the test.
    std::vector<int32_t> ShownEvents() const
    {
        std::vector<int32_t> ids;
        for (const auto& event : host.events)
            if (event.eventType == 84)
                ids.push_back(event.ints.at(0));
        return ids;
    }

    // Declared before game and so destroyed after it, since the system keeps a pointer to the
    // host.
    FakeGameHost host;
    std::unique_ptr<QuellmoorGUISystem> game;
};

TEST_F(GameGUI, TheScreenTableHoldsTheGamesFiftyNineScreensUnderTheirIds)
{
    const auto table = GUI::GetGameScreenTable();
    // The size is checked before anything else because the lines below index the table.
    ASSERT_EQ(table.size(), 59u);
    std::set<int32_t> ids;
    for (const GUI::GameScreenEntry& entry : table)
    {
        ids.insert(entry.id);
        ASSERT_NE(game->GetScreen(entry.id), nullptr) << entry.id;
        EXPECT_EQ(game->GetScreen(entry.id)->GetMovieName(), YDString(entry.sceneName)) << entry.id;
    }
    // A set drops duplicates, so 59 entries and 59 distinct ids together prove that no id is used
    // twice.
    EXPECT_EQ(ids.size(), 59u);
    // The numbers 0 to 63 without the gaps 2, 11, 12, 50 and 61 come to 64 - 5 = 59, the size of
    // the table; 64 lies past the id of the last entry.
    for (const int32_t never : {2, 11, 12, 50, 61, 64})
        EXPECT_EQ(game->GetScreen(never), nullptr) << never;
    // The table is not sorted by id: the entry at index 2 has id 46. Position and id must not be
    // mixed up when an entry is added.
    EXPECT_EQ(table.front().id, 0);
    EXPECT_EQ(table[2].id, 46) << "the level-up screen comes third";
    EXPECT_EQ(table.back().id, 63);

    // The game layer's own screen constants name these screens.
    EXPECT_NE(Popup(), nullptr) << "screen 30 comes from the popup layer's factory";
    EXPECT_EQ(game->GetScreenId(YDString(u"PopupLayer")), 30);
    EXPECT_EQ(game->GetScreenId(YDString(u"Tooltips")), 45);
    EXPECT_EQ(game->GetScreenId(YDString(u"Tactics")), 23);
    // One screen checked in full, to show that file name, layer, show flags and options all travel
    // from the table entry into the scene.
    const GUI::GUIScene* saving = game->GetScreen(36);
    EXPECT_EQ(saving->GetFileName(), YDString(u"SaveScreen"));
    EXPECT_EQ(saving->GetLayer(), 8);
    EXPECT_EQ(saving->GetShowFlags(), 6u);
    EXPECT_EQ(saving->GetOptions(), 0x20u);
    // An unknown name answers -1, which is not an id of any screen.
    EXPECT_EQ(game->GetScreenId(YDString(u"NoSuchScreen")), -1);
}

TEST_F(GameGUI, TheFadeMapLevelUpAndPartyPickerPairsShowAndHideTheirScreens)
{
    using Pair = void (GUI::QuellmoorGUISystem::*)();
    // Each row holds two member function pointers and the id they should act on, so a pair wired
    // to the wrong screen fails with its id in the message.
    const struct
    {
        Pair show;
        Pair hide;
        int32_t id;
    } cases[] = {
        {&GUI::QuellmoorGUISystem::ShowFadeMap, &GUI::QuellmoorGUISystem::HideFadeMap, 31},
        {&GUI::QuellmoorGUISystem::ShowLevelUp, &GUI::QuellmoorGUISystem::HideLevelUp, 46},
        {&GUI::QuellmoorGUISystem::ShowPartyPicker, &GUI::QuellmoorGUISystem::HidePartyPicker, 27},
    };
    for (const auto& c : cases)
    {
        ((*game).*c.show)();
        // Initialise was not called, so no movie is loaded: whether a screen counts as shown is
        // kept by the system's screens and does not depend on a movie.
        EXPECT_TRUE(game->IsScreenShown(c.id)) << c.id;
        ((*game).*c.hide)();
        EXPECT_FALSE(game->IsScreenShown(c.id)) << c.id;
    }
}

TEST_F(GameGUI, PushPopReplaceAndRemoveKeepTheStackAndTheLastPanel)
{
    EXPECT_EQ(game->GetLastFullScreenPanel(), 8) << "before any panel the inventory is the last";
    game->PushScreen(Screen::Store);
    EXPECT_EQ(game->GetLastFullScreenPanel(), 8) << "the store is no full-screen panel";
    game->PushScreen(Screen::Journal);
    // The second push of the journal is deliberate. The stack keeps both entries, which the
    // removal below needs.
    game->PushScreen(Screen::Journal);
    game->PushScreen(11);
    EXPECT_EQ(game->GetScreenStack(), (std::vector<int32_t>{32, 9, 9, 11})) << "an id without a screen is pushed too";
    EXPECT_EQ(game->GetLastFullScreenPanel(), 9);
    EXPECT_TRUE(game->IsScreenShown(Screen::Journal));

    // From 32, 9, 9, 11 the pop takes the 11 off the end and the removal then takes out both
    // journal entries, which leaves 32. Removing only the topmost match would leave the journal
    // shown.
    game->PopScreen();
    game->RemoveScreenFromStack(Screen::Journal);
    EXPECT_EQ(game->GetScreenStack(), (std::vector<int32_t>{32}));
    EXPECT_FALSE(game->IsScreenShown(Screen::Journal));
    // Replacing empties the stack and pushes the one screen, so the store is hidden although
    // nobody popped it.
    game->ReplaceScreenStack(Screen::Options);
    EXPECT_EQ(game->GetScreenStack(), (std::vector<int32_t>{17}));
    EXPECT_FALSE(game->IsScreenShown(Screen::Store));
    game->PopAllScreens();
    EXPECT_TRUE(game->GetScreenStack().empty());
    // Popping an empty stack must do nothing.
    game->PopScreen();
    EXPECT_TRUE(game->GetScreenStack().empty());

    // Makes the inventory the last panel and then empties the stack. The last panel is remembered
    // apart from the stack, which is why the message below can still bring screen 8 back.
    game->PushScreen(Screen::Inventory);
    game->PopAllScreens();
    host.guiRequests.clear();
    Messages::Send(DisplayLastFullScreenGUIMessage(), game.get());
    EXPECT_EQ(game->GetScreenStack(), (std::vector<int32_t>{8}));
    EXPECT_EQ(host.guiRequests.size(), 1u);
}

TEST_F(GameGUI, CyclingStepsThroughThePanelsOnlyFromASinglePanel)
{
    struct Case
    {
        std::vector<int32_t> stack;
        bool right;
        std::vector<int32_t> after;
    };
    // Stepping right goes 17, 20, 0, 8 in the part covered here, and left from 0 returns to 20.
    // The last four rows must not move: two panels on the stack, the store, which is not part of
    // the round, and an empty stack.
    const Case cases[] = {
        {{20}, true, {0}},    {{0}, false, {20}},    {{0}, true, {8}},
        {{17}, true, {20}},   {{9, 8}, true, {9, 8}}, {{32}, true, {32}},
        {{}, true, {}},
    };
    for (const Case& c : cases)
    {
        // All rows share one system, so each has to start from an empty stack.
        game->PopAllScreens();
        for (const int32_t id : c.stack)
            game->PushScreen(id);
        if (c.right)
            Messages::Send(CycleFullScreenGUIRightMessage(), game.get());
        else
            Messages::Send(CycleFullScreenGUILeftMessage(), game.get());
        // An empty stack has no front to print, so its row is labelled -1.
        EXPECT_EQ(game->GetScreenStack(), c.after) << (c.stack.empty() ? -1 : c.stack.front());
    }
}

TEST_F(GameGUI, ThePanelMessagesFollowTheStackAndAnswerUnknownNamesWithoutChange)
{
    game->PushScreen(Screen::Journal);
    // The named panel is already on top, so the toggle closes it. With the inventory on top, as in
    // the next step, the same message asks for the journal instead.
    EXPECT_TRUE(Messages::Send(ToggleFullScreenGUIMessage(YDString(u"Journal")), game.get()));
    EXPECT_TRUE(game->GetScreenStack().empty()) << "toggling the top panel closes the full-screen mode";

    game->PushScreen(Screen::Inventory);
    // Pushing may itself have asked for the GUI mode, so the list is cleared to count the toggle's
    // request alone.
    host.guiRequests.clear();
    EXPECT_TRUE(Messages::Send(ToggleFullScreenGUIMessage(YDString(u"Journal")), game.get()));
    EXPECT_EQ(host.guiRequests, (std::vector<int32_t>{9})) << "another top switches to the named panel";

    // These three look up the name first and answer false without touching the stack.
    EXPECT_FALSE(Messages::Send(ToggleFullScreenGUIMessage(YDString(u"Nowhere")), game.get()));
    EXPECT_FALSE(Messages::Send(PushGUIScreenMessage(YDString(u"Nowhere")), game.get()));
    EXPECT_FALSE(Messages::Send(HideGUIScreenMessage(YDString(u"Nowhere")), game.get()));
    EXPECT_EQ(game->GetScreenStack(), (std::vector<int32_t>{8}));
    // Setting a panel differs from the messages above: an unknown name is still answered with
    // true, and the stack is emptied with nothing put in its place.
    EXPECT_TRUE(Messages::Send(SetFullScreenGUIMessage(YDString(u"Nowhere")), game.get()));
    EXPECT_TRUE(game->GetScreenStack().empty()) << "an unknown panel empties the stack";

    EXPECT_TRUE(Messages::Send(PushGUIScreenMessage(YDString(u"Store")), game.get()));
    // Earlier steps may have closed the GUI mode too, so the counter is reset right before the
    // message under test.
    host.guiCloses = 0;
    EXPECT_TRUE(Messages::Send(HideGUIScreenMessage(YDString(u"Store")), game.get()));
    EXPECT_EQ(host.guiCloses, 1) << "the last screen gone closes the GUI mode";

    host.mode = GameModeNumber::GUI;
    game->PushScreen(Screen::Options);
    host.guiCloses = 0;
    Messages::Send(PopGUIScreenMessage(), game.get());
    EXPECT_EQ(host.guiCloses, 1);
}

TEST_F(GameGUI, TheMainInterfaceFollowsTheGameMode)
{
    // The seven screens of the main interface. In the GUI mode with a panel up, five of them stay
    // and 47 and 44 go.
    const std::vector<int32_t> heads{47, 40, 28, 42, 43, 41, 44};
    auto shown = [this](int32_t id) { return game->IsScreenShown(id); };
    game->RefreshHeadsUpScreens(GameModeNumber::Explore);
    for (const int32_t id : heads)
        EXPECT_TRUE(shown(id)) << id;

    // Training stays on for the rest of the test, so the later steps run with it too.
    host.training = true;
    game->RefreshHeadsUpScreens(GameModeNumber::Combat);
    EXPECT_FALSE(shown(44)) << "training closes the notifications";
    EXPECT_TRUE(game->GetScreen(44)->IsClosed());

    game->RefreshHeadsUpScreens(GameModeNumber::Explore);
    // A panel on the stack is what makes the GUI mode keep part of the interface. The same refresh
    // with an empty stack, further down, takes all seven away.
    game->PushScreen(Screen::Inventory);
    game->RefreshHeadsUpScreens(GameModeNumber::GUI);
    for (const int32_t id : {40, 28, 42, 43, 41})
        EXPECT_TRUE(shown(id)) << id;
    EXPECT_FALSE(shown(47));
    EXPECT_FALSE(shown(44));

    game->PopAllScreens();
    game->RefreshHeadsUpScreens(GameModeNumber::GUI);
    for (const int32_t id : heads)
    {
        EXPECT_FALSE(shown(id)) << id;
        EXPECT_TRUE(game->GetScreen(id)->IsClosed()) << "the GUI mode closes what it does not keep";
    }
    // Explore brings the closed screens back first. A hidden and a closed screen both count as not
    // shown, so IsClosed is what separates the two, and it needs a start from open screens.
    game->RefreshHeadsUpScreens(GameModeNumber::Explore);
    game->RefreshHeadsUpScreens(GameModeNumber::Dialog);
    for (const int32_t id : heads)
    {
        EXPECT_FALSE(shown(id)) << id;
        EXPECT_FALSE(game->GetScreen(id)->IsClosed()) << "other modes only hide it";
    }
    // The save flag makes the difference here: the dialog refresh just before had hidden the
    // quickbar, and loading while a save runs shows it again.
    host.saving = true;
    game->RefreshHeadsUpScreens(GameModeNumber::Loading);
    EXPECT_TRUE(shown(41)) << "a save keeps the quickbar";

    EXPECT_TRUE(game->IsMainInterfaceShown());
    // The toggle hides the quickbar and the second toggle brings it back without another refresh
    // from the test, so the system itself has to remember which screens belong to the mode.
    Messages::Send(ToggleMainInterfaceMessage(), game.get());
    EXPECT_FALSE(game->IsMainInterfaceShown());
    EXPECT_FALSE(shown(41));
    Messages::Send(ToggleMainInterfaceMessage(), game.get());
    EXPECT_TRUE(shown(41));
}

TEST_F(GameGUI, ShowingAScreenQueuesItsEventOnceAndSignalsTheTrainingSteps)
{
    // The inventory is shown twice but may queue just one event, since the second call finds it
    // shown already. The last call uses an id without a screen and must add nothing.
    game->ShowScreen(Screen::Inventory);
    game->ShowScreen(Screen::Inventory);
    game->ShowScreen(Screen::LevelUp);
    game->ShowScreen(Screen::Tactics);
    game->ShowScreen(Screen::Options);
    game->ShowScreen(11);
    // The inventory is a book-style panel: its book back (59) comes up before it, and stays for
    // the tactics screen.
    EXPECT_EQ(ShownEvents(), (std::vector<int32_t>{59, 8, 46, 23, 17}));
    // Five screens came up but three steps were signalled, so not every screen has one. The host's
    // training flag is off here: the steps are signalled whether or not training runs.
    EXPECT_EQ(host.steps, (std::vector<int32_t>{1063, 1062, 1061}));
    ASSERT_FALSE(host.events.empty());
    EXPECT_EQ(host.events.front().creator, kNone) << "the module is the creator";

    // The module is gone while the system lives on. Showing a screen must still work, but neither
    // an event nor a training step may depend on the missing module.
    host.module = false;
    host.steps.clear();
    game->ShowScreen(Screen::Skills);
    EXPECT_TRUE(game->IsScreenShown(Screen::Skills)) << "without a module the screen still shows";
    EXPECT_TRUE(host.steps.empty());
    // An id outside the table and an id without a screen are both answered with false.
    EXPECT_FALSE(game->ShowGameScreen(-1));
    EXPECT_FALSE(game->HideGameScreen(11));
}

TEST_F(GameGUI, ADialogBoxIsShownOnceClosedByItsMessageAndRefusedWhileInFlight)
{
    // The movie gives no answer of its own, so the box stays open until the test sends the closing
    // message.
    InitialiseWithPopup();
    // The first label decides: an empty one refuses the whole box even though the second is
    // filled, and nothing is left pending.
    EXPECT_FALSE(game->ShowDialogBox(Box({u"", u"Second"}))) << "no first label";
    EXPECT_FALSE(game->IsDialogPending());
    ASSERT_TRUE(game->ShowDialogBox(Box({u"Yes", u"No"})));
    EXPECT_FALSE(game->ShowDialogBox(Box({u"Other"}))) << "a second box is refused, not queued";
    EXPECT_EQ(Popup()->GetLabel(0), YDString(u"Yes")) << "the first box keeps the popup";
    // Filling the popup resets its filter to 0, so a 1 here shows that the system sets it after
    // the fill. The other order would lose it.
    EXPECT_EQ(Popup()->GetFilter(), 1);

    host.mode = GameModeNumber::Explore;
    // The answer is true although nothing is visible yet: the box is still pending and only the
    // mode change has been requested. The double does not switch modes, so the test writes the GUI
    // mode and asks for the display again.
    EXPECT_TRUE(game->DisplayPendingDialogBox());
    EXPECT_EQ(host.guiRequests, (std::vector<int32_t>{30})) << "the world switches to the GUI mode with the popup";
    EXPECT_FALSE(game->IsScreenShown(Screen::PopupLayer)) << "the popup waits for the GUI mode";
    host.mode = GameModeNumber::GUI;
    EXPECT_TRUE(game->DisplayPendingDialogBox());
    EXPECT_TRUE(game->IsScreenShown(Screen::PopupLayer));
    ASSERT_NE(PopupView(), nullptr);
    EXPECT_EQ(FlashStandIn::Control::Invokes(PopupView(), "PopupLayer.ShowDialogBoxFromGame").size(), 1u);
    EXPECT_TRUE(game->IsDialogShowing());
    // Once shown, the box is no longer waiting, so a further display call has nothing to do. A new
    // box is still refused, because the shown one has not been answered.
    EXPECT_FALSE(game->DisplayPendingDialogBox()) << "shown once";
    EXPECT_FALSE(game->ShowDialogBox(Box({u"Other"})));

    // Puts the popup on the stack as the GUI mode would, so that the closing message has to take
    // it off again.
    game->PushScreen(Screen::PopupLayer);
    EXPECT_TRUE(Messages::Send(GUI::DialogBoxClosedMessage(), game.get()));
    EXPECT_TRUE(game->GetScreenStack().empty());
    EXPECT_FALSE(game->IsDialogShowing());
    EXPECT_TRUE(game->ShowDialogBox(Box({u"Again"})));

    // The menu modes show the box where they stand.
    for (const int32_t mode : {GameModeNumber::Dead, GameModeNumber::GUI, GameModeNumber::Pregame, GameModeNumber::CharGen})
    {
        // Each pass needs a box waiting. The first one shows the box accepted just above, and each
        // pass ends by closing its box and queueing the one for the next, which also proves that
        // the close freed the popup.
        host.mode = mode;
        host.guiRequests.clear();
        EXPECT_TRUE(game->DisplayPendingDialogBox());
        EXPECT_TRUE(host.guiRequests.empty()) << mode;
        game->OnDialogBoxClosed();
        ASSERT_TRUE(game->ShowDialogBox(Box({u"Next"})));
    }
}

TEST_F(GameGUI, ADialogWhosePopupMovieIsMissingOrWhoseModuleLeftDoesNotBlockTheNext)
{
    // No popup movie is added before this call, which is the condition under test.
    ASSERT_TRUE(game->Initialise(YDString(u"en-us")));
    QmTest::LogCapture log;
    host.mode = GameModeNumber::GUI;
    ASSERT_TRUE(game->ShowDialogBox(Box({u"Yes"})));
    // The display is answered with true although nothing can appear. The box is given up rather
    // than kept as showing; otherwise each later box would be refused, since no movie could ever
    // close this one.
    EXPECT_TRUE(game->DisplayPendingDialogBox());
    EXPECT_FALSE(game->IsDialogShowing()) << "no popup movie: nothing can answer it";
    // The fixture's interface kit has no font movie, which is an error of its own.
    std::vector<std::string> errors = log.Lines("Error");
    std::erase_if(errors, [](const std::string& line) { return line.find("the font movie") != std::string::npos; });
    // An assertion rather than an expectation, because the next line reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("the popup layer's movie \"PopupLayer\" is not loaded"), std::string::npos) << errors[0];
    EXPECT_TRUE(game->ShowDialogBox(Box({u"Next"})));

    // The box accepted just above is still pending, and releasing the preloaded screens drops it.
    // Without that, a box from a module that has ended would block those of the next.
    game->ReleasePreloadedScreens();
    EXPECT_FALSE(game->IsDialogPending());
    EXPECT_TRUE(game->ShowDialogBox(Box({u"After the module"})));
}

TEST_F(GameGUI, EveryDialogBoxShownWritesOneTraceLineWithItsTextAndLabels)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's file.
    const std::filesystem::path trace = std::filesystem::temp_directory_path() /
                                        ("qm_gamegui_trace_" + std::to_string(::getpid()) + ".txt");
    // A file left by an earlier process with the same id would otherwise add to the text compared
    // below.
    std::filesystem::remove(trace);
    ::setenv("QM_PLATFORM_TRACE", trace.string().c_str(), 1);
    // The trace is reset after each change of the variable, once when it is set and once when it
    // is cleared, before the file is read.
    Win32::ResetTrace();
    // Neither Initialise nor the display call runs in this test, so the line is written when the
    // box is accepted, not when the popup appears. The refused box after it must leave no line.
    EXPECT_TRUE(game->ShowDialogBox(Box({u"Yes", u"No"})));
    EXPECT_FALSE(game->ShowDialogBox(Box({u"Refused"})));
    ::unsetenv("QM_PLATFORM_TRACE");
    Win32::ResetTrace();
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "dialog box: Really? [Yes] [No]\n");
    std::filesystem::remove(trace);
}

TEST_F(GameGUI, ThePopupLayerCountsLabelsFromTheFirstAndResetsTheItemSplit)
{
    GUI::GUIPopupLayer* popup = Popup();
    ASSERT_NE(popup, nullptr);
    // Gives the item split values other than its defaults, so that the reset below can be seen.
    popup->SetItemSplit(3, 9, 77);
    // The empty third label ends the count at 2, yet the fourth label and its message are still
    // copied. Code that goes through the buttons has to stop at the count and not search for the
    // next filled label.
    GUI::DialogBoxDescription box = Box({u"One", u"Two", u"", u"Four"});
    box.inputText = YDString(u"default");
    popup->SetDialogBox(box);
    EXPECT_EQ(popup->GetNumButtons(), 2);
    EXPECT_EQ(popup->GetLabel(3), YDString(u"Four")) << "all four are copied whatever the count";
    EXPECT_EQ(popup->GetCallback(3), YDString(u"GUI.DialogBoxClosed 3"));
    EXPECT_EQ(popup->GetInputBox(), 0);
    EXPECT_EQ(popup->GetInputText(), YDString(u"default"));
    EXPECT_EQ(popup->GetItemStack(), kNone);
    EXPECT_EQ(popup->GetItemSplitAmount(), 0);
    EXPECT_EQ(popup->GetItemSplitMax(), 0);

    box = Box({u"1", u"2", u"3", u"4"});
    box.inputBox = true;
    popup->SetDialogBox(box);
    EXPECT_EQ(popup->GetNumButtons(), 4);
    EXPECT_EQ(popup->GetInputBox(), 1);
    EXPECT_EQ(popup->GetFilter(), 0) << "the fill resets the filter; the system sets it after";
}

TEST_F(GameGUI, AScriptPopupsAnswerReachesTheModuleAndClosesTheBox)
{
    // The movie answers from inside its show call, so the box is opened, answered and closed
    // before DisplayPendingDialogBox returns. The system must already count the box as showing
    // when it invokes the movie, or the answer would find nothing to close.
    InitialiseWithPopup("command SendMessage GUIPopupLayer.ScriptDialogResult 7 2 555");
    host.mode = GameModeNumber::GUI;
    ASSERT_TRUE(game->ShowDialogBox(Box({u"Take", u"Leave"})));
    // Set after ShowDialogBox, because accepting the box fills the popup and overwrites its input
    // text with the box's own.
    Popup()->SetInputText(YDString(u"typed"));
    game->DisplayPendingDialogBox();
    EXPECT_FALSE(game->IsDialogShowing()) << "the answer closed the box";
    ASSERT_EQ(host.events.size(), 1u) << "the popup shows itself without a screen event; the answer";
    const auto& answer = host.events.back();
    EXPECT_EQ(answer.eventType, 76);
    EXPECT_EQ(answer.creator, 100u) << "the player's creature";
    // The answer 7 2 555 is split by kind: the first two numbers go into the integers and the
    // third into the objects, with the typed text added as the string.
    EXPECT_EQ(answer.ints, (std::vector<int32_t>{7, 2}));
    EXPECT_EQ(answer.objects, (std::vector<uint32_t>{555}));
    EXPECT_EQ(answer.strings, (std::vector<YDString>{YDString(u"typed")}));

    host.module = false;
    ASSERT_TRUE(game->ShowDialogBox(Box({u"Take"})));
    // The movie answers this second box too, now with no module to hear it. The same message is
    // then sent by hand, because the answer to a message sent from the movie cannot be seen here.
    game->DisplayPendingDialogBox();
    EXPECT_FALSE(Messages::Send(ScriptDialogResultMessage(7, 1, 555), Popup())) << "no module hears it";
    EXPECT_FALSE(game->IsDialogShowing()) << "yet the box closes";
    EXPECT_EQ(host.events.size(), 1u);
}

TEST(CharacterStepping, SkipsSummonsAndEmptyEntriesAndEndsAfterOneRound)
{
    struct Case
    {
        std::vector<uint32_t> members;
        std::vector<uint32_t> summons;
        uint32_t selected;
        int32_t step;
        uint32_t taken;
    };
    const uint32_t A = 1, S = 2, B = 3;
    // From 1 a step right passes the summon 2 and reaches 3; from 3 it wraps to 1, and from 1 a
    // step left wraps to 3. An empty entry is skipped like a summon. A selection not in the list,
    // such as 9, gives kNone. When no entry qualifies, as with two summons, the walk stops after
    // one round and returns the selection, so it cannot run forever.
    const Case cases[] = {
        {{A, S, B}, {S}, A, 1, B},
        {{A, S, B}, {S}, B, 1, A},
        {{A, S, B}, {S}, A, -1, B},
        {{A, kNone, B}, {}, A, 1, B},
        {{A, B}, {}, 9, 1, kNone},
        {{S, S}, {S}, S, 1, S},
        {{A}, {}, A, 1, A},
        {{kNone, kNone}, {}, kNone, 1, kNone},
    };
    for (const Case& c : cases)
    {
        // The member list comes first and the summons second. Both are lists of creature ids, so
        // swapping them would still compile.
        GUI::GameGUIHost::PartyList list{c.members, c.summons};
        EXPECT_EQ(GUI::StepCharacterSelection(list, c.selected, c.step), c.taken)
            << c.selected << " by " << c.step << " through " << c.members.size();
    }
}

TEST_F(GameGUI, SteppingTheCharacterSelectsAndTellsTheCharacterRecord)
{
    // Creature 2 is a member and a summon at once, so the step from 1 goes straight to 3, and the
    // step back goes from 3 to 1.
    host.party.members = {1, 2, 3};
    host.party.summons = {2};
    game->SetSelectedCharacter(1);
    Messages::Send(SelectNextCharacterMessage(), game.get());
    EXPECT_EQ(game->GetSelectedCharacter(), 3u);
    EXPECT_TRUE(host.events.empty()) << "no event while the character record is not shown";

    game->ShowScreen(Screen::CharacterRecord);
    // Showing the character record queues an event of its own, which has to go before the stepping
    // event is counted.
    host.events.clear();
    Messages::Send(SelectPreviousCharacterMessage(), game.get());
    EXPECT_EQ(game->GetSelectedCharacter(), 1u);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].eventType, 95);
    EXPECT_EQ(host.events[0].objects, (std::vector<uint32_t>{1}));

    // The default: the pending character once, then the player's, or its summoner in the GUI mode.
    game->SetPendingSelectedCharacter(3);
    game->SelectDefaultCharacter();
    EXPECT_EQ(game->GetSelectedCharacter(), 3u);
    host.summoners[100] = 7;
    game->SelectDefaultCharacter();
    EXPECT_EQ(game->GetSelectedCharacter(), 100u) << "outside the GUI mode the summon itself";
    host.mode = GameModeNumber::GUI;
    game->SelectDefaultCharacter();
    EXPECT_EQ(game->GetSelectedCharacter(), 7u);
}

// --- the panel, link, web-page, sound-set and callback messages; drag and drop; highlights ---

// The screens of later libraries as the handlers reach them: the inventory's and crafting's
// attributes by name, the journal's links and the sound sets of the creature being made.
class FakeInventory final : public GUI::GUIScene
{
public:
    FakeInventory() : GUIScene(YDString(u"Inventory"), YDString(u"Inventory"), 3, 0, 0), showContainer(false), canAdd(false)
    {
        // The handlers write by these names and the test reads the members, so a name that differs
        // from the handler's shows up as a flag that never changes.
        DeclareAttribute(u"ShowContainer", showContainer);
        DeclareAttribute(u"CanAddItemsToContainer", canAdd);
    }
    SmartData::BoolAttribute showContainer;
    SmartData::BoolAttribute canAdd;
};

class FakeCrafting final : public GUI::GUIScene
{
public:
    FakeCrafting() : GUIScene(YDString(u"Crafting"), YDString(u"Crafting"), 3, 0, 0), skill(0) { DeclareAttribute(u"Skill", skill); }
    SmartData::UIntAttribute skill;
};

class FakeJournal final : public GUI::GUIScene, public GUI::IJournalScreen
{
public:
    FakeJournal() : GUIScene(YDString(u"Journal"), YDString(u"journal"), 3, 10, 0) {}
    // Each link becomes one line of text, for example "quest q_main 1", so one comparison covers
    // the kind, the arguments and the order of the links.
    void SetQuestNotification(const YDString& quest, bool flag) override
    {
        links.push_back("quest " + GUITest::Utf8(quest) + (flag ? " 1" : " 0"));
    }
    void SetCodexNotification(const YDString& entry) override { links.push_back("codex " + GUITest::Utf8(entry)); }
    void SetPRCTabNotification(const YDString& id) override { links.push_back("prc " + GUITest::Utf8(id)); }
    std::vector<std::string> links;
};

// Fills both roles the system looks for on the generator's screen: the paperdoll side and the
// sound set side. Calls are recorded in one list, so their order can be checked across the two.
class FakeCharGen final : public GUI::GUIScene, public GUI::ICharGenScreen, public GUI::ICharacterCreationScreen
{
public:
    FakeCharGen() : GUIScene(YDString(u"CharGen"), YDString(u"CharGen"), 3, 0, 0) {}
    void SetCharGenCreature(uint32_t) override {}
    uint32_t GetCharGenCreature() const override { return kNone; }
    // Writes down whether the screen was still shown at the moment of the call, the only trace of
    // whether the paperdoll finished before or after the screen was hidden.
    void FinishPaperdoll() override { calls.push_back(IsShown() ? "finish shown" : "finish hidden"); }
    // The call is recorded even without a creature. The answer follows hasCreature, and the system
    // passes it on as the answer to the message.
    bool LoadSoundSet(const YDString& name) override
    {
        calls.push_back("load " + GUITest::Utf8(name));
        return hasCreature;
    }
    bool PlaySoundSetEntry(uint32_t entry) override
    {
        calls.push_back("play " + std::to_string(entry));
        return hasCreature;
    }
    bool hasCreature = true;
    std::vector<std::string> calls;
};

class FakeOnline final : public Ydrin::IOnlineFeatures
{
public:
    // Records the group, the id and the quoted text, so an empty text can be seen as two quotes.
    // The last argument is not recorded.
    void SendTelemetry(uint32_t group, uint32_t id, const YDString& text, int32_t) override
    {
        telemetry.push_back(std::to_string(group) + " " + std::to_string(id) + " '" + GUITest::Utf8(text) + "'");
    }
    YDString GetAuthToken() const override { return token; }
    // Compares against the bare host, so the caller has to cut away the scheme, the port and the
    // path first. An address with :443 would not match otherwise.
    bool IsAccountWebHost(const YDString& host) const override { return host == YDString(u"store.quellmoor.test"); }
    bool OpenWebPage(const YDString& address) override
    {
        opened.push_back(GUITest::Utf8(address));
        return true;
    }
    bool IsServerClosed() const override { return serverClosed; }
    YDString token;
    bool serverClosed = false;
    std::vector<std::string> telemetry;
    std::vector<std::string> opened;
};

// Runs the handlers against small doubles of the inventory, crafting, journal and generator
// screens, and adds the online service. Messages are sent as text, the way a movie would name
// them.
class GameGUIHandlers : public GameGUI
{
protected:
    GameGUIHandlers()
    {
        GUI::RegisterScreenFactory(Screen::Inventory, [] { return static_cast<GUI::GUIScene*>(new FakeInventory()); });
        GUI::RegisterScreenFactory(Screen::Crafting, [] { return static_cast<GUI::GUIScene*>(new FakeCrafting()); });
        GUI::RegisterScreenFactory(Screen::Journal, [] { return static_cast<GUI::GUIScene*>(new FakeJournal()); });
        GUI::RegisterScreenFactory(Screen::CharGen, [] { return static_cast<GUI::GUIScene*>(new FakeCharGen()); });
        // The base fixture's system has already made its screens from the old factories, so
        // replacing a factory does not change it. It is shut down and built anew to pick up the
        // doubles.
        game->Shutdown();
        game = std::make_unique<QuellmoorGUISystem>();
        game->SetHost(&host);
        host.online = &online;
    }
    ~GameGUIHandlers() override
    {
        // Takes the doubles' factories out again, since the table is shared by later tests.
        // Screens that already exist are not affected.
        for (const int32_t id : {Screen::Inventory, Screen::Crafting, Screen::Journal, Screen::CharGen})
            GUI::RegisterScreenFactory(id, nullptr);
    }
    // The id must have a screen, since the pointer is dereferenced. A screen of another type makes
    // the reference cast throw std::bad_cast, which fails the test at once.
    template <class T>
    T& ScreenAs(int32_t id) const
    {
        return dynamic_cast<T&>(*game->GetScreen(id));
    }
    // The caller owns the message made from the text. False can mean that the handler declined it
    // or that the text made no message; the second case also fails the expectation, so a test that
    // expects false is not satisfied by a misspelt name.
    bool SendText(const char16_t* text)
    {
        std::unique_ptr<Messages::Message> message(MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDString(text)));
        EXPECT_NE(message, nullptr) << GUITest::Utf8(YDString(text));
        return message && Messages::Send(*message, game.get());
    }

    FakeOnline online;
};

TEST_F(GameGUIHandlers, EveryNameTheSystemRegistersMakesItsMessage)
{
    for (const char16_t* name :
         {u"InvokeCallbackMessage", u"ShowInventoryGUIMessage", u"HideInventoryGUIMessage", u"ShowJournalGUIMessage",
          u"HideJournalGUIMessage", u"ShowConversationGUIMessage", u"HideConversationGUIMessage",
          u"ShowCharGenGUIMessage", u"HideCharGenGUIMessage", u"ShowCraftingGUIMessage", u"HideCraftingGUIMessage",
          u"ShowContainerGUIMessage", u"HideContainerGUIMessage", u"UpdateFloatyLayerStageSizeMessage",
          u"GoToQuestMessage", u"GoToCodexMessage", u"GoToJournalPRCTabMessage", u"GoToItemMessage",
          u"GoToLevelUpMessage", u"GoToGuiWithFollowerMessage", u"GoToStoreMessage", u"GoToForumsMessage",
          u"GoToOnlineProfileMessage", u"GoToForgotPasswordMessage", u"ShowDialogBoxMessage",
          u"ShowItemSplitDialogMessage", u"RotatePaperdollLeftMessage", u"RotatePaperdollRightMessage",
          u"RotatePaperdollCameraMessage", u"UpdatePortraitMessage", u"RepairItemMessage", u"AttachRuneToItemMessage",
          u"DetachRuneFromItemMessage", u"SetSoundSetMessage", u"TestSoundSetMessage", u"PlaySoundSetEntryMessage",
          u"StartDraggingMessage", u"StopDraggingMessage", u"DialogBoxClosedMessage", u"ForceInventoryRefreshMessage"})
    {
        // Built from the name alone, without arguments, so each message has to cope with missing
        // ones.
        std::unique_ptr<Messages::Message> made(
            MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDString(name)));
        ASSERT_NE(made, nullptr) << GUITest::Utf8(YDString(name));
        auto* named = dynamic_cast<Messages::GameMessage*>(made.get());
        ASSERT_NE(named, nullptr);
        // Compares the class name with the one asked for, which catches a name registered for the
        // wrong message class.
        EXPECT_EQ(named->GetClassName(), YDString(name));
    }
    // Registered by name only: delivering them to the system does nothing.
    EXPECT_FALSE(SendText(u"ShowConversationGUIMessage"));
    EXPECT_FALSE(SendText(u"HideConversationGUIMessage"));
}

TEST_F(GameGUIHandlers, TheLoginScreenGivesWayToADialogWhileTheServiceIsClosed)
{
    InitialiseWithPopup();
    // The text and the button label both come from the talk table. The label has to be filled,
    // because a box with an empty first label is refused.
    host.talk[466416] = u"The service is closed.";
    host.talk[325483] = u"OK";
    online.serverClosed = true;
    // The answer is true although the login screen does not appear: the request was handled by
    // putting a box in its place.
    EXPECT_TRUE(game->ShowGameScreen(Screen::Login));
    EXPECT_FALSE(game->IsScreenShown(Screen::Login));
    ASSERT_TRUE(game->IsDialogPending());
    EXPECT_EQ(Popup()->GetLabel(0), YDString(u"OK"));

    online.serverClosed = false;
    EXPECT_TRUE(game->ShowGameScreen(Screen::Login));
    EXPECT_TRUE(game->IsScreenShown(Screen::Login));
}

TEST_F(GameGUIHandlers, AContainerOpensTheInventoryOnItWithOrWithoutItsObject)
{
    host.objects = {77};
    auto& inventory = ScreenAs<FakeInventory>(Screen::Inventory);
    struct Case
    {
        const char16_t* text;
        bool showContainer;
        bool canAdd;
        uint32_t container;
    };
    // The rows build on each other. The first publishes 77; the second names 78, which the host
    // does not know, so container stays 77 while the panel still opens; the third opens the plain
    // inventory and has to clear the container flag left by the rows before it.
    const Case cases[] = {
        {u"ShowContainerGUIMessage 77 1", true, true, 77},
        // No object: the panel still opens on the container, "Container" stays as it was.
        {u"ShowContainerGUIMessage 78 0", true, false, 77},
        {u"ShowInventoryGUIMessage 0 5 1", false, false, 77},
    };
    for (const Case& c : cases)
    {
        host.guiRequests.clear();
        EXPECT_TRUE(SendText(c.text));
        EXPECT_EQ(inventory.showContainer.Value(), c.showContainer) << GUITest::Utf8(YDString(c.text));
        EXPECT_EQ(inventory.canAdd.Value(), c.canAdd) << GUITest::Utf8(YDString(c.text));
        EXPECT_EQ(host.container, c.container) << GUITest::Utf8(YDString(c.text));
        EXPECT_EQ(host.guiRequests, (std::vector<int32_t>{Screen::Inventory})) << GUITest::Utf8(YDString(c.text));
    }
    // The double only recorded the requests for the panel, so the test shows the inventory itself
    // before hiding the container, which closes that same screen.
    game->ShowScreen(Screen::Inventory);
    EXPECT_TRUE(SendText(u"HideContainerGUIMessage"));
    EXPECT_FALSE(game->IsScreenShown(Screen::Inventory));
    EXPECT_TRUE(SendText(u"ForceInventoryRefreshMessage"));
}

TEST_F(GameGUIHandlers, CraftingTakesTheSkillAndOpensOnlyWhenNotAlreadyOpen)
{
    auto& crafting = ScreenAs<FakeCrafting>(Screen::Crafting);
    EXPECT_TRUE(SendText(u"ShowCraftingGUIMessage 3"));
    EXPECT_EQ(crafting.skill.Value(), 3u);
    EXPECT_EQ(host.guiRequests, (std::vector<int32_t>{Screen::Crafting}));
    // The request alone does not open the panel in this fixture, so the test pushes it to reach
    // the already open state.
    game->PushScreen(Screen::Crafting);
    host.guiRequests.clear();
    // The skill is passed on even when the panel is open, so an open panel changes from 3 to 5
    // without being asked for again.
    EXPECT_TRUE(SendText(u"ShowCraftingGUIMessage 5"));
    EXPECT_EQ(crafting.skill.Value(), 5u);
    EXPECT_TRUE(host.guiRequests.empty()) << "already open: no new panel";
    EXPECT_TRUE(SendText(u"HideCraftingGUIMessage"));
    EXPECT_TRUE(game->GetScreenStack().empty());
}

TEST_F(GameGUIHandlers, JournalAndItemLinksOpenTheirPanelOnTheEntry)
{
    auto& journal = ScreenAs<FakeJournal>(Screen::Journal);
    for (const char16_t* text : {u"GoToQuestMessage q_main 1", u"GoToCodexMessage c_wolves", u"GoToJournalPRCTabMessage dlc1"})
        EXPECT_TRUE(SendText(text));
    EXPECT_EQ(journal.links, (std::vector<std::string>{"quest q_main 1", "codex c_wolves", "prc dlc1"}));
    // The host never opens the journal here, so each of the three links asks for it anew.
    EXPECT_EQ(host.guiRequests, (std::vector<int32_t>{Screen::Journal, Screen::Journal, Screen::Journal}));
    host.guiRequests.clear();
    EXPECT_TRUE(SendText(u"GoToItemMessage 1234"));
    EXPECT_EQ(host.guiRequests, (std::vector<int32_t>{Screen::Inventory}));

    // A follower outside the pool opens nothing; one inside becomes the next selection.
    host.guiRequests.clear();
    host.pool = {9};
    // The message counts as handled although creature 8 is not in the pool and nothing opens.
    EXPECT_TRUE(SendText(u"GoToGuiWithFollowerMessage CharacterRecord 8"));
    EXPECT_TRUE(host.guiRequests.empty());
    EXPECT_TRUE(SendText(u"GoToGuiWithFollowerMessage CharacterRecord 9"));
    EXPECT_EQ(host.guiRequests, (std::vector<int32_t>{Screen::CharacterRecord}));
    // The link leaves creature 9 as the pending character, and the default selection is the step
    // that takes it up.
    game->SelectDefaultCharacter();
    EXPECT_EQ(game->GetSelectedCharacter(), 9u);
}

TEST_F(GameGUIHandlers, TheLevelUpLinkNamesTheRightCreatureInItsEvent)
{
    host.withPoints = {5};
    struct Case
    {
        const char16_t* text;
        bool playerCanLevelUp;
        std::vector<uint32_t> target; // empty: no event
    };
    // Only creature 5 has points. With the second argument 1 the player's creature 100 comes first
    // if it can level up; if it cannot, the named creature is tried, so the last row falls back to
    // 5 while 6 gets no event at all.
    const Case cases[] = {
        {u"GoToLevelUpMessage 5 0", false, {5}},
        {u"GoToLevelUpMessage 6 0", false, {}},  // a companion without points
        {u"GoToLevelUpMessage 5 1", true, {100}}, // the player's creature first
        {u"GoToLevelUpMessage 6 1", false, {}},
        {u"GoToLevelUpMessage 5 1", false, {5}},
    };
    for (const Case& c : cases)
    {
        host.events.clear();
        host.playerCanLevelUp = c.playerCanLevelUp;
        EXPECT_TRUE(SendText(c.text));
        if (c.target.empty())
        {
            EXPECT_TRUE(host.events.empty()) << GUITest::Utf8(YDString(c.text));
            continue;
        }
        ASSERT_EQ(host.events.size(), 1u) << GUITest::Utf8(YDString(c.text));
        EXPECT_EQ(host.events[0].eventType, 24);
        EXPECT_EQ(host.events[0].objects, c.target);
        EXPECT_EQ(host.events[0].creator, kNone) << "the module is the creator";
    }
}

TEST_F(GameGUIHandlers, WebPagesCarryTheTokenOnlyToTheGamesOwnHttpsHost)
{
    struct Case
    {
        const char16_t* address;
        const char16_t* token;
        std::string opened;
    };
    // The token is added as ?token=T0K only when there is a token, the scheme is https and the
    // host is the game's own. Case and an explicit port 443 do not matter. In the sixth row the
    // text before the @ is user information, so the host is elsewhere.test; in the last row the
    // game's host stands only in the query. Both addresses are opened unchanged.
    const Case cases[] = {
        {u"https://store.quellmoor.test/shop", u"", "https://store.quellmoor.test/shop"},
        {u"https://store.quellmoor.test/shop", u"T0K", "https://store.quellmoor.test/shop?token=T0K"},
        {u"HTTPS://Store.Quellmoor.Test:443/shop", u"T0K", "HTTPS://Store.Quellmoor.Test:443/shop?token=T0K"},
        {u"http://store.quellmoor.test/shop", u"T0K", "http://store.quellmoor.test/shop"},
        {u"https://elsewhere.test/shop", u"T0K", "https://elsewhere.test/shop"},
        {u"https://store.quellmoor.test@elsewhere.test/", u"T0K", "https://store.quellmoor.test@elsewhere.test/"},
        {u"https://elsewhere.test/?store.quellmoor.test", u"T0K", "https://elsewhere.test/?store.quellmoor.test"},
    };
    for (const Case& c : cases)
    {
        online.opened.clear();
        online.token = YDString(c.token);
        host.talk[QuellmoorGUISystem::kStoreAddressText] = c.address;
        EXPECT_TRUE(SendText(u"GoToStoreMessage"));
        EXPECT_EQ(online.opened, (std::vector<std::string>{c.opened})) << GUITest::Utf8(YDString(c.address));
    }
    const std::string storeEvent = std::to_string(0x47414d45) + " " + std::to_string(0x50535452) + " ''";
    // One entry for each of the seven rows, so the report does not depend on whether the token was
    // added.
    EXPECT_EQ(online.telemetry, std::vector<std::string>(std::size(cases), storeEvent)) << "the store only";

    online.opened.clear();
    online.telemetry.clear();
    // Both addresses are on the game's own host over https and a token is still set from the last
    // row, yet only the profile page gets it: the forgotten password page is opened without a
    // token.
    host.talk[QuellmoorGUISystem::kOnlineProfileAddressText] = u"https://store.quellmoor.test/me";
    host.talk[QuellmoorGUISystem::kForgotPasswordAddressText] = u"https://store.quellmoor.test/forgot";
    EXPECT_TRUE(SendText(u"GoToOnlineProfileMessage"));
    EXPECT_TRUE(SendText(u"GoToForgotPasswordMessage"));
    // Answered with false, and no third address appears in the list below.
    EXPECT_FALSE(SendText(u"GoToForumsMessage"));
    EXPECT_EQ(online.opened, (std::vector<std::string>{"https://store.quellmoor.test/me?token=T0K",
                                                       "https://store.quellmoor.test/forgot"}));
    EXPECT_TRUE(online.telemetry.empty());
    host.online = nullptr;
    // With no online service the message still counts as handled.
    EXPECT_TRUE(SendText(u"GoToStoreMessage")) << "without the application nothing opens";
}

TEST_F(GameGUIHandlers, SoundSetsReachTheCreatureBeingMadeAndAnswerFalseWithoutIt)
{
    auto& charGen = ScreenAs<FakeCharGen>(Screen::CharGen);
    EXPECT_TRUE(SendText(u"SetSoundSetMessage ss_male"));
    EXPECT_TRUE(SendText(u"TestSoundSetMessage 12"));
    EXPECT_EQ(charGen.calls, (std::vector<std::string>{"load ss_male", "play 12"}));
    charGen.hasCreature = false;
    EXPECT_FALSE(SendText(u"SetSoundSetMessage ss_male"));
    EXPECT_FALSE(SendText(u"TestSoundSetMessage 12"));
}

TEST_F(GameGUIHandlers, ClosingTheGeneratorOnASavedHeroFinishesItsPaperdollBeforeTheModeEnds)
{
    struct Case
    {
        int32_t mode;
        bool heroSaved;
        bool shown;
        std::vector<std::string> calls;
        int32_t ends;
        int32_t guiCloses;
    };
    // The generator's mode ends only for a saved hero, and the paperdoll is finished only if the
    // screen is also shown. Row 2 therefore ends the mode without a paperdoll call, and row 3,
    // unsaved, does neither. The GUI mode closes itself through the host instead, and in explore
    // mode just the stack is emptied.
    const Case cases[] = {
        // The paperdoll finishes while the generator is still up: the pop that follows hides it.
        {GameModeNumber::CharGen, true, true, {"finish shown"}, 1, 0},
        {GameModeNumber::CharGen, true, false, {}, 1, 0},
        {GameModeNumber::CharGen, false, true, {}, 0, 0},
        {GameModeNumber::GUI, true, true, {}, 0, 1},
        {GameModeNumber::Explore, true, true, {}, 0, 0},
    };
    auto& charGen = ScreenAs<FakeCharGen>(Screen::CharGen);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.heroSaved ? " saved" : " unsaved") + (c.shown ? " shown" : ""));
        // The rows share one host and one generator, so the counters and the call list are reset
        // for each.
        host.mode = c.mode;
        host.heroSaved = c.heroSaved;
        host.charGenEnds = 0;
        host.guiCloses = 0;
        charGen.calls.clear();
        if (c.shown)
            game->PushScreen(Screen::CharGen);
        EXPECT_TRUE(Messages::Send(HideFullScreenGUIMessage(), game.get()));
        EXPECT_EQ(charGen.calls, c.calls);
        EXPECT_EQ(host.charGenEnds, c.ends);
        EXPECT_EQ(host.guiCloses, c.guiCloses);
        EXPECT_FALSE(game->IsScreenShown(Screen::CharGen)) << "the stack is emptied in every mode";
    }
}

TEST_F(GameGUI, SoundSetsWithoutTheCharacterCreationScreenAnswerFalse)
{
    // Uses the plain fixture on purpose: the handler fixture would replace the generator's screen
    // with a double that does accept sound sets.
    EXPECT_FALSE(Messages::Send(SetSoundSetMessage(YDString(u"ss")), game.get())) << "screen 1 is a plain scene";
    EXPECT_FALSE(Messages::Send(GUI::TestSoundSetMessage(3), game.get()));
}

TEST_F(GameGUI, ACallbackInvokesTheNamedMovieWithTheTrimmedArgument)
{
    AddMovie("Quickbar.gfx");
    ASSERT_TRUE(game->Initialise(YDString(u"en-us")));
    game->ShowScreen(Screen::Quickbar);
    GUI::ScaleformMovie* quickbar = game->GetMovieManager()->FindMovie(YDString(u"Quickbar"));
    ASSERT_NE(quickbar, nullptr);
    EXPECT_TRUE(Messages::Send(
        GUI::InvokeCallbackMessage(YDString(u"Quickbar"), YDString(u"Quickbar.ActivateQuickslot"), YDString(u"  3 4\t")),
        game.get()));
    const auto invokes = FlashStandIn::Control::Invokes(quickbar->View(), "Quickbar.ActivateQuickslot");
    // The text "  3 4" with its tab arrives as the single wide string "3 4". Only the ends are
    // trimmed, and the space inside does not split it into two arguments.
    ASSERT_EQ(invokes.size(), 1u);
    ASSERT_EQ(invokes[0].args.size(), 1u);
    EXPECT_EQ(invokes[0].args[0].type, KitValue_WideString);
    EXPECT_EQ(invokes[0].args[0].wideText, u"3 4");

    QmTest::LogCapture log;
    // The report is once for the process: a repeated run asks for a movie of another name.
    static int runs = 0;
    const std::string missing = "Nowhere" + std::to_string(runs++);
    YDString name;
    name.AssignNarrow(missing.c_str());
    // Both sends are answered with false, but only the first may write the warning, so a movie
    // that keeps calling a missing one does not fill the log.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(Messages::Send(GUI::InvokeCallbackMessage(name, name + u".Go", YDString()), game.get()));
    size_t reported = 0;
    for (const std::string& line : log.Lines("Warning"))
        reported += line.find("\"" + missing + "\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reported, 1u) << "logged once";
}

TEST_F(GameGUI, InitialiseGivesTheMoviesTheGamesQueries)
{
    ASSERT_TRUE(game->Initialise(YDString(u"en-us")));
    const GUI::MovieCommandTable& commands = game->GetMovieManager()->GetCommandTable();
    // Text commands and call commands are looked up separately, so one of each is checked.
    EXPECT_TRUE(commands.HasTextCommand("GetItemRequirements"));
    EXPECT_TRUE(commands.HasCallCommand("GetGender"));
}

TEST_F(GameGUI, AScreenFunctionGetsTheTrimmedTextAndOnlyAShownScreenIsCalled)
{
    AddMovie("Quickbar.gfx");
    ASSERT_TRUE(game->Initialise(YDString(u"en-us")));
    game->ShowScreen(Screen::Quickbar);
    GUI::ScaleformMovie* quickbar = game->GetMovieManager()->FindMovie(YDString(u"Quickbar"));
    ASSERT_NE(quickbar, nullptr);
    // Here the target is a screen id rather than a movie name, and the argument gets the same
    // treatment as in a callback: trimmed at the ends and passed as one wide string.
    game->CallScreenFunction(Screen::Quickbar, YDString(u"Quickbar.Refresh"), YDString(u" \t5 6\t "));
    const auto invokes = FlashStandIn::Control::Invokes(quickbar->View(), "Quickbar.Refresh");
    ASSERT_EQ(invokes.size(), 1u);
    ASSERT_EQ(invokes[0].args.size(), 1u);
    EXPECT_EQ(invokes[0].args[0].type, KitValue_WideString);
    EXPECT_EQ(invokes[0].args[0].wideText, u"5 6");
    // A screen without its movie, and an id without a screen, call nothing.
    game->CallScreenFunction(Screen::Inventory, YDString(u"Inventory.Refresh"), YDString(u"1"));
    game->CallScreenFunction(999, YDString(u"Nowhere.Refresh"), YDString(u"1"));
    game->CallScreenFunction(Screen::None, YDString(u"Nowhere.Refresh"), YDString());
}

TEST_F(GameGUI, TheBookBackHeldUpAndLetDownSwitchesTheBackdropAndHidesItsContents)
{
    // The factory is needed only while the system is being built, so it is removed right after.
    // The plain book back made by the fixture has to be replaced because it lacks the attribute.
    GUI::RegisterScreenFactory(Screen::BookBack, []() -> GUI::GUIScene* { return new BookBackWithContents(); });
    game->Shutdown();
    game = std::make_unique<QuellmoorGUISystem>();
    game->SetHost(&host);
    GUI::RegisterScreenFactory(Screen::BookBack, nullptr);
    auto* back = dynamic_cast<BookBackWithContents*>(game->GetScreen(Screen::BookBack));
    ASSERT_NE(back, nullptr);

    EXPECT_FALSE(game->IsBookBackShown());
    game->SetBookBackShown(true);
    EXPECT_TRUE(game->IsBookBackShown());
    EXPECT_TRUE(back->contents.Value()) << "holding the back up leaves its contents";
    // Letting the back down is the step that clears its contents; holding it up must not touch
    // them. The host sees state 0 for up and 1 for down.
    game->SetBookBackShown(false);
    EXPECT_FALSE(game->IsBookBackShown());
    EXPECT_FALSE(back->contents.Value());
    EXPECT_EQ(host.backdrop, (std::vector<int32_t>{0, 1}));
}

TEST_F(GameGUIHandlers, TheFloatyLayersStageSizeReachesTheFloatyManager)
{
    // The factories are shared by the whole process, so they are saved, one entry is replaced, and
    // the set is put back at the end. The checks between are expectations, which do not leave the
    // test early, so the restore is reached even if one fails.
    const Client::GameLayerFactories saved = Client::GetGameLayerFactories();
    Client::GameLayerFactories factories = saved;
    factories.floatyManager = [] { return static_cast<Client::IFloatyManager*>(&FloatyManager::GetInstance()); };
    Client::RegisterGameLayerFactories(factories);
    EXPECT_TRUE(SendText(u"UpdateFloatyLayerStageSizeMessage 1024 768"));
    EXPECT_EQ(FloatyManager::GetInstance().GetStageWidth(), 1024);
    EXPECT_EQ(FloatyManager::GetInstance().GetStageHeight(), 768);
    // The manager is a single instance that outlives the test, so the size must not stay behind
    // for the next one.
    FloatyManager::GetInstance().SetStageSize(0, 0);
    Client::RegisterGameLayerFactories(saved);
}

// Drags follow the cursor: the input layer over the stand-in device places it.
class GameGUIDrag : public GameGUI
{
protected:
    void SetUp() override
    {
        // The order matters: messages and a raw input device have to be registered before the
        // devices are created, and the context is activated after the game's input is registered.
        // The cursor is then placed at 10, 10 and an update lets the input layer take up that
        // position.
        MessageCatalogue::RegisterGameMessages();
        DInputStandIn::Control::ResetAll();
        YDInput::InputDeviceRegistry::Get().Register(YDInput::RawInputWin32::ClassIndex(),
                                                    new YDInput::RawInputWin32(nullptr));
        input.CreateDevices();
        input.RegisterGameInput();
        input.SetActiveContext(0, YDString(u"GameModeExplore"));
        YDInput::InputDeviceRegistry::Get().GetRawInputWin32()->SetCursorPosition(10, 10);
        input.Update();
    }
    void TearDown() override
    {
        input.ClearActiveContext(0, YDString(u"GameModeExplore"));
        YDInput::InputDeviceRegistry::Get().Register(YDInput::RawInputWin32::ClassIndex(),
                                                    new YDInput::RawInputWin32(nullptr));
        DInputStandIn::Control::ResetAll();
    }
    // The movie covers the whole screen, so it lies under the cursor.
    static void Cover(GUI::ScaleformMovie* movie)
    {
        // Viewport and region have the same size, 1024 by 768, so the cursor at 10, 10 falls
        // inside the region.
        KitViewport viewport;
        viewport.bufferWidth = viewport.width = 1024;
        viewport.bufferHeight = viewport.height = 768;
        movie->View()->SetViewport(viewport);
        FlashStandIn::Control::AddRegion(movie->View(), FlashStandIn::Region{"all", 0, 0, 1024, 768});
    }

    // Declared before installed, so that the service is withdrawn before the input object it
    // points to is destroyed.
    YDInput::InputServices input;
    QmTest::ScopedAppService<Ydrin::IInputSystem> installed{&Ydrin::AppServices::input, &input};
};

TEST_F(GameGUIDrag, DraggingGoesThroughTheTooltipsMovieAndStopsOnTheMovieUnderTheCursor)
{
    AddMovie("Tooltips.gfx");
    AddMovie("Quickbar.gfx");
    ASSERT_TRUE(game->Initialise(YDString(u"en-us")));
    game->ShowScreen(Screen::Tooltips);
    game->ShowScreen(Screen::Inventory);
    game->ShowScreen(Screen::Quickbar);
    GUI::ScaleformManager& movies = *game->GetMovieManager();
    GUI::ScaleformMovie* tooltips = movies.FindMovie(YDString(u"Tooltips"));
    GUI::ScaleformMovie* inventory = movies.FindMovie(YDString(u"inventory"));
    GUI::ScaleformMovie* quickbar = movies.FindMovie(YDString(u"Quickbar"));
    ASSERT_TRUE(tooltips && inventory && quickbar);
    // The inventory lies under the cursor at the start.
    Cover(inventory);
    // The list of movies under the cursor is rebuilt by the update. A drag started before it would
    // not find the inventory as its source.
    game->Update(0.016f, 0.016f, false);
    ASSERT_EQ(movies.GetMoviesUnderCursor(), (std::vector<GUI::ScaleformMovie*>{inventory}));

    EXPECT_TRUE(Messages::Send(GUI::StartDraggingMessage(2.0f, 7.0f), game.get()));
    EXPECT_TRUE(game->IsDragging());
    EXPECT_EQ(game->GetDragSourceMovie(), YDString(u"inventory"));
    const auto starts = FlashStandIn::Control::Invokes(tooltips->View(), "Tooltips.StartDragging");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<FlashStandIn::Value>{FlashStandIn::Value::From(KitValue::Number(2)),
                                                                 FlashStandIn::Value::From(KitValue::Number(7))}));
    // Looks through all events the tooltips movie received for a press of button 0, since other
    // mouse events may lie around it.
    bool pressed = false;
    for (const KitEvent& event : FlashStandIn::Control::Events(tooltips->View()))
        pressed = pressed || (event.type == KitEvent_MouseDown && event.button == 0);
    EXPECT_TRUE(pressed) << "the tooltips movie takes the press that starts the drag";

    // During the drag the wish for the standard cursor is not granted and hand2 stays. The same
    // call after the drop, at the end of the test, takes effect.
    game->SetInterfaceCursor(YDString(u"standard"));
    EXPECT_EQ(game->GetInterfaceCursor(), YDString(u"hand2"));

    // The quickbar now lies above the inventory under the cursor: it takes the drop.
    Cover(quickbar);
    // Without another update the list would still name only the inventory, and the drop would go
    // back to the source.
    game->Update(0.016f, 0.016f, false);
    EXPECT_TRUE(Messages::Send(GUI::StopDraggingMessage(true), game.get()));
    EXPECT_FALSE(game->IsDragging());
    // The accepted flag of the message travels to the movie under the cursor as its one argument,
    // and the source movie hears nothing of the stop.
    const auto quickbarStops = FlashStandIn::Control::Invokes(quickbar->View(), "Behaviour.DragAndDropable.StopExternalDrag");
    ASSERT_EQ(quickbarStops.size(), 1u);
    EXPECT_EQ(quickbarStops[0].args, (std::vector<FlashStandIn::Value>{FlashStandIn::Value::From(KitValue::Bool(true))}));
    EXPECT_TRUE(FlashStandIn::Control::Invokes(inventory->View(), "Behaviour.DragAndDropable.StopExternalDrag").empty());
    game->SetInterfaceCursor(YDString(u"standard"));
    EXPECT_EQ(game->GetInterfaceCursor(), YDString(u"standard"));
}

TEST_F(GameGUIDrag, ADragWhoseSourceMovieWasRemovedStopsWithoutAnInvoke)
{
    AddMovie("Tooltips.gfx");
    ASSERT_TRUE(game->Initialise(YDString(u"en-us")));
    game->ShowScreen(Screen::Inventory);
    GUI::ScaleformManager& movies = *game->GetMovieManager();
    GUI::ScaleformMovie* inventory = movies.FindMovie(YDString(u"inventory"));
    ASSERT_NE(inventory, nullptr);
    Cover(inventory);
    game->Update(0.016f, 0.016f, false);
    ASSERT_EQ(movies.GetMoviesUnderCursor(), (std::vector<GUI::ScaleformMovie*>{inventory}));
    EXPECT_TRUE(Messages::Send(GUI::StartDraggingMessage(0, 0), game.get()));
    // The tooltips movie file exists, but its screen was not shown. The missing visual must not
    // keep the drag from starting.
    EXPECT_TRUE(game->IsDragging()) << "without the tooltips movie the drag still starts";

    // The source's screen goes during the drag: the manager deletes its movie.
    game->HideScreen(Screen::Inventory);
    movies.StopMovie(YDString(u"Inventory"));
    // The update carries out the removal, so the local inventory pointer must not be used from
    // here on. The list under the cursor has to be empty as well, or the stop would reach a
    // deleted movie.
    game->Update(0.016f, 0.016f, false);
    ASSERT_EQ(movies.FindMovie(YDString(u"inventory")), nullptr);
    EXPECT_TRUE(movies.GetMoviesUnderCursor().empty());
    // The drag remembers its source by name, so the stop finds no such movie, skips the invoke and
    // still ends the drag and clears the name.
    EXPECT_TRUE(Messages::Send(GUI::StopDraggingMessage(false), game.get()));
    EXPECT_FALSE(game->IsDragging());
    EXPECT_TRUE(game->GetDragSourceMovie().IsEmpty());
}

TEST_F(GameGUI, HighlightsAreSetClearedAndIgnoredOutOfRange)
{
    // Index 31 is the last one that counts: 32 and the largest unsigned value are ignored. The
    // second would be -1 if read as signed, so it also checks the comparison. The argument 9 is
    // given to one entry only, to show that entries do not share it.
    game->SetHighlight(5, true, 0);
    game->SetHighlight(31, true, 9);
    game->SetHighlight(32, true, 1);
    game->SetHighlight(0xFFFFFFFFu, true, 1);
    for (uint32_t i = 0; i < QuellmoorGUISystem::kHighlightCount; ++i)
    {
        const bool on = i == 5 || i == 31;
        EXPECT_EQ(game->GetHighlight(i).highlight.Value(), on) << i;
        EXPECT_EQ(game->GetHighlight(i).argument.Value(), i == 31 ? 9 : 0) << i;
    }
    // The movies read them through the token root.
    ASSERT_TRUE(game->Initialise(YDString(u"en-us")));
    // The path names the list, the index and the field, so it resolves to the same argument that
    // was set directly above and reads it back as text.
    SmartData::IAttribute* entry = SmartData::TokenManager::GetInstance().Resolve(YDString(u"GUI.GuiHighlights.31.HighlightArg"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ToString(), YDString(u"9"));
    // Clearing resets the argument along with the flag: entry 31 goes from 9 back to 0.
    game->ClearHighlights();
    for (uint32_t i = 0; i < QuellmoorGUISystem::kHighlightCount; ++i)
        EXPECT_FALSE(game->GetHighlight(i).highlight.Value()) << i;
    EXPECT_EQ(game->GetHighlight(31).argument.Value(), 0);
}
}

