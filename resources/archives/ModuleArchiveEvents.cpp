/*
 * Keeps one process-wide list of listener pointers and calls each of them when a module archive is
 * announced as loaded or unloaded. Adding, removing and copying the list take its lock, while the
 * callbacks run on a copy after the lock is released. The talk tables receive announcements only
 * once ConnectTalkTables has put their adapter in the list.
 */
#include "resources/archives/ModuleArchiveEvents.h"

#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "resources/tlk/CTlkTable.h"

#include <algorithm>
#include <vector>

namespace YDResMan
{
namespace
{
struct Listeners
{
    Multithreading::Mutex lock{true};
    std::vector<IModuleArchiveListener*> list;
};

Listeners& GetListeners()
{
    // Never destroyed: announcements may come while the process ends.
    static Listeners* const listeners = new Listeners();
    return *listeners;
}

// Returned by value so that a callback may add or remove listeners without disturbing the loop
// that called it.
std::vector<IModuleArchiveListener*> Snapshot()
{
    Listeners& listeners = GetListeners();
    Multithreading::ScopedLock guard(listeners.lock);
    return listeners.list;
}

// The talk tables of the running game, looked up at each announcement: the game layer creates
// and replaces them on its own schedule.
class TalkTableListener : public IModuleArchiveListener
{
public:
    void OnRimLoaded(const YDBase::YDString& archiveBaseName) override
    {
        // With no tables at this moment the announcement is dropped, not kept for later.
        if (CTlkTable* tables = CTlkTable::GetInstance())
            tables->OnRimLoaded(archiveBaseName);
    }
    void OnRimUnloaded(const YDBase::YDString& archiveBaseName) override
    {
        if (CTlkTable* tables = CTlkTable::GetInstance())
            tables->OnRimUnloaded(archiveBaseName);
    }
};
}

void AddModuleArchiveListener(IModuleArchiveListener* listener)
{
    if (!listener)
        return;
    Listeners& listeners = GetListeners();
    Multithreading::ScopedLock guard(listeners.lock);
    if (std::find(listeners.list.begin(), listeners.list.end(), listener) == listeners.list.end())
        listeners.list.push_back(listener);
}

void RemoveModuleArchiveListener(IModuleArchiveListener* listener)
{
    Listeners& listeners = GetListeners();
    Multithreading::ScopedLock guard(listeners.lock);
    // A pointer that is not in the list, null included, leaves it unchanged.
    listeners.list.erase(std::remove(listeners.list.begin(), listeners.list.end(), listener), listeners.list.end());
}

void SendRimLoaded(const YDBase::YDString& archiveBaseName)
{
    // Listeners are called in the order they were added.
    for (IModuleArchiveListener* listener : Snapshot())
        listener->OnRimLoaded(archiveBaseName);
}

void SendRimUnloaded(const YDBase::YDString& archiveBaseName)
{
    for (IModuleArchiveListener* listener : Snapshot())
        listener->OnRimUnloaded(archiveBaseName);
}

void ConnectTalkTables()
{
    // One static object gives every call the same address, so the duplicate check drops repeats.
    static TalkTableListener listener;
    AddModuleArchiveListener(&listener);
}
}
