/*
 * Feeds creatures and a camera from a made-up world through GUI::MapCreatureBatch into a movie,
 * then reads back the arrays the movie received. Update gathers frame time and, once enough has
 * passed, asks the world for each creature, converts positions to map pixels and writes three
 * parallel arrays with the camera as first entry. ClampToMinimap and WorldToMap are also called
 * directly to check their arithmetic. The movie must be loaded before Update is called, and the
 * world must be set on the batch first, which the fixture's constructor does.
 */
#include "gui/framework/MapCreatureBatch.h"

#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "platform/flash/GFx.h"
#include "platform/flash/StandIn.h"
#include "GUITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// The three arrays run in step: entry i has one id, one flags value and three floats (x, y, angle)
// starting at 3 * i in the positions array.
constexpr const char* BatchIds = "SharedLibrary.SharedMap.BatchCreatureIDs";
constexpr const char* BatchPoints = "SharedLibrary.SharedMap.BatchCreaturePositionsOrientations";
constexpr const char* BatchFlags = "SharedLibrary.SharedMap.BatchCreatureFlags";

// An area whose map is 1:1 with the world (0..1000 both ways, 1000 pixels), and creatures by id.
class BatchWorld final : public GUI::MapBatchWorld
{
public:
    bool GetPlayerMinimap(Minimap& out) override
    {
        if (!hasArea)
            return false;
        out = minimap;
        return true;
    }
    void GetCamera(float& x, float& y, float& orientation) override
    {
        x = cameraX;
        y = cameraY;
        orientation = cameraTurn;
    }
    bool GetCreature(ObjectId id, float step, Creature& out) override
    {
        // An id without an entry gives false, which is how a test plays a creature that has left
        // the area.
        const auto found = creatures.find(id);
        if (found == creatures.end())
            return false;
        out = found->second;
        // Keeps the step of the last creature found, so a test can see how much time the batch
        // passed on.
        lastStep = step;
        return true;
    }

    bool hasArea = true;
    // The first four values are the world x at the left and right edges, then the world y at the
    // top and bottom; the next two are the map's size in pixels.
    Minimap minimap{0.0f, 1000.0f, 0.0f, 1000.0f, 1000.0f, 1000.0f, 1.0f};
    float cameraX = 500.0f;
    float cameraY = 500.0f;
    float cameraTurn = 1.5f;
    // Starts at a value that no test passes as a time, so it cannot be mistaken for a recorded
    // step.
    float lastStep = -99.0f;
    std::map<ObjectId, Creature> creatures;
};

class MapBatches : public GUITest::GUIWorld
{
protected:
    MapBatches()
    {
        // The movie file is registered here, before LoadMinimap initialises the GUI and loads it
        // by name.
        AddMovie("Minimap.gfx");
        batch.SetWorld(&world);
    }
    // Called once at the start of a test. The result can be null, so the tests assert on it before
    // use.
    GUI::ScaleformMovie* LoadMinimap()
    {
        Initialise();
        return gui->GetMovieManager()->LoadMovie(GUI::MovieLoadRequest{-1, YDBase::YDString(u"Minimap"), 1, 0});
    }
    template <class T>
    std::vector<T> Read(GUI::ScaleformMovie* movie, KitArrayType type, const char* path)
    {
        // The vector takes the size the movie reports, so a stale tail left by a longer batch
        // would show up in the comparison. T must match the type argument: int32_t for
        // KitArray_Int, float for KitArray_Float.
        std::vector<T> out(static_cast<size_t>(movie->View()->GetVariableArraySize(path)));
        movie->View()->GetVariableArray(type, path, 0, out.data(), static_cast<int32_t>(out.size()));
        return out;
    }
    size_t Redraws(GUI::ScaleformMovie* movie)
    {
        // Counts the calls since the movie was loaded, so the number grows over a test: 1 after
        // the first batch, 2 after the second.
        return FlashStandIn::Control::Invokes(movie->View(), "MiniMap.Instance.UpdateMinimap").size();
    }

    BatchWorld world;
    // Declared after world, to which it holds a pointer, and so destroyed before it.
    GUI::MapCreatureBatch batch;
};

TEST_F(MapBatches, TheMinimapIsFedFifteenTimesASecondWithTheCameraFirst)
{
    GUI::ScaleformMovie* movie = LoadMinimap();
    ASSERT_NE(movie, nullptr);
    world.creatures[7] = {7, 520.0f, 500.0f, 1 | 8};
    world.creatures[9] = {9, 500.0f, 480.0f, 2};
    const std::vector<ObjectId> ids{7, 9};
    // Frames of 0.02 s: the fourth call has gathered 0.08 s, the interval.
    for (int frame = 1; frame <= 3; ++frame)
        EXPECT_FALSE(batch.Update(42, ids, 0.02f, *movie)) << frame;
    EXPECT_EQ(Redraws(movie), 0u);
    EXPECT_TRUE(batch.Update(42, ids, 0.02f, *movie));
    // The gathered time goes back to exactly 0 after a batch.
    EXPECT_EQ(batch.GetTimeAccumulator(), 0.0f);
    EXPECT_NEAR(world.lastStep, 0.08f, 1e-6f) << "the creatures are smoothed over the gathered time";
    EXPECT_EQ(Redraws(movie), 1u);

    // The camera has id 0 and flags 0, and is the only entry here with an angle, 1.5. The batch
    // adds 16 to the flags of a creature that is inside: 1 | 8 becomes 1 | 8 | 16.
    EXPECT_EQ(Read<int32_t>(movie, KitArray_Int, BatchIds), (std::vector<int32_t>{0, 7, 9}));
    EXPECT_EQ(Read<int32_t>(movie, KitArray_Int, BatchFlags), (std::vector<int32_t>{0, 1 | 8 | 16, 2 | 16}));
    const std::vector<float> points = Read<float>(movie, KitArray_Float, BatchPoints);
    EXPECT_EQ(points, (std::vector<float>{500.0f, 500.0f, 1.5f, 520.0f, 500.0f, 0.0f, 500.0f, 480.0f, 0.0f}));

    // A creature that is gone is left out; the arrays shrink to the batch.
    world.creatures.erase(7);
    for (int frame = 0; frame < 4; ++frame)
        batch.Update(42, ids, 0.02f, *movie);
    EXPECT_EQ(Read<int32_t>(movie, KitArray_Int, BatchIds), (std::vector<int32_t>{0, 9}));
    EXPECT_EQ(Read<float>(movie, KitArray_Float, BatchPoints).size(), 6u);
    EXPECT_EQ(Redraws(movie), 2u);
}

TEST_F(MapBatches, FarCreaturesArePulledOntoTheMinimapsEdgeTurnedTowardsThem)
{
    struct Case
    {
        float dx, dy;
        float scale;
        bool inside;
        float x, y, angle; // the point relative to the centre, and its angle, when pulled
    };
    // With radius 73, a distance of 77.9 stays and 78 is pulled in, so the margin is 5. Distance
    // is compared after scaling: 50 at scale 2 counts as 100, and the point lands at 73 / 2 =
    // 36.5. As y runs down, the angles go clockwise from 0 at the top: right is 90, down 180, left
    // 270.
    const Case cases[] = {
        {200.0f, 0.0f, 1.0f, false, 73.0f, 0.0f, 90.0f},
        {0.0f, 200.0f, 1.0f, false, 0.0f, 73.0f, 180.0f},
        {-200.0f, 0.0f, 1.0f, false, -73.0f, 0.0f, 270.0f},
        {77.9f, 0.0f, 1.0f, true, 77.9f, 0.0f, 0.0f},  // within the edge margin
        {78.0f, 0.0f, 1.0f, false, 73.0f, 0.0f, 90.0f}, // on it
        {50.0f, 0.0f, 2.0f, false, 36.5f, 0.0f, 90.0f}, // a zoomed-in minimap: 100 scaled units
        {10.0f, 10.0f, 1.0f, true, 10.0f, 10.0f, 0.0f},
    };
    const GUI::MapCreatureBatch::Point centre{300.0f, 400.0f, 0.0f, true};
    for (const Case& c : cases)
    {
        const GUI::MapCreatureBatch::Point p = GUI::MapCreatureBatch::ClampToMinimap(
            {centre.x + c.dx, centre.y + c.dy, 0.0f, true}, centre, 73.0f, c.scale);
        EXPECT_EQ(p.inside, c.inside) << c.dx << "," << c.dy;
        EXPECT_NEAR(p.x - centre.x, c.x, 1e-3f) << c.dx << "," << c.dy;
        EXPECT_NEAR(p.y - centre.y, c.y, 1e-3f) << c.dx << "," << c.dy;
        EXPECT_NEAR(p.angle, c.angle, 1e-3f) << c.dx << "," << c.dy;
    }
    // Radius 0 (the area map): never pulled.
    const GUI::MapCreatureBatch::Point far =
        GUI::MapCreatureBatch::ClampToMinimap({5000.0f, 0.0f, 0.0f, true}, centre, 0.0f, 1.0f);
    EXPECT_TRUE(far.inside);
    EXPECT_EQ(far.x, 5000.0f);
    EXPECT_EQ(far.angle, 0.0f);
}

TEST_F(MapBatches, TheAreaMapGetsOneBatchAtOnceWithEveryCreatureInside)
{
    GUI::ScaleformMovie* movie = LoadMinimap();
    ASSERT_NE(movie, nullptr);
    // Both creatures are 490 units from the camera on each axis, far past the minimap's edge, yet
    // they must keep their positions and get the inside flag.
    world.creatures[7] = {7, 990.0f, 10.0f, 1};
    world.creatures[8] = {8, 10.0f, 990.0f, 8};
    // The negative step makes the batch go out on the first call, with no time gathered before or
    // after.
    EXPECT_TRUE(batch.Update(15, {7, 8}, -1.0f, *movie));
    EXPECT_EQ(Redraws(movie), 0u) << "only the minimap is asked to redraw";
    EXPECT_EQ(batch.GetTimeAccumulator(), 0.0f);
    EXPECT_EQ(Read<int32_t>(movie, KitArray_Int, BatchFlags), (std::vector<int32_t>{0, 1 | 16, 8 | 16}));
    const std::vector<float> points = Read<float>(movie, KitArray_Float, BatchPoints);
    ASSERT_EQ(points.size(), 9u);
    // Indices 3 to 5 are the x, y and angle of creature 7, and index 7 is the y of creature 8.
    EXPECT_EQ(points[3], 990.0f);
    EXPECT_EQ(points[5], 0.0f);
    EXPECT_EQ(points[7], 990.0f);
}

TEST_F(MapBatches, WorldToMapScalesToThePixelsAndAnEmptySpanGivesZero)
{
    world.minimap = {-100.0f, 100.0f, 50.0f, -50.0f, 400.0f, 200.0f, 1.0f};
    // World x 0 is halfway from -100 to 100, so 200 of 400 pixels; world y 0 is halfway from 50 to
    // -50, so 100 of 200.
    GUI::MapCreatureBatch::Point p = batch.WorldToMap(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(p.x, 200.0f);
    EXPECT_FLOAT_EQ(p.y, 100.0f);
    // Top is the larger y: the map's y runs down.
    p = batch.WorldToMap(-100.0f, 50.0f);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    // An area without minimap bounds: no infinity, no NaN.
    world.minimap = {0.0f, 0.0f, 0.0f, 0.0f, 256.0f, 256.0f, 1.0f};
    p = batch.WorldToMap(30.0f, 40.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    // Without an area GetPlayerMinimap returns false, and the result must again be zero, not a
    // value from the bounds used before.
    world.hasArea = false;
    p = batch.WorldToMap(30.0f, 40.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
}
}
