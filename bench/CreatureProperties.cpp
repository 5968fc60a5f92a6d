// Reading creature property values by id over the three id ranges (own, second, shared), against
// indexing a plain std::vector of the same values in the same run; and the properties' virtual
// totals alone, read from a plain vector, against the same index.

#include "FigureReporter.h"

#include "world/objects/creature/CreaturePropertySet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t PropertiesPerRange = 200;

// The kinds a rules table makes, bound to the set; their rows derive nothing, as most rows do, so
// a read by id takes the stored total. The simple, attribute and depletable kinds take turns.
CreatureProperty* MakeProperty(CreaturePropertySet* owner, int32_t i, float value)
{
    CreatureProperty* property = nullptr;
    switch (i % 3)
    {
    case 0: property = new CreaturePropertySimple(0, owner); break;
    case 1: property = new CreaturePropertyAttribute(0, owner); break;
    default: property = new CreaturePropertyDepletable(0, owner); break;
    }
    property->SetRange(-1.0e6f, 1.0e6f);
    property->SetBase(value);
    return property;
}

// One set with PropertiesPerRange properties in each range; every fifth slot is empty.
struct Fixture
{
    Fixture()
    {
        std::vector<CreatureProperty*>* ranges[] = {&set.GetOwnProperties(), &set.GetSecondProperties(),
                                                    &CreaturePropertySet::GetSharedProperties()};
        for (int32_t range = 0; range < 3; ++range)
        {
            for (int32_t i = 0; i < PropertiesPerRange; ++i)
            {
                // The set owns its own and second arrays; the shared one is emptied below.
                const auto value = static_cast<float>(range * PropertiesPerRange + i);
                CreaturePropertySet* owner = range == 2 ? nullptr : &set;
                ranges[range]->push_back(i % 5 == 4 ? nullptr : MakeProperty(owner, i, value));
                plain.push_back(i % 5 == 4 ? 0.0f : value);
            }
        }
    }
    ~Fixture()
    {
        for (CreatureProperty* property : CreaturePropertySet::GetSharedProperties())
            delete property;
        CreaturePropertySet::GetSharedProperties().clear();
    }

    CreaturePropertySet set;
    std::vector<float> plain;
};

// The sums are returned rather than handed to DoNotOptimize inside the loop: an accumulator whose
// address escapes is kept in memory around the property's call, and the loop would then measure
// that store and reload on every element instead of the read. Each sum is its own function for
// the same reason: inlined into the timing loop, the rare call of a computed property made the
// compiler keep the accumulator in memory across the whole loop, not only around that call.
[[gnu::noinline]] float SumRange(const CreaturePropertySet& set, int32_t firstId)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < PropertiesPerRange; ++i)
        sum += set.GetPropertyValue(firstId + i);
    return sum;
}

[[gnu::noinline]] float SumPlain(const std::vector<float>& plain)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < PropertiesPerRange; ++i)
        sum += plain[static_cast<size_t>(i)];
    return sum;
}

[[gnu::noinline]] float SumTotals(const std::vector<const CreatureProperty*>& properties)
{
    float sum = 0.0f;
    for (const CreatureProperty* property : properties)
        sum += property ? property->GetTotal() : 0.0f;
    return sum;
}

void ReadRange(benchmark::State& state, int32_t firstId)
{
    Fixture fixture;
    for (auto _ : state)
    {
        float sum = SumRange(fixture.set, firstId);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * PropertiesPerRange);
}

void BM_PropertyOwnRange(benchmark::State& state)
{
    ReadRange(state, 0);
}
BENCHMARK(BM_PropertyOwnRange);

void BM_PropertySecondRange(benchmark::State& state)
{
    ReadRange(state, CreaturePropertySet::SecondRangeStart);
}
BENCHMARK(BM_PropertySecondRange);

void BM_PropertySharedRange(benchmark::State& state)
{
    ReadRange(state, CreaturePropertySet::SharedRangeStart);
}
BENCHMARK(BM_PropertySharedRange);

// The property's own call alone: the same own-range properties from a plain vector, each read
// through its virtual total without the id's range test and slot lookup. Its ratio to the plain
// index is what a read by id would cost if it always made the call.
void BM_VirtualTotalOnly(benchmark::State& state)
{
    Fixture fixture;
    std::vector<const CreatureProperty*> properties(fixture.set.GetOwnProperties().begin(),
                                                    fixture.set.GetOwnProperties().end());
    for (auto _ : state)
    {
        float sum = SumTotals(properties);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * PropertiesPerRange);
}
BENCHMARK(BM_VirtualTotalOnly);

void BM_PlainVectorIndex(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
    {
        float sum = SumPlain(fixture.plain);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * PropertiesPerRange);
}
BENCHMARK(BM_PlainVectorIndex);

}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_PropertyOwnRange", "BM_PlainVectorIndex"},
        {"BM_PropertySecondRange", "BM_PlainVectorIndex"},
        {"BM_PropertySharedRange", "BM_PlainVectorIndex"},
        {"BM_VirtualTotalOnly", "BM_PlainVectorIndex"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
