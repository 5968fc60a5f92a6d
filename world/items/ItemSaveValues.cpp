/*
 * Copies vectors of 32-bit integers to and from list fields of a GFF4 struct, four little-endian
 * bytes per value. Both directions find the list by label and element type first, and give up with
 * false when that yields an empty list handle.
 */
#include "world/items/ItemSaveValues.h"

#include "base/binary/LittleEndian.h"
#include "resources/gff4/GFF4Struct.h"
#include "script/data/Gff4Values.h"

namespace ItemSaveValues
{
bool WriteIntList(const GFF4Struct& data, uint32_t label, const std::vector<int32_t>& values, uint32_t elementType)
{
    const GFF4List list = ScriptDataGff4::ValueList(data, label, elementType);
    // The list must have its final size before the loop, which stores straight into the element
    // addresses.
    if (list.IsEmpty() || !ScriptDataGff4::ResizeValues(list, static_cast<uint32_t>(values.size())))
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        YDBase::StoreLE<int32_t>(ScriptDataGff4::ValueAt(list, static_cast<uint32_t>(i)), values[i]);
    return true;
}

bool ReadIntList(const GFF4Struct& data, uint32_t label, std::vector<int32_t>& out, uint32_t elementType)
{
    const GFF4List list = ScriptDataGff4::ValueList(data, label, elementType);
    if (list.IsEmpty())
        return false;
    // A successful read replaces the earlier contents rather than adding to them.
    out.clear();
    for (uint32_t i = 0, count = ScriptDataGff4::ValueCount(list); i < count; ++i)
        out.push_back(YDBase::LoadLE<int32_t>(ScriptDataGff4::ValueAt(list, i)));
    return true;
}
}
