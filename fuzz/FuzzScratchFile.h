#pragma once
// Fuzz targets whose readers open files (archives, images) write each input to one scratch file of
// the process, rewritten for every input and removed at exit.

#include "base/text/YDString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace QmFuzz
{
// `suffix` is the extension the reader expects (".erf", ".jpg", ...). One path per process.
inline const std::string& ScratchPath(const char* suffix)
{
    static std::string path;
    if (path.empty())
    {
        path = (std::filesystem::temp_directory_path() / ("qmfuzz_" + std::to_string(::getpid()) + suffix)).string();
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
