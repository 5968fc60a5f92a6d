// The game GUI system's script-driven handlers in the running program: the module script lights
// interface element 5 the way the tutorials do, makes a container placeable beside the hero and
// opens the inventory on it. The trace shows the highlight, the container the inventory opens on
// and the inventory's movie loaded. The inventory is a book: the blur behind it comes up.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tools/fixtures/FrameBufferEffectWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace InterfaceHandlersProgramTestLocal
{
constexpr int16_t OpenInventory = 410;
constexpr int16_t HighlightGUIElement = 848;
constexpr int32_t PlaceableTypeMask = 1 << 9;
// The core's body bag: a placeable with an inventory.
constexpr const char* BagTag = "gen_ip_bodybag";

std::string InterfaceScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    // HighlightGUIElement(5): no second argument, so the entry's argument is 0.
    code.Int(5).Command(HighlightGUIElement, 1);
    // CreateObject(placeable, "gen_ip_bodybag", GetLocation(hero), tag, active), its result dropped.
    code.Int(1).String(BagTag).Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String(BagTag, ScriptCode::TypeResource).Int(PlaceableTypeMask).Command(ProgramScript::CreateObject, 5);
    code.MoveStackTop(-4);
    // OpenInventory(bag, hero, 1): the player may add items to it.
    code.Int(1).Command(ProgramScript::GetHero, 0);
    code.Int(0).String(BagTag).Command(ProgramScript::GetObjectByTag, 2);
    code.Command(OpenInventory, 3);
    code.String("qm-gui done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

bool Traced(const std::vector<std::string>& trace, const std::string& a, const std::string& b = std::string())
{
    return std::any_of(trace.begin(), trace.end(), [&](const std::string& line) {
        return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
    });
}
}

TEST(InterfaceHandlersProgram, AScriptLightsAnElementAndOpensTheInventoryOnAContainer)
{
    using namespace InterfaceHandlersProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_events.ncs", InterfaceScript()) &&
                run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("interface highlight"));
    EXPECT_TRUE(run.WaitForTrace("inventory container"));
    EXPECT_TRUE(run.WaitForTrace("inventory."));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_TRUE(Traced(trace, "interface highlight", "5 on 0"));
    EXPECT_TRUE(Traced(trace, "inventory container", "can add"));
    EXPECT_TRUE(Traced(trace, "movie loaded", "inventory.")) << "the inventory's movie is loaded";
    EXPECT_EQ(run.LogLinesWith("qm-gui done").size(), 1u);
}

// The blur behind the book, made to write its target as a file while it is on: it comes up once
// the inventory, a book, is open.
TEST(InterfaceHandlersProgram, TheInventorysBookRaisesTheBlurBehindIt)
{
    using namespace InterfaceHandlersProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_events.ncs", InterfaceScript()));
    Fixtures::FrameBufferEffectXml blur{"qm_blurdesaturate", {{"layer", "50"}}, {}, {}};
    blur.Resource("target", {{"id", "T"}, {"width", "16"}, {"height", "16"}, {"format", "a8r8g8b8"}})
        .Resource("float", {{"id", "Time"}, {"value", "0"}})
        .Resource("float", {{"id", "FadeOutStart"}, {"value", "0"}})
        .Resource("float", {{"id", "FadeDirection"}, {"value", "0"}})
        .Stage("blur", "beginframe", "dump", "", {"Time = 0.8", "dump T book_blur.dds"});
    {
        std::ofstream file(run.ProgramFolder() + "/packages/core/data/qm_blurdesaturate.ffx.xml",
                           std::ios::binary | std::ios::trunc);
        file << Fixtures::FrameBufferEffectDocument({blur});
        ASSERT_TRUE(file);
    }
    const std::string dump = run.WritableFolder() + "/Logs/book_blur.dds";
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("inventory container"));
    EXPECT_TRUE(ProgramRun::WaitForFileText(dump, "DDS ")) << "the blur behind the book is off";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}
