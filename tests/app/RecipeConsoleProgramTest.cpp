// The developer console's "AddRecipe" in the running program: a module script runs the console
// command at the module's start, when the hero's party exists, and prints the console's answer
// to the log on the line after "qm-recipe answer".

#include "ProgramRun.h"

#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace RecipeConsoleProgramTestLocal
{
// COMMAND_CONSOLECOMMAND(line) answers the console's reply.
constexpr int16_t ConsoleCommand = 704;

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
    EXPECT_TRUE(run.LogLinesWith("AddRecipe [recipe ID]").empty());
}
}
