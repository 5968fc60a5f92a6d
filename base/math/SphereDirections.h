#pragma once
// A table of unit directions spread evenly over the sphere, made by subdividing an icosahedron,
// with random picks from it (particle offsets). The picks use the runtime generator's step on one
// process-wide state that is never seeded, so every run picks the same sequence.

#include "base/math/Vector4f.h"

#include <cstdint>
#include <vector>

namespace YDBase
{
class SphereDirections
{
public:
    // Deeper tables have no use and their uniqueness search grows with the square of the count.
    static constexpr int MaxSubdivisions = 5;

    // Fills the table from the icosahedron subdivided `subdivisions` times: 10 x 4^n + 2 points
    // (12, 42, 162, 642, ...). False, with an empty table, for a level below 0 or above the maximum.
    bool Build(int subdivisions);

    // The index of the normalised point, appended unless a stored point lies within 0.000001 of
    // it on every axis. A point too short to normalise stands for (1, 0, 0).
    int AddUnique(const Math::Vector3f& point);

    // Splits the triangle (i0, i1, i2) into four at its edge midpoints, appending their index
    // triples to `triangles`.
    void Subdivide(int i0, int i1, int i2, std::vector<int>& triangles);

    // A point of the table chosen by the process-wide picking state; null when the table is empty,
    // and then the state does not move.
    const Math::Vector4f* PickRandom() const;
    // The same with a picking state of the caller's own.
    const Math::Vector4f* PickRandom(uint32_t& state) const;

    int GetCount() const { return static_cast<int>(points.size()); }
    const Math::Vector4f& GetPoint(int index) const { return points[static_cast<size_t>(index)]; }

private:
    // x, y, z of each direction in a 16-byte slot.
    std::vector<Math::Vector4f> points;
};
}
