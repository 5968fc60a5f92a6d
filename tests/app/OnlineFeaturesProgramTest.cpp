// The online facade in the running program: with the online features switched off in the options,
// a URL table entry from "URLs.ini" in the program folder and an edition file, the start-up logs
// the entry it read, nothing connects, and SIGTERM ends the program through the facade's shutdown
// though no online service ever answered; nothing tried to leave the machine.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace OnlineFeaturesProgramTestLocal
{
TEST(OnlineFeaturesProgram, TheUrlTableIsReadAndShutdownEndsWithoutAService)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    {
        std::ofstream urls(run.ProgramFolder() + "/URLs.ini", std::ios::binary);
        urls << "[URLs]\r\n7=http://127.0.0.1:1/n\r\n";
        std::filesystem::create_directories(run.ProgramFolder() + "/data");
        std::ofstream sku(run.ProgramFolder() + "/data/sku.ini", std::ios::binary);
        sku << "[SKU]\r\nSKU=Standard\r\n";
    }
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    {
        std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
        options << "[OnlineOptions]\r\nEnableOnlineFeatures=0\r\n";
    }
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Read URL (7) from ini: http://127.0.0.1:1/n", 1, 90));
    EXPECT_TRUE(run.WaitForLogLines("Initialize - ClientApp Start Services", 1, 90));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_EQ(run.LogLinesWith("Shutdown - Online Features").size(), 1u);
    EXPECT_TRUE(run.LogLinesWith("Connecting to the online server").empty());
    EXPECT_TRUE(run.LogLinesWith("Read URL (").size() == 1u);
    for (const std::string& line : run.TraceLines())
        EXPECT_EQ(line.find("network guard"), std::string::npos) << line;
}
}
