// The key-binding file through the running program: the options load it at start and every
// options save writes it (the exit save of a new game does). The game's remapping groups come
// with its default bindings; until then the player's file must survive the saves untouched,
// whatever it holds.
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
    EXPECT_EQ(ProgramRun::ReadFile(KeyBindingsPath(run)), file);
    EXPECT_EQ(QmTest::ReadSectionByConfigParser(KeyBindingsPath(run), "Key Bindings"), "QuickSave_0=Keyboard::Button_F5\n"
                                                        "QuickSave_1=Shift + Keyboard::BUTTON_NONE\n"
                                                        "ToggleJournal_0=Keyboard::Button_Nonsense\n"
                                                        "NoSuchFunction_0=Keyboard::Button_F6\n");
    EXPECT_TRUE(run.LogLinesWith("KeyBindings").empty());
}
