/*
 * Applies talk-table loads and unloads at once on the update thread and holds those from other
 * threads, in order, until RunPending replays them.
 */
#include "online/content/TalkTableQueue.h"

#include "base/threads/ThreadManager.h"
#include "resources/tlk/CTlkTable.h"

namespace OnlineContent
{
void TalkTableQueue::Change(const YDBase::YDString& name, bool load)
{
    if (!Multithreading::IsUpdateThread())
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending.emplace_back(name, load);
        return;
    }
    CTlkTable* table = CTlkTable::GetInstance();
    if (!table)
        return;
    if (load)
        table->LoadAddInTable(name);
    else
        table->UnloadAddInTable(name);
}

void TalkTableQueue::RunPending()
{
    std::vector<std::pair<YDBase::YDString, bool>> pending;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The swap keeps the lock short and frees it before Change runs, which may take the same
        // mutex.
        pending.swap(m_pending);
    }
    for (const auto& [name, load] : pending)
        Change(name, load);
}
}
