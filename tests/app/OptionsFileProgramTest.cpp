#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string OptionsPath(ProgramRun& run)
{
    return run.WritableFolder() + "/Settings/Quellmoor.ini";
}

// The file is steady once the main menu has been entered: entering it clears FirstRun and saves.
// The program announces nothing a test can wait on there, so the file itself is watched.
bool WaitForMainMenuSave(ProgramRun& run)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ProgramRun::ReadFile(OptionsPath(run)).find("FirstRun=0\r\n") == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void RunUntilMainMenu(ProgramRun& run)
{
    // The size named: the run then starts without an options file, and the file read is the one
    // the game writes on its own first run.
    const pid_t pid = run.Start({"-width=320", "-height=240"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace(ProgramRun::MainWindowShown));
    ASSERT_TRUE(WaitForMainMenuSave(run));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
}

TEST(OptionsFileProgram, AFirstRunWritesEveryKeyInOrderAndASecondRunChangesNothing)
{
    ProgramRun run;
    RunUntilMainMenu(run);
    const std::string path = OptionsPath(run);
    const std::string first = ProgramRun::ReadFile(path);
    ASSERT_FALSE(first.empty());

    std::vector<std::string> sections;
    std::vector<std::string> keys;
    for (const std::string& line : Lines(first))
    {
        if (line.empty())
            continue;
        if (line.front() == '[')
            sections.push_back(line);
        else
            keys.push_back(line.substr(0, line.find('=')));
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"[GameOptions]", "[OnlineOptions]", "[ControlOptions]",
                                                  "[AudioOptions]", "[VideoOptions]", "[Movies]"}));
    ASSERT_EQ(keys.size(), 80u);
    EXPECT_EQ(keys.front(), "IniVersion");
    EXPECT_EQ(keys[20], "CarvelOnlineLoginAuthenticationToken");
    EXPECT_EQ(keys.back(), "9");
    EXPECT_NE(first.find("Locale=(UNASSIGNED)\r\n"), std::string::npos);
    EXPECT_NE(first.find("CarvelOnlineLoginAuthenticationToken=(UNASSIGNED)\r\n"), std::string::npos);
    EXPECT_NE(first.find("Gamma=0.5\r\n"), std::string::npos);

    RunUntilMainMenu(run);
    EXPECT_EQ(ProgramRun::ReadFile(path), first);
}

// Options files that once hid their token diagnostics: the program started on each writes the
// diagnostic into its log, and neither the log nor the options file it saves on the quit holds
// the stored token text afterwards (a clear token goes, a damaged sealed one reads as empty).
TEST(OptionsFileProgram, AClearOrDamagedLoginTokenIsReportedInTheLogAndNeverWrittenInClear)
{
    struct Case
    {
        const char* file;
        const char* diagnostic;
    };
    const Case cases[] = {
        {"options_token_300_clear.ini", "The login token of the options file is too long to read; it is removed from the file at the next save"},
        {"options_token_tampered.ini", "The login token of the options file cannot be unprotected; it reads as empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ProgramRun run;
        ASSERT_TRUE(run.WriteFixture());
        const std::string repro = ProgramRun::ReadFile(std::string(QM_SOURCE_DIR) + "/fuzz/corpus/IniFile/" + c.file);
        const size_t key = repro.find("CarvelOnlineLoginAuthenticationToken=");
        ASSERT_NE(key, std::string::npos);
        const size_t valueAt = key + std::string("CarvelOnlineLoginAuthenticationToken=").size();
        const std::string stored = repro.substr(valueAt, repro.find('\r', valueAt) - valueAt);
        ASSERT_FALSE(stored.empty());
        std::filesystem::create_directories(run.WritableFolder() + "/Settings");
        {
            std::ofstream out(OptionsPath(run), std::ios::binary);
            out << repro;
        }

        // A new game and its quit: the exit save records the last played game, which saves the
        // options file.
        const pid_t pid = run.Start({"-autologin=testmod"});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
        EXPECT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(run.Wait(pid), 0);

        EXPECT_EQ(run.LogLinesWith(c.diagnostic).size(), 1u);
        EXPECT_TRUE(run.LogLinesWith(stored.substr(0, 40)).empty()) << "the log never holds the stored token";
        const std::string saved = ProgramRun::ReadFile(OptionsPath(run));
        EXPECT_NE(saved.find("AutoSave_1\\savegame.das\r\n"), std::string::npos) << "the options file was saved";
        if (std::string(c.file).find("clear") != std::string::npos)
        {
            EXPECT_EQ(saved.find(stored), std::string::npos) << "the clear token is gone from the file";
        }
        EXPECT_EQ(saved.find("CarvelOnlineLoginAuthenticationToken=X"), std::string::npos);
    }
}
