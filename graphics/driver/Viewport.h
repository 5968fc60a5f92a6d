#pragma once
// Graphics::IViewport: a viewport of the driver, created by CreateViewport and destroyed by
// DestroyViewport.

#include <cstdint>

namespace Graphics
{
// A viewport: position and size in pixels and the depth range; applied to the device at once.
class IViewport
{
public:
    virtual ~IViewport() = default;
    virtual void Set(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ) = 0;
    virtual void Apply() = 0;
    virtual uint32_t GetX() = 0;
    virtual uint32_t GetY() = 0;
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual float GetMinZ() = 0;
    virtual float GetMaxZ() = 0;
};
}
