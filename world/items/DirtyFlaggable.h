#pragma once
// DirtyFlaggable: the changed-since-saved mark of the item containers (equipment, money, backpack,
// plot items). Every living one is in one process-wide list, so that a save can find what changed.
// Equipment exists before the program's entry (the creatures of static test fixtures, for one), so
// the list is made on first use rather than at static initialisation.
//
// Update thread only.

#include <vector>

class DirtyFlaggable
{
public:
    DirtyFlaggable();
    DirtyFlaggable(const DirtyFlaggable& other);
    DirtyFlaggable& operator=(const DirtyFlaggable& other);
    virtual ~DirtyFlaggable();

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

    // Every living dirty-flaggable object, in the order of construction.
    static const std::vector<DirtyFlaggable*>& GetAll();

private:
    static std::vector<DirtyFlaggable*>& All();

    bool m_dirty = false;
};
