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

struct Property final : CreatureProperty
{
    explicit Property(float value_) : value(value_) {}
    int32_t GetKind() const override { return CreaturePropertyKind::Attribute; }
    CreatureProperty* Clone(CreaturePropertySet*) const override { return new Property(value); }
    uint32_t GetGffStructType() const override { return 0; }
    float GetTotal() const override { return value; }
    void SetBase(float base) override { value = base; }
    float GetBase() const override { return value; }
    float GetCurrent() const override { return value; }
    void SetCurrent(float current) override { value = current; }

    float value;
};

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
                ranges[range]->push_back(i % 5 == 4 ? nullptr : new Property(value));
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
// that store and reload on every element instead of the read.
float SumRange(const CreaturePropertySet& set, int32_t firstId)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < PropertiesPerRange; ++i)
        sum += set.GetPropertyValue(firstId + i);
    return sum;
}

float SumPlain(const std::vector<float>& plain)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < PropertiesPerRange; ++i)
        sum += plain[static_cast<size_t>(i)];
    return sum;
}

float SumTotals(const std::vector<const CreatureProperty*>& properties)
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
// index is the part of a read by id that the virtual call costs.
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
