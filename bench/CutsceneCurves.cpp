// The cutscene curve read: `YD::Cutscene::Curve::Evaluate` on 100-key curves read in place from
// the loaded document (Bezier and linear segments), each beside the same search and segment
// arithmetic on the keys copied into plain float arrays, the least the read could cost. Both look
// up 10,000 times spread over the curve per iteration.

#include "FigureReporter.h"

#include "story/cutscene/CutsceneCurve.h"
#include "tests/story/CutsceneWorld.h"
#include "world/actions/BezierSegment.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int KeyCount = 100;
constexpr int Reads = 10000;

// The keys as plain arrays: times, values and the two control points of each segment.
struct PlainCurve
{
    std::vector<float> times;
    std::vector<float> values;
    // The control points hold absolute times and values, not offsets from their key. Entry s
    // belongs to the segment from key s to key s + 1.
    std::vector<BezierSegment::Point> first;
    std::vector<BezierSegment::Point> second;
    uint8_t kind = 0;

    // Needs at least one key and ascending times. A time at or beyond either end returns that
    // end's value, so the search below only sees times strictly between the first and last key.
    float Evaluate(float time) const
    {
        const int n = static_cast<int>(times.size());
        if (time <= times[0])
            return values[0];
        if (time >= times[n - 1])
            return values[n - 1];
        int s = 0;
        // Scans from the front, so the cost grows with the position of the time on the curve. For
        // keys 0.5 apart, time 1.2 stops at k = 3 (1.5) and gives s = 2, the segment from 1.0 to
        // 1.5.
        for (int k = 1; k < n; ++k)
        {
            const double t = times[k];
            // A time within 0.0001 of a key on either side takes the key's value directly. This
            // must come before the segment test, or 0.99995 would be computed from the segment
            // ending at 1.0 instead of returning that key's value.
            if (t > time - 0.0001 && t < time + 0.0001)
                return values[k];
            if (time < t)
            {
                s = k - 1;
                break;
            }
        }
        if (kind == 1)
        {
            // Time 1.2 between keys at 1.0 and 1.5 gives u = 0.4, so the result lies 40 % of the
            // way between the two values.
            const float u = (time - times[s]) / (times[s + 1] - times[s]);
            return values[s] + (values[s + 1] - values[s]) * u;
        }
        const BezierSegment segment{{times[s], values[s]}, first[s], second[s], {times[s + 1], values[s + 1]}};
        return BezierSegment::Evaluate(segment, time);
    }
};

// Fills the document's spec and the plain arrays from the same numbers, so both reads do the same
// work. It appends to the arrays, so the plain curve must come in empty. The generator is seeded
// afresh in each call, which gives the Bezier and linear curves the same key values.
Fixtures::CutsceneCurveSpec MakeSpec(uint8_t kind, PlainCurve& plain)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    Fixtures::CutsceneCurveSpec spec;
    plain.kind = kind;
    for (int i = 0; i < KeyCount; ++i)
    {
        const float t = static_cast<float>(i) * 0.5f;
        const float v = value(random);
        spec.keys.emplace_back(t, v);
        plain.times.push_back(t);
        plain.values.push_back(v);
        Fixtures::CutsceneSegmentSpec segment;
        segment.kind = kind;
        // The control times, 0.15 and 0.35 after the key, stay in order within the 0.5 long
        // segment, so time only moves forward along the curve.
        segment.first = {t + 0.15f, v};
        segment.second = {t + 0.35f, v + 1.0f};
        spec.segments.push_back(segment);
        plain.first.push_back({segment.first.first, segment.first.second});
        plain.second.push_back({segment.second.first, segment.second.second});
    }
    return spec;
}

struct Curves
{
    Curves()
    {
        world.files["bench.cut"] =
            Fixtures::WriteCutsceneFile([&] {
                Fixtures::CutsceneFileSpec spec;
                spec.needsArea = 0;
                // The order here fixes the indices RunDocument is called with: 0 for Bezier, 1 for
                // linear.
                spec.streamingCurves = {MakeSpec(0, plainBezier), MakeSpec(1, plainLinear)};
                return spec;
            }());
        cutscene.reset(YD::Cutscene::Load(YDBase::YDString(u"bench.cut"), &world));
        std::mt19937 random(5);
        // The times run up to 0.5 * 99 = 49.5, the last key. They are left unsorted, so successive
        // reads land on unrelated segments.
        std::uniform_real_distribution<float> time(0.0f, 0.5f * (KeyCount - 1));
        for (int i = 0; i < Reads; ++i)
            times.push_back(time(random));
    }
    // Declared before the cutscene and so destroyed after it, because Load is given a pointer to
    // this world.
    CutsceneTestWorld::World world;
    std::unique_ptr<YD::Cutscene> cutscene;
    PlainCurve plainBezier;
    PlainCurve plainLinear;
    std::vector<float> times;
};

Curves& TheCurves()
{
    static Curves curves;
    return curves;
}

void RunDocument(benchmark::State& state, size_t index)
{
    Curves& curves = TheCurves();
    const YD::Cutscene::Curve& curve = *curves.cutscene->GetStreamingCurves()[index];
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const float t : curves.times)
            sum += curve.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Reads);
}

void RunPlain(benchmark::State& state, const PlainCurve& curve)
{
    for (auto _ : state)
    {
        float sum = 0.0f;
        // The curve passed in already comes from TheCurves(), so the set is built before timing
        // starts and this call only returns it.
        for (const float t : TheCurves().times)
            sum += curve.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Reads);
}

void BM_DocumentBezierCurve(benchmark::State& state)
{
    RunDocument(state, 0);
}
BENCHMARK(BM_DocumentBezierCurve)->Unit(benchmark::kMicrosecond);

void BM_PlainBezierCurve(benchmark::State& state)
{
    RunPlain(state, TheCurves().plainBezier);
}
BENCHMARK(BM_PlainBezierCurve)->Unit(benchmark::kMicrosecond);

void BM_DocumentLinearCurve(benchmark::State& state)
{
    RunDocument(state, 1);
}
BENCHMARK(BM_DocumentLinearCurve)->Unit(benchmark::kMicrosecond);

void BM_PlainLinearCurve(benchmark::State& state)
{
    RunPlain(state, TheCurves().plainLinear);
}
BENCHMARK(BM_PlainLinearCurve)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_DocumentBezierCurve", "BM_PlainBezierCurve"}, {"BM_DocumentLinearCurve", "BM_PlainLinearCurve"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
