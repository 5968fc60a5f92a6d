// The faction groups in the running program: the test module's description lists groups 20 and
// 21 as hostile, so two creatures a module script makes in those groups are hostile at once; a
// hostility the script sets (groups 7 and 8) is kept by the automatic save of the quit and is
// there again when "-autoload" resumes that save, before any script runs. Threat the script puts
// on one creature for the other reads back from the creature's combat state. Each answer is printed
// to the log on the line after its name ("qm-faction NAME").

#include "ProgramRun.h"

#include "tests/support/Gff32TestFiles.h"
#include "ProgramScripts.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace
{
constexpr int32_t FactionCreatureTypeMask = 1 << 5;

std::string FactionScript()
{
    QmTest::ScriptAssembler code;
    const auto label = [&](const char* name) {
        code.String(std::string("qm-faction ") + name).Command(ProgramScript::PrintToLog, 1);
    };
    const auto printInt = [&] { code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1); };
    const auto byTag = [&](const char* tag) { code.Int(0).String(tag).Command(ProgramScript::GetObjectByTag, 2); };
    // GetGroupHostility(a, b): arguments go on last first.
    const auto groupHostility = [&](int32_t a, int32_t b) {
        code.Int(b).Int(a).Command(ProgramScript::GetGroupHostility, 2);
        printInt();
    };
    const auto make = [&](const char* tag) {
        code.Int(1).String(tag).Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
        code.String("c_factionfoe", ScriptCode::TypeResource).Int(FactionCreatureTypeMask).Command(ProgramScript::CreateObject, 5);
        code.MoveStackTop(-4);
    };

    // Inside the loading step, once the module's groups and any saved ones are in.
    ProgramScript::OnEvent(code, ProgramScript::ModulePreLoadEvent, "start");
    label("preload-20-21");
    groupHostility(20, 21);
    label("preload-7-8");
    groupHostility(7, 8);
    code.Jump("end");

    code.Label("start");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    make("qm_fac_a");
    make("qm_fac_b");
    // The template puts both in group 20; the second moves to group 21.
    code.Int(21);
    byTag("qm_fac_b");
    code.Command(ProgramScript::SetGroupId, 2);
    label("creatures-hostile");
    byTag("qm_fac_b");
    byTag("qm_fac_a");
    code.Command(ProgramScript::IsHostile, 2);
    printInt();
    // UpdateThreatTable(a, b, 5.0), then FloatToString(GetThreatValueByObjectId(a, b), 0, 1).
    code.Float(5.0f);
    byTag("qm_fac_b");
    byTag("qm_fac_a");
    code.Command(ProgramScript::UpdateThreatTable, 3);
    label("threat");
    code.Int(1).Int(0);
    byTag("qm_fac_b");
    byTag("qm_fac_a");
    code.Command(ProgramScript::GetThreatValueByObjectId, 2).Command(ProgramScript::FloatToString, 3);
    code.Command(ProgramScript::PrintToLog, 1);
    code.Int(1).Int(8).Int(7).Command(ProgramScript::SetGroupHostility, 3);
    label("set-7-8");
    groupHostility(8, 7);
    code.Label("end").Return();
    return code.File();
}

bool WriteFactionModule(const ProgramRun& run)
{
    Gff32Test::Builder foe;
    foe.String(0, "Tag", "factionfoe");
    foe.Word(0, "GroupId", GFF32::TypeDWORD, 20);
    const std::vector<uint8_t> bytes = foe.Write("UTC ");
    return run.WriteFixture() && run.WriteModuleFile("data/c_factionfoe.utc", std::string(bytes.begin(), bytes.end())) &&
           run.WriteModuleFile("data/testmod_events.ncs", FactionScript()) && run.EnableScriptLog();
}

// The log lines a run added, from `from` on, once the run has logged `last`.
std::vector<std::string> RunFactionProgramUntilLogged(ProgramRun& run, const std::vector<std::string>& arguments, size_t from,
                                        const std::string& last, size_t count)
{
    const pid_t pid = run.Start(arguments);
    EXPECT_GT(pid, 0);
    if (pid <= 0)
        return {};
    EXPECT_TRUE(run.WaitForLogLines("qm-faction " + last, count)) << last;
    // The automatic save of the quit is the one "-autoload" resumes.
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind " + std::string(count == 1 ? "8" : "2") + " finished", 1));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    std::vector<std::string> lines = run.LogLines();
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end());
}

std::string FactionValue(const std::vector<std::string>& lines, const std::string& name)
{
    return ProgramRun::LoggedValue(lines, "qm-faction " + name);
}
}

TEST(FactionGroupsProgram, TheModulesGroupsDecideAndAScriptsHostilityOutlivesASave)
{
    ProgramRun run;
    ASSERT_TRUE(WriteFactionModule(run));

    const std::vector<std::string> first = RunFactionProgramUntilLogged(run, {"-autologin=testmod"}, 0, "set-7-8", 1);
    EXPECT_EQ(FactionValue(first, "preload-20-21"), "1") << "the module description's groups are loaded";
    EXPECT_EQ(FactionValue(first, "preload-7-8"), "0");
    EXPECT_EQ(FactionValue(first, "creatures-hostile"), "1") << "creatures of groups 20 and 21";
    EXPECT_EQ(FactionValue(first, "set-7-8"), "1");
    EXPECT_EQ(FactionValue(first, "threat"), "5.0") << "a script's threat on a creature reads back";

    const std::vector<std::string> second = RunFactionProgramUntilLogged(run, {"-autoload"}, run.LogLines().size(), "preload-7-8", 2);
    EXPECT_EQ(FactionValue(second, "preload-7-8"), "1") << "the saved hostility is restored";
    EXPECT_EQ(FactionValue(second, "preload-20-21"), "1");
    EXPECT_EQ(FactionValue(second, "set-7-8"), "") << "a resumed save starts no module";
}
