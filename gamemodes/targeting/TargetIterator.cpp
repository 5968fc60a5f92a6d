/*
 * Moves a current target through objects ordered by their column on the screen. Step asks the
 * virtual Gather for ids, projects and sorts them, finds currentId in the result and moves from
 * there. AreaObjectsIterator fills the list by running the player's area objects through a filter
 * function, and the filters share one visibility and distance test.
 */
#include "gamemodes/targeting/TargetIterator.h"

#include "gamemodes/ExploreObjects.h"
#include "gamemodes/GameModeExplore.h"
#include "gamemodes/OnScreenTests.h"
#include "graphics/scene/PinholeCamera.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <utility>

namespace
{
// What every filter asks besides its own test.
bool IsCyclingCandidate(CCObject& object)
{
    if (!object.IsActive() || !object.IsModelLoadedAndShown())
        return false;
    // The radius is read on each call, so a changed attribute takes effect at the next step.
    const float radius = GameModeExplore::GetClassAttributes().targetRadius.Value();
    return OnScreen::DistanceFromCamera(object) <= radius && OnScreen::IsObjectOnScreen(object, nullptr, 0, 0);
}

int32_t ScreenXThrough(const Graphics::PinholeCamera* camera, const CCObject& object)
{
    int32_t x = 0;
    int32_t y = 0;
    if (camera)
        camera->Project(object.GetPositionValue(), x, y);
    // Without a camera each object gets column 0, and the order then rests on the id alone.
    return x;
}
}

ObjectId TargetIterator::Step(int32_t step)
{
    std::vector<ObjectId> list;
    Gather(list);

    // Each object is projected once; equal columns fall back on the id.
    Graphics::PinholeCamera camera;
    const bool hasCamera = OnScreen::GetActiveCamera(camera);
    std::vector<std::pair<int32_t, ObjectId>> ordered;
    ordered.reserve(list.size());
    for (const ObjectId id : list)
    {
        const CCObject* object = ExploreObjects::FindObject(id);
        ordered.emplace_back(object ? ScreenXThrough(hasCamera ? &camera : nullptr, *object) : 0, id);
    }
    // Pairs compare by column first and id second, the same order CompareScreenX gives.
    std::sort(ordered.begin(), ordered.end());

    if (ordered.empty())
    {
        currentId = InvalidObjectId;
        return currentId;
    }
    // -1 stands for no current entry, so a step of +1 lands on 0.
    int64_t index = -1;
    if (currentId != InvalidObjectId)
    {
        for (size_t i = 0; i < ordered.size(); ++i)
        {
            if (ordered[i].second == currentId)
            {
                index = static_cast<int64_t>(i);
                break;
            }
        }
    }
    const int64_t last = static_cast<int64_t>(ordered.size()) - 1;
    // Clamped at both ends: with four entries, index 3 and step +1 give 4, cut to 3; index -1 and
    // step -1 give -2, raised to 0.
    const int64_t next = std::min(std::max<int64_t>(0, index + step), last);
    currentId = ordered[static_cast<size_t>(next)].second;
    return currentId;
}

AreaObjectsIterator::AreaObjectsIterator(ObjectId startId, TargetFilter filter, GameModeExplore& mode)
    : TargetIterator(startId), m_filter(filter), m_mode(mode)
{
}

bool AreaObjectsIterator::Accepts(CCObject& object)
{
    // A null filter accepts nothing, which leaves the list empty.
    return m_filter && m_filter(m_mode, object) != 0;
}

void AreaObjectsIterator::Gather(std::vector<ObjectId>& out)
{
    for (const ObjectId id : ExploreObjects::PlayerAreaObjectIds())
    {
        CCObject* object = ExploreObjects::FindObject(id);
        if (object && Accepts(*object))
            out.push_back(id);
    }
}

int32_t CreatureTargetFilter(GameModeExplore&, CCObject& object)
{
    return IsCyclingCandidate(object) && object.AsCreature() ? 1 : 0;
}

int32_t ActionTargetFilter(GameModeExplore& mode, CCObject& object)
{
    return IsCyclingCandidate(object) && mode.GetPrimaryActionKind(&object) != GameModeExplore::ActionNone ? 1 : 0;
}

int32_t UsableObjectFilter(GameModeExplore& mode, CCObject& object)
{
    return IsCyclingCandidate(object) && !object.AsCreature() &&
                   mode.GetPrimaryActionKind(&object) != GameModeExplore::ActionNone
               ? 1
               : 0;
}

int32_t GetScreenX(const CCObject& object)
{
    Graphics::PinholeCamera camera;
    return ScreenXThrough(OnScreen::GetActiveCamera(camera) ? &camera : nullptr, object);
}

bool CompareScreenX(const CCObject& a, const CCObject& b)
{
    const int32_t ax = GetScreenX(a);
    const int32_t bx = GetScreenX(b);
    return ax != bx ? ax < bx : a.GetId() < b.GetId();
}
