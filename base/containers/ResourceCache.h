#pragma once
// ResourceCache: assets by name (textures, animations, materials). The entries are safe pointers,
// usually made weak right after storing, so that the cache never keeps an asset alive: the entry
// of an asset that has gone reads null until it is replaced or forgotten. Looking up a name that
// is not there reads null as well, without adding an entry.

#include "base/text/YDString.h"
#include "base/threads/SynchSafePointer.h"

#include <map>

template <class Asset>
class ResourceCache
{
public:
    using Pointer = Multithreading::TypedSynchSafePointer<Asset>;
    using Map = std::map<YDBase::YDString, Pointer>;

    // The asset under the name, or null (missing name, or the asset has gone).
    Asset* Find(const YDBase::YDString& name) const
    {
        const auto found = m_entries.find(name);
        return found == m_entries.end() ? nullptr : found->second.Get();
    }
    bool Contains(const YDBase::YDString& name) const { return m_entries.count(name) != 0; }

    // Stores the asset under the name; a weak entry does not count as a holder.
    void Store(const YDBase::YDString& name, Asset* asset, bool weak = true)
    {
        Pointer& entry = m_entries[name];
        entry.Assign(asset);
        if (weak && asset)
            entry.DropReference();
    }
    void Remove(const YDBase::YDString& name) { m_entries.erase(name); }
    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }

    Map& Entries() { return m_entries; }
    const Map& Entries() const { return m_entries; }

private:
    Map m_entries;
};
