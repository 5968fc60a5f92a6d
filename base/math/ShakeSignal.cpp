#include "base/math/ShakeSignal.h"

#include "base/log/Log.h"
#include "base/math/CrtRandom.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace YDBase
{
namespace
{
constexpr float Pi = 3.1415927f;
// A signal of this many samples lasts over 46 hours; anything longer comes from broken data.
constexpr double MaxSamples = 1 << 24;
// Likewise for the value-noise lattice: this many cells means a frequency far above the sample rate.
constexpr float MaxLatticeCells = 1 << 24;
constexpr int MaxOctaves = 100;
// Smoothing costs samples x window multiply-adds; beyond this many (seconds of work) the window is a
// period of minutes over a signal of as long, which no shake needs.
constexpr double MaxSmoothingWork = 4294967296.0;
constexpr int MinOctavesOfSeveral = 3;

float SampleTime(int k)
{
    return static_cast<float>(k) * ShakeSampleStep;
}

std::unique_ptr<float[]> AllocateZeroed(size_t count)
{
    std::unique_ptr<float[]> p(new (std::nothrow) float[count]);
    if (p)
        std::fill_n(p.get(), count, 0.0f);
    return p;
}

// Filters the lattice from an unfiltered copy (in `copy`, as long as the lattice); the ends lean on
// their one neighbour.
void SmoothLattice(float* lattice, float* copy, int cells)
{
    std::copy_n(lattice, cells, copy);
    lattice[0] = 0.75f * copy[0] + 0.25f * copy[1];
    for (int i = 1; i + 1 < cells; ++i)
        lattice[i] = 0.25f * copy[i - 1] + 0.5f * copy[i] + 0.25f * copy[i + 1];
    lattice[cells - 1] = 0.75f * copy[cells - 1] + 0.25f * copy[cells - 2];
}

float OctavePeriod(float frequency, int octave)
{
    return 1.0f / (frequency * std::ldexp(1.0f, octave));
}
}

float CosineInterpolate(float a, float b, float t)
{
    const float d = (1.0f - std::cos(t * Pi)) * 0.5f;
    return a * (1.0f - d) + b * d;
}

void FillWhiteNoise(std::span<float> samples)
{
    for (float& s : samples)
        s = static_cast<float>(CrtRandom::Next()) / 16383.5f - 1.0f;
}

bool GaussianSmooth(int r, std::span<const float> source, std::span<float> destination)
{
    if (r < 1 || source.size() < destination.size() + 2 * static_cast<size_t>(r))
        return false;
    const int width = 2 * r;
    const float scale = static_cast<float>(r) * ShakeSampleStep;
    std::unique_ptr<float[]> weights(new (std::nothrow) float[width]);
    if (!weights)
        return false;
    for (int i = 0; i < width; ++i)
    {
        const float x = (static_cast<float>(r - i) * ShakeSampleStep) / scale;
        weights[i] = std::exp(-(x * x));
    }
    // Divided by the window width, not the sum of the weights: the signal is meant to come out
    // quieter than the white noise it is made from.
    const float divisor = static_cast<float>(width);
    for (size_t j = 0; j < destination.size(); ++j)
    {
        float sum = 0.0f;
        for (int i = 0; i < width; ++i)
            sum += source[j + i] * weights[i];
        destination[j] = sum / divisor;
    }
    return true;
}

bool AddValueNoiseOctaves(int seed, float frequency, bool smooth, float persistence, int octaves, float duration,
                          std::span<float> destination)
{
    std::fill(destination.begin(), destination.end(), 0.0f);
    if (!(frequency > 0.0f))
    {
        QM_LOG(Error, u"Shake signal: frequency %f is not positive", frequency);
        return false;
    }
    if (octaves < 0 || octaves > MaxOctaves)
    {
        QM_LOG(Error, u"Shake signal: %d octaves out of range", octaves);
        return false;
    }
    // The finest octave has the most cells; check it before drawing anything.
    const float mostCells = duration / OctavePeriod(frequency, octaves);
    if (!(mostCells >= 0.0f && mostCells < MaxLatticeCells))
    {
        QM_LOG(Error, u"Shake signal: frequency %f over %f s needs too fine a lattice", frequency, duration);
        return false;
    }

    CrtRandom::Seed(static_cast<uint32_t>(seed));
    int subSeeds[MaxOctaves + 1];
    for (int i = 0; i <= octaves; ++i)
        subSeeds[i] = CrtRandom::Next();

    // One buffer for the lattice and, behind it, the copy that smoothing reads from.
    const size_t maxCells = static_cast<size_t>(mostCells) + 2;
    std::unique_ptr<float[]> buffer(new (std::nothrow) float[2 * maxCells]);
    if (!buffer)
    {
        QM_LOG(Error, u"Shake signal: out of memory for %d lattice cells", static_cast<int>(maxCells));
        return false;
    }
    float* const lattice = buffer.get();
    float* const copy = buffer.get() + maxCells;
    for (int i = 0; i <= octaves; ++i)
    {
        CrtRandom::Seed(static_cast<uint32_t>(subSeeds[i]));
        const float amplitude = i == 0 ? 1.0f : std::pow(persistence, static_cast<float>(i));
        const float w = OctavePeriod(frequency, i);
        const int j = static_cast<int>(duration / w);
        const int cells = j + 2;
        FillWhiteNoise({lattice, static_cast<size_t>(cells)});
        if (smooth)
            SmoothLattice(lattice, copy, cells);
        for (size_t k = 0; k < destination.size(); ++k)
        {
            const float t = SampleTime(static_cast<int>(k));
            // Samples past the duration (a destination longer than it, or a time rounded up) keep
            // reading the last pair of cells.
            const float cell = t / w;
            const int e = cell >= static_cast<float>(j) ? j : static_cast<int>(cell);
            const float value = CosineInterpolate(lattice[e], lattice[e + 1], (t - w * static_cast<float>(e)) / w);
            destination[k] += amplitude * value;
        }
    }
    return true;
}

bool BuildShakeSignal(float startTime, float endTime, int seed, float frequency, int type, bool smooth,
                      float persistence, float fadeIn, float fadeOut, std::unique_ptr<float[]>& samples, int& count)
{
    samples.reset();
    count = 0;
    const float duration = endTime - startTime;
    if (!(duration >= 0.0f))
    {
        QM_LOG(Error, u"Shake signal: time range %f to %f is empty", startTime, endTime);
        return false;
    }
    if (!(frequency > 0.0f))
    {
        QM_LOG(Error, u"Shake signal: frequency %f is not positive", frequency);
        return false;
    }
    const double steps = static_cast<double>(duration) / 0.01;
    if (!(steps < MaxSamples))
    {
        QM_LOG(Error, u"Shake signal: %f s is too long", duration);
        return false;
    }
    const int n = 1 + static_cast<int>(steps);
    std::unique_ptr<float[]> out = AllocateZeroed(static_cast<size_t>(n));
    if (!out)
    {
        QM_LOG(Error, u"Shake signal: out of memory for %d samples", n);
        return false;
    }
    const std::span<float> signal(out.get(), static_cast<size_t>(n));
    const float samplesPerPeriod = 1.0f / (frequency * ShakeSampleStep);

    bool built = true;
    switch (type)
    {
    case ShakeWhiteNoise:
        CrtRandom::Seed(static_cast<uint32_t>(seed));
        if (!smooth)
        {
            FillWhiteNoise(signal);
        }
        else
        {
            // The radius is one period; a period longer than the whole signal smooths no further.
            const int r = samplesPerPeriod >= static_cast<float>(n)
                              ? n
                              : std::max(1, static_cast<int>(samplesPerPeriod));
            if (static_cast<double>(n) * 2.0 * r > MaxSmoothingWork)
            {
                QM_LOG(Error, u"Shake signal: smoothing %d samples over %d is too costly", n, 2 * r);
                return false;
            }
            const size_t scratchCount = static_cast<size_t>(n) + 2 * static_cast<size_t>(r);
            std::unique_ptr<float[]> scratch(new (std::nothrow) float[scratchCount]);
            built = scratch != nullptr;
            if (built)
            {
                FillWhiteNoise({scratch.get(), scratchCount});
                built = GaussianSmooth(r, {scratch.get(), scratchCount}, signal);
            }
        }
        break;
    case ShakeValueNoise:
        built = AddValueNoiseOctaves(seed, frequency, smooth, 0.0f, 0, duration, signal);
        break;
    case ShakeValueNoiseOctaves:
    {
        // One octave per halving of the period down to the sample step.
        const float octaves = std::trunc(std::log(samplesPerPeriod) / std::log(2.0f)) + 1.0f;
        int octaveCount = MinOctavesOfSeveral;
        if (octaves >= static_cast<float>(MaxOctaves))
            octaveCount = MaxOctaves;
        else if (octaves > static_cast<float>(MinOctavesOfSeveral))
            octaveCount = static_cast<int>(octaves);
        built = AddValueNoiseOctaves(seed, frequency, smooth, persistence, octaveCount, duration, signal);
        break;
    }
    default:
        break;
    }
    if (!built)
    {
        QM_LOG(Error, u"Shake signal: could not build type %d", type);
        return false;
    }

    if (fadeIn > 0.001f)
        for (int k = 0; k < n && SampleTime(k) < fadeIn; ++k)
            signal[k] *= SampleTime(k) / fadeIn;
    if (fadeOut > 0.001f)
        for (int k = n - 1; k >= 0 && SampleTime(k) > duration - fadeOut; --k)
            signal[k] *= (duration - SampleTime(k)) / fadeOut;

    samples = std::move(out);
    count = n;
    return true;
}
}
