// What the sound kit mixes, measured on the samples OpenAL Soft's loopback device renders at each
// update: levels by volume, category and fade, pause, the stereo balance of a placed source,
// rolloff to the maximum distance, pitch, a loop's wrap at its loop points, a stream's length, the
// reverb's tail, the capture file with its cues, and damaged banks refused whole.

#include "tests/platform/fmod/SoundKitFixture.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace SoundKitTestLocal
{
namespace
{
using Fixtures::SoundEvent;
using Fixtures::SoundWave;

constexpr uint32_t kRate = 48000;
constexpr float kToneLevel = 0.5f;

// The waves of the bank "tones": 0 a 440 Hz tone of 1 s; 1 a 480 Hz tone of 0.25 s whose loop
// points hold whole cycles (24 cycles of intro, then 96 repeated); 2 a 100 ms burst.
std::string TonesBank()
{
    SoundWave tone = Fixtures::SoundTone(440.0, 1000, kToneLevel, kRate);
    SoundWave loop = Fixtures::SoundTone(480.0, 250, kToneLevel, kRate);
    // At 48000 Hz a 480 Hz cycle takes 100 frames, so frames 2400 and 12000 both lie on the start
    // of a cycle and the wrap joins equal phases. 12000 is also the wave's whole length of 250 ms.
    loop.loopStart = 2400;
    loop.loopEnd = 12000;
    SoundWave burst = Fixtures::SoundTone(440.0, 100, kToneLevel, kRate);
    return Fixtures::SoundBankFile({tone, loop, burst});
}

// In each entry the first number is the length in ms and the last the index of the wave in its
// bank, so the entries have to follow the order and lengths in TonesBank: fx/loop is {250, true,
// {}, 1} for the 250 ms wave 1.
SoundProject MixProject()
{
    SoundProject project;
    project.name = "mix";
    project.categories = {{"sfx", 1.0f}};
    SoundEvent& tone = project.AddEvent("fx/tone");
    tone.bank = "tones";
    tone.category = "sfx";
    tone.entries = {{1000, false, {}, 0}};
    // The windows measured after stop(false) in the first test are laid around these 200 ms.
    tone.Property(FMOD::kPropFadeOut, 200);
    SoundEvent& placed = project.AddEvent("fx/placed");
    placed.bank = "tones";
    placed.entries = {{1000, false, {}, 0}};
    // The rolloff table's distances and levels are worked out from this minimum of 1 and maximum
    // of 4.
    placed.Property(FMOD::kPropMode, FMOD::kMode3D).Property(FMOD::kPropMinDistance, 1).Property(FMOD::kPropMaxDistance, 4);
    SoundEvent& loop = project.AddEvent("fx/loop");
    loop.bank = "tones";
    loop.entries = {{250, true, {}, 1}};
    SoundEvent& burst = project.AddEvent("fx/burst");
    burst.bank = "tones";
    burst.entries = {{100, false, {}, 2}};
    SoundEvent& streamed = project.AddEvent("music/long");
    streamed.bank = "long_stream";
    streamed.stream = true;
    streamed.entries = {{1500, false, {}, 0}};
    return project;
}

// The two levels are shares of full scale, while peak stays in raw sample units over both
// channels, so that a peak of 0 means exact silence and not just a low level.
struct Window
{
    double left = 0.0;
    double right = 0.0;
    int peak = 0;
};

// The RMS of each channel (full scale 1) over [fromMs, toMs) of the rendered samples.
Window Measure(const FmodStandIn::Rendered& rendered, double fromMs, double toMs)
{
    Window out;
    // Times become frames, so 100 ms at 48000 Hz is frame 4800. The samples interleave left and
    // right, hence the halved size below and the doubled index in the loop.
    const size_t first = size_t(fromMs * rendered.rate / 1000.0);
    const size_t last = std::min(size_t(toMs * rendered.rate / 1000.0), rendered.samples.size() / 2);
    double sums[2] = {};
    for (size_t frame = first; frame < last; ++frame)
        for (int c = 0; c < 2; ++c)
        {
            const int sample = rendered.samples[frame * 2 + size_t(c)];
            sums[c] += double(sample) * sample;
            out.peak = std::max(out.peak, std::abs(sample));
        }
    // A window that starts at or past the end of the samples runs no loop and would divide by 0;
    // with a count of 1 it measures the same as silence.
    const double count = last > first ? double(last - first) : 1.0;
    out.left = std::sqrt(sums[0] / count) / 32768.0;
    out.right = std::sqrt(sums[1] / count) / 32768.0;
    return out;
}

// Takes a ratio of amplitudes, not of powers: 0.5 gives -6.02. The floor turns a ratio of 0 into
// -240 instead of minus infinity.
double Decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

class SoundMix : public SoundKit
{
protected:
    void SetUp() override
    {
        // The base goes first because it clears the memory files, which would take the two banks
        // put below with them.
        SoundKit::SetUp();
        Control::UseOutput(FmodStandIn::Output::Loopback);
        SoundMemoryFiles::Put("tones.fsb", TonesBank());
        SoundMemoryFiles::Put("long_stream.fsb", Fixtures::SoundBankFile({Fixtures::SoundTone(440.0, 1500, kToneLevel, kRate)}));
    }

    void StartMix(uint32_t flags = FMOD::kInitSoftwareOcclusion | FMOD::kInitVolume0Virtual)
    {
        Start(flags);
        Load(MixProject());
        // Drops what has been rendered so far, so that a test's first take begins with its own
        // sound.
        Control::TakeRendered();
    }

    // Renders `ms` in updates of a 60 Hz frame, as the program does.
    static void Render(double ms)
    {
        // The last step is cut to what is left, so the steps add up to ms: 40 ms is two steps of
        // 16.67 and one of 6.67.
        for (double done = 0.0; done < ms; done += 1000.0 / 60.0)
            ASSERT_EQ(Control::Advance(std::min(1000.0 / 60.0, ms - done)), FMOD::kOk);
    }

    // Starts the event, renders `ms` and answers what was heard from 100 ms on.
    Window Play(FMOD::Event* event, double ms = 500.0)
    {
        // Taking the samples also empties the store, so the take after Render holds this play
        // alone. The count check below relies on it: 500 ms must give 24000 frames, give or take
        // one.
        Control::TakeRendered();
        EXPECT_EQ(event->start(), FMOD::kOk);
        Render(ms);
        const FmodStandIn::Rendered rendered = Control::TakeRendered();
        EXPECT_EQ(rendered.rate, int32_t(kRate));
        EXPECT_EQ(rendered.channels, 2);
        EXPECT_NEAR(double(rendered.samples.size()) / 2, ms * kRate / 1000.0, 1.0);
        // Stops at once, without the fade, so that the next Play of the same event does not begin
        // over the end of this one.
        EXPECT_EQ(event->stop(true), FMOD::kOk);
        return Measure(rendered, 100.0, ms);
    }

    static void Place(FMOD::Event* event, float x, float y, float z)
    {
        const FMOD::Vector at{x, y, z};
        ASSERT_EQ(event->set3DAttributes(&at, nullptr, nullptr), FMOD::kOk);
    }
};
}

TEST_F(SoundMix, AToneIsHeardAtItsVolumeAndSilentWhenMutedPausedUnderASilentCategoryOrAfterItsFade)
{
    StartMix();
    FMOD::Event* tone = Fetch("mix/fx/tone");
    // The later levels in this test are ratios to this first take, so they do not depend on how
    // the mixer divides a mono source between the channels.
    const Window full = Play(tone);
    // A sine of peak 0.5 has an RMS of 0.354; a centred mono source splits it over both channels.
    EXPECT_GT(full.left, 0.15);
    EXPECT_NEAR(Decibels(full.left / full.right), 0.0, 0.1);
    float half = 0.5f;
    ASSERT_EQ(tone->setVolume(half), FMOD::kOk);
    const Window halved = Play(tone);
    // Half the amplitude is 20 * log10(0.5) = -6.02 dB.
    EXPECT_NEAR(Decibels(halved.left / full.left), -6.02, 0.5);
    EXPECT_NEAR(Decibels(halved.right / full.right), -6.02, 0.5);

    FMOD::EventCategory* sfx = nullptr;
    ASSERT_EQ(eventSystem->getCategory("sfx", &sfx), FMOD::kOk);
    // Each row has one cause of silence and sets the other two back to audible values, so no row
    // can pass on the silence of the row before it.
    const struct
    {
        const char* why;
        float volume;
        float categoryVolume;
        bool paused;
    } silent[] = {{"muted", 0.0f, 1.0f, false}, {"category at 0", 1.0f, 0.0f, false}, {"paused", 1.0f, 1.0f, true}};
    for (const auto& c : silent)
    {
        ASSERT_EQ(tone->setVolume(c.volume), FMOD::kOk);
        ASSERT_EQ(sfx->setVolume(c.categoryVolume), FMOD::kOk);
        ASSERT_EQ(tone->setPaused(c.paused), FMOD::kOk);
        EXPECT_EQ(Play(tone).peak, 0) << c.why;
    }
    ASSERT_EQ(tone->setVolume(1.0f), FMOD::kOk);
    ASSERT_EQ(sfx->setVolume(1.0f), FMOD::kOk);

    // A paused tone goes on where it was once unpaused.
    ASSERT_EQ(tone->start(), FMOD::kOk);
    // The tone is still paused from the table's last row, so this start makes no sound until
    // setPaused(false). The silent 300 ms are then thrown away by TakeRendered.
    Render(300.0);
    ASSERT_EQ(tone->setPaused(false), FMOD::kOk);
    Control::TakeRendered();
    Render(300.0);
    EXPECT_NEAR(Decibels(Measure(Control::TakeRendered(), 0.0, 300.0).left / full.left), 0.0, 0.5);

    // A stop that fades: quieter over the fade-out (200 ms), then nothing.
    ASSERT_EQ(tone->stop(false), FMOD::kOk);
    // The tone has sounded for 300 ms, so these 400 ms would reach 700 ms of a 1000 ms wave: the
    // silence checked below comes from the fade and not from the wave's own end.
    Render(400.0);
    const FmodStandIn::Rendered faded = Control::TakeRendered();
    // A straight-line fade of 200 ms would fall from 0.5 to 0.1 of full level in this window, well
    // below the limit of 0.6.
    EXPECT_LT(Measure(faded, 100.0, 180.0).left, full.left * 0.6);
    // Starting at 220 ms leaves a little more than one 16.67 ms update after the fade's end.
    EXPECT_EQ(Measure(faded, 220.0, 400.0).peak, 0);
    EXPECT_FALSE(Playing(tone));
}

TEST_F(SoundMix, APlacedSourceLeansToItsSideAndRollsOffToItsMaximumDistance)
{
    StartMix();
    FMOD::Event* placed = Fetch("mix/fx/placed");
    Place(placed, 0.0f, 0.0f, 1.0f);
    // The source stands exactly at its minimum distance of 1, so this level also serves as the 0
    // dB reference for the rolloff table.
    const Window near = Play(placed);
    EXPECT_NEAR(Decibels(near.left / near.right), 0.0, 0.5) << "ahead of the listener";

    // The listener looks along +z with +y up, so +x is to its right.
    Place(placed, 1.0f, 0.0f, 0.0f);
    const Window right = Play(placed);
    EXPECT_GT(Decibels(right.right / right.left), 10.0);
    Place(placed, -1.0f, 0.0f, 0.0f);
    const Window left = Play(placed);
    EXPECT_GT(Decibels(left.left / left.right), 10.0);
    // Turning the listener about turns the sides.
    const FMOD::Vector back{0.0f, 0.0f, -1.0f};
    const FMOD::Vector up{0.0f, 1.0f, 0.0f};
    ASSERT_EQ(eventSystem->set3DListenerAttributes(0, nullptr, nullptr, &back, &up), FMOD::kOk);
    // The source is still at x = -1, which was the left; with the view along -z the same place is
    // on the right.
    const Window turned = Play(placed);
    EXPECT_GT(Decibels(turned.right / turned.left), 10.0);
    const FMOD::Vector ahead{0.0f, 0.0f, 1.0f};
    // The view goes back to +z because the table below places its sources along that axis.
    ASSERT_EQ(eventSystem->set3DListenerAttributes(0, nullptr, nullptr, &ahead, &up), FMOD::kOk);

    // Minimum distance 1, maximum 4, along the listener's view.
    const struct
    {
        int32_t rolloff;
        float distance;
        // Inverse rolloff is minimum over distance: 1/2 gives -6.02 and 1/4 gives -12.04, and past
        // the maximum of 4 it holds, so 8 gives -12.04 too. Linear falls from 1 at the minimum to
        // 0 at the maximum: at 2.5 it is (4 - 2.5) / (4 - 1) = 0.5, at 4 nothing.
        double expectedDb; // below the level at the minimum distance; NAN for silence
    } cases[] = {{FMOD::kRolloffInverse, 2.0f, -6.02},  {FMOD::kRolloffInverse, 4.0f, -12.04},
                 {FMOD::kRolloffInverse, 8.0f, -12.04}, {FMOD::kRolloffLinear, 2.5f, -6.02},
                 {FMOD::kRolloffLinear, 4.0f, NAN},     {FMOD::kRolloffCustom, 2.0f, -6.02},
                 {FMOD::kRolloffCustom, 5.0f, NAN}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(placed->setPropertyByIndex(FMOD::kPropRolloff, &c.rolloff), FMOD::kOk);
        Place(placed, 0.0f, 0.0f, c.distance);
        const Window heard = Play(placed);
        // Silence has no finite level in decibels and NAN equals nothing, so these rows are told
        // apart by isnan and held to a peak of exactly 0.
        if (std::isnan(c.expectedDb))
            EXPECT_EQ(heard.peak, 0) << c.rolloff << " at " << c.distance;
        else
            EXPECT_NEAR(Decibels(heard.left / near.left), c.expectedDb, 0.5) << c.rolloff << " at " << c.distance;
    }
}

TEST_F(SoundMix, RawPitchOnePlaysAnOctaveUp)
{
    StartMix();
    FMOD::Event* tone = Fetch("mix/fx/tone");
    float up = 1.0f;
    // One unit of this pitch is an octave: 440 Hz becomes 880 Hz.
    ASSERT_EQ(tone->setPitch(up), FMOD::kOk);
    ASSERT_EQ(tone->start(), FMOD::kOk);
    // At double speed the 1000 ms wave is over after 500 ms, so 400 ms stay inside it.
    Render(400.0);
    const FmodStandIn::Rendered rendered = Control::TakeRendered();
    // Rising zero crossings of the left channel over 200 ms from 100 ms on: 880 Hz gives 176.
    int crossings = 0;
    // The pair of tests, below 0 and then at or above 0, counts a cycle once even when a sample
    // falls exactly on 0. The range is frames 4800 to 14400, and 880 * 0.2 s = 176.
    for (size_t frame = kRate / 10; frame + 1 < kRate * 3 / 10; ++frame)
        crossings += rendered.samples[frame * 2] < 0 && rendered.samples[frame * 2 + 2] >= 0 ? 1 : 0;
    EXPECT_NEAR(crossings, 176, 2);
}

TEST_F(SoundMix, ALoopWrapsAtItsLoopPointsWithoutAJumpAndAStreamPlaysItsLength)
{
    StartMix();
    FMOD::Event* loop = Fetch("mix/fx/loop");
    ASSERT_EQ(loop->start(), FMOD::kOk);
    Render(1000.0);
    const FmodStandIn::Rendered looped = Control::TakeRendered();
    // Four wraps in a second: no sample steps further than the sine's steepest slope allows, and
    // every 50 ms holds the tone at one level.
    const double steepest = 2.0 * 3.14159265358979 * 480.0 / kRate * 32768.0 * kToneLevel;
    // The bound above is about 1029 units a frame (2 pi * 480 / 48000 * 16384). A wrap that missed
    // its phase would show up as a larger step between neighbouring samples.
    int largest = 0;
    for (size_t frame = 1; frame < looped.samples.size() / 2; ++frame)
        largest = std::max(largest, std::abs(looped.samples[frame * 2] - looped.samples[frame * 2 - 2]));
    EXPECT_LT(largest, steepest * 1.1);
    const double level = Measure(looped, 0.0, 1000.0).left;
    // A 50 ms window holds 24 whole cycles of 480 Hz, so its RMS does not depend on where in a
    // cycle it starts. The wraps fall at 250, 450, 650 and 850 ms, all inside windows measured
    // here.
    for (double at = 20.0; at + 50.0 <= 1000.0; at += 50.0)
        EXPECT_NEAR(Decibels(Measure(looped, at, at + 50.0).left / level), 0.0, 0.5) << at;
    ASSERT_EQ(loop->stop(true), FMOD::kOk);

    // The stream's 1.5 s come through the stream thread's queue, then silence.
    FMOD::Event* streamed = Fetch("mix/music/long");
    ASSERT_EQ(streamed->start(), FMOD::kOk);
    Control::TakeRendered();
    Render(2000.0);
    const FmodStandIn::Rendered heard = Control::TakeRendered();
    // Finds the last audible frame, ignoring a residue of one unit. The stream should end near
    // frame 72000, and the 5 ms allowed are 240 frames.
    size_t last = 0;
    for (size_t frame = 0; frame < heard.samples.size() / 2; ++frame)
        if (std::abs(heard.samples[frame * 2]) > 1)
            last = frame;
    EXPECT_NEAR(double(last) * 1000.0 / kRate, 1500.0, 5.0);
    // The loop's level serves as the reference because both tones were made with kToneLevel.
    for (double at = 0.0; at + 100.0 <= 1400.0; at += 100.0)
        EXPECT_NEAR(Decibels(Measure(heard, at + 20.0, at + 100.0).left / level), 0.0, 0.5) << "a gap at " << at;
    EXPECT_EQ(Measure(heard, 1510.0, 2000.0).peak, 0);
}

TEST_F(SoundMix, AReverbSendLeavesATailThroughItsDsp)
{
    StartMix();
    FMOD::DSP* dsp = nullptr;
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("room", &group), FMOD::kOk);
    ASSERT_EQ(system->createDSPByType(FMOD::kDspSfxReverb, &dsp), FMOD::kOk);
    ASSERT_EQ(group->addDSP(dsp), FMOD::kOk);
    ASSERT_EQ(dsp->setParameter(FMOD::kSfxRoom, 0.0f), FMOD::kOk);
    ASSERT_EQ(dsp->setParameter(FMOD::kSfxDecayTime, 2.0f), FMOD::kOk);
    ASSERT_EQ(dsp->setParameter(FMOD::kSfxReverbLevel, 0.0f), FMOD::kOk);
    FMOD::Event* burst = Fetch("mix/fx/burst");
    const struct
    {
        const char* why;
        bool send;
        bool bypass;
        bool tail;
    } cases[] = {{"no send", false, false, false}, {"a send", true, false, true}, {"a bypassed DSP", true, true, false}};
    for (const auto& c : cases)
    {
        FMOD::ChannelReverbProperties sends;
        // The flag alone decides whether the burst feeds the reverb; the event is never put into
        // the "room" group.
        sends.flags = c.send ? FMOD::kChannelReverbInstance0 : 0;
        ASSERT_EQ(burst->setReverbProperties(&sends), FMOD::kOk);
        ASSERT_EQ(dsp->setBypass(c.bypass), FMOD::kOk);
        ASSERT_EQ(burst->start(), FMOD::kOk);
        Render(600.0);
        // The burst lasts 100 ms: what follows it is the reverb's.
        const Window tail = Measure(Control::TakeRendered(), 250.0, 600.0);
        // A peak of 30 is about -61 dB of full scale. The window starts 150 ms after the burst has
        // ended, so a dry burst leaves exact zeros in it.
        if (c.tail)
            EXPECT_GT(tail.peak, 30) << c.why;
        else
            EXPECT_EQ(tail.peak, 0) << c.why;
        // The tail dies away before the next case.
        ASSERT_EQ(dsp->setBypass(true), FMOD::kOk);
        // 3 s is longer than the decay time of 2 s. Without this wait the bypassed row could hear
        // the tail that the row before it started.
        Render(3000.0);
        Control::TakeRendered();
    }
}

TEST_F(SoundMix, TheCaptureFileHoldsWhatWasRenderedWithACueAtEachStartAndStop)
{
    // The process id keeps two runs of the tests at the same time from sharing a file.
    const std::string file = ::testing::TempDir() + "qm_mix_capture_" + std::to_string(::getpid()) + ".wav";
    // Replaces the output chosen in SetUp, and has to come before StartMix initialises the system.
    Control::UseOutput(FmodStandIn::Output::Loopback, file);
    StartMix();
    Render(100.0);
    FMOD::Event* burst = Fetch("mix/fx/burst");
    ASSERT_EQ(burst->start(), FMOD::kOk);
    Render(500.0);
    // The capture is read after the release, when the kit has finished with it. The pointer is
    // cleared so that TearDown does not release again.
    ASSERT_EQ(eventSystem->release(), FMOD::kOk);
    eventSystem = nullptr;

    std::ifstream in(file, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    // Removed before the checks, so a failed ASSERT leaves no file behind.
    std::filesystem::remove(file);
    // Reads a little-endian word. The step through uint8_t matters where char is signed: a byte of
    // 0x80 or more would otherwise spread ones into the higher bytes.
    const auto word = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(word(4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(word(24), kRate);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    const uint32_t data = word(40);
    // 600 ms are 28800 frames of 4 bytes, two 16-bit channels, which makes 115200.
    EXPECT_EQ(data, 600u * kRate / 1000 * 4);
    const size_t cue = 44 + data;
    ASSERT_EQ(bytes.substr(cue, 4), "cue ");
    ASSERT_EQ(word(cue + 8), 2u);
    // The cue chunk has 12 bytes of id, size and count, then 24 bytes for each cue with the sample
    // offset in the last 4. The start is therefore at 12 + 20, frame 4800, and the stop at 36 +
    // 20, frame 9600.
    EXPECT_EQ(word(cue + 12 + 20), 100u * kRate / 1000) << "the start, 100 ms in";
    EXPECT_EQ(word(cue + 36 + 20), 200u * kRate / 1000) << "the burst's end, 100 ms later";
    EXPECT_NE(bytes.find("started mix/fx/burst"), std::string::npos);
    EXPECT_NE(bytes.find("stopped mix/fx/burst"), std::string::npos);
}

TEST_F(SoundMix, ADamagedBankIsRefusedWholeWithOneLogLine)
{
    StartMix();
    const std::string good = TonesBank();
    // The bank has a 16-byte header with the wave count at 8, then 32 bytes for each wave. 16 + 32
    // + 20 is thus the loop end of wave 1, where 20000 lies beyond its 12000 frames.
    const auto patched = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        Fixtures::SoundPutWord(bytes, at, value);
        return bytes;
    };
    const struct
    {
        const char* why;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"not a bank", "RIFF" + good.substr(4), "no wave bank header"},
        {"cut inside its table", good.substr(0, 40), "wave table beyond the end of the file"},
        {"too many waves", patched(8, 5000), "wave count 5000"},
        {"a wave beyond the file", patched(16 + 4, uint32_t(good.size())), "wave 0: data outside"},
        {"12-bit samples", patched(16 + 32 + 12, 12), "wave 1: bits per sample"},
        {"three channels", patched(16 + 14, 3), "wave 0: neither mono nor stereo"},
        {"a rate of 10 Hz", patched(16 + 64 + 8, 10), "wave 2: sample rate 10"},
        {"loop end beyond its wave", patched(16 + 32 + 20, 20000), "wave 1: loop points"},
        {"fewer waves than its events play", good.substr(0, 16 + 64) + good.substr(16 + 96), "plays wave 2 of"},
    };
    FMOD::EventGroup* group = nullptr;
    FMOD::EventProject* project = nullptr;
    ASSERT_EQ(eventSystem->getProject("mix", &project), FMOD::kOk);
    ASSERT_EQ(project->getGroup("fx", false, &group), FMOD::kOk);
    for (const auto& c : cases)
    {
        // The last row cuts wave 2 out of the table, and its count has to drop to 2 as well; it is
        // then refused because fx/burst plays wave 2.
        std::string bytes = c.bytes;
        if (std::string(c.why) == "fewer waves than its events play")
            Fixtures::SoundPutWord(bytes, 8, 2);
        SoundMemoryFiles::Put("tones.fsb", bytes);
        // Clears the log, so the single line counted below belongs to this row.
        Control::ResetAll();
        EXPECT_EQ(group->loadEventData(FMOD::kResourceSamples, 0), FMOD::kErrFileBad) << c.why;
        const std::vector<std::string> log = Control::LogLines();
        ASSERT_EQ(log.size(), 1u) << c.why;
        EXPECT_NE(log[0].find("wave bank \"tones.fsb\" refused: "), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(c.reason), std::string::npos) << c.why << ": " << log[0];
        FMOD::Event* event = nullptr;
        // fx/tone plays wave 0, which most rows leave intact, yet it fails too: one bad wave
        // refuses the whole bank.
        EXPECT_EQ(eventSystem->getEvent("mix/fx/tone", FMOD::kModeBlocking, &event), FMOD::kErrFileBad) << c.why;
    }
}
}
