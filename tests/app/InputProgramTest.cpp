// The running program's keyboard and mouse: DirectInput's devices are acquired at start-up, taken
// away when a fed foreground loss arrives and acquired again when the window regains it; with the
// input service failing the game runs on without input; a malformed feed line stops start-up with
// a message box that names it. In a running game the fed wheel zooms the explore camera and the
// fed quick-save key saves, through the game's key bindings and the player's "KeyBindings.ini".

#include "ProgramRun.h"
#include "ProgramScripts.h"
#include "tests/support/ConfigParserRead.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace InputProgramTestLocal
{
std::string WriteFeed(const ProgramRun& run, const std::string& text)
{
    const std::string path = run.WritableFolder() + "/../input-feed.txt";
    std::filesystem::create_directories(run.WritableFolder());
    std::ofstream(path) << text;
    return path;
}

TEST(InputProgram, DevicesAreLostWithTheForegroundAndAcquiredAgain)
{
    ProgramRun run;
    const std::string feed = WriteFeed(run, "# a key held while the window goes to the background\n"
                                            "20 key 30 down\n20 move 5 5\n30 foreground lost\n40 foreground regained\n"
                                            "50 key 30 up\n");
    const pid_t pid = run.Start({}, {"QM_INPUT_FEED=" + feed});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("input device acquired: keyboard"));
    ASSERT_TRUE(run.WaitForTrace("input device lost: keyboard"));
    ASSERT_TRUE(run.WaitForTrace("input device acquired: keyboard"));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}

TEST(InputProgram, WithoutInputTheGameRunsToItsMainWindow)
{
    ProgramRun run;
    const pid_t pid = run.Start({}, {"QM_PLATFORM_FAIL=input"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    run.TraceLines();
    EXPECT_FALSE(run.HasSeen("input device acquired"));
}

TEST(InputProgram, AMalformedFeedLineStopsStartUp)
{
    ProgramRun run;
    const std::string feed = WriteFeed(run, "1 key 30 down\n2 jump high\n");
    const pid_t pid = run.Start({}, {"QM_INPUT_FEED=" + feed});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("message box"));
    EXPECT_TRUE(run.HasSeen("Input feed: line 2 is malformed"));
    EXPECT_TRUE(run.HasSeen("2 jump high"));
    EXPECT_NE(run.Wait(pid), 0);
    run.TraceLines();
    EXPECT_FALSE(run.HasSeen("input device acquired"));
}
}

namespace InputProgramTestLocal
{
TEST(InputProgram, TheExploreModesContextFillsSlotZeroWhileTheConsoleStaysOff)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("input context: slot 0 GameModeExplore"));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.TraceLines();
    size_t contextLines = 0;
    for (const std::string& line : lines)
    {
        if (line.rfind("input context: ", 0) != 0)
            continue;
        ++contextLines;
        EXPECT_EQ(line.find("Console"), std::string::npos) << "no developer console: " << line;
    }
    EXPECT_GE(contextLines, 1u);
}
}

// ---- the game's key bindings in a running game

namespace InputProgramTestLocal
{
namespace fs = std::filesystem;

// Frames of the fed events. The feed counts the frames that read the keyboard, which the loading
// screen's do not: the explore mode starts about ten frames in, and its camera has settled well
// before this one.
constexpr const char* kFirstFeedFrame = "150";

// A client script, run when the module starts, that logs the explore camera's published position
// every 0.1 s for as long as the game runs: "qm-cam x", then the value on the next line, and "y".
std::string CameraLogScript()
{
    QmTest::ScriptAssembler code;
    code.Label("loop");
    for (const char* axis : {"x", "y"})
        ProgramScript::ClientLogFloat(code, std::string("qm-cam ") + axis, [axis](QmTest::ScriptAssembler& c) {
            c.String(std::string("GameModeExplore.CameraPosition") + (axis[0] == 'x' ? "X" : "Y"));
            c.Command(ProgramScript::ClientGetTokenFloat, 1);
        });
    code.StoreStateAll("resume").Float(0.1f).Op(ScriptCode::DELAY_SITUATION).Return();
    code.Label("resume").Jump("loop");
    return code.File();
}

bool WriteCameraLog(const ProgramRun& run)
{
    if (!run.WriteModuleFile("data/testmod_client.ncc", CameraLogScript()))
        return false;
    // The client's prints go to the "SniffTest" channel.
    std::ofstream switches(run.ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
    switches << "[LogTypes]\r\nSniffTest=1\r\n";
    return static_cast<bool>(switches);
}

struct CameraPoint
{
    double x = 0;
    double y = 0;
};

std::vector<CameraPoint> CameraPoints(const ProgramRun& run)
{
    const std::vector<std::string> lines = run.LogLines();
    const std::vector<std::string> xs = ProgramRun::LoggedValues(lines, "qm-cam x");
    const std::vector<std::string> ys = ProgramRun::LoggedValues(lines, "qm-cam y");
    std::vector<CameraPoint> points;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
        points.push_back({std::atof(xs[i].c_str()), std::atof(ys[i].c_str())});
    return points;
}

double Distance(const CameraPoint& a, const CameraPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Reads the camera's log as it grows until `done` accepts it; false when the game stopped logging
// or 200 s of it passed first. The feed's events go by frame and the log by game time: on a
// machine busy with other work the game draws few frames a second, each a longer step of game
// time, so the frames between two fed events can span far more of the log than at 60 a second.
template <class Done>
bool WaitForCamera(const ProgramRun& run, Done done)
{
    return run.WaitForLogUntil("qm-cam y", 10, 2000, [&] { return done(CameraPoints(run)); });
}

// The camera's place once the game has settled in the explore mode, and whether it has moved
// away from there.
struct CameraMoves
{
    bool Settled(const std::vector<CameraPoint>& points)
    {
        // The first positions are those of a camera that has not been placed yet.
        for (size_t i = 0; i + 5 < points.size(); ++i)
        {
            bool steady = points[i].x != 0 || points[i].y != 0;
            for (size_t k = i; steady && k < i + 5; ++k)
                steady = Distance(points[k], points[i]) < 1e-3;
            if (steady)
            {
                base = points[i];
                from = i;
                return true;
            }
        }
        return false;
    }
    bool MovedAway(const std::vector<CameraPoint>& points) const
    {
        for (size_t i = from; i < points.size(); ++i)
            if (Distance(points[i], base) > 0.2)
                return true;
        return false;
    }
    CameraPoint base;
    size_t from = 0;
};

fs::path QuickSaveFile(const ProgramRun& run)
{
    return fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves" / "QuickSave_1" / "savegame.das";
}

// A save is done once its metadata file, written after it, is there. The key is fed at a frame,
// which a machine busy with other work may reach minutes into the run.
bool WaitForQuickSave(const ProgramRun& run)
{
    return ProgramRun::WaitForFileText(QuickSaveFile(run).string() + ".met", "GFF ", 300) && fs::exists(QuickSaveFile(run));
}

// The files below the writable folder, for a failure's message.
std::string WrittenFiles(const ProgramRun& run)
{
    std::string listing;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(run.WritableFolder()))
        if (entry.is_regular_file())
            listing += " " + fs::relative(entry.path(), run.WritableFolder()).string();
    return listing;
}

std::string KeyBindingsFile(const ProgramRun& run)
{
    return run.WritableFolder() + "/Settings/KeyBindings.ini";
}

void WritePlayersKeyBindings(const ProgramRun& run, const std::string& text)
{
    fs::create_directories(run.WritableFolder() + "/Settings");
    std::ofstream(KeyBindingsFile(run), std::ios::binary) << text;
}

std::string Key(uint32_t code, const std::string& frame)
{
    return frame + " key " + std::to_string(code) + " down\n" + frame + " key " + std::to_string(code) + " up\n";
}

constexpr uint32_t kF5 = 0x3F;
constexpr uint32_t kF9 = 0x43;
}

namespace InputProgramTestLocal
{
TEST(InputProgram, TheFedWheelZoomsTheExploreCameraOutAndBackIn)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteCameraLog(run));
    // The camera starts at its innermost zoom: a step out, and later one back in.
    const std::string feed = WriteFeed(run, std::string(kFirstFeedFrame) + " wheel -120\n300 wheel 120\n");
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_INPUT_FEED=" + feed});
    ASSERT_GT(pid, 0);
    CameraMoves moves;
    const bool settled = WaitForCamera(run, [&](const std::vector<CameraPoint>& points) { return moves.Settled(points); });
    const bool zoomed = settled && WaitForCamera(run, [&](const std::vector<CameraPoint>& points) { return moves.MovedAway(points); });
    const auto back = [&](const std::vector<CameraPoint>& points) {
        bool away = false;
        for (size_t i = moves.from; i < points.size(); ++i)
        {
            away = away || Distance(points[i], moves.base) > 0.2;
            if (away && Distance(points[i], moves.base) < 0.01)
                return true;
        }
        return false;
    };
    const bool returned = zoomed && WaitForCamera(run, back);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(settled) << "the camera never logged a settled place";
    EXPECT_TRUE(zoomed) << "the wheel did not zoom out";
    EXPECT_TRUE(returned) << "the step back in did not bring the camera back";
    EXPECT_TRUE(run.LogLinesWith("Input:").empty());
}

TEST(InputProgram, TheFedQuickSaveKeySavesAndTheFirstRunWritesEveryStoredSlot)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const std::string feed = WriteFeed(run, Key(kF5, kFirstFeedFrame));
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_INPUT_FEED=" + feed});
    ASSERT_GT(pid, 0);
    const bool quickSaved = WaitForQuickSave(run);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(quickSaved) << "F5 made no quick save:" << WrittenFiles(run);

    // One line per slot of the 51 stored groups, in the remapping list's order.
    const std::string pairs = QmTest::ReadSectionByConfigParser(KeyBindingsFile(run), "Key Bindings");
    size_t lines = 0;
    for (const char c : pairs)
        lines += c == '\n';
    EXPECT_EQ(lines, 102u);
    EXPECT_EQ(pairs.rfind("SelectPartyMember1_0=Keyboard::Button_F1\nSelectPartyMember1_1=(UNASSIGNED)\n", 0), 0u);
    for (const char* line : {"QuickSave_0=Keyboard::Button_F5\n", "ZoomIn_0=Mouse::WheelUp\n", "ZoomOut_1=Keyboard::Button_Prior\n",
                             "MoveCameraLeft_1=Shift + Keyboard::Button_A\n"})
        EXPECT_NE(pairs.find(line), std::string::npos) << line;
    EXPECT_EQ(pairs.find("Perform"), std::string::npos) << "the primary actions are never stored";
}

// The campaign's keyboard-layout table (rules table 292) gives the run-walk switch a second key in
// its English column, the one the options' empty "Locale" falls back to: the first run writes it.
TEST(InputProgram, TheCampaignsKeyboardLayoutGivesTheKeysTheFirstRunWrites)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool written = ProgramRun::WaitForFileText(KeyBindingsFile(run), "ToggleHoldParty_1=(UNASSIGNED)\r\n");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(written) << "nothing wrote the key bindings:" << WrittenFiles(run);
    const std::string file = ProgramRun::ReadFile(KeyBindingsFile(run));
    EXPECT_NE(file.find("ToggleRunWalk_0=Keyboard::Button_Divide\r\nToggleRunWalk_1=Keyboard::Button_R\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("RunCharacterForward_0=Keyboard::Button_W\r\n"), std::string::npos);
    EXPECT_EQ(file.find("F12"), std::string::npos) << "the debug row is passed over";
    EXPECT_TRUE(run.LogLinesWith("keyboard layout").empty());
}

TEST(InputProgram, APlayersFileThatMovesQuickSaveToF9QuickSavesOnF9AndNotOnF5)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteCameraLog(run));
    WritePlayersKeyBindings(run, "[Key Bindings]\r\nQuickSave_0=Keyboard::Button_F9\r\n");
    // F5, then a wheel step that shows when the frames up to it have run, then F9.
    const std::string feed =
        WriteFeed(run, Key(kF5, kFirstFeedFrame) + "200 wheel -120\n" + Key(kF9, "300"));
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_INPUT_FEED=" + feed});
    ASSERT_GT(pid, 0);
    CameraMoves moves;
    const bool settled = WaitForCamera(run, [&](const std::vector<CameraPoint>& points) { return moves.Settled(points); });
    const bool zoomed = settled && WaitForCamera(run, [&](const std::vector<CameraPoint>& points) { return moves.MovedAway(points); });
    const bool savedOnF5 = fs::exists(QuickSaveFile(run));
    const bool quickSaved = zoomed && WaitForQuickSave(run);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(zoomed) << "the marker step never arrived";
    EXPECT_FALSE(savedOnF5) << "F5 still quick-saves";
    EXPECT_TRUE(quickSaved) << "F9 made no quick save:" << WrittenFiles(run);
    // The player's line stays; the slots it did not name are written, F9's old owner empty.
    const std::string file = ProgramRun::ReadFile(KeyBindingsFile(run));
    EXPECT_EQ(file.rfind("[Key Bindings]\r\nQuickSave_0=Keyboard::Button_F9\r\n", 0), 0u);
    for (const char* line : {"QuickSave_1=(UNASSIGNED)\r\n", "QuickLoad_0=(UNASSIGNED)\r\n", "ToggleHoldParty_0=Keyboard::Button_H\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line;
}

TEST(InputProgram, AKeyBindingsWriteThatFailsLeavesThePlayersFileAsItWas)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const std::string players = "[Key Bindings]\r\nQuickSave_0=Keyboard::Button_F9\r\n";
    WritePlayersKeyBindings(run, players);
    const std::string feed = WriteFeed(run, Key(kF9, kFirstFeedFrame));
    const pid_t pid = run.Start({"-autologin=testmod"}, {"QM_INPUT_FEED=" + feed, "QM_FILE_WRITE_FAIL=KeyBindings.ini"});
    ASSERT_GT(pid, 0);
    const bool quickSaved = WaitForQuickSave(run);
    const bool refused = run.WaitForLogLines("Input: the key bindings could not be written");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(quickSaved) << "F9 made no quick save:" << WrittenFiles(run);
    EXPECT_EQ(ProgramRun::ReadFile(KeyBindingsFile(run)), players);
}
}
