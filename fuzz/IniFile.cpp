// Reads a profile-string (ini) file made of the fuzz input: the lookups the options, key bindings,
// log settings and the online URL table make, with result buffers of every small size, then a
// write of one key and a read of it back. The reader has no buffer entry point, so the input
// goes through a temporary file, one per process.
#include "platform/win32/ProfileStrings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
std::u16string Widen(const std::string& narrow)
{
    return std::u16string(narrow.begin(), narrow.end());
}

std::filesystem::path g_file;

void RemoveFile()
{
    std::error_code ignored;
    std::filesystem::remove(g_file, ignored);
}

const std::u16string& FilePath()
{
    static const std::u16string path = [] {
        g_file = std::filesystem::temp_directory_path() / ("qm-fuzz-ini-" + std::to_string(getpid()) + ".ini");
        std::atexit(RemoveFile);
        return Widen(g_file.string());
    }();
    return path;
}

// The first section name and the first key named in the input, so that lookups hit what is there
// as well as what is not.
void NamesFromInput(const uint8_t* data, size_t size, std::u16string& section, std::u16string& key)
{
    size_t i = 0;
    while (i < size && data[i] != '[')
        ++i;
    for (++i; i < size && data[i] != ']' && data[i] != '\n' && section.size() < 64; ++i)
        section.push_back(data[i]);
    size_t lineStart = 0;
    for (size_t j = 0; j < size && key.empty(); ++j)
    {
        if (data[j] == '\n')
            lineStart = j + 1;
        else if (data[j] == '=' && data[lineStart] != '[')
            for (size_t k = lineStart; k < j && key.size() < 64; ++k)
                key.push_back(data[k]);
    }
}

void Lookup(const char16_t* section, const char16_t* key, const char16_t* path)
{
    std::array<char16_t, 64> buffer{};
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(7), buffer.size()})
    {
        buffer.fill(u'#');
        const size_t n = Win32::GetPrivateProfileString(section, key, u"default ", buffer.data(), size, path);
        // At most size - 1 characters, always terminated.
        if (size == 0 ? n != 0 : (n >= size || buffer[n] != u'\0'))
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string& path = FilePath();
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            return 0;
    }

    std::u16string section, key;
    NamesFromInput(data, size, section, key);
    Lookup(section.c_str(), key.c_str(), path.c_str());
    Lookup(u"GameOptions", u"IniVersion", path.c_str());
    Lookup(u"LogTypes", u"Error", path.c_str());
    // The online features' URL table and edition file.
    Lookup(u"URLs", u"7", path.c_str());
    Lookup(u"SKU", u"SKU", path.c_str());
    Lookup(u"", u"", path.c_str());

    // A write keeps every other line; what it wrote must read back.
    if (Win32::WritePrivateProfileString(u"FuzzSection", u"FuzzKey", u"written", path.c_str()))
    {
        std::array<char16_t, 16> buffer{};
        Win32::GetPrivateProfileString(u"FuzzSection", u"FuzzKey", u"", buffer.data(), buffer.size(), path.c_str());
        if (std::u16string(buffer.data()) != u"written")
            std::abort();
    }
    return 0;
}
