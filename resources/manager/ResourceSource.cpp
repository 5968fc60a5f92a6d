/*
 * Holds the part of a resource source that does not depend on its kind: the entry map, a reference
 * count, the disabled flag and its place in the search order. Lookups by name lower-case the text
 * and offer an entry only while the source is enabled and loaded. Dropping references deletes
 * nothing here; ResourceManager watches the count, calls Disable, and deletes the source once its
 * map is empty. The count and the map are guarded by the source's own lock, while the disabled
 * flag can also be read without it, inside the lookup gate.
 */
#include "resources/manager/ResourceSource.h"

#include "base/threads/ScopedLock.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/types/ResourceTypes.h"

namespace YDResMan
{
ResourceSource::ResourceSource(const YDBase::YDString& name, uint32_t priority, uint8_t creationFlag)
    : m_name(name), m_priority(priority), m_creationFlag(creationFlag)
{
}

ResourceSource::~ResourceSource() = default;

bool ResourceSource::Lock(bool tryOnly)
{
    return m_lock.Lock(tryOnly ? 0 : -1);
}

void ResourceSource::Unlock()
{
    m_lock.Unlock();
}

void ResourceSource::AddRef()
{
    Multithreading::ScopedLock guard(m_lock);
    ++m_refCount;
}

// Stops at 0, because the unsigned count would otherwise wrap to its largest value on a surplus
// call.
void ResourceSource::Release()
{
    Multithreading::ScopedLock guard(m_lock);
    if (m_refCount > 0)
        --m_refCount;
}

uint32_t ResourceSource::GetRefCount()
{
    Multithreading::ScopedLock guard(m_lock);
    return m_refCount;
}

Resource* ResourceSource::FindEntry(const YDBase::YDString& name)
{
    const YDBase::YDString lower = LowerCaseName(name);
    Multithreading::ScopedLock guard(m_lock);
    return FindEntryLocked(EntryKey::Of(lower));
}

// The caller holds the source's lock, and the key must come from a lower-cased name.
Resource* ResourceSource::FindEntryLocked(const EntryKey& key)
{
    if (IsDisabled() || m_entries.IsEmpty())
        return nullptr;
    Resource** entry = m_entries.Find(key);
    if (!entry || !Offers(**entry))
        return nullptr;
    return *entry;
}

// An entry with a loaded size of 0 stays in the map but is hidden from lookups.
bool ResourceSource::Offers(const Resource& entry) const
{
    return IsLoaded() && entry.GetLoadedSize() != 0;
}

void ResourceSource::SetDisabledFlag()
{
    // The flag goes up before the wait. A lookup that still saw the source enabled has then
    // finished and counted its reference, so a count of 0 read afterwards can be trusted.
    m_disabled.store(true, std::memory_order_seq_cst);
    if (m_indexed)
        ResourceManager::Instance().WaitForLookups();
}

bool ResourceSource::ListEntries(YDBase::YDDynArray<YDBase::YDString>& out, const YDBase::YDString& typeFilter,
                                 int32_t mode, bool)
{
    // "gda" becomes ".gda", so the filter matches a whole extension and not merely the last
    // letters of a longer one.
    YDBase::YDString filter = typeFilter;
    if (!filter.IsEmpty() && filter[0] != u'.')
        filter.Insert(0, u".");

    // Names already listed (by this call or an earlier source) are not added again.
    YDBase::YDHashMap<YDBase::YDString, bool> seen;
    seen.Reserve(out.Size());
    for (int32_t i = 0; i < out.Size(); ++i)
        seen.Insert(out[i], true);

    YDBase::YDDynArray<YDBase::YDString> found;
    Multithreading::ScopedLock guard(m_lock);
    for (const auto& item : m_entries)
    {
        const Resource* entry = item.value;
        if (entry->IsRemoved())
            continue;
        if (mode == 1 && entry->GetStoredState() != Resource::StateLoaded)
            continue;
        const YDBase::YDString& name = entry->GetName();
        // The rule tables are asked for as "GDA" while names are lower-case: the filter ignores
        // ASCII case, or no table would ever match.
        if (!filter.IsEmpty() && !name.TailEqualsNoCase(filter, filter.Length()))
            continue;
        if (seen.Insert(name, true))
            found.Add(name);
    }
    for (int32_t i = 0; i < found.Size(); ++i)
        out.Add(found[i]);
    return true;
}

bool ResourceSource::AcceptData(const uint8_t*, uint32_t)
{
    return true;
}

// Can be called repeatedly: each call frees the entries that nobody holds by then, and those still
// referenced stay for a later one.
void ResourceSource::Disable()
{
    Multithreading::ScopedLock guard(m_lock);
    SetDisabledFlag();
    YDBase::YDDynArray<Resource*> unreferenced;
    for (const auto& item : m_entries)
    {
        if (item.value->GetRefCount() == 0)
            unreferenced.Add(item.value);
    }
    for (int32_t i = 0; i < unreferenced.Size(); ++i)
    {
        Resource* doomed = unreferenced[i];
        // The key is built from the entry's own name, so the removal has to come before the
        // delete.
        m_entries.Remove(EntryKey::Of(doomed->GetName()));
        delete doomed;
    }
}

bool ResourceSource::UpdateEntry(Resource* entry, uint32_t loadedSize, uint32_t storedSize, uint8_t* data)
{
    if (!entry)
        return false;
    return entry->Replace(loadedSize, storedSize, data);
}

YDBase::YDString ResourceSource::GetFileName() const
{
    const int position = m_name.FindLastOf(u"\\:");
    return position < 0 ? m_name : m_name.Mid(static_cast<uint32_t>(position) + 1);
}

void ResourceSource::SetRegistryState(int32_t state)
{
    ResourceManager::Instance().SetRIMState(GetFileName(), state);
}

// Despite its name, true means that the candidate is searched before this source: priority 5
// against a candidate of 3 gives true.
bool ResourceSource::PrecedesInOrder(const ResourceSource& candidate) const
{
    if (m_priority != candidate.m_priority)
        return m_priority > candidate.m_priority;
    const int32_t kind = GetKind();
    const int32_t candidateKind = candidate.GetKind();
    if (kind != candidateKind)
        return kind > candidateKind;
    // Equal priority and kind: the greater name is searched first.
    return m_name < candidate.m_name;
}

void InsertInSearchOrder(std::vector<ResourceSource*>& list, ResourceSource* source)
{
    // With priorities 1, 3 and 5 listed, a new 2 goes in front of the 3, the first one it
    // outranks. Disabled sources never mark the place.
    auto place = std::find_if(list.begin(), list.end(), [source](const ResourceSource* listed) {
        return !listed->IsDisabled() && listed->PrecedesInOrder(*source);
    });
    list.insert(place, source);
}

void ResourceSource::AddTypeKeyOf(const YDBase::YDString& lowerName)
{
    // A name of fewer than three characters has no type key, and no lookup can reach it.
    if (lowerName.Length() < 3)
        return;
    const YDBase::YDString key = GetTypeKey(lowerName);
    if (!m_typeKeys.Contains(key))
        m_typeKeys.Add(key);
}

// Pays no heed to reference counts, unlike Disable, so no entry may still be in use.
void ResourceSource::DeleteAllEntries()
{
    Multithreading::ScopedLock guard(m_lock);
    for (auto& item : m_entries)
        delete item.value;
    m_entries.Clear();
}
}
