/*
 * Keeps registry values as entries of an ini file in the user's configuration folder, with a
 * section for each root and key path. Numbers are stored as text, "dword:" and hexadecimal digits,
 * so they pass through the string functions in both directions. The file's place is worked out
 * from the environment on every call, and nothing is cached here. The processor speed is the one
 * value that can come from the kernel instead, when the file has no entry for it.
 */
#include "platform/win32/Registry.h"

#include "platform/win32/ProfileStrings.h"
#include "platform/win32/WideText.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace Win32
{
namespace
{
// The root and the key path form one flat section name, such as "HKEY_CURRENT_USER\Software". A
// null path leaves just the root and its backslash.
std::u16string SectionName(RegistryRoot root, const char16_t* keyPath)
{
    std::u16string section = root == RegistryRoot::LocalMachine ? u"HKEY_LOCAL_MACHINE\\" : u"HKEY_CURRENT_USER\\";
    section += keyPath ? keyPath : u"";
    return section;
}

constexpr char16_t kDwordPrefix[] = u"dword:";
constexpr size_t kDwordPrefixLength = 6;

// "dword:" and one to eight hexadecimal digits; false for anything else.
bool ParseDword(std::u16string_view text, uint32_t& value)
{
    // Eight digits fill 32 bits exactly, so the shifts below lose none. "dword:1f" gives 1 * 16 +
    // 15 = 31.
    if (text.size() <= kDwordPrefixLength || text.size() > kDwordPrefixLength + 8 ||
        !EqualsNoCase(text.substr(0, kDwordPrefixLength), kDwordPrefix))
        return false;
    uint32_t result = 0;
    for (char16_t c : text.substr(kDwordPrefixLength))
    {
        uint32_t digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = static_cast<uint32_t>(c - u'0');
        else if (c >= u'a' && c <= u'f')
            digit = static_cast<uint32_t>(c - u'a' + 10);
        else if (c >= u'A' && c <= u'F')
            digit = static_cast<uint32_t>(c - u'A' + 10);
        else
            return false;
        result = result << 4 | digit;
    }
    value = result;
    return true;
}

// The processor speed the system keeps under the local machine, from the kernel's processor
// list: the first "cpu MHz" line, rounded. False on a machine whose list names no speed.
bool MachineProcessorSpeed(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName, uint32_t& value)
{
    // valueName must not be null here; RegistryGetDword has checked it.
    if (root != RegistryRoot::LocalMachine || !keyPath ||
        !EqualsNoCase(keyPath, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0") ||
        !EqualsNoCase(valueName, u"~MHz"))
        return false;
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
    {
        if (line.rfind("cpu MHz", 0) != 0)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return false;
        char* end = nullptr;
        const double mhz = std::strtod(line.c_str() + colon + 1, &end);
        // Written as !(mhz >= 1.0) so that NaN is refused too, which mhz < 1.0 would let through.
        // The upper bound is the largest uint32_t.
        if (end == line.c_str() + colon + 1 || !(mhz >= 1.0) || mhz > 4294967295.0)
            return false;
        value = static_cast<uint32_t>(std::lround(mhz));
        return true;
    }
    return false;
}

std::string ConfigFolder()
{
    // A variable that is set but empty counts as unset. With neither variable the result is empty,
    // and reading and writing both fail.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return config;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    return {};
}
}

std::string GetUserStoreFolder()
{
    const std::string config = ConfigFolder();
    return config.empty() ? std::string() : config + "/quellmoor";
}

std::string GetRegistryFilePath()
{
    const std::string folder = GetUserStoreFolder();
    return folder.empty() ? std::string() : folder + "/registry.ini";
}

bool RegistryGetString(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName, std::u16string& value,
                       size_t maxBytes)
{
    value.clear();
    const std::string file = GetRegistryFilePath();
    if (file.empty() || !valueName || maxBytes < sizeof(char16_t))
        return false;
    const std::u16string path = FromUtf8(file);
    const std::u16string section = SectionName(root, keyPath);
    // maxBytes includes the terminator: 32 bytes give 16 characters, 15 of them text. The check
    // above leaves room for at least one.
    std::vector<char16_t> buffer(maxBytes / sizeof(char16_t));
    const size_t n = GetPrivateProfileString(section.c_str(), valueName, u"", buffer.data(), buffer.size(),
                                             path.c_str());
    value.assign(buffer.data(), n);
    // An entry with an empty text is reported like a missing one.
    return n != 0;
}

bool RegistrySetString(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName, const char16_t* value)
{
    const std::string file = GetRegistryFilePath();
    if (file.empty() || !valueName)
        return false;
    // mkdir makes one level at a time, so the parent comes first. Its results are not looked at,
    // since it also fails for a folder that already exists.
    const std::string folder = file.substr(0, file.rfind('/'));
    ::mkdir(ConfigFolder().c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    const std::u16string path = FromUtf8(file);
    const std::u16string section = SectionName(root, keyPath);
    return WritePrivateProfileString(section.c_str(), valueName, value ? value : u"", path.c_str());
}

int32_t RegistryGetDword(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName, void* data,
                         uint32_t* byteCount)
{
    if (!valueName || !byteCount)
        return kRegistryFileNotFound;
    uint32_t value = 0;
    // Room for the prefix and the digits, and one more to tell a longer text from them.
    std::u16string text;
    // The 16 characters hold 15 of text, one more than the longest valid number (6 + 8 = 14). Nine
    // digits thus arrive whole and are refused, not cut to eight and accepted.
    const bool stored =
        RegistryGetString(root, keyPath, valueName, text, (kDwordPrefixLength + 10) * sizeof(char16_t));
    if (stored)
    {
        const bool number = text.size() >= kDwordPrefixLength &&
                            EqualsNoCase(std::u16string_view(text).substr(0, kDwordPrefixLength), kDwordPrefix);
        // Text without the prefix is a value of another type, while a prefix with bad digits
        // counts as not found.
        if (!number)
            return kRegistryUnsupportedType;
        if (!ParseDword(text, value))
            return kRegistryFileNotFound;
    }
    else if (GetRegistryFilePath().empty() || !MachineProcessorSpeed(root, keyPath, valueName, value))
        return kRegistryFileNotFound;
    // The caller's room is saved before the needed size, 4, overwrites it. The caller therefore
    // learns the size even when data is null or the room is too small.
    const uint32_t room = *byteCount;
    *byteCount = sizeof value;
    if (!data)
        return kRegistrySuccess;
    if (room < sizeof value)
        return kRegistryMoreData;
    // Copied as bytes because data may not be aligned for a uint32_t.
    std::memcpy(data, &value, sizeof value);
    return kRegistrySuccess;
}

bool RegistrySetDword(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName, uint32_t value)
{
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string text(kDwordPrefix);
    // Writes all eight digits, highest first, so 31 is stored as "dword:0000001f".
    for (int shift = 28; shift >= 0; shift -= 4)
        text.push_back(digits[(value >> shift) & 15]);
    return RegistrySetString(root, keyPath, valueName, text.c_str());
}
}
