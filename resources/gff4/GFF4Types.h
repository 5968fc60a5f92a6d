#pragma once
// The vocabulary shared by every GFF V4.0 reader and writer: the header and table sizes, the
// type-and-flags word of a field and the size and alignment of each value type.

#include "base/binary/LittleEndian.h"

#include <cstdint>
#include <optional>

namespace GFF4
{
constexpr uint32_t HeaderSize = 28;
constexpr uint32_t DefinitionSize = 16;
constexpr uint32_t FieldEntrySize = 12;

constexpr uint32_t Magic = YDBase::FourCC("GFF ");
constexpr uint32_t Version = YDBase::FourCC("V4.0");
constexpr uint32_t PlatformPC = YDBase::FourCC("PC  ");
constexpr uint32_t PlatformPS3 = YDBase::FourCC("PS3 ");
constexpr uint32_t PlatformX360 = YDBase::FourCC("X360");

// Header field positions.
constexpr uint32_t HeaderMagic = 0;
constexpr uint32_t HeaderVersion = 4;
constexpr uint32_t HeaderPlatform = 8;
constexpr uint32_t HeaderFileType = 12;
constexpr uint32_t HeaderFileTypeVersion = 16;
constexpr uint32_t HeaderStructCount = 20;
constexpr uint32_t HeaderDataOffset = 24;

// The type-and-flags word of a field entry.
constexpr uint32_t ListFlag = 0x80000000u;
constexpr uint32_t StructFlag = 0x40000000u;
constexpr uint32_t ReferenceFlag = 0x20000000u;
constexpr uint32_t FlagMask = ListFlag | StructFlag | ReferenceFlag;
constexpr uint32_t TypeMask = 0x0000FFFFu;
// Type id of a value whose type is stored beside it in the data; valid only as a reference.
constexpr uint32_t GenericType = 0xFFFFu;
constexpr uint32_t GenericReference = ReferenceFlag | GenericType;
constexpr uint32_t GenericList = ListFlag | ReferenceFlag | GenericType;

// An offset that points nowhere: no struct, no list, the empty string. Unwritten bytes are 0xFF,
// so an unset offset slot reads as this.
constexpr uint32_t NoOffset = 0xFFFFFFFFu;

enum TypeId : uint32_t
{
    UInt8 = 0,
    Int8 = 1,
    UInt16 = 2,
    Int16 = 3,
    UInt32 = 4,
    Int32 = 5,
    UInt64 = 6,
    Int64 = 7,
    Float = 8,
    Double = 9,
    Vector3 = 10,
    Reserved = 11,
    Vector4 = 12,
    Quaternion = 13,
    String = 14,
    Color = 15,
    Matrix4x4 = 16,
    TalkString = 17,
};

// Bytes of a plain value of a type id; ids the format does not know count as 4.
constexpr uint32_t TypeSize(uint32_t typeId)
{
    switch (typeId)
    {
    case UInt8: case Int8: return 1;
    case UInt16: case Int16: return 2;
    case UInt64: case Int64: case Double: return 8;
    case Vector3: case Vector4: case Quaternion: case Color: return 16;
    case Matrix4x4: return 64;
    case TalkString: return 8;
    default: return 4;
    }
}

constexpr uint32_t TypeAlignment(uint32_t typeId)
{
    switch (typeId)
    {
    case UInt8: case Int8: return 1;
    case UInt16: case Int16: return 2;
    case UInt64: case Int64: case Double: return 8;
    case Vector3: case Vector4: case Quaternion: case Color: case Matrix4x4: return 16;
    default: return 4;
    }
}

constexpr bool IsList(uint32_t typeAndFlags) { return (typeAndFlags & ListFlag) != 0; }
constexpr bool IsStruct(uint32_t typeAndFlags) { return (typeAndFlags & StructFlag) != 0; }
constexpr bool IsReference(uint32_t typeAndFlags) { return (typeAndFlags & ReferenceFlag) != 0; }
constexpr bool IsGeneric(uint32_t typeAndFlags) { return (typeAndFlags & TypeMask) == GenericType; }
constexpr uint32_t TypeIdOf(uint32_t typeAndFlags) { return typeAndFlags & TypeMask; }
// An embedded struct: the struct flag alone, the instance lying inline in the slot.
constexpr bool IsEmbeddedStruct(uint32_t typeAndFlags)
{
    return (typeAndFlags & FlagMask) == StructFlag;
}
// A plain value stored inline: no flag at all.
constexpr bool IsPlain(uint32_t typeAndFlags) { return (typeAndFlags & FlagMask) == 0; }

// The platforms whose files are big-endian. Any other tag, "PC  " included, is read and written
// in the host's order.
constexpr bool IsBigEndianPlatform(uint32_t tag) { return tag == PlatformPS3 || tag == PlatformX360; }

constexpr uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}
}

// One field of a struct definition.
struct GFF4FieldEntry
{
    uint32_t label = 0;
    uint32_t typeAndFlags = 0;
    uint32_t offset = 0;

    bool operator==(const GFF4FieldEntry&) const = default;
};

// A field entry found by a lookup, or nothing when the struct has no such field.
using GFF4FieldRef = std::optional<GFF4FieldEntry>;
