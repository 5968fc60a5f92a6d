// The add-in list in the running program: an "AddIns.xml" in the settings folder as the download
// manager leaves it, with one add-in installed below the writable "AddIns" folder and one entry
// whose UID would leave that folder. The start-up reads the list, takes the good one and rejects
// the other; without a list the start-up writes the default one. SIGTERM ends the run cleanly and
// leaves nothing half-written in the settings folder. An enabled add-in's override folder is
// searched before the module's own folders, the exit save records the add-in with its titles, and
// loading that save once the add-in is disabled asks the player about it.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/StartupData.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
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
    EXPECT_TRUE(run.LogLinesWith("LoadAddIns() : Unable to read file").empty());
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

void WriteStoryAddInList(const std::string& settings, bool enabled)
{
    std::ofstream list(settings + "/AddIns.xml", std::ios::binary);
    list << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AddInsList>\n"
            "<AddInItem UID=\"dlc_story\" Priority=\"10\" Enabled=\""
         << (enabled ? "1" : "0")
         << "\" Format=\"1\"><Type>1</Type><Title DefaultText=\"Story Pack\"><en-us>Story Pack</en-us>"
            "<de-de>Geschichtenpaket</de-de></Title></AddInItem>\n</AddInsList>\n";
}

// Once the party arrives the module prints its name string, which the module's talk table holds
// (that table is loaded at the end of the module's load).
std::string ModuleNameScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.String("qm-addin module name").Command(ProgramScript::PrintToLog, 1);
    // COMMAND_GETTLKTABLESTRING(id, gender), the arguments last first.
    code.Int(0).Int(static_cast<int32_t>(Fixtures::kStartupModuleNameString)).Command(14, 2);
    code.Command(ProgramScript::PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

TEST(AddInsProgram, AnAddInsOverrideWinsItsTitlesAreSavedAndDisablingItIsToldAtLoad)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_events.ncs", ModuleNameScript()) &&
                run.EnableScriptLog());
    const std::string settings = run.WritableFolder() + "/Settings";
    const std::string override = run.WritableFolder() + "/AddIns/dlc_story/core/override/";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(override);
    const std::vector<uint8_t> table =
        Fixtures::StartupTalkTable({{Fixtures::kStartupModuleNameString, u"Storybound"}});
    for (const char* name : {"testmod_en-us.tlk", "testmod_en-us_f.tlk"})
        std::ofstream(override + name, std::ios::binary).write(reinterpret_cast<const char*>(table.data()),
                                                               static_cast<std::streamsize>(table.size()));
    WriteStoryAddInList(settings, true);

    pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // A new game's load is long on a busy machine; the exit save below needs it finished.
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished", 1, 240));
    EXPECT_TRUE(run.WaitForLogLines("qm-addin module name", 1, 240));
    const std::vector<std::string> lines = run.WaitForLoggedValue("qm-addin module name");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-addin module name"), "Storybound")
        << "the fixture's own table says \"Test Module\"";
    EXPECT_EQ(run.LogLinesWith("Enabled AddIn: dlc_story.").size(), 1u);
    const std::string save =
        ProgramRun::PrintGff(run.WritableFolder() + "/Characters/Alda/Saves/AutoSave_1/savegame.das");
    EXPECT_NE(save.find("\"16420\":\"dlc_story\""), std::string::npos) << save.substr(0, 2000);
    EXPECT_NE(save.find("\"16421\":\"StoryPack\""), std::string::npos);
    EXPECT_NE(save.find("\"16424\":\"Geschichtenpaket\""), std::string::npos);

    // Disabled by another program meanwhile: the save's load stops at the dialog that names it.
    WriteStoryAddInList(settings, false);
    pid = run.Start({"-autoload"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Disabled AddIn: dlc_story.", 1, 240));
    // Each wait gives up after a minute without a trace line, which a busy machine can take
    // between the list's apply and the dialog; a trace that ended stops the waits at once.
    bool shown = false;
    for (int attempt = 0; attempt < 4 && !shown; ++attempt)
        shown = run.WaitForTrace("dialog box");
    EXPECT_TRUE(shown);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> trace = run.TraceLines();
    const auto box = std::find_if(trace.begin(), trace.end(),
                                  [](const std::string& line) { return line.find("dialog box") != std::string::npos; });
    ASSERT_NE(box, trace.end());
    EXPECT_NE(box->find("Story Pack"), std::string::npos) << *box;
}
}
