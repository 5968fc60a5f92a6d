// The running program makes its interface renderer when it opens the graphics device: the
// campaign's eleven interface shaders load and the log names them; a campaign without one of them
// still plays, without interface drawing, and says so once. The quick bar's movie, given a bitmap
// of a size no other movie has, is shown by the game's start and drawn through the renderer onto
// the headless device: the renderer's trace line names what each changed frame drew, and the
// frames before the quick bar came drew no such texture.

#include "ProgramRun.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

TEST(InterfaceRendererProgram, TheRendererStartsWithTheCampaignsShadersAndAMissingOneIsLoggedOnce)
{
    struct Case
    {
        const char* missing;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {nullptr, "Graphics\tInterface renderer: 11 shaders loaded (scaleform_strip.vsh, scaleform_glyph.vsh, "
                  "scaleform_XY16iC32.vsh, scaleform_XY16iCF32.vsh, scaleform_XY16iCF32_T2.vsh, scaleform_solid.psh, "
                  "scaleform_cxform.psh, scaleform_cxformmul.psh, scaleform_text.psh, scaleform_textcolor.psh, "
                  "scaleform_textcolormult.psh)"},
        {"scaleform_cxformmul.psh",
         "Error\tInterface renderer: the shader \"scaleform_cxformmul.psh\" could not be loaded; the interface is not drawn"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.missing ? c.missing : "all shaders");
        ProgramRun run;
        ASSERT_TRUE(run.WriteFixture());
        if (c.missing)
            ASSERT_TRUE(std::filesystem::remove(run.ProgramFolder() + "/packages/core/data/" + c.missing + ".fxo"));
        const pid_t pid = run.Start({"-autologin=testmod"});
        ASSERT_GT(pid, 0);
        // The game is in place and its frames run, interface and all.
        EXPECT_TRUE(run.WaitForLogLines("testmod client script started"));
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);
        EXPECT_EQ(run.LogLinesWith("Interface renderer"), std::vector<std::string>{c.logged});
    }
}

TEST(InterfaceRendererProgram, TheQuickbarShownAtTheGamesStartIsDrawnThroughTheRenderer)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    {
        Fixtures::InterfaceMovie quickbar;
        quickbar.signature = "CFX";
        Fixtures::InterfaceMovieImage slots;
        slots.exportName = "quickslots";
        slots.width = 52;
        slots.height = 28;
        quickbar.images.push_back(slots);
        std::ofstream out(run.ProgramFolder() + "/packages/core/data/Quickbar.gfx", std::ios::binary | std::ios::trunc);
        const std::string bytes = quickbar.Bytes();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out);
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The quick bar's texture among the frame's (the party's portrait draws one of its own).
    EXPECT_TRUE(run.WaitForTrace(" 52x28"));
    const std::vector<std::string> trace = run.TraceLines();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    std::vector<std::string> drawn;
    for (const std::string& line : trace)
        if (line.starts_with("interface drawn: "))
            drawn.push_back(line);
    const auto shown = std::find_if(drawn.begin(), drawn.end(),
                                    [](const std::string& line) { return line.find(" 52x28") != std::string::npos; });
    ASSERT_NE(shown, drawn.end());
    EXPECT_NE(shown, drawn.begin()) << "the loading screen was drawn before the game's interface";
    // The quick bar's background and its bitmap, each a draw of two triangles, beside the others.
    EXPECT_NE(shown->find(" 1 bitmaps;"), std::string::npos) << *shown;
    const auto quickbarShown = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
        return line == "view created: Quickbar.swf";
    });
    EXPECT_LT(quickbarShown - trace.begin(), std::find(trace.begin(), trace.end(), *shown) - trace.begin());
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : trace)
            std::printf("%s\n", line.c_str());
    }
}
