#pragma once
// Stands in for CreateProcessW (and the command-line splitting of the C runtime that the started
// program would do): a program is started with posix_spawn from an application name and a Windows
// command line. The command line is split into arguments by the Windows rules:
//  - arguments are separated by spaces and tabs;
//  - the first argument (the program) runs to the next space, or when it begins with a quote to the
//    next quote, with no other rule;
//  - in the others, 2n backslashes before a quote give n backslashes and the quote opens or closes
//    a quoted part; 2n + 1 backslashes before a quote give n backslashes and a literal quote;
//    backslashes before anything else are literal; inside a quoted part "" gives one quote.
// The program is found from the application name, or when it is null or empty from the first
// argument; a name without a folder is looked for in the current folder, then on PATH. A name
// ending in ".exe" that does not exist is tried again without that ending.
// The new process inherits the environment and the current folder and no open files; it is never
// waited for (a helper thread reaps it so that no zombie stays behind).
// Left out: process and thread handles, creation flags, start-up records, inheritance of handles.

#include <string>
#include <vector>

namespace Win32
{
std::vector<std::u16string> SplitCommandLine(const char16_t* commandLine);

// True when the program was started.
bool CreateProcess(const char16_t* applicationName, const char16_t* commandLine);

// Waits for a started process on a helper thread, so that no zombie stays behind.
void ReapInBackground(int pid);
}
