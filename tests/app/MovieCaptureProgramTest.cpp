// The running program in movie-capture mode ("-capturemovie=<name>") gives the named folder below
// the log folder as the screenshot prefix: every frame it shows is written there as a numbered TGA
// file, from 00000.tga on, and all of them are written when it ends. On the demo the frames are
// pictures of the scene: the sky over the ground.

#include "ProgramRun.h"

#include "platform/d3d9/StandIn.h"
#include "tests/graphics/renderer/TgaTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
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

TEST(MovieCaptureProgram, TheDemosFramesShowTheSkyOverTheGround)
{
    if (!D3D9StandIn::Control::DrawingAvailable())
        GTEST_SKIP() << "no GL context can be made: the frames are not drawn";
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture(true));
    // A window of the size asked for (a full-screen device takes a display mode of 800 x 600 or more).
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    {
        std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
        options << "[VideoOptions]\r\nFullScreen=0\r\n";
    }
    const pid_t pid = run.Start({"-autologin=testmod", "-capturemovie=demo", "-width=320", "-height=240"});
    ASSERT_GT(pid, 0);
    // The talk begins once the hero has stood a while in the drawn area.
    const bool arrived = run.WaitForLogLines("Demo: the hero talks to Ysolde", 1, 240);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(arrived);

    unsigned frames = 0;
    for (const std::string& line : run.LogLinesWith(kCaptureCount))
        std::sscanf(line.c_str(), "Graphics\tNumbered screenshots: %u written", &frames);
    ASSERT_GT(frames, 1u);
    const GraphicsTest::TgaImage frame =
        GraphicsTest::ReadTga(run.WritableFolder() + "/Logs/demo/" + FrameName(frames - 1));
    ASSERT_TRUE(frame.valid);
    EXPECT_EQ(frame.width, 320u);
    EXPECT_EQ(frame.height, 240u);
    // Shaded, textured surfaces, not a cleared colour: many colours, a good part of them the sky's
    // blue and the ground's green.
    size_t sky = 0, ground = 0;
    const std::set<uint32_t> colours(frame.rgb.begin(), frame.rgb.end());
    for (const uint32_t texel : frame.rgb)
    {
        const int r = int(texel >> 16 & 0xFF), g = int(texel >> 8 & 0xFF), b = int(texel & 0xFF);
        sky += b > r + 40 && b > g;
        ground += g > r && g > b + 30;
    }
    EXPECT_GT(colours.size(), 64u);
    EXPECT_GT(sky, frame.rgb.size() / 10) << "the sky";
    EXPECT_GT(ground, frame.rgb.size() / 10) << "the ground";
}
}
