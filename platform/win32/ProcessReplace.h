#pragma once
// Stands in for starting a program in place of this one (CreateProcessW, then ExitProcess(0)):
// the program is started as Process.h starts one, the start goes to the trace (Trace.h) as
// "process started: <command line>", and this process ends at once with exit code 0, without
// running the destructors of static objects (as ExitProcess skips them in a program whose
// objects are not in libraries). When the program cannot be started, nothing ends and the
// result is false.

namespace Win32
{
bool ReplaceProcess(const char16_t* applicationName, const char16_t* commandLine);
}
