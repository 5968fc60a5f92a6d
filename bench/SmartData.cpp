// SmartData's hot paths against plain baselines measured in the same run: resolving a four-token
// path against a chain of std::unordered_map lookups on the same names; SetValue of an unchanged
// value on a watched attribute against a plain compare and store; and ticking clean token
// observers against a walk over a vector of the same size.
#include "FigureReporter.h"

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/TokenManager.h"
#include "messages/smartdata/TokenStringObserver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Both links of the path share one attribute: `child` is declared as Party and as Leader, so the
// same type serves as root, middle and leaf. The sixteen fillers give a lookup other names to tell
// apart.
class Node : public SmartData::SmartObject
{
public:
    Node()
    {
        DeclareAttribute(u"Party", child);
        DeclareAttribute(u"Leader", child);
        DeclareAttribute(u"Health", health);
        for (int i = 0; i < 16; ++i)
            DeclareAttribute(YDBase::YDString(u"Filler").ConcatInt(i), filler[i]);
    }
    SmartData::SmartObjectAttribute child{nullptr};
    SmartData::IntAttribute health{0};
    SmartData::IntAttribute filler[16];
};

// Links the nodes so that BenchRoot.Party.Leader.Health runs root, middle, leaf, then the leaf's
// `health`. The links and the registration take addresses of members, so a Tree must stay where it
// was built.
struct Tree
{
    Tree()
    {
        root.child.SetValue(&middle);
        middle.child.SetValue(&leaf);
        SmartData::TokenManager::GetInstance().RegisterRoot(u"BenchRoot", &root);
    }
    Node root, middle, leaf;
};

void BM_ResolvePath(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count: the tree is registered once here, and its root outlives each call.
    static Tree tree;
    // Parsed ahead of the loop, so the timing covers only the walk along the four tokens.
    const SmartData::ParsedTokenPath path(YDBase::YDString(u"BenchRoot.Party.Leader.Health"));
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(tokens.ResolveParsed(path));
}

void BM_ResolvePathFromText(benchmark::State& state)
{
    static Tree tree;
    const YDBase::YDString text(u"BenchRoot.Party.Leader.Health");
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // Takes the text itself on each pass, so whatever handling the string needs falls inside the
    // timing.
    for (auto _ : state)
        benchmark::DoNotOptimize(tokens.Resolve(text));
}

// The baseline: the same four names through nested standard maps keyed by string.
struct MapNode
{
    std::unordered_map<std::u16string, MapNode*> members;
    int value = 0;
};

void BM_UnorderedMapChain(benchmark::State& state)
{
    // `roots` plays the part of the manager's root table, which makes four finds per pass, one for
    // each token.
    MapNode roots, root, middle, leaf, health;
    roots.members[u"BenchRoot"] = &root;
    // Fillera to Fillerp go into three maps; with its one real member each then holds 17 names.
    for (MapNode* node : {&root, &middle, &leaf})
        for (int i = 0; i < 16; ++i)
            node->members[u"Filler" + std::u16string(1, char16_t(u'a' + i))] = &health;
    root.members[u"Party"] = &middle;
    middle.members[u"Leader"] = &leaf;
    leaf.members[u"Health"] = &health;
    // The keys are built once, so the loop pays for hashing and comparing but not for making
    // strings.
    const std::u16string names[] = {u"BenchRoot", u"Party", u"Leader", u"Health"};
    for (auto _ : state)
    {
        MapNode* current = &roots;
        for (const std::u16string& name : names)
        {
            auto found = current->members.find(name);
            current = found == current->members.end() ? nullptr : found->second;
            if (!current)
                break;
        }
        benchmark::DoNotOptimize(current);
    }
}

class Quiet : public Messages::Observer
{
public:
    void OnNotify(const Messages::Message&) override {}
};

void BM_SetValueUnchanged(benchmark::State& state)
{
    SmartData::IntAttribute value(5);
    // Declared after `value`, so the observers are destroyed before the attribute they watch.
    Quiet observers[8];
    for (Quiet& o : observers)
        o.Watch(value.GetObservable());
    int next = 5;
    for (auto _ : state)
    {
        // Hides from the compiler that `next` is still 5; the comparison with the stored 5 has to
        // be made on each pass.
        benchmark::DoNotOptimize(next);
        value.SetValue(next);
    }
    benchmark::DoNotOptimize(value.Value());
}

void BM_PlainCompareAndStore(benchmark::State& state)
{
    int stored = 5;
    int next = 5;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(next);
        if (stored != next)
            stored = next;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(stored);
}

constexpr int ObserverCount = 10000;

void BM_TickCleanObservers(benchmark::State& state)
{
    // Owns the observers through the whole loop. Their path starts at the root name that the
    // resolve benchmarks register on their first run.
    std::vector<std::unique_ptr<SmartData::TokenStringReplacer>> observers;
    observers.reserve(ObserverCount);
    for (int i = 0; i < ObserverCount; ++i)
        observers.push_back(std::make_unique<SmartData::TokenStringReplacer>(YDBase::YDString(u"BenchRoot.Party"), 0.0f));
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    for (auto _ : state)
        tokens.TickObservers(1.0f / 60.0f);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ObserverCount);
}

struct Flagged
{
    bool dirty = false;
};

void BM_VectorWalk(benchmark::State& state)
{
    std::vector<std::unique_ptr<Flagged>> items;
    // Each item is its own allocation, so the walk follows a pointer per element as it would for
    // separately allocated observers.
    for (int i = 0; i < ObserverCount; ++i)
        items.push_back(std::make_unique<Flagged>());
    for (auto _ : state)
    {
        for (size_t i = 0; i < items.size(); ++i)
        {
            Flagged* item = items[i].get();
            benchmark::DoNotOptimize(item);
            // `dirty` is never set here, so the branch is not taken; the cost is the load and the
            // test.
            if (item->dirty)
                item->dirty = false;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ObserverCount);
}
}

// By default cases run in the order registered, which puts each baseline ahead of what is measured
// against it.
BENCHMARK(BM_UnorderedMapChain);
BENCHMARK(BM_ResolvePath);
BENCHMARK(BM_ResolvePathFromText);
BENCHMARK(BM_PlainCompareAndStore);
BENCHMARK(BM_SetValueUnchanged);
BENCHMARK(BM_VectorWalk);
BENCHMARK(BM_TickCleanObservers);
int main(int argc, char** argv)
{
    // Each pair names the measured case, then its baseline. The strings must match the registered
    // function names, so rename both together.
    BenchSupport::PairReporter reporter({
        {"BM_ResolvePath", "BM_UnorderedMapChain"},
        {"BM_ResolvePathFromText", "BM_UnorderedMapChain"},
        {"BM_SetValueUnchanged", "BM_PlainCompareAndStore"},
        {"BM_TickCleanObservers", "BM_VectorWalk"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
