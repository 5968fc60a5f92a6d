/*
 * Answers ray, segment, sweep and overlap questions against one physics scene. GetPhysicsScene
 * picks the scene anew for each query, from the installed source or from the module's current
 * area. The detailed queries turn raw hits into CollisionQueryResult through ClassifyHit, and the
 * Client::IWorldQuery overloads at the end call the same code and reduce the answer to a RayHit or
 * a list of ids. When there is no scene a query finds nothing.
 */
#include "world/areas/WorldQuery.h"

#include "client/module/ModuleServices.h"

#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "world/IPhysicsScene.h"
#include "world/areas/IPlacementArea.h"

#include <algorithm>
#include <cmath>

namespace
{
// Only NaN is rejected; an infinite component still passes.
bool WorldQueryIsNumber(const Math::Vector3f& v)
{
    return !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z);
}

// Position, classification and the copied fields of a hit.
void FillWorldQueryResult(CollisionQueryResult& result, const Math::CollisionOutputParameter& hit)
{
    result.position = Math::Vector4f(hit.point.x, hit.point.y, hit.point.z, 0.0f);
    // Classification writes the kind and object id only when the tags call for it, so the result
    // should start out default-made or old values show through.
    WorldQuery::ClassifyHit(result, hit);
    // Walkable is the default: a surface counts as such unless the hit carries the tag that
    // forbids it.
    result.walkable = (hit.tagBits & WorldQuery::NotWalkableTag) == 0;
    result.ownerData = hit.ownerData;
    result.tagBits = hit.tagBits;
    result.shapeData = hit.userData[1];
}

// Both forms of the hit are needed: the object id comes from the classified result, so a hit
// without object tags keeps the result's default id, while flags and material exist only in the
// raw hit.
void ToRayHit(const CollisionQueryResult& result, const Math::CollisionOutputParameter& hit, Client::RayHit& out)
{
    out.point = Math::Vector3f(result.position.x, result.position.y, result.position.z);
    out.object = result.objectId;
    out.surfaceFlags = hit.flags;
    out.material = static_cast<int32_t>(hit.ownerData);
}
}

Physics::IPhysicsScene* WorldQuery::GetPhysicsScene() const
{
    // An installed source has the last word: if it returns null, the current area is not tried
    // instead.
    if (m_source)
        return m_source();
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    const Client::IModuleArea* area = module ? module->GetCurrentArea() : nullptr;
    // Each link of this chain may be missing, for instance while no module or area is current, and
    // the answer is then null.
    IPlacementArea* placement = area ? FindPlacementArea(area->GetAreaId()) : nullptr;
    return placement ? placement->GetPhysicsScene() : nullptr;
}

void WorldQuery::ClassifyHit(CollisionQueryResult& result, const Math::CollisionOutputParameter& hit)
{
    const uint32_t tags = hit.tagBits;
    // Object tags win over scenery tags. A hit with both is treated as an object, and with an
    // invalid id it stays unclassified, as the return comes before the scenery test.
    if ((tags & ObjectTags) != 0)
    {
        // A shape with object tags but no object behind it says nothing about what it is.
        if (static_cast<ObjectId>(hit.objectId) != InvalidObjectId)
        {
            result.kind = CollisionQueryResult::KindObject;
            result.objectId = static_cast<ObjectId>(hit.objectId);
        }
        return;
    }
    if ((tags & SceneryTags) != 0)
        result.kind = CollisionQueryResult::KindScenery;
}

bool WorldQuery::RayCast(CollisionQueryResult& result, const Math::Vector3f& from, const Math::Vector3f& to,
                         uint32_t mask)
{
    Physics::IPhysicsScene* scene = GetPhysicsScene();
    Math::CollisionOutputParameter hit;
    if (!scene || !scene->SegmentClosest(from, to, mask, hit))
        return false;
    FillWorldQueryResult(result, hit);
    return true;
}

// True means the segment is clear, the opposite sense to RayCast. Without a scene the answer is
// false, the same as for a blocked segment.
bool WorldQuery::RayTest(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask)
{
    Physics::IPhysicsScene* scene = GetPhysicsScene();
    if (!scene)
        return false;
    Math::CollisionOutputParameter hit;
    return !scene->SegmentClosest(from, to, mask, hit);
}

void WorldQuery::RayCastAll(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                            const Math::Vector3f& to, uint32_t mask, int32_t option)
{
    if (Physics::IPhysicsScene* scene = GetPhysicsScene())
        scene->SegmentAll(from, to, mask, option, hits);
}

// Ids are added to what the list already holds, each only if it is not there yet. A list holding
// 4, given hits on 4, 9 and 9, ends as 4, 9.
void WorldQuery::CollectObjectIdsOnSegment(std::vector<ObjectId>& ids, const Math::Vector3f& from,
                                           const Math::Vector3f& to, uint32_t mask)
{
    std::vector<Math::CollisionOutputParameter> hits;
    RayCastAll(hits, from, to, mask, 0);
    for (const Math::CollisionOutputParameter& hit : hits)
    {
        const ObjectId id = static_cast<ObjectId>(hit.objectId);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
}

void WorldQuery::GatherInSphere(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& centre,
                                float radius, uint32_t mask)
{
    if (Physics::IPhysicsScene* scene = GetPhysicsScene())
        scene->OverlapSphere(centre, radius, mask, hits);
}

// Only the first hit the scene lists is reported, with no search for the nearest. The result's
// position is not written, since an overlap has no single contact point here.
bool WorldQuery::OverlapSphere(CollisionQueryResult& result, const Math::Vector3f& centre, float radius,
                               uint32_t mask)
{
    std::vector<Math::CollisionOutputParameter> hits;
    GatherInSphere(hits, centre, radius, mask);
    if (hits.empty())
        return false;
    ClassifyHit(result, hits.front());
    result.walkable = (hits.front().tagBits & NotWalkableTag) == 0;
    result.tagBits = hits.front().tagBits;
    return true;
}

bool WorldQuery::SweepSphere(CollisionQueryResult& result, const Math::Vector3f& from, const Math::Vector3f& to,
                             float radius, uint32_t mask, int32_t pick)
{
    Physics::IPhysicsScene* scene = GetPhysicsScene();
    if (!scene)
        return false;
    std::vector<Math::CollisionOutputParameter> contacts;
    // The sphere is swept as a capsule standing on the start point, its axis running up z by
    // SweepCapsuleAxis; the motion is the difference between the two ends.
    scene->SweepCapsule(from, from + Math::Vector3f(0.0f, 0.0f, SweepCapsuleAxis), radius, to - from, mask, contacts);
    if (contacts.empty())
        return false;
    // The first contact is the starting choice, so ties keep it.
    const Math::CollisionOutputParameter* chosen = &contacts.front();
    // Squared lengths order contacts the same way as lengths do and save the square root.
    float chosenDistance = (chosen->point - from).LengthSquared();
    for (const Math::CollisionOutputParameter& contact : contacts)
    {
        const float distance = (contact.point - from).LengthSquared();
        // A pick of 1 takes the farthest contact, any other value the nearest. With contacts at
        // distances 3, 5 and 5, pick 1 gives the first of the two at 5, and pick 0 gives the one
        // at 3.
        if (pick == 1 ? distance > chosenDistance : distance < chosenDistance)
        {
            chosen = &contact;
            chosenDistance = distance;
        }
    }
    // A NaN here would spread into the reported centre, so such a contact counts as a miss.
    if (!WorldQueryIsNumber(chosen->point) || !WorldQueryIsNumber(chosen->normal))
        return false;
    // The reported position is the sphere's centre at the contact, not the contact itself. A touch
    // at (2, 0, 0) with normal (-1, 0, 0) and radius 0.5 gives (1.5, 0, 0).
    const Math::Vector3f centre = chosen->point + chosen->normal * radius;
    result.position = Math::Vector4f(centre.x, centre.y, centre.z, 0.0f);
    ClassifyHit(result, *chosen);
    result.walkable = (chosen->tagBits & NotWalkableTag) == 0;
    return true;
}

int32_t WorldQuery::CollectRayHits(CollisionQueryResult* results, int32_t capacity, const Math::Vector3f& origin,
                                   const Math::Vector3f& direction, uint32_t mask, bool includeSelectionVolumes,
                                   Physics::IPhysicsScene* scene)
{
    // Each call its own list: a picking query run from inside another (a script the first one
    // set off) must not overwrite the hits the outer call is still reading.
    std::vector<Math::CollisionOutputParameter> hits;
    hits.reserve(RayHitReserve);
    return CollectRayHits(results, capacity, origin, direction, mask, includeSelectionVolumes, scene, hits);
}

int32_t WorldQuery::CollectRayHits(CollisionQueryResult* results, int32_t capacity, const Math::Vector3f& origin,
                                   const Math::Vector3f& direction, uint32_t mask, bool includeSelectionVolumes,
                                   Physics::IPhysicsScene* scene, std::vector<Math::CollisionOutputParameter>& hits)
{
    // Cleared before the checks, so an early return also leaves the caller with an empty list.
    hits.clear();
    // A scene passed in is used as it is; null stands for the current one.
    if (!scene)
        scene = GetPhysicsScene();
    if (!scene || !results || capacity <= 0)
        return 0;
    // Selection volumes are hit only if their group is in the mask, so the flag adds it to
    // whatever the caller asked for.
    if (includeSelectionVolumes)
        mask |= SelectionVolumeGroup;
    scene->RayAll(origin, direction, mask, hits);
    int32_t count = 0;
    for (const Math::CollisionOutputParameter& hit : hits)
    {
        // Results are kept in the order the scene lists the hits; when the array is full the rest
        // are dropped.
        if (count >= capacity)
            break;
        const ObjectId id = static_cast<ObjectId>(hit.objectId);
        const bool selection = includeSelectionVolumes && (hit.tagBits & SelectionVolumeGroup) != 0;
        bool duplicate = false;
        // An object is reported once: hits on 7, 7 and 9 fill two entries. Hits with an invalid id
        // are all kept, as they cannot be told apart by id.
        for (int32_t i = 0; i < count && !duplicate && !selection && id != InvalidObjectId; ++i)
        {
            // When selection volumes are asked for, they stay out of the duplicate check on both
            // sides. An object can therefore appear once by its volume and once by its body, in
            // either order.
            const bool earlierSelection = includeSelectionVolumes && (results[i].tagBits & SelectionVolumeGroup) != 0;
            duplicate = !earlierSelection && results[i].objectId == id;
        }
        if (duplicate)
            continue;
        CollisionQueryResult& result = results[count++];
        // The caller's array may hold results of an earlier query, so the entry is reset before it
        // is filled.
        result = CollisionQueryResult();
        FillWorldQueryResult(result, hit);
        // The raw id is stored whatever the classification said. The duplicate check reads it back
        // from here, so it must be the same id that later hits are compared by.
        result.objectId = id;
        result.walkable = (hit.tagBits & NotWalkableTag) == 0;
    }
    return count;
}

// --- Client::IWorldQuery ----------------------------------------------------------------------------

bool WorldQuery::RayCast(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask, Client::RayHit& out)
{
    Physics::IPhysicsScene* scene = GetPhysicsScene();
    Math::CollisionOutputParameter hit;
    if (!scene || !scene->SegmentClosest(from, to, mask, hit))
        return false;
    // Starts from defaults, so a hit on scenery passes on the default object id. The output is
    // written only on a hit.
    CollisionQueryResult result;
    FillWorldQueryResult(result, hit);
    ToRayHit(result, hit, out);
    return true;
}

void WorldQuery::SweepObjects(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask,
                              std::vector<ObjectId>& out)
{
    CollectObjectIdsOnSegment(out, from, to, mask);
}

// Only the point and the object are filled; surface flags and material stay as the caller left
// them. The point is the centre of the sphere at the chosen contact.
bool WorldQuery::SweepSphere(const Math::Vector3f& from, const Math::Vector3f& to, float radius, uint32_t mask,
                             int32_t pick, Client::RayHit& hit)
{
    CollisionQueryResult result;
    if (!SweepSphere(result, from, to, radius, mask, pick))
        return false;
    hit.point = Math::Vector3f(result.position.x, result.position.y, result.position.z);
    hit.object = result.objectId;
    return true;
}

bool WorldQuery::OverlapSphere(const Math::Vector3f& centre, float radius, uint32_t mask, Client::RayHit& hit)
{
    CollisionQueryResult result;
    if (!OverlapSphere(result, centre, radius, mask))
        return false;
    // The detailed overlap gives no position, so the query's own centre stands in as the point.
    hit.point = centre;
    hit.object = result.objectId;
    return true;
}

void WorldQuery::GatherInSphere(const Math::Vector3f& centre, float radius, uint32_t mask, std::vector<ObjectId>& out)
{
    std::vector<Math::CollisionOutputParameter> hits;
    GatherInSphere(hits, centre, radius, mask);
    // Ids are appended as they come: an object hit through two shapes appears twice, unlike in
    // SweepObjects.
    for (const Math::CollisionOutputParameter& hit : hits)
        out.push_back(static_cast<ObjectId>(hit.objectId));
}
