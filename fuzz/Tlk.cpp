// Reads a talk table as the game does: lookups of ids near and far from those stored, and a walk
// over every slot as the tool lists them.
#include "base/text/YDString.h"
#include "resources/tlk/LoadedTalkTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const LoadedTalkTable table(data, size, u"fuzz");
    YDBase::YDString text;
    for (uint32_t id = 0; id < 64; ++id)
        table.Find(id, text);
    table.Find(0xFFFFFFFEu, text);
    table.Find(407432, text);
    uint32_t id = 0;
    for (uint32_t slot = 0; slot < table.GetSlotCount() && slot < 100000; ++slot)
        if (table.GetSlot(slot, id, text))
            table.Find(id, text);
    return 0;
}
