/*
 * Reads one struct definition and its field table straight from file bytes, or forwards the same
 * questions to an in-memory schema definition. LocateDefinition checks the index and both
 * positions, FromBuffer builds a cursor on the result, and the getters then load words from it. In
 * each getter m_memory is tested first, so a cursor over a schema never touches the byte pointers.
 * An empty cursor falls through to the neutral answers.
 */
#include "resources/gff4/GFF4StructDef.h"

#include "base/binary/ByteReader.h"
#include "resources/gff4/GFF4StructDefinition.h"

namespace
{
// Whether `count` bytes at `p` lie inside [buffer, buffer + length).
bool Inside(const uint8_t* buffer, size_t length, const uint8_t* p, uint64_t count)
{
    if (p < buffer)
        return false;
    const uint64_t offset = static_cast<uint64_t>(p - buffer);
    // Testing offset first keeps the subtraction from wrapping. A count of 0 passes even when p is
    // the end of the buffer.
    return offset <= length && count <= length - offset;
}
}

GFF4StructDef::GFF4StructDef(const uint8_t* buffer, size_t length, const uint8_t* definition,
                             const uint8_t* fieldTable)
{
    // A field table of no entries may sit at the very end of the bytes; its entries are checked
    // one by one when read.
    if (!buffer || !definition || !fieldTable || !Inside(buffer, length, definition, GFF4::DefinitionSize) ||
        !Inside(buffer, length, fieldTable, 0))
        return;
    // The four members are set together or not at all, so the getters need to test only
    // m_definition before using the others.
    m_buffer = buffer;
    m_length = length;
    m_definition = definition;
    m_fieldTable = fieldTable;
}

const uint8_t* GFF4StructDef::LocateDefinition(const uint8_t* buffer, size_t length, uint32_t index)
{
    const YDBase::ByteReader reader(buffer, length);
    uint32_t structCount = 0;
    if (!buffer || !reader.TryReadAt(GFF4::HeaderStructCount, structCount) || index >= structCount)
        return nullptr;
    const uint64_t at = GFF4::HeaderSize + uint64_t(GFF4::DefinitionSize) * index;
    uint32_t tableOffset = 0;
    // The table may start exactly at the end of the bytes; how many entries fit is worked out
    // later by whoever reads them.
    if (!reader.Contains(at, GFF4::DefinitionSize) || !reader.TryReadAt(at + 8, tableOffset) || tableOffset > length)
        return nullptr;
    return buffer + at;
}

GFF4StructDef GFF4StructDef::FromBuffer(const uint8_t* buffer, size_t length, uint32_t index)
{
    const uint8_t* definition = LocateDefinition(buffer, length, index);
    if (!definition)
        return {};
    return GFF4StructDef(buffer, length, definition, buffer + YDBase::LoadLE<uint32_t>(definition + 8));
}

uint32_t GFF4StructDef::GetStructType() const
{
    if (m_memory)
        return m_memory->GetStructType();
    return m_definition ? YDBase::LoadLE<uint32_t>(m_definition) : 0xFFFFFFFFu;
}

uint32_t GFF4StructDef::GetFieldCount() const
{
    if (m_memory)
        return m_memory->GetFieldCount();
    if (!m_definition)
        return 0;
    const uint32_t stored = YDBase::LoadLE<uint32_t>(m_definition + 4);
    // Only whole entries count: a stored count of 5 with room for three and a half entries gives
    // 3.
    const uint64_t fit = (m_length - static_cast<size_t>(m_fieldTable - m_buffer)) / GFF4::FieldEntrySize;
    return stored < fit ? stored : static_cast<uint32_t>(fit);
}

uint32_t GFF4StructDef::GetStructSize() const
{
    if (m_memory)
        return m_memory->GetStructSize();
    return m_definition ? YDBase::LoadLE<uint32_t>(m_definition + 12) : 0;
}

GFF4FieldRef GFF4StructDef::GetFieldAt(uint32_t i) const
{
    if (m_memory)
    {
        const GFF4FieldEntry* e = m_memory->GetFieldAt(i);
        return e ? GFF4FieldRef(*e) : std::nullopt;
    }
    if (!m_definition || i >= GetFieldCount())
        return std::nullopt;
    return ReadEntry(m_fieldTable + uint64_t(GFF4::FieldEntrySize) * i);
}

GFF4FieldRef GFF4StructDef::FindField(uint32_t label) const
{
    if (m_memory)
    {
        const GFF4FieldEntry* e = m_memory->FindField(label);
        return e ? GFF4FieldRef(*e) : std::nullopt;
    }
    if (!m_definition)
        return std::nullopt;
    const uint64_t tableOffset = static_cast<uint64_t>(m_fieldTable - m_buffer);
    // The search takes the stored count, not the clamped one, because the count decides which
    // entries are probed. With 9 stored and 4 inside, the first probe is entry 4 and the search
    // ends with null.
    const uint8_t* entry =
        SearchTable(m_fieldTable, YDBase::LoadLE<uint32_t>(m_definition + 4), EntriesInside(m_length, tableOffset), label);
    return entry ? GFF4FieldRef(ReadEntry(entry)) : std::nullopt;
}
