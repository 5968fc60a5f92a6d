#include "graphics/scene/AtmosphereParameters.h"

AtmosphereParameters::AtmosphereParameters(const void* ownerObject) : owner(ownerObject)
{
    for (float(&block)[8] : blocks)
    {
        static constexpr float kScaleAndOffset[8] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 8; ++i)
            block[i] = kScaleAndOffset[i];
    }
    Reset(kSceneResetMode);
}

void AtmosphereParameters::Reset(int32_t mode)
{
    if (mode < 0 || mode > 3)
        return;
    for (float& value : colour)
        value = 0.0f;
    for (float& value : overrides)
        value = 0.0f;
    for (Math::Vector4f& value : sky)
        value = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    skyFifth = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    skyMatrix = Math::Matrix4x4f::Identity();
    for (Math::Vector4f& value : cloud)
        value = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    cloudExtra = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (Math::Vector4f& value : fog)
        value = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    waterFog[0] = waterFog[1] = 0.0f;
    changed = true;
}

void AtmosphereParameters::Compute(const void*, float factor, float, float, float)
{
    viewDistanceFactor = factor;
    changed = false;
}
