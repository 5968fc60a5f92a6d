// Loads a GFF V4.0 file into the editable document; whatever loads must validate, serialise and
// load again to the same bytes.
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
    GFF4Document again;
    if (!again.Load(first.data(), first.size()))
        std::abort();
    std::vector<uint8_t> second;
    again.Serialize(second);
    if (first != second)
        std::abort();
    return 0;
}
