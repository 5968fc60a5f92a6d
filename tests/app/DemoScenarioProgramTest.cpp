// The fixture campaign's demo in the running program: "-autologin=testmod" on the campaign as
// qm_make_fixture writes it plays the whole story. Its steps come in order in the log, each on one
// "Demo: " line; the owners that run them leave their own lines (the conversation, the area
// transitions, the cutscene's mode, the save), and the automatic save at its end, read back with
// ydtool, holds the talk's plot flag and journal entry, the hero's loot from the bandit's body bag,
// the bag itself and the hero back in the first area. The fight is an exchange of blows by the
// campaign's combat rules, each told with its damage; in the platform's trace the combat mode
// runs it, the fighters' attack, hit and death lines start in the sound kit, and the floaty layer
// gets its batches, as each of which arrives it reads the selected hero's health token (the test's
// own floaty layer movie asks for it).

#include "ProgramRun.h"

#include "tools/fixtures/DemoScenario.h"
#include "tools/fixtures/FightSoundSet.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace DemoScenarioProgramTestLocal
{
namespace
{
namespace fs = std::filesystem;

// The first log line at or after `from` that contains `text` (with `atEnd`, that ends with it);
// npos when none.
size_t FindDemoLine(const std::vector<std::string>& lines, const std::string& text, size_t from = 0,
                    bool atEnd = false)
{
    for (size_t i = from; i < lines.size(); ++i)
    {
        const size_t at = lines[i].rfind(text);
        if (at != std::string::npos && (!atEnd || at + text.size() == lines[i].size()))
            return i;
    }
    return std::string::npos;
}

// The ids in an "Object A: Swing at B: ..." line of the command trace; false for another line.
bool SwingOf(const std::string& line, std::string& attacker, std::string& victim)
{
    const size_t object = line.find("Object ");
    const size_t swing = line.find(": Swing at ");
    if (object == std::string::npos || swing == std::string::npos || swing < object)
        return false;
    attacker = line.substr(object + 7, swing - object - 7);
    const size_t begin = swing + 11;
    victim = line.substr(begin, line.find(':', begin) - begin);
    return true;
}

// The floaty layer of the core package, reading the selected character's health (property 7) as
// each batch arrives.
constexpr const char* HealthToken = "SelectedChar.Attributes.7.Current";
bool WriteHealthReadingFloatyLayer(const ProgramRun& run)
{
    return run.WriteInterfaceMovie("FloatyLayer", std::string("on FloatyLayer.ProcessBatchUpdates command GetValue ") +
                                                      HealthToken + "\n");
}

// The save's text from the struct that begins at the first `field` on, up to `length` characters.
std::string Around(const std::string& save, const std::string& field, size_t length = 2000)
{
    const size_t at = save.find(field);
    return at == std::string::npos ? std::string() : save.substr(at, length);
}
}

TEST(DemoScenarioProgram, TheDemoPlaysEveryStepInOrderAndItsAutomaticSaveHoldsWhatItDid)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture(true));
    ASSERT_TRUE(WriteHealthReadingFloatyLayer(run));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The demo's save is the run's first; its work (kind 3) has finished once the files are written.
    const bool saved = run.WaitForLogLines("Demo: the game saves", 1, 240) && run.WaitForLogLines("Saving - End") &&
                       run.WaitForLogLines("Loading: work of kind 3 finished");
    // The quit saves again, into a slot of its own: the demo's save is read before it.
    const fs::path slot = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves" / "AutoSave_1";
    const std::string save = saved ? ProgramRun::PrintGff((slot / "savegame.das").string()) : std::string();
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_TRUE(saved) << "the demo did not reach its save";
    EXPECT_FALSE(fs::exists(slot.parent_path() / "AutoSave_-1")) << "a script's automatic save takes the next slot";

    // Each step in order, and between them the lines of the owner that carried it out.
    const struct
    {
        const char* line;
        const char* why;
        bool atEnd = false;
    } steps[] = {
        {"Demo: the hero arrives in the first area", "the party's arrival"},
        {"Demo: the hero talks to Ysolde", "the conversation begins"},
        {"Dialogue: \"qm_demo_talk.dlg\" line 0", "its line is shown"},
        {"Demo: the talk sets the quest's flag and its journal entry", "its reply runs its action"},
        {"Dialogue: \"qm_demo_talk.dlg\" ended", "the conversation ends"},
        {"Demo: a hostile bandit attacks the party", "the fight"},
        {"Demo: Bandit deals 6 damage to Alda (44 health left)", "the bandit's swing lands"},
        {"Demo: Alda deals 15 damage to Bandit (15 health left)", "the hero strikes back"},
        {"Demo: Bandit deals 6 damage to Alda (38 health left)", "the bandit's second swing"},
        {"Demo: Alda deals 15 damage to Bandit (0 health left)", "the hero's blow takes the last of its health"},
        {"Demo: the bandit dies", "its death"},
        {"Demo: the bandit's body bag lies where it fell", "the body bag"},
        {"Demo: the hero takes 1 trinket(s) from the body bag", "the loot, counted in the hero's inventory"},
        {"Area Transition - Start", "the transition into the second area"},
        {"Telemetry GAME/MARA: testarea2", "lands in the second area", true},
        {"Demo: the hero enters the second area", "the hero stands there"},
        {"Demo: the cutscene starts", "the cutscene mode"},
        {"Demo: the cutscene ends", "the explore mode after it"},
        {"Demo: the party travels back to the camp on the world map", "the travel"},
        {"Demo: the party reaches the camp on the world map", "the travel's arrival"},
        {"Telemetry GAME/MARA: testarea", "lands in the first area", true},
        {"Demo: the hero is back in the first area", "the hero stands there"},
        {"Demo: the game saves", "the automatic save"},
        {"Saving - End", "the save is written"},
    };
    size_t at = 0;
    for (const auto& step : steps)
    {
        const size_t found = FindDemoLine(lines, step.line, at, step.atEnd);
        EXPECT_NE(found, std::string::npos) << step.why << ": \"" << step.line << "\" after line " << at;
        if (found != std::string::npos)
            at = found + 1;
    }
    EXPECT_EQ(FindDemoLine(lines, "failed with error"), std::string::npos);

    // The fight: the bandit and the hero swing at each other in turn, twice each, before the
    // bandit dies.
    const size_t fight = FindDemoLine(lines, "Demo: a hostile bandit attacks the party");
    const size_t death = FindDemoLine(lines, "Demo: the bandit dies", fight);
    std::vector<std::pair<std::string, std::string>> swings;
    for (size_t i = fight; death != std::string::npos && i < death; ++i)
    {
        std::string attacker, victim;
        if (SwingOf(lines[i], attacker, victim))
            swings.emplace_back(attacker, victim);
    }
    ASSERT_EQ(swings.size(), 4u) << "two swings each";
    for (size_t i = 1; i < swings.size(); ++i)
    {
        EXPECT_EQ(swings[i].first, swings[i - 1].second) << "the one struck strikes back";
        EXPECT_EQ(swings[i].second, swings[i - 1].first);
    }

    // The fight in the trace: the combat mode runs from the bandit's attack to its fall; within
    // it the fighters' lines start, the floaty layer gets its batches and the hero's health reads
    // what the bandit's first blow left.
    const auto traced = [&](const std::string& text, size_t from) {
        const auto found = std::find_if(trace.begin() + std::ptrdiff_t(std::min(from, trace.size())), trace.end(),
                                        [&](const std::string& line) { return line.find(text) != std::string::npos; });
        return size_t(found - trace.begin());
    };
    const size_t combat = traced("input context: slot 0 GameModeCombat", 0);
    const size_t explore = traced("input context: slot 0 GameModeExplore", combat);
    ASSERT_LT(combat, trace.size()) << "the fight runs in the combat mode";
    EXPECT_LT(explore, trace.size()) << "and leaves it";
    for (const Fixtures::FightSoundLine& line : Fixtures::FightSoundLines())
        EXPECT_LT(traced("sound event started: " + Fixtures::FightLinePath(line.line), combat), explore)
            << "entry " << line.entry << " of the fighters' sound set";
    EXPECT_LT(traced("FloatyLayer.swf: FloatyLayer.ProcessBatchUpdates", combat), explore) << "a floaty batch";
    EXPECT_LT(traced(std::string("GetValue ") + HealthToken + " -> 44", combat), explore) << "the hero's health token";

    // The party's plot flags ("PLMR", 16400) hold the quest, the journal ("JRNL", 16504) its entry
    // with the flag's text.
    const std::string plots = Around(save, "\"16400\":{");
    EXPECT_NE(plots.find(std::string("\"") + DemoScenario::PlotGuid + "\""), std::string::npos) << plots;
    const std::string journal = Around(save, "\"16504\":{");
    EXPECT_NE(journal.find(std::string("\"") + DemoScenario::PlotName + "\""), std::string::npos) << journal;
    EXPECT_NE(journal.find("Ysoldeaskedtheherotodealwithabanditnearthecamp"), std::string::npos) << journal;
    // The loot went from the bag into the party's inventory (the party's struct, 16003, which the
    // hero's inventory is part of), and is nowhere else; the emptied bag lies in the saved area.
    const std::string loot = std::string("\"16222\":\"") + DemoScenario::LootTag + "\"";
    const size_t party = save.find("\"16003\":{");
    const size_t lootAt = save.find(loot);
    ASSERT_NE(party, std::string::npos);
    EXPECT_NE(lootAt, std::string::npos) << "the loot is in the save";
    EXPECT_GT(lootAt, party) << "in the party's inventory";
    EXPECT_EQ(save.find(loot, lootAt + 1), std::string::npos) << "and only there";
    // The bag's tag is its template's name, which the save keeps as the template ("3") alone.
    EXPECT_NE(save.find(std::string("{\"3\":\"") + DemoScenario::BodyBagTag + "\""), std::string::npos);
    // The area the party stands in when the game saves is the first one.
    EXPECT_NE(save.find("\"16001\":[{\"type\":1073741870,\"value\":{\"1\":\"testarea\""), std::string::npos)
        << Around(save, "\"16001\":[", 200);
    // The script made the loot from its template, which the save names: a load makes it again.
    const std::string lootTemplate = std::string("\"3\":\"") + DemoScenario::LootTemplate + "\"";
    EXPECT_NE(save.find(lootTemplate), std::string::npos) << "the loot's template name is saved";

    // Resumed, the game has the loot again, and its own exit save keeps it.
    const size_t before = lines.size();
    const pid_t resumed = run.Start({"-autoload"});
    ASSERT_GT(resumed, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind 2 finished"));
    EXPECT_EQ(::kill(resumed, SIGTERM), 0);
    EXPECT_EQ(run.Wait(resumed), 0);
    const std::vector<std::string> resumedLines = run.LogLines();
    for (size_t i = before; i < resumedLines.size(); ++i)
        EXPECT_EQ(resumedLines[i].find("names no item template"), std::string::npos) << resumedLines[i];
    // The newest automatic save is the resumed game's.
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(slot.parent_path()))
        if (const fs::path file = entry.path() / "savegame.das"; fs::exists(file) &&
            (newest.empty() || fs::last_write_time(file) > fs::last_write_time(newest)))
            newest = file;
    ASSERT_FALSE(newest.empty());
    EXPECT_NE(ProgramRun::PrintGff(newest.string()).find(loot), std::string::npos)
        << "the resumed game's exit save keeps the loot: " << newest;

    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : trace)
            if (line.find("MiniMap") == std::string::npos)
                std::printf("trace: %s\n", line.c_str());
        for (const auto& entry : fs::recursive_directory_iterator(run.WritableFolder()))
            std::printf("%s\n", entry.path().c_str());
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
        std::printf("%s\n", save.substr(0, 20000).c_str());
    }
}
}
