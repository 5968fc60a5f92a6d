// A slider dragged on the character creator's appearance page: the movie writes the slider's value
// many times within one frame, each write a setter call on the paperdoll that changes the
// appearance value and asks for a rebuild, and the frame's queue step then composes the head once.
// One frame of 1000 writes to a face slider and the queue run out (the head composed at once, as
// without workers) is set beside the least such a frame must do: 1000 plain float stores and one
// push of a rebuild request onto a vector.

#include "FigureReporter.h"

#include "gui/chargen/core/AppearanceSliders.h"
#include "gui/chargen/core/GUIPaperdoll.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kWritesPerFrame = 1000;
constexpr int32_t kDraggedSlider = 5;

class SliderBenchWorld final : public GUI::IPaperdollWorld
{
public:
    int32_t GetRacialType(CCCreature&) const override { return 0; }
    int32_t GetGender(CCCreature&) const override { return 1; }
};

// Stands for a creature the code only passes on: aligned as a creature is.
alignas(64) unsigned char g_sliderBenchCreature[64];

void DragSliderOneFrame(benchmark::State& state)
{
    SliderBenchWorld world;
    GUI::GUIPaperdoll paperdoll(-1, -1, world);
    paperdoll.SetCreature(reinterpret_cast<CCCreature*>(g_sliderBenchCreature), false, false);
    paperdoll.ResetHeadMorph();
    paperdoll.SnapshotMorphBase();
    while (!paperdoll.GetQueue().empty())
        paperdoll.Update(0.0f);
    const GUI::AppearanceSliderDescription::Setter setter = &GUI::GUIPaperdoll::SetSlider<kDraggedSlider>;
    size_t queued = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kWritesPerFrame; ++i)
            (paperdoll.*setter)(static_cast<float>(i % 200) * 0.01f - 1.0f);
        queued = paperdoll.GetQueue().size();
        for (int step = 0; step < 8 && !paperdoll.GetQueue().empty(); ++step)
            paperdoll.Update(0.0f);
    }
    state.counters["queued"] = static_cast<double>(queued);
}

void PlainStoresAndOnePush(benchmark::State& state)
{
    std::vector<float> values(50, 0.0f);
    std::vector<int> requests;
    for (auto _ : state)
    {
        for (int i = 0; i < kWritesPerFrame; ++i)
        {
            values[kDraggedSlider] = static_cast<float>(i % 200) * 0.01f - 1.0f;
            benchmark::ClobberMemory();
        }
        requests.push_back(1);
        benchmark::DoNotOptimize(requests.data());
        requests.clear();
    }
    state.counters["queued"] = 1.0;
}

BENCHMARK(DragSliderOneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainStoresAndOnePush)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"DragSliderOneFrame", "PlainStoresAndOnePush"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
