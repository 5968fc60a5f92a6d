// Sounds of the running program through the audio director: the entry area's sound object gets a
// free-standing sound instance whose event starts when the hero arrives and stops at exit, and the
// director's frame runs it without a word in the log; a module script plays a sound by name at the
// hero and stops it again through the director. The music: the entry area's theme plays its
// "main" track on arrival, the start menu plays the menus' theme, and the option
// "MusicSystemDisabled" keeps every theme quiet.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace AudioProgramTestLocal
{
constexpr int16_t AudioProgramPlaySound = 477;
constexpr int16_t AudioProgramStopSound = 478;
constexpr const char* AudioProgramGrowl = "qm_testmod_sounds/creature/growl";

std::string AudioProgramScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String(AudioProgramGrowl).Command(ProgramScript::GetHero, 0).Command(AudioProgramPlaySound, 2);
    code.String("qm-audio played").Command(ProgramScript::PrintToLog, 1);
    code.String(AudioProgramGrowl).Command(AudioProgramStopSound, 1);
    code.String("qm-audio stopped").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

TEST(AudioProgram, TheAreasSoundObjectPlaysItsEventThroughTheDirectorUntilTheProgramEnds)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("sound event started: qm_sounds/ambient/wind"));
    ASSERT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> trace = run.TraceLines();
    const auto started = std::find(trace.begin(), trace.end(), "sound event started: qm_sounds/ambient/wind");
    ASSERT_NE(started, trace.end());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), *started), 1) << "the looping wind starts once";
    EXPECT_NE(std::find(started, trace.end(), "sound event stopped: qm_sounds/ambient/wind"), trace.end());
    EXPECT_EQ(run.LogLinesWith("Audio\t"), std::vector<std::string>{"Audio\tSpeaker mode: Stereo"});
}

TEST(AudioProgram, AScriptPlaysASoundByNameAndStopsIt)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", AudioProgramScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::string started = std::string("sound event started: ") + AudioProgramGrowl;
    const std::string stopped = std::string("sound event stopped: ") + AudioProgramGrowl;
    EXPECT_TRUE(run.WaitForLogLines("qm-audio stopped")) << "the script did not reach its end";
    EXPECT_TRUE(run.WaitForTrace(stopped));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> trace = run.TraceLines();
    const auto start = std::find(trace.begin(), trace.end(), started);
    ASSERT_NE(start, trace.end()) << "the script's sound did not start";
    EXPECT_NE(std::find(start, trace.end(), stopped), trace.end());
    EXPECT_EQ(run.LogLinesWith("Audio\t"), std::vector<std::string>{"Audio\tSpeaker mode: Stereo"});
}

constexpr int32_t AudioProgramLaterEvent = 1900;

// A second of game time after the party's arrival the hero's event prints "qm-music later": by
// then the area's theme has long started.
std::string AudioProgramLaterScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, AudioProgramLaterEvent, "arrival");
    code.String("qm-music later").Command(ProgramScript::PrintToLog, 1);
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // DelayEvent(1.0, GetHero(), Event(AudioProgramLaterEvent), "testmod_events").
    code.String("testmod_events").Int(AudioProgramLaterEvent).Command(ProgramScript::Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(1.0f).Command(ProgramScript::DelayEvent, 4);
    code.Label("end").Return();
    return code.File();
}

// The music events that started, in order.
std::vector<std::string> AudioProgramMusicStarts(ProgramRun& run)
{
    std::vector<std::string> starts;
    for (const std::string& line : run.TraceLines())
        if (line.rfind("sound event started: qm_music/", 0) == 0 || line.rfind("sound event started: music/", 0) == 0)
            starts.push_back(line);
    return starts;
}

TEST(AudioProgram, ArrivingInTheAreaPlaysItsThemesMainTrack)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", AudioProgramLaterScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("sound project loaded: qm_music"));
    EXPECT_TRUE(run.WaitForTrace("sound event started: qm_music/entry/main"));
    // What the test without music waits for comes after the theme.
    EXPECT_TRUE(run.WaitForLogLines("qm-music later"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("Audio\t"), std::vector<std::string>{"Audio\tSpeaker mode: Stereo"});
}

TEST(AudioProgram, TheStartMenuPlaysTheMenuTheme)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("sound event started: music/_menu/main"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}

TEST(AudioProgram, WithTheMusicSystemDisabledNoThemePlays)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    {
        std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
        options << "[AudioOptions]\r\nMusicSystemDisabled=1\r\n";
    }
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", AudioProgramLaterScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForLogLines("qm-music later"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(AudioProgramMusicStarts(run), std::vector<std::string>{});
}
}
