#pragma once
// A label index over every struct definition of a GFF V4.0 file, built once when a reader opens
// the file and kept beside the bytes for as long as it reads them. Views made from it (the root,
// and every view and list reached from there) find a field by label with one hash probe instead of
// a search of the field table.
//
// The index answers exactly what the search of the table answers, label by label, so a reader
// gets the same bytes with or without it: it is filled by running that search once for every
// label the table holds, truncated, unsorted and twice-declared labels included.
//
// Like the views, it points into bytes it does not own; the bytes must outlive it, and it must
// outlive every view made from it. Its size follows the file's definitions and the entries their
// field tables really hold, never the counts the file states: a small file, however it is
// corrupted, gets a small index. It is never changed after it is built, so any number of
// threads may read through it.

#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GFF4StructView;

class GFF4LabelIndex
{
public:
    // An index of no file: every view made from it is empty.
    GFF4LabelIndex();
    GFF4LabelIndex(const uint8_t* buffer, size_t length);
    GFF4LabelIndex(const GFF4LabelIndex&) = delete;
    GFF4LabelIndex& operator=(const GFF4LabelIndex&) = delete;

    const uint8_t* GetBuffer() const { return m_buffer; }
    size_t GetLength() const { return m_length; }

    // GFF4StructView::GetRootStruct over the indexed bytes, the view carrying the index.
    GFF4StructView GetRootStruct() const;
    // Bytes held by the index, itself included.
    size_t GetMemoryUsed() const;

    struct Slot
    {
        GFF4FieldEntry entry;
        uint32_t used = 0;
    };
    // The index of one definition: an open-addressed table of a power of two of slots, at least
    // twice the entries, so that a probe ends at a free slot. Field tables beyond what the file's
    // bytes could hold without sharing (only a corrupt file gets there) are searched in place;
    // tables without entries share one free slot. Views keep the table of their definition,
    // found once when they are made.
    struct Table
    {
        const GFF4LabelIndex* index = nullptr;
        const Slot* slots = nullptr;
        uint32_t mask = 0;
        bool searched = false;
        uint32_t count = 0;
        uint64_t inside = 0;
        const uint8_t* fields = nullptr;
    };

    // The table of definition number `definition`; a definition the file does not have gets a
    // table without entries.
    const Table* TableOf(uint32_t definition) const
    {
        return definition < m_tables.size() ? &m_tables[definition] : &m_missing;
    }

    // The entry of `label` in the table's definition, or null. The result points into the index,
    // or at `found` for a table searched in place.
    static const GFF4FieldEntry* Find(const Table& table, uint32_t label, GFF4FieldEntry& found)
    {
        if (table.searched)
            return SearchInPlace(table, label, found);
        for (uint32_t probe = Hash(label);; ++probe)
        {
            const Slot& slot = table.slots[probe & table.mask];
            if (!slot.used)
                return nullptr;
            if (slot.entry.label == label)
                return &slot.entry;
        }
    }

private:
    static uint32_t Hash(uint32_t label)
    {
        return static_cast<uint32_t>((uint64_t(label) * 0x9E3779B97F4A7C15ull) >> 32);
    }
    static void Insert(Slot* slots, uint32_t mask, const GFF4FieldEntry& entry);
    static const GFF4FieldEntry* SearchInPlace(const Table& table, uint32_t label, GFF4FieldEntry& found);

    const uint8_t* m_buffer = nullptr;
    size_t m_length = 0;
    std::vector<Table> m_tables;
    std::vector<Slot> m_slots;
    Slot m_noSlot;
    Table m_missing;
};
