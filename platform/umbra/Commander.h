#pragma once
// The occlusion library's commander interface, first part: the shape of a hardware occlusion query
// as the library hands it to the renderer that draws it. The rest of the library (cells, cameras,
// the resolve and the commander's commands) comes with the renderer core.

#include <cstdint>
#include <vector>

namespace Umbra
{
class Commander
{
public:
    // A test shape whose drawn pixels the graphics card counts: vertices as three floats each,
    // triangles as three 32-bit vertex indices each, with the index of the hardware query it runs
    // in and whether the library waits for its answer.
    class OcclusionQuery
    {
    public:
        OcclusionQuery() = default;
        OcclusionQuery(int32_t index, bool waitForResult) : m_index(index), m_wait(waitForResult) {}

        // Takes the shape when every index names one of its vertices and both lists hold whole
        // entries; false, with the shape left empty, otherwise.
        bool setShape(std::vector<float> vertices, std::vector<uint32_t> triangles);

        int32_t getVertexCount() const { return static_cast<int32_t>(m_vertices.size() / 3); }
        const float* getVertices() const { return m_vertices.data(); }
        int32_t getTriangleCount() const { return static_cast<int32_t>(m_triangles.size() / 3); }
        const uint32_t* getTriangles() const { return m_triangles.data(); }

        int32_t getIndex() const { return m_index; }
        bool getWaitForResult() const { return m_wait; }

    private:
        std::vector<float> m_vertices;
        std::vector<uint32_t> m_triangles;
        int32_t m_index = 0;
        bool m_wait = false;
    };
};
}
