// Reads a morph's GFF form: ".mor" files, and the hero's head as the character data keeps it,
// which is stored remotely.
#include "fuzz/MorphFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CheckFuzzedMorph(&GraphicsStructures::ReadMorphGFF, data, size);
}
