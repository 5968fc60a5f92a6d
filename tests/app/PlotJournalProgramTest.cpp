// Plot flags and the quest journal in the running program: the test module holds two plot files;
// its start script sets a quest's first flag on the hero's party and names the other plot the
// story plot before setting its flag. The flag reads back at once, the quit's automatic save holds
// the party's plot flags ("PLMR"), the journal's quest entry ("JRNL") and the story text in its
// summary, and a game resumed from that save keeps all three into its own next save.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/PlotFileWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace PlotJournalProgramTestLocal
{
namespace
{
namespace fs = std::filesystem;

constexpr int16_t GetPartyPlotFlag = 660;
constexpr int16_t SetPartyPlotFlag = 661;
constexpr int16_t SetStoryPlot = 750;
constexpr int16_t LogStoryEvent = 837;

std::string PlotFile(const std::string& name, const std::string& guid, int32_t type, const std::string& title,
                     const std::string& text)
{
    Fixtures::PlotEntry plot;
    plot.name = name;
    plot.guid = guid;
    plot.type = type;
    plot.title = title;
    Fixtures::PlotFlagEntry flag;
    flag.index = 0;
    flag.name = "STARTED";
    flag.text = text;
    plot.flags = {flag};
    const std::vector<uint8_t> bytes = Fixtures::WritePlotFile({plot});
    return std::string(bytes.begin(), bytes.end());
}

std::string PlotScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    // SetPartyPlotFlag(GetHero(), plot, 0, TRUE): arguments go on last first.
    code.Int(1).Int(0).String("qm_quest").Command(ProgramScript::GetHero, 0).Command(SetPartyPlotFlag, 4);
    code.String("qm_story").Command(SetStoryPlot, 1);
    code.Int(1).Int(0).String("qm_story").Command(ProgramScript::GetHero, 0).Command(SetPartyPlotFlag, 4);
    code.Int(4242).Command(LogStoryEvent, 1);
    code.String("qm-plot flag").Command(ProgramScript::PrintToLog, 1);
    code.Int(0).String("G-QM-QUEST").Command(ProgramScript::GetHero, 0).Command(GetPartyPlotFlag, 3);
    code.Command(ProgramScript::IntToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// Runs the program until the quit's automatic save of kind `work` has finished.
void RunAndQuit(ProgramRun& run, const std::vector<std::string>& arguments, const char* work, size_t count)
{
    const pid_t pid = run.Start(arguments);
    ASSERT_GT(pid, 0);
    if (count == 1)
    {
        EXPECT_TRUE(run.WaitForLogLines("qm-plot flag", 1));
    }
    EXPECT_TRUE(run.WaitForLogLines(std::string("Loading: work of kind ") + work + " finished", 1));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}

void ExpectPlotAndQuestIn(const fs::path& slot)
{
    const std::string save = ProgramRun::PrintGff((slot / "savegame.das").string());
    // The tool shows the party's "PLMR" (16400) and the module's "JRNL" (16504).
    EXPECT_NE(save.find("\"16400\":{\"16401\":["), std::string::npos);
    EXPECT_NE(save.find("\"16504\":{\"16505\":["), std::string::npos);
    EXPECT_NE(save.find("\"G-QM-QUEST\""), std::string::npos) << "the party's plot flags are saved";
    EXPECT_NE(save.find("\"qm_quest\""), std::string::npos) << "the journal's quest entry is saved";
    EXPECT_NE(save.find("Theprogram'squestbegins"), std::string::npos) << save.substr(0, 3000);
    // The script's story event is in the save's story record ("SSF1", 16008).
    EXPECT_NE(save.find("\"16008\":{\"16970\":[{\"16971\":4242,"), std::string::npos)
        << save.substr(std::min(save.size(), save.find("\"16008\"")), 200);
    const std::string metadata = ProgramRun::PrintGff((slot / "savegame.das.met").string());
    EXPECT_NE(metadata.find("\"16511\":\"Thetalesofar\""), std::string::npos) << metadata;
}
}

TEST(PlotJournalProgram, AScriptsPlotFlagAndStoryEventReadBackFillTheJournalAndOutliveASaveAndLoad)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/qm_quest.plo", PlotFile("qm_quest", "G-QM-QUEST", 1, "Program Quest",
                                                                  "The program's quest begins")));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_story.plo", PlotFile("qm_story", "G-QM-STORY", 2, "Story", "The tale so far")));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", PlotScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    RunAndQuit(run, {"-autologin=testmod"}, "8", 1);
    EXPECT_EQ(ProgramRun::LoggedValue(run.LogLines(), "qm-plot flag"), "1") << "the flag set by the script reads back";
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
    ExpectPlotAndQuestIn(saves / "AutoSave_1");

    // The resumed game sets no flag: what its own save holds came back with the load.
    RunAndQuit(run, {"-autoload"}, "2", 2);
    ExpectPlotAndQuestIn(saves / "AutoSave_2");
}
}
