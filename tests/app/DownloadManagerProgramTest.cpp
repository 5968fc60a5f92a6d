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

// The run's fixture and key store: two free loopback ports and a stopped "QMUpdaterSvc" whose
// command line runs the stand-in on them with its record file (`record`) and further switches.
bool WriteServiceRun(const ProgramRun& run, std::string& record, const std::string& switches = "")
{
    if (!run.WriteFixture())
        return false;
    const uint16_t tcp = TestPeers::FreeLoopbackPort(SOCK_STREAM);
    const uint16_t udp = TestPeers::FreeLoopbackPort(SOCK_DGRAM);
    record = run.Root() + "/qmdm-standin.txt";
    const std::string store = run.Root() + "/home/.config/quellmoor";
    std::filesystem::create_directories(store);
    std::ofstream registry(store + "/registry.ini", std::ios::binary);
    registry << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kadrith\\Quellmoor]\r\n"
             << "QMUGameTCPPort=" << Dword(tcp) << "\r\nQMUGameUDPPort=" << Dword(udp) << "\r\n"
             << "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\QMUpdaterSvc]\r\n"
             << "Start=" << Dword(3) << "\r\nState=" << Dword(1) << "\r\n"
             << "ImagePath=python3 " << QM_SOURCE_DIR << "/tools/standins/qmdm_standin.py --tcp " << tcp
             << " --udp " << udp << " --record " << record << " --timeout 90" << switches << "\r\n";
    return static_cast<bool>(registry);
}
}

TEST(DownloadManagerProgram, TheStoppedServiceIsStartedAndConfiguredWithTheDocumentsFolder)
{
    using namespace DownloadManagerProgramTestLocal;
    ProgramRun run;
    std::string record;
    ASSERT_TRUE(WriteServiceRun(run, record));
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

// Two requests downloaded and then waiting for their install while the game is under way (the
// service reports each as downloaded, then as waiting): the install prompt shows, the popup
// layer's movie answers it with "PRCGUIShared.InstallContent 1", and the game ends and hands over
// to the updater (a script here that writes down its arguments) with both request numbers as
// separate arguments; the options keep the next start's one-time login.
TEST(DownloadManagerProgram, AnsweringTheInstallPromptRestartsThroughTheUpdaterWithTheWaitingRequests)
{
    using namespace DownloadManagerProgramTestLocal;
    ProgramRun run;
    std::string record;
    ASSERT_TRUE(WriteServiceRun(run, record, " --status 17:qm_a:4 --status 23:qm_b:4 --status 17:qm_a:12 --status 23:qm_b:12"));
    ASSERT_TRUE(run.WriteInterfaceMovie(
        "PopupLayer", "on PopupLayer.ShowDialogBoxFromGame command SendMessage PRCGUIShared.InstallContent 1\n"));
    const std::string arguments = run.Root() + "/updater-arguments.txt";
    const std::string updater = run.ProgramFolder() + "/QMUpdater.exe";
    std::ofstream(updater, std::ios::binary) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << arguments << "\n";
    std::filesystem::permissions(updater, std::filesystem::perms::owner_all);

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProgramRun::WaitForFileText(record, "statuses sent\n"));
    EXPECT_TRUE(run.WaitForTrace("dialog box: Downloaded content is ready to install."));
    EXPECT_TRUE(run.WaitForTrace("process started: QMUpdater.exe -auto -restartgame -rqst 17 23"));
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(ProgramRun::WaitForFileText(arguments, "-auto|-restartgame|-rqst|17|23|"));
    const std::string options = ProgramRun::ReadFile(run.WritableFolder() + "/Settings/Quellmoor.ini");
    EXPECT_NE(options.find("EnableOneTimeOnlineAutoLogin=1"), std::string::npos) << options;
}

// The service installs content of its own accord: a request waiting for its install, then the
// add-in's folder and its entry in the add-in list written under the lists' lock, and status 5.
// The game counts the install ("PCIC") and its content refresh reads the list again and takes the
// new add-in in.
TEST(DownloadManagerProgram, AnInstallTheServiceFinishesIsReadByTheContentRefresh)
{
    using namespace DownloadManagerProgramTestLocal;
    ProgramRun run;
    std::string record;
    const std::string addIns = run.WritableFolder() + "/AddIns";
    const std::string list = run.WritableFolder() + "/Settings/AddIns.xml";
    ASSERT_TRUE(WriteServiceRun(run, record, " --status 31:qm_new:12 --install 31:qm_new --addins " + addIns + " --list " + list));
    std::filesystem::create_directories(addIns);
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProgramRun::WaitForFileText(record, "installed qm_new\n"));
    EXPECT_TRUE(run.WaitForLogLines("AddIns.xml : add-in 'qm_new' installed (enabled)", 1, 60));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("Telemetry GAME/PCIC: qm_new").size(), 1u);
    EXPECT_NE(ProgramRun::ReadFile(list).find("UID=\"qm_new\""), std::string::npos);
}
