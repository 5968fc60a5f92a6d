// Reads a credits text (".cre") from the bytes as the credits screen does when it shows: the
// UTF-16 text after its byte-order mark and the number of its CR LF pairs.
#include "gui/screens/GUICredits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GUI::CreditsText read = GUI::ReadCreditsText(data, size);
    const size_t units = read.text.Length();
    // Every code unit but a NUL comes from two bytes after the mark, and a pair needs two units.
    size_t expected = 0;
    if (size > 2 && data[0] == 0xFF && data[1] == 0xFE)
        for (size_t i = 2; i + 1 < size; i += 2)
            expected += (data[i] | data[i + 1]) != 0 ? 1 : 0;
    if (units != expected)
        std::abort();
    if (read.newlines > units / 2)
        std::abort();
    return 0;
}
