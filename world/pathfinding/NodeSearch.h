#pragma once
// A* over the abstract levels (regions and super regions): records hashed by node id, a heap of
// open nodes, a heuristic weighted by 1.2 and no reopening of closed nodes, so that a route costs
// at most a fifth more than the best one and the search stays small.
//
// Update thread only; one search at a time, reused from search to search.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace YD
{
class ITimer;
}

namespace Pathfinding
{
class SearchEnvironment;

class NodeSearch
{
public:
    static constexpr float HeuristicWeight = 1.2f;

    NodeSearch();
    // Fills `path` goal first, start last, when the goal is reached; empty otherwise (no way, or
    // the time limit in seconds passed). `timer` may be null: no limit then.
    void Search(const SearchEnvironment& environment, uint32_t start, uint32_t goal, std::vector<uint32_t>& path,
                YD::ITimer* timer, float timeLimit);
    int32_t GetExpansions() const { return m_expansions; }

private:
    struct Record
    {
        float f = 0.0f;
        float g = 0.0f;
        uint32_t node = 0;
        uint32_t parent = 0xFFFFFFFFu;
        // -2 never opened, -1 closed, else the position in the heap. 32 bits: a large map has
        // more open regions than 16 bits count.
        int32_t heapIndex = -2;
    };
    static constexpr int32_t NeverOpened = -2;
    static constexpr int32_t Closed = -1;

    bool Worse(const Record& x, const Record& y) const;
    void Place(size_t at, uint32_t node);
    void SiftUp(size_t at);
    void SiftDown(size_t at);
    uint32_t PopBest();

    std::unordered_map<uint32_t, Record> m_records;
    std::vector<uint32_t> m_heap;
    std::vector<uint32_t> m_successors;
    int32_t m_expansions = 0;
};
}
