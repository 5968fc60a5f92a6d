// The add-in screens' receiver under the game GUI system, over a started content manager with its
// add-ins and offers filled here and a recording download-manager client: the install prompt and
// its answers, the retries by entry status, the seen marks, the technical help page, and the
// message texts as the dialog buttons and movies send them, reaching the receiver by its name.

#include "tests/support/ScreenHarness.h"
#include "tests/support/ScopedAppService.h"

#include "base/app/services/AppServices.h"
#include "gui/framework/GUIMessages.h"
#include "gui/screens/GUIPopupLayer.h"
#include "messages/smartdata/TokenManager.h"
#include "online/content/AddInsManager.h"
#include "online/content/ContentManager.h"
#include "online/content/OfferManager.h"
#include "online/content/PRCGUIShared.h"
#include "tests/online/content/ContentLayersSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace AddInScreenMessagesTestLocal
{
using ContentTest::Narrow;
using ContentTest::Wide;
using YDBase::YDString;
using Log = std::vector<std::string>;
namespace Screen = GUI::ScreenId;

// Stands in for the download manager. A call leaves one line of text with its request number, so a
// test checks which call came, with which argument and in what order by comparing one Log, and an
// empty log shows that nothing was asked.
struct RecordingDownloads final : IContentDownloads
{
    void RestartForInstall() override { log.push_back("restart"); }
    void RetryDownload(int32_t request) override { log.push_back("retry download " + std::to_string(request)); }
    void RetryInstall(int32_t request) override { log.push_back("retry install " + std::to_string(request)); }
    Log log;
};

// Keeps the address instead of opening a browser and answers true, so the caller takes the page as
// opened.
struct RecordingOnline final : Ydrin::IOnlineFeatures
{
    bool OpenWebPage(const YDString& address) override
    {
        opened.push_back(Narrow(address));
        return true;
    }
    Log opened;
};

class AddInScreenMessages : public ScreenTest::ScreenHarness
{
protected:
    // The add-in and the offer go into their lists before Start, and the tests then find one entry
    // for each without a further call. SetDownloads has to follow Start, because the receiver that
    // Shared returns exists only while the manager is started.
    AddInScreenMessages() : ScreenHarness({"PopupLayer"})
    {
        AddInRecord record;
        record.uid = YDString(u"qm_pack");
        record.title = YDString(u"The Pack");
        addIns.GetInstalledAddIns().push_back(record);
        Offer offer;
        offer.uid = YDString(u"qm_deal");
        offer.contentItems.push_back({YDString(u"qm_item"), 3});
        offers.GetOffers().push_back(offer);
        ContentManager::Sources sources;
        // The sources hand out the addresses of the fixture's own members through this, so the
        // manager must not use them once the fixture is gone.
        sources.addIns = [this] { return &addIns; };
        sources.offers = [this] { return &offers; };
        // The prompt is allowed throughout, which leaves the pending flag and the state of the GUI
        // to decide whether a box goes up.
        sources.promptAllowed = [] { return true; };
        content = std::make_unique<ContentManager>(std::move(sources));
        content->Start();
        Shared().SetDownloads(&downloads);
    }
    ~AddInScreenMessages() override
    {
        // This body runs before the ScreenHarness destructor, so the manager takes its receiver
        // and messages away while the harness still stands.
        content->Shutdown();
        offers.UnmountAll();
    }
    static void SetUpTestSuite()
    {
        // The harness is given "PopupLayer" by name in the fixture's constructor, so the factory
        // has to be known before the first fixture is built. That is why it is registered for the
        // suite and not in SetUp, which runs after the constructor.
        GUI::RegisterScreenFactory(Screen::PopupLayer, []() -> GUI::GUIScene* { return new GUI::GUIPopupLayer(); });
    }
    static void TearDownTestSuite() { GUI::RegisterScreenFactory(Screen::PopupLayer, nullptr); }

    // Dereferences without a check: valid between Start and Shutdown, as GetScreenMessages gives
    // null after Shutdown.
    PRCGUIShared& Shared() { return *content->GetScreenMessages(); }
    GUI::GUIPopupLayer& Popup() { return ScreenOf<GUI::GUIPopupLayer>(Screen::PopupLayer); }
    // A text as a movie or a dialog button sends it: the receiver by its registered name, then the
    // message by its class name with its arguments.
    bool SendText(const std::string& text)
    {
        // Splits at the first point: "PRCGUIShared.SetAddInSeen 0" gives the receiver
        // "PRCGUIShared" and the message text "SetAddInSeen 0". Later points would stay in the
        // arguments.
        const size_t point = text.find('.');
        SmartData::SmartObject* receiver =
            SmartData::TokenManager::GetInstance().GetRootObject(Wide(text.substr(0, point).c_str()));
        std::unique_ptr<Messages::Message> message(
            MessageCatalogue::GetInterfaceCatalogue().MessageFromText(Wide(text.substr(point + 1).c_str())));
        // False means an unknown receiver, a text the catalogue cannot read, or a message the
        // receiver did not handle; a test that expects false does not tell these apart.
        if (!receiver || !message)
            return false;
        return Messages::Send(*message, receiver);
    }
    // The box the GUI system holds, answered with its button's text.
    bool Press(int32_t button)
    {
        // A raised box is pending until it is displayed. Showing it first makes the later
        // IsDialogShowing checks mean that the answer closed the box, not that it never came up.
        game->DisplayPendingDialogBox();
        return SendText(Narrow(Popup().GetCallback(button)));
    }

    // Both lists are declared before the manager and so are destroyed after it, which keeps the
    // pointers its sources return valid for its whole life.
    AddInsManager addIns;
    OfferManager offers;
    std::unique_ptr<ContentManager> content;
    RecordingDownloads downloads;
};

TEST_F(AddInScreenMessages, ThePromptShowsOnceUntilDeclinedAndInstallingNowRestarts)
{
    content->SetInstallPromptPending(true);
    content->UpdateInstallPrompt();
    // Raising the box uses the request up, so a further UpdateInstallPrompt would not ask again by
    // itself.
    EXPECT_FALSE(content->IsInstallPromptPending());
    ASSERT_TRUE(game->IsDialogPending());
    // String ids read back here as "Message " and the number, so an expected text names the id
    // that was asked for.
    EXPECT_EQ(Narrow(Popup().GetText()), "Message 394046");
    EXPECT_EQ(Popup().GetNumButtons(), 2);
    EXPECT_EQ(Narrow(Popup().GetLabel(0)), "Message 398609");
    // The argument carries the answer: 1 installs now, 0 declines.
    EXPECT_EQ(Narrow(Popup().GetCallback(0)), "PRCGUIShared.InstallContent 1");
    EXPECT_EQ(Narrow(Popup().GetCallback(1)), "PRCGUIShared.InstallContent 0");
    EXPECT_TRUE(Shared().ShowInstallContentDialog()) << "raised already: nothing more is shown";

    // Declined: the box closes and the next request shows it again.
    EXPECT_TRUE(Press(1));
    EXPECT_FALSE(game->IsDialogShowing());
    EXPECT_TRUE(downloads.log.empty());
    EXPECT_FALSE(Shared().IsInstallPromptShown());
    EXPECT_TRUE(Shared().ShowInstallContentDialog());
    EXPECT_TRUE(game->IsDialogPending());
    EXPECT_TRUE(Press(0));
    EXPECT_FALSE(game->IsDialogShowing());
    EXPECT_EQ(downloads.log, (Log{"restart"}));
}

TEST_F(AddInScreenMessages, APromptTheGUIRefusedIsAskedForAgain)
{
    // Any open box will do to block the prompt; this one has a single closing button.
    Shared().ShowInformationDialog(400815);
    ASSERT_TRUE(game->IsDialogPending());
    content->SetInstallPromptPending(true);
    content->UpdateInstallPrompt();
    // The request must survive the refusal, or the player would never see the prompt; the next
    // update after the box has closed raises it.
    EXPECT_TRUE(content->IsInstallPromptPending()) << "another box is open";
    EXPECT_TRUE(Press(0)) << "the information box closes";
    content->UpdateInstallPrompt();
    EXPECT_FALSE(content->IsInstallPromptPending());
    EXPECT_EQ(Narrow(Popup().GetText()), "Message 394046");
}

TEST_F(AddInScreenMessages, RetriesGoByTheEntrysStatus)
{
    struct Case
    {
        int32_t status;
        int32_t request;
        bool handled;
        Log sent;
    };
    // Statuses 10 and 1 go back to the download, 6 and 13 to the install, and 3 is answered
    // without any call. The last case has status 10 again but request -1: without a request number
    // there is nothing to retry, and the message is refused.
    const Case cases[] = {
        {10, 5, true, {"retry download 5"}}, {1, 6, true, {"retry download 6"}},
        {6, 7, true, {"retry install 7"}},   {13, 8, true, {"retry install 8"}},
        {3, 9, true, {}},                    {10, -1, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        const YDString id = Wide(("qm_item_" + std::to_string(c.request)).c_str());
        // The returned index is what the message names the entry by. The id is built from the
        // request number, so no two cases share an entry.
        const int32_t index = content->UpdateDownloadingContent(id, c.status, 0, c.request, true, false);
        downloads.log.clear();
        EXPECT_EQ(SendText("PRCGUIShared.RetryDownloadOrInstall " + std::to_string(index)), c.handled);
        EXPECT_EQ(downloads.log, c.sent);
    }
    downloads.log.clear();
    // Six cases make at most six entries, so 99 lies past the end, and -1 before the start.
    EXPECT_FALSE(SendText("PRCGUIShared.RetryDownloadOrInstall 99"));
    EXPECT_FALSE(SendText("PRCGUIShared.RetryDownloadOrInstall -1"));
    EXPECT_TRUE(downloads.log.empty());
}

TEST_F(AddInScreenMessages, SeenMarksReachTheListsTheOffersAndTheAddIns)
{
    // Taken before both messages: the offer's mark and the add-in's together raise the count by
    // one.
    const int32_t status = content->DirtyStatusCount.Value();
    ASSERT_EQ(content->GetOfferEntryCount(), 1);
    // Without an argument the message means the first entry, index 0.
    EXPECT_TRUE(SendText("PRCGUIShared.SetOfferSeen"));
    EXPECT_TRUE(content->GetOfferEntry(0)->DetailsViewed.Value());
    EXPECT_TRUE(offers.GetOffers()[0].seen);

    EXPECT_TRUE(SendText("PRCGUIShared.SetAddInSeen 0"));
    EXPECT_TRUE(content->GetInstalledEntry(0)->DetailsViewed.Value());
    EXPECT_TRUE(addIns.GetInstalledAddIns()[0].detailsViewed);
    EXPECT_EQ(content->DirtyStatusCount.Value(), status + 1);
    // Takes back the record's mark alone while the list entry stays seen, to show that the two are
    // written separately.
    addIns.GetInstalledAddIns()[0].detailsViewed = false;
    EXPECT_TRUE(SendText("PRCGUIShared.SetAddInSeen 0"));
    EXPECT_EQ(content->DirtyStatusCount.Value(), status + 1) << "seen already: no count";
    EXPECT_TRUE(addIns.GetInstalledAddIns()[0].detailsViewed) << "the record is marked all the same";
    // An index past the list counts as handled and changes nothing checked here, unlike the retry
    // message, which refuses it.
    EXPECT_TRUE(SendText("PRCGUIShared.SetAddInSeen 7"));
    EXPECT_TRUE(SendText("PRCGUIShared.SetOfferSeen 7"));
}

TEST_F(AddInScreenMessages, TheHelpPageTheInformationTextAndTheClosingMessages)
{
    RecordingOnline online;
    // Declared after the recorder, so the service is put back before the recorder it points to is
    // destroyed.
    QmTest::ScopedAppService<Ydrin::IOnlineFeatures> service{&Ydrin::AppServices::online, &online};

    Shared().ShowTechnicalHelpOffer();
    ASSERT_TRUE(game->IsDialogPending());
    EXPECT_EQ(Narrow(Popup().GetText()), "Message 398468");
    EXPECT_EQ(Narrow(Popup().GetCallback(0)), "PRCGUIShared.OpenTechnicalHelp");
    EXPECT_EQ(Narrow(Popup().GetCallback(1)), "GUI.DialogBoxClosed");
    EXPECT_TRUE(Press(0));
    EXPECT_FALSE(game->IsDialogShowing());
    EXPECT_EQ(online.opened, (Log{"Message 398602"})) << "the address is the talk table's";

    EXPECT_TRUE(SendText("PRCGUIShared.DisplayInformationDialog 406929"));
    EXPECT_EQ(Narrow(Popup().GetText()), "Message 406929");
    EXPECT_EQ(Popup().GetNumButtons(), 1);
    EXPECT_EQ(Narrow(Popup().GetCallback(0)), "GUI.DialogBoxClosed");
    // Puts the box on screen without answering it, so that the message on the next line is what
    // closes it.
    game->DisplayPendingDialogBox();
    EXPECT_TRUE(SendText("PRCGUIShared.UpdateGame"));
    EXPECT_FALSE(game->IsDialogShowing());
}

TEST_F(AddInScreenMessages, TheNameAndTheMessagesGoWithTheShutdown)
{
    std::unique_ptr<Messages::Message> made(
        MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDString(u"InstallContent")));
    ASSERT_NE(made, nullptr);
    // The cast relies on the catalogue making an InstallContentMessage for this class name.
    EXPECT_FALSE(static_cast<const InstallContentMessage&>(*made).installNow) << "no argument: the default";
    content->Shutdown();
    EXPECT_EQ(content->GetScreenMessages(), nullptr);
    EXPECT_EQ(SmartData::TokenManager::GetInstance().GetRootObject(YDString(u"PRCGUIShared")), nullptr);
    // The same kind of text that was read above now gives null: the message classes leave the
    // catalogue together with the receiver.
    std::unique_ptr<Messages::Message> gone(
        MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDString(u"InstallContent 1")));
    EXPECT_EQ(gone, nullptr);
    // Shows that the name and the messages can be registered a second time, and leaves a started
    // manager for the fixture's destructor to shut down.
    content->Start();
    EXPECT_NE(content->GetScreenMessages(), nullptr);
}
}
