// The world map in the running program: the test module holds a ".map" file; its start script
// finds a pin and the map by their tags, opens the pin and shows the map. The quit's automatic save
// holds the world map ("WRLD" in the module's struct) with the shown map and the pin's state, and a
// game resumed from that save keeps both into its own next save.

#include "ProgramQuit.h"
#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/MapFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace WorldMapProgramTestLocal
{
namespace
{
namespace fs = std::filesystem;

constexpr int16_t SetWorldMapLocationStatus = 753;
constexpr int16_t SetWorldMapPrimary = 755;
constexpr int16_t GetObjectType = 207;
// GetObjectType's mask of a map location (object type 17).
constexpr const char* MapLocationMask = "65536";

std::string MapFile()
{
    Fixtures::MapFileEntry map;
    map.tag = "qm_world";
    Fixtures::MapLocationEntry camp, keep;
    camp.tag = "qm_pin_camp";
    camp.areaTag = "qm_camp";
    keep.tag = "qm_pin_keep";
    keep.areaTag = "qm_keep";
    keep.x = 40;
    map.locations = {camp, keep};
    Fixtures::MapTrailEntry road;
    road.from = "qm_pin_camp";
    road.to = "qm_pin_keep";
    road.points = {{0, 0}, {20, 0}, {40, 0}};
    map.trails = {road};
    const std::vector<uint8_t> bytes = Fixtures::WriteMapFile(map);
    return std::string(bytes.begin(), bytes.end());
}

std::string MapScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    // SetWorldMapLocationStatus(GetObjectByTag("qm_pin_keep"), 2): arguments go on last first.
    code.Int(2).Int(0).String("qm_pin_keep").Command(ProgramScript::GetObjectByTag, 2);
    code.Command(SetWorldMapLocationStatus, 2);
    code.Int(0).String("qm_world").Command(ProgramScript::GetObjectByTag, 2).Command(SetWorldMapPrimary, 1);
    code.String("qm-map pin").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).String("qm_pin_keep").Command(ProgramScript::GetObjectByTag, 2);
    code.Command(GetObjectType, 1).Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

void ExpectWorldMapIn(const fs::path& slot)
{
    const std::string save = ProgramRun::PrintGff((slot / "savegame.das").string());
    const size_t worldMap = save.find("\"16780\":{");
    ASSERT_NE(worldMap, std::string::npos) << "the module's struct holds the world map";
    const std::string saved = save.substr(worldMap, 1500);
    EXPECT_NE(saved.find("\"16781\":\"qm_world\""), std::string::npos) << "the shown map by tag: " << saved;
    EXPECT_NE(saved.find("\"16784\":\"qm_world\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"16787\":\"qm_pin_keep\",\"16788\":2"), std::string::npos) << "the open pin: " << saved;
    EXPECT_NE(saved.find("\"16787\":\"qm_pin_camp\",\"16788\":0"), std::string::npos) << saved;
}
}

TEST(WorldMapProgram, AModulesMapIsFoundByTagAndItsPinsOutliveASaveAndLoad)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_world.map", MapFile()));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", MapScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    RunUntilWorkThenQuit(run, {"-autologin=testmod"}, "8", "qm-map pin");
    EXPECT_EQ(ProgramRun::LoggedValue(run.LogLines(), "qm-map pin"), MapLocationMask) << "the pin is found by its tag";
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
    ExpectWorldMapIn(saves / "AutoSave_1");

    // The resumed game's script changes nothing: what its own save holds came back with the load.
    RunUntilWorkThenQuit(run, {"-autoload"}, "2");
    ExpectWorldMapIn(saves / "AutoSave_2");
}
}
