// The facial-animation kit in the running program on the test campaign: start-up's step "Facial
// Animation" starts it once and shutdown stops it once; a machine where it cannot start ends
// start-up at that step, without a box, through the whole shutdown. The hero's model names its
// face actor, which model loading has the kit read. An ambient line the hero speaks hands its lip
// sync, the campaign's "9001_m.fxe", to the facial animation, which the kit decodes.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/ConversationFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The kit's start and stop, not its loads.
std::vector<std::string> FaceKitLines(const std::vector<std::string>& trace)
{
    std::vector<std::string> kit;
    for (const std::string& line : trace)
        if (line == "facial animation kit: started" || line == "facial animation kit: stopped")
            kit.push_back(line);
    return kit;
}

// One ambient line, talk-table id 9001, spoken by the hero; it logs itself when it is shown.
std::string HeroLineConversation()
{
    Fixtures::ConversationFileSpec spec;
    spec.starts = {0};
    Fixtures::ConversationLine line;
    line.ambient = true;
    line.speaker = "PLAYER";
    line.textId = 9001;
    line.action.script = "qm_face_line";
    spec.lines = {line};
    const std::vector<uint8_t> bytes = Fixtures::WriteConversationFile(spec);
    return std::string(bytes.begin(), bytes.end());
}
}

TEST(FacialAnimationProgram, TheKitStartsWithTheGameAndStopsAtItsEnd)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(FaceKitLines(run.TraceLines()), (std::vector<std::string>{"facial animation kit: started"}));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(FaceKitLines(run.TraceLines()),
              (std::vector<std::string>{"facial animation kit: started", "facial animation kit: stopped"}));
}

TEST(FacialAnimationProgram, TheHerosModelHasTheKitReadTheFaceItNames)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("facial animation kit: actor loaded qm_hero_face"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    // Both detail levels name the same face: it is read once.
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const std::string& line) {
                                return line.find("facial animation kit: actor loaded qm_hero_face") != std::string::npos;
                            }),
              1);
    for (const std::string& line : run.LogLines())
        EXPECT_EQ(line.find("Facial Animation\t"), std::string::npos) << line;
}

TEST(FacialAnimationProgram, AKitThatCannotStartEndsStartUpAtItsStep)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_PLATFORM_FAIL=facialanimation"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(run.Wait(pid), 255);

    const std::vector<std::string> log = run.LogLines();
    const auto has = [&log](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(has("Error\tFailed to initialize facial animation"));
    EXPECT_FALSE(has("General\tInitialize - Graphics")) << "start-up ends at the step";
    EXPECT_TRUE(has("Error\tFailed to Initialize Ydrin"));
    EXPECT_TRUE(has("General\tShutdown - Shutdown complete"));

    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_TRUE(FaceKitLines(trace).empty());
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("message box: ", 0) == 0; }), 0)
        << "this step shows no box";
    EXPECT_EQ(std::find(trace.begin(), trace.end(), ProgramRun::MainWindowShown), trace.end());
}

TEST(FacialAnimationProgram, AnAmbientLinesLipSyncIsDecodedByTheKit)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_face_talk.dlg", HeroLineConversation()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_face_line.ncs", ProgramScript::LogLineScript("qm-face line")));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ProgramScript::ConversationOnExploreScript("qm-face", "qm_face_talk")));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-face line"));
    EXPECT_TRUE(run.WaitForTrace("facial animation kit: set loaded 9001_m (1 animation)"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    for (const std::string& line : run.LogLines())
        EXPECT_EQ(line.find("Facial Animation\t"), std::string::npos) << line;
}
