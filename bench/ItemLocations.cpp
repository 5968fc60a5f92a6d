// A backpack of 500 mixed items on the paths that walk it: an add of a stack that merges into the
// stack of its kind at the end of the walk (the item is made and, merged, deleted in each step),
// and a by-tag removal of one unit from that stack (split off and deleted). The baselines, in the
// same run: the same add and removal over plain item records in a std::vector (a floor: its record
// is one allocation, where an item is a game object); the same walks over plain records that do
// what making a game object does, the plain way (the fair pair: each new record registered by a
// new id in a std::unordered_map, and its 29 published fields entered by their names' hashes in a
// std::unordered_map of its own, both undone when it is deleted); and a yardstick that copies a
// std::vector of 500 pointers and std::sorts it by one int key. The table after the run gives each
// figure against them.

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
#include <type_traits>
#include <unordered_map>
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

// The same backpack the plain way: plain item records owned by a std::vector in the same order,
// a stack merged by walking for the first record of its tag with room, and a unit removed by
// walking for the tag and splitting one unit off into a record of its own, which is deleted.
struct PlainItem
{
    std::u16string tag;
    int32_t stack;
    int32_t maximum;
};

// The plain records as game objects: a registry of live records by id, and each record's table
// of its published fields by the hashes of their names (an item publishes 29).
constexpr int PublishedFields = 29;

struct RegisteredItem : PlainItem
{
    using Registry = std::unordered_map<uint32_t, RegisteredItem*>;
    RegisteredItem(Registry& registry, uint32_t& nextId, PlainItem values) : PlainItem(std::move(values)), registry(registry)
    {
        id = ++nextId;
        registry.emplace(id, this);
        for (int i = 0; i < PublishedFields; ++i)
            fields.emplace(0x9E3779B9u * static_cast<uint32_t>(i + 1), &stack);
    }
    ~RegisteredItem() { registry.erase(id); }
    Registry& registry;
    uint32_t id = 0;
    std::unordered_map<uint32_t, void*> fields;
};

// The backpack of either kind of record.
template <class Record>
struct PlainBackpack
{
    PlainBackpack()
    {
        for (int i = 0; i < ItemCount - 1; ++i)
        {
            const std::u16string tag = u"kind" + std::u16string(1, static_cast<char16_t>(u'A' + i % 50));
            items.push_back(Make(PlainItem{tag, i % 3 == 0 ? 5 : 1, i % 3 == 0 ? 5 : 1}));
        }
        items.push_back(Make(PlainItem{u"arrow", 1000000000, std::numeric_limits<int32_t>::max()}));
    }
    std::unique_ptr<Record> Make(PlainItem values)
    {
        if constexpr (std::is_same_v<Record, PlainItem>)
            return std::make_unique<PlainItem>(std::move(values));
        else
            return std::make_unique<Record>(registry, nextId, std::move(values));
    }
    // True when the item merged into a stack (and was deleted); else it is kept at the end.
    [[gnu::noinline]] bool Add(std::unique_ptr<Record> item)
    {
        for (const std::unique_ptr<Record>& held : items)
        {
            if (held->tag == item->tag && held->maximum - held->stack >= item->stack)
            {
                held->stack += item->stack;
                return true;
            }
        }
        items.push_back(std::move(item));
        return false;
    }
    [[gnu::noinline]] int32_t RemoveByTag(const std::u16string& tag, int32_t count)
    {
        for (size_t i = 0; i < items.size(); ++i)
        {
            Record& held = *items[i];
            if (held.tag != tag)
                continue;
            if (held.stack > count)
            {
                std::unique_ptr<Record> split = Make(PlainItem{held.tag, count, held.maximum});
                held.stack -= count;
                benchmark::DoNotOptimize(split.get());
                return split->stack;
            }
            const int32_t taken = held.stack;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            return taken;
        }
        return 0;
    }
    RegisteredItem::Registry registry;
    uint32_t nextId = 0;
    std::vector<std::unique_ptr<Record>> items;
};

template <class Record>
void PlainAddMergingAtTheEnd(benchmark::State& state)
{
    PlainBackpack<Record> backpack;
    for (auto _ : state)
        benchmark::DoNotOptimize(backpack.Add(backpack.Make(PlainItem{u"arrow", 1, std::numeric_limits<int32_t>::max()})));
    state.counters["items"] = static_cast<double>(backpack.items.size());
}

template <class Record>
void PlainRemoveByTag(benchmark::State& state)
{
    PlainBackpack<Record> backpack;
    const std::u16string arrow = u"arrow";
    for (auto _ : state)
        benchmark::DoNotOptimize(backpack.RemoveByTag(arrow, 1));
    state.counters["items"] = static_cast<double>(backpack.items.size());
}

void BM_PlainAddMergingAtTheEnd(benchmark::State& state)
{
    PlainAddMergingAtTheEnd<PlainItem>(state);
}
BENCHMARK(BM_PlainAddMergingAtTheEnd);

void BM_PlainRemoveByTag(benchmark::State& state)
{
    PlainRemoveByTag<PlainItem>(state);
}
BENCHMARK(BM_PlainRemoveByTag);

void BM_PlainRegisteredAddMergingAtTheEnd(benchmark::State& state)
{
    PlainAddMergingAtTheEnd<RegisteredItem>(state);
}
BENCHMARK(BM_PlainRegisteredAddMergingAtTheEnd);

void BM_PlainRegisteredRemoveByTag(benchmark::State& state)
{
    PlainRemoveByTag<RegisteredItem>(state);
}
BENCHMARK(BM_PlainRegisteredRemoveByTag);

// Kept as a yardstick of a walk's size: 500 pointers copied and sorted by one int key.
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
    BenchSupport::PairReporter reporter({{"BM_AddItemMergingAtTheEnd", "BM_PlainRegisteredAddMergingAtTheEnd"},
                                         {"BM_RemoveItemsByTag", "BM_PlainRegisteredRemoveByTag"},
                                         {"BM_AddItemMergingAtTheEnd", "BM_PlainAddMergingAtTheEnd"},
                                         {"BM_RemoveItemsByTag", "BM_PlainRemoveByTag"},
                                         {"BM_AddItemMergingAtTheEnd", "BM_CopyAndSort500Pointers"},
                                         {"BM_RemoveItemsByTag", "BM_CopyAndSort500Pointers"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
