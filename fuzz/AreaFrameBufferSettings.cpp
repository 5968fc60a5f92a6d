// Reads an area document's frame-buffer effect settings (GFF V4.0) into an effect list: whatever
// the fields hold, the reader stays inside the bytes, and each effect it adds is active.
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Renderer::FrameBufferEffectList list;
    Renderer::LoadAreaFrameBufferEffects(data, size, list);
    for (const Renderer::FrameBufferEffect* effect : list.effects)
        if (!effect->active)
            std::abort();
    list.DeleteAll();
    Renderer::ResetEffectRequirements();
    return 0;
}
