#pragma once
// The main viewport as the frame-buffer effects see it: the offset of the camera's viewport in the
// main render target and its size as a fraction of that target (1.0 each until a viewport is
// first set, and while there is no main target). The camera code sets it each time it applies a
// viewport; effects that bind targets "viewport stored" and the engine value "FBViewportRatios"
// read it. Render thread only.

#include <cstdint>

namespace Renderer
{
struct EffectViewport
{
    uint32_t x = 0;
    uint32_t y = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// Nothing changes when offset and scales are the same as stored and `force` is false.
void SetEffectViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, bool force);
const EffectViewport& GetEffectViewport();
}
