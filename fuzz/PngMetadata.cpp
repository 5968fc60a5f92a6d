// Looks for the program's marker and texts in any bytes taken as a PNG file, then marks the file
// and writes, replaces and reads a text, as the screenshot screen does.
#include "FuzzScratchFile.h"
#include "resources/images/PNGFileAccess.h"

#include <cstddef>
#include <cstdint>
#include <string>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& scratch = QmFuzz::ScratchPath(".png");
    if (!QmFuzz::WriteInput(scratch, data, size))
        return 0;
    YDFileAccess::PNGFileAccess file(YDBase::YDString(scratch.c_str()),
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
