/*
 * Builds a table of unit vectors by repeatedly splitting the faces of an icosahedron, then picks
 * entries from it at random. Build seeds the table with the twelve corners and runs Subdivide over
 * a triangle index list once per level; Subdivide gets its midpoints through AddUnique, which
 * keeps an edge shared by two triangles from storing its midpoint twice. The triangles are
 * discarded at the end and the points stay.
 */
#include "base/math/SphereDirections.h"

#include "base/log/Log.h"
#include "base/math/CrtRandom.h"

#include <array>
#include <atomic>
#include <cmath>

namespace YDBase
{
namespace
{
// Largest difference per axis at which two points count as one. It has to stay far below the point
// spacing, which is still about 0.03 at the deepest level.
constexpr float Tolerance = 0.000001f;

// Shared by all tables, so picks from one table advance the sequence of the others.
std::atomic<uint32_t> g_pickState{0};

// The order matters: IcosahedronFaces refers to these corners by position. The raw corners have
// length of about 1.902, hence the normalisation.
const std::array<Math::Vector3f, 12>& IcosahedronVertices()
{
    static const std::array<Math::Vector3f, 12> vertices = [] {
        const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;
        const std::array<Math::Vector3f, 12> raw = {{
            {0.0f, 1.0f, phi}, {0.0f, 1.0f, -phi}, {0.0f, -1.0f, phi}, {0.0f, -1.0f, -phi},
            {1.0f, phi, 0.0f}, {1.0f, -phi, 0.0f}, {-1.0f, phi, 0.0f}, {-1.0f, -phi, 0.0f},
            {phi, 0.0f, 1.0f}, {phi, 0.0f, -1.0f}, {-phi, 0.0f, 1.0f}, {-phi, 0.0f, -1.0f},
        }};
        std::array<Math::Vector3f, 12> unit;
        for (size_t i = 0; i < raw.size(); ++i)
            unit[i] = Math::Vector3f::Normalize(raw[i]);
        return unit;
    }();
    return vertices;
}

constexpr int IcosahedronFaces[20][3] = {
    {1, 4, 6}, {0, 6, 4}, {0, 2, 10}, {0, 8, 2}, {1, 3, 9}, {1, 11, 3}, {2, 5, 7},  {3, 7, 5},  {6, 10, 11}, {7, 11, 10},
    {4, 9, 8}, {5, 8, 9}, {0, 10, 6}, {0, 4, 8}, {1, 6, 11}, {1, 9, 4}, {3, 11, 7}, {3, 5, 9}, {2, 7, 10}, {2, 8, 5},
};
}

bool SphereDirections::Build(int subdivisions)
{
    points.clear();
    if (subdivisions < 0 || subdivisions > MaxSubdivisions)
    {
        QM_LOG(Error, u"Sphere directions: %d subdivisions out of range", subdivisions);
        return false;
    }
    // Splitting gives 20 x 4^n faces and 30 x 4^n edges, so Euler's formula leaves 10 x 4^n + 2
    // points; for n = 2 that is 10 x 16 + 2 = 162.
    points.reserve(10 * (size_t{1} << (2 * subdivisions)) + 2);
    // Stored directly and in order, so the corner numbers in the face table are also valid indices
    // into points.
    for (const Math::Vector3f& v : IcosahedronVertices())
        points.emplace_back(v, 0.0f);

    std::vector<int> triangles;
    for (const auto& face : IcosahedronFaces)
        triangles.insert(triangles.end(), face, face + 3);
    for (int level = 0; level < subdivisions; ++level)
    {
        std::vector<int> finer;
        finer.reserve(triangles.size() * 4);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            Subdivide(triangles[t], triangles[t + 1], triangles[t + 2], finer);
        triangles.swap(finer);
    }
    return true;
}

int SphereDirections::AddUnique(const Math::Vector3f& point)
{
    const Math::Vector3f unit = Math::Vector3f::Normalize(point);
    // At level 1 the 20 faces ask for 60 midpoints, but each edge belongs to two faces, so 30 are
    // appended and the table grows from 12 to 42.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Math::Vector4f& p = points[i];
        if (std::fabs(p.x - unit.x) < Tolerance && std::fabs(p.y - unit.y) < Tolerance &&
            std::fabs(p.z - unit.z) < Tolerance)
            return static_cast<int>(i);
    }
    points.emplace_back(unit, 0.0f);
    return static_cast<int>(points.size() - 1);
}

void SphereDirections::Subdivide(int i0, int i1, int i2, std::vector<int>& triangles)
{
    // Copies: AddUnique may grow the table under a reference.
    const Math::Vector3f p0 = points[static_cast<size_t>(i0)].XYZ();
    const Math::Vector3f p1 = points[static_cast<size_t>(i1)].XYZ();
    const Math::Vector3f p2 = points[static_cast<size_t>(i2)].XYZ();
    const int m01 = AddUnique(p0 * 0.5f + p1 * 0.5f);
    const int m20 = AddUnique(p2 * 0.5f + p0 * 0.5f);
    const int m12 = AddUnique(p1 * 0.5f + p2 * 0.5f);
    // Three corner triangles and the middle one, each listed in the same winding as the parent.
    triangles.insert(triangles.end(), {i0, m01, m20, m01, i1, m12, m01, m12, m20, m20, m12, i2});
}

const Math::Vector4f* SphereDirections::PickRandom() const
{
    if (points.empty())
        return nullptr;
    // Stepped atomically so that picks from several threads each get their own draw.
    uint32_t state = g_pickState.load(std::memory_order_relaxed);
    uint32_t next;
    do
    {
        // Restarts from the state last seen, which a failed exchange has refreshed. After the
        // loop, next is the state this call installed.
        next = state;
        CrtRandom::Step(next);
    } while (!g_pickState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    // Takes the draw from bits 16 to 30 of the new state. With 12 points, a first draw of 38 picks
    // index 2. The pointer lasts until Build or AddUnique changes the table.
    return &points[static_cast<size_t>((next >> 16) & 0x7FFFu) % points.size()];
}

const Math::Vector4f* SphereDirections::PickRandom(uint32_t& state) const
{
    if (points.empty())
        return nullptr;
    // The caller's state is advanced without synchronisation, so threads must not share it
    // unguarded.
    const int draw = CrtRandom::Step(state);
    return &points[static_cast<size_t>(draw) % points.size()];
}
}
