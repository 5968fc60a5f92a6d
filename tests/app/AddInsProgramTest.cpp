// The add-in list in the running program: an "AddIns.xml" in the settings folder as the download
// manager leaves it, with one add-in installed below the writable "AddIns" folder and one entry
// whose UID would leave that folder. The start-up reads the list, takes the good one and rejects
// the other; without a list the start-up writes the default one. SIGTERM ends the run cleanly and
// leaves nothing half-written in the settings folder.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace AddInsProgramTestLocal
{
void ExpectOnlyTheListInSettings(const std::string& settings)
{
    for (const auto& entry : std::filesystem::directory_iterator(settings))
    {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        EXPECT_EQ(name.find('~'), std::string::npos) << name;
    }
}

TEST(AddInsProgram, TheListIsReadAndAnEscapingUidIsRejected)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const std::string settings = run.WritableFolder() + "/Settings";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(run.WritableFolder() + "/AddIns/dlc_fixture");
    std::ofstream(run.WritableFolder() + "/AddIns/dlc_fixture/readme.txt") << "content";
    // "..\x" would name a folder beside "AddIns": it exists, so only the UID rule keeps it out.
    std::filesystem::create_directories(run.WritableFolder() + "/x");
    {
        std::ofstream list(settings + "/AddIns.xml", std::ios::binary);
        list << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AddInsList>\n"
                "<AddInItem UID=\"dlc_fixture\" Priority=\"10\" Enabled=\"1\" Format=\"1\"><Type>0</Type>"
                "<Title DefaultText=\"Fixture\"/></AddInItem>\n"
                "<AddInItem UID=\"..\\x\" Priority=\"11\" Enabled=\"1\"><Type>0</Type></AddInItem>\n"
                "</AddInsList>\n";
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("AddIns.xml : add-in 'dlc_fixture' installed (enabled)", 1, 90));
    EXPECT_TRUE(run.WaitForLogLines("Initialize - Scripting Engine", 1, 90));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("AddIns.xml : rejected the entry '..\\x'").size(), 1u);
    EXPECT_TRUE(run.LogLinesWith("installed (enabled)").size() == 1u);
    EXPECT_TRUE(run.LogLinesWith("Unable to read file").empty());
    ExpectOnlyTheListInSettings(settings);
}

TEST(AddInsProgram, WithoutAListTheDefaultListIsWritten)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Initialize - Scripting Engine", 1, 90));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::string settings = run.WritableFolder() + "/Settings";
    std::ifstream in(settings + "/AddIns.xml", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<!--   AddIn information -->\n<AddInsList />\n");
    EXPECT_TRUE(run.LogLinesWith("AddIns.xml").empty());
    ExpectOnlyTheListInSettings(settings);
}
}
