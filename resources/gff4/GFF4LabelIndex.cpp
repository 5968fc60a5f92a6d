#include "resources/gff4/GFF4LabelIndex.h"

#include "resources/gff4/GFF4StructView.h"

namespace
{
constexpr uint64_t MaxIndexedEntries = uint64_t(1) << 30;
}

GFF4LabelIndex::GFF4LabelIndex()
{
    m_missing.index = this;
    m_missing.slots = &m_noSlot;
}

GFF4LabelIndex::GFF4LabelIndex(const uint8_t* buffer, size_t length) : GFF4LabelIndex()
{
    m_buffer = buffer;
    m_length = length;
    const uint32_t structCount = YDBase::ByteReader(buffer, length).ReadAt<uint32_t>(GFF4::HeaderStructCount, 0);
    // Only definitions that lie inside the bytes can be located; the others stay as missing.
    const uint64_t fit = length < GFF4::HeaderSize ? 0 : (length - GFF4::HeaderSize) / GFF4::DefinitionSize;
    const uint32_t definitions = static_cast<uint32_t>(structCount < fit ? structCount : fit);
    // Field tables that do not share bytes hold no more entries than this in all. Stored counts
    // are the file's to choose, so what is indexed is bounded by the bytes, never by the counts:
    // the slots come to at most four per entry the bytes can hold.
    uint64_t budget = length / GFF4::FieldEntrySize;
    m_tables.resize(definitions);
    // Sized in a first pass and allocated once, so that nothing beyond the tables' own slots is
    // held for the life of the index.
    std::vector<uint64_t> firsts(definitions, 0);
    uint64_t slotCount = 0;
    for (uint32_t d = 0; d < definitions; ++d)
    {
        Table& table = m_tables[d];
        table.index = this;
        table.slots = &m_noSlot;
        if (const uint8_t* definition = GFF4StructDef::LocateDefinition(buffer, length, d))
        {
            const uint32_t tableOffset = YDBase::LoadLE<uint32_t>(definition + 8);
            table.count = YDBase::LoadLE<uint32_t>(definition + 4);
            table.inside = GFF4StructDef::EntriesInside(length, tableOffset);
            table.fields = buffer + tableOffset;
        }
        const uint64_t entries = table.count < table.inside ? table.count : table.inside;
        if (entries == 0)
            continue;
        // A table too large for a 32-bit mask (a file of many gigabytes) is searched in place too.
        if (entries > budget || entries > MaxIndexedEntries)
        {
            table.searched = true;
            continue;
        }
        budget -= entries;
        uint64_t size = 1;
        while (size < 2 * entries)
            size *= 2;
        table.mask = static_cast<uint32_t>(size - 1);
        firsts[d] = slotCount;
        slotCount += size;
    }
    m_slots.resize(slotCount);
    for (uint32_t d = 0; d < definitions; ++d)
    {
        Table& table = m_tables[d];
        // Searched tables and tables without entries keep no slots.
        if (table.mask == 0)
            continue;
        Slot* slots = m_slots.data() + firsts[d];
        table.slots = slots;
        const uint64_t entries = table.count < table.inside ? table.count : table.inside;
        for (uint64_t i = 0; i < entries; ++i)
        {
            // What the search gives for this label is what the index gives.
            const uint32_t label = YDBase::LoadLE<uint32_t>(table.fields + GFF4::FieldEntrySize * i);
            if (const uint8_t* found = GFF4StructDef::SearchTable(table.fields, table.count, table.inside, label))
                Insert(slots, table.mask, GFF4StructDef::ReadEntry(found));
        }
    }
}

void GFF4LabelIndex::Insert(Slot* slots, uint32_t mask, const GFF4FieldEntry& entry)
{
    for (uint32_t probe = Hash(entry.label);; ++probe)
    {
        Slot& slot = slots[probe & mask];
        if (!slot.used)
        {
            slot.entry = entry;
            slot.used = 1;
            return;
        }
        if (slot.entry.label == entry.label)
            return;
    }
}

const GFF4FieldEntry* GFF4LabelIndex::SearchInPlace(const Table& table, uint32_t label, GFF4FieldEntry& found)
{
    const uint8_t* entry = GFF4StructDef::SearchTable(table.fields, table.count, table.inside, label);
    if (!entry)
        return nullptr;
    found = GFF4StructDef::ReadEntry(entry);
    return &found;
}

size_t GFF4LabelIndex::GetMemoryUsed() const
{
    return sizeof(*this) + m_tables.capacity() * sizeof(Table) + m_slots.capacity() * sizeof(Slot);
}

GFF4StructView GFF4LabelIndex::GetRootStruct() const
{
    return GFF4StructView::RootOf(m_buffer, m_length, this);
}
