#pragma once
// A read-only cursor on one struct definition of a GFF V4.0 file: the 16-byte definition and its
// field table, read in place from the file's bytes. It can also stand over an in-memory
// definition of a schema, in which case there are no bytes to check.
//
// The cursor is a small value; the bytes must outlive it. A definition or field table that does
// not lie inside the bytes gives the empty cursor: no fields, type -1, size 0.

#include "resources/gff4/GFF4Types.h"

#include <cstddef>
#include <cstdint>

class GFF4StructDefinition;

class GFF4StructDef
{
public:
    GFF4StructDef() = default;
    GFF4StructDef(const uint8_t* buffer, size_t length, const uint8_t* definition, const uint8_t* fieldTable);
    explicit GFF4StructDef(const GFF4StructDefinition* definition) : m_memory(definition) {}

    // The cursor on definition number `index` of a file, or the empty cursor when the file has no
    // such definition.
    static GFF4StructDef FromBuffer(const uint8_t* buffer, size_t length, uint32_t index);

    bool IsEmpty() const { return m_definition == nullptr && m_memory == nullptr; }

    uint32_t GetStructType() const;
    // The number of entries in the field table, clamped to the entries that lie inside the bytes.
    uint32_t GetFieldCount() const;
    uint32_t GetStructSize() const;

    GFF4FieldRef GetFieldAt(uint32_t i) const;
    // Binary search over the label-sorted field table (labels compared unsigned).
    GFF4FieldRef FindField(uint32_t label) const;

private:
    GFF4FieldEntry ReadEntry(const uint8_t* entry) const;

    const uint8_t* m_buffer = nullptr;
    size_t m_length = 0;
    const uint8_t* m_definition = nullptr;
    const uint8_t* m_fieldTable = nullptr;
    const GFF4StructDefinition* m_memory = nullptr;
};
