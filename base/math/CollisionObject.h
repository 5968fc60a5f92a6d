#pragma once
// Bounding volumes that carry a world transform. The box is the only kind today; the base keeps
// the transform and its inverse in step so that segment tests can work in the volume's own space.

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector3f.h"

#include <cstdint>

namespace Math
{
// One hit of a collision query, as the physics scene fills it, and the caller's options for the
// volumes' own segment tests. The volumes read only `keepEnd`: when it is set, a hit does not
// shorten the caller's segment.
class CollisionOutputParameter
{
public:
    // Which of the fields below the scene filled.
    static constexpr uint32_t HasPoint = 0x1;
    static constexpr uint32_t HasNormal = 0x2;
    static constexpr uint32_t HasTagBits = 0x4;
    static constexpr uint32_t HasOwnerData = 0x8;
    static constexpr uint32_t HasObjectId = 0x10;
    static constexpr uint32_t HasAngle = 0x40;

    virtual ~CollisionOutputParameter() = default;
    CollisionOutputParameter() = default;
    // Field by field, so that a query's hits can be kept in growable arrays.
    CollisionOutputParameter(const CollisionOutputParameter&) = default;
    CollisionOutputParameter& operator=(const CollisionOutputParameter&) = default;
    // Back to the values of a record no query has filled, so one record can serve many queries.
    virtual void Reset();

    uint32_t validity = 0;
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 1.0f};
    // The collision tag bits of the shape hit (of an overlap: the query's mask).
    uint32_t tagBits = 0;
    // A value the physics layer decodes from the shape's owner.
    uint32_t ownerData = 0;
    // The game object behind the shape; -1 (all bits) for scenery.
    uint32_t objectId = 0xFFFFFFFFu;
    // The hit's own flags and one further value, which walk tests hand on.
    uint32_t flags = 0;
    float value = 0.0f;
    // Decoded from the shape's user data; the second is handed on as shape data.
    int32_t userData[2] = {-1, -1};
    // The room of the shape hit, -1 for none.
    int32_t roomId = -1;
    // Distance along the query from its start, which orders the hits of one query.
    float distance = 0.0f;
    // Set by the scene on hits a ground query may pass over (flag 0x2000000 hits never are).
    bool ignorable = false;
    // The aim angle in degrees between the query's line and the shape's nearest edge.
    float angle = 0.0f;
    // The flag word and the game object id of the object behind the shape (-1: none).
    int32_t objectFlags = -1;
    int32_t gameObjectId = -1;
    // The physics layer's own: the game object that owns the physics actor hit, and that actor
    // (both with HasOwnerData), null when the shape has none.
    const void* owner = nullptr;
    const void* physicsActor = nullptr;

    bool keepEnd = false;
};

class CollisionObject
{
public:
    virtual ~CollisionObject() = default;

    // A notification hook for owners that tag their volumes; plain volumes ignore it.
    virtual void SetUserFlags(uint32_t flags);
    // The kind of volume for owners that sort them; plain volumes are kind 0.
    virtual int GetKind() const;
    // A volume-against-volume test in the frame `relative` (other's space to this one's); a kind
    // that does not support it answers false.
    virtual bool IntersectVolume(const CollisionObject& other, const Matrix4x4f& relative,
                                 CollisionOutputParameter* output) const = 0;
    // Does the segment from start to end meet the volume? On a hit, `hit` receives the world point
    // and, unless options asks to keep it, `end` is moved there too, so that a caller walking
    // several volumes keeps shortening its segment. Without a hit nothing is written.
    virtual bool IntersectSegment(const Vector3f& start, Vector3f& end, Vector3f& hit,
                                  const CollisionOutputParameter* options) const = 0;

    // Stores the local-to-world transform and its InvertAffine inverse.
    virtual void SetTransform(const Matrix4x4f& transform);
    // The same for the second pair, which owners may use as they see fit.
    virtual void SetSecondaryTransform(const Matrix4x4f& transform);

    const Matrix4x4f& GetTransform() const { return transform; }
    const Matrix4x4f& GetInverseTransform() const { return inverseTransform; }
    const Matrix4x4f& GetSecondaryTransform() const { return secondaryTransform; }
    const Matrix4x4f& GetInverseSecondaryTransform() const { return inverseSecondaryTransform; }

protected:
    CollisionObject() = default;
    CollisionObject(const CollisionObject&) = default;
    CollisionObject& operator=(const CollisionObject&) = default;

    // A volume starts in world space, so that a segment test before the owner places it reads
    // a defined transform.
    Matrix4x4f transform = Matrix4x4f::Identity();
    Matrix4x4f inverseTransform = Matrix4x4f::Identity();
    Matrix4x4f secondaryTransform = Matrix4x4f::Identity();
    Matrix4x4f inverseSecondaryTransform = Matrix4x4f::Identity();
};
}
