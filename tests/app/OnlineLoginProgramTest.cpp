// The login in the running program: with the fake login service on loopback named in the
// development switches and the tests' authority trusted through the options, the connection
// manager connects and greets the service; a module script asks the developer console for a login,
// which waits for the service to ask, then logs the account and the named persona in. The log
// shows the states up to OnLoggedIn, reached only once the achievement manager has synchronised
// the catalogue in its order, and the file store's address is asked for after it; neither the
// password nor the token reaches the log or the trace, the options file keeps the token sealed,
// and SIGTERM ends the connection with the Goodbye.

#include "ProgramRun.h"

#include "OnlineProgramOptions.h"
#include "ProgramScripts.h"
#include "tests/online/peers/FakeLoginService.h"
#include "tests/online/peers/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace OnlineLoginProgramTestLocal
{
constexpr int16_t ConsoleCommand = 704;

std::string LoginScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "end");
    code.String("OnlineLogin kethra@example.org Sw0rdfish Brann").Command(ConsoleCommand, 1);
    code.Label("end").Return();
    return code.File();
}

size_t LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

TEST(OnlineLoginProgram, AConsoleLoginReachesOnLoggedInAndSigtermSaysGoodbye)
{
    TestPeers::TestCertificateAuthority authority;
    TestPeers::FakeLoginService service(authority.Issue("127.0.0.1"), 60000);
    ScriptAccountLogin(service, {"Ilse", "Brann"});
    service.Script("Goodbye", "TXN=Goodbye\n");
    // The account service keeps no file store for the account.
    service.Script("GetLockerURL", "TXN=GetLockerURL\nerrorCode=1\n");
    // The service's achievement catalogue: one plain group, one tiered, and the player's awards.
    service.Script("GetAchievementGroupDefinitions",
                   "TXN=GetAchievementGroupDefinitions\nachiGrpDefs.0.name=default\nachiGrpDefs.1.name=ranks\n");
    service.Script("GetAchievementDefinitionsByGroup",
                   "TXN=GetAchievementDefinitionsByGroup\nachiDefs.0.name=first-steps\nachiDefs.0.groupName=default\n"
                   "achiDefs.1.name=rank-0\nachiDefs.1.groupName=ranks\nachiDefs.1.pos=0\n");
    service.Script("GetOwnerAchievementsByGroup",
                   "TXN=GetOwnerAchievementsByGroup\nachievements.0.ownerId=78\nachievements.0.name=first-steps\n"
                   "achievements.0.groupName=default\nachievements.0.count=1\n");

    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_events.ncs", LoginScript()));
    // The link's gateway search goes to a loopback port of the test's.
    TestPeers::UdpPeer gateway;
    ASSERT_TRUE(WriteOnlineProgramOptions(run, authority, service.Port(), gateway.Port()));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Online login: OnLoggedIn (persona Brann)", 1, 90));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    // The telemetry and achievement managers are the connection's clients: the login waits for
    // the token and for the achievements' synchronisation, whose requests go in this order.
    const auto packets = service.WaitForPackets(10);
    std::vector<std::string> txns;
    for (const auto& packet : packets)
        txns.push_back(TestPeers::FakeLoginService::Field(packet.body, "TXN"));
    EXPECT_EQ(txns, (std::vector<std::string>{"Hello", "CvLogin", "CvGetPersonas", "CvLoginPersona",
                                              "GetTelemetryToken", "GetAchievementGroupDefinitions",
                                              "GetAchievementDefinitionsByGroup", "GetOwnerAchievementsByGroup",
                                              "GetLockerURL", "Goodbye"}));
    if (packets.size() == 10)
    {
        // Plain groups first, then tiered ones; the awards asked for the persona's user.
        EXPECT_EQ(TestPeers::FakeLoginService::Field(packets[6].body, "names.1"), "ranks");
        EXPECT_EQ(TestPeers::FakeLoginService::Field(packets[7].body, "ownerIds.0"), "78");
        EXPECT_EQ(TestPeers::FakeLoginService::Field(packets[9].body, "message"), "Shutdown");
    }

    const std::vector<std::string> lines = run.LogLines();
    for (const char* state : {"ConnMgr: state 0 -> 1", "ConnMgr: state 3 -> 6", "ConnMgr: state 6 -> 7",
                              "ConnMgr: state 7 -> 12", "ConnMgr: state 12 -> 14", "ConnMgr: state 15 -> 17",
                              "ConnMgr: state 17 -> 18"})
        EXPECT_EQ(LinesWith(lines, state), 1u) << state;
    size_t synchronised = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("AchievementManager: synchronised") != std::string::npos)
            synchronised = i;
    size_t loggedIn = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("Online login: OnLoggedIn") != std::string::npos)
            loggedIn = i;
    EXPECT_LT(synchronised, loggedIn) << "the login is reported once the achievements are synchronised";
    EXPECT_EQ(LinesWith(lines, "Online login: OnLoginRequired"), 1u);
    EXPECT_EQ(LinesWith(lines, "Online login: OnPersonaList (2)"), 1u);
    EXPECT_EQ(LinesWith(lines, "Online login: OnDisconnected"), 1u);
    EXPECT_EQ(LinesWith(lines, "Login successful."), 1u);
    EXPECT_EQ(LinesWith(lines, "Sw0rdfish"), 0u) << "the password never reaches the log";
    EXPECT_EQ(LinesWith(lines, "TKN5f3a9c"), 0u) << "nor the token";
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_EQ(LinesWith(trace, "Sw0rdfish") + LinesWith(trace, "TKN5f3a9c"), 0u);
    // Auto-login is on by default: the token is kept for the next start, sealed.
    std::ifstream saved(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("CarvelOnlineLoginAuthenticationToken=PROTECTED:"), std::string::npos);
    EXPECT_EQ(file.find("TKN5f3a9c"), std::string::npos);
    EXPECT_EQ(file.find("Sw0rdfish"), std::string::npos);
    EXPECT_EQ(LinesWith(lines, "not cleaned up properly"), 0u);
    EXPECT_EQ(LinesWith(run.TraceLines(), "network guard"), 0u) << "nothing tried to leave the machine";
}
}
