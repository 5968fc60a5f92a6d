// A telemetry token as the server hands it out, read by the telemetry buffer: the address, port,
// locale and authentication fields, then the country check against a disabled list taken from
// the same input. Whatever the text, the buffer must answer 0 or 'miss', keep its country to two
// characters and its texts within their fields, and a token that is not accepted must leave the
// buffer unable to upload.
#include "fuzz/FuzzText.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/TelemetryBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = FuzzTextUpToNul(data, size);
    // A line feed splits the token from the disabled-country list.
    const size_t split = text.find('\n');
    const std::string token = text.substr(0, split);
    const std::string disabled = split == std::string::npos ? std::string() : text.substr(split + 1);

    TelemetryBuffer* buffer = TelemetryCreate(4, 1);
    if (!buffer)
        return 0;
    TelemetrySetting(buffer, KitCode("cdbl"), 0, disabled.c_str());
    const int32_t result = TelemetryConfigure(buffer, token.c_str());
    if (result != 0 && result != TelemetryTokenMissing)
        std::abort();
    char country[8] = {};
    if (TelemetryQuery(buffer, KitCode("locl"), country, sizeof country) == 0 && std::strlen(country) > 2)
        std::abort();
    TelemetryEvent(buffer, KitCode("FUZZ"), KitCode("TOKN"), token.c_str());
    TelemetryEventRecord record;
    if (TelemetryPeek(buffer, 0, record) && record.text[TelemetryTextLength] != 0)
        std::abort();
    // Still halted and without a channel: nothing may leave, whatever the token said.
    TelemetryPump(buffer);
    if (TelemetryQuery(buffer, KitCode("nume"), nullptr, 0) != 1)
        std::abort();
    TelemetryDestroy(buffer);
    return 0;
}
