/*
 * Picks random positions, each with a normal, on or inside a sphere, cylinder, box or mesh. Each
 * Sample takes its numbers from the shared random functions, so adding, dropping or reordering a
 * draw changes what later samples get. The mesh needs Finalise after its positions and triangles
 * are filled, because its surface samples blend the vertex normals built there; the other shapes
 * sample straight from their fields.
 */
#include "graphics/scene/SpawnVolume.h"

#include "base/math/MathConstants.h"
#include "base/math/Quaternion.h"
#include "base/math/SharedRandom.h"

#include <cmath>

namespace GraphicsStructures
{
namespace
{
const Math::Vector4f kUp{0.0f, 0.0f, 1.0f, 0.0f};

// A w of 1 lets a matrix's translation move a position; the 0 in Direction keeps a normal
// unaffected by it.
Math::Vector4f Point(const Math::Vector3f& v)
{
    return {v, 1.0f};
}

Math::Vector4f Direction(const Math::Vector3f& v)
{
    return {v, 0.0f};
}
}

// Multiplies v by the axis-angle rotation matrix, with the angle in radians. The axis must have
// unit length, or the result is distorted. Turning (1, 0, 0) about (0, 0, 1) by half of pi gives c
// = 0, s = 1, t = 1 and so (0, 1, 0).
Math::Vector3f RotateAboutAxis(const Math::Vector3f& v, const Math::Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    return {(t * x * x + c) * v.x + (t * x * y - s * z) * v.y + (t * x * z + s * y) * v.z,
            (t * x * y + s * z) * v.x + (t * y * y + c) * v.y + (t * y * z - s * x) * v.z,
            (t * x * z - s * y) * v.x + (t * y * z + s * x) * v.y + (t * z * z + c) * v.z};
}

void SpawnVolumeSphere::Sample(Math::Vector4f& position, Math::Vector4f& normal, bool within, bool /*invert*/,
                               bool /*useNormals*/) const
{
    float distance = radius;
    // The distance is spread evenly along the radius, not by volume, so samples crowd towards the
    // centre.
    if (within)
        distance = radius * RandomUnit();
    const float yaw = RandomUnit() * 360.0f;
    const float pitch = RandomUnit() * 180.0f;
    const Math::Quaternion orientation = Math::QuaternionFromEulerDegrees(yaw, pitch, 0.0f);
    const Math::Vector3f direction =
        Math::Vector3f::Normalize(Math::QuaternionRotate(orientation, Math::Vector3f(0.0f, 0.0f, 1.0f)));
    position = Point(direction * distance);
    // The normal comes from the direction alone, so it stays valid when the distance is 0.
    normal = Direction(direction);
}

void SpawnVolumeCylinder::Sample(Math::Vector4f& position, Math::Vector4f& normal, bool within, bool /*invert*/,
                                 bool /*useNormals*/) const
{
    // The offset runs half the length each way from the centre. Samples that are not within lie on
    // the curved side, never on end caps.
    const float offset = RandomSigned() * length * 0.5f;
    float distance = radius;
    if (within)
        distance = radius * RandomUnit();
    const float angle = RandomUnit() * 2.0f * Math::Pi;
    // For the default axis the cross product is zero and normalises to (1, 0, 0): the circle then
    // starts there. The rotation takes the axis at unit length so that a long axis still turns the
    // start vector about itself rather than shearing it.
    const Math::Vector3f start = Math::Vector3f::Normalize(Math::Vector3f::Cross(Math::Vector3f(0.0f, 0.0f, 1.0f), axis));
    const Math::Quaternion turn = Math::Quaternion::FromAxisAngle(Math::Vector3f::Normalize(axis), angle);
    const Math::Vector3f radial = Math::Vector3f::Normalize(Math::QuaternionRotate(turn, start));
    // The axis is used unnormalised here, so its length scales the offset: axis (0, 0, 2) with
    // length 4 spans -4 to 4 along z.
    position = Point(axis * offset + radial * distance);
    normal = Direction(radial);
}

void SpawnVolumeBox::Sample(Math::Vector4f& position, Math::Vector4f& normal, bool within, bool invert,
                            bool useNormals) const
{
    float p[3];
    const float low[3] = {minimum.x, minimum.y, minimum.z};
    const float high[3] = {maximum.x, maximum.y, maximum.z};
    for (int i = 0; i < 3; ++i)
        p[i] = low[i] + RandomUnit() * (high[i] - low[i]);

    // The face draw is taken even for a sample within, so a volume's sequence of draws does not
    // depend on the flag.
    const int32_t face = RandomInt(6);
    float faceNormal[3] = {0.0f, 0.0f, 0.0f};
    if (!within)
    {
        // Faces pair up by axis, odd ones on the maximum side: face 5 gives axis 2 and normal (0,
        // 0, 1), face 2 gives axis 1 and (0, -1, 0). Each face is equally likely whatever its
        // area.
        const int axis = face / 2;
        const bool onMaximum = (face & 1) != 0;
        p[axis] = onMaximum ? high[axis] : low[axis];
        faceNormal[axis] = onMaximum ? 1.0f : -1.0f;
    }
    // Drawn before the early return, so the flags do not change how many draws a box sample makes.
    const int32_t e = RandomRaw();

    position = Math::Vector4f(p[0], p[1], p[2], 1.0f);
    if (!useNormals)
    {
        normal = kUp;
        return;
    }
    if (within)
    {
        const int axis = e % 3;
        // The normal points to the nearer face along the chosen axis: from 0 to 10, a point at 3
        // gives -1, and the exact middle gives +1.
        const bool nearerMinimum = (p[axis] - low[axis]) < (high[axis] - p[axis]);
        faceNormal[axis] = nearerMinimum ? -1.0f : 1.0f;
        if (invert)
            faceNormal[axis] = -faceNormal[axis];
    }
    normal = Math::Vector4f(faceNormal[0], faceNormal[1], faceNormal[2], 0.0f);
}

void SpawnVolumeMesh::Finalise()
{
    const size_t n = positions.size();
    // Dropping triangles with an index out of range lets the loop below read positions unchecked.
    std::erase_if(triangles, [n](const std::array<uint16_t, 3>& t) { return t[0] >= n || t[1] >= n || t[2] >= n; });
    if (triangles.empty() || positions.empty())
        return;
    std::vector<Math::Vector3f> sums(n);
    for (const std::array<uint16_t, 3>& t : triangles)
    {
        const Math::Vector3f a = positions[t[0]].XYZ();
        const Math::Vector3f b = positions[t[1]].XYZ();
        const Math::Vector3f c = positions[t[2]].XYZ();
        // Corners running counter-clockwise, seen from the front, give a normal towards the
        // viewer: (0,0,0), (1,0,0), (0,1,0) yields (0, 0, 1). Normalising makes each triangle
        // count equally at its vertices, whatever its size.
        const Math::Vector3f face = Math::Vector3f::Normalize(Math::Vector3f::Cross(c - b, a - b));
        for (const uint16_t index : t)
            sums[index] += face;
    }
    normals.resize(n);
    for (size_t i = 0; i < n; ++i)
        normals[i] = Direction(Math::Vector3f::Normalize(sums[i]));
}

void SpawnVolumeMesh::Sample(Math::Vector4f& position, Math::Vector4f& normal, bool within, bool invert,
                             bool useNormals) const
{
    const auto sampleNothing = [&] {
        position = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
        normal = kUp;
    };
    const size_t n = positions.size();
    if (within)
    {
        // Two vertices at least: with one, the index would be taken modulo 0.
        if (n < 2)
            return sampleNothing();
        const int32_t count = static_cast<int32_t>(n - 1);
        const int32_t i1 = RandomRaw() % count;
        const int32_t i2 = RandomRaw() % count;
        const float t = RandomUnit();
        const Math::Vector3f a = positions[i1].XYZ();
        const Math::Vector3f b = positions[i2].XYZ();
        // The point lies on the line between two random vertices; t = 0.25 takes a quarter of a
        // and three quarters of b. Both draws may pick the same vertex, which is then the position
        // itself.
        position = Point(b * (1.0f - t) + a * t);
        if (!useNormals)
            normal = kUp;
        else
        {
            const Math::Vector3f d = Math::Vector3f::Normalize(b - a);
            normal = Direction(invert ? -d : d);
        }
        return;
    }
    if (triangles.empty())
        return sampleNothing();

    const std::array<uint16_t, 3>& triangle = triangles[RandomInt(static_cast<int32_t>(triangles.size()))];
    float w[3] = {RandomUnit(), RandomUnit(), RandomUnit()};
    const float sum = w[0] + w[1] + w[2];
    // Dividing by the sum makes the weights add up to 1, which keeps the point inside the
    // triangle: 0.8, 0.8, 0.4 become 0.4, 0.4, 0.2. Three zero draws fall back to the centroid.
    for (float& weight : w)
        weight = sum > 0.0f ? weight / sum : 1.0f / 3.0f;
    // Checked again because the arrays may have changed since Finalise, or it may not have run.
    for (const uint16_t index : triangle)
        if (index >= n)
            return sampleNothing();

    Math::Vector3f p;
    for (int k = 0; k < 3; ++k)
        p += positions[triangle[k]].XYZ() * w[k];
    position = Point(p);
    if (!useNormals)
    {
        normal = kUp;
        return;
    }
    Math::Vector3f m;
    for (int k = 0; k < 3; ++k)
        if (triangle[k] < normals.size())
            m += normals[triangle[k]].XYZ() * w[k];
    // The blend is not normalised again, so it is shorter than 1 where the vertex normals differ.
    normal = Direction(invert ? -m : m);
}
}
