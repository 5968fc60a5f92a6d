#pragma once
// The engine's four-float colour (red, green, blue, alpha), as materials and shaders take it.

namespace Math
{
struct alignas(16) Color4f
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};
}
