#pragma once
// Handles on the structs, lists and generic slots of an editable GFF V4.0 document. They are plain
// values that own nothing: a block and a byte offset in it, so they survive a reallocation of the
// block's bytes and become invalid when the block is destroyed (a list shrunk under them, a string
// replaced, the document cleared).
//
// The schema decides what exists: a setter writes only into a declared plain field of exactly its
// type, and silently does nothing otherwise; a getter gives the caller's default for an
// undeclared label.

#include "resources/gff4/GFF4Types.h"
#include "resources/tlk/TlkString.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <cstddef>

class GFF4Block;
class GFF4List;
class GFF4GenericSlot;
class GFF4StructDefinition;

class GFF4Struct
{
public:
    GFF4Struct() = default;
    GFF4Struct(GFF4Block* block, uint32_t offset, uint32_t structIndex)
        : m_block(block), m_offset(offset), m_structIndex(structIndex)
    {
    }

    bool IsEmpty() const { return m_block == nullptr; }
    GFF4Block* GetBlock() const { return m_block; }
    uint32_t GetOffset() const { return m_offset; }
    uint32_t GetStructIndex() const { return m_structIndex; }

    // The definition's struct type, -1 for an empty handle.
    uint32_t GetStructType() const;
    const GFF4FieldEntry* FindField(uint32_t label) const;
    bool HasField(uint32_t label) const { return FindField(label) != nullptr; }
    // True when the label is not declared, or when nothing was ever written into its slot.
    bool IsFieldUnset(uint32_t label) const;

    GFF4Struct GetStruct(uint32_t label) const;
    // The list of a list field of structs or struct references.
    GFF4List GetList(uint32_t label) const;
    GFF4GenericSlot GetGenericSlot(uint32_t label) const;
    // The struct a field holds, whether embedded or held by reference. A referenced struct that
    // does not exist yet is made (all 0xFF) when `create` is set; otherwise the handle is empty.
    GFF4Struct GetOrCreateStruct(uint32_t label, bool create) const;
    // Drops the struct that a reference field points at; false when there was none.
    bool ReleaseReferencedStruct(uint32_t label) const;
    GFF4List GetGenericList(uint32_t label) const;

    bool SetByteField(uint32_t label, uint8_t value);
    bool SetInt8Field(uint32_t label, int8_t value);
    bool SetUInt16Field(uint32_t label, uint16_t value);
    bool SetInt16Field(uint32_t label, int16_t value);
    bool SetUInt32Field(uint32_t label, uint32_t value);
    bool SetInt32Field(uint32_t label, int32_t value);
    bool SetUInt64Field(uint32_t label, uint64_t value);
    bool SetInt64Field(uint32_t label, int64_t value);
    bool SetFloatField(uint32_t label, float value);
    bool SetDoubleField(uint32_t label, double value);
    bool SetVector3Field(uint32_t label, const Math::Vector3f& value);
    bool SetVector4Field(uint32_t label, const Math::Vector4f& value);
    bool SetQuaternionField(uint32_t label, const Math::Quaternion& value);
    bool SetColorField(uint32_t label, const Math::Vector4f& value);
    bool SetMatrix4x4Field(uint32_t label, const Math::Matrix4x4f& value);
    // Hangs a string block with the text and a terminating zero unit at the slot.
    bool SetStringField(uint32_t label, const YDBase::YDString& text);
    // Writes the string id; a literal text goes into a string block at the second word, and
    // without one that word is 0.
    bool SetTalkStringField(uint32_t label, const TlkString& value);

    // The 32-bit word of the field whatever its type (0 past the block), or the default when the
    // label is not declared.
    uint32_t GetDWordField(uint32_t label, uint32_t fallback) const;
    // The text of a string field (empty when no string block hangs at the slot), or the default
    // when the label is not declared.
    YDBase::YDString ReadStringField(uint32_t label, const YDBase::YDString& fallback) const;

    // Typed reads of a declared plain field of exactly that type; the default otherwise.
    uint8_t GetByteField(uint32_t label, uint8_t fallback) const;
    int8_t GetInt8Field(uint32_t label, int8_t fallback) const;
    uint16_t GetUInt16Field(uint32_t label, uint16_t fallback) const;
    int16_t GetInt16Field(uint32_t label, int16_t fallback) const;
    uint32_t GetUInt32Field(uint32_t label, uint32_t fallback) const;
    int32_t GetInt32Field(uint32_t label, int32_t fallback) const;
    uint64_t GetUInt64Field(uint32_t label, uint64_t fallback) const;
    int64_t GetInt64Field(uint32_t label, int64_t fallback) const;
    float GetFloatField(uint32_t label, float fallback) const;
    double GetDoubleField(uint32_t label, double fallback) const;
    Math::Vector3f GetVector3Field(uint32_t label, const Math::Vector3f& fallback) const;
    // Four-float vectors, quaternions and colours.
    Math::Vector4f GetVector4Field(uint32_t label, const Math::Vector4f& fallback) const;
    TlkString GetTalkStringField(uint32_t label, const TlkString& fallback) const;

private:
    const GFF4StructDefinition* Definition() const;
    // The slot of a declared plain field of exactly that type, or null.
    uint8_t* PlainSlot(uint32_t label, uint32_t typeId, const GFF4FieldEntry** entry = nullptr) const;
    template <class T>
    bool SetPlain(uint32_t label, uint32_t typeId, T value);
    template <class T>
    T GetPlain(uint32_t label, uint32_t typeId, T fallback) const;
    bool SetFloats(uint32_t label, uint32_t typeId, const float* values, size_t count);

    GFF4Block* m_block = nullptr;
    uint32_t m_offset = 0;
    uint32_t m_structIndex = 0;
};

// A list field: the block holding the field and the field's slot; the list block itself is the
// child at that slot, absent until the list gets elements.
class GFF4List
{
public:
    GFF4List() = default;
    GFF4List(GFF4Block* block, uint32_t slot, uint32_t elementType)
        : m_block(block), m_slot(slot), m_elementType(elementType)
    {
    }

    bool IsEmpty() const { return m_block == nullptr; }
    uint32_t GetElementType() const { return m_elementType; }
    GFF4Block* GetListBlock() const;

    // The count word, 0 when there is no list block.
    uint32_t GetCount() const;
    // Element i of a list of structs (for a list of struct references, the struct the element
    // points at); empty when there is no such element.
    GFF4Struct GetStructElement(uint32_t i) const;
    // Element i of a list of generic references.
    GFF4GenericSlot GetElement(uint32_t i) const;
    // Sets the element count: 0 removes the list block; new elements are 0xFF, and elements
    // beyond a smaller count are destroyed with what hangs from them. False when memory runs out.
    bool Resize(uint32_t count);
    // Removes element i, moving the later ones down; false when i is not below the count.
    bool RemoveAt(uint32_t i);
    // Adds one element and returns the handle on it (for a list of struct references, a new
    // struct that the element points at).
    GFF4Struct Append();
    // Elements of a list of 32-bit values, at byte 4 + i * element size of the list block. The
    // setter changes nothing (logged) unless i is below the count and the 4 bytes lie inside the
    // block: callers resize first. The getter answers 0 when there is no such element.
    bool SetDWordAt(uint32_t i, uint32_t value) const;
    uint32_t GetDWordAt(uint32_t i) const;

private:
    uint32_t ElementSize() const;

    GFF4Block* m_block = nullptr;
    uint32_t m_slot = 0;
    uint32_t m_elementType = 0;
};

// An 8-byte generic reference: the target's type-and-flags, then its offset; the target block is
// the child at slot + 4.
class GFF4GenericSlot
{
public:
    GFF4GenericSlot() = default;
    GFF4GenericSlot(GFF4Block* block, uint32_t slot) : m_block(block), m_slot(slot) {}

    bool IsEmpty() const { return m_block == nullptr; }
    // The stored type-and-flags of the target (-1 when nothing was ever stored).
    uint32_t GetTargetType() const;
    // Hangs a new struct of that index (all 0xFF) at the slot and records its type.
    GFF4Struct CreateStruct(uint32_t structIndex);
    // The struct the slot points at, or an empty handle.
    GFF4Struct GetStruct() const;

private:
    GFF4Block* m_block = nullptr;
    uint32_t m_slot = 0;
};
