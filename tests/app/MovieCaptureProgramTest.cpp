// The running program in movie-capture mode ("-capturemovie=<name>") gives the named folder below
// the log folder as the screenshot prefix: every frame it shows is written there as a numbered TGA
// file, from 00000.tga on, and all of them are written when it ends.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace MovieCaptureProgramTestLocal
{
constexpr const char* kCaptureStarted = "Graphics\tNumbered screenshots are written to ";
constexpr const char* kCaptureCount = "Graphics\tNumbered screenshots: ";

std::string FrameName(unsigned frame)
{
    char name[16];
    std::snprintf(name, sizeof name, "%05u.tga", frame);
    return name;
}

TEST(MovieCaptureProgram, EveryFrameShownIsWrittenAsANumberedTgaFile)
{
    ProgramRun run;
    const pid_t pid = run.Start({"-capturemovie=take1", "-width=160", "-height=120"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForLogLines(kCaptureStarted));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    unsigned frames = 0;
    for (const std::string& line : run.LogLinesWith(kCaptureCount))
        std::sscanf(line.c_str(), "Graphics\tNumbered screenshots: %u written", &frames);
    ASSERT_GT(frames, 0u);
    const std::string folder = run.WritableFolder() + "/Logs/take1/";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), frames);
    uintmax_t size = 0;
    for (unsigned frame = 0; frame < frames; ++frame)
    {
        const std::string path = folder + FrameName(frame);
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        const std::string bytes = ProgramRun::ReadFile(path);
        ASSERT_GE(bytes.size(), 18u);
        // An uncompressed true-colour image of the frame's size, every frame alike.
        EXPECT_EQ(bytes[2], 2);
        const unsigned width = uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8;
        const unsigned height = uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8;
        EXPECT_EQ(bytes.size(), 18u + size_t(width) * height * (uint8_t(bytes[16]) / 8));
        if (frame == 0)
            size = bytes.size();
        EXPECT_EQ(bytes.size(), size);
    }
}
}
