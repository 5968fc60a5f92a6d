#pragma once
// The program's wiring: every subsystem's implementation of the services the application frame
// calls, made and registered before the frame runs and dropped after it ended.

namespace Quellmoor
{
void RegisterProgramServices();
void UnregisterProgramServices();
}
