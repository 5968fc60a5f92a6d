// Reads random bytes as a record's fields: shorts, longs, biased lengths, bytes and texts in a
// pattern the first byte chooses. The reader must stay inside the bytes and keep its error.
#include "online/sdk/framework/FieldStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    Vosk::FieldBuffer buffer(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()));
    Vosk::FieldReader reader(buffer);
    uint32_t pattern = data[0];
    char text[17];
    uint8_t raw[8];
    for (int field = 0; field < 64; ++field, pattern = pattern * 5 + 1)
    {
        uint16_t s;
        uint32_t l;
        int32_t b;
        switch (pattern % 5)
        {
        case 0: reader.GetShort(s); break;
        case 1: reader.GetLong(l); break;
        case 2: reader.GetBiasedLong(b); break;
        case 3: reader.GetBytes(raw, pattern % 9); break;
        default: reader.GetText(text, 16); break;
        }
        if (buffer.readPosition > bytes.size())
            std::abort();
    }
    return 0;
}
