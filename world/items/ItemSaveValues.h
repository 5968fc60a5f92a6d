#pragma once
// The lists of 32-bit integers that item saves keep (property ids and powers, known recipes) in
// editable GFF V4.0 structs. A list is used only where the struct declares it as a list of INT32.

#include <cstdint>
#include <vector>

class GFF4Struct;

namespace ItemSaveValues
{
// Sizes the list to the values and writes them; false when the struct has no such list.
bool WriteIntList(const GFF4Struct& data, uint32_t label, const std::vector<int32_t>& values);
// The values of the list; false, with `out` untouched, when the struct has no such list.
bool ReadIntList(const GFF4Struct& data, uint32_t label, std::vector<int32_t>& out);
}
