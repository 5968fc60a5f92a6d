#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kMainWindowShown = "window shown: Quellmoor \"Quellmoor\"";

void RunUntilShown(ProgramRun& run)
{
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace(kMainWindowShown));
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
    RunUntilShown(run);
    const std::string path = run.WritableFolder() + "/Settings/Quellmoor.ini";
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

    RunUntilShown(run);
    EXPECT_EQ(ProgramRun::ReadFile(path), first);
}
