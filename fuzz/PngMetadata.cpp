// Looks for the program's marker and texts in any bytes taken as a PNG file, then marks the file
// and writes, replaces and reads a text, as the screenshot screen does.
#include "resources/images/PNGFileAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// One scratch file per process, removed at exit.
struct ScratchFile
{
    ScratchFile()
        : path((std::filesystem::temp_directory_path() /
                ("qm_fuzz_png_" + std::to_string(::getpid()) + ".png")).string())
    {
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    std::string path;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile scratch;
    if (FILE* out = std::fopen(scratch.path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    YDFileAccess::PNGFileAccess file(YDBase::YDString(scratch.path.c_str()),
                                     YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite,
                                     YDFileAccess::kOpenExisting, -1);
    const YDBase::YDString keyword(u"Description");
    YDBase::YDString value;
    int64_t position = 0;
    file.FindTextChunk(keyword, position);
    file.ReadText(keyword, value);
    file.AddMarker();
    file.WriteText(keyword, YDBase::YDString(u"a longer description of the shot"));
    file.WriteText(keyword, YDBase::YDString(u"short"));
    file.ReadText(keyword, value);
    return 0;
}
