#include "graphics/driver/D3DGraphicsDriverManager.h"

#include <algorithm>
#include <cmath>

namespace D3DDriver
{
void D3DGraphicsDriverManager::SetGammaRamp(float brightness, float contrast, float gamma)
{
    // A gamma of 0 or less would divide by zero: such a ramp is the identity.
    const float exponent = gamma > 0.0f ? 1.0f / gamma : 1.0f;
    for (int i = 0; i < kRampSize; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(kRampSize - 1);
        float y = std::pow(x, exponent);
        y = (y - 0.5f) * (1.0f + contrast) + 0.5f + brightness;
        y = std::clamp(y, 0.0f, 1.0f);
        m_ramp[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround(y * 65535.0f));
    }
}
}
