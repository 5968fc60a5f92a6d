// A screenshot taken by a module script in the running program is a picture of the frame: the
// JPEG in the user screenshot folder has the frame's size and the frame's pixels, as the program
// writes the same frames in movie-capture mode ("-capturemovie"), and carries the program's
// metadata with the script's title. (Nothing clears the headless program's main target, so its
// frames are the device's untouched black; the front end's own tests show the clear colour through
// the same path.)

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "platform/d3d9/D3DXImageDecode.h"
#include "resources/images/JPGFileAccess.h"
#include "tests/graphics/renderer/TgaTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ScreenshotProgramTestLocal
{
namespace
{
constexpr int16_t TakeScreenshot = 599;
// The package's talk table holds strings 0 and 1: a screenshot needs a title and a text.
constexpr int32_t TitleString = 0;
constexpr int32_t TextString = 1;

// On the party's arrival: TakeScreenshot(not a story shot, title, text, kind 0, no number).
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("").Int(0).Int(TextString).Int(TitleString).Int(0).Command(TakeScreenshot, 5);
    code.Label("end").Return();
    return code.File();
}

// Within what a JPEG keeps of a colour.
bool Near(uint32_t texel, uint32_t rgb)
{
    for (const int shift : {0, 8, 16})
        if (std::abs(int((texel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 12)
            return false;
    return true;
}
}

TEST(ScreenshotProgram, AScriptsScreenshotIsAPictureOfTheFrame)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    const pid_t pid = run.Start({"-autologin=testmod", "-capturemovie=frames"});
    ASSERT_GT(pid, 0);
    const bool taken = run.WaitForLogLines("Graphics\tScreenshot ");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(taken) << "no screenshot was taken";
    const std::vector<std::string> lines = run.LogLinesWith("Graphics\tScreenshot ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" taken"), std::string::npos) << lines[0];

    // The frames as the program shows them: one picture, the same in every frame.
    const GraphicsTest::TgaImage frame = GraphicsTest::ReadTga(run.WritableFolder() + "/Logs/frames/00000.tga");
    ASSERT_TRUE(frame.valid);
    for (const uint32_t rgb : frame.rgb)
        ASSERT_EQ(rgb, frame.rgb.front());

    // Kind 0 is the story label, so the picture is filed with the story's.
    const std::string folder = run.WritableFolder() + "/Screenshots/Story/";
    std::vector<std::string> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        pictures.push_back(entry.path().string());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(std::filesystem::path(pictures[0]).extension(), ".jpg");
    const std::string bytes = ProgramRun::ReadFile(pictures[0]);
    D3DXDecodedImage image;
    ASSERT_TRUE(D3DXDecodeJPEG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image));
    EXPECT_EQ(image.width, frame.width);
    EXPECT_EQ(image.height, frame.height);
    size_t same = 0;
    for (const uint32_t texel : image.texels)
        same += Near(texel, frame.rgb.front()) ? 1 : 0;
    EXPECT_EQ(same, image.texels.size());

    // The program's metadata: the script's title from the talk table.
    YDFileAccess::JPGFileAccess picture(YDBase::YDString(pictures[0].c_str()), YDFileAccess::kGenericRead,
                                        YDFileAccess::kOpenExisting, YDFileAccess::kHintSequential);
    ASSERT_TRUE(picture.IsOwnFile());
    const auto title = picture.GetMetadata().find(YDBase::YDString(u"Title"));
    ASSERT_NE(title, picture.GetMetadata().end());
    EXPECT_EQ(title->second, YDBase::YDString(u"Test package"));
}
}
