// The running program makes its interface renderer when it opens the graphics device: the
// campaign's eleven interface shaders load and the log names them; a campaign without one of them
// still plays, without interface drawing, and says so once.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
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
