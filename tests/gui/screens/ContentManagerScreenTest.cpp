// The add-in content screen as the game GUI system makes it, over a recording add-ins manager and
// content manager: the direct switch of an add-in that needs nothing, the confirmation box of one
// with prerequisites and the answers it brings back, the lookups that find no entry, and the
// messages that only ask.

#include "tests/support/ScreenHarness.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "gui/framework/GUIMessages.h"
#include "gui/screens/GUIContentManager.h"
#include "gui/screens/GUIPopupLayer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ContentManagerScreenTestLocal
{
using GUITest::Utf8;
using YDBase::YDString;
namespace Screen = GUI::ScreenId;

// Add-ins manager that writes its calls into a log shared with RecordingContent, so that one
// comparison proves the order of calls across both managers.
struct RecordingAddIns final : Ydrin::IAddInsManager
{
    bool IsAddInEnabled(const YDString& id) const override
    {
        // A const method may append here because the log is a reference member, and constness does
        // not reach through it.
        log.push_back("enabled? " + Utf8(id));
        return false;
    }
    bool HasPrerequisites(const YDString& id) const override { return withPrerequisites.count(Utf8(id)) != 0; }
    void EnableAddIn(const YDString& id, bool recursive, bool defer) override
    {
        // The flags print as 1 or 0, so "enable qm_plain 1 0" means recursive and not deferred.
        log.push_back("enable " + Utf8(id) + " " + std::to_string(recursive) + " " + std::to_string(defer));
    }
    void DisableAddIn(const YDString& id, bool recursive, bool defer) override
    {
        log.push_back("disable " + Utf8(id) + " " + std::to_string(recursive) + " " + std::to_string(defer));
    }
    void MarkDirty() override { log.push_back("save"); }

    std::set<std::string> withPrerequisites;
    std::vector<std::string>& log;
    explicit RecordingAddIns(std::vector<std::string>& into) : log(into) {}
};

// Content manager over a plain vector. Its refreshes go into the same shared log, behind whatever
// the add-ins manager has written.
struct RecordingContent final : Ydrin::IContentManager
{
    // Any index past the end gives null, which is how the screen learns that there is no such
    // entry. The pointer refers into the vector and holds only while that is unchanged.
    const InstalledContent* GetInstalledContent(uint32_t index) const override
    {
        return index < installed.size() ? &installed[index] : nullptr;
    }
    void Refresh(bool updateOffers, bool rebuildOffers) override
    {
        log.push_back("refresh " + std::to_string(updateOffers) + " " + std::to_string(rebuildOffers));
    }
    // Counted and not logged, so the log comparisons stay free of it and the tests check it
    // separately.
    void MarkStatusDirty() override { ++dirtyStatusCount; }

    std::vector<InstalledContent> installed;
    int32_t dirtyStatusCount = 0;
    std::vector<std::string>& log;
    explicit RecordingContent(std::vector<std::string>& into) : log(into) {}
};

// Puts both recorders in place of the registered managers and drives the screen by message text,
// as its movie would.
class ContentScreen : public ScreenTest::ScreenHarness
{
protected:
    ContentScreen() : ScreenHarness({"PRCContentManager", "PopupLayer"})
    {
        // Entry 0 can switch at once and entry 1 has prerequisites; the numbers in the message
        // texts below refer to these positions.
        content.installed = {{YDString(u"qm_plain"), YDString(u"Plain")},
                             {YDString(u"qm_needy"), YDString(u"Needy")}};
        addIns.withPrerequisites = {"qm_needy"};
        // Starts from the saved services and swaps two pointers, so everything else remains
        // available to the screen.
        Ydrin::AppServices services = saved;
        services.addIns = &addIns;
        services.contentManager = &content;
        Ydrin::RegisterAppServices(services);
    }
    // Runs before the members are destroyed, so the registered services never point to recorders
    // that are gone.
    ~ContentScreen() override { Ydrin::RegisterAppServices(saved); }
    // The factories are registered once for the suite, before the first fixture asks for a screen,
    // and set back to null after the last test.
    static void SetUpTestSuite()
    {
        GUI::RegisterScreenFactory(Screen::PopupLayer, []() -> GUI::GUIScene* { return new GUI::GUIPopupLayer(); });
        GUI::RegisterScreenFactory(Screen::ContentManager,
                                   []() -> GUI::GUIScene* { return new GUI::GUIContentManager(); });
    }
    static void TearDownTestSuite()
    {
        for (const int32_t id : {Screen::PopupLayer, Screen::ContentManager})
            GUI::RegisterScreenFactory(id, nullptr);
    }

    bool Send(const char16_t* text) { return SendText(Screen::ContentManager, YDString(text)); }
    GUI::GUIPopupLayer& Popup() { return ScreenOf<GUI::GUIPopupLayer>(Screen::PopupLayer); }
    // The movie's answer to a button: its callback text without the screen's token root.
    bool Press(int32_t button)
    {
        // Takes the text straight from the box, so a button is tested with exactly the callback
        // the screen gave it.
        const std::string callback = Utf8(Popup().GetCallback(button));
        const std::string root = "PRCContentManager.";
        EXPECT_EQ(callback.rfind(root, 0), 0u) << callback;
        // Cuts the root off: "PRCContentManager.GUIPRCDialogResult 1 1" is sent as
        // "GUIPRCDialogResult 1 1".
        const std::string text = callback.substr(root.size());
        return SendText(Screen::ContentManager, YDString(std::u16string(text.begin(), text.end()).c_str()));
    }

    // Initialised before the constructor body registers the recorders, so it holds the services as
    // they were until then.
    const Ydrin::AppServices saved = Ydrin::GetAppServices();
    // Declared ahead of both recorders, which bind to it when they are built.
    std::vector<std::string> log;
    RecordingAddIns addIns{log};
    RecordingContent content{log};
};

using Log = std::vector<std::string>;

TEST_F(ContentScreen, IsScreen52AndRefreshesTheListOnShow)
{
    GUI::GUIContentManager& screen = ScreenOf<GUI::GUIContentManager>(Screen::ContentManager);
    EXPECT_EQ(Utf8(screen.GetMovieName()), "PRCContentManager");
    EXPECT_EQ(screen.GetLayer(), 5);
    EXPECT_EQ(screen.GetOptions(), 32u);
    EXPECT_TRUE(screen.Show());
    EXPECT_EQ(log, (Log{"refresh 1 1"}));
}

TEST_F(ContentScreen, AnAddInWithoutPrerequisitesSwitchesAtOnce)
{
    // A bare enable names entry 0.
    EXPECT_TRUE(Send(u"AddInEnableMessage"));
    // The order matters: the switch comes first, then the save, then the refresh that reads the
    // new state. No "enabled?" entry appears, so the screen switches without asking for the
    // current state.
    EXPECT_EQ(log, (Log{"enable qm_plain 1 0", "save", "refresh 1 1"}));
    EXPECT_EQ(content.dirtyStatusCount, 1);

    log.clear();
    EXPECT_TRUE(Send(u"AddInDisableMessage 0"));
    EXPECT_EQ(log, (Log{"disable qm_plain 1 0", "save", "refresh 1 1"}));
    EXPECT_EQ(content.dirtyStatusCount, 2);
    EXPECT_FALSE(game->IsDialogPending());
}

TEST_F(ContentScreen, AnAddInWithPrerequisitesWaitsForTheConfirmingButton)
{
    struct Case
    {
        const char16_t* request;
        const char* text;
        const char* confirm;
        const char* switched;
    };
    // In the confirming callback the first number is the action, 1 to enable and 2 to disable, and
    // the second is the list position.
    const Case cases[] = {
        {u"AddInEnableMessage 1", "Message 364732", "PRCContentManager.GUIPRCDialogResult 1 1", "enable qm_needy 1 0"},
        {u"AddInDisableMessage 1", "Message 364734", "PRCContentManager.GUIPRCDialogResult 2 1",
         "disable qm_needy 1 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.confirm);
        log.clear();
        EXPECT_TRUE(Send(c.request));
        EXPECT_TRUE(log.empty()) << "nothing switches before the answer";
        ASSERT_TRUE(game->IsDialogPending());
        EXPECT_EQ(Utf8(Popup().GetText()), c.text);
        EXPECT_EQ(Popup().GetNumButtons(), 2);
        EXPECT_EQ(Popup().GetInputBox(), 0);
        EXPECT_EQ(Utf8(Popup().GetLabel(0)), "Message 325484");
        // The declining button carries no numbers, so its answer names neither an action nor an
        // entry.
        EXPECT_EQ(Utf8(Popup().GetCallback(0)), "PRCContentManager.GUIPRCDialogResult");
        EXPECT_EQ(Utf8(Popup().GetLabel(1)), "Message 364733");
        EXPECT_EQ(Utf8(Popup().GetCallback(1)), c.confirm);

        // Declining only closes the box.
        game->DisplayPendingDialogBox();
        EXPECT_TRUE(Press(0));
        EXPECT_FALSE(game->IsDialogShowing());
        EXPECT_TRUE(log.empty());

        // The declined box is closed, so the question has to be asked again before the other
        // button can be pressed.
        EXPECT_TRUE(Send(c.request));
        game->DisplayPendingDialogBox();
        EXPECT_TRUE(Press(1));
        EXPECT_FALSE(game->IsDialogShowing());
        EXPECT_EQ(log, (Log{c.switched, "save", "refresh 1 1"}));
    }
    EXPECT_EQ(content.dirtyStatusCount, 0) << "the confirmed road leaves the status count alone";
}

TEST_F(ContentScreen, AnswersThatSwitchNothing)
{
    struct Case
    {
        const char16_t* answer;
        Log expected;
    };
    // Action 3 with a valid entry switches nothing but still saves and refreshes. Positions -1 and
    // 2 miss the two entries, and action -1 does nothing even with a valid one.
    const Case cases[] = {
        {u"GUIPRCDialogResultMessage 3 1", {"save", "refresh 1 1"}},
        {u"GUIPRCDialogResultMessage 1 -1", {}},
        {u"GUIPRCDialogResultMessage 1 2", {}},
        {u"GUIPRCDialogResultMessage -1 1", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(YDString(c.answer)));
        log.clear();
        // Each case opens its own box first, so that its closing can be seen.
        ASSERT_TRUE(Send(u"AddInEnableMessage 1"));
        game->DisplayPendingDialogBox();
        ASSERT_TRUE(game->IsDialogShowing());
        EXPECT_TRUE(Send(c.answer));
        EXPECT_FALSE(game->IsDialogShowing()) << "every answer closes the box";
        EXPECT_EQ(log, c.expected);
    }
    EXPECT_EQ(content.dirtyStatusCount, 0);
}

TEST_F(ContentScreen, RequestsWithoutAnEntryOrABoxChangeNothing)
{
    // Past the list's end.
    EXPECT_TRUE(Send(u"AddInEnableMessage 2"));
    // The largest 32-bit index, which would land on a real entry if the lookup let it wrap around.
    EXPECT_TRUE(Send(u"AddInDisableMessage 4294967295"));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(game->IsDialogPending());

    // A second question while one is open is dropped: the box keeps the first.
    ASSERT_TRUE(Send(u"AddInEnableMessage 1"));
    EXPECT_TRUE(Send(u"AddInDisableMessage 1"));
    // The numbers 1 1 belong to the enable request; the dropped one would have left 2 1. It was
    // accepted as a message all the same.
    EXPECT_EQ(Utf8(Popup().GetCallback(1)), "PRCContentManager.GUIPRCDialogResult 1 1");
    EXPECT_TRUE(log.empty());

    // Without a content manager nothing is listed, so nothing switches.
    Ydrin::AppServices services = Ydrin::GetAppServices();
    // The add-ins manager stays registered, so a switch would still show up in the log.
    services.contentManager = nullptr;
    Ydrin::RegisterAppServices(services);
    EXPECT_TRUE(Send(u"AddInEnableMessage 0"));
    EXPECT_TRUE(Send(u"GUIPRCDialogResultMessage 1 0"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(content.dirtyStatusCount, 0);
}

TEST_F(ContentScreen, DetailsAndStatusOnlyAsk)
{
    EXPECT_TRUE(Send(u"AddInDetailsMessage qm_plain"));
    EXPECT_TRUE(Send(u"AddInStatusMessage qm_needy"));
    // The status request asks the manager once, and the details request leaves no trace in the log
    // at all.
    EXPECT_EQ(log, (Log{"enabled? qm_needy"}));
    EXPECT_EQ(content.dirtyStatusCount, 0);
    EXPECT_FALSE(game->IsDialogPending());
}
}
