/*
 * Maps names to the entries that registered sources hold for them, best source first. Register
 * lists a source under its type keys and feeds its matching entries through Insert, which finds or
 * creates the name's slot and places the candidate; EntryAdded and EntryRemoved keep this current
 * until Unregister undoes it. The cell table owns the slots, while each source's record points at
 * the slots it appears in, so a slot must leave those records before it is destroyed. Every change
 * of candidates ends in Refreshed or DropSlot, which keep the cached first entries true.
 */
#include "resources/manager/ResourceIndex.h"

#include "resources/manager/Resource.h"

#include <algorithm>

namespace YDResMan
{
namespace
{
// The type key of a lower-cased name is its last three characters.
bool HasTypeKey(const YDBase::YDString& name, const YDBase::YDString& key)
{
    // The length test comes first because the subtraction would otherwise point before the text.
    // The comparison is exact, so key and name must agree in case.
    const uint32_t length = name.Length();
    return length >= 3 && key.Length() == 3 && std::equal(key.c_str(), key.c_str() + 3, name.c_str() + length - 3);
}

// Gives the list's size for a source that is not in it, which ranks it behind every listed one.
size_t PositionIn(const std::vector<ResourceSource*>& order, const ResourceSource* source)
{
    return static_cast<size_t>(std::find(order.begin(), order.end(), source) - order.begin());
}
}

ResourceIndex::Slot* ResourceIndex::Slot::Create(const YDBase::YDString& name)
{
    static_assert(alignof(Slot) >= alignof(char16_t));
    const uint32_t length = name.Length();
    // One block holds the slot, the text and its terminator: a name of 12 characters adds (12 + 1)
    // * 2 = 26 bytes. The assertion above guarantees that the text right after the slot is
    // aligned.
    void* memory = ::operator new(sizeof(Slot) + (static_cast<size_t>(length) + 1) * sizeof(char16_t));
    Slot* slot = new (memory) Slot();
    char16_t* text = reinterpret_cast<char16_t*>(slot + 1);
    std::copy(name.c_str(), name.c_str() + length, text);
    text[length] = u'\0';
    slot->m_length = length;
    // Must be the same hash that EntryKey carries, because FindName compares hashes before it
    // looks at the text.
    slot->m_hash = Crc32Wide(text, length);
    return slot;
}

void ResourceIndex::Slot::Destroy(Slot* slot)
{
    // The destructor frees the candidate vector's storage, then the raw block goes back to the
    // operator it came from. A plain delete expression would not know about the extra text bytes.
    slot->~Slot();
    ::operator delete(slot);
}

ResourceIndex::ResourceIndex() = default;

ResourceIndex::~ResourceIndex()
{
    for (const Cell& cell : m_cells)
    {
        if (cell.slot)
            Slot::Destroy(cell.slot);
    }
}

const ResourceIndex::Slot* ResourceIndex::Find(const EntryKey& key) const
{
    return FindName(key);
}

ResourceIndex::Slot* ResourceIndex::FindName(const EntryKey& key) const
{
    if (m_cells.empty())
        return nullptr;
    const size_t mask = m_cells.size() - 1;
    // The walk ends because the table is at most half full, so an empty cell always turns up. The
    // mask works as a modulo because the cell count is a power of two.
    for (size_t i = key.hash & mask;; i = (i + 1) & mask)
    {
        const Cell& cell = m_cells[i];
        if (!cell.slot)
            return nullptr;
        if (cell.hash == key.hash)
        {
            // A prefetch is a hint that does not fault, so a null entry, or one that a disabled
            // source has already freed, does no harm here.
            __builtin_prefetch(cell.firstEntry);
            if (EntryKeyParams::Equal(cell.slot->Key(), key))
                return cell.slot;
        }
    }
}

void ResourceIndex::AddName(Slot* slot)
{
    // With 64 cells, the 32nd name still fits (64 > 64 is false) and the 33rd doubles the table
    // (66 > 64). An empty table grows on its first name. The caller must have checked that the
    // name is absent, as duplicates are not looked for.
    if ((static_cast<size_t>(m_nameCount) + 1) * 2 > m_cells.size())
        Grow();
    const size_t mask = m_cells.size() - 1;
    size_t i = slot->m_hash & mask;
    while (m_cells[i].slot)
        i = (i + 1) & mask;
    m_cells[i] = Cell{slot->m_hash, slot, slot->m_first.entry};
    ++m_nameCount;
}

void ResourceIndex::Refreshed(Slot* slot)
{
    slot->Refresh();
    const size_t mask = m_cells.size() - 1;
    for (size_t i = slot->m_hash & mask; m_cells[i].slot; i = (i + 1) & mask)
    {
        // Compares slot addresses rather than names, which suffices because a slot sits in exactly
        // one cell.
        if (m_cells[i].slot == slot)
        {
            m_cells[i].firstEntry = slot->m_first.entry;
            return;
        }
    }
}

void ResourceIndex::RemoveName(const Slot* slot)
{
    const size_t mask = m_cells.size() - 1;
    size_t hole = slot->m_hash & mask;
    // The slot must be in the table: this loop does not stop at an empty cell.
    while (m_cells[hole].slot != slot)
        hole = (hole + 1) & mask;
    m_cells[hole] = Cell{};
    --m_nameCount;
    // Cells after the hole whose probe run passes over it move back into it, so that every name
    // stays reachable from its home cell.
    for (size_t next = (hole + 1) & mask; m_cells[next].slot; next = (next + 1) & mask)
    {
        const size_t home = m_cells[next].hash & mask;
        // True when the name's home lies outside the stretch after the hole up to next. With hole
        // 5 and next 7, home 4 moves back but home 6 stays. Across the table's end, with hole 62
        // and next 1, home 60 moves while 63 and 0 stay.
        const bool passesHole = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (passesHole)
        {
            m_cells[hole] = m_cells[next];
            m_cells[next] = Cell{};
            hole = next;
        }
    }
}

void ResourceIndex::Grow()
{
    std::vector<Cell> old;
    old.swap(m_cells);
    m_cells.resize(old.empty() ? 64 : old.size() * 2);
    // AddName counts every name again. It cannot call back into Grow here, since the names that
    // filled half the old table fill a quarter of the new one. Slots keep their addresses, so the
    // pointers in the source records stay valid.
    m_nameCount = 0;
    for (const Cell& cell : old)
    {
        if (cell.slot)
            AddName(cell.slot);
    }
}

void ResourceIndex::Register(ResourceSource* source)
{
    const YDBase::YDDynArray<YDBase::YDString>& keys = source->GetTypeKeys();
    SourceRecord& record = m_sources[source];
    YDBase::YDDynArray<YDBase::YDString> added;
    for (int32_t k = 0; k < keys.Size(); ++k)
    {
        std::vector<ResourceSource*>& list = m_byTypeKey.FindOrAdd(keys[k]);
        // A disabled source of the same name (a former copy still held) does not keep its
        // successor out of the list.
        const bool present = std::any_of(list.begin(), list.end(), [source](ResourceSource* listed) {
            return listed == source || (!listed->IsDisabled() && listed->GetName() == source->GetName());
        });
        if (present)
            continue;
        InsertInSearchOrder(list, source);
        record.keys.Add(keys[k]);
        added.Add(keys[k]);
    }
    // Nothing new was listed. A record without keys is erased again, so that EntryAdded and
    // EntryRemoved treat the source as unlisted.
    if (added.IsEmpty())
    {
        if (record.keys.IsEmpty())
            m_sources.erase(source);
        return;
    }

    for (const auto& item : source->GetEntries())
    {
        Resource* entry = item.value;
        // Runs over the newly added keys alone, so registering a source again does not revisit
        // entries indexed before. A name ends in one key at most, hence the break.
        for (int32_t k = 0; k < added.Size(); ++k)
        {
            if (HasTypeKey(entry->GetName(), added[k]))
            {
                Insert(source, entry, *m_byTypeKey.Find(added[k]), record);
                break;
            }
        }
    }
}

void ResourceIndex::Insert(ResourceSource* source, Resource* entry, const std::vector<ResourceSource*>& order,
                           SourceRecord& record)
{
    Slot* slot = FindName(EntryKey::Of(entry->GetName()));
    if (!slot)
    {
        slot = Slot::Create(entry->GetName());
        AddName(slot);
    }

    Candidates& candidates = slot->m_candidates;
    for (Candidate& candidate : candidates)
    {
        // The source already has a candidate for this name: its entry is swapped in place.
        // Returning here also keeps the slot from entering the record twice, which would make
        // Unregister touch it after it was destroyed.
        if (candidate.source == source)
        {
            candidate.entry = entry;
            Refreshed(slot);
            return;
        }
    }
    // The candidates keep the order of the key's list, which only ever gains or loses sources.
    const size_t position = PositionIn(order, source);
    // With sources A, B, C in the key's list and candidates A and C, B has position 1 and goes
    // before C, the first candidate with a higher position.
    auto place = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& candidate) {
        return PositionIn(order, candidate.source) > position;
    });
    candidates.insert(place, Candidate{source, entry});
    Refreshed(slot);
    record.slots.push_back(slot);
}

void ResourceIndex::DropSlot(Slot* slot)
{
    // Has to come first, as it reads the slot's hash to find the cell.
    RemoveName(slot);
    Slot::Destroy(slot);
}

void ResourceIndex::Unregister(ResourceSource* source)
{
    for (auto& item : m_byTypeKey)
    {
        std::vector<ResourceSource*>& list = item.value;
        list.erase(std::remove(list.begin(), list.end(), source), list.end());
    }
    auto found = m_sources.find(source);
    if (found == m_sources.end())
        return;
    // Works on pointers alone and never reads an entry, so it does not matter whether the source
    // has freed its entries by now.
    for (Slot* slot : found->second.slots)
    {
        Candidates& candidates = slot->m_candidates;
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [source](const Candidate& candidate) { return candidate.source == source; }),
                         candidates.end());
        if (candidates.empty())
            DropSlot(slot);
        else
            Refreshed(slot);
    }
    m_sources.erase(found);
}

void ResourceIndex::EntryAdded(ResourceSource* source, Resource* entry)
{
    auto found = m_sources.find(source);
    if (found == m_sources.end())
        return;
    SourceRecord& record = found->second;
    for (int32_t k = 0; k < record.keys.Size(); ++k)
    {
        if (HasTypeKey(entry->GetName(), record.keys[k]))
        {
            Insert(source, entry, *m_byTypeKey.Find(record.keys[k]), record);
            return;
        }
    }
}

void ResourceIndex::EntryRemoved(ResourceSource* source, Resource* entry)
{
    auto found = m_sources.find(source);
    if (found == m_sources.end())
        return;
    // Reads the entry's name, so the call must come before the entry is deleted.
    Slot* slot = FindName(EntryKey::Of(entry->GetName()));
    if (!slot)
        return;
    Candidates& candidates = slot->m_candidates;
    auto candidate = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
        // Both must match: if another entry has since taken this source's place under the name,
        // that one stays.
        return c.source == source && c.entry == entry;
    });
    if (candidate == candidates.end())
        return;
    candidates.erase(candidate);
    std::vector<Slot*>& slots = found->second.slots;
    // The record's slot order carries no meaning, so the last slot fills the gap. This precedes
    // DropSlot so that the record is not left pointing at freed memory.
    auto mine = std::find(slots.begin(), slots.end(), slot);
    if (mine != slots.end())
    {
        *mine = slots.back();
        slots.pop_back();
    }
    if (candidates.empty())
        DropSlot(slot);
    else
        Refreshed(slot);
}

std::vector<ResourceSource*> ResourceIndex::SourcesForKey(const YDBase::YDString& typeKey) const
{
    const std::vector<ResourceSource*>* list = m_byTypeKey.Find(typeKey);
    // Returns a copy, so later changes to the key's list do not reach the caller; an unknown key
    // gives an empty list.
    return list ? *list : std::vector<ResourceSource*>();
}
}
