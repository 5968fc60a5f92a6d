// The web requests in the running program: with "URLs.ini" in the program folder pointing the
// server status at the scripted HTTP server on loopback, the start-up asks it with the defaults of
// every web-service call; a reply of no open servers shows the closed notice once and keeps that
// in the options file, so the next start asks again and shows nothing.

#include "ProgramRun.h"

#include "tests/online/peers/HttpPeer.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace WebRequestsProgramTestLocal
{
constexpr char ClosedNotice[] = "dialog box: The online servers are closed for now. Please try again later. [Close]";

size_t LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The names of a form body's fields.
std::vector<std::string> FieldNames(const std::string& body)
{
    std::vector<std::string> names;
    size_t at = 0;
    while (at < body.size())
    {
        const size_t end = std::min(body.find('&', at), body.size());
        names.push_back(body.substr(at, body.find('=', at) - at));
        at = end + 1;
    }
    return names;
}
}

TEST(WebRequestsProgram, TheStartUpAsksTheServerStatusAndANoShowsTheClosedNoticeOnce)
{
    using namespace WebRequestsProgramTestLocal;
    std::map<std::string, TestPeers::HttpPeer::Reply> routes;
    routes["/serverStatus.php"] = TestPeers::HttpPeer::Reply::WithLength(200, "0");
    TestPeers::HttpPeer peer(routes, {}, 120000);
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    {
        std::ofstream urls(run.ProgramFolder() + "/URLs.ini", std::ios::binary);
        urls << "[URLs]\r\n8=http://127.0.0.1:" << peer.Port() << "/serverStatus.php\r\n";
    }

    // The first start: asked, answered "no open servers", told once.
    pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace(ClosedNotice));
    EXPECT_TRUE(ProgramRun::WaitForFileText(run.WritableFolder() + "/Settings/Quellmoor.ini", "ShownServerClosed=1"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    std::vector<TestPeers::HttpPeer::Request> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const TestPeers::HttpPeer::Request& status = requests[0];
    EXPECT_EQ(status.method, "POST");
    EXPECT_EQ(status.path, "/serverStatus.php");
    EXPECT_EQ(status.Header("User-Agent"), "QMK");
    EXPECT_EQ(status.HeaderCount("User-Agent"), 1);
    EXPECT_EQ(status.Header("Accept"), "header");
    EXPECT_EQ(status.Header("Content-Type"), "application/x-www-form-urlencoded; charset=\"utf-8\"");
    EXPECT_EQ(status.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(FieldNames(status.body), (std::vector<std::string>{"SKU", "VOLanguage", "contentId", "game", "locale",
                                                                 "platform", "version"}))
        << status.body;
    EXPECT_NE(status.body.find("contentId=quellmoor_na"), std::string::npos);
    EXPECT_NE(status.body.find("game=qmk&"), std::string::npos);
    EXPECT_NE(status.body.find("platform=pc&"), std::string::npos);
    EXPECT_NE(status.body.find("version=13263"), std::string::npos);
    EXPECT_EQ(LinesWith(run.TraceLines(), "dialog box"), 1u);
    EXPECT_EQ(run.LogLinesWith("Server Closed Status requested.").size(), 1u);

    // The next start asks again; the player was told before. The hero's arrival comes long after
    // the reply has been read.
    pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Telemetry GAME/MARA: testarea"));
    EXPECT_EQ(peer.RequestCount(), 2u);
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(LinesWith(run.TraceLines(), "dialog box"), 1u) << "no second notice";
    EXPECT_FALSE(peer.Overlapped());
    // Nothing tried to leave the machine.
    EXPECT_EQ(LinesWith(run.TraceLines(), "network guard"), 0u);
}
