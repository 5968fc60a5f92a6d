// The script data on the paths scripts drive: copying a typical script event (every push and pop
// of an event on the script stack copies it), and reading and writing variables of an object's
// table. Baselines in the same run: a struct of std::vectors holding the same event values, and a
// std::unordered_map from name to value for the variables; compare each pair by its ratio.

#include "FigureReporter.h"

#include "script/data/CScriptEvent.h"
#include "script/data/ScriptVarTable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Four ints, two floats, two objects, a string and a vector.
CScriptEvent TypicalEvent()
{
    CScriptEvent event;
    event.SetEventType(1001);
    event.SetCreator(0x7F000001u);
    event.SetTarget(0x7F000002u);
    for (uint32_t i = 0; i < 4; ++i)
        event.SetInt(i, static_cast<int32_t>(i * 7));
    event.SetFloat(0, 1.5f);
    event.SetFloat(1, -2.0f);
    event.SetObjectId(0, 0x7F000003u);
    event.SetObjectId(1, 0x7F000004u);
    event.SetString(0, YDBase::YDString(u"creature_attacked"));
    event.SetVector(0, Math::Vector3f(1, 2, 3));
    return event;
}

struct PlainEvent
{
    int32_t type = 0;
    uint32_t creator = 0;
    uint32_t target = 0;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<uint32_t> objects;
    std::vector<std::u16string> strings;
    std::vector<Math::Vector3f> vectors;
};

void BM_CopyScriptEvent(benchmark::State& state)
{
    const CScriptEvent event = TypicalEvent();
    for (auto _ : state)
    {
        CScriptEvent copy(event);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyScriptEvent);

void BM_CopyVectorStructBaseline(benchmark::State& state)
{
    const PlainEvent event{1001, 0x7F000001u, 0x7F000002u, {0, 7, 14, 21}, {1.5f, -2.0f},
                           {0x7F000003u, 0x7F000004u}, {u"creature_attacked"}, {Math::Vector3f(1, 2, 3)}};
    for (auto _ : state)
    {
        PlainEvent copy(event);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyVectorStructBaseline);

constexpr int VariableCount = 50;

std::u16string VariableText(int i)
{
    return u"BENCH_VAR_" + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26));
}

// A read, a write and another read of each of 50 int variables, by names resolved once.
void BM_VarTableReadWrite(benchmark::State& state)
{
    ScriptVarTable table;
    std::vector<YDBase::NameRef> names;
    for (int i = 0; i < VariableCount; ++i)
    {
        names.push_back(ScriptVarTable::Name(YDBase::YDString(VariableText(i).c_str())));
        table.SetInt(names.back(), i, true, false);
    }
    int32_t sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < VariableCount; ++i)
        {
            table.SetInt(names[i], table.GetInt(names[i]) + 1, false, true);
            sum += table.GetInt(names[VariableCount - 1 - i]);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * VariableCount * 3);
}
BENCHMARK(BM_VarTableReadWrite);

void BM_UnorderedMapReadWriteBaseline(benchmark::State& state)
{
    std::unordered_map<std::u16string, int32_t> table;
    std::vector<std::u16string> names;
    for (int i = 0; i < VariableCount; ++i)
    {
        names.push_back(VariableText(i));
        table[names.back()] = i;
    }
    int32_t sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < VariableCount; ++i)
        {
            auto found = table.find(names[i]);
            if (found != table.end())
                found->second = found->second + 1;
            sum += table.find(names[VariableCount - 1 - i])->second;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * VariableCount * 3);
}
BENCHMARK(BM_UnorderedMapReadWriteBaseline);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_CopyScriptEvent", "BM_CopyVectorStructBaseline"},
        {"BM_VarTableReadWrite", "BM_UnorderedMapReadWriteBaseline"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
