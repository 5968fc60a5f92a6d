#pragma once
// Stands in for the registry values the program reads and writes (RegOpenKeyExW,
// RegQueryValueExW and RegSetValueExW on text and 4-byte values) with a small file-backed key
// store: one ini file, "registry.ini" in the folder "quellmoor" of the user's config folder
// ($XDG_CONFIG_HOME, else ~/.config). A key is a section named after its root and path
// ("HKEY_LOCAL_MACHINE\SOFTWARE\Kadrith\Quellmoor"), a value is a key of that section. Key paths
// and value names match without regard to ASCII case, as in the registry. The file is read and
// written through the profile-string layer, so writes are atomic. A 4-byte value is kept as the
// text "dword:" and eight hexadecimal digits ("~MHz=dword:00000960").
// The values the system itself keeps about the machine are answered from the machine when the
// store does not hold them: the processor speed ("~MHz" of
// "HARDWARE\DESCRIPTION\System\CentralProcessor\0" under the local machine) from the first
// "cpu MHz" line of /proc/cpuinfo, rounded. Nothing else is: there is no DirectX key here.
// Left out: value types other than text and 4-byte numbers, key enumeration and deletion,
// security, the machine-wide hive (the local-machine root is kept per user like the rest).

#include <cstddef>
#include <cstdint>
#include <string>

namespace Win32
{
enum class RegistryRoot
{
    LocalMachine,
    CurrentUser,
};

// The folder "quellmoor" of the user's config folder, where the per-user stores live (this key
// store, the data-protection key); empty when the user has no home folder.
std::string GetUserStoreFolder();
// The store's file; empty when the user has no home folder.
std::string GetRegistryFilePath();

// Reads a text value of at most maxBytes bytes as the registry counts them (UTF-16 with its
// terminator); a longer value is cut there. False when the key or value is missing or empty.
bool RegistryGetString(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName,
                       std::u16string& value, size_t maxBytes);
// Writes a text value, creating the store, the key and the value as needed.
bool RegistrySetString(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName,
                       const char16_t* value);

// The registry's result codes that the 4-byte reads give.
constexpr int32_t kRegistrySuccess = 0;
constexpr int32_t kRegistryFileNotFound = 2;
constexpr int32_t kRegistryMoreData = 234;
constexpr int32_t kRegistryUnsupportedType = 1630;

// Reads a 4-byte value in the shape of RegQueryValueExW: `byteCount` holds the buffer's size in
// bytes on entry and the value's size, 4, on return. With a null buffer only the size is answered;
// a buffer of fewer than 4 bytes gives kRegistryMoreData with the size and is left alone. No
// store, no key or value, or a "dword:" text that does not parse: kRegistryFileNotFound. A value
// kept as text is no number: kRegistryUnsupportedType (as RegGetValueW restricted to REG_DWORD).
int32_t RegistryGetDword(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName, void* data,
                         uint32_t* byteCount);
// Writes a 4-byte value, creating the store, the key and the value as needed.
bool RegistrySetDword(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName, uint32_t value);
}
