// Parses a server's date text into a date and a date-time: any result code, but a date that
// parses must format and parse back to the same date.
#include "online/sdk/framework/VoskDate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Vosk::VoskDate date;
    if (date.Parse(text.c_str()) == 0)
    {
        char buffer[32];
        date.Format(buffer, sizeof buffer);
        Vosk::VoskDate again;
        if (again.Parse(buffer) != 0 || Vosk::VoskDate::IsEarlier(date, again) || Vosk::VoskDate::IsEarlier(again, date))
            std::abort();
    }
    Vosk::VoskDateTime time;
    time.Parse(text.c_str());
    char buffer[8];
    time.Format(buffer, sizeof buffer);
    return 0;
}
