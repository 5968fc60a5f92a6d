// The area's placeables: its list of them, the objects it loaded, room
// light levels and states, and the door approach test.

#include "world/areas/CCArea.h"

#include "world/areas/IAreaLayout.h"
#include "world/areas/PathfindingSystem.h"

#include <algorithm>

// Keeps two id lists without duplicates and answers small questions about rooms, layout and doors.
// Adding scans the list first, so a repeated id keeps its original place; removing an absent id
// changes nothing.
void CCArea::AddPlaceable(ObjectId id)
{
    if (std::find(m_placeables.begin(), m_placeables.end(), id) == m_placeables.end())
        m_placeables.push_back(id);
}

void CCArea::RemovePlaceable(ObjectId id)
{
    m_placeables.erase(std::remove(m_placeables.begin(), m_placeables.end(), id), m_placeables.end());
}

void CCArea::AddLoadedObject(ObjectId id)
{
    if (std::find(m_loadedObjects.begin(), m_loadedObjects.end(), id) == m_loadedObjects.end())
        m_loadedObjects.push_back(id);
}

void CCArea::ForgetLoadedObject(ObjectId id)
{
    m_loadedObjects.erase(std::remove(m_loadedObjects.begin(), m_loadedObjects.end(), id), m_loadedObjects.end());
}

// On false, out is left untouched, so a value the caller put there survives.
bool CCArea::GetRoomState(int32_t room, RoomState& out) const
{
    const auto found = m_roomStates.find(room);
    if (found == m_roomStates.end())
        return false;
    out = found->second;
    return true;
}

int32_t CCArea::GetLayoutKind() const
{
    const IAreaLayout* layout = GetLayout();
    return layout ? layout->GetKind() : 0;
}

bool CCArea::CheckDoorApproach(const Math::Vector3f& point, const Math::Vector3f& from) const
{
    PathfindingSystem* paths = PathfindingSystem::GetExisting();
    // With no pathfinding system there is nothing to test against, so the approach is allowed.
    if (!paths)
        return true;
    // The line is tested only once the point itself is found unblocked.
    return !paths->IsBlocked(GetId(), point) && paths->TestStraightLineInArea(GetId(), from, point, true, true);
}
