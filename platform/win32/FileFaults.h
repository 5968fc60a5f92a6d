#pragma once
// Writes made to fail on purpose, so that the code that must survive a failed write (a full disk,
// a pulled drive) can be tested in a test program and on the running game alike. A write fault
// names files by a pattern on their file name ("*" and "?" wildcards, ASCII case ignored, for
// example "*.das" or "savegame.das.met"):
//  - a file opened for writing under such a name takes half of the bytes of each write and then
//    reports failure, the way a full disk does;
//  - a whole-file replacement (ReplaceFile) or a copy (CopyFile) onto such a name fails and
//    leaves the target as it was.
// Several patterns may be given, separated by commas. The environment setting QM_FILE_WRITE_FAIL
// holds the patterns at start; SetWriteFault replaces them for the rest of the run (an empty text
// ends every fault).
// Reads fail the same way: a file opened for reading only under a name that the read fault
// (QM_FILE_READ_FAIL, SetReadFault) names gives half of the bytes of each read and then reports
// failure, the way a file on a failing drive does.

#include <string>
#include <string_view>

namespace Win32
{
void SetWriteFault(std::string_view patterns);
// Whether writes to this path (a Linux path; only its last component counts) are made to fail.
bool IsWriteFaulted(const std::string& nativePath);
void SetReadFault(std::string_view patterns);
bool IsReadFaulted(const std::string& nativePath);
}
