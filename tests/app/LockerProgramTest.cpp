// The player's file store in the running program: the fake login service on loopback logs the
// console's account in and names a store on the loopback HTTP peer as the locker's address; the
// locker client lists the persona's locker. Once the login has brought the service's award in,
// the module's script saves: the save's story export reaches the store as one upload whose bytes
// are the slot's "<hero>_Story.xml", described "Story So Far"; the script's screenshot upload of a
// file outside the screenshot folders sends nothing. The login key travels only to the store.

#include "ProgramRun.h"

#include "OnlineProgramOptions.h"
#include "ProgramScripts.h"
#include "tests/online/peers/FakeLoginService.h"
#include "tests/online/peers/HttpPeer.h"
#include "tests/online/peers/LockerStore.h"
#include "tests/online/peers/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace LockerProgramTestLocal
{
namespace fs = std::filesystem;
using TestPeers::HttpPeer;
using TestPeers::LockerStore;

constexpr int16_t ConsoleCommand = 704;
constexpr int16_t GetHasAchievement = 629;
constexpr int16_t UploadScreenshot = 631;
constexpr int32_t PollEvent = 1902;

// The login at the module's start; once the party stands in the area, twice a second of game time
// a look whether the service's award has come with the login; when it has, one save and one
// screenshot upload of a file that is no screenshot.
std::string SavingScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, ProgramScript::ModuleStartEvent, "arrival");
    code.String("OnlineLogin kethra@example.org Sw0rdfish Brann").Command(ConsoleCommand, 1);
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "poll");
    code.Jump("later");
    code.Label("poll");
    ProgramScript::OnEvent(code, PollEvent, "end");
    code.String("ACH_FIRST_STEPS").Command(GetHasAchievement, 1).Jump(ScriptCode::JUMP_IF_ZERO, "later");
    code.Command(ProgramScript::AutoSave, 0);
    code.String("qm-saved").Command(ProgramScript::PrintToLog, 1);
    code.String("Not a screenshot").String("").String("/etc/hostname").Command(UploadScreenshot, 3);
    code.Return();
    code.Label("later");
    code.String("testmod_events").Int(PollEvent).Command(ProgramScript::Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(0.5f).Command(ProgramScript::DelayEvent, 4);
    code.Label("end").Return();
    return code.File();
}

void ScriptLogin(TestPeers::FakeLoginService& service, const std::string& lockerUrl)
{
    ScriptAccountLogin(service, {"Brann"});
    service.Script("GetAchievementGroupDefinitions", "TXN=GetAchievementGroupDefinitions\nachiGrpDefs.0.name=default\n");
    service.Script("GetAchievementDefinitionsByGroup",
                   "TXN=GetAchievementDefinitionsByGroup\nachiDefs.0.name=ACH_FIRST_STEPS\nachiDefs.0.groupName=default\n");
    service.Script("GetOwnerAchievementsByGroup",
                   "TXN=GetOwnerAchievementsByGroup\nachievements.0.ownerId=78\nachievements.0.name=ACH_FIRST_STEPS\n"
                   "achievements.0.groupName=default\nachievements.0.count=1\n");
    service.Script("GetLockerURL", "TXN=GetLockerURL\nurl=" + lockerUrl + "\n");
    service.Script("Goodbye", "TXN=Goodbye\n");
}

size_t LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

std::vector<HttpPeer::Request> Puts(const HttpPeer& peer)
{
    std::vector<HttpPeer::Request> puts;
    for (const HttpPeer::Request& request : peer.Requests())
        if (LockerStore::Query(request.query)["cmd"] == "put")
            puts.push_back(request);
    return puts;
}

TEST(LockerProgram, TheSavesStoryExportReachesTheStoreAndAScriptsFileOutsideTheScreenshotsDoesNot)
{
    LockerStore store("PK");
    HttpPeer peer(HttpPeer::Handlers{{{"/locker", store.Route()}}}, 60000);
    TestPeers::TestCertificateAuthority authority;
    TestPeers::FakeLoginService service(authority.Issue("127.0.0.1"), 60000);
    ScriptLogin(service, "http://127.0.0.1:" + std::to_string(peer.Port()) + "/locker");

    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_events.ncs", SavingScript()) &&
                run.EnableScriptLog());
    TestPeers::UdpPeer gateway;
    ASSERT_TRUE(WriteOnlineProgramOptions(run, authority, service.Port(), gateway.Port()));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("qm-saved", 1, 120));
    // The store's record: the upload has arrived whole.
    EXPECT_TRUE(peer.WaitForRequest(
        [](const HttpPeer::Request& request) { return LockerStore::Query(request.query)["cmd"] == "put"; }, 60000));
    const std::vector<HttpPeer::Request> puts = Puts(peer);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    // First the listing of the persona's locker under the connection's service path.
    const std::vector<HttpPeer::Request> requests = peer.Requests();
    ASSERT_FALSE(requests.empty());
    std::map<std::string, std::string> listing = LockerStore::Query(requests[0].query);
    EXPECT_EQ(listing["cmd"], "dir");
    EXPECT_EQ(listing["lkey"], "PK");
    EXPECT_EQ(listing["pers"], "Brann");
    EXPECT_EQ(listing["game"].rfind("/quellmoor-pc/134835", 0), 0u) << listing["game"];

    ASSERT_EQ(puts.size(), 1u) << "one upload, and nothing of the script's file";
    const std::map<std::string, std::string> upload = LockerStore::Query(puts[0].query);
    EXPECT_EQ(upload.at("name"), "Alda_Story.xml");
    EXPECT_EQ(upload.at("desc"), "Story So Far");
    EXPECT_EQ(upload.at("type"), "1");
    EXPECT_EQ(upload.at("attr"), std::to_string(0x10001));
    // The slot the save wrote: the first automatic save.
    const fs::path story = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves" / "AutoSave_1" / "Alda_Story.xml";
    const std::string bytes = ProgramRun::ReadFile(story.string());
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(puts[0].body, bytes);
    EXPECT_EQ(puts[0].Header("Content-Length"), std::to_string(bytes.size()));
    EXPECT_EQ(Puts(peer).size(), 1u) << "the script's file is never sent";

    const std::vector<std::string> lines = run.LogLines();
    EXPECT_EQ(LinesWith(lines, "Screenshot upload refused"), 1u);
    EXPECT_EQ(LinesWith(lines, "Locker: "), 0u) << "the store started and took the upload without a failure";
    EXPECT_EQ(LinesWith(run.TraceLines(), "network guard"), 0u) << "nothing tried to leave the machine";
}
}
