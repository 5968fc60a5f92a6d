// Reads "modelhierarchies.fdl" from the bytes as the model assets' manager does, then looks up a
// few model names as the model loading task does.
#include "graphics/models/ModelDependencyLists.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GraphicsStructures::ModelDependencyLists lists;
    const bool read = lists.Read(std::span<const uint8_t>(data, size));
    // A file refused leaves the table as it was: empty.
    if (!read && lists.GetCount() != 0)
        std::abort();
    size_t names = 0;
    for (const char16_t* model : {u"door.mmh", u"Gate.mmh", u"", u"gate.mmh"})
        if (const std::vector<YDBase::YDString>* needed = lists.Find(model))
            for (const YDBase::YDString& name : *needed)
                names += name.Length();
    // Reading the same bytes again over the table gives the same table.
    const size_t count = lists.GetCount();
    if (lists.Read(std::span<const uint8_t>(data, size)) != read || lists.GetCount() != count)
        std::abort();
    return names == static_cast<size_t>(-1) ? 1 : 0;
}
