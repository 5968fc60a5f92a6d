// Reads an area's wind settings document (GFF V4.0) into a vegetation wind, then advances it: the
// reader stays inside the bytes, a refused document leaves the settings as they were, and any
// document it takes keeps the quantities and the strength in range.
#include "graphics/scene/SpeedTreeWind.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GraphicsStructures::CSpeedTreeWind wind(2);
    const float before = wind.GetMaxBendAngle();
    if (!wind.Load(data, size))
    {
        if (wind.GetMaxBendAngle() != before || wind.GetBranchMatrixCount() != 1)
            std::abort();
        return 0;
    }
    if (wind.GetBranchMatrixCount() < 1 || wind.GetBranchMatrixCount() > 7 || wind.GetLeafMatrixCount() < 1 ||
        wind.GetLeafMatrixCount() > 255 || !(wind.GetStrength() >= 0.0f && wind.GetStrength() <= 1.0f) ||
        !std::isfinite(wind.GetDirection().x) || !std::isfinite(wind.GetGustFrequency()))
        std::abort();
    const float camera[3] = {0.0f, 0.5f, 2.0f};
    for (int i = 1; i <= 3; ++i)
        wind.Advance(0.25 * i, camera, true, true);
    const Graphics::IWindInstance* instance = wind.GetInstance(1);
    if (!instance || instance->GetBranchMatrixCount() != uint32_t(wind.GetBranchMatrixCount()) ||
        instance->GetLeafMatrixCount() != uint32_t(wind.GetLeafMatrixCount()))
        std::abort();
    return 0;
}
