// A module script of the running program turns the hero into a statue and switches its look-at
// off. No script command reads either switch back, so the statue is read where the game keeps it:
// the hero's creature struct in the automatic save of the quit. The look-at switch is not saved;
// the script's last line shows that the program ran both commands to the end of the script.

#include "ProgramRun.h"

#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;


// On module start: SetCreatureIsStatue(hero, 1), SetLookAtEnabled(hero, 0), then one log line.
// Arguments go on the stack last first.
std::string SwitchesScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    code.Int(1).Command(ProgramScript::GetHero, 0).Command(ProgramScript::SetCreatureIsStatue, 2);
    code.Int(0).Command(ProgramScript::GetHero, 0).Command(ProgramScript::SetLookAtEnabled, 2);
    code.String("qm-switches set").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

}

TEST(CreatureSwitchesProgram, AScriptMakesTheHeroAStatueAndTheSaveKeepsIt)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", SwitchesScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool ran = run.WaitForLogLines("qm-switches set");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(ran) << "the module start script did not run to its end";

    const fs::path slot = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves" / "AutoSave_1";
    const std::string save = ProgramRun::PrintGff((slot / "savegame.das").string());
    EXPECT_NE(save.find("\"16470\":1"), std::string::npos) << "the hero is saved as a statue: " << save.substr(0, 2000);
    EXPECT_EQ(save.find("\"16470\":0"), std::string::npos);
}
