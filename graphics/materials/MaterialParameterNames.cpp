/*
 * Numbers parameter names through two hash maps, one for each direction, which GetId fills
 * together.
 */
#include "graphics/materials/MaterialParameterNames.h"

#include "base/threads/ScopedLock.h"

namespace Graphics
{
MaterialParameterNames& MaterialParameterNames::GetInstance()
{
    // Never destroyed: parameter objects of static materials may still ask for names at exit.
    static MaterialParameterNames* registry = new MaterialParameterNames();
    return *registry;
}

int32_t MaterialParameterNames::GetId(const YDBase::YDString& name)
{
    Multithreading::ScopedLock guard(m_lock);
    if (const int32_t* id = m_ids.Find(name))
        return *id;
    // The search and both inserts run under one lock, so two threads entering the same new name
    // get the same number.
    const int32_t id = m_next++;
    m_ids.Insert(name, id);
    m_names.Insert(id, name);
    return id;
}

int32_t MaterialParameterNames::FindId(const YDBase::YDString& name)
{
    Multithreading::ScopedLock guard(m_lock);
    const int32_t* id = m_ids.Find(name);
    return id ? *id : kNoId;
}

YDBase::YDString MaterialParameterNames::GetName(int32_t id)
{
    Multithreading::ScopedLock guard(m_lock);
    const YDBase::YDString* name = m_names.Find(id);
    // A copy is returned because the map entry may be used only under the lock.
    return name ? *name : YDBase::YDString();
}
}
