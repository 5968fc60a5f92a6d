// Reads the program's metadata from any bytes taken as a JPEG file, then writes a new block into
// the file and reads it back, as the screenshot screen does with a file it finds on disk.
#include "resources/images/JPGFileAccess.h"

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
                ("qm_fuzz_jpeg_" + std::to_string(::getpid()) + ".jpg")).string())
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
    const YDBase::YDString path(scratch.path.c_str());
    YDFileAccess::ImageMetadata metadata;
    {
        YDFileAccess::JPGFileAccess file(path, YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite,
                                         YDFileAccess::kOpenExisting, -1);
        metadata = file.GetMetadata();
        metadata[YDBase::YDString(u"Type")] = YDBase::YDString(u"Screenshot");
        file.WriteMetadata(&metadata);
    }
    YDFileAccess::JPGFileAccess reread(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
    return 0;
}
