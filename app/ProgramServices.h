#pragma once
// The program's wiring: the factories of every subsystem's implementation of the services the
// application frame calls. Registering them builds nothing; the application object builds the
// services once its log exists and drops them when it goes.

namespace Quellmoor
{
void RegisterProgramServices();
void UnregisterProgramServices();
}
