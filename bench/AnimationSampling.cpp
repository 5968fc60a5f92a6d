// Animation sampling as the objects do it every frame: 100 objects, each with 80 channels bound to
// the tracks of 3 animations, sampled through the track interface in every key size, beside the
// same keys held as plain four-float arrays, read by index and lerped (nlerped for rotations). Also
// the compressed-rotation decoders over a million keys beside a copy of a million quaternions, and
// event firing over 1000 playing nodes beside the start-of-play cursor scan. The sampling loop
// must not allocate: its pool growth is reported as a counter.
#include "animation/AnimationManager.h"
#include "animation/ModelAnimation.h"
#include "base/memory/Allocation.h"
#include "tests/support/AnimationTestFiles.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Three groups of benchmarks each build their own data before timing starts. The sampling pair
// constructs a scene from one row of the form table, chosen by the benchmark argument, and walks
// the same sequence of positions over bound track slots or over flat float arrays. The decoders
// turn random bytes into quaternions, and the event pair runs on one animation with sixteen
// events. Sums and output pointers go to DoNotOptimize so that the work is not removed; their
// values are not checked.
constexpr int ObjectCount = 100;
constexpr int ChannelCount = 80;
constexpr int AnimationCount = 3;
constexpr int KeysPerTrack = 32;
// 65535 / 31 gives 2114, so the last of the 32 keys sits at 65534 and still fits the 16-bit key
// time.
constexpr uint16_t KeyStep = 65535 / (KeysPerTrack - 1);

// Gives 0 when the statistics call returns false, so a growth of zero means something only where
// pool statistics are available.
int64_t SamplingPoolBytesInUse()
{
    uint32_t used = 0;
    uint32_t size = 0;
    return YDPrivate::GetPoolStatistics(&used, &size, nullptr, -1) ? int64_t(used) : 0;
}

// The key format and binding kind of each size.
struct SampledForm
{
    uint8_t format;
    int32_t kind;
    uint32_t valueBytes;
};
// The benchmark argument indexes this table, so a new row also needs a wider DenseRange on both
// sampling benchmarks and another pair in main. Format 2 stands twice, with kinds 0 and 3: the
// binding kind is needed beside the format to tell the cases apart. Kind 3 is the one the baseline
// normalises as a rotation.
constexpr SampledForm SampledForms[] = {{2, 0, 4}, {6, 1, 12}, {1, 2, 16}, {7, 3, 16}, {4, 3, 8}, {3, 3, 6}, {2, 3, 4}};

// Two letters keep the names distinct for up to 676 channels; channel 79 becomes "channelDB" (79 /
// 26 = 3, 79 % 26 = 1).
std::u16string SampledChannelName(int c)
{
    std::u16string name = u"channel";
    name += static_cast<char16_t>(u'A' + c / 26);
    name += static_cast<char16_t>(u'A' + c % 26);
    return name;
}

struct SamplingScene
{
    explicit SamplingScene(const SampledForm& form)
    {
        std::mt19937 random(168);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        names.resize(ChannelCount);
        for (int c = 0; c < ChannelCount; ++c)
            names[c] = SampledChannelName(c);
        for (int a = 0; a < AnimationCount; ++a)
        {
            QmTest::AnimationFile file;
            file.length = 2.0f;
            for (int c = 0; c < ChannelCount; ++c)
            {
                std::vector<QmTest::AnimKey> keys;
                for (int k = 0; k < KeysPerTrack; ++k)
                {
                    QmTest::AnimKey key{static_cast<uint16_t>(k * KeyStep), {}};
                    // Raw random bytes fill a key of any format, so a float key can hold any bit
                    // pattern. That is enough for timing, but the sampled values mean nothing.
                    for (uint32_t b = 0; b < form.valueBytes; ++b)
                        key.value.push_back(static_cast<uint8_t>(byte(random)));
                    keys.push_back(key);
                    std::array<float, 4> plain{value(random), value(random), value(random), value(random)};
                    // Laid out flat by animation, channel and key: key k of channel c in animation
                    // a is at (a * 80 + c) * 32 + k. The values are drawn separately, not decoded
                    // from the bytes above; only the count and spacing of the keys match.
                    plainKeys.push_back(plain);
                }
                file.tracks.push_back({names[c], form.format, QmTest::KeyBlock(keys)});
            }
            // Growing the outer vector moves the inner ones without relocating their bytes, and
            // files is declared ahead of animations, so the bytes outlive the animations built
            // from them.
            files.push_back(QmTest::MakeAnimation(file));
            animations.push_back(std::make_unique<Animation::ModelAnimation>(files.back(), std::span<const uint8_t>()));
        }
        std::vector<GraphicsStructures::ParameterBinding> channels(ChannelCount);
        for (int c = 0; c < ChannelCount; ++c)
        {
            channels[c].name = names[c].c_str();
            channels[c].kind = form.kind;
        }
        kind = form.kind;
        // Sized once before binding, as BindChannels is handed addresses inside it. Each object
        // has a block of 80 slots per animation, 24,000 in all; object 2 with animation 1 starts
        // at (2 * 3 + 1) * 80 = 560.
        slots.resize(static_cast<size_t>(ObjectCount) * AnimationCount * ChannelCount);
        for (int o = 0; o < ObjectCount; ++o)
            for (int a = 0; a < AnimationCount; ++a)
                animations[a]->BindChannels(channels, &slots[(static_cast<size_t>(o) * AnimationCount + a) * ChannelCount]);
    }

    std::vector<std::u16string> names;
    std::vector<std::vector<uint8_t>> files;
    std::vector<std::unique_ptr<Animation::ModelAnimation>> animations;
    std::vector<GraphicsStructures::TrackSlot> slots;
    std::vector<std::array<float, 4>> plainKeys;
    int32_t kind = 0;
};

const SampledForm& FormOf(const benchmark::State& state)
{
    return SampledForms[state.range(0)];
}

void BM_SampleTracks(benchmark::State& state)
{
    SamplingScene scene(FormOf(state));
    uint16_t frame = 0;
    float out[4];
    float sum = 0.0f;
    // Read after the scene is built, so its allocations do not count. The counter compares bytes
    // in use before and after the loop, and so shows only what is still held at the end.
    const int64_t before = SamplingPoolBytesInUse();
    for (auto _ : state)
    {
        frame = static_cast<uint16_t>(frame + 547);
        for (size_t s = 0; s < scene.slots.size(); ++s)
        {
            GraphicsStructures::TrackSlot& slot = scene.slots[s];
            // All 80 channels of one object and animation share a position, and each following
            // block is 97 further on: slot 200 is in block 2 and gets frame + 194. The casts to 16
            // bits wrap past 65535 back to the start.
            const uint16_t position = static_cast<uint16_t>(frame + (s / ChannelCount) * 97);
            slot.track->Sample({position, 0}, slot.state, nullptr, scene.kind, out);
            sum += out[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["pool_bytes_grown"] = static_cast<double>(SamplingPoolBytesInUse() - before);
}
BENCHMARK(BM_SampleTracks)->DenseRange(0, 6);

void BM_PlainKeysBaseline(benchmark::State& state)
{
    SamplingScene scene(FormOf(state));
    const bool rotation = scene.kind == 3;
    uint16_t frame = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        frame = static_cast<uint16_t>(frame + 547);
        for (size_t s = 0; s < scene.slots.size(); ++s)
        {
            const uint16_t position = static_cast<uint16_t>(frame + (s / ChannelCount) * 97);
            // Capped at 30 so that index + 1 is still a key: position 65535 would otherwise give
            // 31. Position 5000 gives index 2 and f = (5000 - 4228) / 2114, about 0.365.
            const uint32_t index = std::min<uint32_t>(position / KeyStep, KeysPerTrack - 2);
            const float f = static_cast<float>(position - index * KeyStep) / KeyStep;
            // Objects share the keys, so the slot number is reduced to one of the 240 tracks: slot
            // 250 reads track 10, whose keys start at 320.
            const size_t track = (s % (static_cast<size_t>(AnimationCount) * ChannelCount)) * KeysPerTrack;
            const std::array<float, 4>& a = scene.plainKeys[track + index];
            const std::array<float, 4>& b = scene.plainKeys[track + index + 1];
            float v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = a[i] + (b[i] - a[i]) * f;
            if (rotation)
            {
                // Holds the reciprocal of the length. Only v[0] goes into the sum, so only that
                // component is scaled, though the root takes in all four.
                const float length = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
                v[0] *= length;
            }
            sum += v[0];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainKeysBaseline)->DenseRange(0, 6);

constexpr size_t DecodedKeys = 1 << 20;

// The decoder is a template argument, so each instance names its function at compile time. Size is
// the stride between keys and must equal the number of bytes that decoder reads.
template <Math::Quaternion (*Decode)(const uint8_t*), size_t Size>
void BM_DecodeRotations(benchmark::State& state)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(DecodedKeys * Size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    std::vector<Math::Quaternion> out(DecodedKeys);
    for (auto _ : state)
    {
        for (size_t i = 0; i < DecodedKeys; ++i)
            out[i] = Decode(bytes.data() + i * Size);
        benchmark::DoNotOptimize(out.data());
    }
}
// Name replaces the templated text as the registered name; main pairs the benchmarks by these
// short names.
BENCHMARK(BM_DecodeRotations<Animation::DecodeRotation32, 4>)->Name("BM_DecodeRotation32");
BENCHMARK(BM_DecodeRotations<Animation::DecodeRotation48, 6>)->Name("BM_DecodeRotation48");
BENCHMARK(BM_DecodeRotations<Animation::DecodeRotation64, 8>)->Name("BM_DecodeRotation64");

void BM_CopyQuaternionsBaseline(benchmark::State& state)
{
    std::vector<Math::Quaternion> in(DecodedKeys, Math::Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
    std::vector<Math::Quaternion> out(DecodedKeys);
    for (auto _ : state)
    {
        for (size_t i = 0; i < DecodedKeys; ++i)
            out[i] = in[i];
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CopyQuaternionsBaseline);

constexpr int FiringNodes = 1000;

struct EventScene
{
    EventScene()
    {
        QmTest::AnimationFile file;
        file.length = 2.0f;
        animationBytes = QmTest::MakeAnimation(file);
        std::vector<QmTest::AnimEvent> events;
        // Times run from 0 to 1.875 s, all inside the 2 s length.
        for (int i = 0; i < 16; ++i)
            events.push_back({0.125 * i, i, 1, u"footstep"});
        eventBytes = QmTest::MakeEventTable(events, true, true);
        animation = std::make_unique<Animation::ModelAnimation>(animationBytes, eventBytes);
    }
    std::vector<uint8_t> animationBytes;
    std::vector<uint8_t> eventBytes;
    std::unique_ptr<Animation::ModelAnimation> animation;
};

// Each node steps a frame of 1/30 s; a node posts only every eighth frame, as most nodes play silently.
void BM_FireEvents(benchmark::State& state)
{
    EventScene scene;
    // Every node starts at -1 and from then on passes back the cursor its last call returned, so
    // the cursors must stay per node.
    std::vector<int32_t> cursors(FiringNodes, -1);
    std::vector<double> times(FiringNodes);
    for (int n = 0; n < FiringNodes; ++n)
        times[n] = 0.002 * n;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int n = 0; n < FiringNodes; ++n)
        {
            const double old = times[n];
            times[n] = std::fmod(old + 1.0 / 30.0, 2.0);
            // The new time is passed unwrapped while times[n] keeps the wrapped one: from 1.98 the
            // call gets about 2.0133, past the end, and 0.0133 is stored for the next frame. With
            // the last argument, 125 of the 1000 nodes post in any one frame.
            cursors[n] = scene.animation->FireEvents(static_cast<uint32_t>(n), u"node", 1.0 / 30.0, old + 1.0 / 30.0, old,
                                                     -1.0, cursors[n], true, (frame + n) % 8 == 0);
        }
        // Called once per frame inside the timed loop, so its cost is part of the figure.
        Animation::GetAnimationManager().ClearEvents(1);
    }
}
BENCHMARK(BM_FireEvents);

void BM_FindEventCursorBaseline(benchmark::State& state)
{
    EventScene scene;
    double time = 0.0;
    int32_t sum = 0;
    for (auto _ : state)
    {
        for (int n = 0; n < FiringNodes; ++n)
        {
            // The time carries on across nodes and iterations, so successive searches land at
            // different places in the table.
            time = std::fmod(time + 0.0371, 2.0);
            sum += scene.animation->FindEventCursor(time);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FindEventCursorBaseline);
}

int main(int argc, char** argv)
{
    // The number after the slash is the DenseRange argument, the row of SampledForms. The three
    // decoders share one copy baseline.
    BenchSupport::PairReporter reporter({
        {"BM_SampleTracks/0", "BM_PlainKeysBaseline/0"},
        {"BM_SampleTracks/1", "BM_PlainKeysBaseline/1"},
        {"BM_SampleTracks/2", "BM_PlainKeysBaseline/2"},
        {"BM_SampleTracks/3", "BM_PlainKeysBaseline/3"},
        {"BM_SampleTracks/4", "BM_PlainKeysBaseline/4"},
        {"BM_SampleTracks/5", "BM_PlainKeysBaseline/5"},
        {"BM_SampleTracks/6", "BM_PlainKeysBaseline/6"},
        {"BM_DecodeRotation32", "BM_CopyQuaternionsBaseline"},
        {"BM_DecodeRotation48", "BM_CopyQuaternionsBaseline"},
        {"BM_DecodeRotation64", "BM_CopyQuaternionsBaseline"},
        {"BM_FireEvents", "BM_FindEventCursorBaseline"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
