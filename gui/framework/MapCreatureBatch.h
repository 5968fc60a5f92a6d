#pragma once
// The creature dots of the minimap and the area map. Rather than one movie call per creature the
// movie is handed the whole picture at once: three parallel arrays written straight into its
// variables (ids, map x/y/orientation, map flags) and, for the minimap, one call to redraw. Entry 0
// is always the camera. The minimap is fed at most fifteen times a second; creatures beyond its
// round edge are drawn on the edge, turned towards where they are.
//
// The buffers are kept between batches and only grow, so a steady batch allocates nothing.
// Update thread only.

#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

class GFxMovieView;

namespace GUI
{
class ScaleformMovie;

// What a batch reads of the game; the default reads the running program.
class MapBatchWorld
{
public:
    virtual ~MapBatchWorld() = default;

    // The player's area's minimap: its world rectangle, its size in pixels and its current scale.
    struct Minimap
    {
        float left = 0.0f;
        float right = 0.0f;
        float top = 0.0f;
        float bottom = 0.0f;
        float pixelWidth = 0.0f;
        float pixelHeight = 0.0f;
        float scale = 1.0f;
    };
    // False when the player has no area.
    virtual bool GetPlayerMinimap(Minimap& out);
    // The camera's pivot and turn as the explore camera publishes them.
    virtual void GetCamera(float& pivotX, float& pivotY, float& orientation);
    struct Creature
    {
        uint32_t id = 0;
        float x = 0.0f;
        float y = 0.0f;
        // Hostile 1, in the party 2, shown as an ally 4, the player's 8.
        uint32_t flags = 0;
    };
    // The creature's map point smoothed over `step` seconds; false when no creature has the id.
    virtual bool GetCreature(ObjectId id, float step, Creature& out);
};

class MapCreatureBatch
{
public:
    static constexpr int32_t MinimapScreen = 42;
    static constexpr int32_t AreaMapScreen = 15;
    static constexpr float MinimapRadius = 73.0f;
    static constexpr float EdgeMargin = 5.0f;
    static constexpr float MinimapInterval = 0.06666667f;
    static constexpr double DegreesPerRadian = 57.29577791868205;
    static constexpr float AngleOffset = 90.0f;
    // Added to a creature's flags when it lies inside the map's view.
    static constexpr uint32_t InsideFlag = 16;

    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
        float angle = 0.0f;
        bool inside = true;
    };

    MapCreatureBatch();
    ~MapCreatureBatch();
    MapCreatureBatch(const MapCreatureBatch&) = delete;
    MapCreatureBatch& operator=(const MapCreatureBatch&) = delete;

    // Tests put theirs; null restores the program's.
    void SetWorld(MapBatchWorld* world);
    MapBatchWorld& GetWorld() const { return *m_world; }

    // Feeds the screen's movie (42 the minimap, 15 the area map) with the creatures, the camera
    // first. The minimap waits until its interval has gone by; the area map's call is sent at once.
    // False when nothing was sent.
    bool Update(int32_t screenId, const std::vector<ObjectId>& creatures, float seconds, ScaleformMovie& movie);

    // World to the player area's map pixels; (0, 0) without an area, 0 for an axis the minimap
    // spans nothing of.
    Point WorldToMap(float x, float y);
    // A point `radius` or more (plus the edge margin) from the centre, in scaled map units, is
    // pulled onto the circle and turned towards where it is. Radius 0: every point is inside.
    static Point ClampToMinimap(const Point& point, const Point& centre, float radius, float scale);

    float GetTimeAccumulator() const { return m_accumulator; }
    // The entries the last batch sent.
    int32_t GetLastCount() const { return m_lastCount; }

private:
    MapBatchWorld m_programWorld;
    MapBatchWorld* m_world = &m_programWorld;
    float m_accumulator = 0.0f;
    int32_t m_lastCount = 0;
    std::vector<int32_t> m_ids;
    std::vector<float> m_positions;
    std::vector<int32_t> m_flags;
};
}
