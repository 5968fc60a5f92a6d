#include "graphics/renderer/EffectViewport.h"

namespace Renderer
{
namespace
{
EffectViewport g_effectViewport;
}

// Until the frame-buffer effects own a main render target there is nothing to scale against and
// nobody to notify: the offset is kept and the scales stay 1.0.
void SetEffectViewport(uint32_t x, uint32_t y, uint32_t /*width*/, uint32_t /*height*/, bool force)
{
    if (!force && g_effectViewport.x == x && g_effectViewport.y == y)
        return;
    g_effectViewport.x = x;
    g_effectViewport.y = y;
}

const EffectViewport& GetEffectViewport()
{
    return g_effectViewport;
}
}
