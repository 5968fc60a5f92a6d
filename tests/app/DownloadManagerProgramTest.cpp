// The download-manager link in the running program: the run's key store holds two free loopback
// ports and a stopped "QMUpdaterSvc" whose command line runs the Python stand-in of the service
// on them. After the start the game has started the service, the stand-in's heartbeat has led to
// the connection, and Configure carried the run's documents folder followed by
// "\Kadrith\Quellmoor". SIGTERM ends the game with 0 and the stand-in sees the connection close.

#include "ProgramRun.h"
#include "tests/online/peers/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace DownloadManagerProgramTestLocal
{
std::string Dword(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", value);
    return text;
}
}

TEST(DownloadManagerProgram, TheStoppedServiceIsStartedAndConfiguredWithTheDocumentsFolder)
{
    using namespace DownloadManagerProgramTestLocal;
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const uint16_t tcp = TestPeers::FreeLoopbackPort(SOCK_STREAM);
    const uint16_t udp = TestPeers::FreeLoopbackPort(SOCK_DGRAM);
    const std::string record = run.Root() + "/qmdm-standin.txt";
    const std::string store = run.Root() + "/home/.config/quellmoor";
    std::filesystem::create_directories(store);
    {
        std::ofstream registry(store + "/registry.ini", std::ios::binary);
        registry << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kadrith\\Quellmoor]\r\n"
                 << "QMUGameTCPPort=" << Dword(tcp) << "\r\nQMUGameUDPPort=" << Dword(udp) << "\r\n"
                 << "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\QMUpdaterSvc]\r\n"
                 << "Start=" << Dword(3) << "\r\nState=" << Dword(1) << "\r\n"
                 << "ImagePath=python3 " << QM_SOURCE_DIR << "/tools/standins/qmdm_standin.py --tcp " << tcp
                 << " --udp " << udp << " --record " << record << " --timeout 90\r\n";
        ASSERT_TRUE(static_cast<bool>(registry));
    }
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("service control: StartService QMUpdaterSvc started"));
    ASSERT_TRUE(run.WaitForLogLines("Successfully configured QMDM!", 1, 90));
    const std::string folder = run.Root() + "/home/Documents\\Kadrith\\Quellmoor";
    EXPECT_TRUE(ProgramRun::WaitForFileText(record, "configure " + folder + "\n"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(ProgramRun::WaitForFileText(record, "closed\n"));

    const std::string recorded = ProgramRun::ReadFile(record);
    const size_t heartbeat = recorded.find("heartbeat sent\n");
    const size_t connected = recorded.find("connected\n");
    const size_t configure = recorded.find("configure ");
    ASSERT_NE(heartbeat, std::string::npos) << recorded;
    ASSERT_NE(connected, std::string::npos) << recorded;
    EXPECT_LT(heartbeat, connected) << recorded;
    EXPECT_LT(connected, configure) << "Configure is the first message: " << recorded;

    const std::vector<std::string> lines = run.LogLinesWith("QM Download Manager (QMDM)");
    const auto logged = [&lines](const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    for (const char* text : {"Service was started!", "Could not connect to QMDM Control Server!", "Restarting QMDM HeartBeat!",
                             "Service start pending...", "Service started successfully.", "Received QMDM HeartBeat!",
                             "Connected to QMDM Control Server!", "Successfully configured QMDM!"})
        EXPECT_TRUE(logged(text)) << text;
    for (const std::string& line : run.TraceLines())
        EXPECT_EQ(line.find("network guard: refused"), std::string::npos) << line;
}
