/*
 * Traces each address it is asked to open and, when the environment allows it, passes the address
 * to a spawned xdg-open.
 */
#include "platform/win32/ShellExecute.h"

#include "platform/win32/FailureSwitch.h"
#include "platform/win32/Process.h"
#include "platform/win32/Trace.h"
#include "platform/win32/WideText.h"

#include <spawn.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace Win32
{
namespace
{
bool ShellOpenStartsBrowser()
{
    const char* setting = std::getenv("QM_SHELL_OPEN");
    return setting && std::strcmp(setting, "1") == 0;
}

bool ShellOpenSpawnBrowser(const std::string& address)
{
    // The argument array takes pointers to mutable characters, so both texts are copied into
    // strings that outlive the call.
    std::string program("xdg-open");
    std::string argument(address);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // Success means the program was spawned; its own exit status does not reach the caller.
    ReapInBackground(pid);
    return true;
}
}

bool ShellOpen(const char16_t* address)
{
    if (!address || !*address || IsServiceFailing("shell"))
        return false;
    const std::u16string_view text(address);
    TraceEvent("shell open", text);
    if (!ShellOpenStartsBrowser())
        return true;
    return ShellOpenSpawnBrowser(ToUtf8(text));
}
}
