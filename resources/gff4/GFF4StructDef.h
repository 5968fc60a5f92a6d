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

    // The address of definition `index`'s 16 bytes, or null when the file has no such definition
    // or its field table does not start inside the bytes: what FromBuffer stands on.
    static const uint8_t* LocateDefinition(const uint8_t* buffer, size_t length, uint32_t index);
    // The entries of a field table that lie wholly inside the bytes.
    static uint64_t EntriesInside(size_t length, uint64_t tableOffset)
    {
        return tableOffset > length ? 0 : (length - tableOffset) / GFF4::FieldEntrySize;
    }
    // FindField over a table of `count` entries of which the first `inside` may be read: the
    // address of the entry, or null. Halves the table; reaching an entry past `inside` ends the
    // search without a result. A label declared twice answers with its first declaration.
    static const uint8_t* SearchTable(const uint8_t* table, uint32_t count, uint64_t inside, uint32_t label)
    {
        // The candidates are [low, end): the midpoint (low + end - 1) / 2 is the classic
        // (low + high) / 2, kept unsigned so that no step needs a sign.
        uint64_t low = 0;
        uint64_t end = count;
        while (low < end)
        {
            const uint64_t middle = (low + end - 1) / 2;
            if (middle >= inside)
                return nullptr;
            const uint8_t* entry = table + GFF4::FieldEntrySize * middle;
            const uint32_t entryLabel = YDBase::LoadLE<uint32_t>(entry);
            if (entryLabel == label)
            {
                while (entry > table && YDBase::LoadLE<uint32_t>(entry - GFF4::FieldEntrySize) == label)
                    entry -= GFF4::FieldEntrySize;
                return entry;
            }
            if (label < entryLabel)
                end = middle;
            else
                low = middle + 1;
        }
        return nullptr;
    }
    static GFF4FieldEntry ReadEntry(const uint8_t* entry)
    {
        return {YDBase::LoadLE<uint32_t>(entry), YDBase::LoadLE<uint32_t>(entry + 4), YDBase::LoadLE<uint32_t>(entry + 8)};
    }

private:
    const uint8_t* m_buffer = nullptr;
    size_t m_length = 0;
    const uint8_t* m_definition = nullptr;
    const uint8_t* m_fieldTable = nullptr;
    const GFF4StructDefinition* m_memory = nullptr;
};
