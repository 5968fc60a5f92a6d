// Quitting the running game saves it: the program started on the fixture module and ended with
// SIGTERM leaves an automatic save of the new hero, which "-autoload" resumes; the next quit
// writes the next automatic slot.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

size_t CountLogLines(const ProgramRun& run, const std::string& text)
{
    return run.LogLinesWith(text).size();
}

// Runs the program until the loading work of `kind` has finished `count` times in the log, then
// quits it as a user would.
void RunAndQuit(ProgramRun& run, const std::vector<std::string>& arguments, int kind, size_t count)
{
    const pid_t pid = run.Start(arguments);
    ASSERT_GT(pid, 0);
    const std::string finished = "Loading: work of kind " + std::to_string(kind) + " finished";
    EXPECT_TRUE(run.WaitForLogLines(finished, count)) << finished;
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}
}

TEST(SaveLoadProgram, QuittingARunningGameSavesItAndAutoloadResumesThatSave)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
    const std::string options = run.WritableFolder() + "/Settings/Quellmoor.ini";

    RunAndQuit(run, {"-autologin=testmod"}, 8, 1);
    EXPECT_TRUE(fs::exists(saves / "AutoSave_1" / "savegame.das"));
    EXPECT_TRUE(fs::exists(saves / "AutoSave_1" / "savegame.das.met"));
    EXPECT_NE(ProgramRun::ReadFile(options).find("AutoSave_1\\savegame.das\r\n"), std::string::npos)
        << "LastPlayedGame names the save";
    EXPECT_EQ(CountLogLines(run, "Loading: work of kind 3 finished"), 1u);

    RunAndQuit(run, {"-autoload"}, 2, 1);
    EXPECT_EQ(CountLogLines(run, "Loading: work of kind 3 finished"), 2u);
    EXPECT_TRUE(fs::exists(saves / "AutoSave_2" / "savegame.das")) << "the next quit writes the next automatic slot";
    EXPECT_NE(ProgramRun::ReadFile(options).find("AutoSave_2\\savegame.das\r\n"), std::string::npos);
}

TEST(SaveLoadProgram, AFailedExitSaveAndACutSaveSayWhatHappenedAndLoseNoEarlierSave)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
    RunAndQuit(run, {"-autologin=testmod"}, 8, 1);
    const fs::path first = saves / "AutoSave_1" / "savegame.das";
    ASSERT_TRUE(fs::exists(first));
    const std::string firstBytes = ProgramRun::ReadFile(first.string());

    // The exit save's file cannot be written: the quit says the save failed, the new slot folder
    // goes again and the earlier save stays as it was.
    {
        const pid_t pid = run.Start({"-autoload"}, {"QM_FILE_WRITE_FAIL=savegame.das"});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 2 finished"));
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);
    }
    EXPECT_EQ(CountLogLines(run, "Saving failed: the save files could not be written"), 1u);
    EXPECT_EQ(CountLogLines(run, "SaveBeforeExit: the save failed after"), 1u);
    EXPECT_EQ(CountLogLines(run, "SaveBeforeExit: the save finished"), 1u) << "only the first quit's save finished";
    EXPECT_FALSE(fs::exists(saves / "AutoSave_2")) << "no empty slot folder is left";
    EXPECT_EQ(ProgramRun::ReadFile(first.string()), firstBytes);

    // The save cut short inside its first struct: it is reported as damaged, not as written by
    // another build, and stays where it is.
    const std::string header = firstBytes.substr(0, 28);
    const uint32_t dataOffset = static_cast<uint8_t>(header[24]) | static_cast<uint8_t>(header[25]) << 8 |
                                static_cast<uint8_t>(header[26]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(header[27])) << 24;
    ASSERT_LT(dataOffset + 8u, firstBytes.size());
    fs::resize_file(first, dataOffset + 8u);
    {
        const pid_t pid = run.Start({"-autoload"});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(run.WaitForLogLines("is damaged: it is cut short before the end of its version record"));
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);
    }
    EXPECT_EQ(CountLogLines(run, "was written by a build this one cannot read"), 0u);
    EXPECT_TRUE(fs::exists(first));
}

// The options file cannot be written when the exit save records itself as the last played game:
// the log says so, and the next "-autoload" resumes that newer save rather than the older one the
// options file still names.
TEST(SaveLoadProgram, AnExitSaveWhoseRecordCannotBeWrittenIsStillTheOneResumed)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";
    const std::string options = run.WritableFolder() + "/Settings/Quellmoor.ini";
    RunAndQuit(run, {"-autologin=testmod"}, 8, 1);
    ASSERT_TRUE(fs::exists(saves / "AutoSave_1" / "savegame.das"));

    {
        const pid_t pid = run.Start({"-autoload"}, {"QM_FILE_WRITE_FAIL=Quellmoor.ini"});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 2 finished"));
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);
    }
    ASSERT_TRUE(fs::exists(saves / "AutoSave_2" / "savegame.das")) << "the save itself was written";
    const std::vector<std::string> failed = run.LogLinesWith("could not be written to the options file");
    EXPECT_EQ(std::count_if(failed.begin(), failed.end(),
                            [](const std::string& line) { return line.find("AutoSave_2") != std::string::npos; }),
              1);
    EXPECT_NE(ProgramRun::ReadFile(options).find("AutoSave_1\\savegame.das\r\n"), std::string::npos)
        << "the options file still names the older save";

    RunAndQuit(run, {"-autoload"}, 2, 2);
    const std::vector<std::string> resumed = run.LogLinesWith("is newer than the record of the last played game");
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_NE(resumed.front().find("AutoSave_2"), std::string::npos) << resumed.front();
    EXPECT_TRUE(fs::exists(saves / "AutoSave_3" / "savegame.das"));
}

// A save whose module is gone: the box that says so goes through the one dialog flow onto the
// popup layer, whose movie the start menu shows it with. Its text and label come from the
// talk table, and the log names the module.
TEST(SaveLoadProgram, ASaveOfAModuleThatIsGoneSaysSoInADialogBoxOnThePopupLayer)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    RunAndQuit(run, {"-autologin=testmod"}, 8, 1);
    std::error_code error;
    fs::remove_all(fs::path(run.ProgramFolder()) / "modules" / "testmod", error);
    ASSERT_FALSE(error);

    const pid_t pid = run.Start({"-autoload"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("dialog box"));
    EXPECT_TRUE(run.WaitForTrace("PopupLayer.ShowDialogBoxFromGame"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(CountLogLines(run, "Modules: no campaign file for the module \"testmod\""), 1u);
    const std::vector<std::string> trace = run.TraceLines();
    const auto boxes = std::count_if(trace.begin(), trace.end(),
                                     [](const std::string& line) { return line.find("dialog box") != std::string::npos; });
    EXPECT_EQ(boxes, 1);
    const auto box = std::find_if(trace.begin(), trace.end(),
                                  [](const std::string& line) { return line.find("dialog box") != std::string::npos; });
    ASSERT_NE(box, trace.end());
    EXPECT_NE(box->find("The module testmod cannot be found. [OK]"), std::string::npos)
        << "the text with the module's name and the button's label: " << *box;
    const auto popup = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find("movie loaded") != std::string::npos && line.find("PopupLayer.") != std::string::npos;
    });
    EXPECT_NE(popup, trace.end()) << "the popup layer's movie is loaded";

}

// The save tests' heroes hold saves made by hand to be refused. "-autoload" with nothing played
// yet takes the newest of them, which is one of those: the log names it and says why it is
// refused, and the program goes on to a clean end.
TEST(SaveLoadProgram, AutoloadOfADamagedSaveRefusesItAndEndsCleanly)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteSaveTestFolders());
    const pid_t pid = run.Start({"-autoload"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Characters\\Alda\\Saves\\Slot_"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> refused = run.LogLinesWith("Characters\\Alda\\Saves\\Slot_");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused.front().rfind("Error\tLoad: ", 0), 0u) << refused.front();
    EXPECT_TRUE(run.LogLinesWith("Loading: work of kind 2 finished").empty()) << "nothing was loaded";
}
