// Reads an effect file (".ffx.xml") through the effect reader without a device: whatever it builds
// is a list of inactive effects whose stages all have filters, whose filters are valid and hold
// only valid instructions, and whose resources are ready; the effects then go without a trace.
#include "graphics/renderer/FBInstructions.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Renderer::FrameBufferEffectList list;
    const uint32_t count = Renderer::LoadFrameBufferEffectData(data, static_cast<uint32_t>(size), list);
    if (count != list.Size())
        std::abort();
    for (const Renderer::FrameBufferEffect* effect : list.effects)
    {
        if (effect->active)
            std::abort();
        for (const Renderer::FrameBufferStage* stage : effect->stages)
        {
            if (!stage->hasFilters || stage->filters.empty())
                std::abort();
            for (const Renderer::FrameBufferFilter* filter : stage->filters)
            {
                if (!filter->valid)
                    std::abort();
                for (const Renderer::FrameBufferInstruction* instruction : filter->instructions)
                    if (!instruction->valid)
                        std::abort();
            }
        }
        for (const auto& [name, resource] : effect->resources)
            if (!resource->ready || resource->name != name)
                std::abort();
    }
    list.DeleteAll();
    Renderer::ResetEffectRequirements();
    return 0;
}
