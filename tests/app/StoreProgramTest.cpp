// A store in the running program: a module script makes one from its "utm" template beside the
// hero, opens its screen and reads its settings and goods back; each answer is printed to the log
// on the line after its name ("qm-store NAME"). A store visit in a game loaded from a save: the
// store's movie moves on to the character record, which shows the completion percentage the
// script set, the record's on to the inventory, whose close writes the hero's statistics export,
// and the inventory's movie closes the panels.

#include "ProgramRun.h"

#include "tests/support/Gff32TestFiles.h"
#include "ProgramScripts.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace StoreProgramTestLocal
{
constexpr int16_t AddGold = 406;
constexpr int16_t GetGold = 408;
constexpr int16_t OpenStore = 447;
constexpr int16_t StoreGetMoney = 448;
constexpr int16_t StoreGetMarkUp = 452;
constexpr int32_t StoreObjectMask = 1 << 4;
constexpr int16_t SetGameCompletionPercentage = 844;
constexpr int32_t RecordOpenedEvent = 95;
// The entry area hears this when the party stands in it from a save.
constexpr int32_t PartyArrivesFromSaveEvent = 42;

// OpenStore(CreateObject(OBJECT_TYPE_STORE, "qm_store", GetLocation(GetHero()), "", TRUE)).
void OpenTheStore(QmTest::ScriptAssembler& code)
{
    code.Int(1).String("").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("qm_store", ScriptCode::TypeResource).Int(StoreObjectMask).Command(ProgramScript::CreateObject, 5);
    code.Command(OpenStore, 1);
}

std::string StoreScript()
{
    QmTest::ScriptAssembler code;
    const auto label = [&](const char* name) {
        code.String(std::string("qm-store ") + name).Command(ProgramScript::PrintToLog, 1);
    };
    const auto printInt = [&] { code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1); };
    const auto store = [&] { code.Int(0).String("qm_store").Command(ProgramScript::GetObjectByTag, 2); };

    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // AddGold(500, GetHero(), FALSE).
    code.Int(0).Command(ProgramScript::GetHero, 0).Int(500).Command(AddGold, 3);
    OpenTheStore(code);
    label("markup");
    store();
    code.Command(StoreGetMarkUp, 1);
    printInt();
    label("gold");
    store();
    code.Command(StoreGetMoney, 1);
    printInt();
    label("goods");
    code.String("qm_potion");
    store();
    code.Command(ProgramScript::CountItemsByTag, 2);
    printInt();
    label("hero-gold");
    code.Command(ProgramScript::GetHero, 0).Command(GetGold, 1);
    printInt();
    label("done");
    code.Label("end").Return();
    return code.File();
}

std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A store that sells at 150 % from 1000 copper of its own, with endless potions on its shelf.
std::string StoreTemplate()
{
    Gff32Test::Builder gff;
    gff.String(0, "Tag", "qm_store");
    gff.Word(0, "MarkUp", GFF32::TypeINT, 150);
    gff.Word(0, "StoreGold", GFF32::TypeINT, 1000);
    const uint32_t shelf = gff.AddStruct(0);
    const uint32_t entry = gff.AddStruct(0);
    gff.ResRef(entry, "InventoryRes", "i_qmpotion");
    gff.Word(entry, "StackSize", GFF32::TypeINT, 5);
    gff.Word(entry, "Infinite", GFF32::TypeBYTE, 1);
    gff.List(shelf, "ItemList", {entry});
    gff.List(0, "StoreList", {shelf});
    return AsString(gff.Write("UTM "));
}

// Event 95 logs the character looked at; the party's arrival from a save (the hero has its folder
// then) sets 150 % and opens the store.
std::string StoreVisitScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, RecordOpenedEvent, "arrival");
    code.String("qm-record opened").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventObject, 2);
    code.Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, PartyArrivesFromSaveEvent, "end");
    code.Float(150.0f).Command(SetGameCompletionPercentage, 1);
    OpenTheStore(code);
    code.String("qm-store opened").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

bool WriteMovie(const ProgramRun& run, const std::string& name, const std::string& script)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 20;
    movie.script = script;
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/" + name + ".gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteStoreModule(const ProgramRun& run)
{
    Gff32Test::Builder potion;
    potion.Word(0, "BaseItem", GFF32::TypeINT, 17);
    potion.String(0, "Tag", "qm_potion");
    potion.Word(0, "Cost", GFF32::TypeINT, 20);
    // Base item 17 (potions) stacks to 20.
    return run.WriteFixture() && run.WriteBaseItemStackSizes("qmstore", "qmstorebaseitems", {{17, 20}}) &&
           run.WriteModuleFile("data/i_qmpotion.uti", AsString(potion.Write("UTI "))) &&
           run.WriteModuleFile("data/qm_store.utm", StoreTemplate()) &&
           run.WriteModuleFile("data/testmod_events.ncs", StoreScript()) && run.EnableScriptLog();
}

TEST(StoreProgram, AScriptMakesAndOpensAStoreFromItsTemplate)
{
    ProgramRun run;
    ASSERT_TRUE(WriteStoreModule(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-store done"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-store markup"), "150");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-store gold"), "1000");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-store goods"), "5");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-store hero-gold"), "500");
}

TEST(StoreProgram, AStoreVisitClosesTheStoreOnceTheRecordShowsTheClampedCompletionAndTheInventoryWritesTheExport)
{
    ProgramRun run;
    ASSERT_TRUE(WriteStoreModule(run));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", StoreVisitScript()));
    // The player looks at the goods, the character record and the inventory, then goes back to
    // the game.
    ASSERT_TRUE(WriteMovie(run, "Store", "frame 3 call GetValue \"GUIStore.StoreView.0.GroupSize\"\n"
                                         "frame 5 command SendMessage GUI.SetFullScreenGUI CharacterRecord\n"));
    ASSERT_TRUE(WriteMovie(run, "CharacterRecord",
                           "frame 2 call GetValue \"GUICharacterRecord.GameCompletionPercentage\"\n"
                           "frame 5 command SendMessage GUI.SetFullScreenGUI Inventory\n"));
    ASSERT_TRUE(WriteMovie(run, "inventory", "frame 3 call GetValue \"GUIInventory.PartyBackpackView\"\n"
                                             "frame 5 command SendMessage GUI.HideFullScreenGUI\n"));
    // A new game saved as the program quits gives the hero its folder; the visit is in the game
    // loaded from that save.
    const pid_t first = run.Start({"-autologin=testmod"});
    ASSERT_GT(first, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(first, SIGTERM), 0);
    ASSERT_EQ(run.Wait(first), 0);
    const std::filesystem::path hero = std::filesystem::path(run.WritableFolder()) / "Characters" / "Alda";
    ASSERT_TRUE(std::filesystem::exists(hero / "Saves" / "AutoSave_1" / "savegame.das"));

    const pid_t pid = run.Start({"-autoload"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("GetValue(\"GUIStore.StoreView.0.GroupSize\") -> 1"));
    EXPECT_TRUE(run.WaitForTrace("GetValue(\"GUICharacterRecord.GameCompletionPercentage\") -> 100"));
    EXPECT_TRUE(run.WaitForTrace("GetValue(\"GUIInventory.PartyBackpackView\")"));
    // The record's event reaches the module once the game runs again.
    EXPECT_TRUE(run.WaitForLogLines("qm-record opened"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> trace = run.TraceLines();
    const auto count = [&](const std::string& text) {
        return std::count_if(trace.begin(), trace.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    // The trace holds both runs: the screen is made once in each, the store visited in the second.
    EXPECT_EQ(count("game screen: 32 made as GUI::GUIStore"), 2);
    EXPECT_EQ(count("store screen: CloseStoreMessage sent"), 1);
    EXPECT_FALSE(ProgramRun::LoggedValue(run.LogLines(), "qm-record opened").empty());
    // The inventory's close wrote the hero's statistics export, named after its folder, into it.
    EXPECT_TRUE(std::filesystem::exists(hero / "Alda.xml"));
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : trace)
            std::printf("%s\n", line.c_str());
    }
}
}
