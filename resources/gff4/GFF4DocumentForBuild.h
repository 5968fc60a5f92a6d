#pragma once
// The one-pass GFF V4.0 builder and platform writer. The data area grows as one flat buffer; every
// allocation returns its data offset at once and fields are filled in place through cursors, so
// converters can write a file without the block tree of the editable document. Write produces the
// file for the PC or, byte-swapped, for a big-endian console.
//
// Cursors hold offsets, not addresses: they stay valid while the builder lives. An address taken
// from a cursor is invalid after the next allocation, which may move the buffer.

#include "resources/gff4/GFF4Schema.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class GFF4DocumentForBuild;

class GFF4BuildCursor
{
public:
    GFF4BuildCursor() = default;
    GFF4BuildCursor(GFF4DocumentForBuild* builder, uint32_t structIndex, uint32_t offset)
        : m_builder(builder), m_structIndex(structIndex), m_offset(offset)
    {
    }

    bool IsEmpty() const { return m_builder == nullptr; }
    uint32_t GetStructIndex() const { return m_structIndex; }
    uint32_t GetOffset() const { return m_offset; }

    GFF4StructDef GetStructDef() const;
    GFF4FieldRef FindField(uint32_t label) const { return GetStructDef().FindField(label); }
    // The cursor on an embedded struct field; empty for a missing entry.
    GFF4BuildCursor GetFieldCursor(const GFF4FieldRef& entry) const;
    // Current addresses of the instance and of a field's slot; null when they do not lie in the data.
    uint8_t* GetDataPointer() const;
    uint8_t* GetFieldPointer(const GFF4FieldRef& entry) const;

    // Writes a value little-endian into the field's slot; a missing entry, or a value that would
    // not fit in the slot, writes nothing.
    template <YDBase::BinaryValue T>
    bool WriteValue(const GFF4FieldRef& entry, T value)
    {
        uint8_t* slot = SlotFor(entry, sizeof(T));
        if (!slot)
            return false;
        YDBase::StoreLE<T>(slot, value);
        return true;
    }
    template <YDBase::BinaryValue T>
    bool WriteValueByLabel(uint32_t label, T value)
    {
        return WriteValue(FindField(label), value);
    }
    // Writes consecutive floats (vectors, quaternions, colours, matrices).
    bool WriteFloats(const GFF4FieldRef& entry, const float* values, uint32_t count);

    // Writes a data offset into a list, reference or string slot; other fields are left alone.
    bool SetOffsetField(const GFF4FieldRef& entry, uint32_t offset);
    // Writes the pair of a generic reference field.
    bool SetGenericReference(const GFF4FieldRef& entry, uint32_t typeWord, uint32_t offset);
    // Writes a talk string: the string id and the offset of its literal text (0 for none).
    bool SetTalkString(const GFF4FieldRef& entry, uint32_t stringId, uint32_t textOffset);
    // Points a reference field at the struct under another cursor: a generic reference gets the
    // struct's type and offset, a struct reference of the same struct index the offset; any other
    // field is left alone.
    bool LinkStruct(const GFF4FieldRef& entry, const GFF4BuildCursor& other);

private:
    uint8_t* SlotFor(const GFF4FieldRef& entry, uint64_t size) const;

    GFF4DocumentForBuild* m_builder = nullptr;
    uint32_t m_structIndex = 0;
    uint32_t m_offset = 0;
};

// A list block of the builder: its offset and its element type (struct index or type id).
struct GFF4BuildList
{
    GFF4DocumentForBuild* builder = nullptr;
    uint32_t offset = GFF4::NoOffset;
    uint32_t elementType = 0;

    uint32_t GetCount() const;
    // The cursor on element i of a list of structs.
    GFF4BuildCursor GetElement(uint32_t i) const;
};

class GFF4DocumentForBuild : public GFF4Schema
{
public:
    GFF4DocumentForBuild(uint32_t fileType, uint32_t fileTypeVersion);

    // Lays the root out, puts it in place of definition 0 and starts the data anew with the root
    // instance at offset 0. Call it after the definitions it refers to and before any allocation.
    // Returns 0, or -1 when refused (the root would embed itself or an unknown struct).
    int32_t SetRootStructDefinition(const GFF4StructDefinition& definition);
    // Lays the definition out and reuses an identical one or appends it; never replaces one of the
    // same type. Returns the index, or -1 when refused.
    int32_t AddStructDefinition(const GFF4StructDefinition& definition);
    // The same for a definition whose offsets and size the caller has set.
    int32_t AddLaidOutStructDefinition(const GFF4StructDefinition& definition);

    // Allocations return the data offset of the new block (of its count word for lists and
    // strings), or -1 for a count of 0.
    uint32_t AllocateStruct(uint32_t structIndex, const void* initialBytes = nullptr);
    uint32_t AllocateStructList(uint32_t structIndex, uint32_t count, const void* initialBytes = nullptr);
    uint32_t AllocateReferenceList(uint32_t structIndex, uint32_t count, const uint32_t* offsets = nullptr);
    // `pairs` holds 2 × count words: type-and-flags, offset.
    uint32_t AllocateGenericList(uint32_t count, const uint32_t* pairs = nullptr);
    uint32_t AllocateUInt8List(uint32_t count, const uint8_t* values = nullptr);
    uint32_t AllocateUInt16List(uint32_t count, const uint16_t* values = nullptr);
    uint32_t AllocateUInt32List(uint32_t count, const uint32_t* values = nullptr);
    uint32_t AllocateInt32List(uint32_t count, const int32_t* values = nullptr);
    uint32_t AllocateFloatList(uint32_t count, const float* values = nullptr);
    uint32_t AllocateVector3List(uint32_t count, const Math::Vector3f* values = nullptr);
    uint32_t AllocateVector4List(uint32_t count, const Math::Vector4f* values = nullptr);
    // A list of string offsets, each element set to the pooled string of its text.
    uint32_t AllocateStringList(uint32_t count, const YDBase::YDString* texts);
    // The pooled string block of the text: -1 for an empty text, the same offset for the same text.
    uint32_t AllocateString(const YDBase::YDString& text);

    GFF4BuildCursor GetRootCursor() { return GFF4BuildCursor(this, 0, 0); }
    GFF4BuildCursor CursorAt(uint32_t offset);
    GFF4BuildList ListAt(uint32_t offset);

    // The text pooled and set in the cursor's field of that label; an empty text leaves no string.
    bool WriteStringByLabel(GFF4BuildCursor& cursor, uint32_t label, const YDBase::YDString& text);
    // A list of `count` structs of that definition in the owner's field of that label, each
    // element filled by fill(element cursor, position); no list for none.
    template <class Fill>
    void WriteStructListByLabel(GFF4BuildCursor& owner, uint32_t label, uint32_t structIndex, size_t count, Fill fill)
    {
        if (count == 0)
            return;
        const uint32_t list = AllocateStructList(structIndex, static_cast<uint32_t>(count));
        owner.SetOffsetField(owner.FindField(label), list);
        const GFF4BuildList elements = ListAt(list);
        for (uint32_t i = 0; i < count; ++i)
        {
            GFF4BuildCursor element = elements.GetElement(i);
            fill(element, i);
        }
    }

    // The complete file for a platform ("PC  ", "PS3 ", "X360"; any other tag takes the host's
    // order). The bytes belong to the builder until the next Write.
    std::span<const uint8_t> Write(uint32_t platform);

    // The data area so far.
    std::span<uint8_t> GetData() { return m_data; }
    uint32_t GetBlockType(uint32_t offset) const;

private:
    uint32_t Allocate(uint32_t elementSize, uint32_t alignment, uint32_t count, bool counted, uint32_t blockType);
    int32_t Register(GFF4StructDefinition& definition);
    void ConvertByteOrder(uint8_t* data, uint64_t size);

    uint32_t m_maxAlignment = 1;
    std::vector<uint8_t> m_data;
    std::unordered_map<uint32_t, uint32_t> m_blocks;
    std::unordered_map<std::u16string, uint32_t> m_strings;
    std::vector<uint8_t> m_output;
};
