// The character creator's step on the update thread before a head composition is queued: the
// paperdoll bakes its fifty appearance values (all non-zero) into a description of about 90 target
// entries (a head file's 50 targets in the base snapshot, the slider targets and the base heads).
// Its baseline in the same run is the least that step must do: copying a description of the same
// size and 68 multiply-adds over a flat float array, one per slider row. What lies between the two
// is the rows' name look-ups and the list edits of the paired targets.

#include "FigureReporter.h"

#include "base/app/services/IGraphicsStructures.h"
#include "graphics/scene/Morph.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeadMorphTables.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kHeadFileTargets = 50;

// Every morph exists, loaded once.
class HeadBenchManager final : public Graphics::IGraphicsStructuresManager
{
public:
    MorphReference GetMorph(const YDBase::YDString& name) override
    {
        MorphReference& morph = m_morphs[std::u16string(name.c_str(), name.Length())];
        if (!morph)
        {
            morph = std::make_shared<GraphicsStructures::Morph>();
            morph->SetName(name);
        }
        return morph;
    }

private:
    std::map<std::u16string, MorphReference> m_morphs;
};

// A human male.
class HeadBenchWorld final : public GUI::IPaperdollWorld
{
public:
    int32_t GetRacialType(CCCreature&) const override { return 0; }
    int32_t GetGender(CCCreature&) const override { return 1; }
};

// Stands for a creature the code only passes on: aligned as a creature is.
alignas(64) unsigned char g_benchCreature[64];

struct HeadBenchScene
{
    HeadBenchScene() : previous(Graphics::IGraphicsStructuresManager::Install(&manager))
    {
        paperdoll.SetCreature(reinterpret_cast<CCCreature*>(g_benchCreature), false, false);
        paperdoll.ResetHeadMorph();
        for (int i = 0; i < kHeadFileTargets; ++i)
            paperdoll.SetTargetWeight(YDBase::YDString(u"UH_FILE_") + YDBase::YDString(i), 0.5f, false);
        paperdoll.SnapshotMorphBase();
        for (int32_t value = 0; value < GUI::kAppearanceValueCount; ++value)
            paperdoll.SetAppearanceValue(value, 0.3f);
        paperdoll.SetAppearanceValue(10, 1.0f);
        paperdoll.SetAppearanceValue(30, 2.0f);
        paperdoll.SetComposeBusy(true);
    }
    ~HeadBenchScene() { Graphics::IGraphicsStructuresManager::Install(previous); }

    HeadBenchManager manager;
    Graphics::IGraphicsStructuresManager* previous;
    HeadBenchWorld world;
    GUI::GUIPaperdoll paperdoll{-1, -1, world};
};

void BakeHeadMorph(benchmark::State& state)
{
    HeadBenchScene scene;
    GUI::HeadMorphDescription out;
    for (auto _ : state)
    {
        scene.paperdoll.BakeHeadMorph(out);
        benchmark::DoNotOptimize(out.targets.data());
    }
    state.counters["targets"] = static_cast<double>(out.targets.size());
}

void CopyAndMultiplyAdd(benchmark::State& state)
{
    HeadBenchScene scene;
    GUI::HeadMorphDescription baked;
    scene.paperdoll.BakeHeadMorph(baked);
    const size_t rows = GUI::HeadMorphSliderTargets().size();
    std::vector<float> weights(rows, 0.0f);
    std::vector<float> values(rows, 0.3f);
    for (auto _ : state)
    {
        GUI::HeadMorphDescription copy = baked;
        for (size_t i = 0; i < rows; ++i)
            weights[i] += values[i] * 0.5f;
        benchmark::DoNotOptimize(copy.targets.data());
        benchmark::DoNotOptimize(weights.data());
    }
    state.counters["targets"] = static_cast<double>(baked.targets.size());
}

BENCHMARK(BakeHeadMorph)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyAndMultiplyAdd)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BakeHeadMorph", "CopyAndMultiplyAdd"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
