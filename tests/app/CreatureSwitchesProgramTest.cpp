// A module script of the running program turns the hero into a statue and switches its look-at
// off. No script command reads either switch back, so the statue is read where the game keeps it:
// the hero's creature struct in the automatic save of the quit. The look-at switch is not saved;
// the script's last line shows that the program ran both commands to the end of the script.

#include "ProgramRun.h"

#include "tests/support/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr int32_t CommandPrintString = 5;
constexpr int32_t CommandGetCurrentEvent = 108;
constexpr int32_t CommandGetEventType = 111;
constexpr int32_t CommandGetHero = 502;
constexpr int32_t CommandSetCreatureIsStatue = 642;
constexpr int32_t CommandSetLookAtEnabled = 805;
constexpr int32_t ModuleStartEvent = 19;

// On module start: SetCreatureIsStatue(hero, 1), SetLookAtEnabled(hero, 0), then one log line.
// Arguments go on the stack last first.
std::string SwitchesScript()
{
    QmTest::ScriptAssembler code;
    code.Command(CommandGetCurrentEvent, 0).Command(CommandGetEventType, 1).Int(ModuleStartEvent);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    code.Int(1).Command(CommandGetHero, 0).Command(CommandSetCreatureIsStatue, 2);
    code.Int(0).Command(CommandGetHero, 0).Command(CommandSetLookAtEnabled, 2);
    code.String("qm-switches set").Command(CommandPrintString, 1);
    code.Label("end").Return();
    return code.File();
}

// The fixture campaign with this test's module event script and the log's "Script" channel on.
bool WriteFixtureWithSwitchesScript(const ProgramRun& run)
{
    if (!run.WriteFixture())
        return false;
    std::ofstream script(run.ProgramFolder() + "/modules/testmod/data/testmod_events.ncs",
                         std::ios::binary | std::ios::trunc);
    script << SwitchesScript();
    std::ofstream switches(run.ProgramFolder() + "/YDLog.ini", std::ios::binary);
    switches << "[LogTypes]\r\nScript=1\r\n";
    return static_cast<bool>(script) && static_cast<bool>(switches);
}

}

TEST(CreatureSwitchesProgram, AScriptMakesTheHeroAStatueAndTheSaveKeepsIt)
{
    ProgramRun run;
    ASSERT_TRUE(WriteFixtureWithSwitchesScript(run));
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
