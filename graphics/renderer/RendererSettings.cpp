#include "graphics/renderer/RendererSettings.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/YdrinUmbraServices.h"

#include <atomic>

namespace Renderer
{
namespace
{
// Read by technique selection on whatever thread loads materials.
std::atomic<int32_t> g_detailLevel{kDefaultDetailLevel};
std::atomic<bool> g_materialOption{true};
std::atomic<bool> g_colourDepthPass{false};
std::atomic<float> g_nearDetailDistance{60.0f};
std::atomic<float> g_detailDistances[kDetailDistanceCount] = {2000.0f, 80.0f, 30.0f, 1.0f};

struct DetailDistances
{
    float values[kDetailDistanceCount];
};

const DetailDistances& DetailDistancesOf(int32_t level)
{
    static constexpr DetailDistances kTables[] = {
        {{100.0f, 25.0f, 5.0f, 0.5f}},
        {{1000.0f, 40.0f, 15.0f, 1.0f}},
        {{1000.0f, 60.0f, 30.0f, 1.2f}},
        {{1000.0f, 80.0f, 30.0f, 1.5f}},
    };
    return kTables[level >= 0 && level <= 3 ? level : kDefaultDetailLevel];
}

float NearDetailDistanceOf(int32_t level)
{
    switch (level)
    {
    case 0:
        return 30.0f;
    case 1:
        return 35.0f;
    case 3:
        return 60.0f;
    default:
        return 50.0f;
    }
}
}

void SetGraphicsDetailLevel(int32_t level)
{
    Ydrin::GetGraphics().WaitForRenderCommands();
    if (level < 0 || level > 3)
        level = kDefaultDetailLevel;
    g_detailLevel.store(level, std::memory_order_relaxed);
    g_nearDetailDistance.store(NearDetailDistanceOf(level), std::memory_order_relaxed);
    const DetailDistances& distances = DetailDistancesOf(level);
    for (int32_t i = 0; i < kDetailDistanceCount; ++i)
        g_detailDistances[i].store(distances.values[i], std::memory_order_relaxed);
    const float bias = level == 0 ? 0.2f : 0.0f;
    GetRenderContext().ambientBias = {bias, bias, bias, 1.0f};
}

int32_t GetGraphicsDetailLevel()
{
    return g_detailLevel.load(std::memory_order_relaxed);
}

float GetNearDetailDistance()
{
    return g_nearDetailDistance.load(std::memory_order_relaxed);
}

float GetDetailDistance(int32_t index)
{
    if (index < 0 || index >= kDetailDistanceCount)
        return 0.0f;
    return g_detailDistances[index].load(std::memory_order_relaxed);
}

bool IsRenderingEnabled()
{
    return Ydrin::GetGraphics().IsRenderingEnabled();
}

void SetMaterialOption(bool on)
{
    g_materialOption.store(on, std::memory_order_relaxed);
}

bool GetMaterialOption()
{
    return g_materialOption.load(std::memory_order_relaxed);
}

void SetSimplePixelShader(bool on)
{
    Graphics::MaterialShaderManager::SetSimplePixelShader(on);
}

bool IsSimplePixelShader()
{
    return Graphics::MaterialShaderManager::IsSimplePixelShader();
}

void SetColourDepthPass(bool on)
{
    // The depth pre-pass states only change with the switch, and only while the pre-pass can run:
    // the occlusion services set them from the switch when they start.
    if (g_colourDepthPass.exchange(on, std::memory_order_relaxed) != on && IsOcclusionInitialised())
        ApplyColourDepthPassStates(on);
}

bool IsColourDepthPass()
{
    return g_colourDepthPass.load(std::memory_order_relaxed);
}
}
