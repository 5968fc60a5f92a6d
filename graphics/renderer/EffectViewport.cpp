#include "graphics/renderer/EffectViewport.h"

#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"

namespace Renderer
{
namespace
{
EffectViewport g_effectViewport;

void Notify(FrameBufferEffectList* list)
{
    if (!list)
        return;
    for (FrameBufferEffect* effect : list->effects)
        effect->NotifyViewportChanged();
}
}

// Scales are the viewport's share of the main render target (1.0 while there is none), so that
// effects drawing into targets of another size cover the same part of the picture.
void SetEffectViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, bool force)
{
    uint32_t mainWidth = 0;
    uint32_t mainHeight = 0;
    GetMainTargetSize(mainWidth, mainHeight);
    const float scaleX = mainWidth ? static_cast<float>(width) / static_cast<float>(mainWidth) : 1.0f;
    const float scaleY = mainHeight ? static_cast<float>(height) / static_cast<float>(mainHeight) : 1.0f;
    if (!force && g_effectViewport.x == x && g_effectViewport.y == y && g_effectViewport.scaleX == scaleX &&
        g_effectViewport.scaleY == scaleY)
        return;
    g_effectViewport.x = x;
    g_effectViewport.y = y;
    g_effectViewport.scaleX = scaleX;
    g_effectViewport.scaleY = scaleY;
    Notify(&GetLibraryEffects());
    Notify(&GetTransientEffects());
    Notify(GetAreaEffects());
}

const EffectViewport& GetEffectViewport()
{
    return g_effectViewport;
}
}
