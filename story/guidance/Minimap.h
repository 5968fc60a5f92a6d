#pragma once
// Minimap: which parts of one area the player has explored, one bit per 6 x 6 cell over the
// area's minimap rectangle. The area owns it (through the factory registered with the areas),
// restores it from the save and merges what linked areas explored; the player's moves mark cells.
// One minimap, that of the player's area, is the current one.
//
// Update thread only.

#include "world/areas/AreaMinimap.h"

#include <cstdint>
#include <vector>

class Minimap final : public IAreaMinimap
{
public:
    static constexpr float CellSize = 6.0f;
    // Area data may give any rectangle; a side of more cells than this is cut to it.
    static constexpr int32_t MaxCellsPerSide = 16384;

    struct Cell
    {
        int32_t column = -1;
        int32_t row = -1;
        bool operator==(const Cell& other) const { return column == other.column && row == other.row; }
    };

    Minimap() = default;
    ~Minimap() override;
    Minimap(const Minimap&) = delete;
    Minimap& operator=(const Minimap&) = delete;

    // --- IAreaMinimap ---
    void Init(float minX, float maxY, float maxX, float minY) override;
    bool SetExploredBits(const uint8_t* bytes, size_t count) override;
    bool MergeExploredBits(const uint8_t* bytes, size_t count) override;
    const uint8_t* GetExploredBits() const override { return m_bits.data(); }
    size_t GetExploredByteCount() const override { return m_bits.size(); }
    void SetCurrent() override;
    void MarkExplored(const Math::Vector3f& position) override;

    // The cell that holds the point, clamped to [0, width] and [0, height]; (-1, -1) for a minimap
    // whose rectangle has no width or height.
    Cell WorldToCell(float x, float y) const;
    bool IsCellValid(const Cell& cell) const;
    bool IsCellExplored(const Cell& cell) const;
    void SetCellExplored(const Cell& cell);
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const Cell& GetLastMarkedCell() const { return m_lastMarked; }

    // The minimap of the player's area; null when none.
    static Minimap* GetCurrent();

private:
    float m_minX = 0.0f;
    float m_minY = 0.0f;
    float m_maxX = 0.0f;
    float m_maxY = 0.0f;
    std::vector<uint8_t> m_bits;
    int32_t m_width = 0;
    int32_t m_height = 0;
    Cell m_lastMarked;
};

// Lets the areas make minimaps of this kind.
void RegisterMinimapFactory();
