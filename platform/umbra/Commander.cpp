/*
 * Validates and stores the shape of an occlusion query, whose vertex and triangle lists its
 * getters expose as counts and pointers.
 */
#include "platform/umbra/Commander.h"

#include <limits>

namespace Umbra
{
bool Commander::OcclusionQuery::setShape(std::vector<float> vertices, std::vector<uint32_t> triangles)
{
    m_vertices.clear();
    m_triangles.clear();
    const size_t vertexCount = vertices.size() / 3;
    // The count getters cast to int32_t, so counts beyond that range are refused here.
    if (vertices.size() % 3 != 0 || triangles.size() % 3 != 0 ||
        vertexCount > size_t(std::numeric_limits<int32_t>::max()) ||
        triangles.size() / 3 > size_t(std::numeric_limits<int32_t>::max()))
        return false;
    for (uint32_t index : triangles)
        if (index >= vertexCount)
            return false;
    m_vertices = std::move(vertices);
    m_triangles = std::move(triangles);
    return true;
}
}
