#include "graphics/scene/OutlineTriangulation.h"

#include "base/math/Intersection.h"
#include "base/math/Vector3f.h"

#include <cmath>
#include <limits>

namespace GraphicsStructures
{
namespace
{
// Where the smallest x stands; the first of equal values wins.
size_t OutlineLeftmost(const std::vector<uint32_t>& list, std::span<const Math::Vector4f> points)
{
    float best = std::numeric_limits<float>::infinity();
    size_t at = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (points[list[i]].x < best)
        {
            best = points[list[i]].x;
            at = i;
        }
    return at;
}

// The leftmost outline point other than the corner's three that the corner's triangle holds, as a
// position of the list; -1 for none. The probe runs down through the triangle's z range widened by
// 10 either way, so it starts on the side a +z facing triangle's normal points to.
int64_t OutlineInsidePoint(const std::vector<uint32_t>& list, std::span<const Math::Vector4f> points, uint32_t prev,
                           uint32_t cur, uint32_t next)
{
    const Math::Vector4f triangle[3] = {points[prev], points[cur], points[next]};
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    for (const Math::Vector4f& corner : triangle)
    {
        if (corner.z < low)
            low = corner.z - 10.0f;
        if (corner.z > high)
            high = corner.z + 10.0f;
    }
    int64_t found = -1;
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const uint32_t value = list[i];
        if (value == prev || value == cur || value == next)
            continue;
        const Math::Vector4f& p = points[value];
        if (!Math::IntersectSegmentPolygon(triangle, Math::Vector3f(p.x, p.y, high), Math::Vector3f(p.x, p.y, low),
                                           nullptr, nullptr))
            continue;
        if (p.x < best)
        {
            best = p.x;
            found = static_cast<int64_t>(i);
        }
    }
    return found;
}

void AppendOutlineTriangle(std::vector<Math::Vector4f>& triangles, const Math::Vector4f& a, const Math::Vector4f& b,
                           const Math::Vector4f& c)
{
    triangles.push_back(a);
    triangles.push_back(b);
    triangles.push_back(c);
}

// The piece cut off by the diagonal to `a`: the entries after a's first position up to and
// including its next one leave the list.
std::vector<uint32_t> CutOutlinePiece(std::vector<uint32_t>& list, uint32_t a)
{
    std::vector<uint32_t> piece;
    size_t first = 0;
    while (first < list.size() && list[first] != a)
        ++first;
    size_t end = first + 1;
    while (end < list.size() && list[end] != a)
        ++end;
    if (end < list.size())
        ++end;
    piece.assign(list.begin() + static_cast<std::ptrdiff_t>(first + 1), list.begin() + static_cast<std::ptrdiff_t>(end));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(first + 1), list.begin() + static_cast<std::ptrdiff_t>(end));
    return piece;
}
}

bool TriangulateOutline(std::vector<uint32_t>& indices, std::span<const Math::Vector4f> points,
                        std::vector<Math::Vector4f>& triangles)
{
    for (uint32_t index : indices)
    {
        if (index >= points.size())
            return false;
        const Math::Vector4f& p = points[index];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    }
    const uint64_t count = indices.size();
    const uint64_t cap = count * count + count;
    uint64_t steps = 0;
    // The pieces still to do; the last is worked on, so a piece cut off is done before the rest of
    // the list it came from, as a nested call would.
    std::vector<std::vector<uint32_t>> work;
    work.push_back(std::move(indices));
    indices.clear();
    bool complete = true;
    while (!work.empty())
    {
        if (work.back().size() <= 2)
        {
            // The outermost list is the caller's: what is left of it goes back.
            if (work.size() == 1)
                indices = std::move(work.back());
            work.pop_back();
            continue;
        }
        if (++steps > cap)
        {
            complete = false;
            indices = std::move(work.front());
            break;
        }
        std::vector<uint32_t>& list = work.back();
        const size_t n = list.size();
        const size_t m = OutlineLeftmost(list, points);
        const uint32_t prev = list[(n + m - 1) % n];
        const uint32_t cur = list[m];
        const uint32_t next = list[(m + 1) % n];
        const int64_t inside = OutlineInsidePoint(list, points, prev, cur, next);
        if (inside >= 0)
        {
            const uint32_t a = list[static_cast<size_t>(inside)];
            std::vector<uint32_t> rest = list;
            rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(m + 1), a);
            std::vector<uint32_t> piece = CutOutlinePiece(rest, a);
            // A cut that leaves the list no shorter (a repeated point) would come back here for
            // ever: the corner is clipped instead.
            if (rest.size() < n)
            {
                AppendOutlineTriangle(triangles, points[a], points[cur], points[next]);
                list = std::move(rest);
                work.push_back(std::move(piece));
                continue;
            }
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(m));
        AppendOutlineTriangle(triangles, points[prev], points[cur], points[next]);
    }
    return complete;
}
}
