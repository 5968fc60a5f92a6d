// What the running program plays, heard through the loopback capture: "-autologin=testmod" with
// QM_AUDIO_CAPTURE on the demo writes a WAV file whose cues mark each sound event's start and stop
// at the frame it was heard. The area's music is there while its main track plays (its first two
// notes, 220 Hz and 261.63 Hz, stand out of the wind around them), and nothing is heard from the
// music's stop on the way into the second area until the first area's sounds start again. The
// fight's cries are heard where the sound kit starts them.

#include "ProgramRun.h"

#include "tools/fixtures/FightSoundSet.h"
#include "tools/fixtures/SoundFixtureSet.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace AudioCaptureProgramTestLocal
{
namespace
{
struct Capture
{
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
    // Cue frame and label, in the file's order.
    std::vector<std::pair<uint32_t, std::string>> cues;
};

uint32_t CaptureWord(const std::string& bytes, size_t at, int count = 4)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return value;
}

bool ReadCapture(const std::string& bytes, Capture& out)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    std::vector<uint32_t> cueIds;
    std::vector<uint32_t> cueFrames;
    std::vector<std::pair<uint32_t, std::string>> labels;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = CaptureWord(bytes, at + 4);
        const size_t body = at + 8;
        if (body + size > bytes.size())
            return false;
        if (id == "fmt ")
        {
            out.channels = uint16_t(CaptureWord(bytes, body + 2, 2));
            out.rate = CaptureWord(bytes, body + 4);
        }
        else if (id == "data")
        {
            out.samples.resize(size / 2);
            std::memcpy(out.samples.data(), bytes.data() + body, out.samples.size() * 2);
        }
        else if (id == "cue ")
            for (uint32_t i = 0; i < CaptureWord(bytes, body); ++i)
            {
                cueIds.push_back(CaptureWord(bytes, body + 4 + 24 * i));
                cueFrames.push_back(CaptureWord(bytes, body + 4 + 24 * i + 20));
            }
        else if (id == "LIST" && bytes.compare(body, 4, "adtl") == 0)
            for (size_t sub = body + 4; sub + 12 <= body + size;)
            {
                const uint32_t length = CaptureWord(bytes, sub + 4);
                if (bytes.compare(sub, 4, "labl") == 0)
                    labels.emplace_back(CaptureWord(bytes, sub + 8), std::string(bytes.c_str() + sub + 12));
                sub += 8 + length + (length & 1);
            }
        at = body + size + (size & 1);
    }
    for (size_t i = 0; i < cueIds.size(); ++i)
        for (const auto& [id, text] : labels)
            if (id == cueIds[i])
                out.cues.emplace_back(cueFrames[i], text);
    return out.rate > 0 && out.channels == 2;
}

// The left channel's RMS over [from, to) seconds, in dB of full scale.
double LevelDb(const Capture& capture, double from, double to)
{
    double sum = 0.0;
    size_t count = 0;
    for (size_t frame = size_t(from * capture.rate); frame < size_t(to * capture.rate) && frame * 2 < capture.samples.size();
         ++frame, ++count)
        sum += double(capture.samples[frame * 2]) * capture.samples[frame * 2];
    return 20.0 * std::log10(std::sqrt(sum / double(count > 0 ? count : 1)) / 32768.0 + 1e-12);
}

// The left channel's power at `hz` over [from, to) seconds (Goertzel), per frame.
double Power(const Capture& capture, double hz, double from, double to)
{
    const double w = 2.0 * std::cos(2.0 * 3.14159265358979 * hz / capture.rate);
    double s1 = 0.0;
    double s2 = 0.0;
    size_t count = 0;
    for (size_t frame = size_t(from * capture.rate); frame < size_t(to * capture.rate) && frame * 2 < capture.samples.size();
         ++frame, ++count)
    {
        const double s = capture.samples[frame * 2] / 32768.0 + w * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - w * s1 * s2) / double(count > 0 ? count : 1);
}

// The first cue at or after `from` whose label is `label`; npos when none.
size_t FindCue(const Capture& capture, const std::string& label, size_t from = 0)
{
    for (size_t i = from; i < capture.cues.size(); ++i)
        if (capture.cues[i].second == label)
            return i;
    return std::string::npos;
}
}

TEST(AudioCaptureProgram, TheDemosMusicIsHeardWhileItPlaysAndSilenceFollowsItsStop)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture(true));
    const std::string file = run.Root() + "/demo.wav";
    // The demo's steps go at twice real time; the sound plays in real time. (At four times, the
    // stretch after the music's stop was not silent in one run of three.)
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_AUDIO_CAPTURE=" + file, "QM_TEST_WORLD_CLOCK=2"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("sound output: loopback, 48000 Hz stereo, capture " + file));
    const bool back = run.WaitForLogLines("Demo: the hero is back in the first area", 1, 240);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(back) << "the demo did not come back to the first area";

    Capture capture;
    ASSERT_TRUE(ReadCapture(ProgramRun::ReadFile(file), capture));
    ASSERT_EQ(capture.rate, 48000u);
    const std::string main = std::string("qm_music/entry/main");
    const size_t started = FindCue(capture, "started " + main);
    ASSERT_NE(started, std::string::npos);
    // The fight switches the music to its combat track and back, stopping the main track on the
    // way; the stop that matters here is the one on leaving the area, after its wind stops.
    const size_t left = FindCue(capture, "stopped qm_sounds/ambient/wind", started);
    ASSERT_NE(left, std::string::npos);
    const size_t stopped = FindCue(capture, "stopped " + main, left);
    ASSERT_NE(stopped, std::string::npos);

    // The main track's first two notes, each a second long, stand 10 dB over the frequencies
    // beside them (the wind plays under them), and the whole is well above silence.
    const double at = double(capture.cues[started].first) / capture.rate;
    const struct
    {
        double hz;
        double from;
    } notes[] = {{220.0, 0.2}, {261.63, 1.2}};
    for (const auto& note : notes)
    {
        const double tone = Power(capture, note.hz, at + note.from, at + note.from + 0.6);
        for (const double beside : {note.hz * 0.8, note.hz * 1.25})
            EXPECT_GT(10.0 * std::log10(tone / Power(capture, beside, at + note.from, at + note.from + 0.6)), 10.0)
                << note.hz << " Hz against " << beside << " Hz";
    }
    EXPECT_GT(LevelDb(capture, at + 0.2, at + 2.0), -40.0);

    // From the music's stop to the next sound that starts (ducking events play no waves), the
    // capture is silent: below -90 dB of full scale.
    const double stop = double(capture.cues[stopped].first) / capture.rate;
    double next = double(capture.samples.size() / 2) / capture.rate;
    for (size_t i = stopped + 1; i < capture.cues.size(); ++i)
        if (capture.cues[i].second.rfind("started ", 0) == 0 && capture.cues[i].second.find("/ducking/") == std::string::npos)
        {
            next = double(capture.cues[i].first) / capture.rate;
            break;
        }
    ASSERT_GT(next - stop, 0.5) << "a silent stretch follows the stop";
    EXPECT_LT(LevelDb(capture, stop, next), -90.0);
    // And the music comes back with the hero.
    EXPECT_NE(FindCue(capture, "started " + main, stopped), std::string::npos);

    // Each of the fight's lines is heard at the cue where it starts: over its first 0.15 s the
    // capture holds at least 10 dB more of its own sound than over the 0.15 s before it, at a
    // frequency that marks it and that the music and the wind hardly hold (the hit's 90 Hz thump,
    // the last breath's first note at 196 Hz, the swing's rush of noise at 3 kHz).
    for (const Fixtures::FightSoundLine& line : Fixtures::FightSoundLines())
    {
        const size_t cue = FindCue(capture, "started " + Fixtures::FightLinePath(line.line));
        ASSERT_NE(cue, std::string::npos) << line.line;
        const double start = double(capture.cues[cue].first) / capture.rate;
        const double window = 0.15;
        const double hz = line.wave == Fixtures::SwingWave ? 3000.0 : line.wave == Fixtures::HitWave ? 90.0 : 196.0;
        const double rise = 10.0 * std::log10(Power(capture, hz, start + 0.01, start + 0.01 + window) /
                                              (Power(capture, hz, start - window, start) + 1e-12));
        EXPECT_GT(rise, 10.0) << "line " << line.line << " at " << start << " s";
    }
}
}
