// A creature's appearance as a module script sees it in the running program: a creature made from
// a template whose "Appearance Data" names type 5 answers that type; a script changes it to 7,
// returns it to the creature's base type, and makes 9 the new base, which the next return to the
// base then takes. Each answer is printed to the log on the line after its name ("qm-look NAME").

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/support/Gff32TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace AppearanceChangeProgramTestLocal
{
constexpr int32_t BaseAppearance = -1;

void PushShape(QmTest::ScriptAssembler& code)
{
    code.Int(0).String("qm_shape").Command(ProgramScript::GetObjectByTag, 2);
}

// Prints the name, then GetAppearanceType(the creature).
void PrintType(QmTest::ScriptAssembler& code, const char* name)
{
    code.String(std::string("qm-look ") + name).Command(ProgramScript::PrintToLog, 1);
    PushShape(code);
    code.Command(ProgramScript::GetAppearanceType, 1).Command(ProgramScript::IntToString, 1);
    code.Command(ProgramScript::PrintToLog, 1);
}

// SetAppearanceType(the creature, type, setBase). Arguments go on the stack last first.
void SetType(QmTest::ScriptAssembler& code, int32_t type, int32_t setBase)
{
    code.Int(setBase).Int(type);
    PushShape(code);
    code.Command(ProgramScript::SetAppearanceType, 3);
}

std::string AppearanceModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    ProgramScript::MakeCreatureBesideHero(code, "c_qmshape", "qm_shape");
    PrintType(code, "template");
    SetType(code, 7, 0);
    PrintType(code, "changed");
    SetType(code, BaseAppearance, 0);
    PrintType(code, "base");
    SetType(code, 9, 1);
    SetType(code, BaseAppearance, 0);
    PrintType(code, "new-base");
    // A last line of its own: the log may be read while the one before is half written.
    code.String("qm-look done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

std::string ShapeTemplate()
{
    Gff32Test::Builder creature;
    creature.String(0, "Tag", "qm_shape");
    const uint32_t look = creature.StructField(0, "Appearance Data", 0);
    creature.Word(look, "Appearance_Type", GFF32::TypeINT, 5);
    creature.Word(look, "Gender", GFF32::TypeBYTE, 1);
    return ProgramScript::TemplateFile(creature, "UTC ");
}

std::string Look(const std::vector<std::string>& lines, const std::string& name)
{
    return ProgramRun::LoggedValue(lines, "qm-look " + name);
}

TEST(AppearanceChangeProgram, AScriptChangesACreaturesTypeAndReturnsItToTheBase)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", AppearanceModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/c_qmshape.utc", ShapeTemplate()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-look done")) << "the script did not reach its end";
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_EQ(Look(lines, "template"), "5");
    EXPECT_EQ(Look(lines, "changed"), "7");
    EXPECT_EQ(Look(lines, "base"), "5") << "the template's type is the creature's base";
    EXPECT_EQ(Look(lines, "new-base"), "9");
}
}
