// A cutscene line spoken by the hero in the running program: the module's script plays a cutscene
// whose one action is the campaign's line 9001 in the hero's mouth. The hero's model speaks it:
// its face plays the line's lip sync, the face starts the line's voice-over at the hero's head,
// both run to their ends while the cutscene lasts, and the cutscene hands the game back.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/CutsceneFileWriter.h"
#include "tools/fixtures/FaceFileWriter.h"
#include "tools/fixtures/SoundFixtureSet.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

namespace CutsceneSpeechProgramTestLocal
{
namespace
{
constexpr int32_t GameModeChangeEvent = 60;
constexpr int32_t CutsceneMode = 5;
constexpr uint8_t SpeakLineAction = 23;

std::string SpeechSceneFile()
{
    Fixtures::CutsceneFileSpec spec;
    // Twice the line: a script's cutscene ends at its end, whatever its lines still say.
    spec.duration = 3.0f;
    Fixtures::CutsceneActorSpec hero;
    hero.name = "hero";
    hero.id = 1;
    Fixtures::CutsceneActionSpec speak;
    speak.type = SpeakLineAction;
    speak.start = 0.0f;
    speak.end = 0.0f;
    speak.lineId = Fixtures::CampaignFaceLineId;
    speak.voiceFolder = Fixtures::CampaignVoiceOverFolder;
    hero.actions = {speak};
    spec.actors = {hero};
    const std::vector<uint8_t> bytes = Fixtures::WriteCutsceneFile(spec);
    return std::string(bytes.begin(), bytes.end());
}

// Every game-mode change is logged; each visit to the explore mode asks for the cutscene.
std::string SpeechStartScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, GameModeChangeEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-speech mode", 0);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventInteger, 2).Int(0);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    ProgramScript::LoadCutsceneWithHero(code, "qm_speech");
    code.String("qm-speech asked for the scene").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

size_t SpeechTraceIndex(const std::vector<std::string>& trace, const std::string& line, size_t from = 0)
{
    const auto found = std::find(trace.begin() + static_cast<std::ptrdiff_t>(std::min(from, trace.size())), trace.end(), line);
    return static_cast<size_t>(found - trace.begin());
}
}

TEST(CutsceneSpeechProgram, TheHerosFaceSpeaksACutsceneLineAndStartsItsVoiceAndBothRunToTheirEnds)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_speech.cut", SpeechSceneFile()));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", SpeechStartScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The second ask comes once the cutscene handed the game back.
    EXPECT_TRUE(run.WaitForLogLines("qm-speech asked for the scene", 2));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> modes = ProgramRun::LoggedValues(run.LogLines(), "qm-speech mode");
    const auto cutscene = std::find(modes.begin(), modes.end(), std::to_string(CutsceneMode));
    ASSERT_NE(cutscene, modes.end());
    EXPECT_NE(std::find(cutscene, modes.end(), "0"), modes.end()) << "the cutscene handed the game back";

    const std::string voice = std::string(Fixtures::CampaignVoiceOverFolder) + "/VO/9001_m";
    const std::vector<std::string> trace = run.TraceLines();
    const size_t faceStarted = SpeechTraceIndex(trace, "facial animation kit: animation started 9001_m/9001_m");
    const size_t voiceStarted = SpeechTraceIndex(trace, "sound event started: " + voice);
    const size_t faceEnded = SpeechTraceIndex(trace, "facial animation kit: animation ended 9001_m", faceStarted);
    const size_t voiceEnded = SpeechTraceIndex(trace, "sound event stopped: " + voice, voiceStarted);
    const size_t cutsceneOver =
        SpeechTraceIndex(trace, "sound event stopped: audio_categories/ducking/OnCutscene", faceStarted);
    ASSERT_LT(faceStarted, trace.size()) << "the hero's face played the line";
    ASSERT_LT(voiceStarted, trace.size()) << "the line's voice played";
    EXPECT_LT(faceStarted, voiceStarted) << "the face starts the voice";
    ASSERT_LT(faceEnded, trace.size());
    ASSERT_LT(voiceEnded, trace.size());
    ASSERT_LT(cutsceneOver, trace.size()) << "the cutscene mode's ducking ended with it";
    EXPECT_LT(faceEnded, cutsceneOver) << "the face ran to its end";
    EXPECT_LT(voiceEnded, cutsceneOver) << "the voice ran to its end";

    for (const std::string& line : run.LogLines())
    {
        EXPECT_EQ(line.find("Facial Animation\t"), std::string::npos) << line;
        EXPECT_EQ(line.find("Error\t"), std::string::npos) << line;
    }
}
}
