#pragma once
// A* over the cells of a path grid. Each cell seen has one 32-bit record: g and h in half units
// (saturating at 4095, 2047.5 cost units), the direction of the step from its parent, and the
// open and seen flags. Records live in pages of 16 x 16 cells taken from a pool that keeps up to
// 10 zeroed pages between searches, so that a short search allocates nothing.
//
// A step that changes direction pays 1 more, so that paths keep straight runs. Direction code 0
// (the step to column - 1, row - 1) counts as no direction: such steps neither pay for a turn nor
// make the next step pay. Paths the planner stored were made so; the same map must give the same
// path.
//
// A search that cannot reach the goal, or runs out of time, gives the path to the node with the
// smallest estimate seen. A path through a gate is cut to the gate nearest its end.
//
// Update thread only; one search at a time, reused from search to search.

#include <cstdint>
#include <memory>
#include <vector>

namespace YD
{
class ITimer;
}

namespace Pathfinding
{
class SearchEnvironment;

class GridSearch
{
public:
    static constexpr int32_t PageSide = 16;
    static constexpr int32_t PageRecords = PageSide * PageSide;
    static constexpr size_t KeptPages = 10;
    static constexpr uint32_t MaxHalfUnits = 4095;

    GridSearch();
    ~GridSearch();
    GridSearch(const GridSearch&) = delete;
    GridSearch& operator=(const GridSearch&) = delete;

    // Fills `path` end first (the goal, or the best node reached), start last. True when the goal
    // was reached. `gridWidth` is the number of columns, which lays out the pages.
    bool Search(const SearchEnvironment& environment, uint32_t start, uint32_t goal, std::vector<uint32_t>& path,
                YD::ITimer& timer, float timeLimit, int32_t gridWidth);
    int32_t GetExpansions() const { return m_expansions; }
    // The cost g of the path's end node of the last search, in cost units.
    float GetEndCost() const { return m_endCost; }
    size_t GetPooledPages() const { return m_pool.size(); }

    // The direction code of a step: 3 x dx + dy + 4 (4 for no step).
    static uint32_t DirectionCode(int32_t dx, int32_t dy) { return static_cast<uint32_t>(3 * dx + dy + 4); }

private:
    struct Page
    {
        uint32_t records[PageRecords];
        // The heap position of each open record, so that a relaxed node is found at once.
        int32_t heapPositions[PageRecords];
    };
    struct Slot
    {
        Page* page;
        int32_t index;
    };

    void Reset();
    Slot At(uint32_t node);
    uint32_t& Record(uint32_t node)
    {
        const Slot slot = At(node);
        return slot.page->records[slot.index];
    }
    static uint32_t F2(uint32_t record) { return (record & 0x1FFFu) + ((record >> 13) & 0x1FFFu); }
    static uint32_t G2(uint32_t record) { return record & 0x1FFFu; }
    bool Worse(uint32_t x, uint32_t y) const;
    void Place(size_t at, uint32_t node);
    void SiftUp(size_t at);
    void SiftDown(size_t at);
    void BuildPath(const SearchEnvironment& environment, uint32_t end, std::vector<uint32_t>& path);

    std::vector<std::unique_ptr<Page>> m_pool;
    size_t m_pagesUsed = 0;
    // Page index -> pool slot + 1 (0: not mapped yet), grown on demand; the indices mapped in this
    // search, so that a reset clears only those.
    std::vector<uint32_t> m_pageMap;
    std::vector<uint32_t> m_mapped;
    int32_t m_blocksAcross = 1;
    std::vector<uint32_t> m_heap;
    int32_t m_pops = 0;
    int32_t m_expansions = 0;
    uint32_t m_best = 0;
    float m_bestH = 0.0f;
    float m_endCost = 0.0f;
    std::vector<uint32_t> m_successors;
};
}
