#pragma once
// The device calls that bound a frame on the headless Direct3D (BeginScene, Clear, EndScene,
// Present), in the order its journal saw them.

#include "platform/d3d9/StandIn.h"

#include <string>
#include <vector>

namespace DriverTest
{
inline std::vector<std::string> FrameCalls()
{
    std::vector<std::string> calls;
    for (const D3D9StandIn::JournalEntry& entry : D3D9StandIn::Control::Journal())
        if (entry.name == "BeginScene" || entry.name == "Clear" || entry.name == "EndScene" || entry.name == "Present")
            calls.push_back(entry.name);
    return calls;
}
}
