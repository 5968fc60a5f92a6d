#include "platform/win32/Registry.h"

#include "platform/win32/ProfileStrings.h"
#include "platform/win32/WideText.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace Win32
{
namespace
{
std::u16string SectionName(RegistryRoot root, const char16_t* keyPath)
{
    std::u16string section = root == RegistryRoot::LocalMachine ? u"HKEY_LOCAL_MACHINE\\" : u"HKEY_CURRENT_USER\\";
    section += keyPath ? keyPath : u"";
    return section;
}

std::string ConfigFolder()
{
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
    std::vector<char16_t> buffer(maxBytes / sizeof(char16_t));
    const size_t n = GetPrivateProfileString(section.c_str(), valueName, u"", buffer.data(), buffer.size(),
                                             path.c_str());
    value.assign(buffer.data(), n);
    return n != 0;
}

bool RegistrySetString(RegistryRoot root, const char16_t* keyPath, const char16_t* valueName, const char16_t* value)
{
    const std::string file = GetRegistryFilePath();
    if (file.empty() || !valueName)
        return false;
    const std::string folder = file.substr(0, file.rfind('/'));
    ::mkdir(ConfigFolder().c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    const std::u16string path = FromUtf8(file);
    const std::u16string section = SectionName(root, keyPath);
    return WritePrivateProfileString(section.c_str(), valueName, value ? value : u"", path.c_str());
}
}
