#include "resources/tlk/LoadedTalkTable.h"

#include "base/binary/LittleEndian.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/rules/Gff4TextCell.h"


LoadedTalkTable::LoadedTalkTable(const uint8_t* data, size_t length, const YDBase::YDString& baseName)
    : m_baseName(baseName)
{
    if (!GFF4StructView::IsReadableFile(data, length))
    {
        m_damage = "it is no GFF V4.0 document";
        return;
    }
    if (GFF4StructView::IsRootCut(data, length))
    {
        m_damage = "its root struct is cut short";
        return;
    }
    const GFF4StructView root = GFF4StructView::GetRootStruct(data, length);
    m_slots = root.GetListByLabel(SlotListLabel);
    if (m_slots.IsEmpty())
    {
        if (root.IsListPastEnd(SlotListLabel))
            m_damage = "its string slots lie past the end of the file";
        return;
    }
    // The stored count is clamped to the slots that lie inside the bytes, so a corrupt count can
    // neither send the probe outside the file nor make it run long.
    m_slotCount = m_slots.GetCount();
    const size_t countAt = static_cast<size_t>(m_slots.GetAddress() - data);
    if (countAt + 4 > length || YDBase::LoadLE<uint32_t>(m_slots.GetAddress()) > m_slotCount)
        m_damage = "its string slots are cut short";
    const GFF4StructDef slotDef = m_slots.GetElementDef();
    m_idField = slotDef.FindField(SlotIdLabel);
    m_textField = slotDef.FindField(SlotTextLabel);
    // One pass over the slots at load: the texts lie after the slots, so a table cut among its
    // texts has every slot and would answer cut texts.
    for (uint32_t slot = 0; !m_damage && m_textField && slot < m_slotCount; ++slot)
        if (!Gff4TextCellIsWhole(m_slots.GetElement(slot), m_textField))
            m_damage = "a text runs past the end of the file";
}

uint32_t LoadedTalkTable::HashStringId(uint32_t id)
{
    uint32_t h = ~id + (id << 15);
    h ^= h >> 12;
    h *= 5u;
    h ^= h >> 4;
    h *= 2057u;
    h ^= h >> 16;
    return h;
}

bool LoadedTalkTable::Find(uint32_t id, YDBase::YDString& out) const
{
    if (m_slotCount == 0)
        return false;
    const uint32_t start = HashStringId(id) % m_slotCount;
    uint32_t slot = start;
    do
    {
        const GFF4StructView view = m_slots.GetElement(slot);
        const uint32_t stored = view.GetUInt32(m_idField, 0);
        if (stored == id)
        {
            if (!m_textField)
                return false;
            ReadGff4TextInto(view, m_textField, out);
            return true;
        }
        if (stored == EmptySlot)
            return false;
        slot = slot + 1 == m_slotCount ? 0 : slot + 1;
    } while (slot != start);
    return false;
}

bool LoadedTalkTable::GetSlot(uint32_t slot, uint32_t& id, YDBase::YDString& text) const
{
    if (slot >= m_slotCount)
        return false;
    const GFF4StructView view = m_slots.GetElement(slot);
    id = view.GetUInt32(m_idField, 0);
    ReadGff4TextInto(view, m_textField, text);
    return true;
}
