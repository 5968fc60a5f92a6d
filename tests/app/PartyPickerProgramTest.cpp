// The party picker in the running program waits for its fade. The module's start script asks for
// the picker; the picker shows the fade-to-black screen and holds the stage until the fade's movie
// says that the screen is black, and only then sets up the module's character stage and shows its
// own screen.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace PartyPickerProgramTestLocal
{
constexpr int16_t ShowPartyPicker = 794;

std::string PickerScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    code.Command(ShowPartyPicker, 0);
    code.String("qm-picker asked for").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

bool WriteMovie(const ProgramRun& run, const std::string& name, const std::string& script)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 10;
    movie.script = script;
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/" + name + ".gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

size_t TraceIndex(const std::vector<std::string>& trace, const std::string& text)
{
    const auto found = std::find_if(trace.begin(), trace.end(),
                                    [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return static_cast<size_t>(found - trace.begin());
}
}

TEST(PartyPickerProgram, ThePickerWaitsForTheFadeMoviesMessageBeforeItShowsItsScreen)
{
    using namespace PartyPickerProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", PickerScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    // The fade says it is black on its third frame: the picker's first update comes before that.
    ASSERT_TRUE(WriteMovie(run, "load_fade", "frame 3 command SendMessage FadeToBlackLoading.FadeCompleteMessage\n"));
    ASSERT_TRUE(WriteMovie(run, "PartyPicker", ""));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("view created: PartyPicker.swf"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> trace = run.TraceLines();
    const size_t fadeShown = TraceIndex(trace, "view created: load_fade.swf");
    const size_t faded = TraceIndex(trace, "FadeCompleteMessage");
    const size_t pickerShown = TraceIndex(trace, "view created: PartyPicker.swf");
    ASSERT_LT(pickerShown, trace.size());
    EXPECT_LT(fadeShown, faded);
    EXPECT_LT(faded, pickerShown) << "the picker showed its screen before the fade was black";
    EXPECT_EQ(run.LogLinesWith("qm-picker asked for").size(), 1u);
    EXPECT_TRUE(run.LogLinesWith("Error").empty()) << "the stage area and the picker's movies are all there";
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : trace)
            std::printf("%s\n", line.c_str());
        for (const std::string& line : run.LogLines())
            std::printf("log: %s\n", line.c_str());
    }
}
