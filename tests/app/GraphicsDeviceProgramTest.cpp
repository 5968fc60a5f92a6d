// The running program opens its graphics device through the Direct3D driver: the device is made
// for the main window, and the driver's capabilities report the adapter and its GPU count in the
// log, as a player's log file shows them. A machine that draws names its GL renderer as the adapter.

#include "ProgramRun.h"

#include "platform/d3d9/StandIn.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

TEST(GraphicsDeviceProgram, TheDeviceIsOpenedForTheMainWindowAndItsAdapterIsLogged)
{
    ProgramRun run;
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("graphics device created"));
    ASSERT_TRUE(run.WaitForTrace("window shown: Quellmoor \"Quellmoor\""));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> graphics = run.LogLinesWith("Graphics\t");
    std::vector<std::string> capabilities;
    for (const std::string& line : graphics)
        if (line.find("Adapter is") != std::string::npos || line.find("GPU") != std::string::npos)
            capabilities.push_back(line);
    const std::string adapter = D3D9StandIn::Control::DrawingAvailable() ? D3D9StandIn::Control::DrawingRenderer()
                                                                          : std::string("StandIn Adapter");
    EXPECT_EQ(capabilities, (std::vector<std::string>{"Graphics\tAdapter is '" + adapter + "'",
                                                      "Graphics\tUnrecognized vendor ID, assuming single GPU present."}));
}
