// A placeable that a module script makes from its "utp" template in the running program carries
// the template's values: the script reads its lock difficulty and its state back. Each answer is
// printed to the log on the line after its name ("qm-plc NAME").

#include "ProgramRun.h"

#include "tests/support/Gff32TestFiles.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace PlaceablesProgramTestLocal
{
constexpr int32_t PlaceableTypeMask = 1 << 9;
constexpr int16_t GetPlaceablePickLockLevel = 157;
constexpr int16_t GetPlaceableState = 286;

std::string PlaceableScript()
{
    QmTest::ScriptAssembler code;
    const auto label = [&](const char* name) { code.String(std::string("qm-plc ") + name).Command(ProgramScript::PrintToLog, 1); };
    const auto printInt = [&] { code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1); };
    const auto chest = [&] { code.Int(0).String("qm_chest").Command(ProgramScript::GetObjectByTag, 2); };

    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // CreateObject(placeable, "qm_chest", GetLocation(hero), tag, active), its result dropped.
    code.Int(1).String("qm_chest").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("qm_chest", ScriptCode::TypeResource).Int(PlaceableTypeMask).Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    label("pick-lock");
    chest();
    code.Command(GetPlaceablePickLockLevel, 1);
    printInt();
    label("state");
    chest();
    code.Command(GetPlaceableState, 1);
    printInt();
    code.Label("end").Return();
    return code.File();
}

bool WritePlaceableModule(const ProgramRun& run)
{
    Gff32Test::Builder chest;
    chest.String(0, "Tag", "qm_chest");
    chest.Word(0, "PickLock", GFF32::TypeINT, 35);
    chest.Word(0, "InitialState", GFF32::TypeINT, 2);
    chest.Word(0, "Health", GFF32::TypeSHORT, 20);
    return run.WriteFixture() && run.WriteModuleFile("data/qm_chest.utp", ProgramScript::TemplateFile(chest, "UTP ")) &&
           run.WriteModuleFile("data/testmod_events.ncs", PlaceableScript()) && run.EnableScriptLog();
}
}

TEST(PlaceablesProgram, AScriptMadePlaceableCarriesItsTemplatesValues)
{
    using namespace PlaceablesProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(WritePlaceableModule(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-plc state");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-plc pick-lock"), "35");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-plc state"), "2");
}
