/*
 * Lends out renderable objects filed under keys: Add stores one, Take marks a free one in use and
 * returns its raw pointer, and GiveBack frees it again. The entry keeps ownership throughout, and
 * one mutex guards the list, so these calls may come from different threads.
 */
#include "world/objects/PreparedModelRegistry.h"

#include "base/app/services/IBaseObject.h"

#include <algorithm>

PreparedModelRegistry& PreparedModelRegistry::Get()
{
    static PreparedModelRegistry registry;
    return registry;
}

PreparedModelRegistry::~PreparedModelRegistry() = default;

void PreparedModelRegistry::Add(const YDBase::YDString& key, std::unique_ptr<Graphics::IBaseObject> object,
                                int32_t value)
{
    if (!object)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.push_back({key, std::move(object), value, false});
}

Graphics::IBaseObject* PreparedModelRegistry::Take(const YDBase::YDString& key, int32_t* value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The first free match in insertion order wins. Keys may repeat, so two entries of one key can
    // be in use at once.
    for (Entry& entry : m_entries)
    {
        if (entry.inUse || !entry.key.EqualsNoCase(key))
            continue;
        entry.inUse = true;
        if (value)
            *value = entry.value;
        return entry.object.get();
    }
    return nullptr;
}

bool PreparedModelRegistry::GiveBack(const Graphics::IBaseObject* object)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (Entry& entry : m_entries)
    {
        if (entry.object.get() == object)
        {
            entry.inUse = false;
            return true;
        }
    }
    return false;
}

bool PreparedModelRegistry::IsInUse(const Graphics::IBaseObject* object)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [object](const Entry& entry) { return entry.object.get() == object && entry.inUse; });
}

size_t PreparedModelRegistry::GetCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries.size();
}

void PreparedModelRegistry::ClearFree()
{
    // Declared outside the locked block so that the objects are deleted after the mutex is
    // released; a destructor that called GiveBack under the lock would lock the same mutex twice.
    std::vector<Entry> freed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end();)
        {
            if (it->inUse)
            {
                ++it;
                continue;
            }
            freed.push_back(std::move(*it));
            it = m_entries.erase(it);
        }
    }
}
