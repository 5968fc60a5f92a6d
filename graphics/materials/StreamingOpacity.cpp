/*
 * Fades one material instance through its opacity override, which has one owner at a time. A
 * fading call takes a free override and sets the blend states once, then updates the opacity; a
 * call near 1 gives the override back.
 */
#include "graphics/materials/StreamingOpacity.h"

#include "graphics/materials/MaterialObjectInstance.h"

#include <bit>
#include <cmath>

namespace Graphics
{
namespace
{
// Device states forced while a level fades: blending on, a depth bias, source and destination
// blend by alpha, depth test on and depth writes off.
constexpr uint32_t kAlphaBlendEnable = 11;
constexpr uint32_t kDepthBias = 46;
constexpr uint32_t kSourceBlend = 5;
constexpr uint32_t kDestinationBlend = 6;
constexpr uint32_t kDepthEnable = 0;
constexpr uint32_t kDepthWriteEnable = 3;
constexpr uint32_t kBlendSourceAlpha = 12;
constexpr uint32_t kBlendInverseSourceAlpha = 13;
constexpr float kFadeDepthBias = -0.00001f;
}

StreamingOpacityResult ApplyStreamingOpacity(MaterialObjectInstance& instance, float opacity, bool biased)
{
    OpacityOverride& override = instance.GetOpacityOverride();
    constexpr uint32_t owner = OpacityOverride::kOwnerAreaStreaming;
    // 0.9995 differs from 1 by 0.0005 and counts as opaque, while 0.998 fades. The negated test
    // also sends NaN into the fade branch.
    if (!(std::fabs(opacity - 1.0f) < StreamingOpaqueTolerance))
    {
        // States are added only on taking ownership, so the first fading call's `biased` lasts
        // until the release.
        if (override.GetOwner() != owner)
        {
            if (!override.IsFree())
                return StreamingOpacityResult::Skipped;
            override.Acquire(owner);
            override.AddRenderState(kAlphaBlendEnable, 1);
            override.AddRenderState(kDepthBias, biased ? std::bit_cast<uint32_t>(kFadeDepthBias) : 0u);
            override.AddRenderState(kSourceBlend, kBlendSourceAlpha);
            override.AddRenderState(kDestinationBlend, kBlendInverseSourceAlpha);
            override.AddRenderState(kDepthEnable, 1);
            override.AddRenderState(kDepthWriteEnable, 0);
        }
        override.SetOpacity(owner, opacity);
        return StreamingOpacityResult::Faded;
    }
    // Another owner's override is left untouched.
    if (override.GetOwner() == owner)
        override.Release();
    return StreamingOpacityResult::Opaque;
}
}
