// The engine network layer in the running program: the game layer makes and initialises it at
// start-up and closes it at the end, which undoes the socket library's start; nothing opens the
// UDP socket, so no receive task is left to end. Only the script debugger would use its links: a
// module script's break request finds no debugger session in the program and runs on.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

namespace NetLayerProgramTestLocal
{
constexpr int16_t DebugSpawnDebugger = 16;

std::string BreakingScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("qm-before-break").Command(ProgramScript::PrintToLog, 1);
    code.Command(DebugSpawnDebugger, 0);
    code.String("qm-after-break").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}
}

TEST(NetLayerProgram, TheLayerClosesWithTheGameAndABreakRequestRunsOnWithoutALink)
{
    using namespace NetLayerProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", BreakingScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-after-break"));
    EXPECT_TRUE(run.WaitForTrace("sockets: started 2.0")) << "the layer started the socket library";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> trace = run.TraceLines();
    // Each start of the library (the layer's, and the network kit's when it starts) is undone.
    EXPECT_EQ(CountLines(trace, "sockets: cleaned up"), CountLines(trace, "sockets: started 2.0"));
    for (const std::string& line : trace)
        EXPECT_EQ(line.find("network guard"), std::string::npos) << line;
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(CountLines(lines, "qm-before-break"), 1u);
    EXPECT_EQ(CountLines(lines, "qm-after-break"), 1u) << "the script ran on past its break request";
}
