#pragma once
// Conversions between the engine's math types and Eigen, the independent oracle of these tests,
// and a fixed-seed source of random rotations and vectors.

#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"

#include <Eigen/Geometry>

#include <random>

namespace MathOracle
{
inline Eigen::Quaternionf ToEigen(const Math::Quaternion& q)
{
    return Eigen::Quaternionf(q.w, q.x, q.y, q.z);
}

inline Eigen::Vector3f ToEigen(const Math::Vector3f& v)
{
    return {v.x, v.y, v.z};
}

inline Eigen::Matrix4f ToEigen(const Math::Matrix4x4f& m)
{
    Eigen::Matrix4f e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            e(r, c) = m(r, c);
    return e;
}

inline Math::Matrix4x4f FromEigen(const Eigen::Matrix4f& e)
{
    Math::Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = e(r, c);
    return m;
}

class Random
{
public:
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    Math::Vector3f Vector(float extent)
    {
        return {Uniform(-extent, extent), Uniform(-extent, extent), Uniform(-extent, extent)};
    }
    Math::Quaternion UnitQuaternion()
    {
        // Drawn from our own engine, not Eigen's rand()-based one, so every run has the same cases.
        Eigen::Vector4f v(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        v.normalize();
        return {v.x(), v.y(), v.z(), v.w()};
    }

private:
    std::mt19937 engine{20240611u};
};
}
