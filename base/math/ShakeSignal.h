#pragma once
// One-dimensional noise signals for camera and object shakes, sampled every 0.01 s: white noise, or
// one or more octaves of smoothed value noise, with linear fades at both ends. The random numbers
// come from the runtime generator (CrtRandom) seeded from the signal's seed, so a seed stored in a
// cutscene always gives the same shake.

#include <memory>
#include <span>

namespace YDBase
{
// Seconds between two samples.
inline constexpr float ShakeSampleStep = 0.01f;

enum ShakeType
{
    ShakeWhiteNoise = 0,
    ShakeValueNoise = 1,
    ShakeValueNoiseOctaves = 2,
};

// Builds the signal from startTime to endTime: 1 + (duration / 0.01) samples, sample k at
// k x 0.01 s. A type other than the three above gives silence. False, with no samples and a count
// of 0, for a range that ends before it starts, a frequency that is not positive, a NaN, or a
// signal too long to hold; the cause is logged.
bool BuildShakeSignal(float startTime, float endTime, int seed, float frequency, int type, bool smooth,
                      float persistence, float fadeIn, float fadeOut, std::unique_ptr<float[]>& samples, int& count);

// Fills each sample with the next draw scaled to [-1, 1].
void FillWhiteNoise(std::span<float> samples);

// destination[j] = sum over i < 2r of source[j + i] x exp(-x^2), x = (r - i) / r, divided by 2r.
// The source holds destination.size() + 2r samples; false (nothing written) when it is shorter or
// r is below 1.
bool GaussianSmooth(int r, std::span<const float> source, std::span<float> destination);

// Sums octaves 0 to `octaves` of value noise into the zeroed destination: octave i has lattice
// period 1 / (frequency x 2^i) and amplitude persistence^i. False (destination zeroed) when a
// lattice would be absurdly large or the octave count is out of range; the cause is logged.
bool AddValueNoiseOctaves(int seed, float frequency, bool smooth, float persistence, int octaves, float duration,
                          std::span<float> destination);

// a to b along half a cosine wave, t from 0 to 1.
float CosineInterpolate(float a, float b, float t);
}
