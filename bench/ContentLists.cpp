// The content manager's per-frame cost beside its baseline in the same run: 300 add-in records,
// 150 offers with four content items each and 30 downloading entries, the interface watching every
// one of the 480 entries. One progress report (ContentManager::UpdateDownloadingContent with its
// refresh: the installed list rebuilt, the offer list brought in step) followed by the next frame's
// ResetDirtyFlags, against the same covered and needed answers computed over hashed sets of the
// add-in and download ids with no entries and no notifications. Every offer keeps two items that
// nothing covers, so the offer list holds all 150 and no entry is made or destroyed in the loop.
// The table after the run gives the ratio.
#include "bench/FigureReporter.h"
#include "messages/core/Observer.h"
#include "online/content/AddInsManager.h"
#include "online/content/ContentManager.h"
#include "online/content/OfferManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
constexpr int ContentBenchAddIns = 300;
constexpr int ContentBenchOffers = 150;
constexpr int ContentBenchItems = 4;
constexpr int ContentBenchDownloads = 30;

YDBase::YDString ContentBenchId(const std::string& text)
{
    return YDBase::YDString(text.c_str());
}

// Item 0 of the first offers is downloading, item 1 of the first 150 add-ins is installed.
std::string ContentBenchItem(int offer, int item)
{
    return "offer_" + std::to_string(offer) + "_item_" + std::to_string(item);
}

struct ContentBenchWatcher final : Messages::Observer
{
    int64_t heard = 0;
    void OnNotify(const Messages::Message&) override { ++heard; }
};

struct ContentBenchSetUp
{
    AddInsManager addIns;
    OfferManager offers;
    std::unique_ptr<ContentManager> content;
    std::vector<std::unique_ptr<ContentBenchWatcher>> watchers;

    ContentBenchSetUp()
    {
        for (int i = 0; i < ContentBenchAddIns; ++i)
        {
            AddInRecord record;
            record.uid = ContentBenchId(i < ContentBenchOffers ? ContentBenchItem(i, 1) : "addin_" + std::to_string(i));
            record.title = ContentBenchId("Add-in " + std::to_string(i));
            record.enabled = i % 3 != 0;
            addIns.GetInstalledAddIns().push_back(record);
        }
        for (int i = 0; i < ContentBenchOffers; ++i)
        {
            Offer offer;
            offer.uid = ContentBenchId("offer_" + std::to_string(i));
            offer.title = ContentBenchId("Offer " + std::to_string(i));
            for (int item = 0; item < ContentBenchItems; ++item)
                offer.contentItems.push_back({ContentBenchId(ContentBenchItem(i, item)), i * ContentBenchItems + item});
            offers.GetOffers().push_back(offer);
        }
        ContentManager::Sources sources;
        sources.addIns = [this] { return &addIns; };
        sources.offers = [this] { return &offers; };
        content = std::make_unique<ContentManager>(std::move(sources));
        content->Refresh(true, true);
        for (int i = 0; i < ContentBenchDownloads; ++i)
            content->UpdateDownloadingContent(ContentBenchId(ContentBenchItem(i, 0)), 3, 0, i, true, true);
        content->ResetDirtyFlags();
        const auto watch = [this](PRCContent* entry) {
            watchers.push_back(std::make_unique<ContentBenchWatcher>());
            watchers.back()->Watch(&entry->DirtyFlags);
        };
        for (int i = 0; i < content->GetInstalledCount(); ++i)
            watch(content->GetInstalledEntry(i));
        for (int i = 0; i < content->GetOfferEntryCount(); ++i)
            watch(content->GetOfferEntry(i));
        for (int i = 0; i < content->GetDownloadingCount(); ++i)
            watch(content->GetDownloadingEntry(i));
    }
};

ContentBenchSetUp& ContentBenchData()
{
    static ContentBenchSetUp data;
    return data;
}

void BM_ProgressReportAndFrameReset(benchmark::State& state)
{
    ContentBenchSetUp& data = ContentBenchData();
    if (data.watchers.size() != ContentBenchAddIns + ContentBenchOffers + ContentBenchDownloads)
    {
        state.SkipWithError("the lists do not hold the 480 entries");
        return;
    }
    const YDBase::YDString reported = ContentBenchId(ContentBenchItem(ContentBenchDownloads / 2, 0));
    int32_t percent = 0;
    for (auto _ : state)
    {
        percent = (percent + 1) % 100;
        benchmark::DoNotOptimize(data.content->UpdateDownloadingContent(reported, 3, percent, 15, true, true));
        data.content->ResetDirtyFlags();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The answers the report's refresh needs: which add-ins are listed and which offers are needed.
void BM_HashedCoveredAndNeeded(benchmark::State& state)
{
    ContentBenchSetUp& data = ContentBenchData();
    std::vector<std::u16string> downloads;
    for (int i = 0; i < ContentBenchDownloads; ++i)
        downloads.push_back(data.content->GetDownloadingEntry(i)->Name.Value().c_str());
    for (auto _ : state)
    {
        std::unordered_set<std::u16string> installed;
        for (const AddInRecord& record : data.addIns.GetInstalledAddIns())
            installed.insert(record.uid.c_str());
        const std::unordered_set<std::u16string> downloading(downloads.begin(), downloads.end());
        int needed = 0;
        for (const Offer& offer : data.offers.GetOffers())
        {
            for (const OfferPRCItem& item : offer.contentItems)
            {
                const std::u16string id = item.microContentID.c_str();
                if (!downloading.count(id) && !installed.count(id))
                {
                    ++needed;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(needed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
}

BENCHMARK(BM_HashedCoveredAndNeeded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressReportAndFrameReset)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ProgressReportAndFrameReset", "BM_HashedCoveredAndNeeded"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
