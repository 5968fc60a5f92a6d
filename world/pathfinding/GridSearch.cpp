/*
 * Runs A* with a binary heap of open cells and a paged store of cell records. Search clears the
 * last run, opens the start, then keeps taking the cell with the lowest f and opening or improving
 * its successors, until it takes the goal, the heap runs dry or time is up. BuildPath then walks
 * back from the end cell by the step directions in the records. A cell is named by one number,
 * with the column in the upper 16 bits and the row in the lower 16.
 */
#include "world/pathfinding/GridSearch.h"

#include "base/time/ITimer.h"
#include "world/pathfinding/SearchEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pathfinding
{
namespace
{
// Record layout: g in bits 0 to 12, h in bits 13 to 25, the direction code in bits 26 to 29, then
// the open and seen flags. A record of 0 is a cell not seen yet.
constexpr uint32_t GridOpenBit = 1u << 30;
constexpr uint32_t GridSeenBit = 1u << 31;
constexpr uint32_t GridStartCode = 4;

// Rounds down to half units: 3.7 becomes 7, which reads back as 3.5. The negated test also turns a
// NaN into 0, and the cap is applied before the cast, because converting a float too large for the
// integer type is undefined.
uint32_t GridHalfUnits(float value)
{
    const float half = std::floor(2.0f * value);
    if (!(half > 0.0f))
        return 0;
    return half >= static_cast<float>(GridSearch::MaxHalfUnits) ? GridSearch::MaxHalfUnits : static_cast<uint32_t>(half);
}
uint32_t GridCodeOf(uint32_t record)
{
    return (record >> 26) & 0xFu;
}
uint32_t GridWithCode(uint32_t record, uint32_t code)
{
    return (record & ~(0xFu << 26)) | (code << 26);
}
uint32_t GridWithG(uint32_t record, uint32_t g2)
{
    return (record & ~0x1FFFu) | g2;
}
int32_t GridColumn(uint32_t node)
{
    return static_cast<int32_t>(node >> 16);
}
int32_t GridRow(uint32_t node)
{
    return static_cast<int32_t>(node & 0xFFFFu);
}
}

GridSearch::GridSearch()
{
    m_successors.reserve(8);
}

GridSearch::~GridSearch() = default;

void GridSearch::Reset()
{
    if (m_pool.size() > KeptPages)
        m_pool.resize(KeptPages);
    // Only pages used by the last search need zeroing. The count may exceed the pool just after it
    // was trimmed, hence the minimum. Heap positions keep old values, which does no harm: they are
    // read only for open records, and Place has written those.
    for (size_t i = 0; i < std::min(m_pagesUsed, m_pool.size()); ++i)
        std::memset(m_pool[i]->records, 0, sizeof(m_pool[i]->records));
    m_pagesUsed = 0;
    for (const uint32_t index : m_mapped)
        m_pageMap[index] = 0;
    m_mapped.clear();
    m_heap.clear();
    m_pops = 0;
    m_expansions = 0;
}

GridSearch::Slot GridSearch::At(uint32_t node)
{
    const int32_t column = GridColumn(node);
    const int32_t row = GridRow(node);
    // With 4 blocks across, column 37, row 20 lies in block 1 x 4 + 2 = 6, at index 4 x 16 + 5 =
    // 69 within the page. Columns must stay within the grid width given to Search, or two blocks
    // would share an index.
    const uint32_t index = static_cast<uint32_t>((row >> 4) * m_blocksAcross + (column >> 4));
    if (index >= m_pageMap.size())
        m_pageMap.resize(index + 1, 0);
    uint32_t& mapped = m_pageMap[index];
    if (mapped == 0)
    {
        if (m_pagesUsed == m_pool.size())
        {
            m_pool.push_back(std::make_unique<Page>());
            std::memset(m_pool.back()->records, 0, sizeof(m_pool.back()->records));
        }
        mapped = static_cast<uint32_t>(++m_pagesUsed);
        m_mapped.push_back(index);
    }
    // Pages are held by pointer, so references to records stay valid when the pool grows; Search
    // relies on this while it touches further cells.
    return Slot{m_pool[mapped - 1].get(), ((row & 15) << 4) | (column & 15)};
}

bool GridSearch::Worse(uint32_t x, uint32_t y) const
{
    // Whole half units: "f more than 0.001 above" is "a larger f2", and equal f with less g is
    // "the shallower node", which waits.
    const uint32_t fx = F2(x);
    const uint32_t fy = F2(y);
    return fx > fy || (fx == fy && G2(x) < G2(y));
}

// Keeps heapPositions in step with the heap. A cell moved without ending in Place could not be
// found again when its cost drops.
void GridSearch::Place(size_t at, uint32_t node)
{
    m_heap[at] = node;
    const Slot slot = At(node);
    slot.page->heapPositions[slot.index] = static_cast<int32_t>(at);
}

void GridSearch::SiftUp(size_t at)
{
    const uint32_t node = m_heap[at];
    const uint32_t record = Record(node);
    // Worse parents move down one level each, and the node itself is written once, at its final
    // place.
    while (at > 0)
    {
        const size_t parent = (at - 1) / 2;
        if (!Worse(Record(m_heap[parent]), record))
            break;
        Place(at, m_heap[parent]);
        at = parent;
    }
    Place(at, node);
}

void GridSearch::SiftDown(size_t at)
{
    const uint32_t node = m_heap[at];
    const uint32_t record = Record(node);
    const size_t size = m_heap.size();
    for (;;)
    {
        // The node is compared with both children and the best of the three wins; on a tie the
        // node stays put.
        size_t best = at;
        uint32_t bestRecord = record;
        for (size_t child = 2 * at + 1; child <= 2 * at + 2 && child < size; ++child)
        {
            const uint32_t candidate = Record(m_heap[child]);
            if (Worse(bestRecord, candidate))
            {
                best = child;
                bestRecord = candidate;
            }
        }
        if (best == at)
            break;
        Place(at, m_heap[best]);
        at = best;
    }
    Place(at, node);
}

bool GridSearch::Search(const SearchEnvironment& environment, uint32_t start, uint32_t goal,
                        std::vector<uint32_t>& path, YD::ITimer& timer, float timeLimit, int32_t gridWidth)
{
    timer.Update(0.0f);
    Reset();
    // Rounds up to whole pages of 16 columns: a width of 50 gives 65 >> 4 = 4.
    m_blocksAcross = std::max(1, (gridWidth + 15) >> 4);
    m_best = start;
    m_bestH = environment.GetCost(start, goal, goal);
    path.clear();

    // The start has g 0 and code 4, no step, which is where BuildPath stops.
    Record(start) = GridHalfUnits(m_bestH) << 13 | (GridStartCode << 26) | GridOpenBit | GridSeenBit;
    m_heap.push_back(start);
    Place(0, start);

    bool stopped = false;
    while (!m_heap.empty() && !stopped)
    {
        const uint32_t node = m_heap.front();
        const uint32_t last = m_heap.back();
        m_heap.pop_back();
        if (!m_heap.empty())
        {
            // The last cell fills the gap at the root and sinks to its place. When the cell taken
            // was the only one, there is nothing to move.
            m_heap[0] = last;
            SiftDown(0);
        }
        uint32_t& current = Record(node);
        // Seen but no longer open means closed: both branches below pass such a cell by, so it is
        // never opened again.
        current &= ~GridOpenBit;
        ++m_pops;
        ++m_expansions;
        if (node == goal)
        {
            BuildPath(environment, node, path);
            return true;
        }
        const uint32_t record = current;
        const float g = static_cast<float>(G2(record)) * 0.5f;
        const uint32_t code = GridCodeOf(record);
        m_successors.clear();
        environment.GetSuccessors(node, m_successors);
        for (const uint32_t next : m_successors)
        {
            const int32_t dx = GridColumn(next) - GridColumn(node);
            const int32_t dy = GridRow(next) - GridRow(node);
            const uint32_t nextCode = DirectionCode(dx, dy);
            const Slot slot = At(next);
            uint32_t& nextRecord = slot.page->records[slot.index];
            if ((nextRecord & GridSeenBit) == 0)
            {
                // Going from code 7 (dx 1, dy 0) to code 8 (dx 1, dy 1) costs 1 more.
                const float turn = code != nextCode && code != 0 && nextCode != 0 ? 1.0f : 0.0f;
                const float nextG = g + environment.GetCost(node, next, goal) + turn;
                const float h = environment.GetCost(next, goal, goal);
                nextRecord = GridHalfUnits(nextG) | (GridHalfUnits(h) << 13) | (nextCode << 26) | GridOpenBit |
                             GridSeenBit;
                m_heap.push_back(next);
                Place(m_heap.size() - 1, next);
                SiftUp(m_heap.size() - 1);
                if (h < m_bestH)
                {
                    m_best = next;
                    m_bestH = h;
                }
            }
            else if ((nextRecord & GridOpenBit) != 0)
            {
                const float nextG = g + environment.GetCost(node, next, goal);
                if (nextG < static_cast<float>(G2(nextRecord)) * 0.5f)
                {
                    nextRecord = GridWithG(GridWithCode(nextRecord, nextCode), GridHalfUnits(nextG));
                    // The new g is smaller and h is unchanged, so f can only fall and the cell can
                    // only move up.
                    SiftUp(static_cast<size_t>(slot.page->heapPositions[slot.index]));
                }
            }
            // Checked after each successor, so a search may stop with a cell half expanded; the
            // flag then ends the outer loop as well.
            if (timeLimit < timer.GetElapsed())
            {
                stopped = true;
                break;
            }
        }
    }
    BuildPath(environment, m_best, path);
    return false;
}

void GridSearch::BuildPath(const SearchEnvironment& environment, uint32_t end, std::vector<uint32_t>& path)
{
    path.clear();
    path.push_back(end);
    // Taken before any cut at a gate, so it stays the cost of the end cell the search arrived at.
    m_endCost = static_cast<float>(G2(Record(end))) * 0.5f;
    uint32_t node = end;
    for (;;)
    {
        const uint32_t code = GridCodeOf(Record(node));
        // Undoes DirectionCode: code 7 gives dx = 7 / 3 - 1 = 1 and dy = 7 % 3 - 1 = 0, so the
        // parent is one column back.
        const int32_t dx = static_cast<int32_t>(code / 3) - 1;
        const int32_t dy = static_cast<int32_t>(code % 3) - 1;
        const int32_t column = GridColumn(node) - dx;
        const int32_t row = GridRow(node) - dy;
        if (column < 0 || row < 0)
            break;
        const uint32_t parent = (static_cast<uint32_t>(column) << 16) | static_cast<uint32_t>(row);
        const uint32_t parentRecord = Record(parent);
        // Code 4 leads back to the cell itself, which ends the walk at the start. A true parent
        // has been expanded, so it must be seen and closed.
        if (parent == node || (parentRecord & GridSeenBit) == 0 || (parentRecord & GridOpenBit) != 0)
            break;
        path.push_back(parent);
        node = parent;
    }
    for (const uint32_t at : path)
    {
        if (environment.IsGate(at))
        {
            // The path is end first, so the first gate met is the nearest to the end, and it alone
            // remains as the path. The loop must stop here, since assign invalidates its
            // iterators.
            path.assign(1, at);
            break;
        }
    }
}
}
