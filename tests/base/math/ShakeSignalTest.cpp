/*
 * Checks the runtime-style random sequence and the shake signals built from it. A signal has 100
 * samples per second plus one for the end point, made of white noise or value noise, with optional
 * smoothing and fades. The tests describe a signal by a parameter set, build it and compare it
 * with a second build, with the lower-level noise functions or with values worked out by hand. The
 * same seed must reproduce a signal exactly, which the exact comparisons rely on.
 */
#include "base/math/CrtRandom.h"
#include "base/math/ShakeSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
struct Signal
{
    bool built = false;
    std::vector<float> samples;
};

// The defaults form a valid one-second signal, so a test changes only the fields it is about and
// any refusal comes from those changes.
struct Params
{
    float start = 0.0f;
    float end = 1.0f;
    int seed = 7;
    float frequency = 5.0f;
    int type = YDBase::ShakeValueNoise;
    bool smooth = true;
    float persistence = 0.5f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};

// Copies the result into a vector so that signals can be compared with ==. If building fails, the
// vector stays empty.
Signal Build(const Params& p)
{
    std::unique_ptr<float[]> samples;
    // A value that is neither zero nor a valid count: the check below then also fails if a refused
    // build leaves the count unwritten.
    int count = -1;
    Signal s;
    s.built = YDBase::BuildShakeSignal(p.start, p.end, p.seed, p.frequency, p.type, p.smooth, p.persistence, p.fadeIn,
                                       p.fadeOut, samples, count);
    EXPECT_EQ(samples == nullptr, count == 0);
    if (samples)
        s.samples.assign(samples.get(), samples.get() + count);
    return s;
}

// Builds the same noise straight from the octave function, without fades. The argument is the
// index of the highest octave, so 0 means one octave and 7 means eight. The full build serves only
// to get the number of samples.
std::vector<float> Octaves(const Params& p, int octaves)
{
    std::vector<float> out(Build(p).samples.size());
    EXPECT_TRUE(YDBase::AddValueNoiseOctaves(p.seed, p.frequency, p.smooth, p.persistence, octaves, p.end - p.start,
                                             out));
    return out;
}
}

TEST(CrtRandom, ReproducesTheRuntimeSequencePerThread)
{
    // From seed 1 the first step gives the state 214013 + 2531011 = 2745024, whose upper bits
    // (shifted right by 16) are 41.
    YDBase::CrtRandom::Seed(1);
    for (const int expected : {41, 18467, 6334, 26500, 19169})
        EXPECT_EQ(YDBase::CrtRandom::Next(), expected);

    // Another thread has its own state, starting at the runtime's default seed of 1.
    YDBase::CrtRandom::Seed(12345);
    int first = 0;
    std::thread other([&] { first = YDBase::CrtRandom::Next(); });
    // Joining before the read makes the other thread's write visible here.
    other.join();
    EXPECT_EQ(first, 41);
    YDBase::CrtRandom::Seed(12345);
    const int a = YDBase::CrtRandom::Next();
    uint32_t state = 12345;
    // Step works on a state held by the caller and must yield the same number as the per-thread
    // generator after the same seed.
    EXPECT_EQ(YDBase::CrtRandom::Step(state), a);
}

TEST(ShakeSignal, SampleCountsAndDeterminism)
{
    Params p;
    // One second gives 100 intervals and therefore 101 samples. A signal of zero length still has
    // one.
    EXPECT_EQ(Build(p).samples.size(), 101u);
    p.start = 2.0f;
    p.end = 2.5f;
    EXPECT_EQ(Build(p).samples.size(), 51u);
    p.end = 2.0f;
    EXPECT_EQ(Build(p).samples.size(), 1u);

    for (const int type : {0, 1, 2})
        for (const bool smooth : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " smooth " << smooth);
            Params q;
            q.type = type;
            q.smooth = smooth;
            q.end = 3.0f;
            const Signal a = Build(q);
            // Must hold before the comparison below, since two refused builds would both be empty
            // and compare equal.
            ASSERT_TRUE(a.built);
            EXPECT_EQ(a.samples, Build(q).samples);
            q.seed = 8;
            EXPECT_NE(a.samples, Build(q).samples);
            for (const float v : a.samples)
                ASSERT_TRUE(std::isfinite(v));
        }
}

TEST(ShakeSignal, WhiteNoiseIsTheScaledRuntimeSequence)
{
    Params p;
    p.type = YDBase::ShakeWhiteNoise;
    p.smooth = false;
    p.seed = 1;
    const Signal s = Build(p);
    ASSERT_EQ(s.samples.size(), 101u);
    // A draw from 0 to 32767 is divided by half that range and shifted down by 1, so 0 becomes -1
    // and 32767 becomes 1. Here 41 gives about -0.9975.
    EXPECT_EQ(s.samples[0], 41.0f / 16383.5f - 1.0f);
    EXPECT_EQ(s.samples[1], 18467.0f / 16383.5f - 1.0f);

    for (const float v : s.samples)
    {
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }

    std::vector<float> direct(2);
    // FillWhiteNoise takes no seed and continues from the calling thread's state, so the state has
    // to be set first.
    YDBase::CrtRandom::Seed(0);
    YDBase::FillWhiteNoise(direct);
    EXPECT_EQ(direct[0], 38.0f / 16383.5f - 1.0f);
}

TEST(ShakeSignal, SeveralOctavesFollowThePeriodInSamples)
{
    Params p;
    p.type = YDBase::ShakeValueNoiseOctaves;
    p.end = 2.0f;
    struct Case
    {
        float frequency;
        int octaves;
    };
    // 1 Hz: ln 100 / ln 2 = 6.64, so octaves 0 to 7; 50 Hz gives 2, raised to the lower limit 3;
    // 0.01 Hz gives 14.
    for (const Case& c : {Case{1.0f, 7}, Case{50.0f, 3}, Case{0.01f, 14}})
    {
        SCOPED_TRACE(c.frequency);
        // At 100 samples per second, 0.01 Hz has a period of 10000 samples, and ln 10000 / ln 2 =
        // 13.29 leads to 14.
        p.frequency = c.frequency;
        const Signal s = Build(p);
        ASSERT_TRUE(s.built);
        EXPECT_EQ(s.samples, Octaves(p, c.octaves));
        // One octave fewer must give a different signal; otherwise the equality above would not
        // prove the count.
        EXPECT_NE(s.samples, Octaves(p, c.octaves - 1));
    }
    // One octave of value noise is octave 0 alone, at full amplitude whatever the persistence.
    p.type = YDBase::ShakeValueNoise;
    p.frequency = 3.0f;
    EXPECT_EQ(Build(p).samples, Octaves(p, 0));
}

TEST(ShakeSignal, FadesScaleTheEnds)
{
    Params plain;
    plain.type = YDBase::ShakeWhiteNoise;
    plain.smooth = false;
    // Same seed and no smoothing, so the two signals differ only by the fade gain and their
    // quotient can be checked sample by sample.
    Params faded = plain;
    faded.fadeIn = 0.5f;
    faded.fadeOut = 0.5f;
    const Signal a = Build(plain);
    const Signal b = Build(faded);
    ASSERT_EQ(a.samples.size(), 101u);
    ASSERT_EQ(b.samples.size(), 101u);
    EXPECT_EQ(b.samples[0], 0.0f);
    // Half a second is 50 samples, so sample 25 lies halfway up the ramp with gain 0.5. At sample
    // 50 the fade in has finished and the fade out has not begun, and the value must be unchanged.
    EXPECT_FLOAT_EQ(b.samples[25], a.samples[25] * 0.5f);
    EXPECT_EQ(b.samples[50], a.samples[50]);
    EXPECT_FLOAT_EQ(b.samples[75], a.samples[75] * 0.5f);
    EXPECT_NEAR(b.samples[100], 0.0f, 1e-6f);

    // Fades of a millisecond or less are ignored.
    Params tiny = plain;
    tiny.fadeIn = 0.001f;
    tiny.fadeOut = 0.001f;
    EXPECT_EQ(Build(tiny).samples, a.samples);
}

TEST(ShakeSignal, SmoothingHelpers)
{
    EXPECT_EQ(YDBase::CosineInterpolate(2.0f, 6.0f, 0.0f), 2.0f);
    EXPECT_EQ(YDBase::CosineInterpolate(2.0f, 6.0f, 1.0f), 6.0f);
    EXPECT_NEAR(YDBase::CosineInterpolate(2.0f, 6.0f, 0.5f), 4.0f, 1e-6f);

    // A constant source comes out as the mean weight, not 1: the sum is divided by the width.
    const int r = 3;
    // The source needs the radius as extra samples on both sides: 4 outputs with radius 3 read 10
    // inputs. That is why 9 inputs are refused below.
    std::vector<float> source(4 + 2 * r, 1.0f);
    std::vector<float> out(4);
    ASSERT_TRUE(YDBase::GaussianSmooth(r, source, out));
    float weights = 0.0f;
    // The window has 2r taps, from r down to -(r - 1), so it is not symmetric. For radius 3 the
    // weights add up to about 4.44, and divided by 6 they give 0.74.
    for (int i = 0; i < 2 * r; ++i)
    {
        const float x = static_cast<float>(r - i) / static_cast<float>(r);
        weights += std::exp(-(x * x));
    }
    for (const float v : out)
        EXPECT_NEAR(v, weights / (2 * r), 1e-6f);
    EXPECT_FALSE(YDBase::GaussianSmooth(r, std::span(source).first(9), out));
    EXPECT_FALSE(YDBase::GaussianSmooth(0, source, out));
}

TEST(ShakeSignal, BadParametersGiveAnEmptySignal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        Params p;
    };
    std::vector<Case> cases;
    // Starts each case from the valid defaults and applies one change to them.
    auto add = [&](const char* what, auto change) {
        Params p;
        change(p);
        cases.push_back({what, p});
    };
    add("ends before it starts", [](Params& p) { p.start = 2.0f; });
    add("NaN start", [&](Params& p) { p.start = nan; });
    add("infinite end", [&](Params& p) { p.end = inf; });
    // A million seconds is more than eleven days of samples.
    add("days long", [](Params& p) { p.end = 1e6f; });
    add("zero frequency", [](Params& p) { p.frequency = 0.0f; });
    add("negative frequency", [](Params& p) { p.frequency = -3.0f; });
    add("NaN frequency", [&](Params& p) { p.frequency = nan; });
    add("lattice far finer than the samples", [](Params& p) { p.frequency = 1e30f; });
    // Length and period are refused in combination: a one-second signal with an even lower
    // frequency is accepted in the edge-case test below.
    add("an hour of white noise smoothed over a period of hours", [](Params& p) {
        p.end = 3600.0f;
        p.type = YDBase::ShakeWhiteNoise;
        p.frequency = 1e-4f;
    });
    add("octaves far finer than the samples", [](Params& p) {
        p.frequency = 1e9f;
        p.type = YDBase::ShakeValueNoiseOctaves;
    });
    for (const Case& c : cases)
    {
        const Signal s = Build(c.p);
        EXPECT_FALSE(s.built) << c.what;
        EXPECT_TRUE(s.samples.empty()) << c.what;
    }

    std::vector<float> out(10, 5.0f);
    // One octave index too high, one negative, and then a zero frequency with an otherwise valid
    // index.
    EXPECT_FALSE(YDBase::AddValueNoiseOctaves(1, 2.0f, true, 0.5f, 101, 1.0f, out));
    EXPECT_FALSE(YDBase::AddValueNoiseOctaves(1, 2.0f, true, 0.5f, -1, 1.0f, out));
    EXPECT_FALSE(YDBase::AddValueNoiseOctaves(1, 0.0f, true, 0.5f, 0, 1.0f, out));
    // The buffer was filled with 5, so zeros show that refused calls leave silence behind instead
    // of the old contents.
    EXPECT_EQ(out, std::vector<float>(10, 0.0f));
}

TEST(ShakeSignal, EdgeParametersStayWithinTheirBuffers)
{
    // An unknown type is silence.
    Params p;
    p.type = 3;
    const Signal silent = Build(p);
    ASSERT_TRUE(silent.built);
    // Unlike a refused build, this one succeeds and has its full length.
    EXPECT_EQ(silent.samples, std::vector<float>(101, 0.0f));

    // A period longer than the signal smooths over no more than the signal's own length.
    p.type = YDBase::ShakeWhiteNoise;
    p.smooth = true;
    p.frequency = 1e-6f;
    const Signal slow = Build(p);
    ASSERT_TRUE(slow.built);
    for (const float v : slow.samples)
        ASSERT_TRUE(std::isfinite(v));

    // A destination far longer than the duration reads the last pair of lattice cells for its
    // tail: every value stays a blend of lattice values, within the octaves' summed amplitude.
    std::vector<float> longer(1001);
    // The duration is 0.5 seconds, or 51 samples, while the buffer holds 1001. Octaves 0 to 2 with
    // persistence 0.5 have amplitudes 1, 0.5 and 0.25, which gives the limit of 1.75.
    ASSERT_TRUE(YDBase::AddValueNoiseOctaves(3, 4.0f, true, 0.5f, 2, 0.5f, longer));
    for (const float v : longer)
        ASSERT_LE(std::fabs(v), 1.0f + 0.5f + 0.25f);
}
