#pragma once
// Where a new particle is born: the spawn volumes of emitter blueprints, sampled once per spawned
// particle, and the axis-angle rotation that spreads spawn directions. A volume is built by the
// emitter blueprint's reader and owned by the blueprint; its coordinates are in the emitter node's
// local space. Sampling only reads the volume and draws from the shared particle generator, so
// emitters on several worker threads sample the same volume at once.

#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"

#include <array>
#include <cstdint>
#include <vector>

namespace GraphicsStructures
{
// The right-handed rotation of v by `angle` radians about `axis`, the axis used as given.
Math::Vector3f RotateAboutAxis(const Math::Vector3f& v, const Math::Vector3f& axis, float angle);

class SpawnVolume
{
public:
    // The volume kinds of the blueprint's "SpawnVolumeType": "Sphere", "Cylinder", "Box", any other
    // name a mesh.
    enum Type : int32_t
    {
        kTypeSphere = 1,
        kTypeCylinder = 2,
        kTypeBox = 3,
        kTypeMesh = 4,
    };

    virtual ~SpawnVolume() = default;
    // 1 for a mesh volume, 0 otherwise.
    virtual int32_t IsMeshVolume() const { return 0; }
    // A position (w 1) and a normal (w 0). `within`: anywhere inside rather than on the surface;
    // `invert` and `useNormals` choose the normal as each volume describes.
    virtual void Sample(Math::Vector4f& position, Math::Vector4f& normal, bool within, bool invert,
                        bool useNormals) const = 0;
};

// Surface: exactly at the radius; within: up to it. The normal is the direction from the centre.
class SpawnVolumeSphere final : public SpawnVolume
{
public:
    explicit SpawnVolumeSphere(float radius) : radius(radius) {}
    void Sample(Math::Vector4f& position, Math::Vector4f& normal, bool within, bool invert,
                bool useNormals) const override;

    float radius;
};

// A cylinder of the length centred on the origin along the axis; the normal points away from the
// axis.
class SpawnVolumeCylinder final : public SpawnVolume
{
public:
    SpawnVolumeCylinder(float radius, float length) : radius(radius), length(length) {}
    SpawnVolumeCylinder(float radius, float length, const Math::Vector3f& axis)
        : radius(radius), length(length), axis(axis)
    {
    }
    void Sample(Math::Vector4f& position, Math::Vector4f& normal, bool within, bool invert,
                bool useNormals) const override;

    float radius;
    float length;
    Math::Vector3f axis{0.0f, 0.0f, 1.0f};
};

// An axis-aligned box. The normal is a face's outward normal with use-normals, else (0, 0, 1).
class SpawnVolumeBox final : public SpawnVolume
{
public:
    SpawnVolumeBox() = default;
    SpawnVolumeBox(const Math::Vector3f& minimum, const Math::Vector3f& maximum) : minimum(minimum), maximum(maximum)
    {
    }
    void Sample(Math::Vector4f& position, Math::Vector4f& normal, bool within, bool invert,
                bool useNormals) const override;

    Math::Vector3f minimum{0.0f, 0.0f, 0.0f};
    Math::Vector3f maximum{1.0f, 1.0f, 1.0f};
};

// Surface: a random point of a random triangle; within: a point between two random vertices.
// The indices come from model data: Finalise drops the triangles that name a vertex beyond the
// positions; one met before that, or a mesh with too few vertices, samples as a mesh without
// triangles (the origin, normal (0, 0, 1)).
class SpawnVolumeMesh final : public SpawnVolume
{
public:
    int32_t IsMeshVolume() const override { return 1; }
    // Once, when the emitter is finalised: the triangles that name vertices beyond the positions
    // are dropped, and with triangles and positions left every vertex gets the normalised sum of
    // its triangles' face normals ((1, 0, 0) for a vertex no triangle uses).
    void Finalise();
    void Sample(Math::Vector4f& position, Math::Vector4f& normal, bool within, bool invert,
                bool useNormals) const override;

    std::vector<Math::Vector4f> positions;
    std::vector<Math::Vector4f> normals;  // one per position, in the same order
    std::vector<std::array<uint16_t, 3>> triangles;
};
}
