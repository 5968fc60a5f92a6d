#pragma once
// Stands in for the system facts the online framework's hardware report reads: the extended
// system version (GetVersionExA with OSVERSIONINFOEXA), the media-center test
// (GetSystemMetrics(SM_MEDIACENTER)) and the free space of a drive (GetDiskFreeSpaceExA).
// This system is not Windows, so by default the version cannot be read (the report then names
// no operating system) and it is no media center; the free space is the file system's own
// (statvfs of the folder, the current one for a null folder). SystemFactsControl sets each
// answer for tests.
// Left out: every other system metric and version field use.

#include "platform/win32/Display.h"

#include <cstdint>
#include <optional>

namespace Win32
{
constexpr uint16_t kVerSuitePersonal = 0x0200;
constexpr uint8_t kVerNtWorkstation = 1;
constexpr int32_t kSmMediaCenter = 87;

// OSVERSIONINFOEXA: the plain record's fields, then these; `size` must be 156.
struct OsVersionInfoEx : OsVersionInfo
{
    OsVersionInfoEx() { size = 156; }
    uint16_t servicePackMajor = 0;
    uint16_t servicePackMinor = 0;
    uint16_t suiteMask = 0;
    uint8_t productType = 0;
    uint8_t reserved = 0;
};
// False for a record size other than 156, and unless a version was set.
bool GetVersionEx(OsVersionInfoEx& info);
// kSmMediaCenter: 1 when set to be a media center, else 0; every other index 0.
int32_t GetSystemMetrics(int32_t index);
// The bytes free to the caller, the total and the total free of the folder's file system; false
// when it cannot be read. Null outputs are skipped.
bool GetDiskFreeSpaceEx(const char* folder, uint64_t* freeToCaller, uint64_t* totalBytes, uint64_t* totalFree);

class SystemFactsControl
{
public:
    // Null: the version cannot be read again.
    static void SetVersion(const OsVersionInfoEx* info);
    static void SetMediaCenter(bool mediaCenter);
    // A fixed count of free bytes for every folder; nullopt returns to the file system's.
    static void SetFreeSpace(std::optional<uint64_t> bytes);
    static void Reset();
};
}
