/*
 * Each constructor appends its object to one shared list and the destructor takes it out, so the
 * list holds living objects.
 */
#include "world/items/DirtyFlaggable.h"

#include <algorithm>

std::vector<DirtyFlaggable*>& DirtyFlaggable::All()
{
    static std::vector<DirtyFlaggable*> all;
    return all;
}

const std::vector<DirtyFlaggable*>& DirtyFlaggable::GetAll()
{
    return All();
}

DirtyFlaggable::DirtyFlaggable()
{
    All().push_back(this);
}

DirtyFlaggable::DirtyFlaggable(const DirtyFlaggable& other) : m_dirty(other.m_dirty)
{
    All().push_back(this);
}

// The list holds addresses and both objects are in it already, so assignment copies the mark
// alone.
DirtyFlaggable& DirtyFlaggable::operator=(const DirtyFlaggable& other)
{
    m_dirty = other.m_dirty;
    return *this;
}

DirtyFlaggable::~DirtyFlaggable()
{
    std::vector<DirtyFlaggable*>& all = All();
    // The newest are usually the first to go.
    if (const auto it = std::find(all.rbegin(), all.rend(), this); it != all.rend())
        all.erase(std::next(it).base());
}
