// A backpack of 500 mixed items on the paths that walk it: an add of a stack that merges into the
// stack of its kind at the end of the walk (the item is made and, merged, deleted in each step),
// and a by-tag removal of one unit from that stack (split off and deleted). The baseline, in the
// same run, copies a std::vector of 500 pointers and std::sorts it by one int key. The table after
// the run gives each figure against it.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "world/items/CCItem.h"
#include "world/items/ItemLocation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int ItemCount = 500;

struct BenchBag final : ListItemLocation
{
    ~BenchBag() override = default;
};

std::unique_ptr<CCItem> MakeItem(const std::u16string& tag, int32_t stack, int32_t maximum)
{
    auto item = std::make_unique<CCItem>(InvalidObjectId);
    item->SetTag(YDBase::YDString(tag.c_str()));
    item->SetMaxStackSize(maximum);
    item->SetStackSize(stack);
    return item;
}

// 499 items of 50 kinds, singles and small full stacks, and one large stack of arrows last.
struct Backpack
{
    Backpack()
    {
        CGameObjectArray::Create();
        bag = std::make_unique<BenchBag>();
        for (int i = 0; i < ItemCount - 1; ++i)
        {
            ItemLocationDescriptor end;
            end.index = i;
            const std::u16string tag = u"kind" + std::u16string(1, static_cast<char16_t>(u'A' + i % 50));
            // Full stacks and singles: nothing before the arrows takes another unit.
            bag->AddItemAt(MakeItem(tag, i % 3 == 0 ? 5 : 1, i % 3 == 0 ? 5 : 1), end);
        }
        bag->AddItem(MakeItem(u"arrow", 1000000000, std::numeric_limits<int32_t>::max()));
    }
    ~Backpack()
    {
        bag.reset();
        CGameObjectArray::Destroy();
    }
    std::unique_ptr<BenchBag> bag;
};

void BM_AddItemMergingAtTheEnd(benchmark::State& state)
{
    Backpack backpack;
    for (auto _ : state)
    {
        ItemTransferResult result = backpack.bag->AddItem(MakeItem(u"arrow", 1, std::numeric_limits<int32_t>::max()));
        benchmark::DoNotOptimize(result.IsMerged());
    }
    state.counters["items"] = backpack.bag->GetItemCount();
}
BENCHMARK(BM_AddItemMergingAtTheEnd);

void BM_RemoveItemsByTag(benchmark::State& state)
{
    Backpack backpack;
    const YDBase::YDString arrow(u"arrow");
    for (auto _ : state)
    {
        ItemTransferResult result = backpack.bag->RemoveItemsByTag(arrow, 1);
        benchmark::DoNotOptimize(result.GetCount());
    }
    state.counters["items"] = backpack.bag->GetItemCount();
}
BENCHMARK(BM_RemoveItemsByTag);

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
    BenchSupport::PairReporter reporter({{"BM_AddItemMergingAtTheEnd", "BM_CopyAndSort500Pointers"},
                                         {"BM_RemoveItemsByTag", "BM_CopyAndSort500Pointers"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
