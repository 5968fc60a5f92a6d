#pragma once
// The scene camera's screen operations as an exact pinhole: a point of the world projected to a
// pixel of the viewport, and the ray of the world through a pixel. The camera looks along its
// orientation's +Y axis with +Z up and +X to the right (the game camera's own frame; the renderer
// turns it into its view matrix), and its field of view is vertical, in degrees.
//
// Header only, so that the game layer above which the graphics library sits can use the same
// operations on the pose it hands to the scene camera.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"

#include <cmath>
#include <cstdint>

namespace Graphics
{
struct PinholeCamera
{
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Quaternion orientation;
    float fieldOfViewDegrees = 60.0f;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;

    // Pixels per unit of the image plane at distance 1; 0 for an empty viewport or a field of
    // view that is not between 0 and 180 degrees.
    float FocalLength() const
    {
        constexpr float DegreesToRadians = 3.14159265358979f / 180.0f;
        if (viewportWidth <= 0 || viewportHeight <= 0 || !(fieldOfViewDegrees > 0.0f && fieldOfViewDegrees < 180.0f))
            return 0.0f;
        return 0.5f * static_cast<float>(viewportHeight) / std::tan(0.5f * fieldOfViewDegrees * DegreesToRadians);
    }

    // The pixel of the point (rounded down); false when the point is not in front of the camera
    // or the camera has no image, and then the pixel is left as it was.
    bool Project(const Math::Vector3f& point, int32_t& x, int32_t& y) const
    {
        const float f = FocalLength();
        const Math::Vector3f d = point - position;
        const float depth = Math::Dot(d, orientation.GetYAxis());
        if (f <= 0.0f || !(depth > 1e-6f))
            return false;
        const float sx = static_cast<float>(viewportX) + 0.5f * static_cast<float>(viewportWidth) +
                         f * Math::Dot(d, orientation.GetXAxis()) / depth;
        const float sy = static_cast<float>(viewportY) + 0.5f * static_cast<float>(viewportHeight) -
                         f * Math::Dot(d, orientation.GetZAxis()) / depth;
        // Far off-axis points lie far outside any window; keep them in range of an int.
        constexpr float Limit = 1.0e9f;
        x = static_cast<int32_t>(std::floor(std::fmax(-Limit, std::fmin(Limit, sx))));
        y = static_cast<int32_t>(std::floor(std::fmax(-Limit, std::fmin(Limit, sy))));
        return true;
    }

    // The ray from the camera through the pixel's position (a unit direction); false when the
    // camera has no image.
    bool ScreenRay(float x, float y, Math::Vector3f& origin, Math::Vector3f& direction) const
    {
        const float f = FocalLength();
        if (f <= 0.0f)
            return false;
        const float u = (x - static_cast<float>(viewportX) - 0.5f * static_cast<float>(viewportWidth)) / f;
        const float v = -(y - static_cast<float>(viewportY) - 0.5f * static_cast<float>(viewportHeight)) / f;
        origin = position;
        direction = Math::Vector3f::Normalize(orientation.GetYAxis() + orientation.GetXAxis() * u +
                                              orientation.GetZAxis() * v);
        return true;
    }
};
}
