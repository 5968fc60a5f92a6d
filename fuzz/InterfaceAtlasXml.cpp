// Reads an interface atlas description through the engine's XML reader into a registry, then looks
// up every source name it listed: each must answer an atlas of the list or none.
#include "FuzzScratchFile.h"
#include "gui/framework/AtlasRegistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    const std::string& path = QmFuzz::ScratchPath(".xml");
    if (!QmFuzz::WriteInput(path, data, size))
        return 0;
    GUI::AtlasSourceMap sources;
    std::vector<YDBase::YDString> atlases;
    {
        GUI::ScaleformAtlasReader reader(YDBase::YDString(path.c_str()), sources, atlases, false);
        reader.Parse();
    }
    for (const auto& [name, entry] : sources)
        if (entry.atlasIndex < -1 || entry.atlasIndex >= static_cast<int32_t>(atlases.size()))
            std::abort();
    return 0;
}
