#include "story/guidance/Minimap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
Minimap* g_currentMinimap = nullptr;

int32_t CellCount(float span)
{
    // An inverted rectangle has no cells; a huge one is cut rather than allocating without bound.
    const float cells = span / Minimap::CellSize;
    if (!(cells > 0.0f))
        return 0;
    return cells >= static_cast<float>(Minimap::MaxCellsPerSide) ? Minimap::MaxCellsPerSide
                                                                   : static_cast<int32_t>(cells);
}

int32_t AxisCell(float value, float minimum, float maximum, int32_t cells)
{
    const float scaled = static_cast<float>(cells) * (value - minimum) / (maximum - minimum) + 0.5f;
    if (!(scaled >= 1.0f))
        return 0;
    return scaled > static_cast<float>(cells) ? cells : static_cast<int32_t>(scaled);
}
}

Minimap::~Minimap()
{
    if (g_currentMinimap == this)
        g_currentMinimap = nullptr;
}

Minimap* Minimap::GetCurrent()
{
    return g_currentMinimap;
}

void Minimap::Init(float minX, float maxY, float maxX, float minY)
{
    m_minX = minX;
    m_maxY = maxY;
    m_maxX = maxX;
    m_minY = minY;
    m_lastMarked = Cell{};
    m_width = CellCount(maxX - minX);
    m_height = CellCount(maxY - minY);
    m_bits.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) / 8 + 1, 0);
}

bool Minimap::SetExploredBits(const uint8_t* bytes, size_t count)
{
    if (!bytes || count != m_bits.size())
        return false;
    std::memcpy(m_bits.data(), bytes, count);
    return true;
}

bool Minimap::MergeExploredBits(const uint8_t* bytes, size_t count)
{
    if (!bytes || count != m_bits.size())
        return false;
    for (size_t i = 0; i < count; ++i)
        m_bits[i] |= bytes[i];
    return true;
}

void Minimap::SetCurrent()
{
    g_currentMinimap = this;
    m_lastMarked = Cell{};
}

Minimap::Cell Minimap::WorldToCell(float x, float y) const
{
    // A rectangle without width or height has no cells and nothing to divide by.
    if (m_width == 0 || m_height == 0)
        return Cell{};
    return Cell{AxisCell(x, m_minX, m_maxX, m_width), AxisCell(y, m_minY, m_maxY, m_height)};
}

bool Minimap::IsCellValid(const Cell& cell) const
{
    return cell.column >= 0 && cell.column < m_width && cell.row >= 0 && cell.row < m_height;
}

bool Minimap::IsCellExplored(const Cell& cell) const
{
    if (!IsCellValid(cell))
        return false;
    const size_t index = static_cast<size_t>(cell.row) * static_cast<size_t>(m_width) + static_cast<size_t>(cell.column);
    return (m_bits[index / 8] & (1u << (index % 8))) != 0;
}

void Minimap::SetCellExplored(const Cell& cell)
{
    if (!IsCellValid(cell))
        return;
    const size_t index = static_cast<size_t>(cell.row) * static_cast<size_t>(m_width) + static_cast<size_t>(cell.column);
    m_bits[index / 8] = static_cast<uint8_t>(m_bits[index / 8] | (1u << (index % 8)));
}

void Minimap::MarkExplored(const Math::Vector3f& position)
{
    const Cell cell = WorldToCell(position.x, position.y);
    if (cell == m_lastMarked)
        return;
    m_lastMarked = cell;
    SetCellExplored(cell);
}

void RegisterMinimapFactory()
{
    SetAreaMinimapFactory([]() -> std::unique_ptr<IAreaMinimap> { return std::make_unique<Minimap>(); });
}
