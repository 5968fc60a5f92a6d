// Reads a peer's tag-field text as the transaction reader does: every name it holds is found and
// read as a number, an address, a string and raw text, and a tag is set and deleted in a copy of
// the same size. Nothing may read past the terminator or write past the buffer.
#include "online/sdk/kit/KitTag.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    char name[32];
    char value[64];
    int32_t names = 0;
    for (const char* p = TagNextName(text.c_str(), name, sizeof name); p && names < 1000;
         p = TagNextName(p, name, sizeof name), ++names)
    {
        const char* found = TagFind(text.c_str(), name);
        TagGetNumber(found, 0);
        TagGetAddress(found, 0);
        TagGetString(found, value, sizeof value, "");
        TagGetString(found, nullptr, 0, nullptr);
        TagGetRaw(found, value, sizeof value, nullptr);
    }
    std::vector<char> copy(text.c_str(), text.c_str() + text.size() + 1);
    copy.resize(copy.size() + 16);
    TagSetString(copy.data(), static_cast<int32_t>(copy.size()), "fuzz", "a b%c");
    TagSetNumber(copy.data(), static_cast<int32_t>(copy.size()), "n", -12);
    TagDelete(copy.data(), "fuzz");
    return 0;
}
