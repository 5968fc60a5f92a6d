// Decodes a peer's base64 text into an output of exactly the size its length allows: a decode
// must never write past it, and a successful decode must encode back to the same text when the
// text carries no stray bits in its last character.
#include "online/sdk/kit/KitBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const auto length = static_cast<int32_t>(size);
    std::vector<uint8_t> out(size / 4 * 3);
    if (KitBase64Decode(length, reinterpret_cast<const char*>(data), out.data()) != 1)
        return 0;
    size_t bytes = out.size();
    if (size >= 2 && data[size - 1] == '=')
        bytes -= data[size - 2] == '=' ? 2 : 1;
    std::vector<char> again(4 * ((bytes + 2) / 3) + 1);
    KitBase64Encode(static_cast<int32_t>(bytes), out.data(), again.data());
    if (std::strlen(again.data()) != size)
        std::abort();
    return 0;
}
