/*
 * Builds a GFF file in memory and gives tests the means to read or overwrite its words. Builder
 * calls append structs, fields and values to separate tables, linked by index or byte offset, and
 * Write turns them into one byte vector without changing the builder. Struct numbers returned by
 * AddStruct or StructField are what the other calls take as `s`. On the finished bytes,
 * FieldEntryAt and StructEntryAt find an entry through the header, and Set32 can then damage one
 * word of it.
 */
#pragma once
// A small writer of GFF V3.2 files for the tests, written from the format's description alone so
// that the reader is checked against an independent layout: header, structs, fields, labels,
// field data, field indices, list indices, in that order. Labels are shared between fields.

#include "resources/gff32/GFF32Format.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Gff32Test
{
// Lowest byte first: 0x01020304 is appended as 04 03 02 01.
inline void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Access goes through at(), so an offset past the end throws instead of reading stray memory.
// Set32 does the same and never changes the size.
inline uint32_t Get32(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(bytes.at(offset + i)) << (8 * i);
    return value;
}

inline void Set32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

// The header value at index i (0 file type, 1 version, then offset and count of each table).
inline uint32_t Header(const std::vector<uint8_t>& bytes, uint32_t i)
{
    return Get32(bytes, 4 * i);
}
// Two words come before the table pairs, so table t has its offset in word 2 + 2t and its count in
// word 3 + 2t. Table 1, for example, is described by words 4 and 5, at bytes 16 and 20.
inline size_t TableOffset(const std::vector<uint8_t>& bytes, uint32_t table)
{
    return Header(bytes, 2 + 2 * table);
}
// An entry is three words of type, label index and data, hence 12 bytes. The data word of field 2
// lies 24 + 8 bytes into the table.
inline size_t FieldEntryAt(const std::vector<uint8_t>& bytes, uint32_t field)
{
    return TableOffset(bytes, GFF32::Fields) + 12 * field;
}
inline size_t StructEntryAt(const std::vector<uint8_t>& bytes, uint32_t index)
{
    return TableOffset(bytes, GFF32::Structs) + 12 * index;
}

class Builder
{
public:
    // Struct 0, the top-level struct, exists from the start with type -1.
    Builder() { m_structs.push_back({0xFFFFFFFFu, {}}); }

    // The first call returns 1, as the constructor has taken 0. The new struct is unreachable from
    // the top level until a struct field or a list names it.
    uint32_t AddStruct(uint32_t type)
    {
        m_structs.push_back({type, {}});
        return static_cast<uint32_t>(m_structs.size() - 1);
    }

    // A field whose value is its data word (types 0 to 8, 14).
    uint32_t Word(uint32_t s, const std::string& label, uint32_t type, uint32_t data)
    {
        return AddField(s, label, type, data);
    }

    // The offset is taken before the bytes are appended, and counts from the start of the field
    // data, not of the file. With "abc" stored first at 0, taking 4 + 3 bytes, the next value gets
    // offset 7.
    uint32_t String(uint32_t s, const std::string& label, const std::string& bytes)
    {
        const uint32_t offset = DataOffset();
        Put32(m_data, static_cast<uint32_t>(bytes.size()));
        m_data.insert(m_data.end(), bytes.begin(), bytes.end());
        return AddField(s, label, GFF32::TypeString, offset);
    }

    // The length here is a single byte, so "abc" takes 4 bytes of field data.
    uint32_t ResRef(uint32_t s, const std::string& label, const std::string& bytes)
    {
        const uint32_t offset = DataOffset();
        m_data.push_back(static_cast<uint8_t>(bytes.size()));
        m_data.insert(m_data.end(), bytes.begin(), bytes.end());
        return AddField(s, label, GFF32::TypeResRef, offset);
    }

    uint32_t LocString(uint32_t s, const std::string& label, uint32_t stringId,
                       const std::vector<std::pair<uint32_t, std::string>>& texts)
    {
        // Built apart because the total size precedes it and leaves out its own 4 bytes. One text
        // "Hi" gives 4 + 4 + 4 + 4 + 2 = 18, so 18 is written and 22 bytes are stored.
        std::vector<uint8_t> value;
        Put32(value, stringId);
        Put32(value, static_cast<uint32_t>(texts.size()));
        for (const auto& [language, text] : texts)
        {
            Put32(value, language);
            Put32(value, static_cast<uint32_t>(text.size()));
            value.insert(value.end(), text.begin(), text.end());
        }
        const uint32_t offset = DataOffset();
        Put32(m_data, static_cast<uint32_t>(value.size()));
        m_data.insert(m_data.end(), value.begin(), value.end());
        return AddField(s, label, GFF32::TypeLocString, offset);
    }

    uint32_t Void(uint32_t s, const std::string& label, const std::vector<uint8_t>& bytes)
    {
        const uint32_t offset = DataOffset();
        Put32(m_data, static_cast<uint32_t>(bytes.size()));
        m_data.insert(m_data.end(), bytes.begin(), bytes.end());
        return AddField(s, label, GFF32::TypeVOID, offset);
    }

    // A struct field holding a new struct of the type; returns the new struct.
    uint32_t StructField(uint32_t s, const std::string& label, uint32_t type)
    {
        const uint32_t child = AddStruct(type);
        AddField(s, label, GFF32::TypeStruct, child);
        return child;
    }

    // The elements are struct numbers from AddStruct and are not checked here. The field holds a
    // byte offset into the list table: after a list of two elements, 12 bytes long, the next one
    // starts at 12. An empty list still writes its zero count.
    uint32_t List(uint32_t s, const std::string& label, const std::vector<uint32_t>& elements)
    {
        const uint32_t offset = static_cast<uint32_t>(m_lists.size());
        Put32(m_lists, static_cast<uint32_t>(elements.size()));
        for (const uint32_t element : elements)
            Put32(m_lists, element);
        return AddField(s, label, GFF32::TypeList, offset);
    }

    // Exactly four characters are taken from fileType, so a shorter type needs padding with spaces
    // as in the default.
    std::vector<uint8_t> Write(const char* fileType = "UTC ") const
    {
        std::vector<uint8_t> fieldIndices;
        std::vector<uint8_t> structs;
        for (const auto& [type, fields] : m_structs)
        {
            Put32(structs, type);
            // The middle word depends on the field count: one field is named directly by its
            // index, none gives 0xFFFFFFFF, and several give the byte offset of their run in the
            // field indices. If the first such struct has three fields, its offset is 0 and the
            // next one's is 12.
            if (fields.size() == 1)
                Put32(structs, fields[0]);
            else
            {
                Put32(structs, fields.empty() ? 0xFFFFFFFFu : static_cast<uint32_t>(fieldIndices.size()));
                for (const uint32_t field : fields)
                    Put32(fieldIndices, field);
            }
            Put32(structs, static_cast<uint32_t>(fields.size()));
        }
        std::vector<uint8_t> fields;
        for (const FieldEntry& field : m_fields)
        {
            Put32(fields, field.type);
            Put32(fields, field.label);
            Put32(fields, field.data);
        }
        std::vector<uint8_t> labels;
        for (const std::string& label : m_labels)
        {
            const size_t start = labels.size();
            labels.insert(labels.end(), label.begin(), label.end());
            // Pads with zeros to the fixed label size. AddField has already cut the label to that
            // size, so this never removes text, and a label of full length has no zero after it.
            labels.resize(start + GFF32::LabelSize, 0);
        }

        std::vector<uint8_t> out;
        for (const char c : std::string(fileType, 4) + "V3.2")
            out.push_back(static_cast<uint8_t>(c));
        // The type, the version and six pairs of words make 8 + 48 = 56 bytes, which HeaderSize
        // must equal for the offsets to be right.
        uint32_t offset = GFF32::HeaderSize;
        // The first three counts are entries, the last three are bytes. The same array drives the
        // header and the copying below, which keeps each offset in step with where its table
        // lands.
        const std::pair<const std::vector<uint8_t>*, uint32_t> tables[] = {
            {&structs, static_cast<uint32_t>(m_structs.size())}, {&fields, static_cast<uint32_t>(m_fields.size())},
            {&labels, static_cast<uint32_t>(m_labels.size())},   {&m_data, static_cast<uint32_t>(m_data.size())},
            {&fieldIndices, static_cast<uint32_t>(fieldIndices.size())},
            {&m_lists, static_cast<uint32_t>(m_lists.size())}};
        for (const auto& [bytes, count] : tables)
        {
            Put32(out, offset);
            Put32(out, count);
            offset += static_cast<uint32_t>(bytes->size());
        }
        for (const auto& table : tables)
            out.insert(out.end(), table.first->begin(), table.first->end());
        return out;
    }

private:
    struct FieldEntry
    {
        uint32_t type;
        uint32_t label;
        uint32_t data;
    };

    uint32_t DataOffset() const { return static_cast<uint32_t>(m_data.size()); }

    uint32_t AddField(uint32_t s, const std::string& label, uint32_t type, uint32_t data)
    {
        // A linear search reuses the index of an equal label, so two fields called "Tag" in
        // different structs share one entry.
        uint32_t labelIndex = 0;
        while (labelIndex < m_labels.size() && m_labels[labelIndex] != label)
            ++labelIndex;
        if (labelIndex == m_labels.size())
            m_labels.push_back(label.substr(0, GFF32::LabelSize));
        m_fields.push_back({type, labelIndex, data});
        const uint32_t index = static_cast<uint32_t>(m_fields.size() - 1);
        // Keeps the order of the calls as the field order of the struct, and throws for a struct
        // number that was never handed out.
        m_structs.at(s).second.push_back(index);
        return index;
    }

    // Each struct is its type and the indices of its fields in m_fields.
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> m_structs;
    std::vector<FieldEntry> m_fields;
    std::vector<std::string> m_labels;
    // Field data and lists are kept as finished bytes, since fields already hold offsets into
    // them; they may only grow at the end.
    std::vector<uint8_t> m_data;
    std::vector<uint8_t> m_lists;
};
}
