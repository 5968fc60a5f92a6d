/*
 * Draws thousands of random points and normals from sphere, cylinder, box and mesh volumes and
 * checks them against geometric properties instead of stored results; the axis rotation is
 * compared with a formula written out here. Each sampling test reseeds the shared generator, then
 * passes the same position and normal to every Sample call as outputs. The three flags that follow
 * select, in order, a point within the volume instead of on its surface, an inverted normal, and
 * the volume's own normal. Box and mesh give a fixed +z normal when the last flag is off, while
 * sphere and cylinder still give the radial one.
 */
#include "base/math/SharedRandom.h"
#include "graphics/scene/SpawnVolume.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace GraphicsStructures;
using Math::Vector3f;
using Math::Vector4f;

constexpr int kSamples = 2000;

// Leaves w out: a position has w = 1, which would turn a radius of 2.5 into about 2.69.
float Length3(const Vector4f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Dot3(const Vector4f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// v cos a + (k x v) sin a + k (k . v)(1 - cos a), for a unit k.
Vector3f Rodrigues(const Vector3f& v, const Vector3f& k, float a)
{
    return v * std::cos(a) + Vector3f::Cross(k, v) * std::sin(a) + k * (Math::Dot(k, v) * (1.0f - std::cos(a)));
}

TEST(EmitterRotation, RotateAboutAxisIsTheRodriguesRotation)
{
    // The axes must be unit length for the formula to hold. The oblique one makes all three
    // components mix.
    const Vector3f axes[] = {{0, 0, 1}, {1, 0, 0}, Vector3f::Normalize({1, 2, -3})};
    const float angles[] = {0.0f, 0.5f, -1.25f, 3.0f};
    const Vector3f v(0.3f, -0.7f, 2.0f);
    for (const Vector3f& axis : axes)
        for (const float angle : angles)
        {
            const Vector3f got = RotateAboutAxis(v, axis, angle);
            const Vector3f want = Rodrigues(v, axis, angle);
            EXPECT_NEAR(got.x, want.x, 1e-5f);
            EXPECT_NEAR(got.y, want.y, 1e-5f);
            EXPECT_NEAR(got.z, want.z, 1e-5f);
        }
    // A quarter turn about z takes x to y: the rotation is right-handed.
    const Vector3f y = RotateAboutAxis({1, 0, 0}, {0, 0, 1}, 1.5707964f);
    // An absolute check of the direction: a turn the other way would give y = -1.
    EXPECT_NEAR(y.y, 1.0f, 1e-6f);
}

TEST(SpawnVolumes, SphereSurfaceAndWithin)
{
    SeedRandom(0);
    const SpawnVolumeSphere sphere(2.5f);
    Vector4f p;
    Vector4f n;
    for (int i = 0; i < kSamples; ++i)
    {
        sphere.Sample(p, n, false, false, false);
        ASSERT_NEAR(Length3(p), 2.5f, 1e-4f);
        ASSERT_NEAR(Length3(n), 1.0f, 1e-4f);
        // The surface point is the normal times the radius, so this also fails if the normal
        // points inwards.
        ASSERT_NEAR(p.x, n.x * 2.5f, 1e-4f);
        ASSERT_EQ(p.w, 1.0f);
        sphere.Sample(p, n, true, false, false);
        ASSERT_LE(Length3(p), 2.5f + 1e-4f);
    }
}

TEST(SpawnVolumes, CylinderAboutTheDefaultAndATiltedAxis)
{
    SeedRandom(0);
    SpawnVolumeCylinder cylinder(1.5f, 4.0f);
    Vector4f p;
    Vector4f n;
    // About z the circle starts from x: points on circles about the z axis.
    for (int i = 0; i < kSamples; ++i)
    {
        cylinder.Sample(p, n, false, false, false);
        ASSERT_NEAR(std::hypot(p.x, p.y), 1.5f, 1e-4f);
        // The height of 4 is centred on the origin, so z runs from -2 to 2.
        ASSERT_LE(std::fabs(p.z), 2.0f + 1e-5f);
        ASSERT_NEAR(n.z, 0.0f, 1e-5f);
        ASSERT_NEAR(n.x * 1.5f, p.x, 1e-4f);
    }
    const Vector3f axis = Vector3f::Normalize({1.0f, 0.0f, 1.0f});
    // The axis changes after construction, so Sample has to follow the current value. It is unit
    // length because the split into along and radial parts below relies on that.
    cylinder.axis = axis;
    float largestOffset = 0.0f;
    for (int i = 0; i < kSamples; ++i)
    {
        cylinder.Sample(p, n, i % 2 == 1, false, false);
        const float along = Dot3(p, axis);
        // Taking away the part along the axis leaves the offset from it. For p = (2, 0, 0) along
        // is 1.414 and radial is (1, 0, -1), a distance of 1.414.
        const Vector3f radial = p.XYZ() - axis * along;
        ASSERT_LE(std::fabs(along), 2.0f + 1e-4f);
        if (i % 2 == 0)
            ASSERT_NEAR(radial.Length(), 1.5f, 1e-4f);
        else
            ASSERT_LE(radial.Length(), 1.5f + 1e-4f);
        ASSERT_NEAR(Dot3(n, axis), 0.0f, 1e-5f);
        largestOffset = std::max(largestOffset, std::fabs(along));
    }
    // The bounds alone would also pass if all samples sat at mid-height, so some must come near
    // the ends.
    EXPECT_GT(largestOffset, 1.5f);
}

TEST(SpawnVolumes, BoxFacesAndNormals)
{
    SeedRandom(0);
    const SpawnVolumeBox box({-1.0f, 0.0f, 2.0f}, {1.0f, 3.0f, 2.5f});
    const float low[3] = {-1.0f, 0.0f, 2.0f};
    const float high[3] = {1.0f, 3.0f, 2.5f};
    Vector4f p;
    Vector4f n;
    int facesSeen[6] = {};
    for (int i = 0; i < kSamples; ++i)
    {
        // On the surface the face's outward normal holds even with invert.
        box.Sample(p, n, false, true, true);
        const float c[3] = {p.x, p.y, p.z};
        const float m[3] = {n.x, n.y, n.z};
        int faces = 0;
        for (int a = 0; a < 3; ++a)
        {
            ASSERT_GE(c[a], low[a]);
            ASSERT_LE(c[a], high[a]);
            if (m[a] != 0.0f)
            {
                ++faces;
                ASSERT_EQ(c[a], m[a] < 0.0f ? low[a] : high[a]);
                // Two slots per axis, minimum face first: +y counts in slot 3 and -z in slot 4.
                ++facesSeen[2 * a + (m[a] > 0.0f ? 1 : 0)];
            }
        }
        ASSERT_EQ(faces, 1);

        box.Sample(p, n, false, false, false);
        ASSERT_EQ(n, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));

        // Within with use-normals: the nearer face on the drawn axis, turned inwards by invert.
        for (const bool invert : {false, true})
        {
            box.Sample(p, n, true, invert, true);
            const float d[3] = {p.x, p.y, p.z};
            const float k[3] = {n.x, n.y, n.z};
            for (int a = 0; a < 3; ++a)
                if (k[a] != 0.0f)
                {
                    // At z = 2.1 the gaps are 0.1 and 0.4, so the minimum face is nearer and the
                    // outward normal is -1, or +1 with invert. A tie goes to the maximum face.
                    const bool nearerMinimum = d[a] - low[a] < high[a] - d[a];
                    const float outward = nearerMinimum ? -1.0f : 1.0f;
                    ASSERT_EQ(k[a], invert ? -outward : outward);
                }
            ASSERT_EQ(std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2]), 1.0f);
        }
    }
    for (const int seen : facesSeen)
        EXPECT_GT(seen, 0);
}

TEST(SpawnVolumes, MeshTrianglesAndBadData)
{
    SeedRandom(0);
    SpawnVolumeMesh mesh;
    Vector4f p;
    Vector4f n;
    const Vector4f origin(0.0f, 0.0f, 0.0f, 1.0f);
    const Vector4f up(0.0f, 0.0f, 1.0f, 0.0f);

    // No triangles, and a single vertex within (an index modulo 0 otherwise).
    mesh.Sample(p, n, false, false, true);
    EXPECT_EQ(p, origin);
    EXPECT_EQ(n, up);
    mesh.positions = {{5.0f, 5.0f, 5.0f, 1.0f}};
    mesh.normals = {{1.0f, 0.0f, 0.0f, 0.0f}};
    mesh.Sample(p, n, true, false, true);
    EXPECT_EQ(p, origin);
    EXPECT_EQ(n, up);

    // One triangle in the z = 1 plane, normals all +x: samples lie inside it.
    mesh.positions = {{0, 0, 1, 1}, {4, 0, 1, 1}, {0, 4, 1, 1}};
    mesh.normals = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    mesh.triangles = {{0, 1, 2}};
    for (int i = 0; i < kSamples; ++i)
    {
        mesh.Sample(p, n, false, i % 2 == 1, true);
        ASSERT_NEAR(p.z, 1.0f, 1e-5f);
        ASSERT_GE(p.x, -1e-5f);
        ASSERT_GE(p.y, -1e-5f);
        ASSERT_LE(p.x + p.y, 4.0f + 1e-4f);
        // The vertex normals are +x although the triangle faces along z, so this shows that the
        // normals come from the vertices and not from the plane.
        ASSERT_NEAR(n.x, i % 2 == 1 ? -1.0f : 1.0f, 1e-5f);
        mesh.Sample(p, n, false, false, false);
        ASSERT_EQ(n, up);
    }

    // Indices from model data beyond the vertices: the no-triangle sample, nothing read past the end.
    mesh.triangles = {{0, 1, 7}};
    for (int i = 0; i < 50; ++i)
    {
        mesh.Sample(p, n, false, false, true);
        ASSERT_EQ(p, origin);
        ASSERT_EQ(n, up);
    }
}
}
