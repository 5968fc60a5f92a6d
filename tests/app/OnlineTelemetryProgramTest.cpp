// Telemetry in the running program: with the fake login service on loopback named in the
// development switches, its telemetry token naming a second fake server, the console's login
// leads to the hardware report (the build first, the processor speed the test put in the run's
// key store), and a module script's event of 20 characters goes as the two chunks "1+" and "2+"
// under the group and its continuation code. A run with the developer console sends none of the
// game's events.

#include "OnlineProgramOptions.h"
#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/TelemetryBuffer.h"
#include "tests/online/peers/FakeLoginService.h"
#include "tests/online/peers/HttpPeer.h"
#include "tests/online/peers/LockerStore.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace OnlineTelemetryProgramTestLocal
{
constexpr int16_t ConsoleCommand = 704;
constexpr int16_t SendTelemetry = 630;
constexpr int32_t TelemetryAgainEvent = 1901;
constexpr char TwentyLetters[] = "abcdefghijklmnopqrst";

// The login at the module's start; once the party stands in the area, every second of game time
// the event "GAME/PTST" with 20 letters (the login may not be done yet: those sent before it are
// not sent at all).
std::string TelemetryScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "arrival");
    code.String("OnlineLogin kethra@example.org Sw0rdfish Brann").Command(ConsoleCommand, 1);
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "again");
    code.Jump("later");
    code.Label("again");
    ProgramScript::OnEvent(code, TelemetryAgainEvent, "end");
    code.String(TwentyLetters).Int(static_cast<int32_t>(KitCode("PTST"))).Int(static_cast<int32_t>(KitCode("GAME")));
    code.Command(SendTelemetry, 3);
    code.String("qm-telemetry-sent").Command(ProgramScript::PrintToLog, 1);
    code.Label("later");
    // DelayEvent(1.0, GetHero(), Event(TelemetryAgainEvent), "testmod_events").
    code.String("testmod_events").Int(TelemetryAgainEvent).Command(ProgramScript::Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(1.0f).Command(ProgramScript::DelayEvent, 4);
    code.Label("end").Return();
    return code.File();
}

// The telemetry token: the telemetry server's address, port, locale and authentication, as the
// account service hands it out.
std::string TelemetryToken(uint16_t port)
{
    uint8_t bytes[256] = {};
    const std::string text = "127.0.0.1," + std::to_string(port) + ",en_US,s3cret";
    std::memcpy(bytes, text.data(), text.size());
    char encoded[4 * 86 + 1] = {};
    KitBase64Encode(sizeof bytes, bytes, encoded);
    return encoded;
}

void ScriptLogin(TestPeers::FakeLoginService& service, uint16_t telemetryPort, uint16_t lockerPort)
{
    ScriptAccountLogin(service, {"Brann"});
    service.Script("GetTelemetryToken",
                   "TXN=GetTelemetryToken\ntelemetryToken=" + TelemetryToken(telemetryPort) + "\nenabled=US\ndisabled=\n");
    service.Script("GetAchievementGroupDefinitions",
                   "TXN=GetAchievementGroupDefinitions\nachiGrpDefs.0.name=default\n");
    service.Script("GetAchievementDefinitionsByGroup",
                   "TXN=GetAchievementDefinitionsByGroup\nachiDefs.0.name=ACH_FIRST_STEPS\nachiDefs.0.groupName=default\n");
    service.Script("GetOwnerAchievementsByGroup", "TXN=GetOwnerAchievementsByGroup\n");
    service.Script("Goodbye", "TXN=Goodbye\n");
    // The player's file store, so that the login ends without a dialog that would hold the game.
    service.Script("GetLockerURL", "TXN=GetLockerURL\nurl=http://127.0.0.1:" + std::to_string(lockerPort) + "/locker\n");
}

// The events of the uploads: "module/group/text" each, without their time and log character.
std::vector<std::string> UploadedEvents(const std::vector<TestPeers::FakeLoginService::Packet>& packets)
{
    std::vector<std::string> events;
    for (const auto& packet : packets)
    {
        std::string batch = TestPeers::FakeLoginService::Field(packet.body, "STR");
        if (batch.size() >= 2 && batch.front() == '"' && batch.back() == '"')
            batch = batch.substr(1, batch.size() - 2);
        size_t at = 0;
        while (at < batch.size())
        {
            const size_t end = std::min(batch.find(',', at), batch.size());
            // "%08X/%c/" before the module.
            const std::string event = batch.substr(at, end - at);
            if (event.size() > 11)
                events.push_back(event.substr(11));
            at = end + 1;
        }
    }
    return events;
}

// The game's own events, apart from the framework's (its hardware events are the country, the
// locale, the system and the free space).
bool IsGames(const std::string& event)
{
    if (event.rfind("GAME/", 0) == 0 || event.rfind("GMOR/", 0) == 0)
        return true;
    for (const char* id : {"HDWR/HCPU/", "HDWR/HDXV/", "HDWR/HGPU/", "HDWR/HRES/", "HDWR/HCPR/"})
        if (event.rfind(id, 0) == 0)
            return true;
    return false;
}

bool Has(const std::vector<std::string>& events, const std::string& event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

// A run with the fake services on loopback and the key store's processor speed, started with the
// arguments; the telemetry server's uploads once `done` holds of them, or when it gives up.
struct TelemetryRun
{
    TestPeers::TestCertificateAuthority authority;
    TestPeers::FakeLoginService telemetry{authority.Issue("127.0.0.1"), 60000};
    TestPeers::FakeLoginService login{authority.Issue("127.0.0.1"), 60000};
    TestPeers::LockerStore locker{"PK"};
    TestPeers::HttpPeer lockerPeer{TestPeers::HttpPeer::Handlers{{{"/locker", locker.Route()}}}, 60000};
    ProgramRun run;

    bool Prepare()
    {
        telemetry.Acknowledge(TelemetryUploadKind, TelemetryUploadKind, "");
        ScriptLogin(login, telemetry.Port(), lockerPeer.Port());
        if (!run.WriteFixture() || !run.WriteModuleFile("data/testmod_events.ncs", TelemetryScript()) ||
            !run.EnableScriptLog())
            return false;
        std::filesystem::create_directories(run.WritableFolder() + "/Settings");
        const std::string caFile = run.WritableFolder() + "/Settings/fixture-ca.pem";
        authority.WriteCertificateFile(caFile);
        std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
        options << "[DebugOptions]\r\nOnlineServer=127.0.0.1:" << login.Port() << "\r\nOnlineCAFile=" << caFile
                << "\r\n";
        // The processor speed the system keeps, in the run's own key store.
        const std::string store = run.Root() + "/home/.config/quellmoor";
        std::filesystem::create_directories(store);
        std::ofstream registry(store + "/registry.ini", std::ios::binary);
        registry << "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\r\n"
                    "~MHz=dword:00000960\r\n";
        return static_cast<bool>(options) && static_cast<bool>(registry);
    }
    template <class Done>
    std::vector<std::string> UploadsUntil(Done done)
    {
        std::vector<std::string> events;
        for (size_t count = 1; count < 64; ++count)
        {
            const auto packets = telemetry.WaitForPackets(count);
            events = UploadedEvents(packets);
            if (packets.size() < count || done(events))
                break;
        }
        return events;
    }
};
}

TEST(OnlineTelemetryProgram, TheLoginSendsTheHardwareReportAndAScriptsLongEventGoesInTwoChunks)
{
    using namespace OnlineTelemetryProgramTestLocal;
    TelemetryRun world;
    ASSERT_TRUE(world.Prepare());
    // The telemetry's uploads go at the kit's pace, here eight times as fast as real time.
    const pid_t pid = world.run.Start({"-autologin=testmod"}, {"QM_TEST_CLOCK=8"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(world.run.WaitForLogLines("Online login: OnLoggedIn (persona Brann)", 1, 90));
    const std::vector<std::string> events = world.UploadsUntil([](const std::vector<std::string>& uploaded) {
        return Has(uploaded, "GAME/PTST/1+abcdefghijklm") && Has(uploaded, "GMOR/PTST/2+nopqrst");
    });
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(world.run.Wait(pid), 0);

    // The game's own events: the hardware report first, the build leading it.
    std::vector<std::string> game;
    for (const std::string& event : events)
        if (IsGames(event))
            game.push_back(event);
    ASSERT_GE(game.size(), 4u) << ::testing::PrintToString(events);
    EXPECT_EQ(game[0], "GAME/GVER/13263");
    EXPECT_EQ(game[1], "HDWR/HCPU/2400") << "from the run's key store";
    for (const std::string& event : game)
        EXPECT_EQ(event.rfind("HDWR/HDXV/", 0), std::string::npos) << "no DirectX here";
    bool memory = false;
    for (const std::string& event : game)
        memory = memory || (event.rfind("HDWR/HCPR/", 0) == 0 && event.size() > 10 &&
                            event.find_first_not_of("0123456789", 10) == std::string::npos);
    EXPECT_TRUE(memory) << ::testing::PrintToString(game);
    EXPECT_TRUE(Has(events, "GAME/HAUD/Stereo"));
    EXPECT_TRUE(Has(events, "GAME/PTST/1+abcdefghijklm"));
    EXPECT_TRUE(Has(events, "GMOR/PTST/2+nopqrst"));
    for (const std::string& event : events)
    {
        if (event.rfind("GAME/PTST/", 0) == 0)
            EXPECT_EQ(event, "GAME/PTST/1+abcdefghijklm") << "never the text whole";
    }

    // The player's log keeps each event as the game made it.
    EXPECT_EQ(world.run.LogLinesWith("Telemetry GAME/GVER: 13263").size(), 1u);
    EXPECT_FALSE(world.run.LogLinesWith(std::string("Telemetry GAME/PTST: ") + TwentyLetters).empty());
    EXPECT_TRUE(world.run.LogLinesWith("s3cret").empty()) << "the telemetry's authentication stays out of the log";
    for (const std::string& line : world.run.TraceLines())
    {
        if (line.find("network guard") != std::string::npos)
            EXPECT_NE(line.find("refused send to 239.255.255.250:1900"), std::string::npos) << line;
    }
}

TEST(OnlineTelemetryProgram, ADeveloperConsoleRunSendsNoneOfTheGamesEvents)
{
    using namespace OnlineTelemetryProgramTestLocal;
    TelemetryRun world;
    ASSERT_TRUE(world.Prepare());
    const pid_t pid = world.run.Start({"-autologin=testmod", "-enabledeveloperconsole"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(world.run.WaitForLogLines("Online login: OnLoggedIn (persona Brann)", 1, 90));
    // The framework's own events of the login (the player's country) go up; the script has sent
    // its event since the login.
    const std::vector<std::string> events = world.UploadsUntil(
        [](const std::vector<std::string>& uploaded) { return Has(uploaded, "HDWR/CNTR/US"); });
    EXPECT_TRUE(Has(events, "HDWR/CNTR/US")) << ::testing::PrintToString(events);
    const size_t sent = world.run.LogLinesWith("qm-telemetry-sent").size();
    EXPECT_TRUE(world.run.WaitForLogLines("qm-telemetry-sent", sent + 2));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(world.run.Wait(pid), 0);

    EXPECT_TRUE(world.run.LogLinesWith("Telemetry GAME/").empty()) << "nothing is made to be sent";
    for (const std::string& event : UploadedEvents(world.telemetry.Packets()))
        EXPECT_FALSE(IsGames(event)) << event;
}
