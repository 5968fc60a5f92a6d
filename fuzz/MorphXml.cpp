// Reads a morph's XML form (".mor.xml"), which add-in content brings.
#include "fuzz/MorphFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return CheckFuzzedMorph(&GraphicsStructures::ReadMorphXML, data, size);
}
