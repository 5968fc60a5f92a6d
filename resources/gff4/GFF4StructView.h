#pragma once
// Read-only cursors over the bytes of a GFF V4.0 file: a view on one struct instance, a view on a
// list block, and a reference not yet followed. They copy nothing; they are small values that point
// into bytes the caller keeps alive (normally through a resource handle).
//
// Every address is checked against the bytes before it is used, in 64 bits, and every value is read
// through the little-endian helpers, so a corrupt file gives empty cursors and defaults, never a read
// outside the bytes. Files are read in the host's byte order; GetRootStruct refuses files tagged for
// a big-endian platform rather than read their values backwards.
//
// A view finds a field by label through its definition, located once when the view is made. A
// reader that reads a file by label again and again opens it through a GFF4LabelIndex: the views
// reached from the index's root answer each label with one hash probe, giving the same entries as
// the search of the field table.

#include "resources/gff4/GFF4LabelIndex.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4Types.h"

#include "base/binary/ByteReader.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "resources/tlk/TlkString.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class GFF4ListView;

// An offset read from a list or slot, with the type of what it points to, to be passed to
// GFF4StructView::ResolveOffset.
struct GFF4UnresolvedReference
{
    const uint8_t* buffer = nullptr;
    size_t length = 0;
    uint32_t offset = GFF4::NoOffset;
    uint32_t typeAndFlags = 0;
    // The index of the file the reference was read from, handed on to the view it resolves to.
    const GFF4LabelIndex* labels = nullptr;
};

class GFF4StructView
{
public:
    GFF4StructView() = default;
    // Emptied (null address, index kept) when the address does not lie inside the bytes.
    GFF4StructView(const uint8_t* buffer, size_t length, uint32_t index, const uint8_t* address);

    // The root struct (definition 0 at data offset 0); empty when the header or the data offset
    // does not fit in the bytes, or the file is tagged for a big-endian platform.
    static GFF4StructView GetRootStruct(const uint8_t* buffer, size_t length);
    // Whether the bytes start with a GFF V4.0 header that can be read on this host.
    static bool IsReadableFile(const uint8_t* buffer, size_t length);
    // Whether a readable file's root struct runs past the end of its bytes (it starts outside them,
    // or its definition's size reaches past them): the file is cut, and its root would answer
    // defaults. A file without definitions is not cut.
    static bool IsRootCut(const uint8_t* buffer, size_t length);
    // Whether a readable file's struct definitions fit in its bytes and describe a sound layout
    // (GFF4Schema::LoadSchema): labels in order, slots inside their structs, no reserved type
    // bits. A view reads through whatever the definitions say, so a reader that must not take a
    // damaged file (bytes flipped in its field tables) refuses one that fails this.
    static bool HasSoundDefinitions(const uint8_t* buffer, size_t length);
    // Whether the struct has the list field and it names a list that starts past the end of the
    // bytes, which GetListByLabel leaves out as if there were none.
    bool IsListPastEnd(uint32_t label) const;
    // Whether the string the field names is not held whole by the bytes (its length word or its
    // characters run past the end); false for a field that names no text.
    bool IsStringCut(const GFF4FieldRef& entry) const { return IsStringCutAt(FieldWordOf(Ptr(entry))); }
    // The same for the string at an offset into the data block; the offset -1 names no text.
    bool IsStringCutAt(uint32_t dataOffset) const;
    // The view on the data that a reference points at, its index being the target's type id;
    // empty for the offset -1 or an offset outside the bytes.
    static GFF4StructView ResolveOffset(const GFF4UnresolvedReference& reference);

    bool IsEmpty() const { return m_address == nullptr; }
    uint32_t GetIndex() const { return m_index; }
    const uint8_t* GetAddress() const { return m_address; }
    const uint8_t* GetBuffer() const { return m_buffer; }
    size_t GetLength() const { return m_length; }

    GFF4StructDef GetStructDef() const;
    bool HasField(uint32_t label) const
    {
        GFF4FieldEntry found;
        return Locate(label, found) != nullptr;
    }

    // The entry's type-and-flags; for a generic reference the type stored first in the slot.
    uint32_t GetFieldType(const GFF4FieldRef& entry) const { return FieldTypeOf(Ptr(entry)); }
    // The 32-bit word in the slot (for a generic reference the offset after the stored type);
    // -1 when the slot cannot be read.
    uint32_t ReadFieldWord(const GFF4FieldRef& entry) const { return FieldWordOf(Ptr(entry)); }
    // A view on the slot itself, its index the entry's type id: how an embedded struct is entered.
    GFF4StructView GetFieldView(const GFF4FieldRef& entry) const { return FieldViewOf(Ptr(entry)); }

    // The list block, or the referenced struct, that the slot's offset points at; a missing field
    // or the offset -1 gives an empty list view of element type -1.
    GFF4ListView GetStructField(const GFF4FieldRef& entry) const;
    GFF4ListView GetStructFieldByLabel(uint32_t label) const;
    // The list block of a list field, or the empty list view.
    GFF4ListView GetListByLabel(uint32_t label) const;

    // Typed getters. The caller names the type by choosing the getter; a missing field, or a value
    // that does not lie wholly inside the bytes, gives the default.
    uint8_t GetUInt8(const GFF4FieldRef& entry, uint8_t fallback) const { return Get(entry, fallback); }
    uint8_t GetUInt8ByLabel(uint32_t label, uint8_t fallback) const { return GetByLabel(label, fallback); }
    int8_t GetInt8(const GFF4FieldRef& entry, int8_t fallback) const { return Get(entry, fallback); }
    uint16_t GetUInt16(const GFF4FieldRef& entry, uint16_t fallback) const { return Get(entry, fallback); }
    uint16_t GetUInt16ByLabel(uint32_t label, uint16_t fallback) const { return GetByLabel(label, fallback); }
    int16_t GetInt16(const GFF4FieldRef& entry, int16_t fallback) const { return Get(entry, fallback); }
    uint32_t GetUInt32(const GFF4FieldRef& entry, uint32_t fallback) const { return Get(entry, fallback); }
    uint32_t GetUInt32ByLabel(uint32_t label, uint32_t fallback) const { return GetByLabel(label, fallback); }
    int32_t GetInt32(const GFF4FieldRef& entry, int32_t fallback) const { return Get(entry, fallback); }
    int32_t GetInt32ByLabel(uint32_t label, int32_t fallback) const { return GetByLabel(label, fallback); }
    uint64_t GetUInt64(const GFF4FieldRef& entry, uint64_t fallback) const { return Get(entry, fallback); }
    int64_t GetInt64(const GFF4FieldRef& entry, int64_t fallback) const { return Get(entry, fallback); }
    float GetFloat(const GFF4FieldRef& entry, float fallback) const { return Get(entry, fallback); }
    float GetFloatByLabel(uint32_t label, float fallback) const { return GetByLabel(label, fallback); }
    double GetDouble(const GFF4FieldRef& entry, double fallback) const { return Get(entry, fallback); }
    double GetDoubleByLabel(uint32_t label, double fallback) const { return GetByLabel(label, fallback); }
    // The first 12 bytes of the 16-byte slot.
    Math::Vector3f GetVector3(const GFF4FieldRef& entry, const Math::Vector3f& fallback) const
    {
        return Vector3Of(Ptr(entry), fallback);
    }
    Math::Vector3f GetVector3ByLabel(uint32_t label, const Math::Vector3f& fallback) const
    {
        GFF4FieldEntry found;
        return Vector3Of(Locate(label, found), fallback);
    }
    // Four floats: vectors, quaternions and colours.
    Math::Vector4f GetVector4(const GFF4FieldRef& entry, const Math::Vector4f& fallback) const
    {
        return Vector4Of(Ptr(entry), fallback);
    }
    Math::Vector4f GetVector4ByLabel(uint32_t label, const Math::Vector4f& fallback) const
    {
        GFF4FieldEntry found;
        return Vector4Of(Locate(label, found), fallback);
    }
    Math::Matrix4x4f GetMatrix4x4(const GFF4FieldRef& entry, const Math::Matrix4x4f& fallback) const
    {
        return Matrix4x4Of(Ptr(entry), fallback);
    }
    // The string id and the literal text (empty for an offset of 0 or -1).
    TlkString GetTalkString(const GFF4FieldRef& entry, const TlkString& fallback) const
    {
        return TalkStringOf(Ptr(entry), fallback);
    }
    // The text of a string field, of a string reference or of a talk string's literal.
    YDBase::YDString GetStringField(const GFF4FieldRef& entry, const YDBase::YDString& fallback) const
    {
        return StringFieldOf(Ptr(entry), fallback);
    }
    YDBase::YDString GetStringByLabel(uint32_t label, const YDBase::YDString& fallback) const
    {
        GFF4FieldEntry found;
        return StringFieldOf(Locate(label, found), fallback);
    }

    // A value at a byte offset within the instance (the primitive under every getter).
    template <YDBase::BinaryValue T>
    T ReadValue(uint64_t offsetInInstance, T fallback) const
    {
        if (!m_address)
            return fallback;
        return Reader().ReadAt(AddressOffset() + offsetInInstance, fallback);
    }

    // 4 bytes at an offset of the data area.
    int32_t ReadInt32At(uint32_t dataOffset, int32_t fallback) const;
    // The text of the string block at a data offset: empty for -1; the units stop at the stored
    // count, at the end of the bytes and at the first zero unit.
    YDBase::YDString GetStringChars(uint32_t dataOffset) const;
    // The data area's start and a string field's stored offset, for reading the text later;
    // (null, -1) when the field is missing.
    std::pair<const uint8_t*, uint32_t> GetValueByLabel(uint32_t label) const;
    // The start of the data area, or null when the header's data offset lies outside the bytes.
    const uint8_t* GetDataStart() const;

private:
    friend class GFF4ListView;
    friend class GFF4LabelIndex;

    // The view's definition is located once, when the view is made, so that a read by label is
    // one probe of the file's label index or one search of the field table.
    GFF4StructView(const uint8_t* buffer, size_t length, uint32_t index, const uint8_t* address,
                   const uint8_t* definition, const GFF4LabelIndex* labels);
    // A view whose definition is located here, reading through `labels` when given.
    static GFF4StructView Make(const uint8_t* buffer, size_t length, uint32_t index, const uint8_t* address,
                               const GFF4LabelIndex* labels);
    static GFF4StructView RootOf(const uint8_t* buffer, size_t length, const GFF4LabelIndex* labels);
    const GFF4LabelIndex* LabelIndex() const { return m_labels ? m_labels->index : nullptr; }
    // Lookups hand entries on by address, not as optionals: copying an optional out of a lookup
    // costs a stalled store and load on every read by label. `found` holds an entry read from
    // the file's bytes; the result points at it or into the label index.
    const GFF4FieldEntry* Locate(uint32_t label, GFF4FieldEntry& found) const
    {
        if (m_labels)
            return GFF4LabelIndex::Find(*m_labels, label, found);
        return m_definition ? SearchFieldTable(label, found) : nullptr;
    }
    const GFF4FieldEntry* SearchFieldTable(uint32_t label, GFF4FieldEntry& found) const;
    static const GFF4FieldEntry* Ptr(const GFF4FieldRef& entry) { return entry ? &*entry : nullptr; }
    template <YDBase::BinaryValue T>
    T GetByLabel(uint32_t label, T fallback) const
    {
        GFF4FieldEntry found;
        const GFF4FieldEntry* entry = Locate(label, found);
        return entry ? ReadValue<T>(entry->offset, fallback) : fallback;
    }

    uint32_t FieldTypeOf(const GFF4FieldEntry* entry) const;
    uint32_t FieldWordOf(const GFF4FieldEntry* entry) const;
    GFF4StructView FieldViewOf(const GFF4FieldEntry* entry) const;
    GFF4ListView StructFieldOf(const GFF4FieldEntry* entry) const;
    Math::Vector3f Vector3Of(const GFF4FieldEntry* entry, const Math::Vector3f& fallback) const;
    Math::Vector4f Vector4Of(const GFF4FieldEntry* entry, const Math::Vector4f& fallback) const;
    Math::Matrix4x4f Matrix4x4Of(const GFF4FieldEntry* entry, const Math::Matrix4x4f& fallback) const;
    TlkString TalkStringOf(const GFF4FieldEntry* entry, const TlkString& fallback) const;
    YDBase::YDString StringFieldOf(const GFF4FieldEntry* entry, const YDBase::YDString& fallback) const;
    template <YDBase::BinaryValue T>
    T Get(const GFF4FieldRef& entry, T fallback) const
    {
        return entry ? ReadValue<T>(entry->offset, fallback) : fallback;
    }
    bool ReadFloats(uint64_t offsetInInstance, float* out, size_t count) const;
    uint64_t AddressOffset() const { return static_cast<uint64_t>(m_address - m_buffer); }
    YDBase::ByteReader Reader() const { return YDBase::ByteReader(m_buffer, m_length); }

    const uint8_t* m_buffer = nullptr;
    size_t m_length = 0;
    uint32_t m_index = 0;
    uint32_t m_tableEntriesInside = 0;
    const uint8_t* m_address = nullptr;
    // The 16 bytes of definition m_index, null when the view is empty or the file has no such
    // definition.
    const uint8_t* m_definition = nullptr;
    // The index of the view's definition when the view was reached from a file's label index;
    // null: the field table is searched.
    const GFF4LabelIndex::Table* m_labels = nullptr;
};

// A view on a list block (its count word), or on a referenced struct reached through
// GFF4StructView::GetStructField.
class GFF4ListView
{
public:
    GFF4ListView() = default;
    GFF4ListView(const uint8_t* address, const uint8_t* buffer, size_t length, uint32_t elementType);

    bool IsEmpty() const { return m_address == nullptr; }
    const uint8_t* GetAddress() const { return m_address; }
    // The element type-and-flags, list flag removed; -1 for the view of a missing field.
    uint32_t GetElementType() const { return m_elementType; }

    // The stored count, clamped to the elements that lie inside the bytes.
    uint32_t GetCount() const;
    // Bytes of one element: the struct size, 4 for a reference, 8 for a generic reference, the
    // value size for values.
    uint32_t GetElementSize() const;
    GFF4StructDef GetElementDef() const;

    // The view on element i of a list of structs; the count is not consulted, callers loop below it.
    GFF4StructView GetElement(uint32_t i) const;
    // The i-th offset of a list of struct references, with the list's element type.
    GFF4UnresolvedReference GetReferenceAt(uint32_t i) const;
    // The i-th (type-and-flags, offset) pair of a list of generic references.
    GFF4UnresolvedReference GetGenericReferenceAt(uint32_t i) const;
    // A view on element i of a list of values, its index the value's type id, to be read with
    // GFF4StructView::ReadValue at offset 0.
    GFF4StructView GetValueView(uint32_t i) const;

private:
    friend class GFF4StructView;

    uint64_t ElementOffset(uint32_t i, uint32_t elementSize) const;

    const uint8_t* m_address = nullptr;
    const uint8_t* m_buffer = nullptr;
    size_t m_length = 0;
    uint32_t m_elementType = 0;
    // The element struct's definition, located once for every element.
    const uint8_t* m_elementDefinition = nullptr;
    const GFF4LabelIndex* m_labels = nullptr;
};
