/*
 * Starts the other program first and ends this process only once that has worked.
 */
#include "platform/win32/ProcessReplace.h"

#include "platform/win32/Process.h"
#include "platform/win32/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Win32
{
bool ReplaceProcess(const char16_t* applicationName, const char16_t* commandLine)
{
    if (!CreateProcess(applicationName, commandLine))
        return false;
    TraceEvent("process started", std::u16string_view(commandLine ? commandLine : u""));
    // _Exit need not flush the stdio buffers, so they are written out here.
    std::fflush(nullptr);
    std::_Exit(0);
}
}
