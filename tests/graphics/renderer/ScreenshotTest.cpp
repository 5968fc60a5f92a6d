// The headless front end's screenshots: a real JPEG file carrying the game's metadata, taken at
// once or, when deferred, at the end of the frame.

#include "base/files/FileAccess.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "resources/images/JPGFileAccess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{
class HeadlessScreenshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("qm_headless_shots_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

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

    std::filesystem::path folder;
};
}

TEST_F(HeadlessScreenshot, APictureIsWrittenAtOnceWithItsMetadata)
{
    Ydrin::GraphicsInternal graphics;
    EXPECT_TRUE(graphics.RequestScreenshot(Request("now.jpg")));
    ASSERT_TRUE(std::filesystem::is_regular_file(folder / "now.jpg"));
    EXPECT_EQ(Metadata("now.jpg", u"Hero"), "Alda");
    EXPECT_EQ(Metadata("now.jpg", u"Title"), "Gate");
}

TEST_F(HeadlessScreenshot, ADeferredPictureIsTakenAtTheEndOfTheFrame)
{
    Ydrin::GraphicsInternal graphics;
    Ydrin::ScreenshotRequest request = Request("later.jpg");
    request.deferFirst = true;
    EXPECT_TRUE(graphics.RequestScreenshot(request));
    EXPECT_FALSE(std::filesystem::exists(folder / "later.jpg"));
    EXPECT_EQ(graphics.GetDeferredScreenshotCount(), 1u);
    graphics.EndFrame();
    EXPECT_EQ(graphics.GetDeferredScreenshotCount(), 0u);
    EXPECT_EQ(Metadata("later.jpg", u"Hero"), "Alda");
}

TEST_F(HeadlessScreenshot, AnotherPictureFormatOrAnUnwritablePathTakesNoPicture)
{
    Ydrin::GraphicsInternal graphics;
    Ydrin::ScreenshotRequest request = Request("other.png");
    request.format = 3;
    EXPECT_FALSE(graphics.RequestScreenshot(request));
    EXPECT_FALSE(std::filesystem::exists(folder / "other.png"));
    std::filesystem::create_directories(folder / "taken.jpg");
    EXPECT_FALSE(graphics.RequestScreenshot(Request("taken.jpg")));
}
