// The animation manager's cache lookup as every tree node and script command does it: FindAnimation
// over 5,000 cached animations by names in mixed case (lower-cased for the key, looked up under
// the recursive cache lock, handed out as a counted safe pointer), beside a lookup of the same
// names in a std::map keyed by their precomputed lower-case forms, without lock or counting.
#include "animation/AnimationManager.h"
#include "animation/ModelAnimation.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "tests/support/AnimationTestFiles.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Times the same 1000 lookups twice, once through the animation manager and once in a std::map.
// One set, built on first use and shared by both benchmarks, registers the animations under
// mixed-case names and files the same pointers in the map under lower-case ones. It is fetched
// before the timed loops, so building it costs neither figure.
constexpr int CachedAnimations = 5000;
constexpr int LookupsPerRound = 1000;

// The letter comes from i % 26 and the three digits from the quotient, lowest digit first, so
// names stay unique for i below 26,000. 4999 gives H, 2, 9, 1: "Creature_Walk_H291.ANI", or
// "creature_walk_h291.ani" when mixed is false.
std::u16string CachedAnimationName(int i, bool mixed)
{
    std::u16string name = mixed ? u"Creature_Walk_" : u"creature_walk_";
    name += std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    name += static_cast<char16_t>(u'0' + (i / 26) % 10);
    name += static_cast<char16_t>(u'0' + (i / 260) % 10);
    name += static_cast<char16_t>(u'0' + (i / 2600) % 10);
    name += u".ANI";
    if (!mixed)
        for (char16_t& c : name)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
    return name;
}

struct CachedAnimationSet
{
    CachedAnimationSet() : bytes(QmTest::MakeAnimation(1.0f))
    {
        std::mt19937 random(169);
        std::uniform_int_distribution<int> pick(0, CachedAnimations - 1);
        Animation::AnimationManager& manager = Animation::GetAnimationManager();
        for (int i = 0; i < CachedAnimations; ++i)
        {
            held.emplace_back(new Animation::ModelAnimation(bytes, {}));
            manager.RegisterAnimation(held.back(), YDBase::YDString(CachedAnimationName(i, true).c_str()));
            plain.emplace(CachedAnimationName(i, false), held.back().Get());
        }
        for (int i = 0; i < LookupsPerRound; ++i)
        {
            // One pick feeds both lists, which keeps them in step; the fixed seed repeats the
            // picks in every run, and a name may come up twice.
            const int at = pick(random);
            mixedNames.emplace_back(CachedAnimationName(at, true).c_str());
            lowerNames.push_back(CachedAnimationName(at, false));
        }
    }
    ~CachedAnimationSet()
    {
        // Drops the set's own references first, then flushes the deferred queue, and purges the
        // caches last. From this line on the raw pointers in plain must not be followed.
        held.clear();
        Multithreading::DeferredReleaseQueue::Instance().Flush(true);
        Animation::GetAnimationManager().PurgeCaches();
    }

    std::vector<uint8_t> bytes;
    std::vector<Animation::AnimationManager::AnimationPointer> held;
    std::map<std::u16string, Animation::ModelAnimation*> plain;
    std::vector<YDBase::YDString> mixedNames;
    std::vector<std::u16string> lowerNames;
};

CachedAnimationSet& CachedSet()
{
    static CachedAnimationSet set;
    return set;
}

void BM_FindAnimation(benchmark::State& state)
{
    CachedAnimationSet& set = CachedSet();
    Animation::AnimationManager& manager = Animation::GetAnimationManager();
    for (auto _ : state)
    {
        for (const YDBase::YDString& name : set.mixedNames)
        {
            // The pointer dies at the end of each pass, so giving up its reference is timed along
            // with the lookup.
            Animation::AnimationManager::AnimationPointer found = manager.FindAnimation(name);
            benchmark::DoNotOptimize(found.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * LookupsPerRound);
}
BENCHMARK(BM_FindAnimation);

void BM_PlainMapBaseline(benchmark::State& state)
{
    CachedAnimationSet& set = CachedSet();
    for (auto _ : state)
    {
        for (const std::u16string& name : set.lowerNames)
        {
            const auto found = set.plain.find(name);
            benchmark::DoNotOptimize(found == set.plain.end() ? nullptr : found->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * LookupsPerRound);
}
BENCHMARK(BM_PlainMapBaseline);
}

int main(int argc, char** argv)
{
    // These strings repeat the names BENCHMARK registers, so renaming a benchmark means changing
    // them too.
    BenchSupport::PairReporter reporter({{"BM_FindAnimation", "BM_PlainMapBaseline"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
