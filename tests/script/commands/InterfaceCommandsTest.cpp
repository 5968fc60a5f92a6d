/*
 * Checks what the interface commands pass on to the game: clamped values, atmosphere changes,
 * scoreboards, dialog boxes, saves, character generation and uploads. Each test prepares the
 * answers of the recording services, runs a small script, and compares the recorded lines or the
 * changed fields. Script arguments are pushed last to first, so the calls read backwards. The
 * atmosphere is tested twice, on a plain record and on an area layout behind it. The upload tests
 * work on real files in a temporary folder.
 */
#include "tests/script/commands/FlowCommandsSupport.h"

#include "world/areas/IAreaLayout.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>

namespace CommandsTest::InterfaceCommandsTestLocal
{
namespace
{
constexpr int16_t GetGameMode = 529, AutoSave = 513, SetChampionshipEntry = 792, SetTournamentEntry = 793,
                  ShowPopup = 323, SetCompletion = 844, SetAtmosphere = 800, SetAtmosphereRGB = 801,
                  ResetAtmosphere = 802, SetCameraZoom = 849, TogglePause = 188, StartCharGen = 746,
                  UploadScreenshot = 631;

using InterfaceCommands = FlowCommandsFixture;

// Mode 6 is answered with the mode before it, so the script gets 1 here and not 6.
TEST_F(InterfaceCommands, GameModeHidesTheFlyCamera)
{
    gui.mode = 6;
    gui.previousMode = 1;
    ScriptAssembler code;
    code.Command(GetGameMode, 0);
    const auto v = Capture(code);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].i, 1);
}

// The zoom is held to 0 to 1 and then spread over -1 to 1 as 2 * zoom - 1: 0.25 gives -0.5, and 7
// is cut to 1 and stays 1. The completion is held to 0 to 100, so 150 becomes 100.
TEST_F(InterfaceCommands, ZoomAndCompletionAreClamped)
{
    gui.screens.insert(InterfaceServices::MainScreen);
    ScriptAssembler code;
    for (float zoom : {-3.0f, 0.5f, 7.0f, 0.25f})
        code.Float(zoom).Command(SetCameraZoom, 1);
    // NaN and the infinities count as no progress.
    for (float percent : {150.0f, -1.0f, 42.5f, std::nanf(""), std::numeric_limits<float>::infinity()})
        code.Float(percent).Command(SetCompletion, 1);
    ASSERT_EQ(Run(code.Return()), 1);
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"zoom -1", "zoom 0", "zoom 1", "zoom -0.5", "completion 100",
                                                   "completion 0", "completion 42.5", "completion 0",
                                                   "completion 0"}));
}

// Sets one parameter at a time and looks at the whole record, so a value that lands in a second
// place fails as well.
TEST_F(InterfaceCommands, AtmosphereParametersReachTheirPositions)
{
    // Pairs of script parameter and position in the record. The order differs between the two, as
    // with 14 at 21 and 22 at 19, so no single offset can replace the table.
    const std::pair<int32_t, int32_t> single[] = {{0, 10},  {5, 15},  {7, 17},  {9, 18},  {10, 20}, {11, 26},
                                                  {13, 28}, {14, 21}, {18, 25}, {22, 19}, {24, 3},  {26, 5},
                                                  {27, 29}, {29, 31}};
    for (const auto& [parameter, position] : single)
    {
        // Cleared each round, so that neither an earlier value nor an earlier change mark can
        // satisfy the checks.
        gui.atmosphere = {};
        ASSERT_EQ(Run(ScriptAssembler().Float(2.5f).Int(parameter).Command(SetAtmosphere, 2).Return()), 1);
        for (int32_t i = 0; i < InterfaceServices::Atmosphere::ValueCount; ++i)
            EXPECT_EQ(gui.atmosphere.values[i], i == position ? 2.5f : 0.0f) << parameter << " at " << i;
        EXPECT_EQ(gui.atmosphere.changed, 1);
    }
    // A colour parameter names the position of its first component. Parameter 20 starts at 10,
    // where the single parameter 0 also points.
    const std::pair<int32_t, int32_t> colours[] = {{20, 10}, {21, 26}, {23, 0}};
    for (const auto& [parameter, position] : colours)
    {
        gui.atmosphere = {};
        // The floats go on in reverse, so the script passes 1, 2, 3: the 1 lands at the position
        // and the 3 two places on.
        ASSERT_EQ(Run(ScriptAssembler().Float(3).Float(2).Float(1).Int(parameter).Command(SetAtmosphereRGB, 4).Return()),
                  1);
        EXPECT_EQ(gui.atmosphere.values[position], 1.0f) << parameter;
        EXPECT_EQ(gui.atmosphere.values[position + 2], 3.0f) << parameter;
    }
    // Parameters the renderer keeps to itself stop the script and change nothing.
    gui.atmosphere = {};
    // Parameter 20 is valid for the colour command but not for this one; below, 0 and 22 are the
    // opposite case.
    for (int32_t parameter : {8, 19, 20, 30, -1})
    {
        // Run at the start of each round, it also shows that the refused call before it left
        // nothing on the stack.
        EXPECT_EQ(commands.RunCommand(SetAtmosphere, 2), CVirtualMachineCommands::ErrorPop) << "empty stack";
        // The values are pushed straight onto the machine's stack so that the exact error code can
        // be compared.
        machine->StackPushFloat(1.0f);
        machine->StackPushInteger(parameter);
        EXPECT_EQ(commands.RunCommand(SetAtmosphere, 2), -640) << parameter;
    }
    for (int32_t parameter : {0, 22})
    {
        machine->StackPushFloat(1.0f);
        machine->StackPushFloat(1.0f);
        machine->StackPushFloat(1.0f);
        machine->StackPushInteger(parameter);
        EXPECT_EQ(commands.RunCommand(SetAtmosphereRGB, 4), -640) << parameter;
    }
    // Still 0 after all the refused calls, because each of them must fail before it marks the
    // record.
    EXPECT_EQ(gui.atmosphere.changed, 0);
    // The reset copies the default record over the current one. A value in the defaults alone
    // shows that it really came from there.
    gui.defaultAtmosphere.values[32] = 9.0f;
    ASSERT_EQ(Run(ScriptAssembler().Command(ResetAtmosphere, 0).Return()), 1);
    EXPECT_EQ(gui.atmosphere.values[32], 9.0f);
    EXPECT_EQ(gui.atmosphere.changed, 1);
}

// Here the values pass through `areaAtmosphere` into a layout's named fields, and the test reads
// the layout itself.
TEST_F(InterfaceCommands, AtmosphereCommandsChangeTheAreaLayoutsValues)
{
    IAreaLayout layout;
    gui.layout = &layout;
    // A reference into the layout: the assignments of {} below clear the layout's own settings in
    // place.
    AtmosphereSettings& current = layout.GetCurrentAtmosphere();
    // A script parameter and a function that picks the field it must reach, used to build the
    // expected settings.
    struct Single
    {
        int32_t parameter;
        std::function<float&(AtmosphereSettings&)> field;
    };
    const Single singles[] = {
        {24, [](AtmosphereSettings& a) -> float& { return a.values[0]; }},
        {26, [](AtmosphereSettings& a) -> float& { return a.values[2]; }},
        {0, [](AtmosphereSettings& a) -> float& { return a.colour.x; }},
        {2, [](AtmosphereSettings& a) -> float& { return a.colour.z; }},
        {3, [](AtmosphereSettings& a) -> float& { return a.groupOne[0]; }},
        {7, [](AtmosphereSettings& a) -> float& { return a.groupOne[4]; }},
        {9, [](AtmosphereSettings& a) -> float& { return a.value7; }},
        {22, [](AtmosphereSettings& a) -> float& { return a.value8; }},
        {14, [](AtmosphereSettings& a) -> float& { return a.groupTwo[0]; }},
        {18, [](AtmosphereSettings& a) -> float& { return a.groupTwo[4]; }},
        {11, [](AtmosphereSettings& a) -> float& { return a.groupTwoVector.x; }},
        {13, [](AtmosphereSettings& a) -> float& { return a.groupTwoVector.z; }},
        {27, [](AtmosphereSettings& a) -> float& { return a.lateValues[0]; }},
        {29, [](AtmosphereSettings& a) -> float& { return a.lateValues[2]; }},
    };
    for (const Single& c : singles)
    {
        current = {};
        ASSERT_EQ(Run(ScriptAssembler().Float(2.5f).Int(c.parameter).Command(SetAtmosphere, 2).Return()), 1);
        // Starts from default settings and changes one field and the mark, so comparing the whole
        // structure catches a stray write to another field.
        AtmosphereSettings expected;
        c.field(expected) = 2.5f;
        expected.changed = true;
        EXPECT_EQ(current, expected) << c.parameter;
    }
    // The place the layout does not keep changes none of its values.
    current = {};
    // Parameter 10 is accepted and the change is marked, although no field of the layout receives
    // the value.
    ASSERT_EQ(Run(ScriptAssembler().Float(2.5f).Int(10).Command(SetAtmosphere, 2).Return()), 1);
    AtmosphereSettings untouched;
    untouched.changed = true;
    EXPECT_EQ(current, untouched);

    current = {};
    // Three colours in one script, each pushed third component first: 3, 2, 1 arrives as (1, 2,
    // 3). Each must survive the calls that follow it.
    ASSERT_EQ(Run(ScriptAssembler()
                      .Float(3).Float(2).Float(1).Int(23).Command(SetAtmosphereRGB, 4)
                      .Float(6).Float(5).Float(4).Int(20).Command(SetAtmosphereRGB, 4)
                      .Float(9).Float(8).Float(7).Int(21).Command(SetAtmosphereRGB, 4)
                      .Return()),
              1);
    EXPECT_EQ(current.vector, Math::Vector3f(1, 2, 3));
    EXPECT_EQ(current.colour, Math::Vector3f(4, 5, 6));
    EXPECT_EQ(current.groupTwoVector, Math::Vector3f(7, 8, 9));
    // A value set outside scripts is kept by a script's change of another.
    current.values[4] = 0.75f;
    ASSERT_EQ(Run(ScriptAssembler().Float(1.5f).Int(25).Command(SetAtmosphere, 2).Return()), 1);
    EXPECT_EQ(current.values[1], 1.5f);
    // Would fail if the command wrote back an older record instead of one read from the layout
    // just before the change.
    EXPECT_EQ(current.values[4], 0.75f);

    // Reset: the loaded values (none in this layout) come back, marked changed.
    ASSERT_EQ(Run(ScriptAssembler().Command(ResetAtmosphere, 0).Return()), 1);
    // A copy, so setting the mark on it leaves the layout's loaded values alone.
    AtmosphereSettings loaded = layout.GetLoadedAtmosphere();
    loaded.changed = true;
    EXPECT_EQ(current, loaded);
    // `gui` outlives this local layout, so the pointer is cleared before the layout is destroyed.
    gui.layout = nullptr;
}

// The championship board takes 0 to 30 and the tournament board 0 to 14. Of the six calls, those
// with -1, 31 and 15 must leave no line. The script goes on after a refused index, so one run
// covers them all.
TEST_F(InterfaceCommands, ScoreboardEntriesOutsideTheBoardAreIgnored)
{
    ScriptAssembler code;
    for (int32_t index : {-1, 0, 30, 31})
        code.Int(1).Int(2).String("ann").Int(index).Command(SetChampionshipEntry, 4);
    for (int32_t index : {14, 15})
        code.Int(0).Int(5).String("bo").Int(index).Command(SetTournamentEntry, 4);
    ASSERT_EQ(Run(code.Return()), 1);
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"scoreboard 25 0 ann 2 1", "scoreboard 25 30 ann 2 1",
                                                   "scoreboard 26 14 bo 5 0"}));
}

// Row 1 has all four buttons, row 2 lacks the third, and row 0 has none. Three calls give two
// boxes, since row 0 shows nothing.
TEST_F(InterfaceCommands, PopupsTakeTheirButtonsFromTheRulesTable)
{
    rules.rows[207] = 3;
    // The column keys of the four buttons, in button order.
    const uint32_t buttons[4] = {0x335F4422u, 0x187217E1u, 0x016926A0u, 0x4E28B067u};
    for (int32_t n = 0; n < 4; ++n)
    {
        rules.ints[{207, 1, buttons[n]}] = 100 + n;
        if (n != 2)
            rules.ints[{207, 2, buttons[n]}] = 200 + n;
    }
    // Pushed in reverse, the call passes text 60, the row, object 44, flag 1 and second text 61.
    // The lambda returns nothing, which ASSERT_EQ needs.
    const auto popup = [&](int32_t row) {
        ScriptAssembler code;
        Obj(code.Int(61).Int(1), 44).Int(row).Int(60).Command(ShowPopup, 5);
        ASSERT_EQ(Run(code.Return()), 1);
    };
    popup(0);
    popup(1);
    popup(2);
    // The callback texts end with the number of the button, counted from 1, and the object: "1 44"
    // for the first and "4 44" for the last.
    EXPECT_EQ(gui.calls,
              (std::vector<std::string>{
                  "dialog 60 1 61 100 101 102 103 GUIPopupLayer.ScriptDialogResult 1 1 44 "
                  "GUIPopupLayer.ScriptDialogResult 1 4 44",
                  // A row without one of its buttons shows the box without callbacks.
                  "dialog 60 1 61 200 201 0 203  ",
              }));
}

TEST_F(InterfaceCommands, PauseTogglesUnlessTheCallPassesAValue)
{
    // Without argument the caller's own value stays on the stack.
    const auto v = Capture(ScriptAssembler().Int(77).Command(TogglePause, 0));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].i, 77);
    EXPECT_TRUE(gui.paused);
    // The game is already paused, so staying paused shows that a passed value is set and not
    // toggled.
    ASSERT_EQ(Run(ScriptAssembler().Int(1).Command(TogglePause, 1).Return()), 1);
    EXPECT_TRUE(gui.paused);
    ASSERT_EQ(Run(ScriptAssembler().Int(0).Command(TogglePause, 1).Return()), 1);
    EXPECT_FALSE(gui.paused);
    ASSERT_EQ(Run(ScriptAssembler().Command(TogglePause, 0).Return()), 1);
    EXPECT_TRUE(gui.paused);
}

// An option that is not set reads as 0, so the first run must save nothing. The two commands
// differ in the save type they send, 1 and 3.
TEST_F(InterfaceCommands, AutoSaveFollowsItsOption)
{
    ASSERT_EQ(Run(ScriptAssembler().Command(AutoSave, 0).Return()), 1);
    EXPECT_TRUE(gui.calls.empty());
    gui.options[u"AutoSave"] = 1;
    ASSERT_EQ(Run(ScriptAssembler().Command(AutoSave, 0).Command(832, 0).Return()), 1);
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"save -1 1", "save -1 3"}));
}

TEST_F(InterfaceCommands, CharacterGenerationByMode)
{
    const ObjectId hero = Creature();
    party.party.SetHero(hero);
    // Clears the recorded lines, so each comparison sees its own call alone. It returns a value,
    // so it has to use EXPECT_EQ instead of ASSERT_EQ.
    const auto start = [&](int32_t mode, int32_t flag) {
        gui.calls.clear();
        ScriptAssembler code;
        Obj(code.Int(flag).Int(mode), static_cast<int32_t>(hero)).Command(StartCharGen, 3);
        EXPECT_EQ(Run(code.Return()), 1);
        return gui.calls;
    };
    const std::string h = std::to_string(hero);
    // Mode 0 opens screen 1 and clears the level-up flag, mode 1 opens screen 46 and sets it, and
    // mode 2 opens no screen. All three then ask for game mode 11.
    EXPECT_EQ(start(0, 1), (std::vector<std::string>{"chargen creature " + h, "chargen screen 1 " + h + " 1 1",
                                                     "levelup flag 0", "mode 11 0"}));
    EXPECT_EQ(start(1, 1), (std::vector<std::string>{"chargen creature " + h, "chargen screen 46 " + h + " 0 1",
                                                     "levelup flag 1", "mode 11 0"}));
    EXPECT_EQ(start(2, 0), (std::vector<std::string>{"chargen creature " + h, "levelup flag 0", "mode 11 0"}));
    gui.autoLevelUp = true;
    // With automatic level-up on, mode 1 sends the level-up instead: no screen and no mode change
    // follow.
    EXPECT_EQ(start(1, 0), (std::vector<std::string>{"auto level up " + h, "telemetry GAME LAUT 1", "auto level noted"}));
    gui.cutsceneRun = true;
    EXPECT_TRUE(start(0, 0).empty()) << "no character generation while a cutscene is recorded";
}

// Creates real folders and files, because the command decides by what exists on disk.
class ScreenshotUpload : public InterfaceCommands
{
protected:
    ScreenshotUpload()
    {
        // The seed and this object's address go into the name, so fixtures alive together in one
        // process get separate folders.
        root = std::filesystem::temp_directory_path() /
               ("qm_upload_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(root / "shots" / "user");
        std::filesystem::create_directories(root / "shots" / "story");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a script looks for it.
        std::ofstream(root / "shots" / "user" / "a.png") << "png";
        std::ofstream(root / "shots" / "story" / "b.png") << "png";
        std::ofstream(root / "secret.txt") << "secret";
        // The "achievement" folder is listed but not created, so the search has to pass over a
        // missing folder to reach "story".
        gui.folders = {W((root / "shots" / "user").string()), W((root / "shots" / "achievement").string()),
                       W((root / "shots" / "story").string())};
    }
    ~ScreenshotUpload() override { std::filesystem::remove_all(root); }

    // Passes the path as the first argument and "my shot" as the third, which arrives as the
    // description. The script must finish even when the path is refused; a refusal shows only as
    // an empty list.
    std::vector<std::string> Upload(const std::string& path)
    {
        gui.calls.clear();
        ScriptAssembler code;
        code.String("my shot").String("ignored").String(path).Command(UploadScreenshot, 3);
        EXPECT_EQ(Run(code.Return()), 1) << path;
        return gui.calls;
    }

    std::filesystem::path root;
};

TEST_F(ScreenshotUpload, OnlyFilesInTheScreenshotFoldersAreQueued)
{
    const std::string user = (root / "shots" / "user" / "a.png").string();
    const std::string story = (root / "shots" / "story" / "b.png").string();
    // A bare name is looked up in the folders and queued with its full path. The empty folder
    // field makes the two spaces.
    EXPECT_EQ(Upload("a.png"), (std::vector<std::string>{"upload " + user + "  my shot -1 0 1 1 1"}));
    EXPECT_EQ(Upload("b.png"), (std::vector<std::string>{"upload " + story + "  my shot -1 0 1 1 1"}));
    EXPECT_EQ(Upload(user), (std::vector<std::string>{"upload " + user + "  my shot -1 0 1 1 1"}));
    // Covers relative and absolute paths that lead outside, files that do not exist, a folder
    // itself and an empty name. The second path begins with the text of an allowed folder but
    // climbs out of it through "..", so comparing the raw beginning would not be enough.
    const std::string refused[] = {
        "../../secret.txt",
        (root / "shots" / "user" / ".." / ".." / "secret.txt").string(),
        (root / "secret.txt").string(),
        "missing.png",
        (root / "shots" / "user" / "missing.png").string(),
        (root / "shots" / "user").string(),
        "",
        "..",
        "/etc/passwd",
    };
    for (const std::string& path : refused)
        EXPECT_TRUE(Upload(path).empty()) << path;
}
}
}
