// Loads a GFF V4.0 file into the editable document. Whatever loads must validate and must survive
// a round trip: its serialised bytes load again, validate, and serialise to the same bytes. A
// file that cannot keep that promise has to be refused by the load.
#include "resources/gff4/GFF4Document.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GFF4Document doc;
    if (!doc.Load(data, size) || !doc.Validate())
        return 0;
    std::vector<uint8_t> first;
    doc.Serialize(first);
    // Serialising again without a reload must not change a byte either.
    std::vector<uint8_t> repeat;
    doc.Serialize(repeat);
    if (repeat != first)
        std::abort();
    GFF4Document again;
    if (!again.Load(first.data(), first.size()) || !again.Validate())
        std::abort();
    std::vector<uint8_t> second;
    again.Serialize(second);
    if (first != second)
        std::abort();
    return 0;
}
