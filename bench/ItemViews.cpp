// The inventory screen's view of a backpack of 500 items (singles, stacks and runs of one group, in
// subgroups with costs and names): a rebuild under each filter and under both sort orders, each
// beside the same rebuild over plain records of the same items (filter, fold runs of one group,
// sort), and the whole view beside a yardstick that copies a std::vector of 500 pointers and
// std::sorts it by one int key, in the same run. The table after the run gives each figure
// against its baseline.
//
// The "other" tab over backpacks of 250 to 2,000 items of the same mix: the table sets each size
// beside the rebuild at 250 items, to show how the rebuild grows with the items (8 times the items
// should cost at most 12 times as much: a sort's n log n and no more).

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "world/items/CCItem.h"
#include "world/items/FilteredGroupedItemView.h"
#include "world/items/ItemFilter.h"
#include "world/items/ItemLocation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int ItemCount = 500;

struct ViewBag final : ListItemLocation
{
    ~ViewBag() override = default;
};

// 500 items of 60 kinds: a third of them stacks, the rest singles that come in runs of one kind,
// spread over five subgroups with costs and names of their kind; some crafting materials and some
// items of a store visit.
struct Backpack
{
    explicit Backpack(int count = ItemCount)
    {
        CGameObjectArray::Create();
        bag = std::make_unique<ViewBag>();
        std::mt19937 random(11);
        for (int i = 0; i < count; ++i)
        {
            const int kind = static_cast<int>(random() % 60);
            std::u16string tag = kind % 7 == 0 ? u"mat_im_cft" : u"kind";
            tag += static_cast<char16_t>(u'A' + kind);
            auto item = std::make_unique<CCItem>(InvalidObjectId);
            item->SetTag(YDBase::YDString(tag.c_str()));
            const bool stack = kind % 3 == 0;
            item->SetMaxStackSize(stack ? 20 : 1);
            item->SetStackSize(stack ? 20 : 1);
            item->SetInventorySubgroup(kind % 5);
            item->SetCost(kind * 13 % 97);
            item->SetName(TlkString(tag.c_str() + 1));
            item->SetStoreFlag(kind % 11 == 0 ? 1u : 0u);
            bag->AddItem(std::move(item));
        }
    }
    ~Backpack()
    {
        bag.reset();
        CGameObjectArray::Destroy();
    }
    std::unique_ptr<ViewBag> bag;
};

void BM_RebuildUnderFilter(benchmark::State& state)
{
    Backpack backpack;
    FilteredGroupedItemView view(backpack.bag.get());
    view.SetFilterByKey(static_cast<int32_t>(state.range(0)));
    backpack.bag->SetSortMode(static_cast<int32_t>(state.range(1)));
    for (auto _ : state)
    {
        view.Rebuild();
        benchmark::DoNotOptimize(view.GetEntryCount());
    }
    state.counters["items"] = backpack.bag->GetItemCount();
    state.counters["rows"] = view.GetEntryCount();
}
// Filter keys 0 to 7 and 99 (none) under subgroup order (0), and name order (1) for everything.
BENCHMARK(BM_RebuildUnderFilter)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 99}, {0}})
    ->Args({99, 1});

void BM_OtherTabByItems(benchmark::State& state)
{
    Backpack backpack(static_cast<int>(state.range(0)));
    FilteredGroupedItemView view(backpack.bag.get());
    view.SetFilterByKey(ItemFilterKeyOther);
    for (auto _ : state)
    {
        view.Rebuild();
        benchmark::DoNotOptimize(view.GetEntryCount());
    }
    state.counters["rows"] = view.GetEntryCount();
}
BENCHMARK(BM_OtherTabByItems)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000);

// The same rebuild the plain way, over plain records of the same items in the same order: each
// record carries the filters that accept it (found once, outside the timing, as an item's category
// would be stored), its stacking group, subgroup, cost and name. The rebuild takes the accepted
// records, folds runs of one group into one row from the last item to the first, and sorts the
// rows by subgroup (a subgroup of its own before none, then the higher cost) or by name.
struct PlainItemRecord
{
    uint32_t acceptedBy = 0;
    int32_t group = 0;
    int32_t subgroup = 0;
    int32_t cost = 0;
    std::u16string name;
};

struct PlainItemRow
{
    const PlainItemRecord* item;
    int32_t groupSize;
};

struct PlainItemView
{
    explicit PlainItemView(const ViewBag& bag)
    {
        const std::unique_ptr<ItemFilter> filters[] = {
            std::make_unique<ItemFilterAll>(),         std::make_unique<ItemFilterWeapons>(),
            std::make_unique<ItemFilterArmour>(),      std::make_unique<ItemFilterAccessories>(),
            std::make_unique<ItemFilterOther>(),       std::make_unique<ItemFilterCrafting>(),
            std::make_unique<ItemFilterPlot>(),        std::make_unique<ItemFilterBuybackSellback>()};
        for (const CCItem* item : bag.GetItems())
        {
            PlainItemRecord record;
            for (uint32_t key = 0; key < ItemFilterKeyCount; ++key)
                record.acceptedBy |= filters[key]->Accepts(*item) ? 1u << key : 0u;
            record.group = item->GetStackingGroup();
            record.subgroup = item->GetInventorySubgroup();
            record.cost = item->GetCost();
            const YDBase::YDString& name = item->GetName().GetText();
            record.name.assign(name.c_str(), static_cast<size_t>(name.Length()));
            records.push_back(std::move(record));
        }
    }

    [[gnu::noinline]] size_t Rebuild(int32_t key, int32_t mode)
    {
        shown.clear();
        rows.clear();
        for (const PlainItemRecord& record : records)
            if (key >= static_cast<int32_t>(ItemFilterKeyCount) || (record.acceptedBy & (1u << key)) != 0)
                shown.push_back(&record);
        int32_t previousGroup = 0;
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        {
            const PlainItemRecord& record = **it;
            if (record.group != 0 && record.group == previousGroup && !rows.empty())
            {
                ++rows.back().groupSize;
                continue;
            }
            rows.push_back({&record, 1});
            previousGroup = record.group;
        }
        if (mode == 0)
            std::sort(rows.begin(), rows.end(), [](const PlainItemRow& a, const PlainItemRow& b) {
                if (a.item->subgroup != b.item->subgroup)
                    return a.item->subgroup == 0 || b.item->subgroup == 0 ? b.item->subgroup == 0
                                                                          : a.item->subgroup < b.item->subgroup;
                return a.item->cost > b.item->cost;
            });
        else
            std::sort(rows.begin(), rows.end(),
                      [](const PlainItemRow& a, const PlainItemRow& b) { return a.item->name < b.item->name; });
        return rows.size();
    }

    std::vector<PlainItemRecord> records;
    std::vector<const PlainItemRecord*> shown;
    std::vector<PlainItemRow> rows;
};

void BM_PlainRebuildUnderFilter(benchmark::State& state)
{
    Backpack backpack;
    PlainItemView view(*backpack.bag);
    const auto key = static_cast<int32_t>(state.range(0));
    const auto mode = static_cast<int32_t>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(view.Rebuild(key, mode));
    state.counters["rows"] = static_cast<double>(view.rows.size());
}
BENCHMARK(BM_PlainRebuildUnderFilter)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 99}, {0}})
    ->Args({99, 1});

// Kept as a yardstick of a rebuild's size: 500 pointers copied and sorted by one int key.
struct Keyed
{
    int32_t key;
};

void BM_CopyAndSort500Pointers(benchmark::State& state)
{
    std::mt19937 random(7);
    std::vector<Keyed> values(ItemCount);
    for (Keyed& value : values)
        value.key = static_cast<int32_t>(random() % 1000);
    std::vector<Keyed*> pointers;
    for (Keyed& value : values)
        pointers.push_back(&value);
    for (auto _ : state)
    {
        std::vector<Keyed*> copy = pointers;
        std::sort(copy.begin(), copy.end(), [](const Keyed* a, const Keyed* b) { return a->key < b->key; });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyAndSort500Pointers);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_RebuildUnderFilter/0/0", "BM_PlainRebuildUnderFilter/0/0"},
                                         {"BM_RebuildUnderFilter/1/0", "BM_PlainRebuildUnderFilter/1/0"},
                                         {"BM_RebuildUnderFilter/2/0", "BM_PlainRebuildUnderFilter/2/0"},
                                         {"BM_RebuildUnderFilter/3/0", "BM_PlainRebuildUnderFilter/3/0"},
                                         {"BM_RebuildUnderFilter/4/0", "BM_PlainRebuildUnderFilter/4/0"},
                                         {"BM_RebuildUnderFilter/5/0", "BM_PlainRebuildUnderFilter/5/0"},
                                         {"BM_RebuildUnderFilter/6/0", "BM_PlainRebuildUnderFilter/6/0"},
                                         {"BM_RebuildUnderFilter/7/0", "BM_PlainRebuildUnderFilter/7/0"},
                                         {"BM_RebuildUnderFilter/99/0", "BM_PlainRebuildUnderFilter/99/0"},
                                         {"BM_RebuildUnderFilter/99/1", "BM_PlainRebuildUnderFilter/99/1"},
                                         {"BM_RebuildUnderFilter/99/0", "BM_CopyAndSort500Pointers"},
                                         {"BM_OtherTabByItems/500", "BM_OtherTabByItems/250"},
                                         {"BM_OtherTabByItems/1000", "BM_OtherTabByItems/250"},
                                         {"BM_OtherTabByItems/2000", "BM_OtherTabByItems/250"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
