// The content manager's lists over an add-ins manager and an offer manager filled here: the entries
// and their numbers, the token paths the interface reads, the offer list kept in step with what is
// installed and downloading, the per-frame change marks, the install prompt, a clone and the
// shutdown; and the release dates in the player's date form (the clock is UTC here).

#include "messages/smartdata/NullAttribute.h"
#include "messages/smartdata/TokenManager.h"
#include "online/content/AddInsManager.h"
#include "online/content/ContentManager.h"
#include "online/content/OfferManager.h"
#include "online/content/ReleaseDate.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/online/content/ContentLayersSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptFolder.h"
#include "tools/fixtures/LocaleFormatTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ContentManagerTestLocal
{
using ContentTest::Narrow;
using ContentTest::Wide;
using YDBase::YDString;

// An offer or download names its content by uid, so a record whose uid equals an item's uid stands
// for that item being installed. Requirements are met in each record, which leaves the enabled
// flag as the state a test varies.
AddInRecord Record(const char16_t* uid, const char16_t* title, bool enabled)
{
    AddInRecord record;
    record.uid = YDString(uid);
    record.title = YDString(title);
    record.enabled = enabled;
    record.meetsRequirements = true;
    return record;
}

// Priority, price, presentation and type are all 1, so offers made here do not differ in rank and
// their place in the manager's list tells them apart. An empty item list gives an offer that has
// nothing to offer.
Offer MakeOffer(const char16_t* uid, const char16_t* title, const std::vector<const char16_t*>& items)
{
    Offer offer;
    offer.uid = YDString(uid);
    offer.title = YDString(title);
    offer.priority = offer.price = offer.presentation = offer.type = 1;
    for (const char16_t* item : items)
        offer.contentItems.push_back({YDString(item), 7});
    return offer;
}

class ContentManagerTest : public ::testing::Test
{
protected:
    // The sources are callbacks that read the fixture at the moment they are called. A test can
    // therefore change the add-ins, the offers, the mode or the saving flag after this point, and
    // the content manager sees the new state on its next refresh or prompt update.
    void SetUp() override
    {
        m_addIns = std::make_unique<AddInsManager>();
        m_offers = std::make_unique<OfferManager>();
        ContentManager::Sources sources;
        sources.addIns = [this] { return m_addIns.get(); };
        sources.offers = [this] { return m_offers.get(); };
        // Answering true reports the prompt as shown, and the count tells a test how often it was
        // asked for.
        sources.showInstallPrompt = [this] {
            ++prompts;
            return true;
        };
        sources.promptAllowed = [this] { return ContentManager::PromptAllowedIn(mode, savingEnabled); };
        m_content = std::make_unique<ContentManager>(sources);
    }
    // The content manager goes first because its callbacks reach into the offer manager. The
    // offers are unmounted while their manager still exists, so no layer of one test is left for
    // the next.
    void TearDown() override
    {
        m_content.reset();
        m_offers->UnmountAll();
    }
    // A miss can come back as a null pointer or as the shared null attribute. Both become
    // "<nothing>", which keeps a path that leads nowhere distinct from an attribute whose text is
    // empty.
    std::string Resolve(const char* path)
    {
        SmartData::IAttribute* found = SmartData::TokenManager::GetInstance().Resolve(Wide(path));
        return found && found != &SmartData::NullAttribute::Get() ? Narrow(found->ToString()) : "<nothing>";
    }

    QmTest::LogCapture m_log;
    std::unique_ptr<AddInsManager> m_addIns;
    std::unique_ptr<OfferManager> m_offers;
    std::unique_ptr<ContentManager> m_content;
    // Mode 0 with saving enabled is a state in which the prompt may show, so a test that wants it
    // held back has to change one of the two.
    int32_t mode = 0;
    bool savingEnabled = true;
    int32_t prompts = 0;
};

// The number counter is shared by all entry kinds and outlives a single test, so it is reset
// before the exact numbers 0, 1 and 2 can be expected. A download knows just its item's uid at
// first, which therefore serves as both name and title.
TEST_F(ContentManagerTest, EntriesAreNumberedAcrossTheKindsAndADownloadStartsWithPlaceholders)
{
    PRCContent::ResetUniqueIdCounter();
    PRCInstalledContent installed(Record(u"pack", u"The Pack", true));
    PRCDownloadingContent downloading(YDString(u"item_x"), 3, 40, 12);
    PRCOffer offer(MakeOffer(u"deal", u"A Deal", {}));
    EXPECT_EQ(installed.UniqueId.Value(), 0);
    EXPECT_EQ(downloading.UniqueId.Value(), 1);
    EXPECT_EQ(offer.UniqueId.Value(), 2);

    EXPECT_EQ(Narrow(downloading.Name.Value()), "item_x");
    EXPECT_EQ(Narrow(downloading.Title.Value()), "item_x");
    EXPECT_EQ(Narrow(downloading.Image.Value()), "Default_Missing");
    EXPECT_EQ(Narrow(downloading.Rating.Value()), "Rating Here");
    EXPECT_EQ(Narrow(downloading.FileSize.Value()), "File Size Here");
    EXPECT_EQ(downloading.DownloadFailCount.Value(), 0);
    EXPECT_EQ(downloading.InstallFailCount.Value(), 0);
    EXPECT_EQ(downloading.DirtyFlags.Value(), 3);
    EXPECT_EQ(downloading.QMDMRequestId.Value(), 12);
    EXPECT_TRUE(offer.PRCIDs.Value().IsEmpty());
    EXPECT_TRUE(offer.PreRequisiteTitles.Value().IsEmpty());
    // A copy is a whole entry of its own, number and all.
    std::unique_ptr<PRCDownloadingContent> copy(downloading.Clone());
    EXPECT_EQ(copy->UniqueId.Value(), 1);
    EXPECT_EQ(Narrow(copy->Rating.Value()), "Rating Here");
    // Three entries were constructed, so the next number is 3; had the clone drawn one, it would
    // be 4.
    EXPECT_EQ(PRCContent::PeekNextUniqueId(), 3) << "destroying or copying entries takes no number";
}

// Start both publishes the root object and fills the lists, since no refresh is called before the
// first lookups. The status count rises when the set of installed entries changes: 1 after the
// first fill, still 1 after the disabling, 2 after the removal.
TEST_F(ContentManagerTest, TheInterfaceReachesTheEntriesByTokenPathWhileStarted)
{
    m_addIns->GetInstalledAddIns().push_back(Record(u"pack", u"The Pack", true));
    m_content->Start();
    EXPECT_EQ(Resolve("ContentManager.PRCInstalledContentList.0.MicroContentID"), "The Pack");
    EXPECT_EQ(Resolve("ContentManager.PRCInstalledContentList.0.Name"), "The Pack");
    EXPECT_EQ(Resolve("ContentManager.PRCInstalledContentList.1.Name"), "<nothing>");
    ASSERT_NE(m_content->GetInstalledContent(0), nullptr);
    EXPECT_EQ(Narrow(m_content->GetInstalledContent(0)->addInId), "pack");
    EXPECT_EQ(m_content->GetInstalledContent(1), nullptr);
    // Minus one becomes 4294967295 as an unsigned index, so the range check must compare unsigned
    // values or reject it some other way before it touches the list.
    EXPECT_EQ(m_content->GetInstalledContent(static_cast<uint32_t>(-1)), nullptr);
    EXPECT_EQ(m_content->DirtyStatusCount.Value(), 1);

    // A disabled add-in changes its entry's status only.
    m_addIns->GetInstalledAddIns()[0].enabled = false;
    m_content->Refresh(false, false);
    EXPECT_EQ(Resolve("ContentManager.PRCInstalledContentList.0.Status"), "0");
    EXPECT_EQ(m_content->DirtyStatusCount.Value(), 1);
    m_addIns->GetInstalledAddIns().clear();
    m_content->Refresh(false, false);
    EXPECT_EQ(m_content->GetInstalledCount(), 0);
    EXPECT_EQ(m_content->DirtyStatusCount.Value(), 2);

    m_content->Shutdown();
    EXPECT_EQ(SmartData::TokenManager::GetInstance().GetRootObject(YDString(u"ContentManager")), nullptr);
}

// An offer is listed while at least one of its items is neither installed nor downloading. Here
// "deal" still has item_b, "empty" has no item at all and "owned" has its single item installed,
// so one entry of three remains.
TEST_F(ContentManagerTest, TheOfferListHoldsTheOffersWithSomethingLeftToOffer)
{
    m_addIns->GetInstalledAddIns().push_back(Record(u"item_a", u"A", false));
    m_offers->GetOffers().push_back(MakeOffer(u"deal", u"Deal", {u"item_a", u"item_b"}));
    m_offers->GetOffers().push_back(MakeOffer(u"empty", u"Nothing", {}));
    m_offers->GetOffers().push_back(MakeOffer(u"owned", u"Owned", {u"item_a"}));
    m_content->Refresh(true, true);
    ASSERT_EQ(m_content->GetOfferEntryCount(), 1) << "a disabled add-in still covers its item";
    EXPECT_EQ(Narrow(m_content->GetOfferEntry(0)->ID.Value()), "deal");
    EXPECT_EQ(m_content->DirtyOfferCount.Value(), 1);
    // A refresh that finds the same offers must not raise the count, or the interface would be
    // told of a change when there was none.
    m_content->Refresh(true, true);
    EXPECT_EQ(m_content->GetOfferEntryCount(), 1);
    EXPECT_EQ(m_content->DirtyOfferCount.Value(), 1);

    // Seen marks follow without counting.
    m_offers->GetOffers()[0].seen = true;
    m_content->Refresh(true, true);
    EXPECT_TRUE(m_content->GetOfferEntry(0)->DetailsViewed.Value());
    EXPECT_EQ(m_content->DirtyOfferCount.Value(), 1);

    // The other item starts downloading: the offer is complete.
    EXPECT_EQ(m_content->UpdateDownloadingContent(YDString(u"item_b"), 3, 10, 5, true, true), 0);
    // Now item_a is installed and item_b is downloading, so nothing is left of "deal". The update
    // itself brings the offer list up to date, without a refresh from the test.
    EXPECT_EQ(m_content->GetOfferEntryCount(), 0);
    EXPECT_EQ(m_content->DirtyOfferCount.Value(), 2);
    // The removed entry is retired instead of destroyed at once, because the interface may still
    // hold a pointer to it in this frame. Resetting the change marks ends the frame and frees it.
    EXPECT_EQ(m_content->GetRetiredCount(), 1u) << "the entry waits for the next frame";
    m_content->ResetDirtyFlags();
    EXPECT_EQ(m_content->GetRetiredCount(), 0u);

    // The download shows the details of the last offer that lists its item.
    m_offers->GetOffers().push_back(MakeOffer(u"later", u"Later Title", {u"item_c"}));
    m_offers->GetOffers().push_back(MakeOffer(u"latest", u"Latest Title", {u"item_c"}));
    const int32_t index = m_content->UpdateDownloadingContent(YDString(u"item_c"), 3, 0, 6, true, true);
    EXPECT_EQ(Narrow(m_content->GetDownloadingEntry(index)->Title.Value()), "Latest Title");
    // A second update for the same uid finds the existing entry and answers its index again; it
    // does not add another download.
    EXPECT_EQ(m_content->UpdateDownloadingContent(YDString(u"item_c"), 2, 100, 6, true, false), index);
    EXPECT_EQ(m_content->GetDownloadingEntry(index)->DownloadPercent.Value(), 100);

    // An offer gone from the offer manager takes its entry along.
    m_offers->GetOffers().clear();
    m_content->Refresh(true, true);
    EXPECT_EQ(m_content->GetOfferEntryCount(), 0);
}

// Marks passed to an update stay on the entry until the next reset, so after the reset "old"
// carries the 2 of its later update and no longer the 3 it began with.
TEST_F(ContentManagerTest, ChangeMarksLastAFrameAndThePromptWaitsForTheGame)
{
    m_content->UpdateDownloadingContent(YDString(u"old"), 3, 0, 1, true, false);
    m_content->ResetDirtyFlags();
    EXPECT_EQ(m_content->GetDownloadingEntry(0)->DirtyFlags.Value(), 0);
    m_content->UpdateDownloadingContent(YDString(u"old"), 2, 100, 1, true, false);
    m_content->UpdateDownloadingContent(YDString(u"new"), 3, 0, 2, true, false);
    EXPECT_EQ(m_content->GetDownloadingEntry(0)->DirtyFlags.Value(), 2);
    EXPECT_EQ(m_content->GetDownloadingEntry(1)->DirtyFlags.Value(), 3);

    // Failures of unknown content answer 0; a removal of unknown content is told all the same.
    EXPECT_EQ(m_content->AddInstallFailure(YDString(u"nobody")), 0);
    EXPECT_EQ(m_content->AddDownloadFailure(YDString(u"old")), 1);
    EXPECT_EQ(m_content->AddDownloadFailure(YDString(u"old")), 2);
    // The count is compared with its value just before the call, since the earlier updates may
    // have moved it too.
    const int32_t progress = m_content->DirtyProgressCount.Value();
    m_content->RemoveDownloadingContent(YDString(u"nobody"));
    EXPECT_EQ(m_content->DirtyProgressCount.Value(), progress + 1);
    EXPECT_EQ(m_content->GetDownloadingCount(), 2);

    m_content->SetInstallPromptPending(true);
    // A conversation, no mode controller, and the explore mode while saving is off all wait.
    const std::pair<int32_t, bool> waiting[] = {{4, true}, {-1, true}, {8, true}, {0, false}, {3, false}};
    // The pending flag must survive each refused attempt, otherwise a prompt asked for at a bad
    // moment would be lost.
    for (const auto& [gameMode, saving] : waiting)
    {
        mode = gameMode;
        savingEnabled = saving;
        m_content->UpdateInstallPrompt();
    }
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(m_content->IsInstallPromptPending());
    mode = 0;
    savingEnabled = true;
    m_content->UpdateInstallPrompt();
    // The second call finds the pending flag already cleared by the first, so the prompt is shown
    // once and not in each frame.
    m_content->UpdateInstallPrompt();
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(m_content->IsInstallPromptPending());
}

// The clone is destroyed at the end of the inner block while the original is still published, so
// the lookup after it also proves that destroying a clone does not withdraw the original's root.
TEST_F(ContentManagerTest, AClonesEntriesAreItsOwnAndTheShutdownLeavesNothingToReach)
{
    m_addIns->GetInstalledAddIns().push_back(Record(u"pack", u"The Pack", true));
    m_offers->GetOffers().push_back(MakeOffer(u"deal", u"Deal", {u"item_b"}));
    m_content->Start();
    m_content->UpdateDownloadingContent(YDString(u"item_z"), 3, 0, 1, true, true);
    {
        std::unique_ptr<ContentManager> copy(m_content->Clone());
        ASSERT_EQ(copy->GetInstalledCount(), 1);
        EXPECT_NE(copy->GetInstalledEntry(0), m_content->GetInstalledEntry(0));
        EXPECT_EQ(Narrow(copy->GetOfferEntry(0)->ID.Value()), "deal");
        EXPECT_EQ(copy->GetDownloadingCount(), 1);
    }
    EXPECT_EQ(Resolve("ContentManager.PRCInstalledContentList.0.Name"), "The Pack") << "the clone is not published";
    // A path resolved before the shutdown; after it the name reaches nothing.
    SmartData::IAttribute* held = SmartData::TokenManager::GetInstance().Resolve(YDString(u"ContentManager.DirtyStatusCount"));
    // This pointer is compared with null and not used again, because the attribute belongs to the
    // manager that is about to go.
    ASSERT_NE(held, nullptr);
    m_content->Shutdown();
    EXPECT_EQ(Resolve("ContentManager.PRCInstalledContentList.0.Name"), "<nothing>");
    EXPECT_EQ(m_content->GetInstalledCount(), 0);
    m_content.reset();
    EXPECT_EQ(Resolve("ContentManager.DirtyStatusCount"), "<nothing>");
}

// The en-us date form "[MM]/[dd]/[yyyy]" of the locale format table.
class ReleaseDates : public ::testing::Test
{
protected:
    static void NoPause(uint32_t) {}
    void SetUp() override
    {
        // The pause function is process-wide, so the replacement that returns at once is put back
        // to null in the teardown.
        C2DAManager::SetSleepFunction(&NoPause);
        using namespace GdaTest;
        Fixtures::LocaleFormatTable table;
        table.columns = {GUI::LocaleColumn::DatePatternA};
        table.rows = {{u"en-us", u"[MM]/[dd]/[yyyy]"}};
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        // The master table leads from the table's ID to a worksheet name, and the file added below
        // must carry that same name or the lookup finds no table. Both files have to be in the
        // folder before the tables are loaded.
        master.rows = {{I(GUI::LocaleFormatTableId), S(u"releasedates")}};
        m_folder.Add("m2da_base.gda", AsString(Write(master)));
        m_folder.Add("releasedates.gda", AsString(Fixtures::WriteLocaleFormatTable(table)));
        m_rules.LoadTables();
        CRules::SetInstance(&m_rules);
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture and has to be cleared before that
        // member is destroyed.
        CRules::SetInstance(nullptr);
        C2DAManager::SetSleepFunction(nullptr);
    }
    QmTest::ScriptFolder m_folder;
    CRules m_rules;
};

TEST_F(ReleaseDates, DayFirstDatesTakeTheLocalesFormAndOthersStay)
{
    // The timestamp is midnight UTC on 3 November 2009. Checking it first shows that the table was
    // loaded, so a failure further down lies in the parsing of the date text.
    YDString expected;
    ASSERT_TRUE(GUI::FormatLocaleDateA(1257206400, expected));
    EXPECT_EQ(Narrow(expected), "11/03/2009");
    // Days and months out of range roll over: day 31 of February 2009, which has 28 days, is 3
    // March, and day 0 of month 13 is the day before 1 January 2010. Text without three parts
    // split by slashes stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"3/11/2009", "11/03/2009"}, {"31/2/2009", "03/03/2009"}, {"0/13/2009", "12/31/2009"},
        {"2009-11-03", "2009-11-03"}, {"", ""}, {"3/11", "3/11"},
    };
    for (const auto& [text, formatted] : cases)
    {
        YDString date = Wide(text);
        FormatReleaseDate(date);
        EXPECT_EQ(Narrow(date), formatted) << text;
    }
}
}
