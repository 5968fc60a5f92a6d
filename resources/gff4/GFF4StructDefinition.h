#pragma once
// The in-memory definition of one struct of a GFF V4.0 schema: its type code, its size and its
// field entries. Programs declare the structs they write with AddField and let the schema lay them
// out; AppendFieldAt is for definitions whose layout is already decided.

#include "resources/gff4/GFF4Types.h"

#include <cstdint>
#include <vector>

class GFF4StructDefinition
{
public:
    GFF4StructDefinition() = default;
    explicit GFF4StructDefinition(uint32_t structType) : m_structType(structType) {}

    // Declares a field to be laid out. A generic type id makes sense only as a reference, so a
    // generic field without the reference flag is ignored.
    void AddField(uint32_t label, uint32_t typeAndFlags)
    {
        if (GFF4::IsGeneric(typeAndFlags) && !GFF4::IsReference(typeAndFlags))
            return;
        m_fields.push_back({label, typeAndFlags, 0});
    }

    // Declares a field at a position the caller has chosen; the caller sets the size too.
    void AppendFieldAt(uint32_t label, uint32_t typeAndFlags, uint32_t offset)
    {
        m_fields.push_back({label, typeAndFlags, offset});
    }

    uint32_t GetStructType() const { return m_structType; }
    void SetStructType(uint32_t type) { m_structType = type; }
    uint32_t GetFieldCount() const { return static_cast<uint32_t>(m_fields.size()); }
    uint32_t GetFieldTableOffset() const { return m_fieldTableOffset; }
    void SetFieldTableOffset(uint32_t offset) { m_fieldTableOffset = offset; }
    uint32_t GetStructSize() const { return m_structSize; }
    void SetStructSize(uint32_t size) { m_structSize = size; }

    const std::vector<GFF4FieldEntry>& GetFields() const { return m_fields; }
    std::vector<GFF4FieldEntry>& GetFields() { return m_fields; }
    const GFF4FieldEntry* GetFieldAt(uint32_t i) const { return i < m_fields.size() ? &m_fields[i] : nullptr; }

    // Binary search over the label-sorted entries; null when the label is not declared.
    const GFF4FieldEntry* FindField(uint32_t label) const
    {
        size_t low = 0;
        size_t high = m_fields.size();
        while (low < high)
        {
            const size_t middle = low + (high - low) / 2;
            const uint32_t l = m_fields[middle].label;
            if (l == label)
                return &m_fields[middle];
            if (label < l)
                high = middle;
            else
                low = middle + 1;
        }
        return nullptr;
    }

    bool operator==(const GFF4StructDefinition&) const = default;

private:
    uint32_t m_structType = 0;
    uint32_t m_fieldTableOffset = 0;
    uint32_t m_structSize = 0;
    std::vector<GFF4FieldEntry> m_fields;
};
