#pragma once
// What Graphics::GraphicsDriver::LoadXMesh reads out of a ".x" mesh: the vertex elements by usage
// as four-float vectors (missing components as in (0, 0, 0, 1)), one texture-coordinate list per
// TEXCOORD element of the vertex, and the triangle list's indices.

#include <array>
#include <cstdint>
#include <vector>

namespace Graphics
{
using XMeshVector = std::array<float, 4>;

struct XMeshLists
{
    std::vector<XMeshVector> positions;
    std::vector<XMeshVector> normals;
    std::vector<XMeshVector> tangents;
    std::vector<XMeshVector> binormals;
    std::vector<std::vector<XMeshVector>> textureCoordinates;
    std::vector<uint32_t> indices;
};
}
