/*
 * Runs a weighted best-first search over 32-bit node ids, taking costs and neighbours from the
 * environment. The heap holds ids and the hash map holds their records, so a record's heapIndex
 * must follow every move of its id through the heap. Search seeds the start, pops the best node,
 * opens or improves its successors, and follows parent ids back once the goal is popped. Records
 * and heap are emptied before and after a search, while the expansion count stays readable.
 */
#include "world/pathfinding/NodeSearch.h"

#include "base/time/ITimer.h"
#include "world/pathfinding/SearchEnvironment.h"

#include <cmath>

namespace Pathfinding
{
NodeSearch::NodeSearch()
{
    m_heap.reserve(128);
    m_successors.reserve(16);
}

bool NodeSearch::Worse(const Record& x, const Record& y) const
{
    // On equal f the deeper node comes first: it is nearer the goal by the same estimate.
    if (x.f > y.f + 0.001f)
        return true;
    return std::fabs(x.f - y.f) < 0.001f && x.g < y.g - 0.001f;
}

// Slot and record are written together, because Search later hands heapIndex to SiftUp as the
// node's position.
void NodeSearch::Place(size_t at, uint32_t node)
{
    m_heap[at] = node;
    m_records[node].heapIndex = static_cast<int32_t>(at);
}

// The moving node is held aside while worse parents drop one level, then written once. Slots 7 and
// 8 both have parent 3.
void NodeSearch::SiftUp(size_t at)
{
    const uint32_t node = m_heap[at];
    const Record& record = m_records[node];
    while (at > 0)
    {
        const size_t parent = (at - 1) / 2;
        if (!Worse(m_records[m_heap[parent]], record))
            break;
        Place(at, m_heap[parent]);
        at = parent;
    }
    Place(at, node);
}

void NodeSearch::SiftDown(size_t at)
{
    const uint32_t node = m_heap[at];
    const Record& record = m_records[node];
    const size_t size = m_heap.size();
    for (;;)
    {
        size_t best = at;
        const Record* bestRecord = &record;
        for (size_t child = 2 * at + 1; child <= 2 * at + 2 && child < size; ++child)
        {
            const Record& candidate = m_records[m_heap[child]];
            if (Worse(*bestRecord, candidate))
            {
                best = child;
                bestRecord = &candidate;
            }
        }
        if (best == at)
            break;
        Place(at, m_heap[best]);
        at = best;
    }
    Place(at, node);
}

// The heap must not be empty. The popped record keeps a stale heapIndex, so the caller has to mark
// it closed before it looks at successors.
uint32_t NodeSearch::PopBest()
{
    const uint32_t best = m_heap.front();
    const uint32_t last = m_heap.back();
    m_heap.pop_back();
    if (!m_heap.empty())
    {
        m_heap[0] = last;
        SiftDown(0);
    }
    return best;
}

void NodeSearch::Search(const SearchEnvironment& environment, uint32_t start, uint32_t goal,
                        std::vector<uint32_t>& path, YD::ITimer* timer, float timeLimit)
{
    if (timer)
        timer->Update(0.0f);
    m_heap.clear();
    m_records.clear();
    m_expansions = 0;
    path.clear();

    Record& first = m_records[start];
    first.node = start;
    first.g = 0.0f;
    first.f = environment.GetCost(start, goal, goal);
    m_heap.push_back(start);
    first.heapIndex = 0;

    bool timedOut = false;
    while (!m_heap.empty() && !timedOut)
    {
        const uint32_t node = PopBest();
        Record& current = m_records[node];
        current.heapIndex = Closed;
        ++m_expansions;
        // The goal counts as found when it is popped, not when it is first opened, so cheaper ways
        // discovered in between are still used.
        if (node == goal)
        {
            for (uint32_t at = goal;;)
            {
                path.push_back(at);
                const auto found = m_records.find(at);
                if (found == m_records.end() || found->second.parent == 0xFFFFFFFFu)
                    break;
                at = found->second.parent;
                const auto parent = m_records.find(at);
                if (parent == m_records.end() || parent->second.heapIndex != Closed)
                    break;
            }
            break;
        }
        const float g = current.g;
        m_successors.clear();
        environment.GetSuccessors(node, m_successors);
        for (const uint32_t next : m_successors)
        {
            // An unknown id gets a default record here, which reads as never opened. References to
            // other records stay valid, since unordered_map does not move its elements.
            Record& record = m_records[next];
            if (record.heapIndex == NeverOpened)
            {
                record.node = next;
                record.g = g + environment.GetCost(node, next, goal);
                record.f = record.g + HeuristicWeight * environment.GetCost(next, goal, goal);
                record.parent = node;
                m_heap.push_back(next);
                record.heapIndex = static_cast<int32_t>(m_heap.size() - 1);
                SiftUp(m_heap.size() - 1);
            }
            else if (record.heapIndex >= 0)
            {
                const float relaxed = g + environment.GetCost(node, next, goal);
                if (relaxed < record.g)
                {
                    // Only the travelled part changes, so f drops by the same amount as g: g 10 to
                    // 8 takes f from 22 to 20. A lower f can only move the node up.
                    record.f -= record.g - relaxed;
                    record.g = relaxed;
                    record.parent = node;
                    SiftUp(static_cast<size_t>(record.heapIndex));
                }
            }
            // Running out of time leaves the path empty, because it is written only when the goal
            // is popped.
            if (timer && timer->GetElapsed() > timeLimit)
            {
                timedOut = true;
                break;
            }
        }
    }
    m_heap.clear();
    m_records.clear();
}
}
