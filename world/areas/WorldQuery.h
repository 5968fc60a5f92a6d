#pragma once
// WorldQuery: ray, segment, sphere-overlap and sphere-sweep queries against the physics scene of
// the current area (the area the player's creature stands in), reduced to plain results: where,
// what kind of thing, which object and whether one may walk there. It keeps no state; the game
// layer makes one at start-up and deletes it at shutdown. Without a current area, or one without
// a physics scene, every query finds nothing (RayTest then answers false: the way is not known
// to be clear).
//
// Update thread only.

#include "base/math/CollisionObject.h"
#include "base/math/Vector4f.h"
#include "client/GameLayerServices.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Physics
{
class IPhysicsScene;
}

// What a world query found.
struct CollisionQueryResult
{
    // 1 scenery, 2 a game object.
    static constexpr int32_t KindNone = 0;
    static constexpr int32_t KindScenery = 1;
    static constexpr int32_t KindObject = 2;

    Math::Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t kind = KindNone;
    ObjectId objectId = InvalidObjectId;
    // The shape hit lacks the not-walkable tag bit.
    bool walkable = false;
    uint32_t ownerData = 0;
    uint32_t tagBits = 0;
    int32_t shapeData = -1;
};

class WorldQuery final : public Client::IWorldQuery
{
public:
    // Tag bits the queries read.
    static constexpr uint32_t NotWalkableTag = 0x1000000u;
    static constexpr uint32_t SelectionVolumeGroup = 0x20000u;
    static constexpr uint32_t ObjectTags = 0x1u | 0x2u | 0x4u | SelectionVolumeGroup;
    static constexpr uint32_t SceneryTags = 0x20u | 0x8u;
    // The sweep's capsule is nearly a sphere: its axis stands this far above the start.
    static constexpr float SweepCapsuleAxis = 0.1f;
    // CollectRayHits reserves room for this many physics hits.
    static constexpr size_t RayHitReserve = 32;

    // Where the queries find their scene; the default is the current area's. Tests hand in theirs.
    using SceneSource = std::function<Physics::IPhysicsScene*()>;
    WorldQuery() = default;
    explicit WorldQuery(SceneSource source) : m_source(std::move(source)) {}

    Physics::IPhysicsScene* GetPhysicsScene() const;

    // The closest hit of the segment; false without one.
    bool RayCast(CollisionQueryResult& result, const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask);
    // Every hit of the segment, appended nearest first; `option` goes to the scene.
    void RayCastAll(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                    const Math::Vector3f& to, uint32_t mask, int32_t option);
    // The object id of every hit of the segment, each once (-1 for scenery included once).
    void CollectObjectIdsOnSegment(std::vector<ObjectId>& ids, const Math::Vector3f& from, const Math::Vector3f& to,
                                   uint32_t mask);
    // Every shape overlapping the sphere, appended.
    void GatherInSphere(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& centre,
                        float radius, uint32_t mask);
    // True when anything overlaps the sphere; the first shape is classified into the result.
    bool OverlapSphere(CollisionQueryResult& result, const Math::Vector3f& centre, float radius, uint32_t mask);
    // Sweeps a sphere of the radius from -> to: the contact nearest to `from` (pick 0) or the
    // farthest (pick 1); the position is the sphere's centre at contact. False without a contact
    // or when the scene gave one that is not a number.
    bool SweepSphere(CollisionQueryResult& result, const Math::Vector3f& from, const Math::Vector3f& to, float radius,
                     uint32_t mask, int32_t pick);
    // Casts an unbounded ray through `scene` (null: the current area's) and fills up to
    // `capacity` results in the scene's order, one per object (an object's selection volume and
    // one of its solid shapes both count when `includeSelectionVolumes`); the count filled.
    int32_t CollectRayHits(CollisionQueryResult* results, int32_t capacity, const Math::Vector3f& origin,
                           const Math::Vector3f& direction, uint32_t mask, bool includeSelectionVolumes,
                           Physics::IPhysicsScene* scene);
    // The same with the caller's list for the scene's hits: one kept from call to call lets a
    // frequent query (the cursor pick) run without allocating once the list has grown.
    int32_t CollectRayHits(CollisionQueryResult* results, int32_t capacity, const Math::Vector3f& origin,
                           const Math::Vector3f& direction, uint32_t mask, bool includeSelectionVolumes,
                           Physics::IPhysicsScene* scene, std::vector<Math::CollisionOutputParameter>& scratch);
    // Kind and object of a hit from its tag bits: an object's tags with an object behind them make
    // kind 2, scenery's kind 1; anything else leaves the result as it is.
    static void ClassifyHit(CollisionQueryResult& result, const Math::CollisionOutputParameter& hit);

    // --- Client::IWorldQuery ---
    bool RayCast(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask, Client::RayHit& hit) override;
    void SweepObjects(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask,
                      std::vector<ObjectId>& out) override;
    bool SweepSphere(const Math::Vector3f& from, const Math::Vector3f& to, float radius, uint32_t mask, int32_t pick,
                     Client::RayHit& hit) override;
    bool RayTest(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask) override;
    bool OverlapSphere(const Math::Vector3f& centre, float radius, uint32_t mask, Client::RayHit& hit) override;
    void GatherInSphere(const Math::Vector3f& centre, float radius, uint32_t mask, std::vector<ObjectId>& out) override;

private:
    SceneSource m_source;
};
