/*
 * Sends the map movie one batch of dots: the camera first, then each creature that still exists.
 * World positions are scaled to map pixels, pulled to the rim on the minimap screen, and gathered
 * in parallel arrays that are written to the movie's SharedLibrary.SharedMap variables in one go.
 * All game data comes through the MapBatchWorld set by SetWorld. Time adds up between calls in
 * m_accumulator, which both paces the minimap and serves as the smoothing step for creature
 * positions.
 */
#include "gui/framework/MapCreatureBatch.h"

#include "client/CClientExoApp.h"
#include "gamemodes/GameModeExplore.h"
#include "graphics/driver/textures/TextureManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "platform/flash/GFx.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/objects/CCCreature.h"

#include <cmath>

namespace GUI
{
// --- what the program's batch reads --------------------------------------------------------------

bool MapBatchWorld::GetPlayerMinimap(Minimap& out)
{
    // Without a client or a current area there is no map, and `out` is left as it was.
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCArea* area = app ? AreaDirectory::FindAreaObject(app->GetPlayerAreaId()) : nullptr;
    if (!area)
        return false;
    out.left = area->GetMinimapLeft();
    out.right = area->GetMinimapRight();
    out.top = area->GetMinimapTop();
    out.bottom = area->GetMinimapBottom();
    // The map's pixels are its image's, scaled by the share of the image the area covers.
    float imageWidth = 0.0f;
    float imageHeight = 0.0f;
    if (TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance())
    {
        imageWidth = static_cast<float>(textures->GetTextureWidthByName(area->GetMinimapTextureName()));
        imageHeight = static_cast<float>(textures->GetTextureHeightByName(area->GetMinimapTextureName()));
    }
    // An area covering 0.5 of a 1024 pixel wide image is 512 pixels wide. Without a texture
    // manager the sizes stay 0, which puts every point at 0.
    out.pixelWidth = area->GetMinimapWidth() * imageWidth;
    out.pixelHeight = area->GetMinimapHeight() * imageHeight;
    out.scale = area->GetMinimapScale();
    return true;
}

void MapBatchWorld::GetCamera(float& pivotX, float& pivotY, float& orientation)
{
    ExploreClassAttributes& published = GameModeExplore::GetClassAttributes();
    pivotX = published.cameraPivotPositionX.Value();
    pivotY = published.cameraPivotPositionY.Value();
    orientation = published.cameraOrientationY.Value();
}

bool MapBatchWorld::GetCreature(ObjectId id, float step, Creature& out)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* creature = app ? app->GetCreatureByObjectId(id) : nullptr;
    if (!creature)
        return false;
    // The smoothed point is used instead of the raw position; `step` is the time gathered since
    // the last batch sent.
    const Math::Vector3f point = creature->GetSmoothedPoint(step);
    out.id = creature->GetId();
    out.x = point.x;
    out.y = point.y;
    out.flags = creature->GetMapFlags();
    return true;
}

// --- the batch -----------------------------------------------------------------------------------

MapCreatureBatch::MapCreatureBatch() = default;
MapCreatureBatch::~MapCreatureBatch() = default;

void MapCreatureBatch::SetWorld(MapBatchWorld* world)
{
    // Null switches back to the batch's own world. Another world is held by plain pointer and not
    // owned, so it must stay alive while it is set.
    m_world = world ? world : &m_programWorld;
}

namespace
{
// A span of nothing (an area without minimap bounds) puts everything at 0 rather than sending the
// movie an infinity.
float MapBatchAxis(float value, float from, float to, float pixels)
{
    const float span = to - from;
    // With bounds 10 to 50 and 200 pixels, 30 gives 20 / 40 * 200 = 100. Bounds that run downwards
    // work too, since both differences change sign. Values outside the bounds are not clamped
    // here.
    return span == 0.0f ? 0.0f : (value - from) / span * pixels;
}
}

MapCreatureBatch::Point MapCreatureBatch::WorldToMap(float x, float y)
{
    MapBatchWorld::Minimap minimap;
    Point point;
    // Without a minimap the default point is returned, for the camera and the creatures alike.
    if (!m_world->GetPlayerMinimap(minimap))
        return point;
    point.x = MapBatchAxis(x, minimap.left, minimap.right, minimap.pixelWidth);
    point.y = MapBatchAxis(y, minimap.top, minimap.bottom, minimap.pixelHeight);
    return point;
}

MapCreatureBatch::Point MapCreatureBatch::ClampToMinimap(const Point& point, const Point& centre, float radius,
                                                         float scale)
{
    Point result{point.x, point.y, 0.0f, true};
    // A radius of 0 turns clamping off; Update passes it for every screen but the minimap.
    if (radius <= 0.0f)
        return result;
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    // The distance is measured after zoom, because the radius is in zoomed units while the points
    // are not.
    const float distance = std::sqrt(dx * dx + dy * dy) * scale;
    if (distance < radius + EdgeMargin)
        return result;
    // Dividing by the zoomed distance brings the point back to unzoomed map pixels. With scale 2,
    // dx 100, dy 0 and a radius of 60, distance is 200 and the offset becomes 30, which the zoom
    // shows as 60.
    result.x = centre.x + dx * radius / distance;
    result.y = centre.y + dy * radius / distance;
    // The angle points from the centre towards the creature's real position, in degrees; only
    // clamped points get one.
    result.angle = static_cast<float>(std::atan2(dy, dx) * DegreesPerRadian + AngleOffset);
    result.inside = false;
    return result;
}

bool MapCreatureBatch::Update(int32_t screenId, const std::vector<ObjectId>& creatures, float seconds,
                              ScaleformMovie& movie)
{
    const bool minimap = screenId == MinimapScreen;
    // Time is added before the early returns, so skipped calls still count. With an interval of
    // 0.1 and frames of 0.04 seconds, the third call would send.
    m_accumulator += seconds;
    if (minimap && m_accumulator < MinimapInterval)
        return false;
    // The view comes with a reference of its own, given back once the batch is written.
    GFxMovieView* view = movie.GetMovieView();
    if (!view)
        return false;

    // One slot more than the creatures, for the camera at index 0.
    const size_t most = creatures.size() + 1;
    // The buffers only grow, and the size of m_ids stands for all three, so they must be resized
    // together. Ten creatures need 11 ids, 11 flags and 33 floats.
    if (m_ids.size() < most)
    {
        m_ids.resize(most);
        m_flags.resize(most);
        m_positions.resize(most * 3);
    }
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float orientation = 0.0f;
    m_world->GetCamera(pivotX, pivotY, orientation);
    // The camera goes through the same conversion as the creatures, so it can serve as the centre
    // for clamping.
    const Point camera = WorldToMap(pivotX, pivotY);
    m_ids[0] = 0;
    m_positions[0] = camera.x;
    m_positions[1] = camera.y;
    m_positions[2] = orientation;
    m_flags[0] = 0;

    MapBatchWorld::Minimap frame;
    // Without an area the zoom counts as 1, so the distance is taken as it is.
    const float scale = m_world->GetPlayerMinimap(frame) ? frame.scale : 1.0f;
    const float radius = minimap ? MinimapRadius : 0.0f;
    // A creature that is gone is left out rather than sent as a stale dot.
    size_t count = 1;
    for (const ObjectId id : creatures)
    {
        MapBatchWorld::Creature creature;
        if (!m_world->GetCreature(id, m_accumulator, creature))
            continue;
        const Point placed = ClampToMinimap(WorldToMap(creature.x, creature.y), camera, radius, scale);
        m_ids[count] = static_cast<int32_t>(creature.id);
        m_positions[count * 3] = placed.x;
        m_positions[count * 3 + 1] = placed.y;
        m_positions[count * 3 + 2] = placed.angle;
        m_flags[count] = static_cast<int32_t>(creature.flags | (placed.inside ? InsideFlag : 0u));
        // Advanced only for a creature that was written, so the arrays have no gaps and index i
        // means the same creature in each.
        ++count;
    }

    // The count of entries filled, not the buffer size, which may still hold entries of an
    // earlier, larger batch.
    const int32_t n = static_cast<int32_t>(count);
    // The sizes are set before the contents, so the movie's arrays match this batch even when it
    // is shorter than the last.
    view->SetVariableArraySize("SharedLibrary.SharedMap.BatchCreatureIDs", n, KitSetVar_Sticky);
    view->SetVariableArraySize("SharedLibrary.SharedMap.BatchCreaturePositionsOrientations", n * 3, KitSetVar_Sticky);
    view->SetVariableArraySize("SharedLibrary.SharedMap.BatchCreatureFlags", n, KitSetVar_Sticky);
    view->SetVariableArray(KitArray_Int, "SharedLibrary.SharedMap.BatchCreatureIDs", 0, m_ids.data(), n,
                           KitSetVar_Sticky);
    view->SetVariableArray(KitArray_Float, "SharedLibrary.SharedMap.BatchCreaturePositionsOrientations", 0,
                           m_positions.data(), n * 3, KitSetVar_Sticky);
    view->SetVariableArray(KitArray_Int, "SharedLibrary.SharedMap.BatchCreatureFlags", 0, m_flags.data(), n,
                           KitSetVar_Sticky);
    view->Release();
    // Invoked after the arrays are written, so the movie's update finds the new batch in them.
    if (minimap)
        movie.Invoke("MiniMap.Instance.UpdateMinimap", nullptr, nullptr, 0);
    // Cleared only once a batch has gone out; a call that found no view keeps its time for the
    // next one.
    m_accumulator = 0.0f;
    m_lastCount = n;
    return true;
}
}
