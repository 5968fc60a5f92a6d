// The game played as a person plays it, on a display of the test's own (Xvfb): the program shows
// its main window there, shows the frames the device draws in it (the display's picture of the
// window is the screenshot the game takes of its frame at that moment), takes the key F5 (a quick save) and a
// right click on open ground (the hero walks there, as the hero's logged position says) from the
// display's keyboard and mouse, and the window manager's close request saves the game and ends
// the program with status 0.

#include "ProgramRun.h"
#include "ProgramScripts.h"
#include "platform/d3d9/D3DXImageDecode.h"
#include "tests/support/xvfb/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace DesktopProgramTestLocal
{
namespace fs = std::filesystem;
using ProgramScript::GetHero;
using ProgramScript::PrintToLog;

constexpr int32_t WhereEvent = 1001;
constexpr int32_t ShotEvent = 1002;
constexpr const char* kWhereLabel = "qm-hero at ";
constexpr const char* kShotLine = "Graphics\tScreenshot ";
constexpr int16_t TakeScreenshot = 599;
// The package's talk table holds strings 0 and 1: a screenshot needs a title and a text.
constexpr int32_t TitleString = 0;
constexpr int32_t TextString = 1;

// DelayEvent(seconds, GetHero(), Event(event), "qm_herowhere"): arguments go on last first.
void SendLater(QmTest::ScriptAssembler& code, int32_t event, float seconds)
{
    code.String("qm_herowhere").Int(event).Command(ProgramScript::Event, 1);
    code.Command(GetHero, 0).Float(seconds).Command(ProgramScript::DelayEvent, 4);
}

void LogPositionLater(QmTest::ScriptAssembler& code, float seconds)
{
    SendLater(code, WhereEvent, seconds);
}

// When the party arrives: the hero gets the health a created hero has (the fixture's counts as
// dead, and the dead do not walk), its position is logged from then on, and once the hero has
// stood for a while the game takes a screenshot of its frame.
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    ProgramScript::GiveHeroHealth(code, 50.0f);
    LogPositionLater(code, 0.25f);
    SendLater(code, ShotEvent, 3.0f);
    code.Label("end").Return();
    return code.File();
}

// Every quarter of a second: "qm-hero at <x> <y> <z>"; the screenshot when it is asked for
// (TakeScreenshot(not a story shot, title, text, kind 0, no number)).
std::string WhereScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ShotEvent, "where");
    code.String("").Int(0).Int(TextString).Int(TitleString).Int(0).Command(TakeScreenshot, 5);
    code.Return();
    code.Label("where");
    ProgramScript::OnEvent(code, WhereEvent, "end");
    code.String(kWhereLabel);
    code.Command(GetHero, 0).Command(ProgramScript::GetPosition, 1).Command(ProgramScript::VectorToString, 1);
    code.Binary(ScriptCode::ADD, ScriptCode::PairStringString).Command(PrintToLog, 1);
    LogPositionLater(code, 0.25f);
    code.Label("end").Return();
    return code.File();
}

struct Place
{
    float x = 0;
    float y = 0;
};

std::vector<Place> HeroPlaces(const ProgramRun& run)
{
    std::vector<Place> places;
    for (const std::string& line : run.LogLinesWith(kWhereLabel))
    {
        std::istringstream in(line.substr(line.find(kWhereLabel) + std::string(kWhereLabel).size()));
        Place place;
        if (in >> place.x >> place.y)
            places.push_back(place);
    }
    return places;
}

float Distance(const Place& a, const Place& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Reads the log as it grows until `done` accepts the hero's places; false when the game stopped
// logging first.
template <class Done>
bool WaitForHero(const ProgramRun& run, Done done)
{
    return run.WaitForLogUntil(kWhereLabel, 2, 600, [&] { return done(HeroPlaces(run)); });
}

// The last `n` places are one place.
bool Standing(const std::vector<Place>& places, size_t n = 4)
{
    if (places.size() < n)
        return false;
    for (size_t i = places.size() - n; i < places.size(); ++i)
        if (Distance(places[i], places.back()) > 1e-3f)
            return false;
    return true;
}

fs::path SavesFolder(const ProgramRun& run)
{
    return fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
}

// The share of the window's pixels that show the frame's pixel at their place (the frame scaled
// to the window), within what a JPEG keeps of a colour.
double ShareShown(const QmTest::ScreenPicture& picture, int32_t left, int32_t top, int32_t width, int32_t height,
                  const D3DXDecodedImage& frame)
{
    if (width < 1 || height < 1 || frame.width < 1 || frame.height < 1)
        return 0.0;
    size_t near = 0, all = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            if (left + x < 0 || top + y < 0 || left + x >= picture.width || top + y >= picture.height)
                continue;
            const uint32_t shown = picture.At(left + x, top + y);
            const uint32_t drawn = frame.texels[size_t(int64_t(y) * frame.height / height) * frame.width +
                                                size_t(int64_t(x) * frame.width / width)];
            bool same = true;
            for (const int shift : {0, 8, 16})
                same = same && std::abs(int((shown >> shift) & 0xFF) - int((drawn >> shift) & 0xFF)) <= 24;
            near += same ? 1 : 0;
            ++all;
        }
    return all ? double(near) / double(all) : 0.0;
}

bool WaitForSave(const fs::path& slot)
{
    return ProgramRun::WaitForFileText((slot / "savegame.das.met").string(), "GFF ") && fs::exists(slot / "savegame.das");
}

TEST(DesktopProgram, ThePlayerSeesTheWindowQuickSavesWalksTheHeroByAClickAndClosesTheGame)
{
    QmTest::XvfbDisplay display;
    if (!display.Started())
        GTEST_SKIP() << "no display of the test's own: " << display.Problem();
    if (!QmTest::XvfbDisplay::HasProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";

    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_herowhere.ncs", WhereScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    std::vector<std::string> settings = display.ClientSettings();
    settings.push_back("QM_HEADLESS=0");
    // Full screen, as a player's first run is: the device takes the nearest display mode, 800 x
    // 600, the size at which the click below finds open ground before the hero.
    const pid_t pid = run.Start({"-autologin=testmod", "-width=320", "-height=240"}, settings);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("window on screen: Quellmoor \"Quellmoor\""));
    ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
    const unsigned long window = display.FindWindow("Quellmoor");
    ASSERT_NE(window, 0u) << "the main window is not on the display";

    // The hero stands in the explore mode: the keyboard and the mouse are the player's.
    Place start;
    const bool standing = WaitForHero(run, [&](const std::vector<Place>& places) {
        if (!Standing(places))
            return false;
        start = places.back();
        return true;
    });
    ASSERT_TRUE(standing) << "the hero's position was never logged";
    EXPECT_EQ(display.Xdotool({"windowfocus", "--sync", std::to_string(window)}), 0);

    // The display's picture as the game takes its screenshot, the hero still standing.
    ASSERT_TRUE(run.WaitForLogLines(kShotLine)) << "the game took no screenshot";
    QmTest::ScreenPicture picture;
    const bool pictured = display.Capture(picture);
    int32_t left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(display.WindowArea(window, left, top, width, height));

    EXPECT_EQ(display.Xdotool({"key", "F5"}), 0);
    EXPECT_TRUE(WaitForSave(SavesFolder(run) / "QuickSave_1")) << "F5 made no quick save";

    // The wheel takes the camera out from behind the hero's shoulder; a right click on the ground
    // before the hero, low in the window: the hero walks there and stops.
    const int32_t x = width / 2 + width / 8;
    const int32_t y = height - height / 12;
    EXPECT_EQ(display.Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)}), 0);
    EXPECT_EQ(display.Xdotool({"mousemove_relative", "--", "1", "1"}), 0);
    // A player's hand takes its time, several frames at 60 a second: between the steps the game is
    // let run two more of the hero's place lines (half a second of game time, at least five
    // frames), also when a busy machine draws only a few frames a second.
    const auto letFramesPass = [&] { run.WaitForLogLines(kWhereLabel, HeroPlaces(run).size() + 2); };
    letFramesPass();
    EXPECT_EQ(display.Xdotool({"click", "--repeat", "3", "5"}), 0);
    letFramesPass();
    EXPECT_EQ(display.Xdotool({"mousedown", "3"}), 0);
    letFramesPass();
    EXPECT_EQ(display.Xdotool({"mouseup", "3"}), 0);
    Place end;
    const bool walked = WaitForHero(run, [&](const std::vector<Place>& places) {
        bool away = false;
        for (const Place& place : places)
            away = away || Distance(place, start) > 1.0f;
        if (!away || !Standing(places))
            return false;
        end = places.back();
        return true;
    });
    EXPECT_TRUE(walked) << "the hero did not walk away from (" << start.x << ", " << start.y << ") and stop";

    // The window manager's close: the game saves before it ends.
    ASSERT_TRUE(display.RequestClose(window));
    EXPECT_EQ(run.Wait(pid), 0) << "the run ended by a signal, an error or a sanitizer report";
    EXPECT_TRUE(fs::exists(SavesFolder(run) / "AutoSave_1" / "savegame.das")) << "closing the window saved nothing";
    EXPECT_TRUE(run.LogLinesWith("Desktop").empty());

    // What the display showed of the window while the game ran: the frame the game drew then.
    ASSERT_TRUE(pictured);
    bool drawing = false;
    for (const std::string& line : run.TraceLines())
        drawing = drawing || (line.rfind("graphics drawing: ", 0) == 0 && line.find("not drawn") == std::string::npos);
    if (!drawing)
        GTEST_SKIP() << "the graphics device does not draw here: the window's picture is not checked";
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(fs::path(run.WritableFolder()) / "Screenshots" / "Story"))
        shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    const std::string bytes = ProgramRun::ReadFile(shots[0].string());
    D3DXDecodedImage frame;
    ASSERT_TRUE(D3DXDecodeJPEG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frame));
    EXPECT_GT(picture.ColoursIn(left, top, left + width, top + height), 8u) << "the window shows no drawn scene";
    const double share = ShareShown(picture, left, top, width, height, frame);
    EXPECT_GT(share, 0.9) << "the window does not show the frame the game drew: " << share << " of its pixels match ("
                          << frame.width << " x " << frame.height << " in a window of " << width << " x " << height
                          << ")";
}
}
