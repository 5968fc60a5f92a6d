#pragma once
// Math::VectorUA4f: four floats without the 16-byte alignment of Math::Vector4f, for values that
// live inside other records (a node's tint, a light map's offset and scale) and are handed around
// by address. Sixteen bytes, laid out as x, y, z, w.

#include "base/math/Vector4f.h"

namespace Math
{
struct VectorUA4f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr VectorUA4f() = default;
    constexpr VectorUA4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr explicit VectorUA4f(const Vector4f& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}

    Vector4f ToAligned() const { return {x, y, z, w}; }
    bool operator==(const VectorUA4f&) const = default;
};
static_assert(sizeof(VectorUA4f) == 16);
}
