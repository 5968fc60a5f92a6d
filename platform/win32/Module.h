#pragma once
// Stands in for GetModuleFileNameW on the program itself and for the current-folder calls
// (SetCurrentDirectoryW, GetCurrentDirectoryW). The program's path is read whole, however long
// (the link /proc/self/exe); paths are given as the system has them, with "/" separators.
// Left out: modules other than the program, relative drive folders.

#include <string>

namespace Win32
{
// The full path of the running program; empty when the system cannot tell it.
std::u16string GetProgramPath();
// `path` is an engine path (Files.h).
bool SetCurrentDirectory(const char16_t* path);
std::u16string GetCurrentDirectory();
}
