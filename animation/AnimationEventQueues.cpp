// The animation manager's two event queues: what playing animations hand to the game objects.

#include "animation/AnimationManager.h"

#include "base/threads/ScopedLock.h"
#include "world/objects/IAnimatedModel.h"

namespace Animation
{
// A mask of 1 posts to m_queueA, 2 to m_queueB and 3 to both; with neither bit set the event is
// destroyed unposted.
void AnimationManager::PostEvent(std::unique_ptr<AnimationEvent> event, int32_t mask)
{
    if (!event)
        return;
    Multithreading::ScopedLock hold(m_eventLock);
    // Queue B gets its copy first, because the move into queue A below leaves event empty.
    if ((mask & 3) == 3)
        m_queueB.push_back(std::make_unique<AnimationEvent>(*event));
    else if (mask & 2)
    {
        m_queueB.push_back(std::move(event));
        return;
    }
    if (mask & 1)
        m_queueA.push_back(std::move(event));
}

// Hands the oldest event to the caller, or null when the queue is empty.
std::unique_ptr<AnimationEvent> AnimationManager::PopEvent(int32_t mask)
{
    Multithreading::ScopedLock hold(m_eventLock);
    EventQueue& queue = QueueFor(mask);
    if (queue.empty())
        return nullptr;
    std::unique_ptr<AnimationEvent> event = std::move(queue.front());
    queue.pop_front();
    return event;
}

// Splits the queue in one pass under the lock: matching events are appended to out, which is not
// cleared, and the rest keep their order.
void AnimationManager::TakeEvents(uint32_t ownerKey, std::vector<std::unique_ptr<AnimationEvent>>& out, int32_t mask)
{
    Multithreading::ScopedLock hold(m_eventLock);
    EventQueue& queue = QueueFor(mask);
    EventQueue kept;
    for (std::unique_ptr<AnimationEvent>& event : queue)
    {
        if (event->ownerKey == ownerKey)
            out.push_back(std::move(event));
        else
            kept.push_back(std::move(event));
    }
    queue.swap(kept);
}

void AnimationManager::ClearEvents(int32_t mask)
{
    Multithreading::ScopedLock hold(m_eventLock);
    QueueFor(mask).clear();
}

size_t AnimationManager::GetQueuedEventCount(int32_t mask)
{
    Multithreading::ScopedLock hold(m_eventLock);
    return QueueFor(mask).size();
}
}
