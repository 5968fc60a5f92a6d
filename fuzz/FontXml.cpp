// Reads a screen font description through the engine's XML reader. The builder is given no font, so
// a finished description is never handed out; what is fuzzed is the reading of the glyph text, the
// "Spacing" values and the "Meta" nesting.
#include "graphics/scene/FontBuilderXML2.h"
#include "resources/xml/XMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (XMLParser2::XMLParser* parser = XMLParser2::CreateParser(data, static_cast<uint32_t>(size)))
    {
        {
            GraphicsStructures::FontBuilderXML2 builder(parser, nullptr);
            if (parser->Parse() && builder.GetResult() != nullptr)
                std::abort();
        }
        XMLParser2::DestroyParser(parser);
    }
    return 0;
}
