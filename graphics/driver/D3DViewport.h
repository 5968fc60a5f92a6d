#pragma once
// D3DDriver::D3DViewport: six plain values (position, size, depth range), zero until set. Apply
// sets them on the device of the Direct3D driver that made the viewport, at once, past the state
// cache and the command buffer.

#include "graphics/driver/Token.h"
#include "graphics/driver/Viewport.h"

namespace D3DDriver
{
class D3DGraphicsDriver;

class D3DViewport final : public Graphics::IViewport, public General::Token
{
public:
    explicit D3DViewport(D3DGraphicsDriver& driver) : m_driver(driver) {}

    void Set(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ) override;
    void Apply() override;
    uint32_t GetX() override { return m_x; }
    uint32_t GetY() override { return m_y; }
    uint32_t GetWidth() override { return m_width; }
    uint32_t GetHeight() override { return m_height; }
    float GetMinZ() override { return m_minZ; }
    float GetMaxZ() override { return m_maxZ; }

private:
    D3DGraphicsDriver& m_driver;
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    float m_minZ = 0.0f;
    float m_maxZ = 0.0f;
};
}
