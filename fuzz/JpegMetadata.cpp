// Reads the program's metadata from any bytes taken as a JPEG file, then writes a new block into
// the file and reads it back, as the screenshot screen does with a file it finds on disk.
#include "FuzzScratchFile.h"
#include "resources/images/JPGFileAccess.h"

#include <cstddef>
#include <cstdint>
#include <string>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& scratch = QmFuzz::ScratchPath(".jpg");
    if (!QmFuzz::WriteInput(scratch, data, size))
        return 0;
    const YDBase::YDString path(scratch.c_str());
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
