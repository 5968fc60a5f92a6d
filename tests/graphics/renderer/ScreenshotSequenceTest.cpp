// Numbered pictures of the frame through the headless Direct3D driver: "<prefix>00000.tga" and on,
// each a valid TGA file of the back buffer showing the clear colour; a file that cannot be written
// is logged by the driver and its number is used all the same; a new prefix starts again at 0.

#include "graphics/driver/DriverTables.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/renderer/ScreenshotSequence.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/renderer/TgaTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ScreenshotSequenceTestLocal
{
using GraphicsTest::ReadTga;
using GraphicsTest::TgaImage;

// Clears a 96 by 64 back buffer to plain colours, saves it through a ScreenshotSequence and reads
// the files back from a scratch folder named after the process. The counter and the file names are
// checked together, since a number is used up even when its file fails. The target is destroyed
// while the driver still stands, before the base fixture is torn down.
class ScreenshotSequenceTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        folder = std::filesystem::temp_directory_path() / ("qm_shot_sequence_" + std::to_string(::getpid()));
        // A process number can come round again, and files left under it would upset the checks
        // that a picture does not exist.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        MakeDriver(true, 96, 64);
        target = driver->CreateBackBufferTarget(0, 0);
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override
    {
        // The target is null when the assertion in SetUp failed, as googletest runs TearDown even
        // then.
        if (target)
            driver->DestroyRenderTarget(target);
        std::filesystem::remove_all(folder);
        D3DDriverFixture::TearDown();
    }

    void ClearTo(float red, float green, float blue)
    {
        driver->SetClearColour(red, green, blue, 1.0f);
        // Clear paints with the colour set just before it, so the order of the two calls matters.
        driver->Clear(Graphics::ClearColourTarget);
    }

    YDBase::YDString Prefix(const std::string& name) const
    {
        return YDBase::YDString((folder / name).string().c_str());
    }

    std::filesystem::path folder;
    Graphics::RenderTarget* target = nullptr;
};

TEST_F(ScreenshotSequenceTest, EachFrameGoesToTheNextNumberedTgaFile)
{
    Ydrin::ScreenshotSequence shots;
    // Without a prefix nothing is saved, the path is empty and no number is used.
    EXPECT_FALSE(shots.SaveRenderTarget(*driver, target));
    EXPECT_TRUE(shots.TakeNextPath().IsEmpty());
    EXPECT_EQ(shots.GetCounter(), 0);

    shots.SetScreenshotPrefix(Prefix("shot"));
    ClearTo(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(shots.SaveRenderTarget(*driver, target));
    ClearTo(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(shots.SaveRenderTarget(*driver, target));
    // A null target is refused and uses no number: the counter stays at 2 after the two good
    // saves, and no shot00002.tga appears.
    EXPECT_FALSE(shots.SaveRenderTarget(*driver, nullptr));
    EXPECT_EQ(shots.GetCounter(), 2);

    const TgaImage first = ReadTga(folder / "shot00000.tga");
    ASSERT_TRUE(first.valid);
    EXPECT_EQ(first.width, 96u);
    EXPECT_EQ(first.height, 64u);
    // Pixels are packed as 0xRRGGBB. The first and the last are both checked, so a picture filled
    // only in part would fail.
    EXPECT_EQ(first.rgb.front(), 0xFF0000u);
    EXPECT_EQ(first.rgb.back(), 0xFF0000u);
    const TgaImage second = ReadTga(folder / "shot00001.tga");
    ASSERT_TRUE(second.valid);
    // Blue here and red in the first file show that each save takes the frame as it stood at that
    // call.
    EXPECT_EQ(second.rgb[second.rgb.size() / 2], 0x0000FFu);
    EXPECT_FALSE(std::filesystem::exists(folder / "shot00002.tga"));

    // A new prefix numbers from 0 again; the device's swap chain is saved the same way.
    shots.SetScreenshotPrefix(Prefix("movie"));
    Graphics::SwapChain* chain = driver->CreateDefaultSwapChain(false);
    ASSERT_NE(chain, nullptr);
    ClearTo(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(shots.SaveSwapChain(*driver, chain));
    // The test made the swap chain and gives it back, once the picture has been taken from it.
    driver->DestroySwapChain(chain);
    const TgaImage movie = ReadTga(folder / "movie00000.tga");
    ASSERT_TRUE(movie.valid);
    EXPECT_EQ(movie.rgb.front(), 0x00FF00u);
}

TEST_F(ScreenshotSequenceTest, AFileThatCannotBeWrittenIsLoggedAndItsNumberUsed)
{
    Ydrin::ScreenshotSequence shots;
    // The folder "missing" does not exist yet, so the driver cannot create the file.
    shots.SetScreenshotPrefix(Prefix("missing/shot"));
    ClearTo(1.0f, 1.0f, 1.0f);
    // True means that a picture was tried under a number, not that a file was written; the failure
    // shows in the log.
    EXPECT_TRUE(shots.SaveRenderTarget(*driver, target));
    EXPECT_EQ(shots.GetCounter(), 1);
    const std::vector<std::string> lines = log.GraphicsLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("shot00000.tga could not be written"), std::string::npos) << lines.back();

    std::filesystem::create_directories(folder / "missing");
    EXPECT_TRUE(shots.SaveRenderTarget(*driver, target));
    // Number 0 is not tried again once the folder exists: the next picture goes to 00001.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing" / "shot00000.tga"));
    EXPECT_TRUE(ReadTga(folder / "missing" / "shot00001.tga").valid);
}
}
