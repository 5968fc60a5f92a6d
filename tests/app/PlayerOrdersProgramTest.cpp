// A client script orders the hero to attack, in the running program: the fixture module's client
// script waits until the party's arrival has made a victim, then gives the player's attack order.
// The order reaches the hero's command queue as the player's command (script event 94 with the
// attack command's type) and the hero's scripts hear the interaction event (90) after it; rules
// table 114 sends both events to a script that logs them.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tests/resources/rules/GdaTestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace PlayerOrdersProgramTestLocal
{
namespace
{
using ProgramScript::SetCreatureProperty;
using ProgramScript::HealthProperty;
constexpr int32_t PlayerCommandEvent = 94;
constexpr int32_t InteractionEvent = 90;

// Client commands.
constexpr int16_t ClientGetIsObjectValid = 13;
constexpr int16_t ClientGetObjectByTag = 15;
constexpr int16_t ClientPrintToLog = 19;
constexpr int16_t ClientPlayerAttack = 22;
constexpr int16_t ClientGetHero = 133;
constexpr int16_t ClientObjectToString = 82;

// On the party's arrival a victim with health stands beside the hero.
std::string ModuleScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    code.Int(1).String("qm_victim").Command(ProgramScript::GetHero, 0).Command(ProgramScript::GetLocation, 1);
    code.String("c_victim", ScriptCode::TypeResource)
        .Int(ProgramScript::CreatureObjectMask)
        .Command(ProgramScript::CreateObject, 5);
    for (const int32_t kind : {2, 3})
        code.Int(kind).Float(50.0f).Int(HealthProperty).CopyTop(-16, 4).Command(SetCreatureProperty, 4);
    code.MoveStackTop(-4);
    code.Label("end").Return();
    return code.File();
}

// `text` to the log through the client's print (text above the channel).
void ClientPrint(QmTest::ScriptAssembler& code, const std::string& text)
{
    code.Int(0).String(text).Command(ClientPrintToLog, 2);
}

// The module's client script runs while the module loads, before there is a hero or a victim: it
// waits half a second at a time until the victim is there, then orders the attack and logs the
// hero's id.
std::string ClientScript()
{
    QmTest::ScriptAssembler code;
    code.StoreState("wait", 0, 0).Float(0.5f).Op(ScriptCode::DELAY_SITUATION).Return();
    code.Label("wait");
    code.Int(0).String("qm_victim").Command(ClientGetObjectByTag, 2);
    code.CopyTop(-4, 4).Command(ClientGetIsObjectValid, 1).Jump(ScriptCode::JUMP_IF_NOT_ZERO, "attack");
    code.MoveStackTop(-4);
    code.StoreState("wait", 0, 0).Float(0.5f).Op(ScriptCode::DELAY_SITUATION).Return();
    code.Label("attack");
    code.CopyTop(-4, 4).Command(ClientPlayerAttack, 1);
    ClientPrint(code, "qm-orders hero");
    code.Int(0).Command(ClientGetHero, 0).Command(ClientObjectToString, 1).Command(ClientPrintToLog, 2);
    code.MoveStackTop(-4).Return();
    return code.File();
}

// The script table 114 runs for events 90 and 94: the event's type, its integer 0 and its creator.
std::string OrderedScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::LogEventType(code, "qm-orders event");
    ProgramScript::LogEventInteger(code, "qm-orders integer", 0);
    code.String("qm-orders creator").Command(ProgramScript::PrintToLog, 1);
    code.Command(ProgramScript::GetCurrentEvent, 0).Command(ProgramScript::GetEventCreator, 1);
    code.Command(ProgramScript::ObjectToString, 1).Command(ProgramScript::PrintToLog, 1);
    code.Return();
    return code.File();
}

// Rules table 114: the script of events 90 and 94.
bool WriteEventScriptTable(const ProgramRun& run)
{
    using namespace GdaTest;
    Table master;
    master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    master.rows = {{I(114), S(u"qm_eventscripts")}};
    Table scripts;
    scripts.columns = {{H(u"ID"), Kind::Int}, {H(u"script"), Kind::String}};
    scripts.rows = {{I(InteractionEvent), S(u"qm_ordered")}, {I(PlayerCommandEvent), S(u"qm_ordered")}};
    const std::vector<uint8_t> masterBytes = Write(master);
    const std::vector<uint8_t> scriptBytes = Write(scripts);
    return run.WriteModuleFile("data/m2da_qmeventscripts.gda", std::string(masterBytes.begin(), masterBytes.end())) &&
           run.WriteModuleFile("data/qm_eventscripts.gda", std::string(scriptBytes.begin(), scriptBytes.end()));
}

// The value printed after each line that ends in `label`, in order: the next line of the same
// channel, since other threads' lines may fall between the two.
std::vector<std::string> ValuesAfter(const std::vector<std::string>& lines, const std::string& label)
{
    std::vector<std::string> values;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        if (lines[i].size() < label.size() || lines[i].compare(lines[i].size() - label.size(), label.size(), label) != 0)
            continue;
        const std::string channel = lines[i].substr(0, lines[i].find('\t') + 1);
        size_t j = i + 1;
        while (j < lines.size() && lines[j].compare(0, channel.size(), channel) != 0)
            ++j;
        if (j == lines.size())
            break;
        const std::string& next = lines[j];
        const size_t space = next.find_last_of(" \t");
        values.push_back(space == std::string::npos ? next : next.substr(space + 1));
    }
    return values;
}
}

TEST(PlayerOrdersProgram, AClientScriptsAttackOrderReachesTheHerosQueueAndItsScriptsHearTheInteraction)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", ModuleScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_client.ncc", ClientScript()));
    ASSERT_TRUE(run.WriteModuleFile("data/qm_ordered.ncs", OrderedScript()));
    Gff32Test::Builder victim;
    victim.String(0, "Tag", "qm_victim");
    ASSERT_TRUE(run.WriteModuleFile("data/c_victim.utc", ProgramScript::TemplateFile(victim, "UTC ")));
    ASSERT_TRUE(WriteEventScriptTable(run));
    // The game scripts' prints go to the "Script" channel, the client's to "SniffTest".
    {
        std::ofstream switches(run.ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
        switches << "[LogTypes]\r\nScript=1\r\nSniffTest=1\r\n";
        ASSERT_TRUE(static_cast<bool>(switches));
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    // The interaction event comes last. Each label line is followed by its value on the next
    // line, so the wait is for the second value, not the second label.
    std::vector<std::string> lines;
    bool heard = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!heard && std::chrono::steady_clock::now() < deadline)
    {
        lines = run.LogLines();
        heard = ValuesAfter(lines, "qm-orders creator").size() >= 2;
        if (!heard)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    ASSERT_TRUE(heard) << "the hero's scripts never heard the order";

    const std::vector<std::string> hero = ValuesAfter(lines, "qm-orders hero");
    ASSERT_EQ(hero.size(), 1u);
    const std::string heroId = std::to_string(std::stoul(hero[0], nullptr, 16));
    EXPECT_EQ(ValuesAfter(lines, "qm-orders event"),
              (std::vector<std::string>{std::to_string(PlayerCommandEvent), std::to_string(InteractionEvent)}))
        << "the attack queued as the player's command, then the interaction event";
    EXPECT_EQ(ValuesAfter(lines, "qm-orders integer").front(), "1") << "command 1, the attack";
    EXPECT_EQ(ValuesAfter(lines, "qm-orders creator"), (std::vector<std::string>{heroId, heroId}));
}
}
