// The game's small screens as the game GUI system makes them: the journal's notifications and
// the groups worked out on show, the achievement toast's one-at-a-time rule and its icon, the
// book's back layer and its messages, the credits text from its resource with the music around
// it, and item examine pushed by its message.

#include "../framework/GUITestSupport.h"

#include "gui/framework/GameScreens.h"
#include "gui/screens/GUIAchievementUnlocked.h"
#include "gui/screens/GUIBookback.h"
#include "gui/screens/GUICredits.h"
#include "gui/screens/GUIJournal.h"
#include "gui/screens/GUIPopupLayer.h"
#include "messages/core/MessageHandler.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceHandle.h"
#include "tests/story/StoryTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SmallGameScreensTestLocal
{
using GUI::QuellmoorGUISystem;
using YDBase::YDString;
namespace Screen = GUI::ScreenId;

// The answers are plain fields, so a test can change what the screens see between two shows. Until
// a test sets them there is no journal and the travel status is 0. Each backdrop state is
// appended, so a test can check the order of the changes as well as the last one.
class ScreensHost : public GUI::GameGUIHost
{
public:
    bool HasModule() const override { return false; }
    Journal* GetJournal() const override { return journal; }
    uint32_t GetWorldMapTravelStatus() const override { return travelStatus; }
    void SetBookBackdrop(int32_t state) override { backdrop.push_back(state); }
    Journal* journal = nullptr;
    uint32_t travelStatus = 0;
    std::vector<int32_t> backdrop;
};

// Both kinds of music go into one list, which lets a test check that the credits music came before
// the menu music.
class CreditsAudio final : public Ydrin::IAudioDirector
{
public:
    void PlayCreditsMusic() override { calls.push_back("credits"); }
    void PlayMenuMusic() override { calls.push_back("menu"); }
    std::vector<std::string> calls;
};

// Swaps the base fixture's GUI system for a game one that has the game's screens registered, a
// recording audio director and a host under the test's control.
class SmallScreens : public GUITest::GUIWorld
{
protected:
    SmallScreens()
    {
        GUI::RegisterGameScreens();
        // The base fixture's own system is shut down and released before the game's system is
        // made, so the two are never alive together.
        gui->Shutdown();
        gui.reset();
        for (const char* name : {"GUIAchievementUnlocked", "Credits", "ItemExamine", "BookFront", "PopupLayer"})
            AddMovie(std::string(name) + ".gfx");
        // Changes one pointer in a copy of the registered services and registers the copy, so
        // whatever the base fixture supplied for the others is kept.
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.audio = &music;
        Ydrin::RegisterAppServices(services);
        game = std::make_unique<QuellmoorGUISystem>();
        game->SetHost(&host);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a
        // constructor.
        EXPECT_TRUE(game->Initialise(YDString(u"en-us")));
    }
    ~SmallScreens() override
    {
        // The system goes first, while the host and the audio director it was given are still
        // alive.
        game->Shutdown();
        game.reset();
        // The screen factories are registered through a free function and outlive the fixture, so
        // each id is given a null factory to keep these screens out of later tests in the same
        // process.
        for (int32_t id : {29, Screen::PopupLayer, Screen::Journal, Screen::AchievementUnlocked, Screen::ItemExamine,
                           Screen::BookBack, Screen::Credits})
            GUI::RegisterScreenFactory(id, nullptr);
    }

    template <class T>
    T& ScreenOf(int32_t id)
    {
        // The cast yields null for a screen of another type as well as for a missing one, so both
        // are reported as the same failure under the screen's id.
        auto* screen = dynamic_cast<T*>(game->GetScreen(id));
        EXPECT_NE(screen, nullptr) << "screen " << id;
        return *screen;
    }

    // These two are declared before the system so that they are destroyed after it; the system and
    // the services hold plain pointers to them.
    CreditsAudio music;
    ScreensHost host;
    std::unique_ptr<QuellmoorGUISystem> game;
};

// --- the journal

struct JournalWorld : StoryTest::RecordingJournalWorld
{
    // The table is added while the world is being constructed, so it is already there when the
    // journal is built on top of it.
    JournalWorld() { AddTable(PlotManager::PlotTypeTable, StoryTest::PlotTypeTable()); }
};

// Fills a small journal but leaves the host's pointer null. A test that needs groups worked out
// has to set host.journal before it shows the screen.
class JournalScreen : public SmallScreens
{
protected:
    JournalScreen()
    {
        using StoryTest::Text;
        using StoryTest::W;
        journal.AddPlotGroup(W(u"grp_north"), Text(u"The North"));
        journal.UpdatePlotEntry(W(u"parent"), Text(u"Parent"), Text(u""), W(u""), W(u""), W(u""), W(u"grp_north"),
                                false, false);
        // The child names a parent but has an empty group, so a group reported for it can only
        // have come through the parent, here grp_north.
        journal.UpdatePlotEntry(W(u"child"), Text(u"Child"), Text(u""), W(u"parent"), W(u""), W(u""), W(u""), false,
                                false);
        // The codex group is a number, and this 4 is what the screen later reports for beast.
        journal.AddCodexEntry(4, W(u"beast"), Text(u"Beasts"));
        journal.SortCodex();
    }
    GUI::GUIJournal& Screen9() { return ScreenOf<GUI::GUIJournal>(Screen::Journal); }

    // The journal takes the world's address, so the world must be declared first: it is then built
    // earlier and destroyed later.
    JournalWorld world;
    Journal journal{&world};
};

TEST_F(JournalScreen, TheNotificationMessagesSetTheirEntryAndClearTheOthers)
{
    GUI::GUIJournal& screen = Screen9();
    // The messages go to the GUI system, not to the screen, so this also checks that the system
    // passes them on. The host has no journal here, and the ids are stored all the same.
    ASSERT_TRUE(Messages::Send(GUI::GoToJournalPRCTabMessage(YDString(u"addin7")), game.get()));
    EXPECT_TRUE(screen.IsNotificationOpenPRCTab());
    EXPECT_EQ(GUITest::Utf8(screen.GetNotificationContentID()), "addin7");

    ASSERT_TRUE(Messages::Send(GUI::GoToQuestMessage(YDString(u"child"), true), game.get()));
    EXPECT_EQ(GUITest::Utf8(screen.GetNotificationQuest()), "child");
    EXPECT_TRUE(screen.IsNotificationQuestCompleted());
    EXPECT_FALSE(screen.IsNotificationOpenPRCTab()) << "a quest notification leaves the add-in tab";
    EXPECT_TRUE(screen.GetNotificationContentID().IsEmpty());

    // This comes after a completed quest, so both the quest's name and its completed flag have
    // something to lose.
    ASSERT_TRUE(Messages::Send(GUI::GoToCodexMessage(YDString(u"beast")), game.get()));
    EXPECT_EQ(GUITest::Utf8(screen.GetNotificationCodex()), "beast");
    EXPECT_TRUE(screen.GetNotificationQuest().IsEmpty());
    EXPECT_FALSE(screen.IsNotificationQuestCompleted());
}

TEST_F(JournalScreen, ShowWorksOutTheGroupsAndHideClearsTheNamesButKeepsTheTab)
{
    host.journal = &journal;
    GUI::GUIJournal& screen = Screen9();
    // One known id and two unknown ones, in the order quest, completed quest, codex entry. They
    // give grp_north, an empty group and 0.
    screen.SetLastSelected(YDString(u"parent"), YDString(u"nobody"), YDString(u"stray"));
    screen.SetQuestNotification(YDString(u"child"), false);
    ASSERT_TRUE(game->ShowGameScreen(Screen::Journal));
    EXPECT_EQ(GUITest::Utf8(screen.GetNotificationQuestGroup()), "grp_north") << "a sub-quest takes its parent's";
    EXPECT_EQ(GUITest::Utf8(screen.GetLastSelectedQuestGroup()), "grp_north");
    EXPECT_TRUE(screen.GetLastSelectedCompletedQuestGroup().IsEmpty()) << "a quest in neither list has no group";
    // The notification's codex group is text while the last selected one is a number, so "nothing"
    // reads as "0" in the first and 0 in the second.
    EXPECT_EQ(GUITest::Utf8(screen.GetNotificationCodexGroup()), "0") << "no codex notification";
    EXPECT_EQ(screen.GetLastSelectedCodexGroup(), 0) << "an unknown codex entry";
    game->HideGameScreen(Screen::Journal);

    screen.SetCodexNotification(YDString(u"beast"));
    ASSERT_TRUE(game->ShowGameScreen(Screen::Journal));
    EXPECT_EQ(GUITest::Utf8(screen.GetNotificationCodexGroup()), "4");
    // The first show left grp_north here. An empty value now means the group was worked out again
    // and not just kept.
    EXPECT_TRUE(screen.GetNotificationQuestGroup().IsEmpty());
    game->HideGameScreen(Screen::Journal);

    // The third round separates the two parts of an add-in notification: hiding empties the
    // content id but leaves the flag set.
    screen.SetPRCTabNotification(YDString(u"addin7"));
    game->ShowGameScreen(Screen::Journal);
    game->HideGameScreen(Screen::Journal);
    EXPECT_TRUE(screen.GetNotificationCodex().IsEmpty());
    EXPECT_TRUE(screen.GetNotificationQuest().IsEmpty());
    EXPECT_TRUE(screen.GetNotificationContentID().IsEmpty());
    EXPECT_TRUE(screen.IsNotificationOpenPRCTab()) << "the tab flag waits for the next notification";
}

TEST_F(JournalScreen, WithoutAJournalShowChangesNoGroup)
{
    host.journal = &journal;
    GUI::GUIJournal& screen = Screen9();
    screen.SetQuestNotification(YDString(u"child"), false);
    game->ShowGameScreen(Screen::Journal);
    game->HideGameScreen(Screen::Journal);
    // The first show has stored grp_north. An unknown quest is then set with no journal to look it
    // up in, so finding the old group afterwards proves that the show skipped the work, and also
    // that the hide in between didn't clear the group.
    host.journal = nullptr;
    screen.SetQuestNotification(YDString(u"nobody"), false);
    game->ShowGameScreen(Screen::Journal);
    EXPECT_EQ(GUITest::Utf8(screen.GetNotificationQuestGroup()), "grp_north");
}

// --- the achievement toast

TEST(AchievementIconName, IsLowerCasedFromAToZWithDdsAppended)
{
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"ACH_First", "ach_first.dds"}, {u"icon.dds", "icon.dds.dds"}, {u"\u00C9LAN_\u00DF", "\u00C9lan_\u00DF.dds"},
        {u"", ".dds"}};
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(GUITest::Utf8(GUI::GUIAchievementUnlocked::IconTextureName(YDString(given.c_str()))), expected);
}

TEST_F(SmallScreens, TheToastTakesOneAchievementUntilItIsHidden)
{
    auto& toast = ScreenOf<GUI::GUIAchievementUnlocked>(Screen::AchievementUnlocked);
    EXPECT_EQ(GUITest::Utf8(toast.GetIcon()), "icon.dds") << "the system's initial icon";
    EXPECT_FLOAT_EQ(toast.GetDisplayTime(), 5.0f);
    // The contents are filler. The toast waits for the resource to reach its loaded state, and
    // these bytes are enough for that.
    folder.Add("ach_first.dds", std::string(64, 'x'));
    folder.Add("ach_second.dds", std::string(64, 'y'));

    // Pending: the icon is being read, so the toast waits and refuses every other achievement.
    bool shown = game->ShowAchievementUnlocked(YDString(u"Unlocked"), YDString(u"First"), YDString(u"ACH_First"), 4.0f);
    EXPECT_TRUE(toast.IsBusy());
    // Every value differs from the first offer, so a partly accepted second one would show up in
    // the title, text, icon or time below.
    game->ShowAchievementUnlocked(YDString(u"Other"), YDString(u"Second"), YDString(u"ach_second"), 2.0f);
    EXPECT_EQ(GUITest::Utf8(toast.GetTitle()), "Unlocked");
    EXPECT_EQ(GUITest::Utf8(toast.GetText()), "First");
    EXPECT_EQ(GUITest::Utf8(toast.GetIcon()), "ach_first.dds");
    EXPECT_FLOAT_EQ(toast.GetDisplayTime(), 4.0f);

    // Once the icon is in, the same offer shows the toast.
    YDResMan::ResourceHandle icon = YDResMan::RequestResourceAndWait(YDString(u"ach_first.dds"), 2);
    // Waiting for the load makes the next offer independent of timing. Without it the toast could
    // still be pending.
    ASSERT_EQ(icon.GetState(), YDResMan::Resource::StateLoaded);
    // A waiting toast is shown by offering the same achievement again, so a busy toast must refuse
    // others yet accept its own.
    shown = game->ShowAchievementUnlocked(YDString(u"Unlocked"), YDString(u"First"), YDString(u"ACH_First"), 4.0f);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(game->IsScreenShown(Screen::AchievementUnlocked));

    // Hiding ends the busy state and lets go of the icon handle; until then the second achievement
    // would be refused again.
    game->HideGameScreen(Screen::AchievementUnlocked);
    EXPECT_FALSE(toast.IsBusy());
    EXPECT_TRUE(toast.GetIconHandle().IsEmpty());
    game->ShowAchievementUnlocked(YDString(u"Other"), YDString(u"Second"), YDString(u"ach_second"), 2.0f);
    EXPECT_EQ(GUITest::Utf8(toast.GetText()), "Second") << "the next achievement is taken after Hide";
}

TEST_F(SmallScreens, AToastWhoseIconCannotBeHadShowsWithoutIt)
{
    // The folder has no file of this name. The very first offer succeeds, so a failed load counts
    // as an end to the waiting and not as still pending.
    EXPECT_TRUE(game->ShowAchievementUnlocked(YDString(u"Unlocked"), YDString(u"Lost"), YDString(u"no_such_icon"), 1.0f))
        << "a missing icon would otherwise hold every later achievement";
    EXPECT_TRUE(game->IsScreenShown(Screen::AchievementUnlocked));
}

TEST_F(SmallScreens, WithoutTheToastNoAchievementIsShown)
{
    // Shut down explicitly, because the assignment below builds the new system before it destroys
    // the old one. The factory is removed in between, so the new system has no toast to make.
    game->Shutdown();
    GUI::RegisterScreenFactory(Screen::AchievementUnlocked, nullptr);
    game = std::make_unique<QuellmoorGUISystem>();
    game->SetHost(&host);
    EXPECT_FALSE(game->ShowAchievementUnlocked(YDString(u"t"), YDString(u"x"), YDString(u"i"), 1.0f));
}

// --- the book

TEST_F(SmallScreens, TheBookBackKeepsItsContentsOnASecondShowAndClearsThemWhenLetGo)
{
    auto& back = ScreenOf<GUI::GUIBookback>(Screen::BookBack);
    // Sent straight to the screen while it is hidden: the flag is set at once, but the show that
    // follows resets it.
    ASSERT_TRUE(Messages::Send(ShowBookContentsMessage(), &back));
    EXPECT_TRUE(back.IsShowingContents());
    ASSERT_TRUE(back.Show());
    EXPECT_FALSE(back.IsShowingContents()) << "a show from hidden starts without the contents";
    Messages::Send(ShowBookContentsMessage(), &back);
    back.Show();
    EXPECT_TRUE(back.IsShowingContents()) << "the second show does nothing";

    // The layer is already up, so holding it must not count as a fresh show, which would drop the
    // contents.
    game->SetBookBackShown(true);
    EXPECT_TRUE(game->IsBookBackShown());
    EXPECT_TRUE(back.IsShowingContents());
    game->SetBookBackShown(false);
    EXPECT_FALSE(back.IsShowingContents());
}

TEST_F(SmallScreens, TheBookMessagesShowAndHideTheLayersUnlessHeldOrTravelling)
{
    auto& back = ScreenOf<GUI::GUIBookback>(Screen::BookBack);
    ASSERT_TRUE(game->ShowGameScreen(Screen::BookBack));

    host.travelStatus = GUI::GUIBookback::TravellingStatus;
    // Send reports that the message was handled even though the front stays hidden, so its result
    // doesn't tell whether the layer was shown.
    EXPECT_TRUE(Messages::Send(ShowBookFrontMessage(), &back));
    EXPECT_FALSE(game->IsScreenShown(Screen::BookFront)) << "the world map travels";
    host.travelStatus = 1;
    Messages::Send(ShowBookFrontMessage(), &back);
    EXPECT_TRUE(game->IsScreenShown(Screen::BookFront));
    EXPECT_TRUE(Messages::Send(HideBookFrontMessage(), &back));
    EXPECT_FALSE(game->IsScreenShown(Screen::BookFront));

    // Earlier shows may have recorded states of their own, so the list is emptied to make the
    // final comparison cover only the steps from here on.
    host.backdrop.clear();
    game->SetBookBackShown(true);
    EXPECT_TRUE(Messages::Send(HideBookBackMessage(), &back));
    EXPECT_TRUE(game->IsScreenShown(Screen::BookBack)) << "a book-style panel holds it up";
    game->SetBookBackShown(false);
    // The contents are set again just before the hide, so the cleared flag below is the work of
    // that hide and not of an earlier step.
    Messages::Send(ShowBookContentsMessage(), &back);
    Messages::Send(HideBookBackMessage(), &back);
    EXPECT_FALSE(game->IsScreenShown(Screen::BookBack));
    EXPECT_FALSE(back.IsShowingContents());
    // Held up, let go, then switched off with the back layer.
    EXPECT_EQ(host.backdrop, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(SmallScreens, ABookStylePanelHoldsTheBackUpWhileShown)
{
    // The journal is the panel here. Showing it takes the hold without a call to SetBookBackShown
    // from the test, and hiding it releases the hold.
    ASSERT_TRUE(game->ShowGameScreen(Screen::Journal));
    EXPECT_TRUE(game->IsBookBackShown());
    EXPECT_TRUE(game->IsScreenShown(Screen::BookBack));
    game->HideGameScreen(Screen::Journal);
    EXPECT_FALSE(game->IsBookBackShown());
}

// --- credits and item examine

std::string CreditsBytes(const std::u16string& text, bool mark = true)
{
    std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
    for (char16_t unit : text)
    {
        // Low byte first, to agree with the FF FE mark: A becomes 41 00 and U+4E2D becomes 2D 4E.
        // A text of n units takes 2n bytes, plus 2 for the mark.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

TEST(CreditsTextRead, TakesTheCodeUnitsAfterTheMarkAndCountsCrLfPairs)
{
    struct Case
    {
        std::string bytes;
        std::u16string text;
        uint32_t newlines;
    };
    // Only a CR directly followed by LF counts, so LF, CR and LF CR add nothing, and a last lone
    // CR is kept uncounted. Bytes without the FF FE mark give an empty text, including a single FF
    // and the big-endian FE FF. An odd byte at the end is dropped. Strings holding a zero are
    // built with an explicit length, since they would otherwise end at it; in the last case,
    // removing the NULs brings CR and LF together, which gives the one pair.
    const std::vector<Case> cases = {
        {CreditsBytes(u"A\r\nB\r\n"), u"A\r\nB\r\n", 2},
        {CreditsBytes(u"A\nB\rC\n\rD"), u"A\nB\rC\n\rD", 0},
        {CreditsBytes(u"\r\n\r\n\r"), u"\r\n\r\n\r", 2},
        {CreditsBytes(u""), u"", 0},
        {std::string("\xFF", 1), u"", 0},
        {std::string(), u"", 0},
        {CreditsBytes(u"A\r\n", false), u"", 0},
        {std::string("\xFE\xFF\x41\x00", 4), u"", 0},
        {CreditsBytes(u"AB") + "\x0D", u"AB", 0},
        {CreditsBytes(u"\u00E9\u4E2D"), u"\u00E9\u4E2D", 0},
        // A NUL unit is left out; the text after it stays, and a pair around it is a pair.
        {CreditsBytes(std::u16string(u"A\0B\r\0\nC", 7)), u"AB\r\nC", 1},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        const GUI::CreditsText read =
            GUI::ReadCreditsText(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        // Built from pointer and length, so a NUL left in the text would make the comparison fail
        // instead of cutting it short.
        EXPECT_EQ(std::u16string(read.text.c_str(), read.text.Length()), c.text) << "case " << i;
        EXPECT_EQ(read.newlines, c.newlines) << "case " << i;
    }
}

TEST_F(SmallScreens, TheCreditsReadTheirTextOnShowAndEmptyItOnHideWithTheMusicAround)
{
    auto& credits = ScreenOf<GUI::GUICredits>(Screen::Credits);
    folder.Add("testmod_en-us.cre", CreditsBytes(u"Made by\r\nThe Team\r\n"));
    folder.Add("markonly_en-us.cre", CreditsBytes(u""));
    game->SetCreditsFileName(YDString(u"testmod_en-us.cre"));
    EXPECT_EQ(GUITest::Utf8(credits.GetCreditsFileName()), "testmod_en-us.cre");

    game->PushScreen(Screen::Credits);
    EXPECT_TRUE(game->IsScreenShown(Screen::Credits));
    // The text is there as soon as the push returns, so the show reads the file to the end before
    // it finishes.
    EXPECT_EQ(GUITest::Utf8(credits.GetCreditsText()), "Made by\r\nThe Team\r\n");
    EXPECT_EQ(credits.GetCreditsNewlines(), 2u);
    game->PopScreen();
    EXPECT_TRUE(credits.GetCreditsText().IsEmpty());
    EXPECT_EQ(credits.GetCreditsNewlines(), 2u) << "the count stays until the next show";
    // Checked before the direct Show and Hide calls below, so the list holds just this one push
    // and pop.
    EXPECT_EQ(music.calls, (std::vector<std::string>{"credits", "menu"}));

    // A missing file leaves both as the last hide left them; the hide still empties the text.
    credits.SetCreditsFileName(YDString(u"missing_en-us.cre"));
    // The show succeeds without its file. The count of 2 still comes from the first file, as
    // nothing was read to replace it.
    ASSERT_TRUE(credits.Show());
    EXPECT_TRUE(credits.GetCreditsText().IsEmpty());
    EXPECT_EQ(credits.GetCreditsNewlines(), 2u);
    credits.Hide();
    EXPECT_TRUE(credits.GetCreditsText().IsEmpty());

    // Unlike the missing file, this one is found and read, so its empty text does replace the old
    // count with 0.
    credits.SetCreditsFileName(YDString(u"markonly_en-us.cre"));
    credits.Show();
    EXPECT_TRUE(credits.GetCreditsText().IsEmpty());
    EXPECT_EQ(credits.GetCreditsNewlines(), 0u) << "only the mark";
}

TEST_F(SmallScreens, ItemExamineTakesEachMessagesValuesAndIsPushedEachTime)
{
    auto& examine = ScreenOf<GUI::GUIItemExamine>(Screen::ItemExamine);
    ASSERT_TRUE(Messages::Send(ShowItemExamineMessage(YDString(u"item:12"), true, true), &examine));
    EXPECT_EQ(GUITest::Utf8(examine.GetItemToken()), "item:12");
    EXPECT_TRUE(examine.IsRightSide());
    EXPECT_TRUE(examine.IsCheckingRequirements());
    EXPECT_TRUE(game->IsScreenShown(Screen::ItemExamine));

    // Both flags are turned from true to false, so a value kept from the first message would be
    // noticed.
    ASSERT_TRUE(Messages::Send(ShowItemExamineMessage(YDString(u"nothing"), false, false), &examine));
    EXPECT_EQ(GUITest::Utf8(examine.GetItemToken()), "nothing") << "the token is the movie's to resolve";
    EXPECT_FALSE(examine.IsRightSide());
    EXPECT_FALSE(examine.IsCheckingRequirements());
    const std::vector<int32_t>& stack = game->GetScreenStack();
    // One screen object may stand on the stack more than once: the second push adds another entry
    // for the id without removing the first.
    EXPECT_EQ(std::count(stack.begin(), stack.end(), Screen::ItemExamine), 2) << "pushed again";
}
}
