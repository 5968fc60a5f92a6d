// Mixing through the sound kit: 64 looping 3D events of one 440 Hz wave, placed on a circle around
// the listener, mixed for one second of 60 frames (the kit's update brings every source to its
// event's state and renders the frame's 800 samples through OpenAL Soft's loopback device),
// beside OpenAL's own cost: the same 64 sources of the same buffer set up directly on a loopback
// device of the same format, rendered in the same 60 steps. The goal is at most 1.3x.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "bench/FigureReporter.h"
#include "platform/fmod/SoundKit.h"
#include "platform/fmod/StandIn.h"
#include "tools/fixtures/SoundProjectWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int kMixSources = 64;
// Must divide kMixRate evenly, since the OpenAL side takes the quotient in integers: 48000 / 60 is
// exactly 800, while 70 steps would give 685 each and only 47950 samples a second.
constexpr int kMixFrames = 60;
constexpr int kMixRate = 48000;

Fixtures::SoundWave MixWave()
{
    return Fixtures::SoundTone(440.0, 1000, 0.3f, kMixRate);
}

// Both benchmarks place source i here, so distances and directions match. Source 16 of 64 has the
// angle pi/2 and lands at about (0, 0, 5).
FMOD::Vector MixPlace(int i)
{
    const double angle = 2.0 * 3.14159265358979 * i / kMixSources;
    return {float(5.0 * std::cos(angle)), 0.0f, float(5.0 * std::sin(angle))};
}

void BM_KitMixes64SourcesForOneSecond(benchmark::State& state)
{
    using Files = Fixtures::SoundMemoryFiles;
    Files::Clear();
    Fixtures::SoundProject project;
    project.name = "mix";
    Fixtures::SoundEvent& event = project.AddEvent("fx/hum");
    event.bank = "hum";
    event.entries = {{1000, true, {}, 0}};
    event.Property(FMOD::kPropMode, FMOD::kMode3D).Property(FMOD::kPropMinDistance, 1).Property(FMOD::kPropMaxDistance, 50);
    // All 64 instances come from this one event, so its playback limit has to admit them all.
    event.Property(FMOD::kPropMaxPlaybacks, kMixSources);
    Files::Put("mix.fev", project.Text());
    Files::Put("hum.fsb", Fixtures::SoundBankFile({MixWave()}));
    FmodStandIn::Control::UseOutput(FmodStandIn::Output::Loopback);
    FMOD::EventSystem* events = nullptr;
    FMOD::System* system = nullptr;
    FMOD::EventProject* loaded = nullptr;
    // The order matters: each call uses what an earlier one set up, and the file callbacks are in
    // place before load asks for mix.fev. The first failure skips the rest.
    if (FMOD_EventSystem_Create(&events) != FMOD::kOk || events->getSystemObject(&system) != FMOD::kOk ||
        system->setFileSystem(Files::OnOpen, Files::OnClose, Files::OnRead, Files::OnSeek, -1) != FMOD::kOk ||
        events->init(kMixSources * 2, FMOD::kInitSoftwareOcclusion | FMOD::kInitVolume0Virtual, nullptr, 0) != FMOD::kOk ||
        events->load("mix.fev", nullptr, &loaded) != FMOD::kOk)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    for (int i = 0; i < kMixSources; ++i)
    {
        FMOD::Event* instance = nullptr;
        events->getEvent("mix/fx/hum", FMOD::kModeBlocking, &instance);
        const FMOD::Vector at = MixPlace(i);
        instance->set3DAttributes(&at, nullptr, nullptr);
        instance->start();
    }
    // One iteration is a whole second of sound, so a time of 10 ms means a hundredth of real time.
    for (auto _ : state)
        for (int frame = 0; frame < kMixFrames; ++frame)
        {
            // A fixed delta makes 60 updates add up to one second, however fast the loop runs.
            events->setUpdateDelta(1.0f / kMixFrames);
            events->update();
        }
    events->release();
    Files::Clear();
}
BENCHMARK(BM_KitMixes64SourcesForOneSecond)->Unit(benchmark::kMillisecond);

void BM_OpenALMixes64SourcesForOneSecond(benchmark::State& state)
{
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    // Key and value pairs ended by 0. Stereo float has to agree with the buffer rendered into
    // below; HRTF and the output limiter are off, so their work is not in the figure.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kMixRate, ALC_MAX_AUXILIARY_SENDS, 4, ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (!context)
    {
        state.SkipWithError("no loopback device");
        return;
    }
    alcMakeContextCurrent(context);
    // Without this, OpenAL ignores the distance model set on each source and uses the context's.
    alEnable(AL_SOURCE_DISTANCE_MODEL);
    const Fixtures::SoundWave wave = MixWave();
    std::vector<int16_t> samples(wave.samples.size());
    // Scales -1..1 to 16 bits and truncates: 0.5 becomes 16383.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(wave.samples[i] * 32767.0f);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // The size is in bytes, two per sample. The format is mono because OpenAL Soft does not by
    // default position multi-channel buffers.
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), kMixRate);
    std::vector<ALuint> sources(kMixSources);
    alGenSources(kMixSources, sources.data());
    for (int i = 0; i < kMixSources; ++i)
    {
        const FMOD::Vector at = MixPlace(i);
        alSourcei(sources[i], AL_BUFFER, ALint(buffer));
        alSourcei(sources[i], AL_LOOPING, AL_TRUE);
        alSourcei(sources[i], AL_DISTANCE_MODEL, AL_INVERSE_DISTANCE_CLAMPED);
        // With the default rolloff of 1, a source at distance 5 gets the gain 1 / (1 + (5 - 1)) =
        // 0.2.
        alSourcef(sources[i], AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(sources[i], AL_MAX_DISTANCE, 50.0f);
        // z changes sign because the kit's axes are left-handed and OpenAL's right-handed.
        alSource3f(sources[i], AL_POSITION, at.x, at.y, -at.z);
        alSourcePlay(sources[i]);
    }
    // Two floats per sample frame, 1600 in all; the render call below counts frames and gets 800.
    std::vector<float> mixed(size_t(kMixRate / kMixFrames) * 2);
    std::vector<int16_t> block(mixed.size());
    for (auto _ : state)
        for (int frame = 0; frame < kMixFrames; ++frame)
        {
            alcRenderSamplesSOFT(device, mixed.data(), kMixRate / kMixFrames);
            for (size_t i = 0; i < mixed.size(); ++i)
                block[i] = int16_t(std::lrint(mixed[i] * 32767.0f));
            benchmark::DoNotOptimize(block.data());
        }
    // Sources go before the buffer, which cannot be deleted while attached to one, and the context
    // before its device.
    alDeleteSources(kMixSources, sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_OpenALMixes64SourcesForOneSecond)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_KitMixes64SourcesForOneSecond", "BM_OpenALMixes64SourcesForOneSecond"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
