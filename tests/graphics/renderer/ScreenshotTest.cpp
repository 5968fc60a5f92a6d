// The front end's screenshots over the headless Direct3D: a picture of the drawn frame (its clear
// colour, not a black one) in the asked picture format, carrying the game's metadata; taken once
// the frame is drawn, a deferred one once the frame's update has ended; none without a frame.

#include "graphics/driver/ImageSave.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "platform/d3d9/D3DXImageDecode.h"
#include "resources/images/JPGFileAccess.h"
#include "tests/graphics/driver/ManagerFixture.h"
#include "tests/graphics/renderer/TgaTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ScreenshotTestLocal
{
class FrontEndScreenshots : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        folder = std::filesystem::temp_directory_path() / ("qm_front_end_shots_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        frontEnd.Shutdown();
        std::filesystem::remove_all(folder);
        ManagerFixture::TearDown();
    }

    Ydrin::ScreenshotRequest Request(const char* name) const
    {
        Ydrin::ScreenshotRequest request;
        request.path = YDBase::YDString((folder / name).string().c_str());
        request.metadata = {{YDBase::YDString(u"Hero"), YDBase::YDString(u"Alda")},
                            {YDBase::YDString(u"Title"), YDBase::YDString(u"Gate")}};
        return request;
    }

    std::string Metadata(const char* name, const char16_t* key) const
    {
        YDFileAccess::JPGFileAccess image(YDBase::YDString((folder / name).string().c_str()), YDFileAccess::kGenericRead,
                                          YDFileAccess::kOpenExisting, YDFileAccess::kHintSequential);
        if (!image.IsOwnFile())
            return "not the game's picture";
        const auto found = image.GetMetadata().find(YDBase::YDString(key));
        std::string out;
        if (found != image.GetMetadata().end())
            for (const char16_t c : found->second)
                out += static_cast<char>(c);
        return out;
    }

    D3DXDecodedImage Jpeg(const char* name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        D3DXDecodedImage image;
        if (!D3DXDecodeJPEG(bytes.data(), bytes.size(), image))
            image = D3DXDecodedImage{};
        return image;
    }

    // Green within what a JPEG keeps of it.
    static bool Green(uint32_t texel)
    {
        const uint32_t red = (texel >> 16) & 0xFF, green = (texel >> 8) & 0xFF, blue = texel & 0xFF;
        return green > 230 && red < 25 && blue < 25;
    }

    void RunFrame()
    {
        frontEnd.RenderFrame();
        frontEnd.EndFrame();
    }

    std::filesystem::path folder;
    Ydrin::GraphicsInternal frontEnd;
};

TEST_F(FrontEndScreenshots, APictureOfTheDrawnFrameIsWrittenWithItsMetadata)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 160, 120, false, true));
    frontEnd.SetClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(frontEnd.RequestScreenshot(Request("frame.jpg")));
    // Taken with the frame, not before it is drawn.
    EXPECT_FALSE(std::filesystem::exists(folder / "frame.jpg"));
    RunFrame();

    const D3DXDecodedImage image = Jpeg("frame.jpg");
    ASSERT_EQ(image.width, static_cast<uint32_t>(frontEnd.GetRenderWidth()));
    ASSERT_EQ(image.height, static_cast<uint32_t>(frontEnd.GetRenderHeight()));
    EXPECT_TRUE(Green(image.texels.front())) << std::hex << image.texels.front();
    EXPECT_TRUE(Green(image.texels[image.texels.size() / 2])) << std::hex << image.texels[image.texels.size() / 2];
    EXPECT_TRUE(Green(image.texels.back())) << std::hex << image.texels.back();
    EXPECT_EQ(Metadata("frame.jpg", u"Hero"), "Alda");
    EXPECT_EQ(Metadata("frame.jpg", u"Title"), "Gate");
    bool logged = false;
    for (const std::string& line : log.GraphicsLines())
        logged = logged || line.find("frame.jpg taken") != std::string::npos;
    EXPECT_TRUE(logged);

    // Another picture format is the driver's: a TGA of the same frame.
    Ydrin::ScreenshotRequest tga = Request("frame.tga");
    tga.format = Graphics::ImageTypeTga;
    EXPECT_TRUE(frontEnd.RequestScreenshot(tga));
    RunFrame();
    const GraphicsTest::TgaImage picture = GraphicsTest::ReadTga(folder / "frame.tga");
    ASSERT_TRUE(picture.valid);
    EXPECT_EQ(picture.rgb.front(), 0x00FF00u);
}

TEST_F(FrontEndScreenshots, ADeferredPictureIsHandedOverWhenTheUpdateHasEnded)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 160, 120, false, true));
    frontEnd.SetClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    Ydrin::ScreenshotRequest request = Request("later.jpg");
    request.deferFirst = true;
    EXPECT_TRUE(frontEnd.RequestScreenshot(request));
    EXPECT_EQ(frontEnd.GetDeferredScreenshotCount(), 1u);
    frontEnd.RenderFrame();
    EXPECT_FALSE(std::filesystem::exists(folder / "later.jpg"));
    frontEnd.EndFrame();
    EXPECT_EQ(frontEnd.GetDeferredScreenshotCount(), 0u);
    EXPECT_EQ(Metadata("later.jpg", u"Hero"), "Alda");
    EXPECT_TRUE(Green(Jpeg("later.jpg").texels.front()));
}

// A save's thumbnail: the next frame's band of the thumbnail's shape scaled into 436 x 256, which a
// DDS file raises to 512 x 256 in DXT1 blocks. (What it shows is the program's: the golden frames'
// program test looks at the pictures.)
TEST_F(FrontEndScreenshots, AThumbnailIsTheNextFrameScaledIntoADxt1Picture)
{
    // The pending capture of the next frame runs only while the program draws.
    frontEnd.EnableRendering();
    ASSERT_TRUE(frontEnd.OpenDevice(window, 320, 240, false, true));
    frontEnd.SetClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    Ydrin::ScreenshotRequest request;
    request.path = YDBase::YDString((folder / "screen.dds").string().c_str());
    request.format = Graphics::ImageTypeDds;
    request.thumbnail = true;
    EXPECT_TRUE(frontEnd.RequestScreenshot(request));
    EXPECT_FALSE(std::filesystem::exists(folder / "screen.dds"));
    RunFrame();

    std::ifstream in(folder / "screen.dds", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto word = [&bytes](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    ASSERT_EQ(bytes.size(), 128u + (512u / 4) * (256u / 4) * 8u);
    EXPECT_EQ(word(0), 0x20534444u) << "DDS ";
    EXPECT_EQ(word(12), 256u) << "height";
    EXPECT_EQ(word(16), 512u) << "width";
    EXPECT_EQ(word(84), 0x31545844u) << "DXT1";
}

TEST_F(FrontEndScreenshots, NoFrameOrAnUnwritablePathTakesNoPicture)
{
    // Before the device opens there is no frame to take.
    EXPECT_FALSE(frontEnd.RequestScreenshot(Request("early.jpg")));
    RunFrame();
    EXPECT_FALSE(std::filesystem::exists(folder / "early.jpg"));

    ASSERT_TRUE(frontEnd.OpenDevice(window, 160, 120, false, true));
    std::filesystem::create_directories(folder / "taken.jpg");
    EXPECT_TRUE(frontEnd.RequestScreenshot(Request("taken.jpg")));
    RunFrame();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.jpg"));
    bool logged = false;
    for (const std::string& line : log.GraphicsLines())
        logged = logged || line.find("taken.jpg could not be written") != std::string::npos;
    EXPECT_TRUE(logged);
}
}
