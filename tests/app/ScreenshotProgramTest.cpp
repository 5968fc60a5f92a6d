// A screenshot taken by a module script in the running program is a picture of the frame: the
// JPEG in the user screenshot folder has the frame's size and the frame's pixels, as the program
// writes the same frames in movie-capture mode ("-capturemovie"), and carries the program's
// metadata with the script's title. The device draws its own test picture over the scene
// (QM_D3D9_TEST_SCENE=1: a shaded quad over the middle of the back buffer after each clear), a
// picture known whatever the campaign draws; where the machine cannot draw, every frame is the
// cleared colour.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "platform/d3d9/D3DXImageDecode.h"
#include "platform/d3d9/StandIn.h"
#include "resources/images/JPGFileAccess.h"
#include "tests/graphics/renderer/TgaTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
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
    const pid_t pid = run.Start({"-autologin=testmod", "-capturemovie=frames"}, {"QM_D3D9_TEST_SCENE=1"});
    ASSERT_GT(pid, 0);
    const bool taken = run.WaitForLogLines("Graphics\tScreenshot ");
    // The screenshot may come before the capture has written the frame read below: the quit waits
    // until the frame after it is there, so that it is whole, on a busy machine too.
    const std::string captured = run.WritableFolder() + "/Logs/frames/00002.tga";
    for (int i = 0; i < 6000 && !std::filesystem::exists(captured); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(taken) << "no screenshot was taken";
    const std::vector<std::string> lines = run.LogLinesWith("Graphics\tScreenshot ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" taken"), std::string::npos) << lines[0];

    // The frames as the program shows them: the test picture over the cleared colour where the
    // machine draws, else the cleared colour alone. A frame is captured before it is drawn, so
    // the first one holds nothing yet.
    const GraphicsTest::TgaImage frame = GraphicsTest::ReadTga(run.WritableFolder() + "/Logs/frames/00001.tga");
    ASSERT_TRUE(frame.valid);
    const uint32_t corner = frame.rgb.front();
    const uint32_t centre = frame.rgb[size_t(frame.height / 2) * frame.width + frame.width / 2];
    const std::set<uint32_t> colours(frame.rgb.begin(), frame.rgb.end());
    if (D3D9StandIn::Control::DrawingAvailable())
    {
        EXPECT_NE(centre, corner);
        EXPECT_GT(colours.size(), 16u) << "the quad is shaded";
    }
    else
    {
        EXPECT_EQ(colours.size(), 1u);
    }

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
    // The picture is the frame: its corner and centre, within what a JPEG keeps.
    ASSERT_EQ(image.texels.size(), frame.rgb.size());
    EXPECT_TRUE(Near(image.texels.front(), corner));
    EXPECT_TRUE(Near(image.texels[size_t(image.height / 2) * image.width + image.width / 2], centre));

    // The program's metadata: the script's title from the talk table.
    YDFileAccess::JPGFileAccess picture(YDBase::YDString(pictures[0].c_str()), YDFileAccess::kGenericRead,
                                        YDFileAccess::kOpenExisting, YDFileAccess::kHintSequential);
    ASSERT_TRUE(picture.IsOwnFile());
    const auto title = picture.GetMetadata().find(YDBase::YDString(u"Title"));
    ASSERT_NE(title, picture.GetMetadata().end());
    EXPECT_EQ(title->second, YDBase::YDString(u"Test package"));
}
}
