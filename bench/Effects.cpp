// The effects holder on its per-frame path: a holder of 1, 8 or 32 effects of mixed duration types
// (timed ones that do not run out, lasting, item and innate ones) runs its effect update and is
// asked four times for its restriction flags, as the movement and action steps of a frame do;
// beside it, the same frame over plain effect records in a std::vector (durations counted down,
// flags gathered four times), the same over plain records with the holder's rules and the four
// flag queries asked apart (the fair baseline: the frame's steps ask them at different times), and
// the floor that copies the holder's effect pointers into a vector
// and reads one int field of each, in the same run. The table after the run gives each figure
// against both.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "base/time/WorldTimeDelta.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/SEffectsHolder.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
struct BenchHolder final : CGameObject, SEffectsHolder
{
    explicit BenchHolder(int32_t effectCount) : CGameObject(GameObjectType::Placeable, InvalidObjectId)
    {
        SetId(ObjectRegistry::Register(InvalidObjectId, this));
        // As the engine's placed objects and areas do with the list they own.
        SetOwnEffectList(&effects);
        delta.elapsed = 16;
        for (int32_t i = 0; i < effectCount; ++i)
        {
            const int32_t durationType = 2 + i % 4;
            auto effect = std::make_unique<CGameEffect>(durationType == 2 ? 9 : 1);
            effect->SetDurationType(durationType);
            effect->SetDuration(1 << 30);
            effect->SetFlags(1 << (i % 3));
            effect->GetSecondaryParameters().SetFloat(1, 1.0f);
            ApplyEffect(std::move(effect));
        }
    }
    ~BenchHolder() override
    {
        RemoveEffectsOnDestroy();
        ObjectRegistry::UnregisterId(GetId());
    }
    SEffectsHolder* AsEffectsHolder() override { return this; }
    EffectList* GetEffectList() final { return &effects; }
    ObjectId GetEffectsObjectId() override { return GetId(); }
    const void* GetEffectsTypeId() override { return this; }
    WorldTimeDelta* GetTimeDelta() override { return &delta; }

    EffectList effects;
    WorldTimeDelta delta;
};

struct Registry
{
    Registry() { CGameObjectArray::Create(); }
    ~Registry() { CGameObjectArray::Destroy(); }
};

// One function per list size: the table keys figures by function name.
template <int32_t Effects>
void BM_EffectsFrame(benchmark::State& state)
{
    Registry registry;
    BenchHolder holder(Effects);
    // Asked through the interface, as the engine's steps ask any holder: the compiler must not
    // see which holder it is.
    SEffectsHolder* asked = &holder;
    benchmark::DoNotOptimize(asked);
    for (auto _ : state)
    {
        asked->UpdateEffects();
        uint32_t flags = 0;
        for (int i = 0; i < 4; ++i)
            flags |= asked->CollectEffectFlags();
        benchmark::DoNotOptimize(flags);
    }
    // Every effect must still be there: the figure is of a full list.
    state.counters["effects"] = static_cast<double>(holder.effects.Count());
}
BENCHMARK(BM_EffectsFrame<1>);
BENCHMARK(BM_EffectsFrame<8>);
BENCHMARK(BM_EffectsFrame<32>);

// The same frame the plain way: the holder's effects as plain records in a std::vector, the timed
// ones counting their duration down by the frame's milliseconds (and removed when run out, which
// none does here), then four passes that gather the restriction flags.
struct PlainEffect
{
    int32_t durationType;
    int32_t remainingMs;
    uint32_t flags;
    float value;
};

template <int32_t Effects>
void BM_PlainEffectRecords(benchmark::State& state)
{
    std::vector<PlainEffect> effects;
    for (int32_t i = 0; i < Effects; ++i)
        effects.push_back({2 + i % 4, 1 << 30, 1u << (i % 3), 1.0f});
    const int32_t elapsedMs = 16;
    for (auto _ : state)
    {
        for (size_t i = 0; i < effects.size();)
        {
            PlainEffect& effect = effects[i];
            if (effect.durationType == 2 && (effect.remainingMs -= elapsedMs) <= 0)
                effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        uint32_t flags = 0;
        for (int pass = 0; pass < 4; ++pass)
            for (const PlainEffect& effect : effects)
                flags |= effect.flags;
        benchmark::DoNotOptimize(flags);
        benchmark::ClobberMemory();
    }
    state.counters["effects"] = static_cast<double>(effects.size());
}
BENCHMARK(BM_PlainEffectRecords<1>);
BENCHMARK(BM_PlainEffectRecords<8>);
BENCHMARK(BM_PlainEffectRecords<32>);

// The fair baseline: the same frame over plain records that keep what the holder's rules read
// (the removed mark, started, the type), the update applying those rules (an effect not started
// starts, a timed one counts down, an instant or removed one goes), and the four flag queries
// asked apart, as the movement and action steps ask them, so that none is folded into another.
struct PlainRuledEffect
{
    int32_t type;
    int32_t durationType;
    int32_t remainingMs;
    uint32_t flags;
    bool removed;
    bool started;
};

[[gnu::noinline]] uint32_t PlainCollectFlags(const std::vector<PlainRuledEffect>& effects)
{
    uint32_t flags = 0;
    for (const PlainRuledEffect& effect : effects)
        if (!effect.removed)
            flags |= effect.flags;
    return flags;
}

template <int32_t Effects>
void BM_PlainRuledRecordsAskedApart(benchmark::State& state)
{
    constexpr int32_t timed = 2, instant = 1, shimmer = 2;
    std::vector<PlainRuledEffect> effects;
    for (int32_t i = 0; i < Effects; ++i)
    {
        const int32_t durationType = 2 + i % 4;
        effects.push_back({durationType == 2 ? 9 : 1, durationType, 1 << 30, 1u << (i % 3), false, false});
    }
    const int32_t elapsedMs = 16;
    for (auto _ : state)
    {
        for (size_t i = 0; i < effects.size();)
        {
            PlainRuledEffect& effect = effects[i];
            if (!effect.removed)
            {
                effect.started = true;
                if (effect.durationType == timed && (effect.remainingMs -= elapsedMs) <= 0)
                    effect.removed = true;
                if (effect.type == shimmer)
                    benchmark::DoNotOptimize(effect);
            }
            if (effect.removed || effect.durationType == instant)
                effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        uint32_t flags = 0;
        for (int pass = 0; pass < 4; ++pass)
        {
            flags |= PlainCollectFlags(effects);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(flags);
    }
    state.counters["effects"] = static_cast<double>(effects.size());
}
BENCHMARK(BM_PlainRuledRecordsAskedApart<1>);
BENCHMARK(BM_PlainRuledRecordsAskedApart<8>);
BENCHMARK(BM_PlainRuledRecordsAskedApart<32>);

// Kept as the floor: the holder's effect pointers copied out and one field of each read.
template <int32_t Effects>
void BM_CopyPointersBaseline(benchmark::State& state)
{
    Registry registry;
    BenchHolder holder(Effects);
    std::vector<CGameEffect*> copy;
    for (auto _ : state)
    {
        copy.clear();
        for (int32_t i = 0; i < holder.effects.Count(); ++i)
            copy.push_back(holder.effects.At(i));
        int32_t sum = 0;
        for (const CGameEffect* effect : copy)
            sum += effect->GetFlags();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CopyPointersBaseline<1>);
BENCHMARK(BM_CopyPointersBaseline<8>);
BENCHMARK(BM_CopyPointersBaseline<32>);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_EffectsFrame<1>", "BM_PlainEffectRecords<1>"},
                                         {"BM_EffectsFrame<8>", "BM_PlainEffectRecords<8>"},
                                         {"BM_EffectsFrame<32>", "BM_PlainEffectRecords<32>"},
                                         {"BM_EffectsFrame<1>", "BM_PlainRuledRecordsAskedApart<1>"},
                                         {"BM_EffectsFrame<8>", "BM_PlainRuledRecordsAskedApart<8>"},
                                         {"BM_EffectsFrame<32>", "BM_PlainRuledRecordsAskedApart<32>"},
                                         {"BM_EffectsFrame<1>", "BM_CopyPointersBaseline<1>"},
                                         {"BM_EffectsFrame<8>", "BM_CopyPointersBaseline<8>"},
                                         {"BM_EffectsFrame<32>", "BM_CopyPointersBaseline<32>"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
