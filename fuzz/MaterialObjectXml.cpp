// Reads a material object file through the engine's XML reader in both modes: into a new object
// (as the material object manager does) and into an existing one fed by a second parse (as the
// model readers do). A document that parses leaves the stack empty; vector arrays hold whole
// vectors; a result is the object the fill-mode builder was given.
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/materials/MaterialObject.h"
#include "graphics/materials/MaterialObjectBuilderXML2.h"
#include "resources/xml/XMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Graphics::MaterialObjectPointer created;
    if (XMLParser2::XMLParser* parser = XMLParser2::CreateParser(data, static_cast<uint32_t>(size)))
    {
        {
            Graphics::MaterialObjectBuilderXML2 builder(parser, static_cast<Graphics::GraphicsDriver*>(nullptr));
            if (parser->Parse())
            {
                if (builder.GetStackDepth() != 0)
                    std::abort();
                created.Assign(builder.GetResult());
            }
        }
        XMLParser2::DestroyParser(parser);
    }

    Graphics::MaterialObjectPointer filled(new Graphics::MaterialObject(nullptr));
    if (XMLParser2::XMLParser* parser = XMLParser2::CreateParser(data, static_cast<uint32_t>(size)))
    {
        {
            Graphics::MaterialObjectBuilderXML2 builder(parser, filled.Get());
            if (parser->Parse())
            {
                Graphics::MaterialObject* result = builder.GetResult();
                if (result && result != filled.Get())
                    std::abort();
            }
        }
        XMLParser2::DestroyParser(parser);
    }

    for (Graphics::MaterialObject* object : {created.Get(), filled.Get()})
    {
        if (!object)
            continue;
        uint32_t bytes = 0;
        uint32_t extra = 0;
        object->GetMemoryFootprint(bytes, extra);
        object->ClearParameters();
    }
    created.Reset();
    filled.Reset();
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    return 0;
}
