/*
 * Keeps one arrival-ordered list per priority in a sorted map, so tasks queued with priorities
 * 100, 50, 100 leave as the 50, then the two 100s in order. The count changes with every push, pop
 * and removal.
 */
#include "base/threads/TaskQueue.h"

#include "base/threads/Task.h"

#include <algorithm>

namespace Multithreading
{
TaskQueue::TaskQueue() = default;
TaskQueue::~TaskQueue() = default;

void TaskQueue::Push(Task* task)
{
    m_byPriority[task->GetPriority()].push_back(task);
    ++m_count;
}

Task* TaskQueue::Front() const
{
    // Lists are erased when they empty, so the first one holds the front.
    return m_byPriority.empty() ? nullptr : m_byPriority.begin()->second.front();
}

Task* TaskQueue::PopFront()
{
    if (m_byPriority.empty())
        return nullptr;
    auto first = m_byPriority.begin();
    Task* task = first->second.front();
    first->second.pop_front();
    if (first->second.empty())
        m_byPriority.erase(first);
    --m_count;
    return task;
}

bool TaskQueue::Remove(Task* task)
{
    // Searches only the list of the task's current priority, so a priority changed while the task
    // waits makes it unfindable here.
    auto list = m_byPriority.find(task->GetPriority());
    if (list == m_byPriority.end())
        return false;
    auto found = std::find(list->second.begin(), list->second.end(), task);
    if (found == list->second.end())
        return false;
    list->second.erase(found);
    if (list->second.empty())
        m_byPriority.erase(list);
    --m_count;
    return true;
}

void TaskQueue::Clear()
{
    m_byPriority.clear();
    m_count = 0;
}
}
