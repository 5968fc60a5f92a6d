// The interpolation and normalisation paths that animation runs for every bone of every frame,
// each beside the plain library form of the same computation measured in the same run: the slerp
// beside the textbook slerp with acos and sin, the refined reciprocal square root beside
// 1 / sqrt, the polynomial arctangent and sine beside atan2 and sin, and the normalised linear
// blend beside the same slerp it stands in for; the half-float packing of vertex data beside the
// compiler's conversion and a plain copy. The table after the run gives the ratios.

#include "FigureReporter.h"

#include "base/math/FastMath.h"
#include "base/math/HalfFloat.h"
#include "base/math/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace
{
std::vector<Math::Quaternion> MakeRotations(size_t count)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<Math::Quaternion> out;
    for (size_t i = 0; i < count; ++i)
    {
        Math::Quaternion q(d(engine), d(engine), d(engine), d(engine));
        const float s = 1.0f / std::sqrt(Math::Dot(q, q));
        out.emplace_back(q.x * s, q.y * s, q.z * s, q.w * s);
    }
    return out;
}

// The textbook slerp with the library's acos and sin, the baseline.
Math::Quaternion LibrarySlerp(const Math::Quaternion& a, const Math::Quaternion& b, float t)
{
    float d = Math::Dot(a, b);
    const float sign = d < 0.0f ? -1.0f : 1.0f;
    d = std::fabs(d);
    if (d > 0.9999f)
        return Math::Quaternion(a * (1.0f - t) + b * (t * sign));
    const float theta = std::acos(d);
    const float s = 1.0f / std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) * s;
    const float wb = std::sin(t * theta) * s * sign;
    return Math::Quaternion(a * wa + b * wb);
}

void BM_QuaternionSlerp(benchmark::State& state)
{
    const auto rotations = MakeRotations(1024);
    size_t i = 0;
    for (auto _ : state)
    {
        Math::Quaternion out;
        Math::QuaternionSlerp(rotations[i & 1023], rotations[(i + 1) & 1023], out, 0.3f);
        benchmark::DoNotOptimize(out);
        ++i;
    }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_LibrarySlerpBaseline(benchmark::State& state)
{
    const auto rotations = MakeRotations(1024);
    size_t i = 0;
    for (auto _ : state)
    {
        Math::Quaternion out = LibrarySlerp(rotations[i & 1023], rotations[(i + 1) & 1023], 0.3f);
        benchmark::DoNotOptimize(out);
        ++i;
    }
}
BENCHMARK(BM_LibrarySlerpBaseline);

void BM_FastReciprocalSqrt(benchmark::State& state)
{
    float x = 1.5f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Math::FastReciprocalSqrt(x));
        x += 0.25f;
    }
}
BENCHMARK(BM_FastReciprocalSqrt);

void BM_LibraryReciprocalSqrtBaseline(benchmark::State& state)
{
    float x = 1.5f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(1.0f / std::sqrt(x));
        x += 0.25f;
    }
}
BENCHMARK(BM_LibraryReciprocalSqrtBaseline);

// First-quadrant operand pairs, as the slerp passes them (the sine and the cosine of an angle).
std::vector<std::pair<float, float>> MakeQuadrantPairs(size_t count)
{
    std::mt19937 engine(11);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<std::pair<float, float>> out;
    for (size_t i = 0; i < count; ++i)
        out.emplace_back(d(engine) + 1e-3f, d(engine) + 1e-3f);
    return out;
}

// Calls f(y, x) on each pair in turn.
template <class F>
void RunOverQuadrantPairs(benchmark::State& state, F f)
{
    const auto pairs = MakeQuadrantPairs(1024);
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& [y, x] = pairs[i++ & 1023];
        benchmark::DoNotOptimize(f(y, x));
    }
}

void BM_AtanApprox(benchmark::State& state)
{
    RunOverQuadrantPairs(state, [](float y, float x) { return Math::AtanApprox(y, x); });
}
BENCHMARK(BM_AtanApprox);

void BM_LibraryAtan2Baseline(benchmark::State& state)
{
    RunOverQuadrantPairs(state, [](float y, float x) { return std::atan2(y, x); });
}
BENCHMARK(BM_LibraryAtan2Baseline);

// Angles in [0, 1.5], within the polynomial's range.
void BM_SinApprox(benchmark::State& state)
{
    RunOverQuadrantPairs(state, [](float y, float) { return Math::SinApprox(y * 1.5f); });
}
BENCHMARK(BM_SinApprox);

void BM_LibrarySinBaseline(benchmark::State& state)
{
    RunOverQuadrantPairs(state, [](float y, float) { return std::sin(y * 1.5f); });
}
BENCHMARK(BM_LibrarySinBaseline);

void BM_QuaternionNlerp(benchmark::State& state)
{
    const auto rotations = MakeRotations(1024);
    size_t i = 0;
    for (auto _ : state)
    {
        Math::Quaternion out = Math::QuaternionNlerp(rotations[i & 1023], rotations[(i + 1) & 1023], 0.3f);
        benchmark::DoNotOptimize(out);
        ++i;
    }
}
BENCHMARK(BM_QuaternionNlerp);

// Vertex data: a million floats of the normal half range, packed to halves and read back as the
// vegetation and mesh readers do, beside a plain copy of the same bytes and the compiler's own
// binary16 conversion (hardware where the target has it).
constexpr size_t kHalfCount = 1 << 20;

const std::vector<float>& HalfRangeFloats()
{
    static const std::vector<float> values = [] {
        std::mt19937 engine(21115);
        std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
        std::vector<float> out(kHalfCount);
        for (float& v : out)
            v = d(engine);
        return out;
    }();
    return values;
}

void BM_FloatsToHalvesAndBack(benchmark::State& state)
{
    const std::vector<float>& in = HalfRangeFloats();
    std::vector<uint16_t> halves(kHalfCount);
    std::vector<float> back(kHalfCount);
    for (auto _ : state)
    {
        Math::FloatToHalfArray(halves.data(), in.data(), kHalfCount);
        Math::HalfToFloatArray(back.data(), halves.data(), kHalfCount);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHalfCount);
}
BENCHMARK(BM_FloatsToHalvesAndBack)->Unit(benchmark::kMicrosecond);

void BM_CompilerFloat16Baseline(benchmark::State& state)
{
    const std::vector<float>& in = HalfRangeFloats();
    std::vector<_Float16> halves(kHalfCount);
    std::vector<float> back(kHalfCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kHalfCount; ++i)
            halves[i] = static_cast<_Float16>(in[i]);
        for (size_t i = 0; i < kHalfCount; ++i)
            back[i] = static_cast<float>(halves[i]);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHalfCount);
}
BENCHMARK(BM_CompilerFloat16Baseline)->Unit(benchmark::kMicrosecond);

// The same traffic with no conversion: the halves' bytes out and the floats' bytes back.
void BM_HalfBytesCopyBaseline(benchmark::State& state)
{
    const std::vector<float>& in = HalfRangeFloats();
    std::vector<uint16_t> halves(kHalfCount);
    std::vector<float> back(kHalfCount);
    for (auto _ : state)
    {
        std::memcpy(halves.data(), in.data(), kHalfCount * sizeof(uint16_t));
        std::memcpy(back.data(), in.data(), kHalfCount * sizeof(float));
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHalfCount);
}
BENCHMARK(BM_HalfBytesCopyBaseline)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_QuaternionSlerp", "BM_LibrarySlerpBaseline"},
                                         {"BM_FastReciprocalSqrt", "BM_LibraryReciprocalSqrtBaseline"},
                                         {"BM_AtanApprox", "BM_LibraryAtan2Baseline"},
                                         {"BM_SinApprox", "BM_LibrarySinBaseline"},
                                         {"BM_QuaternionNlerp", "BM_LibrarySlerpBaseline"},
                                         {"BM_FloatsToHalvesAndBack", "BM_CompilerFloat16Baseline"},
                                         {"BM_FloatsToHalvesAndBack", "BM_HalfBytesCopyBaseline"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
