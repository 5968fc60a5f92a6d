// The developer console's "AddRecipe" in the running program: a module script runs the console
// command at the module's start, when the hero's party exists, and prints the console's answer
// to the log on the line after "qm-recipe answer"; a recipe the rules table lacks gets the usage
// text. Then the crafting screen over what the party
// learnt: a module script teaches recipe 14 of the fixture's table and opens the screen, whose
// movie reads the list and asks for a craft; the module's script hears of it as event 102.

#include "ProgramRun.h"

#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>

namespace RecipeConsoleProgramTestLocal
{
// COMMAND_CONSOLECOMMAND(line) answers the console's reply.
constexpr int16_t ConsoleCommand = 704;
// COMMAND_SHOWCRAFTINGGUI(skill).
constexpr int16_t ShowCraftingGUI = 355;
constexpr int32_t ItemCraftedEvent = 102;

std::string RecipeScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    // Twice: a recipe already known answers the same.
    for (int i = 0; i < 2; ++i)
    {
        code.String("qm-recipe answer").Command(ProgramScript::PrintToLog, 1);
        code.String("AddRecipe 14").Command(ConsoleCommand, 1).Command(ProgramScript::PrintToLog, 1);
    }
    // A recipe the rules table does not have is refused.
    code.String("AddRecipe 999").Command(ConsoleCommand, 1).Command(ProgramScript::PrintToLog, 1);
    code.String("qm-recipe done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

TEST(RecipeConsoleProgram, AddRecipeTeachesThePlayerPartysInventory)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_events.ncs", RecipeScript()) &&
                run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-recipe done"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    // Without a party, or without the adder, the console answers its usage text instead.
    EXPECT_EQ(ProgramRun::LoggedValues(run.LogLines(), "qm-recipe answer"), (std::vector<std::string>{"14", "14"}));
    EXPECT_EQ(run.LogLinesWith("Added recipe 14").size(), 2u);
    EXPECT_EQ(run.LogLinesWith("AddRecipe [recipe ID]").size(), 1u) << "recipe 999 is no recipe of the table";
    EXPECT_TRUE(run.LogLinesWith("Added recipe 999").empty());
}

// Event 102 logs its object; the party's arrival teaches recipe 14 and opens the crafting screen.
std::string CraftingScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ItemCraftedEvent, "arrival");
    code.String("qm-craft object").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventObject, 2);
    code.Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("AddRecipe 14").Command(ConsoleCommand, 1).Command(ProgramScript::PrintToLog, 1);
    code.Int(1).Command(ShowCraftingGUI, 1);
    code.Label("end").Return();
    return code.File();
}

bool WriteCraftingMovie(const ProgramRun& run)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 20;
    movie.script = "frame 2 call GetString \"GUICrafting.Recipes.0.Name\"\n"
                   "frame 3 call GetString \"GUICrafting.Recipes.0.ProductName\"\n"
                   "frame 4 call GetValue \"GUICrafting.Recipes.1.ID\"\n"
                   "frame 5 command SendMessage GUICrafting.CraftItemMessage 14 7\n"
                   "frame 6 call GetString \"GUICrafting.Recipes.0.Ingredients.1.Need\"\n"
                   // The module's scripts run once the game runs again.
                   "frame 7 command SendMessage GUI.HideCraftingGUI\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/Crafting.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string DraughtTemplate()
{
    Gff32Test::Builder gff;
    gff.Word(0, "BaseItem", GFF32::TypeINT, 1);
    gff.String(0, "Tag", "qm_draught");
    gff.LocString(0, "LocalizedName", 0xFFFFFFFFu, {{0, "Bitter draught"}});
    return ProgramScript::TemplateFile(gff, "UTI ");
}

TEST(RecipeConsoleProgram, TheCraftingScreenListsTheLearntRecipeAndTellsTheModuleOfACraft)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_events.ncs", CraftingScript()) &&
                run.WriteModuleFile("data/qm_draught.uti", DraughtTemplate()) && WriteCraftingMovie(run) &&
                run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // Named by its label, the product from its template, and the one recipe learnt.
    EXPECT_TRUE(run.WaitForTrace("GetString(\"GUICrafting.Recipes.0.Name\") -> ?qm_draught"));
    EXPECT_TRUE(run.WaitForTrace("GetString(\"GUICrafting.Recipes.0.ProductName\") -> Bitter draught"));
    EXPECT_TRUE(run.WaitForTrace("GetValue(\"GUICrafting.Recipes.1.ID\") -> null"));
    EXPECT_TRUE(run.WaitForTrace("GetString(\"GUICrafting.Recipes.0.Ingredients.1.Need\") -> 1"));
    EXPECT_TRUE(run.WaitForLogLines("qm-craft object"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(ProgramRun::LoggedValues(run.LogLines(), "qm-craft object"), (std::vector<std::string>{"7"}));
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.TraceLines())
            std::printf("%s\n", line.c_str());
    }
}
}
