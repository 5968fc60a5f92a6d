// The key-binding file through the running program: the options load it at start and every
// options save writes it (the exit save of a new game does). The player's lines stay as they are,
// whatever they hold; the game's groups that the file does not name are added with their keys.
#include "ProgramRun.h"
#include "tests/support/ConfigParserRead.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::string KeyBindingsPath(ProgramRun& run)
{
    return run.WritableFolder() + "/Settings/KeyBindings.ini";
}
}

TEST(KeyBindingsProgram, TheExitSaveKeepsThePlayersKeyBindingsFile)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const std::string file = "[Key Bindings]\r\n"
                             "QuickSave_0=Keyboard::Button_F5\r\n"
                             "QuickSave_1=Shift + Keyboard::BUTTON_NONE\r\n"
                             "ToggleJournal_0=Keyboard::Button_Nonsense\r\n"
                             "NoSuchFunction_0=Keyboard::Button_F6\r\n";
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    {
        std::ofstream out(KeyBindingsPath(run), std::ios::binary);
        out << file;
    }

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_NE(ProgramRun::ReadFile(run.WritableFolder() + "/Settings/Quellmoor.ini").find("AutoSave_1\\savegame.das"),
              std::string::npos)
        << "the options were saved";
    // The player's lines first, as they were, then every stored slot the file did not name.
    const std::string saved = ProgramRun::ReadFile(KeyBindingsPath(run));
    EXPECT_EQ(saved.rfind(file, 0), 0u);
    const std::string pairs = QmTest::ReadSectionByConfigParser(KeyBindingsPath(run), "Key Bindings");
    EXPECT_EQ(pairs.rfind("QuickSave_0=Keyboard::Button_F5\n"
                          "QuickSave_1=Shift + Keyboard::BUTTON_NONE\n"
                          "ToggleJournal_0=Keyboard::Button_Nonsense\n"
                          "NoSuchFunction_0=Keyboard::Button_F6\n"
                          "SelectPartyMember1_0=Keyboard::Button_F1\n",
                          0),
              0u);
    size_t lines = 0;
    for (const char c : pairs)
        lines += c == '\n';
    EXPECT_EQ(lines, 4u + 51u * 2u - 3u) << "each of the 51 stored groups' slots once";
    for (const char* line : {"ToggleJournal_1=(UNASSIGNED)\n", "QuickLoad_0=Keyboard::Button_F9\n",
                             "ToggleHoldParty_1=(UNASSIGNED)\n"})
        EXPECT_NE(pairs.find(line), std::string::npos) << line;
    EXPECT_EQ(pairs.find("Perform"), std::string::npos);
    // The unreadable value is reported once; the slot it names stays empty and its line as it is.
    EXPECT_EQ(run.LogLinesWith("Keyboard::Button_Nonsense").size(), 1u);
}
