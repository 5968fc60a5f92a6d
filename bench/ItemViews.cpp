// The inventory screen's view of a backpack of 500 items (singles, stacks and runs of one group, in
// subgroups with costs and names): a rebuild under each filter and under both sort orders. The
// baseline, in the same run, copies a std::vector of 500 pointers and std::sorts it by one int
// key. The table after the run gives each figure against it.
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
    const char* base = "BM_CopyAndSort500Pointers";
    BenchSupport::PairReporter reporter({{"BM_RebuildUnderFilter/0/0", base},
                                         {"BM_RebuildUnderFilter/1/0", base},
                                         {"BM_RebuildUnderFilter/2/0", base},
                                         {"BM_RebuildUnderFilter/3/0", base},
                                         {"BM_RebuildUnderFilter/4/0", base},
                                         {"BM_RebuildUnderFilter/5/0", base},
                                         {"BM_RebuildUnderFilter/6/0", base},
                                         {"BM_RebuildUnderFilter/7/0", base},
                                         {"BM_RebuildUnderFilter/99/0", base},
                                         {"BM_RebuildUnderFilter/99/1", base},
                                         {"BM_OtherTabByItems/500", "BM_OtherTabByItems/250"},
                                         {"BM_OtherTabByItems/1000", "BM_OtherTabByItems/250"},
                                         {"BM_OtherTabByItems/2000", "BM_OtherTabByItems/250"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
