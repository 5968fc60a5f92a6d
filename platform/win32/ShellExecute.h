#pragma once
// Stands in for ShellExecuteW(nullptr, "open", address, nullptr, nullptr, SW_SHOW): the address is
// handed to the user's browser. The real call answers a number above 32 for success; this one
// answers true for it.
//
// Every call writes "shell open: <address>" to the platform trace and answers success. A browser is
// started only when the environment setting QM_SHELL_OPEN is "1": then xdg-open runs through
// posix_spawnp with the address as its one argument (never through a shell or a command line),
// and is reaped by a helper thread. The failure switch (QM_PLATFORM_FAIL) name "shell" makes
// every call fail, with no trace line and nothing started.
// Left out: verbs other than "open", parameters, a working folder, show modes, the instance
// handle's error codes.

namespace Win32
{
bool ShellOpen(const char16_t* address);
}
