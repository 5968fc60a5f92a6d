#pragma once
// Bounding volumes that carry a world transform. The box is the only kind today; the base keeps
// the transform and its inverse in step so that segment tests can work in the volume's own space.

#include "base/math/Matrix4x4f.h"

#include <cstdint>

namespace Math
{
// The caller's record of a collision query. The volumes read only `keepEnd`: when it is set, a hit
// does not shorten the caller's segment.
class CollisionOutputParameter
{
public:
    virtual ~CollisionOutputParameter() = default;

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
