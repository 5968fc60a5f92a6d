// The movies' commands in the running program. The start menu's movie starts the test module with
// "LoadModule"; in the game the quick bar's movie asks for a designer text holding table 143's
// search text and the tags of the hero's name, a mouse button and the journal key, for a talk-table
// text and, as calls, for the current module's name and the dog's tag without a dog; it also posts
// a console command, which nothing runs. The kit's trace shows what the game answered during each
// command.

#include "ProgramRun.h"

#include "tools/fixtures/DesignerTagText.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace MovieCommandsProgramTestLocal
{
bool WriteMovie(const ProgramRun& run, const std::string& name, const std::string& script, uint16_t frames)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = frames;
    movie.script = script;
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/" + name + ".gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string Tag(uint32_t crc)
{
    return Fixtures::DesignerTagUtf8(Fixtures::ForgeDesignerTag(crc));
}

std::string TraceLineWith(const std::vector<std::string>& trace, const std::string& text)
{
    const auto found = std::find_if(trace.begin(), trace.end(),
                                    [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return found == trace.end() ? std::string() : *found;
}
}

TEST(MovieCommandsProgram, TheStartMenuStartsTheModuleAndTheQuickbarReadsDesignerAndTalkTableTexts)
{
    using namespace MovieCommandsProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const std::string hero = Tag(0x7295CD60u), mouse = Tag(0x2270E9D4u), journal = Tag(0x2022A75Bu),
                      dog = Tag(0x8473B14Cu);
    ASSERT_TRUE(WriteMovie(run, "startmenu2", "frame 20 command LoadModule testmod\n", 40));
    ASSERT_TRUE(WriteMovie(run, "Quickbar",
                           "frame 2 command ReplaceDesignerTags [QM]: " + hero + " uses " + mouse + " and " +
                               journal + ".\n" +
                               "frame 2 command GetTlkString 325484 ignored\n"
                               "frame 2 command PostMessage GUI.RunConsoleCommand quit\n"
                               "frame 3 call ReplaceDesignerTags \"" + dog + "\"\n"
                               "frame 3 call GetCurrentModuleName\n",
                           6));
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("GetCurrentModuleName"));
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::string designer = TraceLineWith(trace, "ReplaceDesignerTags [QM]");
    const size_t answer = designer.find(" -> ");
    ASSERT_NE(answer, std::string::npos) << designer;
    const std::string text = designer.substr(answer + 4);
    // Table 143 first, then the tags: the hero's name, the unswapped mouse word, the journal's key
    // (which has no display name in the test campaign).
    EXPECT_TRUE(text.starts_with("Quellmoor: Alda uses right-click and ")) << text;
    for (const std::string& tag : {hero, mouse, journal})
        EXPECT_EQ(text.find(tag), std::string::npos) << "every tag is replaced: " << text;
    EXPECT_NE(TraceLineWith(trace, "GetTlkString 325484 ignored -> OK"), "");
    EXPECT_NE(TraceLineWith(trace, "GetCurrentModuleName() -> testmod"), "");
    // A movie's console command is made and posted, and nothing runs it: the quick bar goes on.
    EXPECT_NE(TraceLineWith(trace, "PostMessage GUI.RunConsoleCommand quit"), "");
    // The party has no dog: its tag reads as nothing.
    const std::string call = TraceLineWith(trace, "ReplaceDesignerTags(\"" + dog + "\")");
    EXPECT_TRUE(call.ends_with(" -> ")) << call;
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : trace)
            std::printf("%s\n", line.c_str());
    }
}

// A campaign that lacks the minimap's movie: the game's showing of the screen fails once, with one
// warning, and the quick bar's two later requests for the movie find the failure kept, so nothing
// asks the resource manager again; the game goes on and ends cleanly.
TEST(MovieCommandsProgram, AScreenWhoseMovieIsMissingIsWarnedOfOnceAndTheGameGoesOn)
{
    using namespace MovieCommandsProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(std::filesystem::remove(run.ProgramFolder() + "/packages/core/data/Minimap.gfx"));
    ASSERT_TRUE(WriteMovie(run, "Quickbar",
                           "frame 2 command PlayMovie Minimap\n"
                           "frame 3 command PlayMovie Minimap\n"
                           "frame 6 call GetCurrentModuleName\n",
                           8));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("GetCurrentModuleName() -> testmod"));
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const auto linesWith = [](const std::vector<std::string>& lines, const std::string& text) {
        std::vector<std::string> out;
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                out.push_back(line);
        return out;
    };
    EXPECT_EQ(linesWith(trace, "PlayMovie Minimap").size(), 2u);
    const std::vector<std::string> failed = linesWith(trace, "movie failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("Minimap.swf"), std::string::npos) << failed[0];
    EXPECT_EQ(run.LogLinesWith("Minimap"),
              std::vector<std::string>{"Warning\tGUI: the movie \"Minimap.swf\" could not be loaded"});
    EXPECT_TRUE(run.LogLinesWith("Error").empty()) << run.LogLinesWith("Error").front();
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : trace)
            std::printf("%s\n", line.c_str());
    }
}
