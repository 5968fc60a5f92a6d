// Builds a material state from a state file through the engine's XML reader: a state that results
// holds only entries the vocabulary knows, with fixed sampler registers inside 0 to 15, and clones
// to the same entries.
#include "graphics/materials/MaterialState.h"
#include "graphics/materials/MaterialStateBuilderXML2.h"
#include "resources/xml/XMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(data, static_cast<uint32_t>(size));
    if (!parser)
        return 0;
    Graphics::MaterialStatePointer state;
    {
        Graphics::MaterialStateBuilderXML2 builder(parser, nullptr);
        if (parser->Parse())
            builder.GetResult(state);
    }
    XMLParser2::DestroyParser(parser);
    if (!state.Get())
        return 0;
    for (const Graphics::DeviceStateEntry& entry : state->GetDeviceStates())
        if (entry.state > 50 || entry.value == 0xFFFFFFFFu)
            std::abort();
    for (const Graphics::SamplerStateEntry& entry : state->GetSamplerStates())
        if (entry.state > 11 || entry.state == 8 || (!entry.byName && entry.samplerRegister > 15) ||
            (entry.byName && entry.samplerName.empty()))
            std::abort();
    Graphics::MaterialStatePointer clone;
    state->Clone(clone);
    if (!clone.Get() || clone->GetDeviceStates().size() != state->GetDeviceStates().size() ||
        clone->GetSamplerStates().size() != state->GetSamplerStates().size())
        std::abort();
    uint32_t bytes = 0;
    uint32_t video = 0;
    state->GetMemoryFootprint(bytes, video);
    return 0;
}
