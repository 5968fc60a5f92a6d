// The appearance page of the character generator in the running program. The module's start event
// asks for the generator on the hero; its movie opens the appearance page and, some frames later,
// moves the head slider once, from the campaign's first head to its second. Opening the page asks
// for no head-morph rebuild, the one move for exactly one, the second head file is there to read,
// and the program ends cleanly on SIGTERM.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace AppearanceSliderProgramTestLocal
{
constexpr int16_t StartCharGen = 746;

// Logs each game-mode change; the module's start asks for the character generator on the hero.
std::string AppearanceEventScript()
{
    using namespace ProgramScript;
    QmTest::ScriptAssembler code;
    OnEvent(code, GameModeChangeEvent, "start");
    LogEventInteger(code, "qm-as mode", 0);
    code.Label("start");
    OnEvent(code, ModuleStartEvent, "end");
    code.Int(0).Int(0).Command(GetHero, 0).Command(StartCharGen, 3);
    code.Label("end").Return();
    return code.File();
}

// The generator's movie: the hero, the appearance page on a fresh head, then (when `moved`) one
// move of the page's first slider (the head) to the second head; the creation ends well after.
bool WriteAppearanceMovie(const ProgramRun& run, bool moved)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 40;
    movie.script = "frame 4 command SendMessage GUICharGen.CharGenStart 0 0\n"
                   "frame 6 command SendMessage GUICharGen.CharGenStartAppearanceScene 1 0\n";
    if (moved)
        movie.script += "frame 12 command SetValue GUICharGen.AppearanceSliders.0.Value 1\n";
    movie.script += "frame 24 command SendMessage GUICharGen.CharGenEnd 0 0 1\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/CharGen.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Runs the generator through its movie to the explore mode, ends the program, and gives its log.
std::vector<std::string> RunAppearancePage(bool moved)
{
    ProgramRun run;
    EXPECT_TRUE(run.WriteFixture());
    EXPECT_TRUE(WriteAppearanceMovie(run, moved));
    EXPECT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", AppearanceEventScript()));
    // The script log, and the interface's, where the paperdoll reports the rebuilds it queues.
    {
        std::ofstream switches(run.ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
        switches << "[LogTypes]\r\nScript=1\r\nGUI=1\r\n";
        EXPECT_TRUE(static_cast<bool>(switches));
    }

    const pid_t pid = run.Start({"-autologin=testmod"});
    EXPECT_GT(pid, 0);
    if (pid <= 0)
        return {};
    // The generator's mode, then the explore mode its end leads to (a busy machine may show a
    // load between).
    const auto reachesExplore = [](const std::vector<std::string>& modes) {
        const auto generator = std::find(modes.begin(), modes.end(), "11");
        return generator != modes.end() && std::find(generator, modes.end(), "0") != modes.end();
    };
    for (size_t count = 2; count <= 6; ++count)
    {
        const std::vector<std::string> seen =
            ProgramRun::LoggedValues(run.WaitForLoggedValues("qm-as mode", count), "qm-as mode");
        if (reachesExplore(seen) || seen.size() < count)
            break;
    }
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    EXPECT_TRUE(reachesExplore(ProgramRun::LoggedValues(lines, "qm-as mode"))) << "the creation ends";
    return lines;
}

TEST(AppearanceSliderProgram, MovingTheHeadSliderOnceAsksForExactlyOneMorphRebuild)
{
    for (const bool moved : {false, true})
    {
        SCOPED_TRACE(moved ? "the head slider moved once" : "the page only opened");
        const std::vector<std::string> lines = RunAppearancePage(moved);
        size_t rebuilds = 0;
        for (const std::string& line : lines)
            rebuilds += line.find("Paperdoll: head morph rebuild requested") != std::string::npos ? 1 : 0;
        EXPECT_EQ(rebuilds, moved ? 1u : 0u);
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("no head file"), std::string::npos) << line;
        if (::testing::Test::HasFailure())
        {
            for (const std::string& line : lines)
                std::printf("%s\n", line.c_str());
            return;
        }
    }
}
}
