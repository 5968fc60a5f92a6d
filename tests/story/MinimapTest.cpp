// The minimap's explored bits: grid size from the rectangle, rectangles that give no cells, the
// saved and linked bytes taken only at the right size, and marking under a moving position; the
// fog redraw through its frame operation onto a recording map screen, and the map notes that
// follow exploration.

#include "story/guidance/Minimap.h"

#include "base/app/services/ISystems.h"
#include "tests/story/StoryTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace MinimapTestLocal
{
using StoryTest::Marker;

// The map screen's fog as calls, in order.
struct RecordingFog final : IAreaMapFog
{
    std::vector<std::string> calls;
    void SetStampSize(float size) override { calls.push_back("size " + std::to_string(size)); }
    void BeginFogUpdate(bool clear) override { calls.push_back(clear ? "begin clear" : "begin"); }
    void StampFog(float x, float y) override { calls.push_back("stamp " + std::to_string(x) + " " + std::to_string(y)); }
    void EndFogUpdate() override { calls.push_back("end"); }
};

struct RecordingMapWorld final : Minimap::Environment
{
    std::vector<IGameRenderOperation*> operations;
    RecordingFog fog;
    bool hasScreen = true;
    std::map<ObjectId, CCObject*> objects;
    std::vector<ObjectId> notes, givers, destinations;
    int32_t plotAssist = 1;

    void AddRenderOperation(IGameRenderOperation* operation) override { operations.push_back(operation); }
    void RemoveRenderOperation(IGameRenderOperation* operation) override
    {
        operations.erase(std::remove(operations.begin(), operations.end(), operation), operations.end());
    }
    IAreaMapFog* GetMapScreen() override { return hasScreen ? &fog : nullptr; }
    CCObject* FindPlacedObject(ObjectId id) override
    {
        const auto found = objects.find(id);
        return found == objects.end() ? nullptr : found->second;
    }
    std::vector<ObjectId> GetMapNotes() override { return notes; }
    std::vector<ObjectId> GetPlotGivers() override { return givers; }
    std::vector<ObjectId> GetPlotDestinations() override { return destinations; }
    int32_t GetPlotAssist() override { return plotAssist; }

    // The front end's frame: every pending operation, in registration order.
    void RenderFrame()
    {
        for (IGameRenderOperation* operation : std::vector<IGameRenderOperation*>(operations))
            if (operation->IsPending())
                operation->Render();
    }
};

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

TEST(Minimap, RedrawStampsEveryExploredCellAtItsScreenCorner)
{
    RecordingMapWorld world;
    auto map = std::make_unique<Minimap>(&world);
    // The refresh goes first, then the single stamp.
    ASSERT_EQ(world.operations.size(), 2u);
    EXPECT_EQ(world.operations[0], &map->GetRefreshOperation());
    EXPECT_EQ(world.operations[1], &map->GetRenderOperation());

    map->Init(0, 24, 36, 0);
    map->SetCellExplored({1, 0});
    map->SetCellExplored({4, 3});
    // Only the current minimap redraws.
    map->RequestRefresh();
    EXPECT_FALSE(map->GetRefreshOperation().IsPending());
    map->SetCurrent();
    EXPECT_TRUE(map->GetRefreshOperation().IsPending());
    world.RenderFrame();
    EXPECT_FALSE(map->GetRefreshOperation().IsPending());
    // 36 / 36 * 2 * 2 * 1.25; column by column, then row by row.
    EXPECT_EQ(world.fog.calls, (std::vector<std::string>{"size " + std::to_string(5.0f), "begin clear",
                                                         "stamp " + std::to_string(1.0f / 6 * 2 - 1) + " " + std::to_string(-1.0f),
                                                         "stamp " + std::to_string(4.0f / 6 * 2 - 1) + " " + std::to_string(0.5f),
                                                         "end"}));

    // A lost fog texture asks for the stamps again; without a map screen nothing is asked.
    world.fog.calls.clear();
    world.operations[0]->OnResourcesLost();
    EXPECT_TRUE(map->GetRefreshOperation().IsPending());
    world.RenderFrame();
    world.hasScreen = false;
    map->RevealAll(false);
    EXPECT_FALSE(map->GetRefreshOperation().IsPending());
    EXPECT_FALSE(map->IsCellExplored({4, 3}));
    world.hasScreen = true;
    map->RevealAll(true);
    EXPECT_TRUE(map->IsCellExplored({5, 3}));
    world.fog.calls.clear();
    world.RenderFrame();
    EXPECT_EQ(std::count_if(world.fog.calls.begin(), world.fog.calls.end(),
                            [](const std::string& call) { return call.rfind("stamp", 0) == 0; }),
              6 * 4);

    map.reset();
    EXPECT_TRUE(world.operations.empty());
}

TEST(Minimap, ARectangleWithoutCellsMarksAndDrawsNothing)
{
    RecordingMapWorld world;
    for (const float right : {-50.0f, 0.0f, 5.0f})
    {
        Minimap map(&world);
        map.Init(0, 300, right, 0);
        map.MarkExplored(Math::Vector3f{0.0f, 0.0f, 0.0f});
        map.RevealAll(true);
        EXPECT_FALSE(map.IsCellExplored({0, 0}));
        EXPECT_EQ(map.GetStampSize(), right > 0.0f ? Minimap::RevealRadius / right * 5.0f : 0.0f);
        EXPECT_TRUE(map.IsHiddenAround(Math::Vector3f{0.0f, 0.0f, 0.0f}));
        map.SetCurrent();
        world.fog.calls.clear();
        world.RenderFrame();
        // The fog of the last area is wiped; no stamp follows.
        EXPECT_EQ(world.fog.calls, (std::vector<std::string>{"size " + std::to_string(map.GetStampSize()),
                                                             "begin clear", "end"}));
    }
}

TEST(Minimap, HiddenUntilAnExploredCornerIsWithinTheNoteRadius)
{
    Minimap map;
    map.Init(0, 300, 600, 0);
    map.SetCellExplored({10, 10}); // corner (60, 60)
    struct Case
    {
        float x, y;
        bool hidden;
    } cases[] = {
        {60, 60, false},
        {60 + 34.0f, 60, false},
        {60 + 34.3f, 60, true},
        {60 + 24, 60 + 24, false},
        {60 + 25, 60 + 25, true},
        {60, 60 - 34.0f, false},
        {300, 150, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.IsHiddenAround(Math::Vector3f{c.x, c.y, 0.0f}), c.hidden) << c.x << "," << c.y;
}

TEST(Minimap, NotesFollowExplorationAndPlotAssist)
{
    StoryTest::Registry registry;
    RecordingMapWorld world;
    Marker note, giver, destination, farDestination;
    for (Marker* m : {&note, &giver, &destination, &farDestination})
    {
        world.objects[m->GetId()] = m;
        m->SetMapNoteVisible(true);
    }
    note.SetPosition(Math::Vector3f{62.0f, 60.0f, 0.0f}, true);
    giver.SetPosition(Math::Vector3f{500.0f, 250.0f, 0.0f}, true);
    destination.SetPosition(Math::Vector3f{58.0f, 70.0f, 0.0f}, true);
    farDestination.SetPosition(Math::Vector3f{400.0f, 20.0f, 0.0f}, true);
    world.notes = {note.GetId(), 4242};
    world.givers = {giver.GetId()};
    world.destinations = {destination.GetId(), farDestination.GetId()};

    Minimap map(&world);
    map.Init(0, 300, 600, 0);
    map.MarkExplored(Math::Vector3f{60.0f, 60.0f, 0.0f});
    map.UpdateAllNoteVisibility();
    EXPECT_TRUE(note.IsMapNoteVisible());
    EXPECT_FALSE(giver.IsMapNoteVisible());
    EXPECT_TRUE(destination.IsMapNoteVisible());
    EXPECT_FALSE(farDestination.IsMapNoteVisible());

    // Strong assistance shows every destination; givers still wait for exploration.
    world.plotAssist = 2;
    map.UpdateAllNoteVisibility();
    EXPECT_TRUE(farDestination.IsMapNoteVisible());
    EXPECT_FALSE(giver.IsMapNoteVisible());
    map.MarkExplored(Math::Vector3f{500.0f, 250.0f, 0.0f});
    map.UpdateNoteVisibility(giver.GetId());
    EXPECT_TRUE(giver.IsMapNoteVisible());
}
}
