#pragma once
// The file callbacks through which the sound kit reads every project, bank and stream: one handle
// record per open file (the engine's file object, the read position, the size and a semaphore
// that serialises the file's reads and seeks across the kit's threads).
//
// A name is taken from data (projects name their banks, rules tables their projects), so it is
// normalised once and refused (23, with one Audio log line) when it is absolute, has a drive
// letter, climbs out of the working folder with "..", or leaves its path category's folder.
// A name with a category prefix is expanded to that folder; any other is opened relative to the
// working folder.

#include <cstdint>

namespace YdrinPrivate
{
// The user data handed back with every open file.
inline constexpr uintptr_t kFMODFileUserData = 0xDEAFBEEF;

int32_t FMODFileOpen(const char* name, int32_t unicode, uint32_t* fileSize, void** handle, void** userData);
int32_t FMODFileClose(void* handle, void* userData);
int32_t FMODFileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData);
int32_t FMODFileSeek(void* handle, uint32_t position, void* userData);
}
