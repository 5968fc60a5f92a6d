// The module's tag index against a std::multimap of the same tags: 100k objects, lookups of
// tags that exist in a shuffled order, the first object of each. Both run in the same program so
// that the ratio printed at the end holds on a busy machine.
#include "base/text/YDString.h"
#include "client/module/CCModule.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t TagCount = 100000;

struct Tags
{
    std::vector<std::u16string> texts;
    std::vector<YDBase::YDString> strings;
    std::vector<uint32_t> order;
};

// Tags shaped like a module's: a kind prefix, an area part and a number.
const Tags& AllTags()
{
    static const Tags tags = [] {
        Tags t;
        const char* kinds[] = {"cr_", "plc_", "wp_", "trg_", "itm_"};
        std::mt19937 random(12345);
        for (uint32_t i = 0; i < TagCount; ++i)
        {
            const std::string text = std::string(kinds[i % 5]) + "area" + std::to_string(random() % 400) + "_" +
                                     std::to_string(i);
            t.texts.emplace_back(text.begin(), text.end());
            YDBase::YDString wide;
            wide.AssignNarrow(text.c_str());
            t.strings.push_back(wide);
            t.order.push_back(i);
        }
        std::shuffle(t.order.begin(), t.order.end(), random);
        return t;
    }();
    return tags;
}

CCModule& Module()
{
    static CCModule* module = [] {
        auto* m = new CCModule(u"bench");
        const Tags& tags = AllTags();
        for (uint32_t i = 0; i < TagCount; ++i)
            m->AddObjectTag(tags.strings[i], i);
        // The tags added are merged into the index at its first look-up, as after an area's load.
        m->GetObjectByTag(tags.strings[0], 0);
        return m;
    }();
    return *module;
}

const std::multimap<std::u16string, uint32_t>& Map()
{
    static const std::multimap<std::u16string, uint32_t> map = [] {
        std::multimap<std::u16string, uint32_t> m;
        const Tags& tags = AllTags();
        for (uint32_t i = 0; i < TagCount; ++i)
            m.emplace(tags.texts[i], i);
        return m;
    }();
    return map;
}

void BM_MultimapFind(benchmark::State& state)
{
    const Tags& tags = AllTags();
    const auto& map = Map();
    uint32_t next = 0;
    for (auto _ : state)
    {
        const auto found = map.find(tags.texts[tags.order[next]]);
        benchmark::DoNotOptimize(found->second);
        next = next + 1 == TagCount ? 0 : next + 1;
    }
}
BENCHMARK(BM_MultimapFind);

void BM_GetObjectByTag(benchmark::State& state)
{
    const Tags& tags = AllTags();
    const CCModule& module = Module();
    uint32_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(module.GetObjectByTag(tags.strings[tags.order[next]], 0));
        next = next + 1 == TagCount ? 0 : next + 1;
    }
}
BENCHMARK(BM_GetObjectByTag);

}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_GetObjectByTag", "BM_MultimapFind"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
