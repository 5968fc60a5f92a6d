// The minimap's explored bits: grid size from the rectangle, rectangles that give no cells, the
// saved and linked bytes taken only at the right size, and marking under a moving position.

#include "story/guidance/Minimap.h"

#include <gtest/gtest.h>

#include <vector>

namespace MinimapTestLocal
{
TEST(Minimap, GridFromTheRectangle)
{
    struct Case
    {
        float left, top, right, bottom;
        int32_t width, height;
        size_t bytes;
    } cases[] = {
        {0, 300, 600, 0, 100, 50, 626},
        {-30, 240, 570, -60, 100, 50, 626},
        // Partial cells are dropped.
        {0, 11.9f, 17.9f, 0, 2, 1, 1},
        // Inverted and empty rectangles have no cells, only the one spare byte.
        {600, 0, 0, 300, 0, 0, 1},
        {5, 5, 5, 5, 0, 0, 1},
        // A side beyond the cap is cut to it.
        {0, 6, 1e9f, 0, Minimap::MaxCellsPerSide, 1, Minimap::MaxCellsPerSide / 8 + 1},
    };
    for (const Case& c : cases)
    {
        Minimap map;
        map.Init(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(map.GetWidth(), c.width) << c.right;
        EXPECT_EQ(map.GetHeight(), c.height) << c.right;
        EXPECT_EQ(map.GetExploredByteCount(), c.bytes) << c.right;
    }
}

TEST(Minimap, MarkingCells)
{
    Minimap map;
    map.Init(0, 300, 600, 0);
    // Cells are found to the nearest corner: 6 * 10 = 60 lies on column 10.
    map.MarkExplored(Math::Vector3f{60.0f, 0.0f, 0.0f});
    EXPECT_TRUE(map.IsCellExplored({10, 0}));
    EXPECT_EQ(map.GetExploredBits()[1], 0x04);
    // The right edge maps past the last column: nothing is marked there.
    map.MarkExplored(Math::Vector3f{600.0f, 150.0f, 0.0f});
    EXPECT_FALSE(map.IsCellValid(map.GetLastMarkedCell()));
    size_t set = 0;
    for (size_t i = 0; i < map.GetExploredByteCount(); ++i)
        set += static_cast<size_t>(__builtin_popcount(map.GetExploredBits()[i]));
    EXPECT_EQ(set, 1u);

    // A minimap without cells marks nothing and divides by nothing.
    Minimap empty;
    empty.Init(10, 10, 10, 10);
    empty.MarkExplored(Math::Vector3f{10.0f, 10.0f, 0.0f});
    EXPECT_EQ(empty.GetExploredBits()[0], 0);
}

TEST(Minimap, SavedAndLinkedBytesOfTheRightSize)
{
    Minimap map;
    map.Init(0, 12, 24, 0);
    ASSERT_EQ(map.GetExploredByteCount(), 2u);
    const std::vector<uint8_t> own{0x01, 0x00};
    const std::vector<uint8_t> linked{0x82, 0x00};
    const std::vector<uint8_t> other{0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(map.SetExploredBits(other.data(), other.size()));
    EXPECT_FALSE(map.MergeExploredBits(other.data(), other.size()));
    EXPECT_EQ(map.GetExploredBits()[0], 0);
    EXPECT_TRUE(map.SetExploredBits(own.data(), own.size()));
    EXPECT_TRUE(map.MergeExploredBits(linked.data(), linked.size()));
    EXPECT_EQ(map.GetExploredBits()[0], 0x83);
}

TEST(Minimap, CurrentMinimap)
{
    auto map = std::make_unique<Minimap>();
    map->Init(0, 60, 60, 0);
    map->MarkExplored(Math::Vector3f{12.0f, 12.0f, 0.0f});
    map->SetCurrent();
    EXPECT_EQ(Minimap::GetCurrent(), map.get());
    // Becoming current forgets the last cell, so the same spot marks again.
    EXPECT_EQ(map->GetLastMarkedCell().column, -1);
    map.reset();
    EXPECT_EQ(Minimap::GetCurrent(), nullptr);
}
}
