#pragma once
// The globals that must exist before the program's entry runs, built in one fixed order and
// destroyed in the reverse order after it returns.
//
// A static library only contributes the units that something in the program names, so a
// self-registering global in a unit nobody names would silently vanish from the program. The
// program's entry unit therefore names this function from an initialiser of its own:
//
//     static const bool s_globalsReady = Globals::InitialiseBeforeEntry();
//
// which both links this unit whole and builds everything before `main`. The unit's own
// initialiser calls it too; a second call does nothing.

namespace Globals
{
// Registers the console commands and builds the globals made on first use, in their fixed order.
// Returns true; safe to call again.
bool InitialiseBeforeEntry();

// Whether InitialiseBeforeEntry has run.
bool IsInitialisedBeforeEntry();
}
