#pragma once
// Stands in for the per-user data protection of CryptProtectData and CryptUnprotectData: a blob
// that only the same user can turn back into the data. Data is sealed with AES-256-GCM under a
// random 256-bit key made on first use and kept in "protect.key" (mode 0600) in the per-user store
// folder (Registry.h; mode 0700). Before the key is used, the folder and the file must belong to
// the user and be closed to everyone else, and the file must hold exactly one key; otherwise
// nothing is sealed or opened. Every blob has a fresh random nonce, and the caller's entropy text
// is bound in as associated data, so a blob opens only with the same entropy.
// Blob: version byte 1, the 12-byte nonce, the sealed data, the 16-byte tag.
// Left out: prompts, the machine-wide scope, and roaming of keys between machines.

#include <string>
#include <string_view>

namespace Win32
{
constexpr size_t kProtectedOverhead = 1 + 12 + 16;

bool CryptProtectData(std::string_view data, std::u16string_view entropy, std::string& blob);
// False for a blob made under another key or entropy, a damaged blob, or no usable key; `data`
// is then empty.
bool CryptUnprotectData(std::string_view blob, std::u16string_view entropy, std::string& data);

// The key file; empty when the user has no home folder.
std::string GetProtectionKeyPath();
}
