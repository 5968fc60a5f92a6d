// TriangulateOutline of random star-shaped outlines (simple polygons: random radii at sorted random
// angles, counter-clockwise) of 200 and 1,000 points, beside plain ear clipping over a linked ring
// with the same point-in-triangle test (the segment test through each candidate triangle), which
// walks the ring and clips the first ear it meets, in the same run.
#include "base/math/Intersection.h"
#include "base/math/Vector3f.h"
#include "bench/FigureReporter.h"
#include "graphics/scene/OutlineTriangulation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace
{
std::vector<Math::Vector4f> StarOutline(int count)
{
    // Seeded with the count, so both benchmarks get the same outline for the same size, in every
    // pass and every run of the program.
    std::mt19937 random(static_cast<uint32_t>(count));
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::uniform_real_distribution<float> radius(5.0f, 10.0f);
    std::vector<float> angles(static_cast<size_t>(count));
    for (float& a : angles)
        a = angle(random);
    // The order of the angles is what keeps the outline simple and counter-clockwise; unsorted
    // points would make edges that cross.
    std::sort(angles.begin(), angles.end());
    std::vector<Math::Vector4f> points;
    for (float a : angles)
    {
        const float r = radius(random);
        points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0f, 1.0f);
    }
    return points;
}

bool PlainInside(const Math::Vector4f& a, const Math::Vector4f& b, const Math::Vector4f& c, const Math::Vector4f& p)
{
    // The triangle lies in the plane z = 0, and a vertical segment from z = 10 to z = -10 through
    // p meets that plane exactly at p. It hits the triangle just when p is inside: for corners
    // (0,0), (4,0), (0,4), the point (1,1) hits and (3,3) misses.
    const Math::Vector4f triangle[3] = {a, b, c};
    return Math::IntersectSegmentPolygon(triangle, Math::Vector3f(p.x, p.y, 10.0f), Math::Vector3f(p.x, p.y, -10.0f),
                                         nullptr, nullptr);
}

// Ear clipping over a ring of next and previous links: a convex corner with no other ring point
// inside its triangle is an ear.
size_t PlainEarClipping(const std::vector<Math::Vector4f>& points, std::vector<Math::Vector4f>& triangles)
{
    // Triangles are appended and the return value counts the whole vector, so the caller must pass
    // it empty.
    const size_t n = points.size();
    std::vector<size_t> next(n), prev(n);
    for (size_t i = 0; i < n; ++i)
    {
        next[i] = (i + 1) % n;
        // n is added before 1 is taken away because the indices are unsigned: with n = 5, point 0
        // gets (0 + 4) % 5 = 4.
        prev[i] = (i + n - 1) % n;
    }
    size_t left = n;
    size_t at = 0;
    size_t misses = 0;
    // A clip resets misses, so the loop gives up only after more failures in a row than there are
    // points left. The result then falls short of n - 2 triangles, which the caller reports.
    while (left > 2 && misses <= left)
    {
        const size_t a = prev[at], c = next[at];
        const Math::Vector4f &pa = points[a], &pb = points[at], &pc = points[c];
        // The z part of the cross product of the two edges, positive for a left turn. (0,0),
        // (1,0), (1,1) gives 1 * 1 - 0 * 0 = 1, a convex corner; points in a straight line give 0
        // and are no ear.
        const float turn = (pb.x - pa.x) * (pc.y - pb.y) - (pb.y - pa.y) * (pc.x - pb.x);
        bool ear = turn > 0.0f;
        // Runs from the point after c round to a, so the three corners are never tested against
        // their own triangle. With three points left, next[c] is a and nothing is tested.
        for (size_t k = next[c]; ear && k != a; k = next[k])
            ear = !PlainInside(pa, pb, pc, points[k]);
        if (!ear)
        {
            at = c;
            ++misses;
            continue;
        }
        triangles.push_back(pa);
        triangles.push_back(pb);
        triangles.push_back(pc);
        // Unlinks the clipped point. Its own links stay as they were, but no remaining point leads
        // to it.
        next[a] = c;
        prev[c] = a;
        --left;
        misses = 0;
        at = c;
    }
    return triangles.size() / 3;
}

void BM_TriangulateOutline(benchmark::State& state)
{
    const std::vector<Math::Vector4f> points = StarOutline(static_cast<int>(state.range(0)));
    std::vector<uint32_t> indices;
    std::vector<Math::Vector4f> triangles;
    for (auto _ : state)
    {
        // The index list is filled again in each pass, so every call starts from the full outline
        // whatever the last one left in it.
        indices.resize(points.size());
        std::iota(indices.begin(), indices.end(), 0u);
        triangles.clear();
        GraphicsStructures::TriangulateOutline(indices, points, triangles);
        // A simple polygon of n points splits into n - 2 triangles of three corners: 200 points
        // give 198 triangles and 594 vertices.
        if (triangles.size() != (points.size() - 2) * 3)
        {
            state.SkipWithError("not n - 2 triangles");
            return;
        }
        benchmark::DoNotOptimize(triangles.data());
    }
}

void BM_PlainEarClipping(benchmark::State& state)
{
    const std::vector<Math::Vector4f> points = StarOutline(static_cast<int>(state.range(0)));
    std::vector<Math::Vector4f> triangles;
    for (auto _ : state)
    {
        triangles.clear();
        if (PlainEarClipping(points, triangles) != points.size() - 2)
        {
            state.SkipWithError("not n - 2 triangles");
            return;
        }
        benchmark::DoNotOptimize(triangles.data());
    }
}
}

BENCHMARK(BM_TriangulateOutline)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainEarClipping)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The suffix is the Arg value, which the benchmark library adds to the name, so a changed size
    // must be changed here as well.
    BenchSupport::PairReporter reporter({{"BM_TriangulateOutline/200", "BM_PlainEarClipping/200"},
                                         {"BM_TriangulateOutline/1000", "BM_PlainEarClipping/1000"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
