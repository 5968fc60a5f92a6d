// A creature's model in the running program: a module script makes a creature from a template of
// the hero's appearance beside the hero, has it destroyed on the next frame while its model is
// still building in the background, and makes it again. The cancelled build and the first
// creature's model go on the update thread; the program runs on and stops cleanly on SIGTERM.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace
{
constexpr int16_t DestroyObject = 214;

std::string RemadeCreatureScript()
{
    QmTest::ScriptAssembler code;
    // CreateObject(creature, "c_qmfigure", GetLocation(hero), tag, active): the new creature stays
    // on the stack.
    const auto make = [&](const char* tag) {
        code.Int(1).String(tag).Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
        code.String("c_qmfigure", ScriptCode::TypeResource).Int(ProgramScript::CreatureObjectMask);
        code.Command(ProgramScript::CreateObject, 5);
    };
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // DestroyObject(first, 0): it goes on the next frame.
    code.Int(0);
    make("qm_figure_a");
    code.Command(DestroyObject, 2);
    code.String("qm-figure made").Command(ProgramScript::PrintToLog, 1);
    make("qm_figure_b");
    code.Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

bool WriteModule(const ProgramRun& run)
{
    Gff32Test::Builder figure;
    figure.String(0, "Tag", "qm_figure");
    figure.Word(0, "Appearance_Type", GFF32::TypeINT, 1);
    return run.WriteFixture() &&
           run.WriteModuleFile("data/c_qmfigure.utc", ProgramScript::TemplateFile(figure, "UTC ")) &&
           run.WriteModuleFile("data/testmod_events.ncs", RemadeCreatureScript()) && run.EnableScriptLog();
}
}

TEST(CreatureModelProgram, ACreatureDestroyedWhileItsModelBuildsIsMadeAgainAndTheProgramStopsCleanly)
{
    ProgramRun run;
    ASSERT_TRUE(WriteModule(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-figure made");
    const std::string second = ProgramRun::LoggedValue(lines, "qm-figure made");
    EXPECT_FALSE(second.empty()) << "the script did not reach its end";
    EXPECT_NE(second, "ffffffff") << "the second creature is a real object";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0) << "the run ended by a signal or with a sanitizer report";
}
