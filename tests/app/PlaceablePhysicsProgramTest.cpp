// A placeable whose model carries a physics asset takes part in the area's physics in the
// running program: a module script sets the fixture's crate (appearance 2, whose ".phy" gives a
// solid box and a taller touch box) down where the hero stands, and the physics layer makes the
// crate's bodies from the asset. The hero's capsule, standing in the touch box, gives the crate its
// contact event (16), which the crate's event script logs; it has the hero log "qm-phy later" a
// second after it, by when a second contact would have been heard. ydtool prints the crate's asset
// as the reader walks it.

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

// On the module's start the hero gets its health (a creature without it counts as dead and stands
// in no physics); on the party's arrival the crate is made at the hero's location; a second of game
// time after the crate's contact the hero's "qm-phy later" closes the run.
std::string CrateModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "later");
    ProgramScript::GiveHeroHealth(code, 50.0f);
    code.Return();
    code.Label("later");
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

TEST(PlaceablePhysicsProgram, AScriptMadeCrateGetsItsAssetsBodiesAndTheHeroInItsTouchBoxGivesOneContact)
{
    using namespace PlaceablePhysicsProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(WriteCrateModule(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool made = run.WaitForTrace("physx: actor created: qm_crate_0.root");
    const bool later = run.WaitForLogLines("qm-phy later");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_TRUE(made) << "the crate's model got no body from its asset";
    EXPECT_EQ(run.LogLinesWith("qm-phy crate made").size(), 1u);
    EXPECT_TRUE(later) << "the crate heard no contact";
    EXPECT_EQ(run.LogLinesWith("qm-phy contact").size(), 1u) << "the hero standing in the touch box is one contact";
    // A static body of two boxes stands as one actor for each box.
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "physx: actor created: qm_crate_0.root with 1 shapes, static"), 2);
    if (::testing::Test::HasFailure())
        for (const std::string& line : trace)
            if (line.rfind("physx: ", 0) == 0)
                std::printf("%s\n", line.c_str());
}

// The tool's walk of the crate's asset: the body on "root" with its solid box and its touch box.
TEST(PlaceablePhysicsProgram, YdtoolPrintsTheCratesAssetAsTheReaderWalksIt)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const std::string walk = ProgramRun::RunYdtool("phy '" + run.ProgramFolder() + "/packages/core/data/qm_crate_0.phy'");
    ASSERT_FALSE(walk.empty()) << "ydtool did not run";
    // In the walk's order: the node, its static body, the solid box with the static-geometry bits
    // and the touch box with the placeables' bit.
    size_t at = 0;
    for (const char* call : {"BeginPHY(\"qm_crate_0\")", "BeginNode(\"root\")", "BeginCollisionObject()", "SetBodyType(2)",
                             "SetShapeName(\"box\")", "SetGroupMask(0x80002020)", "SetBoxDimensions(0.25,0.25,0.25)",
                             "SetShapeName(\"trigger\")", "SetGroupMask(0x80000004)", "SetBoxDimensions(0.75,0.75,1.5)",
                             "EndShape()"})
    {
        const size_t found = walk.find(std::string(call) + "\n", at);
        ASSERT_NE(found, std::string::npos) << call << " missing or out of order in:\n" << walk;
        at = found;
    }
}
