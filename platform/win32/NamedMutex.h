#pragma once
// Stands in for the named mutexes that guard resources shared between processes (CreateMutexW,
// WaitForSingleObject on a mutex, ReleaseMutex, CloseHandle), such as the single-instance mutex
// "quellmoor". A named mutex is an advisory lock (flock) on a lock file named after it in a
// per-user runtime folder, so a process that crashes or is killed never leaves it held:
//  - the folder is $QM_LOCK_DIR when that is set (tests run side by side with their own),
//    else $XDG_RUNTIME_DIR/quellmoor, else "quellmoor-<uid>" in the system's temporary folder;
//  - a folder the layer creates gets mode 0700; any folder must belong to the user and be
//    writable by nobody else, so another user cannot hold or replace the lock;
//  - the lock file's descriptor is close-on-exec, so a program started by this one (the updater,
//    a restarted game) never inherits the lock.
// Left out: security attributes, initial ownership, recursion of a mutex taken twice by the same
// thread (a second take through another handle of the same process fails, as between processes).

#include <string>

namespace Win32
{
using MutexHandle = int;
constexpr MutexHandle kInvalidMutexHandle = -1;

// The runtime folder described above, created when missing; empty when no safe folder exists.
std::string GetLockFolder();

// Opens (creating when missing) the mutex of this name. Names are limited to letters, digits,
// '_', '-' and '.' (not leading); kInvalidMutexHandle for any other name or when the lock file
// cannot be opened.
MutexHandle CreateNamedMutex(const char16_t* name);
// Takes the mutex; timeoutMs 0 tries once, a negative time-out waits as long as it takes.
// Other time-outs wait at most that long. True when it is now held through this handle.
bool WaitForMutex(MutexHandle handle, int timeoutMs);
bool ReleaseMutex(MutexHandle handle);
// Closing the last handle lets go of the mutex.
bool CloseMutex(MutexHandle handle);
}
