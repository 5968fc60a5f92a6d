#pragma once
// D3DDriver::D3DGraphicsDriverManager as the application frame uses it: the threaded driver's
// flush, the gamma ramp of the first frame and the render thread's busy state. The device, its
// resources and the command buffer come with the graphics driver itself; until then nothing is
// queued, so the render thread is never busy.

#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/DriverTables.h"

#include <cstdint>

namespace D3DDriver
{
class D3DGraphicsDriverManager final : public Ydrin::IGraphicsDriver
{
public:
    static constexpr int kRampSize = Graphics::kGammaRampSize;

    void FlushThreadedDriver() override { ++m_flushes; }
    // Builds the 256-entry ramp of the three channels from brightness, contrast and gamma, as the
    // driver's SetGamma does (Graphics::BuildGammaRamp); it is kept until a driver exists.
    void SetGammaRamp(float brightness, float contrast, float gamma) override
    {
        m_ramp = Graphics::BuildGammaRamp(brightness, contrast, gamma);
    }
    bool IsRenderThreadBusy() const override { return false; }

    const Graphics::GammaRamp& GetGammaRamp() const { return m_ramp; }
    uint32_t GetFlushCount() const { return m_flushes; }

private:
    Graphics::GammaRamp m_ramp{};
    uint32_t m_flushes = 0;
};
}
