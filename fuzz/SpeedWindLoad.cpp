// Reads a wind text through the tree kit's wind and advances it, as the tree library does with
// its built-in text.
#include "platform/speedtree/SpeedWind.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    CSpeedWind wind;
    if (!wind.Load(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)))
        return 0;
    wind.SetWindStrengthAndDirection(0.5f, 1.0f, 0.0f, 0.0f);
    wind.Advance(1.5f, true, true, 0.0f, 1.0f, 0.0f);
    float sum = 0.0f;
    for (int32_t i = 0; i < wind.GetNumWindMatrices(); ++i)
        sum += wind.GetWindMatrix(i)[0];
    for (int32_t k = 0; k < wind.GetNumLeafAngleMatrices(); ++k)
        sum += wind.GetRockAngles()[k] + wind.GetRustleAngles()[k];
    return sum != sum ? 1 : 0;
}
