#pragma once
// The areas as the game layer sees them: the player's area, the module's loaded area, the
// creatures an area holds, its rooms' render resources and its ambient volumes. The area objects
// live above the game layer; the program registers their directory (GameLayerFactories::areas,
// world/areas/AreaDirectory). Without one there is no area, and every call answers as for a player
// who stands in none.

#include "base/objects/ObjectId.h"
#include "base/containers/YDDynArray.h"

namespace Math
{
class Vector3f;
}

namespace Client
{
class IGameArea
{
public:
    virtual ~IGameArea() = default;
    virtual ObjectId GetAreaId() const = 0;
    // The ids of the creatures placed in the area, in the area's order.
    virtual void GetCreatureIds(YDBase::YDDynArray<ObjectId>& out) const = 0;
    // Clears the cached state of every room's two render resources so the renderer rebuilds them.
    virtual void InvalidateRoomRenderStates() = 0;
    virtual void UpdateAudioVolumes(const Math::Vector3f& listenerPosition) = 0;
    // Whether rooms of the area's layout must finish loading before play goes on.
    virtual bool HasPendingRooms() const { return false; }
};

class IAreaDirectory
{
public:
    virtual ~IAreaDirectory() = default;
    // The area id the creature keeps; -1 for a creature in no area or an unknown id.
    virtual ObjectId GetCreatureAreaId(ObjectId creatureId) const = 0;
    // Null for -1 and for an id that is no area.
    virtual IGameArea* FindArea(ObjectId areaId) const = 0;
    // The area the module has loaded as its current one; null when it has none.
    virtual IGameArea* GetModuleLoadedArea(ObjectId moduleId) const = 0;
    // Places the creature in the area at the position, leaving any area it stood in; false when
    // either id names no such object.
    virtual bool PlaceCreature(ObjectId /*creatureId*/, ObjectId /*areaId*/, const Math::Vector3f& /*position*/)
    {
        return false;
    }
};
}
