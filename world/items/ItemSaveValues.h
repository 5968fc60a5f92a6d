#pragma once
// The lists of 32-bit integers that item saves keep (property ids and powers, known recipes) in
// editable GFF V4.0 structs (and the other saves that keep such lists, the faction groups). A list
// is used only where the struct declares it as a list of the element type: INT32, or UINT32 whose
// words read as the same 32-bit integers.

#include "resources/gff4/GFF4Types.h"

#include "resources/gff4/GFF4Types.h"

#include <cstdint>
#include <vector>

class GFF4Struct;

namespace ItemSaveValues
{
// Sizes the list to the values and writes them; false when the struct has no such list.
// A list of UINT32 (`elementType`) takes the same four bytes per value.
bool WriteIntList(const GFF4Struct& data, uint32_t label, const std::vector<int32_t>& values,
                  uint32_t elementType = GFF4::Int32);
// The values of the list; false, with `out` untouched, when the struct has no such list.
bool ReadIntList(const GFF4Struct& data, uint32_t label, std::vector<int32_t>& out, uint32_t elementType = GFF4::Int32);
}
