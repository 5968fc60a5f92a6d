// The character record's paperdoll in the running program: the quickbar's movie opens the record,
// whose paperdoll gives the record movie's "paperdoll" bitmap a 270 x 459 render texture, builds
// one display copy of the selected hero, whose pose plays from the hero's bank put in front, and
// draws it there in a scene of its own; the program still ends cleanly on SIGTERM.

#include "ProgramRun.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace ScreenPaperdollProgramTestLocal
{
// Long enough that the quickbar asks for the record once in the run.
bool WriteRecordOpeningQuickbar(const ProgramRun& run)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 6000;
    movie.script = "frame 3 command SendMessage GUI.SetFullScreenGUI CharacterRecord\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/Quickbar.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
}

TEST(ScreenPaperdollProgram, TheCharacterRecordDrawsTheSelectedHeroIntoItsMoviesPaperdollImage)
{
    using namespace ScreenPaperdollProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteRecordOpeningQuickbar(run));
    // The interface's log, where the paperdoll reports what it binds and builds.
    {
        std::ofstream switches(run.ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
        switches << "[LogTypes]\r\nGUI=1\r\n";
        ASSERT_TRUE(static_cast<bool>(switches));
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The shown creature's pose line follows its build in the same frame.
    EXPECT_TRUE(run.WaitForLogLines("Paperdoll: the display creature's pose plays from the bank"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> bound = run.LogLinesWith("Paperdoll: drawn into the \"paperdoll\" image");
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_NE(bound[0].find("\"CharacterRecord\" (270 x 459)"), std::string::npos) << bound[0];
    // The record stages the hero, and its equipment observer, bound as the screen shows, asks once
    // more: one display creature is built, for the last request.
    const std::vector<std::string> requested = run.LogLinesWith("Paperdoll: display creature requested");
    const std::vector<std::string> built = run.LogLinesWith("Paperdoll: display creature built");
    ASSERT_FALSE(requested.empty());
    ASSERT_EQ(built.size(), 1u);
    const std::string last = requested.back().substr(requested.back().find("(request"));
    EXPECT_NE(built[0].find(last), std::string::npos) << built[0] << " / " << requested.back();
    EXPECT_TRUE(run.LogLinesWith("no creature is shown").empty());
    // Its idle comes from the hero's own bank, put in front of the model's banks (so does the
    // screenshot copy's, which may or may not be placed before the program ends).
    const std::vector<std::string> pose = run.LogLinesWith("Paperdoll: the display creature's pose plays from");
    ASSERT_FALSE(pose.empty());
    for (const std::string& line : pose)
        EXPECT_NE(line.find("\"qm_hero\""), std::string::npos) << line;
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "graphics render texture created: 270 x 459"), 1);
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.LogLines())
            std::printf("log: %s\n", line.c_str());
        for (const std::string& line : trace)
            std::printf("trace: %s\n", line.c_str());
    }
}
