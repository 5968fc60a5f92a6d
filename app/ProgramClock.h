#pragma once
// The program's test clock: with QM_TEST_CLOCK=<rate> in the environment, the game layer's
// millisecond tick (Client::GetTickCount: the online kit's and the online framework's time-outs,
// waits and retries) runs <rate> times as fast as real time, so that a test of the running
// program waits out a time-out of seconds in a fraction of it. The frame's own clock is not
// touched. Unset, empty, or not a whole number from 1 to 1000: the tick is real time.

namespace Quellmoor
{
// True when the setting installed the clock.
bool InstallProgramTestClock();
// Takes out the clock Install put in; a tick clock installed by anyone else stays.
void UninstallProgramTestClock();
}
