#pragma once
// Helpers of the XML tests: a scratch folder, the folder of the tests' own files, and the UTF-8
// rendering that the event lists are compared in.

#include "base/text/YDString.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace XMLTest
{
using ScratchFolder = QmTest::ScratchFolder;

// The folder of this file in the source tree. The compiler may have been given a path relative to
// the build folder (ccache's base folder), so the build folder's cache is asked when __FILE__ is
// not an absolute path.
inline std::filesystem::path SourceFolder()
{
    const std::filesystem::path file(__FILE__);
    if (file.is_absolute() && std::filesystem::exists(file))
        return file.parent_path();
    std::error_code ec;
    for (std::filesystem::path dir = std::filesystem::current_path(ec); !dir.empty(); dir = dir.parent_path())
    {
        std::ifstream cache(dir / "CMakeCache.txt");
        const std::string key = "Quellmoor_SOURCE_DIR:STATIC=";
        for (std::string line; std::getline(cache, line);)
            if (line.rfind(key, 0) == 0)
                return std::filesystem::path(line.substr(key.size())) / "tests/resources/xml";
        if (dir == dir.parent_path())
            break;
    }
    return {};
}

inline void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The escaping of the oracle script: backslash, line feed, carriage return and tab.
inline std::string Escape(const std::string& utf8)
{
    std::string out;
    for (char c : utf8)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

inline std::string Utf8(const YDBase::YDString& text)
{
    return std::string(text.ToMultiByte().c_str(), text.ToMultiByte().Length());
}

inline std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        AppendUtf8(out, static_cast<char32_t>(c));
    return out;
}

inline std::string Utf8(const char16_t* text, int count)
{
    return Utf8(YDBase::YDString(text, static_cast<YDBase::YDString::size_type>(count)));
}
}
