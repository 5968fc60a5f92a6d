#pragma once
// The layout of a GFF V3.2 file, shared by its reader, the tools and the tests that build files.
//
// A V3.2 file is a 56-byte header of fourteen little-endian 32-bit values followed by six flat
// tables placed wherever the header says; every offset counts from the start of the file:
//
//   0       file type: the resource type's extension in capitals, padded with spaces ("UTC ")
//   4       version "V3.2"
//   8, 12   struct table offset, struct count          (12-byte entries)
//   16, 20  field table offset, field count            (12-byte entries)
//   24, 28  label table offset, label count            (16-byte entries)
//   32, 36  field data offset, size in bytes
//   40, 44  field indices offset, size in bytes
//   48, 52  list indices offset, size in bytes
//
// Struct entry: type id, data, field count. The data is the field's index when the struct has
// exactly one field, else the byte offset of its run of 32-bit field indices.
// Field entry: type id, label index, data (the value itself for the small types, a struct index,
// or a byte offset into the field data or the list indices).
// Label: 16 bytes padded with zeros; a 16-character label has no terminator.
// List block: a 32-bit count, then that many 32-bit struct indices.

#include <cstdint>

namespace GFF32
{
constexpr uint32_t HeaderSize = 56;
constexpr uint32_t HeaderFileType = 0;
constexpr uint32_t HeaderVersion = 4;
// The first of the six (offset, count or size) pairs; table t's pair lies at 8 + 8 * t.
constexpr uint32_t HeaderTables = 8;

// "V3.2" read as a little-endian 32-bit value.
constexpr uint32_t Version = 0x322E3356u;

constexpr uint32_t StructEntrySize = 12;
constexpr uint32_t FieldEntrySize = 12;
constexpr uint32_t LabelSize = 16;

// No value yet: the data word of a struct without fields and of a field not yet filled in.
constexpr uint32_t NoData = 0xFFFFFFFFu;

// The six tables in header order.
enum Table : uint32_t
{
    Structs = 0,
    Fields,
    Labels,
    FieldData,
    FieldIndices,
    ListIndices,
    TableCount
};

// The size of one element of a table: the first three count entries, the others count bytes.
constexpr uint32_t ElementSize(uint32_t table)
{
    return table == Structs ? StructEntrySize : table == Fields ? FieldEntrySize : table == Labels ? LabelSize : 1;
}

// The field types that are read and written; other type ids are neither.
enum FieldType : uint32_t
{
    TypeBYTE = 0,
    TypeWORD = 2,
    TypeSHORT = 3,
    TypeDWORD = 4,
    TypeINT = 5,
    TypeFLOAT = 8,
    TypeString = 10,
    TypeResRef = 11,
    TypeLocString = 12,
    TypeVOID = 13,
    TypeStruct = 14,
    TypeList = 15
};
}
