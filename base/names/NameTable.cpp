/*
 * Interns variable names: each name becomes a small id, and the id leads back to its entry.
 * NameRef first makes sure the predefined names are in the global table, then searches one hash
 * bucket and, if the mode allows, appends an entry. An entry hangs both in the id-indexed list and
 * in the chain of its bucket, and the two are changed under the table's lock. Methods that end in
 * Locked, and Link, expect the caller to hold that lock already.
 */
#include "base/names/NameTable.h"

#include "base/hash/Crc32.h"
#include "base/names/NameEntryPool.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"

#include <mutex>
#include <string>

namespace YDBase
{
namespace
{
// Engine code reads and writes these variables by id: the order is fixed.
constexpr const char16_t* PredefinedNames[PREDEFINED_NAME_COUNT] = {
    u"",
    u"AMBIENT_SYSTEM_STATE",
    u"AREA_ID",
    u"AMBIENT_ANIM_PATTERN",
    u"CREATURE_SPAWN_DEAD",
    u"AREA_PARTY_CAMP",
    u"RUBBER_HOME_ENABLED",
    u"RUBBER_HOME_LOCATION_X",
    u"RUBBER_HOME_LOCATION_Y",
    u"RUBBER_HOME_LOCATION_Z",
    u"ITEM_CRUST",
    u"PHYSICS_DISABLED",
    u"PLC_AT_DEST_AREA_TAG",
    u"ITEM_RUNE_ENABLED",
    u"PROJECTILE_OVERRIDE",
    u"RUNSCRIPT_VAR",
};

std::once_flag g_predefinedOnce;

// The length test comes first, so the compare stays inside both texts and `text` needs no
// terminator.
bool SameText(const YDString& name, const char16_t* text, uint32_t length)
{
    return name.Length() == length && std::char_traits<char16_t>::compare(name.c_str(), text, length) == 0;
}
}

bool NameEntry::EqualsName(const char16_t* text) const
{
    // A null pointer counts as the empty text, because char_traits::length may not be given null.
    const char16_t* t = text ? text : u"";
    return SameText(name, t, static_cast<uint32_t>(std::char_traits<char16_t>::length(t)));
}

bool NameEntry::EqualsName(const YDString& text) const
{
    return SameText(name, text.c_str(), static_cast<uint32_t>(text.Length()));
}

NameTable::NameTable() : m_buckets{}, m_lock(std::make_unique<Multithreading::Mutex>(false))
{
}

// Entries belong to the pool, which outlives every table; only the lists go.
NameTable::~NameTable() = default;

NameTable& NameTable::Global()
{
    // Built on the first call; the language makes that first construction safe against several
    // threads arriving at once.
    static NameTable table;
    return table;
}

NameEntry* NameTable::GetEntry(NameTable* table, int32_t id)
{
    NameTable& searched = table ? *table : Global();
    Multithreading::ScopedLock lock(*searched.m_lock);
    return searched.GetEntryLocked(id);
}

NameEntry* NameTable::GetEntryLocked(int32_t id)
{
    // Outside the list the array yields a null dummy.
    return m_entries[id];
}

int32_t NameTable::GetCount() const
{
    Multithreading::ScopedLock lock(*m_lock);
    return m_entries.Size();
}

void NameTable::Link(NameEntry* entry)
{
    // The mask equals a modulo only while BucketCount is a power of two: hash 0x12345 & 0xFFF
    // gives bucket 0x345. The hash must be set before linking, or lookups search another chain.
    NameEntry*& head = m_buckets[entry->hash & (BucketCount - 1)];
    entry->next = head;
    head = entry;
}

int32_t NameTable::FindOrAdd(NameTable* owner, const char16_t* name, uint32_t length, int32_t mode)
{
    const uint32_t hash = Crc32Wide(name, length);
    Multithreading::ScopedLock lock(*m_lock);
    for (NameEntry* entry = m_buckets[hash & (BucketCount - 1)]; entry; entry = entry->next)
    {
        if (SameText(entry->name, name, length))
        {
            // Only an equal text gets here, so the hash comes out the same and the entry can stay
            // in its bucket.
            if (mode == NameRef::ModeAddAndRename)
            {
                entry->name.assign(name, length);
                entry->hash = Crc32Wide(entry->name.c_str(), entry->name.Length());
            }
            return entry->id;
        }
    }
    // In the global table 0 is also the id of the empty name, so a name that ModeFind misses there
    // reads as empty.
    if (mode != NameRef::ModeAdd && mode != NameRef::ModeAddAndRename)
        return 0;

    // The new slot's index is the id: with the 16 predefined names in place the size becomes 17
    // and the name gets id 16.
    m_entries.Add(nullptr);
    const int32_t id = m_entries.Size() - 1;
    NameEntry* entry = NameEntryPool::Global().TakeEmpty();
    entry->table = owner;
    entry->id = id;
    entry->name.assign(name, length);
    entry->hash = hash;
    Link(entry);
    m_entries[id] = entry;
    return id;
}

void InitPredefinedNames()
{
    // Threads that arrive during the first run wait until it has finished. The lock taken inside
    // is free again before FindOrAdd asks for it.
    std::call_once(g_predefinedOnce, [] {
        NameTable& global = NameTable::Global();
        Multithreading::ScopedLock lock(*global.m_lock);
        for (NameEntry*& head : global.m_buckets)
            head = nullptr;
        for (int32_t id = 0; id < PREDEFINED_NAME_COUNT; ++id)
        {
            NameEntry* entry = NameEntryPool::Global().Take();
            entry->table = nullptr;
            entry->id = id;
            entry->name = PredefinedNames[id];
            entry->hash = Crc32Wide(PredefinedNames[id]);
            global.Link(entry);
            while (global.m_entries.Size() <= id)
                global.m_entries.Add(nullptr);
            global.m_entries[id] = entry;
        }
    });
}

void NameRef::Resolve(NameTable* nameTable, const char16_t* name, int32_t mode)
{
    const char16_t* text = name ? name : u"";
    ResolveCounted(nameTable, text, static_cast<uint32_t>(std::char_traits<char16_t>::length(text)), mode);
}

void NameRef::Resolve(NameTable* nameTable, const YDString& name, int32_t mode)
{
    ResolveCounted(nameTable, name.c_str(), static_cast<uint32_t>(name.Length()), mode);
}

void NameRef::ResolveCounted(NameTable* nameTable, const char16_t* name, uint32_t length, int32_t mode)
{
    InitPredefinedNames();
    // A counted text that begins with a zero character is treated as empty too, whatever its
    // length.
    if (length == 0 || name[0] == 0)
    {
        table = nullptr;
        id = 0;
        return;
    }
    table = nameTable;
    NameTable& searched = nameTable ? *nameTable : NameTable::Global();
    id = searched.FindOrAdd(nameTable, name, length, mode);
}

bool NameRef::EqualsText(const YDString& text) const
{
    // Answered without a table lookup, so a default-made reference can be compared before anything
    // was resolved.
    if (id == 0 && !table)
        return text.IsEmpty();
    const NameEntry* entry = NameTable::GetEntry(table, id);
    return entry && entry->EqualsName(text);
}
}
