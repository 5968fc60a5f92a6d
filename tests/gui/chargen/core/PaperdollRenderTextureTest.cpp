// The paperdoll's off-screen picture on the headless Direct3D: the texture and its renderer made
// at the size asked, cleared to transparent black, and its saves written at once as real JPEG and
// PNG files; without a device nothing is made.

#include "base/app/services/AppServices.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/RenderTarget.h"
#include "gui/chargen/core/PaperdollRenderTexture.h"
#include "tests/graphics/driver/ManagerFixture.h"
#include "tests/support/LogCapture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using GUI::PaperdollRenderTexture;

// A file that can't be opened gives an empty vector, not an error, so a save that wrote nothing
// shows up in the caller's size check.
std::vector<uint8_t> PaperdollFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class PaperdollRenderTextureOnDevice : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        saved = Ydrin::GetAppServices();
        Ydrin::AppServices services = saved;
        // Only the graphics entry of the copy is replaced; the other services stay as they were
        // registered, and the untouched copy in saved is what TearDown puts back.
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    }
    void TearDown() override
    {
        // The front end shuts down while it is still the registered graphics service; only then
        // are the earlier services restored.
        frontEnd.Shutdown();
        Ydrin::RegisterAppServices(saved);
        // The fixture's manager pointer is read again from the singleton, because the front end
        // has opened and shut down a device since the base SetUp ran.
        manager = D3DDriver::D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }
    static YDBase::YDString Engine(const std::string& path)
    {
        // Each char is widened by itself, which is right for ASCII paths only.
        return YDBase::YDString(std::u16string(path.begin(), path.end()).c_str());
    }

    Ydrin::AppServices saved;
    Ydrin::GraphicsInternal frontEnd;
};

TEST_F(PaperdollRenderTextureOnDevice, TheTextureIsMadeAtItsSizeAndSavesRealJpegAndPngFiles)
{
    std::unique_ptr<PaperdollRenderTexture> target =
        PaperdollRenderTexture::Create(YDBase::YDString(u"CharGenScreenshotTest"), 256, 512);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetRenderer().GetRenderTarget(), nullptr);
    EXPECT_EQ(target->GetRenderer().GetRenderTarget()->GetWidth(), 256);
    EXPECT_EQ(target->GetRenderer().GetRenderTarget()->GetHeight(), 512);
    const float* clear = target->GetRenderer().GetClearColour();
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);

    // The process id in the name keeps test processes that run side by side from writing the same
    // file.
    const std::string stem = ::testing::TempDir() + "paperdoll_target_" + std::to_string(::getpid());
    struct Case
    {
        const char* extension;
        int32_t format;
        std::vector<uint8_t> signature;
    };
    const Case cases[] = {{".jpg", PaperdollRenderTexture::kImageJpeg, {0xFF, 0xD8, 0xFF}},
                          {".png", PaperdollRenderTexture::kImagePng, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}}};
    for (const Case& c : cases)
    {
        const std::string path = stem + c.extension;
        // A file left by an earlier run would pass the signature check, so it goes before the
        // save.
        std::remove(path.c_str());
        EXPECT_TRUE(target->Save(Engine(path), c.format));
        const std::vector<uint8_t> bytes = PaperdollFileBytes(path);
        // This has to be an ASSERT: std::equal below reads as many bytes as the signature has, 3
        // for JPEG and 8 for PNG, and would run past a shorter file.
        ASSERT_GT(bytes.size(), c.signature.size()) << path;
        EXPECT_TRUE(std::equal(c.signature.begin(), c.signature.end(), bytes.begin())) << path;
        // No capture is left waiting once Save returns, so the file just read was complete without
        // a further frame.
        EXPECT_EQ(target->GetRenderer().GetCaptureCount(), 0u);
        std::remove(path.c_str());
    }
}

// A plain TEST and not the fixture above, so no front end is opened or registered here; the
// refusal must be a null result with exactly one error line.
TEST(PaperdollRenderTexture, WithoutADeviceNothingIsMade)
{
    QmTest::LogCapture logs;
    EXPECT_EQ(PaperdollRenderTexture::Create(YDBase::YDString(u"CharGenScreenshotNone"), 256, 512), nullptr);
    EXPECT_EQ(logs.Lines("Error").size(), 1u);
}
}
