// The screen font's description in the running program: the console renderer made when the device
// opens reads "Arial12.fnt.xml" from the core package. Whole, it is taken without a word; cut in
// half, the parse failure names the file and the font keeps its default glyphs. Either way the
// program shows its main window and quits on request.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace FontDescriptionProgramTestLocal
{
namespace fs = std::filesystem;

TEST(FontDescriptionProgram, TheDeviceOpensWithTheDescriptionWholeOrDamaged)
{
    for (const bool damaged : {false, true})
    {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        ProgramRun run;
        ASSERT_TRUE(run.WriteFixture());
        const fs::path description = fs::path(run.ProgramFolder()) / "packages" / "core" / "data" / "Arial12.fnt.xml";
        ASSERT_TRUE(fs::exists(description));
        if (damaged)
            fs::resize_file(description, fs::file_size(description) / 2);
        const pid_t pid = run.Start({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(run.WaitForTrace("graphics device created"));
        ASSERT_TRUE(run.WaitForTrace("window shown: Quellmoor \"Quellmoor\""));
        // The resource system names its files in lower case.
        if (damaged)
            EXPECT_TRUE(run.WaitForLogLines("File: arial12.fnt.xml"));
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);
        if (!damaged)
            EXPECT_TRUE(run.LogLinesWith("arial12.fnt.xml").empty());
    }
}
}
