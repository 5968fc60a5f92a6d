// Character creation in the running program. The module's start event asks for the character
// generator on the hero (the character-generation mode inside the new game's load); the generator's
// movie answers at once with the head camera preset for its paperdoll, two requests for the hero in
// one frame, a race that gives the hero the first head of its set, the name, the confirmed
// appearance and the end of creation. The module's event script hears each choice as its script
// event, the end before the game goes on, and the game then reaches the explore mode. The exit save
// keeps the confirmed head as its morph file bytes. A hero named "../Bad:Name" is saved by the
// generator into its own folder below the player's characters as one hero file and one statistics
// export, and a hero file that cannot be written is logged and leaves no file; the end of
// creation leaves the hero's picture and portrait beside them. The pre-made heroes
// of the player's folder are listed on the movie's request, a broken file logged, and each replays
// its choices through the generator's handlers. A saved hero lets the generator close as a
// full-screen panel, its paperdoll finishing first; and a hero saved by a first run is imported
// by a second run's generator, which the new game then goes on with.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "gui/chargen/core/HeadMorph.h"
#include "gui/chargen/core/HeroFile.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace CharGenProgramTestLocal
{
constexpr int16_t StartCharGen = 746;
constexpr int16_t PreloadCharGen = 390;
constexpr int16_t SetName = 276;

// Logs every event's type; the module's start has the generator's bodies preloaded and asks for
// the character generator on the hero, and each game-mode change logs the new mode.
std::string CharGenEventScript()
{
    using namespace ProgramScript;
    QmTest::ScriptAssembler code;
    LogEventType(code, "qm-cg event");
    OnEvent(code, GameModeChangeEvent, "start");
    LogEventInteger(code, "qm-cg mode", 0);
    code.Label("start");
    OnEvent(code, ModuleStartEvent, "end");
    code.Command(PreloadCharGen, 0);
    code.Int(0).Int(0).Command(GetHero, 0).Command(StartCharGen, 3);
    code.Label("end").Return();
    return code.File();
}

// Lays the generator's movie into the campaign: a movie whose script plays the given frames.
bool WriteCharGenMovie(const ProgramRun& run, const std::string& script)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 40;
    movie.script = script;
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/CharGen.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The log types the program writes ("Script=1\r\n..."), through its "YDLog.ini".
bool WriteLogSwitches(const ProgramRun& run, const char* types)
{
    std::ofstream switches(run.ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
    switches << "[LogTypes]\r\n" << types;
    return static_cast<bool>(switches);
}

// The generator's movie, once up, chooses a race, confirms the name and ends the creation.
bool WriteAnsweringCharGenMovie(const ProgramRun& run)
{
    // Frame 5 asks for the hero twice (a reset, then a start), so the paperdoll's queue holds a
    // request that the second overtakes; the end comes after the queue has reached the second.
    return WriteCharGenMovie(run, "frame 4 command SendMessage Paperdoll.SetCameraPreset 1\n"
                                  "frame 5 command SendMessage GUICharGen.CharGenResetCreature\n"
                                  "frame 5 command SendMessage GUICharGen.CharGenStart 0 0\n"
                                  "frame 5 command SendMessage GUICharGen.CharGenSelectRace 0 2 0 1\n"
                                  "frame 20 command SendMessage GUICharGen.CharGenSelectName 0\n"
                                  "frame 21 command SendMessage GUICharGen.CharGenSelectAppearanceAndSoundSet 0 0 \"qm voice\"\n"
                                  "frame 22 command SendMessage GUICharGen.CharGenEnd 0 0 1\n");
}

// As CharGenEventScript, the hero first named as a player might type it.
std::string NamedHeroEventScript(const char* name)
{
    using namespace ProgramScript;
    QmTest::ScriptAssembler code;
    LogEventType(code, "qm-cg event");
    OnEvent(code, GameModeChangeEvent, "start");
    LogEventInteger(code, "qm-cg mode", 0);
    code.Label("start");
    OnEvent(code, ModuleStartEvent, "end");
    code.String(name).Command(GetHero, 0).Command(SetName, 2);
    code.Int(0).Int(0).Command(GetHero, 0).Command(StartCharGen, 3);
    code.Label("end").Return();
    return code.File();
}

// The generator's movie chooses a race, confirms the name, saves the hero and ends the creation.
bool WriteSavingCharGenMovie(const ProgramRun& run)
{
    return WriteCharGenMovie(run, "frame 5 command SendMessage GUICharGen.CharGenSelectRace 0 2 0 0\n"
                                  "frame 6 command SendMessage GUICharGen.CharGenSelectName 0\n"
                                  "frame 7 command SendMessage GUICharGen.CharGenSaveInfo\n"
                                  "frame 8 command SendMessage GUICharGen.CharGenEnd 0 0 1\n");
}

// The files with the extension in the player's characters folder and in its hero folders (their
// saves left out), as paths below the characters folder.
std::vector<std::string> CharacterFiles(const ProgramRun& run, const std::string& extension)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    const fs::path root = fs::path(run.WritableFolder()) / "Characters";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        if (it.depth() >= 1 && it->is_directory())
            it.disable_recursion_pending();
        if (it->is_regular_file() && it->path().extension() == extension)
            found.push_back(fs::relative(it->path(), root).string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Whether the file begins with the bytes (an image format's signature).
bool FileStartsWith(const std::filesystem::path& path, const std::string& signature)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(signature.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return in && head == signature;
}

// Runs the program through the generator's movie to the explore mode, then ends it; whether the
// explore mode came before the end (the exit save leaves a generator still up for the game too).
bool RunCreation(ProgramRun& run, const std::vector<std::string>& environment)
{
    const pid_t pid = run.Start({"-autologin=testmod"}, environment);
    EXPECT_GT(pid, 0);
    if (pid <= 0)
        return false;
    bool explored = false;
    for (size_t count = 2; count <= 6 && !explored; ++count)
    {
        const std::vector<std::string> seen =
            ProgramRun::LoggedValues(run.WaitForLoggedValues("qm-cg mode", count), "qm-cg mode");
        const auto generator = std::find(seen.begin(), seen.end(), "11");
        explored = generator != seen.end() && std::find(generator, seen.end(), "0") != seen.end();
        if (seen.size() < count)
            break;
    }
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    return explored;
}

TEST(CharGenProgram, ABadlyNamedHeroIsSavedAsOneHeroFileAndOneStatisticsExportInItsOwnFolder)
{
    for (const bool failing : {false, true})
    {
        SCOPED_TRACE(failing ? "the hero file cannot be written" : "both files written");
        ProgramRun run;
        ASSERT_TRUE(run.WriteFixture());
        ASSERT_TRUE(WriteSavingCharGenMovie(run));
        ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", NamedHeroEventScript("../Bad:Name")));
        ASSERT_TRUE(WriteLogSwitches(run, "Script=1\r\nGUI=1\r\n"));
        RunCreation(run, failing ? std::vector<std::string>{"QM_FILE_WRITE_FAIL=*.chr"} : std::vector<std::string>{});
        // This movie asks for no creature: the hero stands on the stage because the script's
        // creature reached the generator's screen (through the game's interface services).
        EXPECT_EQ(run.LogLinesWith("Paperdoll: display creature requested").size(), 0u);
        EXPECT_GE(run.LogLinesWith("Paperdoll: display creature placed at once").size(), 1u);

        const std::vector<std::string> heroFiles = CharacterFiles(run, ".chr");
        const std::vector<std::string> exports = CharacterFiles(run, ".xml");
        ASSERT_EQ(exports.size(), 1u);
        const std::string folder = std::filesystem::path(exports[0]).parent_path().string();
        // The folder is one plain component; the statistics are named after it, the hero file
        // after the name made safe.
        EXPECT_FALSE(folder.empty());
        EXPECT_EQ(folder.find_first_of("./:\\"), std::string::npos) << folder;
        EXPECT_EQ(exports[0], folder + "/" + folder + ".xml");
        const std::string xmlPath = run.WritableFolder() + "/Characters/" + exports[0];
        EXPECT_EQ(std::system(("python3 -c 'import sys, xml.etree.ElementTree as E; "
                               "r = E.parse(sys.argv[1]).getroot(); "
                               "sys.exit(0 if r.tag == \"PlayerCharacter\" and r.get(\"Name\") == \"../Bad:Name\" "
                               "else 1)' '" +
                               xmlPath + "'")
                                  .c_str()),
                  0);
        std::vector<std::string> leftovers;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(xmlPath).parent_path()))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                leftovers.push_back(entry.path().filename().string());
        EXPECT_TRUE(leftovers.empty()) << leftovers.front();
        // The full-figure picture of the screenshot paperdoll and the portrait, named after the
        // folder, whether or not the hero file could be written.
        const std::filesystem::path heroFolder = std::filesystem::path(xmlPath).parent_path();
        EXPECT_TRUE(FileStartsWith(heroFolder / (folder + ".jpg"), "\xFF\xD8\xFF")) << "a JPEG picture";
        EXPECT_TRUE(FileStartsWith(heroFolder / (folder + "_portrait.png"), "\x89PNG\r\n\x1A\n")) << "a PNG portrait";
        if (failing)
        {
            EXPECT_TRUE(heroFiles.empty());
            EXPECT_EQ(run.LogLinesWith("_Bad_Name.chr\" could not be written").size(), 1u);
        }
        else
        {
            ASSERT_EQ(heroFiles, (std::vector<std::string>{folder + "/_Bad_Name.chr"}));
            const std::string printed = ProgramRun::PrintGff(run.WritableFolder() + "/Characters/" + heroFiles[0]);
            EXPECT_NE(printed.find("\"250108\":\"../Bad:Name\""), std::string::npos) << printed;
        }
        if (::testing::Test::HasFailure())
        {
            for (const std::string& line : run.LogLines())
                std::printf("%s\n", line.c_str());
            return;
        }
    }
}

TEST(CharGenProgram, ClosingTheGeneratorOnASavedHeroEndsCreationAndTheGameGoesOn)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", NamedHeroEventScript("Maeve")));
    // The player saves the hero, then closes the generator as a full-screen panel: no end
    // message, so the module's script hears no end of creation.
    ASSERT_TRUE(WriteCharGenMovie(run, "frame 5 command SendMessage GUICharGen.CharGenSelectRace 0 2 0 1\n"
                                       "frame 6 command SendMessage GUICharGen.CharGenSelectName 0\n"
                                       "frame 7 command SendMessage GUICharGen.CharGenSaveInfo\n"
                                       "frame 8 command SendMessage GUI.HideFullScreenGUI\n"));
    ASSERT_TRUE(WriteLogSwitches(run, "Script=1\r\nGUI=1\r\n"));
    EXPECT_TRUE(RunCreation(run, {})) << "the game reaches the explore mode while it runs";

    const std::vector<std::string> lines = run.LogLines();
    // The paperdoll ran out what it still had (the race's new head) before the generator went.
    EXPECT_EQ(run.LogLinesWith("Paperdoll: finished with").size(), 1u);
    const std::vector<std::string> events = ProgramRun::LoggedValues(lines, "qm-cg event");
    EXPECT_NE(std::find(events.begin(), events.end(), "49"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "59"), events.end()) << "no end message was sent";
    EXPECT_EQ(CharacterFiles(run, ".chr"), (std::vector<std::string>{"Maeve/Maeve.chr"}));
    if (::testing::Test::HasFailure())
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
}

// As CharGenEventScript, the new hero named "Fresh"; the end of creation logs the name of the
// hero the game goes on with.
std::string ImportingEventScript()
{
    using namespace ProgramScript;
    constexpr int16_t GetName = 275;
    QmTest::ScriptAssembler code;
    LogEventType(code, "qm-cg event");
    OnEvent(code, GameModeChangeEvent, "end of creation");
    LogEventInteger(code, "qm-cg mode", 0);
    code.Label("end of creation");
    OnEvent(code, 59, "start");
    code.String("qm-cg hero").Command(PrintToLog, 1);
    code.Command(GetHero, 0).Command(GetName, 1).Command(PrintToLog, 1);
    code.Label("start");
    OnEvent(code, ModuleStartEvent, "end");
    code.String("Fresh").Command(GetHero, 0).Command(SetName, 2);
    code.Int(0).Int(0).Command(GetHero, 0).Command(StartCharGen, 3);
    code.Label("end").Return();
    return code.File();
}

TEST(CharGenProgram, AHeroImportedFromASaveIsTheOneTheGeneratorShowsAndTheGameGoesOnWith)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    // A first game of the campaign's hero, saved as the program quits.
    {
        const pid_t pid = run.Start({"-autologin=testmod"});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves"));

    // A new game whose generator lists the heroes with saves and imports the first one's newest save.
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ImportingEventScript()));
    ASSERT_TRUE(WriteCharGenMovie(run, "frame 4 command SendMessage SaveLoad.RefreshHeroes\n"
                                       "frame 5 command SendMessage GUICharGen.ImportHero 0 0\n"
                                       "frame 10 command SendMessage GUICharGen.CharGenSelectName 0\n"
                                       "frame 12 command SendMessage GUICharGen.CharGenEnd 0 0 1\n"));
    ASSERT_TRUE(WriteLogSwitches(run, "Script=1\r\nGUI=1\r\n"));
    const size_t requestedBefore = run.LogLinesWith("Paperdoll: display creature requested").size();
    EXPECT_TRUE(RunCreation(run, {})) << "the game reaches the explore mode while it runs";

    const std::vector<std::string> lines = run.LogLines();
    // The script renamed the new hero; the import brought back the saved one under its own name.
    EXPECT_EQ(ProgramRun::LoggedValues(lines, "qm-cg hero"), (std::vector<std::string>{"Alda"}));
    std::vector<std::string> errors;
    for (const std::string& line : lines)
        if (line.rfind("Error", 0) == 0)
            errors.push_back(line);
    // The save's world stays with it: the new game's areas load as the campaign has them.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(run.LogLinesWith("Paperdoll: display creature requested").size(), requestedBefore + 1)
        << "the paperdoll is given the imported hero";
    if (::testing::Test::HasFailure())
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
}

TEST(CharGenProgram, PremadeHeroesAreListedAndReplayThroughTheGeneratorsHandlers)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", CharGenEventScript()));
    ASSERT_TRUE(WriteCharGenMovie(run, "frame 4 command SendMessage Paperdoll.LoadSeededCharacters\n"
                                       "frame 5 command SendMessage Paperdoll.UpdatePaperDollFromSeededCharacter 0\n"
                                       "frame 6 command SendMessage Paperdoll.UpdatePaperDollFromSeededCharacter 1\n"
                                       "frame 7 command SendMessage Paperdoll.UpdatePaperDollFromSeededCharacter 2\n"
                                       "frame 8 command SendMessage GUICharGen.CharGenEnd 0 0 1\n"));
    const std::filesystem::path premade = std::filesystem::path(run.WritableFolder()) / "Pre-release Characters";
    std::filesystem::create_directories(premade);
    GUI::HeroFileChoices choices;
    choices.name = u"Ysolde";
    choices.gender = 1;
    choices.race = 2;
    choices.heroClass = 3;
    choices.background = 4;
    const std::vector<uint8_t> hero = GUI::BuildHeroFile(GUI::HeadMorphDescription(), choices);
    std::ofstream(premade / "ysolde.chr", std::ios::binary)
        .write(reinterpret_cast<const char*>(hero.data()), static_cast<std::streamsize>(hero.size()));
    std::ofstream(premade / "broken.chr", std::ios::binary) << "GFF V4.0";
    ASSERT_TRUE(run.EnableScriptLog());

    // The end of creation comes after the replays, in the movie's order.
    RunCreation(run, {});

    std::vector<std::string> replayed;
    for (const std::string& type : ProgramRun::LoggedValues(run.LogLines(), "qm-cg event"))
        if (type == "46" || type == "47" || type == "54" || type == "55" || type == "59")
            replayed.push_back(type);
    // The listing's order is the file system's: the broken hero replays its default gender
    // alone, before or after the whole one; the third index is refused.
    const std::vector<std::string> whole{"54", "46", "47", "55"};
    std::vector<std::string> brokenFirst{"54"};
    brokenFirst.insert(brokenFirst.end(), whole.begin(), whole.end());
    std::vector<std::string> brokenLast = whole;
    brokenLast.push_back("54");
    brokenFirst.push_back("59");
    brokenLast.push_back("59");
    EXPECT_TRUE(replayed == brokenFirst || replayed == brokenLast) << ::testing::PrintToString(replayed);
    EXPECT_EQ(run.LogLinesWith("\"broken.chr\" refused").size(), 1u) << "read when listed, not again when replayed";
}

// The bytes of the printed save's field 16950 as a file of their own; empty when there are none.
std::string StoredHeadFile(const std::string& printed, const std::string& path)
{
    const std::string label = "\"16950\":[";
    const size_t at = printed.find(label);
    if (at == std::string::npos)
        return {};
    std::string bytes;
    const size_t end = printed.find(']', at);
    std::istringstream values(printed.substr(at + label.size(), end - at - label.size()));
    for (std::string value; std::getline(values, value, ',');)
        bytes.push_back(static_cast<char>(std::stoi(value)));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return out && !bytes.empty() ? path : std::string();
}

TEST(CharGenProgram, TheGeneratorsChoicesReachTheModuleScriptAndTheEndLeadsIntoTheGame)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteAnsweringCharGenMovie(run));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", CharGenEventScript()));
    // The script log, the interface's, where the paperdoll reports the presets it takes, and the
    // model log, which names the head morphs models wear.
    ASSERT_TRUE(WriteLogSwitches(run, "Script=1\r\nGUI=1\r\nAnimation=1\r\n"));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The modes up to explore after the generator's (a busy machine may show a load between).
    const auto reachesExplore = [](const std::vector<std::string>& modes) {
        const auto generator = std::find(modes.begin(), modes.end(), "11");
        return generator != modes.end() && std::find(generator, modes.end(), "0") != modes.end();
    };
    for (size_t count = 2; count <= 6; ++count)
    {
        const std::vector<std::string> seen =
            ProgramRun::LoggedValues(run.WaitForLoggedValues("qm-cg mode", count), "qm-cg mode");
        if (reachesExplore(seen) || seen.size() < count)
            break;
    }
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> lines = run.LogLines();
    const std::vector<std::string> events = ProgramRun::LoggedValues(lines, "qm-cg event");
    std::vector<std::string> chargen;
    for (const std::string& type : events)
        if (type == "46" || type == "49" || type == "59")
            chargen.push_back(type);
    EXPECT_EQ(chargen, (std::vector<std::string>{"46", "49", "59"}));
    // The generator's paperdoll takes the movie's camera preset.
    EXPECT_EQ(run.LogLinesWith("Paperdoll: camera preset 1").size(), 1u);
    // The hero stands on the stage from the start, and the screenshot paperdoll places its copy
    // at once when the built creature is shown; of the two requests of one frame only the last
    // builds a display creature.
    EXPECT_EQ(run.LogLinesWith("Paperdoll: display creature placed at once").size(), 2u);
    const auto requestsIn = [&run](const std::string& text) {
        std::vector<std::string> numbers;
        for (const std::string& line : run.LogLinesWith(text))
        {
            const size_t at = line.find("(request ");
            if (at != std::string::npos)
                numbers.push_back(line.substr(at + 9, line.find(')', at) - at - 9));
        }
        return numbers;
    };
    EXPECT_EQ(requestsIn("Paperdoll: display creature requested"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(requestsIn("Paperdoll: overtaken"), (std::vector<std::string>{"1"})) << "the first is overtaken";
    EXPECT_EQ(requestsIn("Paperdoll: display creature built"), (std::vector<std::string>{"2"}));
    // The script's preload builds both genders of the campaign's two rows from the template's
    // appearance, and the generator's exit releases them.
    const std::vector<std::string> preloaded = run.LogLinesWith("CharGen: preloaded ");
    ASSERT_EQ(preloaded.size(), 1u);
    EXPECT_NE(preloaded[0].find("preloaded 4 creatures"), std::string::npos) << preloaded[0];
    // The dwarf's and the elf's two genders each compose their default head once.
    EXPECT_NE(preloaded[0].find("(4 heads composed)"), std::string::npos) << preloaded[0];
    EXPECT_TRUE(run.LogLinesWith("no head file").empty()) << "the campaign has every default head";
    EXPECT_EQ(run.LogLinesWith("CharGen: released 4 preloaded creatures").size(), 1u);
    EXPECT_TRUE(run.LogLinesWith("preload template").empty()) << "both rows name the hero's template";
    EXPECT_TRUE(run.LogLinesWith("preload's archive").empty()) << "the archives load";
    EXPECT_TRUE(reachesExplore(ProgramRun::LoggedValues(lines, "qm-cg mode"))) << "the game reaches the explore mode";
    // The head composed from the first head file, stored when the appearance was confirmed, is in
    // the exit save: field 16950 holds the bytes of a "GFF V4.0" morph file.
    EXPECT_EQ(run.LogLinesWith("Paperdoll: the hero's head is stored").size(), 1u);
    // Confirming the look marks the new hero, which is in no area yet: its model comes later.
    const std::vector<std::string> confirmed = run.LogLinesWith("Paperdoll: the hero's appearance is confirmed");
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_NE(confirmed[0].find("built when it enters an area"), std::string::npos) << confirmed[0];
    // The shown creature's pose comes from the hero's bank put in front.
    EXPECT_FALSE(run.LogLinesWith("Paperdoll: the display creature's pose plays from the bank \"qm_hero\"").empty());
    // The game the generator leads into reads that head from the game state: the hero wears it.
    EXPECT_FALSE(run.LogLinesWith("Model: head morph \"Head_Morph\" applied to \"qm_hero\"").empty());
    std::string save;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.WritableFolder() + "/Characters"))
        if (entry.path().filename() == "savegame.das")
            save = entry.path().string();
    ASSERT_FALSE(save.empty()) << "the exit save was written";
    const std::string printed = ProgramRun::PrintGff(save);
    EXPECT_NE(printed.find("\"16950\":[71,70,70,32,86,52,46,48,"), std::string::npos)
        << "the stored head starts \"GFF V4.0\"";
    // The end of creation records the hero's level in the save's story: one snapshot, its id the
    // level plus 100000 (the campaign's hero is of level 0), with the six attributes.
    const size_t snapshots = printed.find("\"16975\":[{");
    ASSERT_NE(snapshots, std::string::npos) << printed.substr(std::min(printed.size(), printed.find("\"16008\"")), 300);
    const std::string firstSnapshot = "\"16975\":[{\"16971\":100000,";
    EXPECT_EQ(printed.compare(snapshots, firstSnapshot.size(), firstSnapshot), 0) << printed.substr(snapshots, 300);
    EXPECT_NE(printed.find("\"16977\":0,", snapshots), std::string::npos) << printed.substr(snapshots, 300);
    EXPECT_NE(printed.find("\"16987\":[{\"16988\":", snapshots), std::string::npos) << printed.substr(snapshots, 300);
    // The head file's target, the campaign's raised head shape, is blended into the stored head:
    // it carries the skin's positions.
    const std::string head = StoredHeadFile(printed, run.WritableFolder() + "/stored_head.mor");
    ASSERT_FALSE(head.empty());
    EXPECT_NE(ProgramRun::PrintGff(head).find("qm_hero_0_skin"), std::string::npos) << ProgramRun::PrintGff(head);
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
        return;
    }

    // The game resumed from that save builds the hero with the head it stored: the model log says
    // the bytes were read and the morph went onto the hero's model.
    ASSERT_TRUE(WriteLogSwitches(run, "Animation=1\r\n"));
    std::filesystem::remove(run.LogPath());
    const pid_t resumed = run.Start({"-autoload"});
    ASSERT_GT(resumed, 0);
    EXPECT_TRUE(run.WaitForLogLines("Model: head morph \"Head_Morph\" applied to \"qm_hero\"", 1, 240));
    EXPECT_EQ(::kill(resumed, SIGTERM), 0);
    EXPECT_EQ(run.Wait(resumed), 0);
    EXPECT_FALSE(run.LogLinesWith("Model: the stored head morph \"Head_Morph\" is read").empty());
    EXPECT_TRUE(run.LogLinesWith("the default head stays").empty());
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
    }
}
}
