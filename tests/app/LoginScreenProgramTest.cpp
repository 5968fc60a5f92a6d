// The sign-in through the login screen in the running program, against the fake login service on
// loopback named in the development switches. The start menu's movie pushes the login screen,
// whose movie fills in the account and the password and asks for the sign-in. A service that
// refuses the login brings up the screen's error dialog; one that accepts it logs the account in,
// keeps the token sealed in the options file, and SIGTERM ends the connection with the Goodbye.
// In neither case does the password reach the log, the trace or the options file.

#include "OnlineProgramOptions.h"
#include "ProgramRun.h"

#include "tests/online/peers/FakeLoginService.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace LoginScreenProgramTestLocal
{
constexpr const char* kPassword = "Sw0rdfish";

size_t LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The fixture with the service in its switches and the start menu pushing the login screen.
bool PrepareLoginRun(ProgramRun& run, const TestPeers::TestCertificateAuthority& authority,
                     const TestPeers::FakeLoginService& service)
{
    if (!run.WriteFixture())
        return false;
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    const std::string caFile = run.WritableFolder() + "/Settings/fixture-ca.pem";
    authority.WriteCertificateFile(caFile);
    {
        std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
        options << "[DebugOptions]\r\nOnlineServer=127.0.0.1:" << service.Port() << "\r\nOnlineCAFile=" << caFile
                << "\r\n";
    }
    return run.WriteInterfaceMovie("startmenu2", "frame 20 command SendMessage GUI.PushGUIScreen Login\n", 40) &&
           run.WriteInterfaceMovie("LoginConnecting", "", 2);
}

// The program with the login screen's movie signing in.
pid_t StartSigningIn(ProgramRun& run, const TestPeers::TestCertificateAuthority& authority,
                     const TestPeers::FakeLoginService& service)
{
    if (!PrepareLoginRun(run, authority, service) ||
        !run.WriteInterfaceMovie("login",
                    "frame 2 command SetValue GUILogin.Email kethra@example.org\n"
                    "frame 3 command SetValue GUILogin.Password " +
                        std::string(kPassword) +
                        "\n"
                        "frame 4 command SendMessage GUILogin.DoLogin\n",
                    20))
        return -1;
    return run.Start({});
}

// What the online features logged, for a failed run.
void PrintOnlineLog(ProgramRun& run)
{
    if (!::testing::Test::HasFailure())
        return;
    for (const std::string& line : run.LogLines())
        if (line.find("Online") != std::string::npos || line.find("ConnMgr") != std::string::npos)
            std::printf("%s\n", line.c_str());
}

void ExpectNoPassword(ProgramRun& run)
{
    EXPECT_EQ(LinesWith(run.LogLines(), kPassword), 0u) << "the password never reaches the log";
    EXPECT_EQ(LinesWith(run.TraceLines(), kPassword), 0u) << "nor the trace";
    EXPECT_TRUE(run.HasSeen("SetValue GUILogin.Password (hidden)"));
    const std::string options = ProgramRun::ReadFile(run.WritableFolder() + "/Settings/Quellmoor.ini");
    EXPECT_EQ(options.find(kPassword), std::string::npos) << "nor the options file";
}

TEST(LoginScreenProgram, ARefusedSignInShowsTheScreensErrorDialog)
{
    TestPeers::TestCertificateAuthority authority;
    TestPeers::FakeLoginService service(authority.Issue("127.0.0.1"), 60000);
    service.Script("Hello", "TXN=Hello\ncurTime=\"JAN-05-2009 13:45:00\"\n");
    service.Script("CvLogin", "TXN=CvLogin\nerrorCode=122\n");
    service.Script("Goodbye", "TXN=Goodbye\n");

    ProgramRun run;
    const pid_t pid = StartSigningIn(run, authority, service);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("login.swf: SendMessage GUILogin.DoLogin"));
    // The service's refusal reaches the screen, whose dialog has the one button.
    EXPECT_TRUE(run.WaitForTrace("dialog box: Message 374411 [Close]"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    PrintOnlineLog(run);

    const auto packets = service.Packets();
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(TestPeers::FakeLoginService::Field(packets[1].body, "TXN"), "CvLogin");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(packets[1].body, "cvid"), "kethra@example.org");
    EXPECT_EQ(LinesWith(run.LogLines(), "Login successful."), 0u);
    ExpectNoPassword(run);
}

TEST(LoginScreenProgram, AnAcceptedSignInLogsInAndKeepsOnlyTheSealedToken)
{
    TestPeers::TestCertificateAuthority authority;
    TestPeers::FakeLoginService service(authority.Issue("127.0.0.1"), 60000);
    ScriptAccountLogin(service, {"Ilse"});
    service.Script("Goodbye", "TXN=Goodbye\n");
    // The account service keeps no file store for the account.
    service.Script("GetLockerURL", "TXN=GetLockerURL\nerrorCode=1\n");
    service.Script("GetAchievementGroupDefinitions", "TXN=GetAchievementGroupDefinitions\n");
    service.Script("GetAchievementDefinitionsByGroup", "TXN=GetAchievementDefinitionsByGroup\n");
    service.Script("GetOwnerAchievementsByGroup", "TXN=GetOwnerAchievementsByGroup\n");

    ProgramRun run;
    const pid_t pid = StartSigningIn(run, authority, service);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Online login: OnLoggedIn (persona Ilse)", 1, 90));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    PrintOnlineLog(run);

    const auto packets = service.Packets();
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(TestPeers::FakeLoginService::Field(packets[1].body, "TXN"), "CvLogin");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(packets.back().body, "TXN"), "Goodbye");
    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(LinesWith(lines, "Login successful."), 1u);
    EXPECT_EQ(LinesWith(lines, "TKN5f3a9c") + LinesWith(run.TraceLines(), "TKN5f3a9c"), 0u) << "nor the token";
    const std::string options = ProgramRun::ReadFile(run.WritableFolder() + "/Settings/Quellmoor.ini");
    EXPECT_NE(options.find("CarvelOnlineLoginAuthenticationToken=PROTECTED:"), std::string::npos);
    EXPECT_EQ(options.find("TKN5f3a9c"), std::string::npos);
    ExpectNoPassword(run);
}

// The account form of the new-account screen, shown once the service's terms for the country
// have arrived: the service receives the account and the program signs in with it.
TEST(LoginScreenProgram, ANewAccountMadeOnTheScreenReachesTheServiceAndSignsIn)
{
    TestPeers::TestCertificateAuthority authority;
    TestPeers::FakeLoginService service(authority.Issue("127.0.0.1"), 60000);
    service.Script("Hello", "TXN=Hello\ncurTime=\"JAN-05-2009 13:45:00\"\n");
    service.Script("GetCountryList", "TXN=GetCountryList\ncountryList.[]=2\n"
                                       "countryList.0.description=Moorland\ncountryList.0.ISOCode=MO\n"
                                       "countryList.0.allowEmailsDefaultValue=1\n"
                                       "countryList.1.description=Fenland\ncountryList.1.ISOCode=FE\n");
    service.Script("CvGetTos", "TXN=CvGetTos\nversion=3\ntos=\"Tread lightly on the moor.\"\n");
    service.Script("CvAddAccount", "TXN=CvAddAccount\n");
    service.Script("CvLogin", "TXN=CvLogin\nlkey=AK\nuserId=90\nencryptedLoginInfo=TKN77d1\ncvid=newcomer\n");
    service.Script("CvGetPersonas", "TXN=CvGetPersonas\npersonas.[]=1\npersonas.0=Ilse\n");
    service.Script("CvLoginPersona", "TXN=CvLoginPersona\nlkey=PK\nuserId=91\n");
    service.Script("Goodbye", "TXN=Goodbye\n");
    // The account service keeps no file store for the account.
    service.Script("GetLockerURL", "TXN=GetLockerURL\nerrorCode=1\n");
    service.Script("GetAchievementGroupDefinitions", "TXN=GetAchievementGroupDefinitions\n");
    service.Script("GetAchievementDefinitionsByGroup", "TXN=GetAchievementDefinitionsByGroup\n");
    service.Script("GetOwnerAchievementsByGroup", "TXN=GetOwnerAchievementsByGroup\n");

    ProgramRun run;
    ASSERT_TRUE(PrepareLoginRun(run, authority, service));
    // The creation may be asked for before the connection is made: it then waits for it.
    ASSERT_TRUE(run.WriteInterfaceMovie("login", "frame 2 command SendMessage GUILogin.BeginAccountCreationFlow\n", 20));
    ASSERT_TRUE(run.WriteInterfaceMovie("LoginNewAccount",
                           "frame 2 command SetValue GUILogin.Email newcomer@example.org\n"
                           "frame 3 command SetValue GUILogin.Password " + std::string(kPassword) + "\n"
                           "frame 4 command SetValue GUILogin.DOBDay 10\n"
                           "frame 4 command SetValue GUILogin.DOBMonth 3\n"
                           "frame 4 command SetValue GUILogin.DOBYear 1990\n"
                           "frame 5 command SetValue GUILogin.TOSAgree 1\n"
                           "frame 5 command SetValue GUILogin.TOSRead 1\n"
                           "frame 6 command SendMessage GUILogin.DoCreateAccount\n",
                           20));
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("LoginNewAccount.swf: SendMessage GUILogin.DoCreateAccount"));
    EXPECT_TRUE(run.WaitForLogLines("Online login: OnLoggedIn (persona Ilse)", 1, 90));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    PrintOnlineLog(run);
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.TraceLines())
            if (line.find("GUILogin") != std::string::npos || line.find("dialog") != std::string::npos ||
                line.find("LoginNewAccount") != std::string::npos)
                std::printf("trace: %s\n", line.c_str());

    std::vector<std::string> transactions;
    std::string created;
    std::string terms;
    for (const auto& packet : service.Packets())
    {
        transactions.push_back(TestPeers::FakeLoginService::Field(packet.body, "TXN"));
        if (transactions.back() == "CvAddAccount")
            created = packet.body;
        if (transactions.back() == "CvGetTos")
            terms = packet.body;
    }
    // The terms are asked for in the service locale, whole; no country is chosen by it.
    EXPECT_EQ(TestPeers::FakeLoginService::Field(terms, "countryCode"), "en_US");
    const auto position = [&](const std::string& name) {
        return std::find(transactions.begin(), transactions.end(), name) - transactions.begin();
    };
    ASSERT_FALSE(created.empty());
    EXPECT_LT(position("GetCountryList"), position("CvGetTos"));
    EXPECT_LT(position("CvGetTos"), position("CvAddAccount"));
    EXPECT_LT(position("CvAddAccount"), position("CvLogin"));
    EXPECT_EQ(TestPeers::FakeLoginService::Field(created, "cvid"), "newcomer@example.org");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(created, "DOBYear"), "1990");
    EXPECT_EQ(TestPeers::FakeLoginService::Field(created, "tosVersion"), "3");
    ExpectNoPassword(run);
}
}
