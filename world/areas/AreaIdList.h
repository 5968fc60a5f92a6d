#pragma once
// One of the area's lists of object ids, each id at most once, in the list's own order. A removal
// only notes the id; the list drops every noted id in one pass when it is next read. An area
// emptied object by object (its creatures leaving one after the other) so costs one pass over each
// list, not one per object, and whether an id is listed is one look-up. Every read sees the list
// as if each removal had erased at once. Update thread only, like the area.

#include "base/objects/ObjectId.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

class AreaIdList
{
public:
    // The ids in order, the removals carried out.
    const std::vector<ObjectId>& Ids() const
    {
        Settle();
        return m_ids;
    }
    auto begin() const { return Ids().begin(); }
    auto end() const { return Ids().end(); }
    ObjectId operator[](size_t at) const { return Ids()[at]; }
    size_t size() const { return m_members.size(); }
    bool empty() const { return m_members.empty(); }
    bool Contains(ObjectId id) const { return m_members.count(id) != 0; }

    // False (nothing changes) when the id is listed already.
    bool Add(ObjectId id) { return Insert(m_members.size(), id); }
    // At a place of the list as it reads now; false when the id is listed already.
    bool Insert(size_t at, ObjectId id)
    {
        if (m_members.count(id))
            return false;
        // A place inside the list is a place among the ids that stay; an id noted as gone that
        // comes back loses its old place first, so that it stands once.
        const bool atEnd = at >= m_members.size();
        if (!atEnd || m_gone.count(id))
            Settle();
        m_members.insert(id);
        if (atEnd)
            m_ids.push_back(id);
        else
            m_ids.insert(m_ids.begin() + static_cast<std::ptrdiff_t>(at), id);
        return true;
    }
    // False when the id was not listed.
    bool Remove(ObjectId id)
    {
        if (m_members.erase(id) == 0)
            return false;
        m_gone.insert(id);
        return true;
    }
    void Swap(size_t a, size_t b)
    {
        Settle();
        std::swap(m_ids[a], m_ids[b]);
    }
    void clear()
    {
        m_ids.clear();
        m_members.clear();
        m_gone.clear();
    }

private:
    void Settle() const
    {
        if (m_gone.empty())
            return;
        std::erase_if(m_ids, [this](ObjectId id) { return m_gone.count(id) != 0; });
        m_gone.clear();
    }

    mutable std::vector<ObjectId> m_ids;
    std::unordered_set<ObjectId> m_members;
    mutable std::unordered_set<ObjectId> m_gone;
};
