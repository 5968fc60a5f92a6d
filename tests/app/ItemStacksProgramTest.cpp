// Items a module script gives the hero in the running program: two creations of one stackable
// template end in one stack, the second creation answering with that stack; the hero's count by
// tag and a removal by tag read back through the script; then the hero's items are replaced by
// those a creature template's item list names. Each answer is printed to the log on the
// line after its name ("qm-items NAME").

#include "ProgramRun.h"

#include "tests/support/Gff32TestFiles.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace
{
std::string ItemScript()
{
    QmTest::ScriptAssembler code;
    const auto label = [&](const char* name) {
        code.String(std::string("qm-items ") + name).Command(ProgramScript::PrintToLog, 1);
    };
    const auto printInt = [&] { code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1); };
    // CreateItemOnObject("i_qmarrow", GetHero(), 3, "", 0): arguments go on last first.
    const auto create = [&] {
        code.Int(0).String("").Int(3).Command(ProgramScript::GetHero, 0);
        code.String("i_qmarrow", ScriptCode::TypeResource).Command(ProgramScript::CreateItemOnObject, 5);
    };
    const auto count = [&] {
        code.String("qm_arrow").Command(ProgramScript::GetHero, 0).Command(ProgramScript::CountItemsByTag, 2);
        printInt();
    };

    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    create();
    code.MoveStackTop(-4);
    label("second-stack");
    create();
    code.Command(ProgramScript::GetItemStackSize, 1);
    printInt();
    label("count");
    count();
    // RemoveItemsByTag(GetHero(), "qm_arrow", 4).
    code.Int(4).String("qm_arrow").Command(ProgramScript::GetHero, 0).Command(ProgramScript::RemoveItemsByTag, 3);
    label("count-after-removal");
    count();
    // LoadItemsFromTemplate(GetHero(), "qm_pack", TRUE).
    code.Int(1).String("qm_pack").Command(ProgramScript::GetHero, 0).Command(ProgramScript::LoadItemsFromTemplate, 3);
    label("count-from-template");
    count();
    code.Label("end").Return();
    return code.File();
}

std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A creature template whose item list holds two entries of arrows, 4 and 3, which join one stack.
std::string PackTemplate()
{
    Gff32Test::Builder pack;
    std::vector<uint32_t> entries;
    for (const uint32_t stack : {4u, 3u})
    {
        entries.push_back(pack.AddStruct(0));
        pack.ResRef(entries.back(), "TemplateResRef", "i_qmarrow");
        pack.Word(entries.back(), "StackSize", GFF32::TypeINT, stack);
    }
    pack.List(0, "ItemList", entries);
    return AsString(pack.Write("UTC "));
}

bool WriteItemModule(const ProgramRun& run)
{
    Gff32Test::Builder arrow;
    arrow.Word(0, "BaseItem", GFF32::TypeINT, 20);
    arrow.String(0, "Tag", "qm_arrow");
    arrow.Word(0, "StackSize", GFF32::TypeINT, 1);
    // Base item 20 (arrows) stacks to 20; not 17, the coins, which the hero's party inventory
    // turns into money.
    return run.WriteFixture() && run.WriteBaseItemStackSizes("qmitems", "qmbaseitems", {{20, 20}}) &&
           run.WriteModuleFile("data/i_qmarrow.uti", AsString(arrow.Write("UTI "))) &&
           run.WriteModuleFile("data/qm_pack.utc", PackTemplate()) &&
           run.WriteModuleFile("data/testmod_events.ncs", ItemScript()) && run.EnableScriptLog();
}
}

TEST(ItemStacksProgram, AScriptsItemsOfOneKindShareAStack)
{
    ProgramRun run;
    ASSERT_TRUE(WriteItemModule(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-items count-from-template"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    // Each value is on the line after its label.
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-items second-stack"), "6");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-items count"), "6");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-items count-after-removal"), "2");
    // The two arrows left went with the old items; the template's seven came in one stack.
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-items count-from-template"), "7");
}
