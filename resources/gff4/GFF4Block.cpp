/*
 * Holds one resizable run of bytes together with the blocks it owns, kept in an array sorted by
 * slot, so that bytes and child links change together. Resizing and shifting drop or re-key the
 * entries whose slots the byte change touches, and setting a child also resets the slot's own
 * bytes. LowerBound is the binary search behind the lookups, and it works only while the edits
 * leave the entries sorted. Word reads and writes are checked against m_size; access through
 * GetData is not.
 */
#include "resources/gff4/GFF4Block.h"

#include "base/binary/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <new>

GFF4Block::~GFF4Block()
{
    Release();
}

void GFF4Block::Release()
{
    // An aligned delete must be given the alignment of the matching new, which is why m_alignment
    // records the value the current allocation was made with. m_size and the children are left
    // alone, so Resize can call this halfway through its work.
    if (m_allocation)
        ::operator delete(m_allocation, std::align_val_t(m_alignment));
    m_allocation = nullptr;
    m_data = nullptr;
}

bool GFF4Block::Resize(uint64_t size, uint32_t padding, uint32_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (size > 0xFFFFFFFFu)
        return false;
    const bool aligned = m_allocation && reinterpret_cast<uintptr_t>(m_allocation) % alignment == 0;
    // The test is on the address itself, so memory that already meets the new alignment is kept,
    // together with the m_alignment it was allocated with.
    if (m_allocation && size == m_size && padding == m_padding && aligned)
        return true;
    // Even a block of no bytes gets an allocation, so that a live block always has data.
    const size_t total = static_cast<size_t>(padding + size) + 1;
    auto* allocation = static_cast<uint8_t*>(::operator new(total, std::align_val_t(alignment), std::nothrow));
    if (!allocation)
        return false;
    std::memset(allocation, 0xFF, total);
    // Copies before Release frees the old bytes, and from m_data rather than m_allocation because
    // the padding may differ: going from padding 0 to 4 puts byte 0 at allocation + 4.
    if (m_data)
        std::memcpy(allocation + padding, m_data, static_cast<size_t>(size < m_size ? size : m_size));
    Release();
    m_allocation = allocation;
    m_data = allocation + padding;
    m_alignment = alignment;
    m_padding = padding;
    // Has to run while m_size still holds the old size. Shrinking from 16 to 8 drops slots 8 and
    // 12 and keeps slot 4.
    if (size < m_size)
        m_children.erase(LowerBound(static_cast<uint32_t>(size)), m_children.end());
    m_size = static_cast<uint32_t>(size);
    return true;
}

bool GFF4Block::ShiftBytes(uint32_t from, int64_t delta)
{
    const int64_t size = m_size;
    const int64_t destination = int64_t(from) + delta;
    if (from > m_size || destination < 0 || destination > size)
        return false;
    if (delta == 0)
        return true;
    // With size 16 and from 8, a delta of -4 moves 8 bytes to offset 4 and fills 12 to 15; a delta
    // of 4 moves the 4 bytes that still fit to offset 12 and fills 8 to 11.
    const int64_t moved = delta < 0 ? size - from : size - destination;
    std::memmove(m_data + destination, m_data + from, static_cast<size_t>(moved));
    if (delta < 0)
        std::memset(m_data + size + delta, 0xFF, static_cast<size_t>(-delta));
    else
        std::memset(m_data + from, 0xFF, static_cast<size_t>(delta));

    // Children of the moved bytes travel with them; children under the overwritten bytes, or
    // pushed past the end, are destroyed.
    Children kept;
    for (auto& [slot, child] : m_children)
    {
        const int64_t s = slot;
        if (s >= from && s < from + moved)
            kept.emplace_back(static_cast<uint32_t>(s + delta), std::move(child));
        else if (delta < 0 && s < destination)
            kept.emplace_back(slot, std::move(child));
        else if (delta > 0 && s < from)
            kept.emplace_back(slot, std::move(child));
    }
    // The kept entries keep their order: the moved run shifts as one piece into the room that the
    // destroyed entries left, so the slots stay sorted.
    m_children.swap(kept);
    return true;
}

uint32_t GFF4Block::ReadDWord(uint64_t offset, uint32_t fallback) const
{
    if (!m_data || !Contains(offset, 4))
        return fallback;
    return YDBase::LoadLE<uint32_t>(m_data + offset);
}

bool GFF4Block::WriteDWord(uint64_t offset, uint32_t value)
{
    if (!m_data || !Contains(offset, 4))
        return false;
    YDBase::StoreLE<uint32_t>(m_data + offset, value);
    return true;
}

bool GFF4Block::IsRangeUnset(uint64_t offset, uint64_t count) const
{
    if (!Contains(offset, count))
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (m_data[offset + i] != 0xFF)
            return false;
    // The bytes alone cannot tell, because a slot with a child holds 0xFF bytes too.
    const auto child = LowerBound(static_cast<uint32_t>(offset));
    return child == m_children.end() || child->first >= offset + count;
}

GFF4Block::Children::iterator GFF4Block::LowerBound(uint32_t slot)
{
    return std::lower_bound(m_children.begin(), m_children.end(), slot,
                            [](const Children::value_type& entry, uint32_t key) { return entry.first < key; });
}

GFF4Block::Children::const_iterator GFF4Block::LowerBound(uint32_t slot) const
{
    return std::lower_bound(m_children.begin(), m_children.end(), slot,
                            [](const Children::value_type& entry, uint32_t key) { return entry.first < key; });
}

GFF4Block* GFF4Block::GetChildBlock(uint32_t slot) const
{
    const auto found = LowerBound(slot);
    return found == m_children.end() || found->first != slot ? nullptr : found->second.get();
}

void GFF4Block::SetChildBlock(uint32_t slot, std::unique_ptr<GFF4Block> child)
{
    // Children are mostly added in rising slot order, so the end is tried first.
    const auto at = !m_children.empty() && m_children.back().first < slot ? m_children.end() : LowerBound(slot);
    const bool present = at != m_children.end() && at->first == slot;
    // The position found serves for replacing and for inserting, so a new entry lands where the
    // order by slot needs it.
    if (child && present)
        at->second = std::move(child);
    else if (child)
        m_children.emplace(at, slot, std::move(child));
    else if (present)
        m_children.erase(at);
    WriteDWord(slot, 0xFFFFFFFFu);
}

std::unique_ptr<GFF4Block> GFF4Block::DetachChildBlock(uint32_t slot)
{
    const auto found = LowerBound(slot);
    if (found == m_children.end() || found->first != slot)
        return nullptr;
    // The pointer is moved out before the erase, which would otherwise destroy the child. Unlike
    // SetChildBlock with null, this leaves the slot's bytes as they are.
    std::unique_ptr<GFF4Block> child = std::move(found->second);
    m_children.erase(found);
    return child;
}
