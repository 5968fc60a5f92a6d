#pragma once
// The small value types of the occlusion library. Matrices are rows of four floats used with row
// vectors (a point times the matrix), translation in the fourth row: the transpose of the
// engine's own matrices.

#include <cstdint>
#include <cstring>

namespace Umbra
{
struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct Matrix4x4
{
    float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

    Matrix4x4() = default;
    // Sixteen floats, row by row.
    explicit Matrix4x4(const float* values) { std::memcpy(m, values, sizeof m); }
    bool operator==(const Matrix4x4& other) const { return std::memcmp(m, other.m, sizeof m) == 0; }
};

// The view volume in camera space (x right, y up, z forward): the sides at the near distance for
// a perspective frustum, the box itself for an orthographic one.
struct Frustum
{
    enum Type : int32_t
    {
        PERSPECTIVE = 0,
        ORTHOGRAPHIC = 1,
    };

    float left = -1.0f;
    float right = 1.0f;
    float top = 1.0f;
    float bottom = -1.0f;
    float zNear = 1.0f;
    float zFar = 1000.0f;
    Type type = PERSPECTIVE;
};

struct Line3D
{
    Vector3 from;
    Vector3 to;
    Vector4 colour;
};
}
