#pragma once
// The archive fuzz targets read through the real sources, which open files: each input is written
// to one scratch file of the process, rewritten for every input and removed at exit.

#include "base/text/YDString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace ArchiveFuzz
{
// `suffix` is the extension the sources expect (".erf", ".rim").
inline const std::string& ScratchPath(const char* suffix)
{
    static std::string path;
    if (path.empty())
    {
        path = "/tmp/qmarchivefuzz_" + std::to_string(::getpid()) + suffix;
        std::atexit([] { std::remove(path.c_str()); });
    }
    return path;
}

inline bool WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    return ok;
}

inline YDBase::YDString Wide(const std::string& text)
{
    YDBase::YDString s;
    s.AssignNarrow(text.c_str());
    return s;
}
}
