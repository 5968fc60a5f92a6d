// The offers as the online facade drives them, over the recording framework: made at Start through
// the factory, reloaded, reported when new after an install ("POAR" and a content refresh), alerted
// once in the first explore frame with a party ("PNOT"), and their seen marks kept in the player
// profile across runs. The offer folders are real folders and their layers go to the real resource
// manager.

#include "online/content/OfferManager.h"

#include "tests/online/content/ContentLayersSupport.h"
#include "tests/online/features/OnlineFeaturesHarness.h"

#include <filesystem>
#include <string>
#include <vector>

namespace OfferFacadeTestLocal
{
using ContentTest::Narrow;
using ContentTest::Wide;
using YDBase::YDString;

constexpr uint32_t kNewOffer = 0x504F4152u;    // "POAR"
constexpr uint32_t kOfferAlert = 0x504E4F54u;  // "PNOT"
constexpr int32_t kOffersAlertKind = 9;

// Each refresh is kept as two digits, the update flag and then the rebuild flag, so "11" means
// both were set.
struct RecordingContent final : Ydrin::IContentManager
{
    void Refresh(bool updateOffers, bool rebuildOffers) override
    {
        refreshes.push_back(std::string(updateOffers ? "1" : "0") + (rebuildOffers ? "1" : "0"));
    }
    std::vector<std::string> refreshes;
};

class OfferFacadeTest : public OnlineTest::OnlineFeaturesTest
{
protected:
    // The base setup comes first because it provides the folder and options used here. The
    // categories must exist before a facade starts, since offer layers are named through them, as
    // in "OFFERS:old_pack\core\override\".
    void SetUp() override
    {
        OnlineFeaturesTest::SetUp();
        options.flags[u"EnableOnlineTelemetry"] = true;
        ContentTest::SetFolderCategory(u"OFFERS", folder / "Offers/");
        ContentTest::SetFolderCategory(u"BUILD_OFFERS", folder / "Program/Offers/");
        ContentTest::RegisterContentCategories();
    }
    // The facade goes first so that it can take down its own layers. Whatever is left is removed
    // from the resource manager, which is shared by the whole process; each successful removal
    // also erases one record, and that ends the loop.
    void TearDown() override
    {
        online.reset();
        while (!layers.layers.empty())
            layers.RemoveSource(Wide(layers.layers.back().path));
        OnlineFeaturesTest::TearDown();
        for (const char16_t* name : {u"OFFERS", u"BUILD_OFFERS"})
            YDBase::GetPathCategories()->Remove(YDString(name));
    }
    // Priorities follow the order of the uids, so the first gets 1 and the second 2. The uids go
    // into the XML unescaped and must not contain quotes, ampersands or angle brackets.
    void WriteOffers(const std::vector<std::string>& uids)
    {
        std::string items;
        int priority = 1;
        for (const std::string& uid : uids)
            items += "<OfferItem UID=\"" + uid + "\" Priority=\"" + std::to_string(priority++) +
                     "\" Presentation=\"1\"><Type>1</Type><Price>5</Price></OfferItem>\n";
        folder.Write("offers.xml", "<OfferList>\n" + items + "</OfferList>\n");
    }
    // The facade with the offer manager, connected and with the account's services ready.
    OfferManager& Online()
    {
        // The factory has to be set before Start, which is when the manager is made. The facade
        // owns the manager and the fixture keeps a plain pointer, valid until the shutdown and
        // replaced by the next call. The party flag is read on each query, so a test can change it
        // later.
        OnlineFeatures& features = Make();
        features.SetOfferManagerFactory([this] {
            auto made = std::make_unique<OfferManager>(OfferManager::Environment{[this] { return party; }});
            offers = made.get();
            return made;
        });
        features.Start(YDString(u"en-us"));
        fake->Fire([](IOnlineFrameworkListener& l) {
            l.OnConnected();
            l.OnServicesReady();
        });
        features.Update();
        return *offers;
    }

    // These two are declared ahead of the scoped services that hold their addresses, so they are
    // destroyed after them.
    ContentTest::ForwardedLayers layers;
    RecordingContent content;
    QmTest::ScopedAppService<Ydrin::IResourceService> resourcesService{&Ydrin::AppServices::resources, &layers};
    QmTest::ScopedAppService<Ydrin::IContentManager> contentService{&Ydrin::AppServices::contentManager, &content};
    OfferManager* offers = nullptr;
    bool party = false;
};

// The snapshot is what makes "new_pack" new: it must be taken before the list is rewritten and
// reloaded. The report and the alert are separate steps, the first made in the next update in
// whatever mode, the second held until mode 0 and a party come together.
TEST_F(OfferFacadeTest, AnOfferNewSinceTheSnapshotIsReportedAndAlertedOnceInTheFirstExploreFrameWithAParty)
{
    WriteOffers({"old_pack"});
    OfferManager& manager = Online();
    QmTest::ScopedAppService<Ydrin::IOnlineFeatures> onlineService{&Ydrin::AppServices::online, online.get()};
    EXPECT_EQ(online->GetOfferCount(), 1);
    manager.SetSeen(YDString(u"old_pack"), true);

    // The download manager's install: a snapshot, the new content, the refresh, the mark.
    manager.SnapshotOffers();
    WriteOffers({"old_pack", "new_pack"});
    folder.Write("Offers/old_pack/core/override/late.txt", "installed after the first load");
    ASSERT_TRUE(online->ReloadOffers());
    EXPECT_EQ(online->GetOfferCount(), 2);
    EXPECT_FALSE(manager.GetOffers()[0].seen) << "a reload starts every offer unseen";
    EXPECT_EQ(layers.Of("OFFERS:old_pack\\core\\override\\").size(), 1u) << "the folder that came is a layer";
    manager.SetOffersChanged();

    game.mode = 8;
    online->Update();
    EXPECT_EQ(fake->TelemetryTexts(kNewOffer), (std::vector<std::string>{"new_pack"}));
    // The report comes with a single full refresh, so the content lists pick up the new offer
    // without a further call.
    EXPECT_EQ(content.refreshes, (std::vector<std::string>{"11"}));
    EXPECT_TRUE(gui.alerts.empty()) << "the main menu shows no alert";
    game.mode = 0;
    online->Update();
    EXPECT_TRUE(gui.alerts.empty()) << "nor an explore frame without a party";
    party = true;
    online->Update();
    // The extra update shows that the alert is spent after one showing.
    online->Update();
    EXPECT_EQ(gui.alerts, (std::vector<int32_t>{kOffersAlertKind}));
    EXPECT_EQ(fake->TelemetryTexts(kOfferAlert), (std::vector<std::string>{"offer"}));
    EXPECT_EQ(fake->TelemetryTexts(kNewOffer).size(), 1u);

    // The shutdown takes the layers down before the manager goes.
    online->Shutdown();
    EXPECT_EQ(online->GetOfferCount(), 0);
    EXPECT_TRUE(layers.Of("OFFERS:old_pack\\core").empty());
}

// Marks are matched by uid and not by position: "seen_pack" is stored at index 0 and loaded at
// index 1 in the second run, while "other_pack", now at index 0, stays unseen.
TEST_F(OfferFacadeTest, TheProfileKeepsEachOffersSeenMarkAndAnUnknownEntry)
{
    WriteOffers({"seen_pack", "fresh_pack"});
    Online();
    offers->SetSeen(YDString(u"seen_pack"), true);
    ASSERT_TRUE(online->SaveProfile());
    ASSERT_NE(online->GetProfile(), nullptr);
    // This refers to the profile's own list, so it is read before the shutdown and not after.
    const std::vector<PlayerProfile::Offer>& stored = online->GetProfile()->offers;
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(Narrow(stored[0].uid), "seen_pack");
    EXPECT_TRUE(stored[0].seen);
    EXPECT_FALSE(stored[1].seen);
    online->Shutdown();

    // The next run lists another offer first and no longer "fresh_pack": its entry stays.
    WriteOffers({"other_pack", "seen_pack"});
    Online();
    EXPECT_EQ(Narrow(offers->GetOffers()[1].uid), "seen_pack");
    EXPECT_TRUE(offers->GetOffers()[1].seen);
    EXPECT_FALSE(offers->GetOffers()[0].seen);
    ASSERT_TRUE(online->SaveProfile());
    std::vector<std::string> uids;
    for (const PlayerProfile::Offer& entry : online->GetProfile()->offers)
        uids.push_back(Narrow(entry.uid));
    // Saving writes the loaded offers first, in their current order, and then the stored entries
    // that no loaded offer matches. An offer that comes back later thus still has its mark.
    EXPECT_EQ(uids, (std::vector<std::string>{"other_pack", "seen_pack", "fresh_pack"}));
}

TEST_F(OfferFacadeTest, TheOffersTakeTheNewsletterRepliesAndTheFacadeAnswersWithoutAnOfferManager)
{
    WriteOffers({"pack"});
    Online();
    online->GetPendingReplies().push_back(HttpResponse{25, 200, YDString(u"ok")});
    online->GetPendingReplies().push_back(HttpResponse{11, 200, YDString(u"<x/>")});
    // The offer manager works on a copy here, taking out the reply of kind 25 and leaving kind 11
    // for another reader.
    std::vector<HttpResponse> replies = online->GetPendingReplies();
    offers->HandleReplies(replies);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].kind, 11);
    online->Shutdown();
    // After the shutdown the facade must answer with null, false or 0 instead of reaching for the
    // manager that is gone.
    EXPECT_EQ(online->GetOfferManager(), nullptr);
    EXPECT_FALSE(online->ReloadOffers());
    EXPECT_EQ(online->SetOfferModuleLayers(YDString(u"single player"), true), 0);
}
}
