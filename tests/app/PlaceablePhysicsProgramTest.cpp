// A placeable whose model carries a physics asset takes part in the area's physics in the
// running program: a module script sets the fixture's crate (appearance 2, whose ".phy" gives a
// solid box and a taller touch box) down where the hero stands, and the physics layer makes the
// crate's bodies from the asset. The crate's event script logs its contact event (16) and has the
// hero log "qm-phy later" a second after it.

#include "ProgramRun.h"

#include "tests/support/Gff32TestFiles.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace PlaceablePhysicsProgramTestLocal
{
constexpr int32_t PlaceableTypeMask = 1 << 9;
constexpr int32_t CrateAppearance = 2;
constexpr int32_t ContactEvent = 16;
constexpr int32_t LaterEvent = 1901;

// On the party's arrival the crate is made at the hero's location; a second of game time after
// the crate's contact the hero's "qm-phy later" closes the run.
std::string CrateModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, LaterEvent, "arrival");
    code.String("qm-phy later").Command(ProgramScript::PrintToLog, 1);
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // CreateObject(placeable, "qm_crate", GetLocation(hero), tag, active), its result dropped.
    code.Int(1).String("qm_crate").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("qm_crate", ScriptCode::TypeResource).Int(PlaceableTypeMask).Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    code.String("qm-phy crate made").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The crate's own events: its contact is logged, and the hero hears of it a second later.
std::string CrateEventScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ContactEvent, "end");
    code.String("qm-phy contact").Command(ProgramScript::PrintToLog, 1);
    // DelayEvent(1.0, GetHero(), Event(LaterEvent), "testmod_events").
    code.String("testmod_events").Int(LaterEvent).Command(ProgramScript::Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(1.0f).Command(ProgramScript::DelayEvent, 4);
    code.Label("end").Return();
    return code.File();
}

bool WriteCrateModule(const ProgramRun& run)
{
    Gff32Test::Builder crate;
    crate.String(0, "Tag", "qm_crate");
    crate.Word(0, "Appearance", GFF32::TypeDWORD, CrateAppearance);
    crate.ResRef(0, "EventScript", "p_crate");
    return run.WriteFixture() && run.WriteModuleFile("data/qm_crate.utp", ProgramScript::TemplateFile(crate, "UTP ")) &&
           run.WriteModuleFile("data/p_crate.ncs", CrateEventScript()) &&
           run.WriteModuleFile("data/testmod_events.ncs", CrateModuleScript()) && run.EnableScriptLog();
}
}

TEST(PlaceablePhysicsProgram, AScriptMadeCrateGetsTheBodiesOfItsModelsPhysicsAsset)
{
    using namespace PlaceablePhysicsProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(WriteCrateModule(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool made = run.WaitForTrace("physx: actor created: qm_crate_0.root");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_TRUE(made) << "the crate's model got no body from its asset";
    EXPECT_EQ(run.LogLinesWith("qm-phy crate made").size(), 1u);
    // A static body of two boxes stands as one actor for each box.
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "physx: actor created: qm_crate_0.root with 1 shapes, static"), 2);
    if (::testing::Test::HasFailure())
        for (const std::string& line : trace)
            if (line.rfind("physx: ", 0) == 0)
                std::printf("%s\n", line.c_str());
}
