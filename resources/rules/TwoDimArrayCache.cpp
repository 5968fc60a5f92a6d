/*
 * Keeps loaded entries by integer key in load order and reuses the oldest when the cache is full.
 * Get hands out an entry without counting it; Acquire counts a holder and Release gives the
 * reference back. Entries still held when Clear runs move to m_detached and live until their last
 * Release.
 */
#include "resources/rules/TwoDimArrayCache.h"

#include <algorithm>

TwoDimArrayCache::~TwoDimArrayCache() = default;

TwoDimArrayCache::Entry* TwoDimArrayCache::Find(int32_t key) const
{
    const auto it = m_index.find(key);
    return it != m_index.end() ? it->second->get() : nullptr;
}

TwoDimArrayCache::Entry* TwoDimArrayCache::Get(int32_t key)
{
    if (Entry* cached = Find(key))
        return cached;

    std::unique_ptr<Entry> entry;
    // Only the front entry is considered for reuse. While it is held, the cache grows past
    // m_capacity, and Release trims it later.
    if (m_entries.size() < m_capacity || m_entries.empty() || m_entries.front()->m_refCount != 0)
        entry = CreateEntry();
    else
    {
        entry = std::move(m_entries.front());
        m_entries.pop_front();
        m_index.erase(entry->m_key);
    }
    if (!entry)
        return nullptr;
    entry->m_key = key;
    entry->m_refCount = 0;
    entry->Load();
    m_entries.push_back(std::move(entry));
    m_index[key] = std::prev(m_entries.end());
    return m_entries.back().get();
}

TwoDimArrayCache::Entry* TwoDimArrayCache::Acquire(int32_t key)
{
    Entry* entry = Get(key);
    if (entry)
        ++entry->m_refCount;
    return entry;
}

void TwoDimArrayCache::Release(int32_t key)
{
    const auto detached = std::find_if(m_detached.begin(), m_detached.end(),
                                       [key](const std::unique_ptr<Entry>& entry) { return entry->m_key == key; });
    if (detached != m_detached.end())
    {
        if (--(*detached)->m_refCount == 0)
            m_detached.erase(detached);
        return;
    }
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    Entry& entry = **it->second;
    if (entry.m_refCount == 0)
        return;
    if (--entry.m_refCount == 0 && m_entries.size() > m_capacity)
    {
        // The list position is stored in the index node, so it must be used before that node is
        // erased.
        m_entries.erase(it->second);
        m_index.erase(it);
    }
}

void TwoDimArrayCache::Clear()
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        // The key is read first, because the move below leaves this pointer null.
        m_index.erase((*it)->m_key);
        if ((*it)->m_refCount != 0)
            m_detached.push_back(std::move(*it));
        it = m_entries.erase(it);
    }
}
