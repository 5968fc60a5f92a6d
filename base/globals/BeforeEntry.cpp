#include "base/globals/BeforeEntry.h"

#include "base/console/Console.h"
#include "base/globals/ConsoleCommands.h"
#include "base/globals/MovementNames.h"
#include "base/globals/ShapeChangeForms.h"

namespace Globals
{
namespace
{
bool s_initialised = false;
}

bool InitialiseBeforeEntry()
{
    // Static initialisation runs on the start-up thread alone: no lock is needed here.
    if (s_initialised)
        return true;
    s_initialised = true;

    // The console first: it exists from the first registration on and outlives every global
    // built after it, since function-local statics are destroyed in reverse order of completion.
    Console::GetConsole();
    RegisterConsoleCommands();
    GetShortMovementNames();
    GetLongMovementNames();
    GetFormsTable();
    return true;
}

bool IsInitialisedBeforeEntry()
{
    return s_initialised;
}

namespace
{
[[maybe_unused]] const bool s_builtBeforeEntry = InitialiseBeforeEntry();
}
}
