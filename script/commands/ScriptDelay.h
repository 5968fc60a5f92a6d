#pragma once
// The split of a script's delay into the AI masters' due-date parts, shared by the engine
// commands that post delayed work and by the client machine's waiting scripts.

#include <cstdint>

namespace ScriptCommands
{
// A delay in seconds as whole game days and milliseconds into a day of the game layer's world
// clock. A negative or NaN delay is no delay, and a delay beyond the clock's last day ends on that
// day: the masters' dates are 32-bit days, and a due date that wrapped round would come out in the
// past. Without game layer or clock every delay is none.
void SplitDelay(float seconds, int32_t& days, int32_t& ms);
}
