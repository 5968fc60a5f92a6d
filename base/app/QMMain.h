#pragma once
// The program's entry: makes the program's folder the current one, lets only one instance of the
// game run, creates the platform layer, the thread manager and the application object, runs the
// application, tears the three down in reverse order and, when the application asked for it,
// starts the updater or a fresh copy of the game in place of this process.

#include <cstdint>

// commandLine: the narrow (UTF-8) command line without the program's name; showCommand: how the
// main window is shown. Returns the process's exit code: the application's, or -1 when the frame
// cannot start (a second instance among them).
int32_t QMMain(void* instance, void* previousInstance, const char* commandLine, int32_t showCommand);
