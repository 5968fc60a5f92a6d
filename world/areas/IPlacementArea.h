#pragma once
// IPlacementArea: what placed objects and the position commands need of the area they stand in:
// its object and team lists, the ground under a point, its rooms and its scene, and the free-spot,
// safety and line-of-sight queries of its navigation and collision data. The area object
// implements it beside its game-object base; code that holds an area id finds it through
// FindPlacementArea, so nothing below the area needs the area's own header.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

class CGameObject;
class PathAgent;
namespace Graphics
{
class IBaseObject;
}
namespace Physics
{
class IPhysicsScene;
}

// One room of an area's layout, as an object standing in it and the scene that draws its models
// see it.
class IAreaRoom
{
public:
    virtual ~IAreaRoom() = default;
    virtual int32_t GetRoomIndex() const = 0;
    // A value the area's layout keeps with the room for the client scripts that ask for it.
    virtual int32_t GetRoomValue() const { return 0; }

    // Where the room stands: its models are placed relative to this.
    virtual Math::Vector4f GetWorldPosition() const { return Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f); }
    virtual Math::Quaternion GetWorldOrientation() const { return Math::Quaternion(); }
    // The room's zone record (its first 32-bit integer is the zone id), handed to its models;
    // null: none.
    virtual const void* GetZoneRecord() const { return nullptr; }
    // The models the room owns, null entries allowed; DeleteSceneObjects deletes every one of
    // them and leaves the list empty.
    virtual int32_t GetSceneObjectCount() const { return 0; }
    virtual Graphics::IBaseObject* GetSceneObject(int32_t /*index*/) const { return nullptr; }
    virtual void DeleteSceneObjects() {}
};

class IPlacementArea
{
public:
    virtual ~IPlacementArea() = default;

    // The area's own object id.
    virtual ObjectId GetAreaObjectId() const = 0;
    // True while the area is being torn down: nothing new is created in it.
    virtual bool IsBeingDestroyed() const { return false; }

    // --- object and team lists ---
    // `announce` is false for an object that rejoins as part of a reload.
    virtual void AddObject(ObjectId id, bool announce) = 0;
    virtual void RemoveObject(ObjectId id) = 0;
    virtual void AddToTeam(ObjectId id, int32_t team) = 0;
    virtual void RemoveFromTeam(ObjectId id, int32_t team) = 0;
    // An object of the area moved from `previous` to where it stands now.
    virtual void OnObjectMoved(ObjectId id, const Math::Vector3f& previous) = 0;

    // --- ground, rooms and the scene ---
    // The ground height and normal under the point; false (outputs unchanged) off the ground.
    virtual bool GetGroundHeight(const Math::Vector3f& point, float& height, Math::Vector4f& normal) = 0;
    // The room that holds the point, or null.
    virtual IAreaRoom* FindRoomAt(const Math::Vector3f& point) = 0;
    // The index of the room that holds the position, -1 when none does.
    int32_t GetRoomIdAtPosition(const Math::Vector3f& position)
    {
        const IAreaRoom* room = FindRoomAt(position);
        return room ? room->GetRoomIndex() : -1;
    }
    // The room of the layout whose index is `roomId` (the current room first, then the others), or
    // null; an area without layout has no rooms.
    virtual IAreaRoom* GetRoomForPosition(int32_t /*roomId*/) { return nullptr; }
    // The scene the area's objects are drawn in (opaque to the world), or null.
    virtual void* GetScene() = 0;
    // The player's room becomes the scene's current room.
    virtual void SetCurrentRoom(IAreaRoom* room) = 0;

    // --- queries ---
    // Whether a standing shape of the radius fits at the position.
    virtual bool IsPositionSafe(const Math::Vector3f& position, float radius) = 0;
    // A free standing position for the agent near the wanted point: 1 and the position in `out`;
    // 0 when none was found (`out` then holds the wanted point when the search could not run, and
    // is untouched when it ran out of candidates). `checkWay` also asks for an open straight way
    // from the wanted point, `snapWanted` puts the wanted point on the ground first,
    // `checkCreatures` keeps clear of other creatures, and a `startRadius` above 0 skips the point
    // itself and the squares inside that half-size.
    virtual int32_t FindFreePosition(const Math::Vector3f& wanted, float maxRadius, const PathAgent* agent,
                                     bool checkWay, Math::Vector3f* out, bool snapWanted, bool checkCreatures,
                                     float startRadius) = 0;
    // True when nothing that blocks is hit between the points (the ignored object never blocks).
    virtual bool SweepTest(const Math::Vector3f& from, const Math::Vector3f& to, ObjectId ignored,
                           uint32_t collisionMask) = 0;

    // --- the obstacle list: places held for creatures on their way there, so that others keep
    // clear of them ---
    // The entry's handle; -1 when the area keeps no obstacle list.
    virtual int32_t AddObstacle(ObjectId /*id*/, const Math::Vector3f& /*point*/, float /*radius*/) { return -1; }
    // 1 when the handle named an entry.
    virtual int32_t RemoveObstacle(int32_t /*handle*/) { return 0; }
    // The ids of the objects standing in the area, in the order they joined.
    virtual void ListObjects(std::vector<ObjectId>& /*out*/) const {}
    // Appends, in the area's order, the zones (triggers, areas of effect) whose shape holds the
    // point and that the list lacks; true when anything was appended.
    virtual bool GatherZonesContainingPoint(const Math::Vector3f& /*point*/, std::vector<ObjectId>& /*result*/) const
    {
        return false;
    }

    // --- perception ---
    // The ids of the placed objects that stand within `radius` of the centre, in list order (the
    // base walks ListObjects).
    virtual void ListObjectsInSphere(const Math::Vector3f& centre, float radius, std::vector<ObjectId>& out) const;
    // Whether the room graph lets an eye at `from` see `to`; an area without rooms sees everywhere.
    virtual bool AreRoomsVisible(const Math::Vector3f& /*from*/, const Math::Vector3f& /*to*/) { return true; }

    // --- physics ---
    // The physics scene of the area's scene, or null (creatures then get no controller).
    virtual Physics::IPhysicsScene* GetPhysicsScene() { return nullptr; }
};

// The area that the object is, or null when it is none (or implements no placement).
IPlacementArea* AsPlacementArea(CGameObject* object);
// The area that the id names, or null.
IPlacementArea* FindPlacementArea(ObjectId areaId);
