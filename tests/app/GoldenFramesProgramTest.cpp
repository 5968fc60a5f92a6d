// The demo's four pictures against the ones kept in tests/data/frames: the running program plays
// the demo at 320 x 240 with a fixed step of 1/30 second a frame (QM_FRAME_RATE=30), so that the
// same frames are drawn on any machine however busy, and its screenshots after the arrival, in the
// conversation, in the fight and in the ruins are compared with "arrival.png", "conversation.png",
// "fight.png" and "ruins.png". A picture matches when the mean difference of its channels is at most 2/255 and no
// 8 x 8 block differs by more than 24/255 on average; where it does not, the test prints the
// blocks that differ most.
//
// tools/write_golden_frames.sh writes the kept pictures again (QM_WRITE_GOLDEN_FRAMES=<folder>
// makes this test write the run's pictures there as PNG files instead of comparing them).

#include "ProgramRun.h"

#include "platform/d3d9/D3DXImageDecode.h"

#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace GoldenFramesProgramTestLocal
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* kShotNames[] = {"arrival", "conversation", "fight", "ruins"};
constexpr double kMeanTolerance = 2.0 / 255.0;
constexpr double kBlockTolerance = 24.0 / 255.0;
constexpr uint32_t kBlock = 8;

// A picture as RGB words (red in bits 16 to 23), rows top to bottom; empty when unreadable.
struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> rgb;
};

Picture ReadJpeg(const std::string& path)
{
    const std::string bytes = ProgramRun::ReadFile(path);
    D3DXDecodedImage image;
    if (!D3DXDecodeJPEG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image))
        return {};
    Picture picture{image.width, image.height, std::move(image.texels)};
    for (uint32_t& texel : picture.rgb)
        texel &= 0xFFFFFFu;
    return picture;
}

// The kept pictures are read and written by libpng, a reader independent of the program's.
Picture ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return {};
    Picture picture{image.width, image.height, std::vector<uint32_t>(size_t(image.width) * image.height)};
    for (size_t i = 0; i < picture.rgb.size(); ++i)
        picture.rgb[i] = uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
    return picture;
}

bool WritePng(const std::string& path, const Picture& picture)
{
    std::vector<uint8_t> bytes(picture.rgb.size() * 3);
    for (size_t i = 0; i < picture.rgb.size(); ++i)
    {
        bytes[i * 3] = uint8_t(picture.rgb[i] >> 16);
        bytes[i * 3 + 1] = uint8_t(picture.rgb[i] >> 8);
        bytes[i * 3 + 2] = uint8_t(picture.rgb[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

double ChannelDifference(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (const int shift : {0, 8, 16})
        sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return sum / (3.0 * 255.0);
}

// Empty when the pictures match; otherwise what differs: the mean and the worst blocks.
std::string Compare(const Picture& actual, const Picture& expected)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return "the size is " + std::to_string(actual.width) + " x " + std::to_string(actual.height) + ", kept " +
               std::to_string(expected.width) + " x " + std::to_string(expected.height);
    double total = 0.0;
    struct Block
    {
        uint32_t x, y;
        double difference;
    };
    std::vector<Block> blocks;
    for (uint32_t by = 0; by < actual.height; by += kBlock)
        for (uint32_t bx = 0; bx < actual.width; bx += kBlock)
        {
            double sum = 0.0;
            uint32_t count = 0;
            for (uint32_t y = by; y < std::min(by + kBlock, actual.height); ++y)
                for (uint32_t x = bx; x < std::min(bx + kBlock, actual.width); ++x, ++count)
                    sum += ChannelDifference(actual.rgb[size_t(y) * actual.width + x],
                                             expected.rgb[size_t(y) * actual.width + x]);
            total += sum;
            blocks.push_back({bx, by, sum / count});
        }
    const double mean = total / double(actual.rgb.size());
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.difference > b.difference; });
    if (mean <= kMeanTolerance && (blocks.empty() || blocks.front().difference <= kBlockTolerance))
        return {};
    char text[160];
    std::snprintf(text, sizeof text, "mean difference %.2f/255 (at most 2); the blocks that differ most:", mean * 255);
    std::string out = text;
    for (size_t i = 0; i < std::min<size_t>(8, blocks.size()) && blocks[i].difference > 0.0; ++i)
    {
        std::snprintf(text, sizeof text, " (%u, %u) %.1f/255", blocks[i].x, blocks[i].y, blocks[i].difference * 255);
        out += text;
    }
    return out + " (at most 24 a block)";
}
}

TEST(GoldenFramesProgram, TheDemosFourPicturesMatchTheKeptOnes)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture(true));
    // A window keeps the size asked for; a full-screen device takes the nearest display mode, the
    // smallest of which is 800 x 600.
    fs::create_directories(run.WritableFolder() + "/Settings");
    {
        std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
        options << "[VideoOptions]\r\nFullScreen=0\r\n";
    }
    const pid_t pid = run.Start({"-autologin=testmod", "-width=320", "-height=240"}, {"QM_FRAME_RATE=30"});
    ASSERT_GT(pid, 0);
    const bool taken = run.WaitForLogLines("Graphics\tScreenshot ", std::size(kShotNames), 240);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(taken) << "the demo did not take its four screenshots";

    // The story's pictures, named by the time they were taken: in the demo's order.
    std::vector<std::string> shots;
    for (const auto& entry : fs::directory_iterator(run.WritableFolder() + "/Screenshots/Story"))
        shots.push_back(entry.path().string());
    std::sort(shots.begin(), shots.end());
    ASSERT_EQ(shots.size(), std::size(kShotNames));

    const char* writeTo = std::getenv("QM_WRITE_GOLDEN_FRAMES");
    for (size_t i = 0; i < shots.size(); ++i)
    {
        const Picture actual = ReadJpeg(shots[i]);
        ASSERT_FALSE(actual.rgb.empty()) << shots[i];
        EXPECT_EQ(actual.width, 320u);
        EXPECT_EQ(actual.height, 240u);
        const std::string name = std::string(kShotNames[i]) + ".png";
        if (writeTo && *writeTo)
        {
            EXPECT_TRUE(WritePng((fs::path(writeTo) / name).string(), actual)) << writeTo << "/" << name;
            continue;
        }
        const std::string kept = std::string(QM_SOURCE_DIR) + "/tests/data/frames/" + name;
        const Picture expected = ReadPng(kept);
        ASSERT_FALSE(expected.rgb.empty()) << kept << " cannot be read";
        EXPECT_EQ(Compare(actual, expected), "") << "the picture " << kShotNames[i] << " differs from " << kept
                                                 << " (tools/write_golden_frames.sh writes it again)";
    }
}
}
