// Track sampling: the key search with its cursor and wraps, the four samplers, and the compressed
// rotations checked against an encoder written from the storage table.

#include "animation/TrackSampling.h"

#include "tests/support/AnimationTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using QmTest::AnimKey;
using QmTest::FloatBytes;

// The refined reciprocal estimate keeps 1.5 x 2^-12 relative error at most before its Newton step.
constexpr float FactorTolerance = 1e-5f;

struct Track
{
    std::vector<uint8_t> bytes;
    Animation::TrackView view;

    Track(const std::vector<AnimKey>& keys, uint32_t keySize)
    {
        bytes = QmTest::KeyBlock(keys);
        view.keyCount = static_cast<uint32_t>(keys.size());
        view.keys = bytes.data() + 4;
        view.keySize = keySize;
    }
};

Track FloatTrack(std::initializer_list<std::pair<uint16_t, float>> keys)
{
    std::vector<AnimKey> out;
    for (const auto& [time, value] : keys)
        out.push_back({time, FloatBytes({value})});
    return Track(out, 6);
}

// The smallest-three encoder, from the table: the largest component is dropped (the quaternion
// negated so that it is positive) and each kept one stored as round(v m / sqrt 2 + m / 2).
struct RotationEncoder
{
    uint32_t dropped = 0;
    float kept[3] = {};

    explicit RotationEncoder(Math::Quaternion q)
    {
        const float c[4] = {q.x, q.y, q.z, q.w};
        for (uint32_t i = 1; i < 4; ++i)
            if (std::fabs(c[i]) > std::fabs(c[dropped]))
                dropped = i;
        const float sign = c[dropped] < 0.0f ? -1.0f : 1.0f;
        uint32_t n = 0;
        for (uint32_t i = 0; i < 4; ++i)
            if (i != dropped)
                kept[n++] = c[i] * sign;
    }
    static uint64_t Field(float v, uint64_t m)
    {
        const double f = std::round(v * static_cast<double>(m) / std::sqrt(2.0) + static_cast<double>(m) / 2.0);
        return static_cast<uint64_t>(std::clamp(f, 0.0, static_cast<double>(m)));
    }
    std::vector<uint8_t> Encode32() const
    {
        const uint32_t v = static_cast<uint32_t>(Field(kept[0], 1023) << 22 | Field(kept[1], 1023) << 12 |
                                                 Field(kept[2], 1023) << 2 | dropped);
        return Bytes(v, 4);
    }
    std::vector<uint8_t> Encode48() const
    {
        const uint64_t u0 = (Field(kept[0], 65535) & 0xFFFE) | (dropped >> 1);
        const uint64_t u1 = (Field(kept[1], 65535) & 0xFFFE) | (dropped & 1);
        return Bytes(u0 | u1 << 16 | Field(kept[2], 65535) << 32, 6);
    }
    std::vector<uint8_t> Encode64() const
    {
        return Bytes(Field(kept[0], 2097151) << 43 | Field(kept[1], 2097151) << 22 | Field(kept[2], 1048575) << 2 | dropped,
                     8);
    }
    static std::vector<uint8_t> Bytes(uint64_t v, int n)
    {
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return out;
    }
};

void ExpectSameRotation(const Math::Quaternion& a, const Math::Quaternion& b, float tolerance)
{
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

TEST(TrackSampling, KeySearchFollowsTheCursorAcrossStepsAndWraps)
{
    const Track track = FloatTrack({{0, 0.0f}, {16384, 10.0f}, {32768, 20.0f}, {65535, 40.0f}});
    struct Step
    {
        uint16_t position;
        uint16_t cursorBefore;
        float value;
        uint16_t cursorAfter;
    };
    const Step steps[] = {
        {0, 0, 0.0f, 0},            // on the first key
        {8192, 0, 5.0f, 1},         // forward, between keys
        {16384, 1, 10.0f, 1},       // exactly on a key: factor 1 on it
        {24576, 1, 15.0f, 2},
        {8192, 2, 5.0f, 0},         // backward: the last key at or before the position
        {65000, 1, 39.673f, 2},     // more than half the scale ahead searches down from the end
        {500, 3, 0.3052f, 1},       // forward wrap past the end restarts at the first key
        {65000, 0, 39.673f, 2},     // backward wrap past the start restarts at the last key
        {100, 7, 0.061f, 1},        // a reused slot's cursor beyond the count starts from the last key
    };
    for (const Step& s : steps)
    {
        uint16_t cursor = s.cursorBefore;
        EXPECT_NEAR(Animation::SampleFloat(track.view, s.position, cursor), s.value, 2e-3f) << s.position;
        EXPECT_EQ(cursor, s.cursorAfter) << s.position;
    }
}

TEST(TrackSampling, DegenerateTracksGiveNeutralOrHeldValues)
{
    uint16_t cursor = 0;
    // No keys: nothing is read, the neutral values come back.
    const Animation::TrackView empty{0, 1.0f, nullptr, 18};
    EXPECT_EQ(Animation::SampleFloat(empty, 100, cursor), 0.0f);
    const Math::Vector4f v = Animation::SampleColour(empty, 100, cursor);
    EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f);
    EXPECT_EQ(Animation::SampleRotation(empty, 100, cursor).w, 1.0f);

    // One key, or two keys of one time: the key found holds, no division by zero.
    const Track single = FloatTrack({{300, 7.0f}});
    for (const uint16_t position : {0, 300, 65535})
        EXPECT_EQ(Animation::SampleFloat(single.view, position, cursor), 7.0f);
    const Track twins = FloatTrack({{0, 1.0f}, {200, 2.0f}, {200, 3.0f}, {400, 4.0f}});
    cursor = 0;
    const float atTwins = Animation::SampleFloat(twins.view, 200, cursor);
    EXPECT_TRUE(std::isfinite(atTwins));
    EXPECT_TRUE(atTwins == 2.0f || atTwins == 3.0f) << atTwins;

    // Past the last key the last two keys are extrapolated.
    const Track ramp = FloatTrack({{0, 0.0f}, {100, 1.0f}});
    cursor = 0;
    EXPECT_NEAR(Animation::SampleFloat(ramp.view, 200, cursor), 2.0f, FactorTolerance * 4);
}

TEST(TrackSampling, VectorsColoursAndFourFloatRotationsInterpolate)
{
    const Track vectors({{0, FloatBytes({0.0f, 2.0f, 4.0f})}, {1000, FloatBytes({10.0f, 12.0f, 14.0f})}}, 14);
    uint16_t cursor = 0;
    const Math::Vector4f v = Animation::SampleVector(vectors.view, 250, cursor, {1.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_NEAR(v.x, 2.5f, 1e-4f);
    EXPECT_EQ(v.y, 0.0f); // the mask takes the second component out
    EXPECT_NEAR(v.z, 6.5f, 1e-4f);
    EXPECT_EQ(v.w, 0.0f);

    const Track colours({{0, FloatBytes({0.0f, 0.0f, 0.0f, 1.0f})}, {1000, FloatBytes({1.0f, 0.5f, 0.25f, 0.0f})}}, 18);
    cursor = 0;
    const Math::Vector4f c = Animation::SampleColour(colours.view, 500, cursor);
    EXPECT_NEAR(c.x, 0.5f, 1e-4f);
    EXPECT_NEAR(c.y, 0.25f, 1e-4f);
    EXPECT_NEAR(c.z, 0.125f, 1e-4f);
    EXPECT_NEAR(c.w, 0.5f, 1e-4f);

    // A quarter turn about Z sampled halfway is the eighth turn.
    const float h = std::sqrt(0.5f);
    const Track turn({{0, FloatBytes({0.0f, 0.0f, 0.0f, 1.0f})}, {1000, FloatBytes({0.0f, 0.0f, h, h})}}, 18);
    cursor = 0;
    ExpectSameRotation(Animation::SampleRotation(turn.view, 500, cursor), {0.0f, 0.0f, 0.38268343f, 0.92387953f}, 1e-4f);

    // Rotation keys of a size no decoder knows are the identity.
    Track odd = turn;
    odd.view.keySize = 14;
    const Math::Quaternion identity = Animation::SampleRotation(odd.view, 500, cursor);
    EXPECT_EQ(identity.w, 1.0f);
    EXPECT_EQ(identity.x + identity.y + identity.z, 0.0f);
}

TEST(TrackSampling, CompressedRotationsMatchAnIndependentEncoder)
{
    std::mt19937 random(168);
    std::normal_distribution<float> normal;
    struct Form
    {
        uint32_t keySize;
        float tolerance; // half a storage step, plus the unrefined square-root estimate
        std::vector<uint8_t> (RotationEncoder::*encode)() const;
        Math::Quaternion (*decode)(const uint8_t*);
    };
    const Form forms[] = {
        {6, 4e-3f, &RotationEncoder::Encode32, &Animation::DecodeRotation32},
        {8, 8e-4f, &RotationEncoder::Encode48, &Animation::DecodeRotation48},
        {10, 6e-4f, &RotationEncoder::Encode64, &Animation::DecodeRotation64},
    };
    for (const Form& form : forms)
    {
        for (int i = 0; i < 200; ++i)
        {
            Math::Quaternion q(normal(random), normal(random), normal(random), normal(random));
            q.Normalize();
            const std::vector<uint8_t> value = (RotationEncoder(q).*form.encode)();
            SCOPED_TRACE(::testing::Message() << "key size " << form.keySize << " sample " << i);
            ExpectSameRotation(form.decode(value.data()), q, form.tolerance);
        }
        // Through a track, both keys decoded and the sample between them.
        const Math::Quaternion a(0.0f, 0.0f, 0.0f, 1.0f);
        const Math::Quaternion b(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
        const Track track({{0, (RotationEncoder(a).*form.encode)()}, {1000, (RotationEncoder(b).*form.encode)()}},
                          form.keySize);
        uint16_t cursor = 0;
        ExpectSameRotation(Animation::SampleRotation(track.view, 1000, cursor), b, form.tolerance * 2);
    }

    // Stored three whose squares already pass 1 rebuild the dropped component as 0: each field at
    // its top decodes to sqrt 2 / 2.
    const uint8_t full32[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const Math::Quaternion q = Animation::DecodeRotation32(full32);
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_NEAR(q.x, 0.7071f, 1e-3f);
}

TEST(TrackSampling, TrackClassesSampleThroughTheSlotCursor)
{
    const Track track = FloatTrack({{0, 0.0f}, {100, 1.0f}, {200, 2.0f}, {300, 3.0f}});
    Animation::FloatTrack sampler(&track.view);
    GraphicsStructures::TrackSlot slot{&sampler, 0};
    float out[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    slot.track->Sample({250, 0}, slot.state, nullptr, 0, out);
    EXPECT_NEAR(out[0], 2.5f, 1e-4f);
    EXPECT_EQ(out[1], 9.0f); // a float channel writes one value
    EXPECT_EQ(slot.state, 3);

    const Track vectors({{0, FloatBytes({1.0f, 1.0f, 1.0f})}, {100, FloatBytes({1.0f, 1.0f, 1.0f})}}, 14);
    Animation::VectorTrack vector(&vectors.view);
    const float mask[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    uint16_t state = 0;
    vector.Sample({50, 0}, state, mask, 1, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f);
}
}
