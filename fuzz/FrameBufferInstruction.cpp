// Parses one instruction line (the input as ASCII text) into a filter without material of an
// effect that holds one resource of every kind the format reads but targets: a line is refused or
// appended as one valid instruction, which then runs without a device.
#include "graphics/renderer/FBInstructions.h"
#include "graphics/renderer/FrameBufferEffect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YDBase::YDString line;
    for (size_t i = 0; i < size && i < 255; ++i)
        line.push_back(static_cast<char16_t>(data[i]));
    Renderer::FrameBufferEffect effect(u"fuzz");
    auto* amount = new Renderer::FBFloat32Resource(u"Amount");
    amount->SetValue(0.5f);
    effect.AddResource(amount);
    auto* colour = new Renderer::FBVector4fResource(u"Colour");
    colour->ready = true;
    effect.AddResource(colour);
    auto* time = new Renderer::FBYdrinResource(u"Time");
    time->ParseAttribute(u"value", u"effect_time");
    effect.AddResource(time);
    auto* copy = new Renderer::FBBackbufferResource(u"Copy");
    copy->Realize();
    effect.AddResource(copy);
    auto* filter = new Renderer::FrameBufferFilter(u"f", YDBase::YDString());
    Renderer::FBParseState state;
    const bool parsed = Renderer::ParseFrameBufferInstruction(&effect, filter,
                                                              Renderer::StripInstructionComment(line), state);
    if (filter->instructions.size() > 1 || (!parsed && !filter->instructions.empty()))
        std::abort();
    for (Renderer::FrameBufferInstruction* instruction : filter->instructions)
        if (!instruction->valid)
            std::abort();
    filter->Execute();
    filter->NotifyViewportChanged();
    delete filter;
    return 0;
}
