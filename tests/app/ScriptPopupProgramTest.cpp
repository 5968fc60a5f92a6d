// A script's popup in the running program: the module's arrival script raises row 5 of the
// module's popup table (rules table 207), whose box reaches the one dialog flow and the popup
// layer. The campaign's popup movie answers at once with the first button, as a player would, and
// the answer comes back to the module's event script as event 76 with the row and the button.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tools/fixtures/InterfaceMovieWriter.h"
#include "tests/resources/rules/GdaTestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace ScriptPopupProgramTestLocal
{
constexpr int16_t ShowPopup = 323;
constexpr int32_t PopupAnswerEvent = 76;
constexpr int32_t PopupRow = 5;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Row 5: one button labelled with talk-table string 1; the other three cells 0 (no button).
bool WritePopupTable(const ProgramRun& run)
{
    using namespace GdaTest;
    Table master;
    master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    master.rows = {{I(207), S(u"qm_popups")}};
    Table popups;
    popups.columns = {{H(u"ID"), Kind::Int},        {0x335F4422u, Kind::Int}, {0x187217E1u, Kind::Int},
                      {0x016926A0u, Kind::Int},     {0x4E28B067u, Kind::Int}};
    popups.rows = {{I(PopupRow), I(1), I(0), I(0), I(0)}};
    return run.WriteModuleFile("data/m2da_qmpopups.gda", Bytes(Write(master))) &&
           run.WriteModuleFile("data/qm_popups.gda", Bytes(Write(popups)));
}

std::string PopupScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "answer");
    // ShowPopup(text 0, row 5, the module): arguments go on last first.
    code.Command(ProgramScript::GetModule, 0).Int(PopupRow).Int(0).Command(ShowPopup, 3);
    code.String("qm-popup raised").Command(ProgramScript::PrintToLog, 1);
    code.Return();
    code.Label("answer");
    ProgramScript::OnEvent(code, PopupAnswerEvent, "end");
    ProgramScript::LogEventInteger(code, "qm-popup row", 0);
    ProgramScript::LogEventInteger(code, "qm-popup button", 1);
    code.String("qm-popup done").Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The campaign's popup movie, answering every box it is asked to show with the first button of
// row 5, and no object.
bool WriteAnsweringPopupMovie(const ProgramRun& run)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.script = "on PopupLayer.ShowDialogBoxFromGame command SendMessage GUIPopupLayer.ScriptDialogResult 5 1 0\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/PopupLayer.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

TEST(ScriptPopupProgram, AScriptsPopupIsShownOnThePopupLayerAndItsAnswerReachesTheModule)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WritePopupTable(run));
    ASSERT_TRUE(WriteAnsweringPopupMovie(run));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", PopupScript()));
    ASSERT_TRUE(run.EnableScriptLog());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-popup done")) << "the answer did not reach the module";
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-popup row"), "5");
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-popup button"), "1");
    const std::vector<std::string> trace = run.TraceLines();
    const auto boxes = std::count_if(trace.begin(), trace.end(),
                                     [](const std::string& line) { return line.find("dialog box") != std::string::npos; });
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find("PopupLayer.ShowDialogBoxFromGame") != std::string::npos;
    }));
}
}
