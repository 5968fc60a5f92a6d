// Reads an animation's event table (".evt") from the bytes and asks it for the times of a few
// event ids, in seconds and in milliseconds, as the animation manager and the animation banks do,
// then reads every event whole as a playing animation does.
#include "resources/gff4/AnimEventTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const AnimEventTable table(std::span<const uint8_t>(data, size), 0);
    for (const int32_t eventId : {0, 1, 2, 7, -1})
    {
        const double seconds = table.GetEventTime(eventId);
        const int32_t ms = table.GetEventTimeMs(eventId);
        // Both units name the same event: a time in milliseconds is the seconds truncated, and a
        // table that did not load has no events at all.
        if (ms != -1 && ms != static_cast<int32_t>(seconds * 1000.0))
            std::abort();
        if (!table.IsLoaded() && (ms != -1 || seconds != -1.0))
            std::abort();
    }
    uint32_t whole = 0;
    for (uint32_t i = 0; i <= table.GetEventCount(); ++i)
    {
        AnimEventRecord event;
        whole += table.GetEvent(i, event) ? 1 : 0;
    }
    // Past the count there is no event.
    if (whole > table.GetEventCount())
        std::abort();
    return 0;
}
