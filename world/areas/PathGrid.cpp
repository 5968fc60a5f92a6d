#include "world/areas/PathGrid.h"

#include "base/math/GroundDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Samples per cell along a straight line: fine enough that a line cannot pass a blocked cell's
// corner unseen by more than a quarter cell.
constexpr float LineSamplesPerCell = 4.0f;
constexpr int32_t MaxLineSamples = 1 << 16;
}

CellGrid::CellGrid(const Math::Vector3f& origin, float cellSize, int32_t columns, int32_t rows)
    : m_origin(origin), m_cellSize(cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 1.0f),
      m_columns(std::max(columns, 0)), m_rows(std::max(rows, 0))
{
    const size_t count = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
    m_cells.assign(count, 0);
    m_heights.assign(count, 0.0f);
}

void CellGrid::SetBlocked(int32_t column, int32_t row, bool blocked)
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return;
    SetCellType(row, column, blocked ? 8 : 0);
}

uint8_t CellGrid::GetCellType(int32_t row, int32_t column) const
{
    return IsInside(row, column) ? static_cast<uint8_t>(m_cells[Index(column, row)] & 0x0F) : uint8_t{9};
}

void CellGrid::SetCellType(int32_t row, int32_t column, uint8_t type)
{
    if (!IsInside(row, column))
        return;
    uint8_t& cell = m_cells[Index(column, row)];
    const bool wasBlocked = (cell & 0x0F) >= 8;
    cell = static_cast<uint8_t>((cell & 0xF0) | (type & 0x0F));
    if (wasBlocked != ((cell & 0x0F) >= 8))
        m_regionsStale = true;
}

int32_t CellGrid::GetAvoidanceCount(int32_t row, int32_t column) const
{
    return IsInside(row, column) ? (m_cells[Index(column, row)] >> 4) & 0x03 : 0;
}

bool CellGrid::IsCrowded(int32_t row, int32_t column) const
{
    return IsInside(row, column) && (m_cells[Index(column, row)] >> 6) != 0;
}

void CellGrid::ChangeCount(int32_t row, int32_t column, int shift, int step)
{
    if (!IsInside(row, column))
        return;
    uint8_t& cell = m_cells[Index(column, row)];
    const int count = std::clamp(((cell >> shift) & 0x03) + step, 0, 3);
    cell = static_cast<uint8_t>((cell & ~(0x03 << shift)) | (count << shift));
}

void CellGrid::AddAvoidance(int32_t row, int32_t column) { ChangeCount(row, column, 4, 1); }
void CellGrid::RemoveAvoidance(int32_t row, int32_t column) { ChangeCount(row, column, 4, -1); }
void CellGrid::AddCrowd(int32_t row, int32_t column) { ChangeCount(row, column, 6, 1); }
void CellGrid::RemoveCrowd(int32_t row, int32_t column) { ChangeCount(row, column, 6, -1); }

int32_t CellGrid::CellIndexOf(float value, float origin) const
{
    // Centres sit half a cell in from the lower edges, so the nearest-centre rule is the edge rule.
    const float offset = m_cellSize * 0.5f;
    const float index = (value - offset - origin) / m_cellSize + 0.5f;
    if (!std::isfinite(index))
        return -1;
    if (index < 0.0f)
        return 0;
    return index >= 2147483520.0f ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(index);
}

int32_t CellGrid::GetRow(const Math::Vector3f& point) const { return CellIndexOf(point.y, m_origin.y); }
int32_t CellGrid::GetColumn(const Math::Vector3f& point) const { return CellIndexOf(point.x, m_origin.x); }

Math::Vector3f CellGrid::GetCellCentre(int32_t row, int32_t column) const
{
    if (!IsInside(row, column))
        return m_origin;
    const float offset = m_cellSize * 0.5f;
    return Math::Vector3f(m_origin.x + static_cast<float>(column) * m_cellSize + offset,
                          m_origin.y + static_cast<float>(row) * m_cellSize + offset, 0.0f);
}

Math::Vector3f CellGrid::GetCellPoint(int32_t row, int32_t column) const
{
    if (!IsInside(row, column))
        return m_origin;
    Math::Vector3f point = GetCellCentre(row, column);
    point.z = m_heights[Index(column, row)];
    return point;
}

void CellGrid::SetCellHeight(int32_t column, int32_t row, float height)
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return;
    m_heights[Index(column, row)] = height;
}

bool CellGrid::FindCell(const Math::Vector3f& point, int32_t& column, int32_t& row) const
{
    if (!(m_cellSize > 0.0f) || !std::isfinite(m_cellSize))
        return false;
    const float x = std::floor((point.x - m_origin.x) / m_cellSize);
    const float y = std::floor((point.y - m_origin.y) / m_cellSize);
    if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(m_columns) && y < static_cast<float>(m_rows)))
        return false;
    column = static_cast<int32_t>(x);
    row = static_cast<int32_t>(y);
    return true;
}

void CellGrid::FindRegions() const
{
    m_regions.assign(m_cells.size(), -1);
    int32_t next = 0;
    std::vector<size_t> open;
    for (size_t start = 0; start < m_cells.size(); ++start)
    {
        if (CellBlocked(start) || m_regions[start] >= 0)
            continue;
        m_regions[start] = next;
        open.push_back(start);
        while (!open.empty())
        {
            const size_t cell = open.back();
            open.pop_back();
            const int32_t column = static_cast<int32_t>(cell % static_cast<size_t>(m_columns));
            const int32_t row = static_cast<int32_t>(cell / static_cast<size_t>(m_columns));
            const int32_t neighbours[4][2] = {{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}};
            for (const auto& [c, r] : neighbours)
            {
                if (c < 0 || r < 0 || c >= m_columns || r >= m_rows)
                    continue;
                const size_t index = Index(c, r);
                if (CellBlocked(index) || m_regions[index] >= 0)
                    continue;
                m_regions[index] = next;
                open.push_back(index);
            }
        }
        ++next;
    }
    m_regionsStale = false;
}

int32_t CellGrid::GetRegion(const Math::Vector3f& point) const
{
    int32_t column = 0;
    int32_t row = 0;
    if (!FindCell(point, column, row))
        return -1;
    if (m_regionsStale)
        FindRegions();
    return m_regions[Index(column, row)];
}

bool CellGrid::IsBlocked(const Math::Vector3f& point) const
{
    int32_t column = 0;
    int32_t row = 0;
    return !FindCell(point, column, row) || CellBlocked(Index(column, row));
}

bool CellGrid::AreConnected(const Math::Vector3f& a, const Math::Vector3f& b) const
{
    if (!(m_cellSize > 0.0f) || !std::isfinite(m_cellSize))
        return false;
    const float length = Distance2D(b, a);
    const float wanted = std::ceil(length / m_cellSize * LineSamplesPerCell);
    const int32_t samples =
        std::isfinite(wanted) ? std::clamp(static_cast<int32_t>(wanted), 1, MaxLineSamples) : MaxLineSamples;
    for (int32_t i = 0; i <= samples; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(samples);
        if (IsBlocked(Math::Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z)))
            return false;
    }
    return true;
}

bool CellGrid::GetHeight(const Math::Vector3f& point, float& height) const
{
    int32_t column = 0;
    int32_t row = 0;
    if (!FindCell(point, column, row))
        return false;
    height = m_heights[Index(column, row)];
    return true;
}

bool CellGrid::CanStand(const Math::Vector3f& point, float radius) const
{
    int32_t column = 0;
    int32_t row = 0;
    if (!FindCell(point, column, row) || CellBlocked(Index(column, row)))
        return false;
    const float r = std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f;
    // Only the cells under the body's square, clipped to the grid, so a tiny cell costs no more
    // than the grid holds.
    const auto first = [&](float v, float origin, int32_t count) {
        return std::clamp(static_cast<int32_t>(std::floor((v - origin) / m_cellSize)), 0, count - 1);
    };
    const int32_t c0 = first(point.x - r, m_origin.x, m_columns);
    const int32_t c1 = first(point.x + r, m_origin.x, m_columns);
    const int32_t r0 = first(point.y - r, m_origin.y, m_rows);
    const int32_t r1 = first(point.y + r, m_origin.y, m_rows);
    // A body reaching off the grid stands partly on nothing.
    if (point.x - r < m_origin.x || point.y - r < m_origin.y ||
        point.x + r >= m_origin.x + m_cellSize * static_cast<float>(m_columns) ||
        point.y + r >= m_origin.y + m_cellSize * static_cast<float>(m_rows))
        return false;
    for (int32_t y = r0; y <= r1; ++y)
    {
        for (int32_t x = c0; x <= c1; ++x)
        {
            if (!CellBlocked(Index(x, y)))
                continue;
            // The nearest point of the blocked cell to the body's centre.
            const float left = m_origin.x + m_cellSize * static_cast<float>(x);
            const float bottom = m_origin.y + m_cellSize * static_cast<float>(y);
            const float nx = std::clamp(point.x, left, left + m_cellSize) - point.x;
            const float ny = std::clamp(point.y, bottom, bottom + m_cellSize) - point.y;
            if (nx * nx + ny * ny < r * r)
                return false;
        }
    }
    return true;
}

void CellGrid::AddStaticBox(const Math::Vector3f& min, const Math::Vector3f& max)
{
    m_boxes.push_back(StaticBox{min, max});
}

bool CellGrid::OverlapsStaticBox(const Math::Vector3f& min, const Math::Vector3f& max) const
{
    return std::any_of(m_boxes.begin(), m_boxes.end(), [&](const StaticBox& box) {
        return min.x < box.max.x && max.x > box.min.x && min.y < box.max.y && max.y > box.min.y &&
               min.z < box.max.z && max.z > box.min.z;
    });
}
