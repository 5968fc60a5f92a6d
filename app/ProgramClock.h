#pragma once
// The program's test clock: with QM_TEST_CLOCK=<rate> in the environment, the game layer's
// millisecond tick (Client::GetTickCount: the online kit's and the online framework's time-outs,
// waits and retries) runs <rate> times as fast as real time, so that a test of the running
// program waits out a time-out of seconds in a fraction of it. The frame's own clock is not
// touched. Unset, empty, or not a whole number from 1 to 1000: the tick is real time.
// With QM_TEST_WORLD_CLOCK=<rate> (1 to 16) the world timer's clock does the same: game time,
// and with it delayed events, corpse times and the demo's steps, runs <rate> times as fast,
// each frame's world step still at most the world timer's 0.1 s. The frame timers of the
// application (animation, interface) stay real time.

namespace Quellmoor
{
// True when a setting installed a clock.
bool InstallProgramTestClock();
// Takes out the clocks Install put in; a clock installed by anyone else stays.
void UninstallProgramTestClock();
}
