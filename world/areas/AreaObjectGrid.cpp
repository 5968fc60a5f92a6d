/*
 * Keeps one record per object with its joining number and its place, and a matching entry either
 * in a ground cell or in the aside list. File and Unfile keep record and entry in step, and Add,
 * Remove and Move go through them. Gather collects the entries of the covered cells plus the aside
 * list and sorts them back into joining order.
 */
#include "world/areas/AreaObjectGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
// Cells beyond this many from the origin share the border cell: positions that far out are
// nonsense, and the key must not overflow.
constexpr double AreaGridCellLimit = 1 << 30;

// Floor keeps negative coordinates in cells of their own: 40 gives 1, 10 gives 0 and -10 gives -1,
// where truncation would put -10 in cell 0 as well. Clamping happens before the cast, so the value
// fits the integer.
int64_t AreaGridCellIndex(double coordinate)
{
    return static_cast<int64_t>(std::clamp(std::floor(coordinate / AreaObjectGrid::CellSize), -AreaGridCellLimit,
                                           AreaGridCellLimit));
}

int64_t AreaGridKey(int64_t cx, int64_t cy)
{
    // The mask stops the sign bits of a negative cy from spilling into the half that holds cx: (1,
    // -1) becomes 0x00000001FFFFFFFF.
    return static_cast<int64_t>((static_cast<uint64_t>(cx) << 32) ^ (static_cast<uint64_t>(cy) & 0xFFFFFFFFull));
}

}

void AreaObjectGrid::EraseEntry(std::vector<Entry>& entries, ObjectId id)
{
    // A cell's order does not matter: a gather sorts what it collects.
    const auto found = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    if (found == entries.end())
        return;
    *found = entries.back();
    entries.pop_back();
}

bool AreaObjectGrid::CellOf(const Math::Vector3f& at, int64_t& cell)
{
    // Height plays no part; only x and y have to be finite.
    if (!std::isfinite(at.x) || !std::isfinite(at.y))
        return false;
    cell = AreaGridKey(AreaGridCellIndex(at.x), AreaGridCellIndex(at.y));
    return true;
}

void AreaObjectGrid::File(ObjectId id, Record& record, const Math::Vector3f& at, bool filed)
{
    // An object with no finite position ends up with filed false here, whatever the caller asked
    // for, and so goes to the aside list.
    record.filed = filed && CellOf(at, record.cell);
    if (record.filed)
        m_cells[record.cell].push_back({record.order, id});
    else
        m_aside.push_back({record.order, id});
}

void AreaObjectGrid::Unfile(ObjectId id, const Record& record)
{
    if (!record.filed)
    {
        EraseEntry(m_aside, id);
        return;
    }
    const auto cell = m_cells.find(record.cell);
    if (cell == m_cells.end())
        return;
    EraseEntry(cell->second, id);
    // Emptied cells are dropped, so the map does not grow as objects wander.
    if (cell->second.empty())
        m_cells.erase(cell);
}

void AreaObjectGrid::Add(ObjectId id, const Math::Vector3f& at, bool filed)
{
    Remove(id);
    Record& record = m_records[id];
    // Numbers are not reused, and Clear does not reset them, so a later joiner always sorts last.
    record.order = m_nextOrder++;
    File(id, record, at, filed);
}

void AreaObjectGrid::Remove(ObjectId id)
{
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return;
    Unfile(id, found->second);
    m_records.erase(found);
}

void AreaObjectGrid::Move(ObjectId id, const Math::Vector3f& at, bool filed)
{
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return;
    Record& record = found->second;
    int64_t cell = 0;
    // Most moves stay within their cell.
    if (record.filed && filed && CellOf(at, cell) && cell == record.cell)
        return;
    // Unfile needs the record as it was, since File overwrites the cell it looks in. The order
    // number stays, so moving does not change an object's turn.
    Unfile(id, record);
    File(id, record, at, filed);
}

void AreaObjectGrid::Clear()
{
    m_records.clear();
    m_cells.clear();
    m_aside.clear();
}

bool AreaObjectGrid::Gather(const Math::Vector3f& centre, float radius, std::vector<ObjectId>& out) const
{
    out.clear();
    const double reach = std::fabs(static_cast<double>(radius));
    if (!std::isfinite(reach) || !std::isfinite(centre.x) || !std::isfinite(centre.y))
        return false;
    // A margin for the caller's float arithmetic: its distance test may pass a point a rounding
    // step outside the exact square.
    const double margin = reach * 1e-5 + 1e-3;
    const int64_t x0 = AreaGridCellIndex(centre.x - reach - margin), x1 = AreaGridCellIndex(centre.x + reach + margin);
    const int64_t y0 = AreaGridCellIndex(centre.y - reach - margin), y1 = AreaGridCellIndex(centre.y + reach + margin);
    const double cells = static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1);
    // Radius 10 around (0, 0) spans cells -1 to 0 on both axes, 4 in all: with 3 objects the
    // gather declines, with 4 it goes ahead. An empty grid always declines.
    if (cells > static_cast<double>(m_records.size()))
        return false;
    std::vector<Entry> found(m_aside);
    for (int64_t x = x0; x <= x1; ++x)
    {
        for (int64_t y = y0; y <= y1; ++y)
        {
            const auto cell = m_cells.find(AreaGridKey(x, y));
            if (cell != m_cells.end())
                found.insert(found.end(), cell->second.begin(), cell->second.end());
        }
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    out.reserve(found.size());
    for (const Entry& entry : found)
        out.push_back(entry.id);
    return true;
}
