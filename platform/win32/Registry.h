#pragma once
// Stands in for the registry values the program reads and writes (RegOpenKeyExW,
// RegQueryValueExW and RegSetValueExW on text values) with a small file-backed key store: one ini
// file, "registry.ini" in the folder "quellmoor" of the user's config folder ($XDG_CONFIG_HOME,
// else ~/.config). A key is a section named after its root and path
// ("HKEY_LOCAL_MACHINE\SOFTWARE\Kadrith\Quellmoor"), a value is a key of that section. Key paths
// and value names match without regard to ASCII case, as in the registry. The file is read and
// written through the profile-string layer, so writes are atomic.
// Left out: value types other than text, key enumeration and deletion, security, the machine-wide
// hive (the local-machine root is kept per user like the rest).

#include <cstddef>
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
}
