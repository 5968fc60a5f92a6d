// Reads a peer's date text as the HTTP client does: any bytes, terminated, must give a second or
// 0, never a read past the terminator; a second it gives must turn back into the same fields.
#include "online/sdk/kit/KitBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint32_t seconds = KitParseDate(text.c_str());
    if (seconds != 0)
    {
        KitDate date;
        KitTimeToDate(&date, seconds);
        if (KitDateToTime(&date) != seconds)
            std::abort();
    }
    return 0;
}
