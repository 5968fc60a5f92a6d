// Builds a material library from a library file through the engine's XML reader: a document that
// parses leaves the builder's stack empty, and a material that results has semantics of distinct
// names with its default among them, vector parameters within the register file and defaults no
// longer than their declared count, and reports a footprint.
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialBuilderXML2.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"
#include "resources/xml/XMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void CheckMaterialLogic(const Graphics::MaterialLogicBlock* block)
{
    if (!block)
        return;
    if (const Graphics::MaterialTechnique* technique = block->GetTechnique())
        for (const Graphics::MaterialPass* pass : technique->GetPasses())
            for (const Graphics::MaterialArtParameter* art : pass->GetArtParameters())
                if (art->GetKind() == Graphics::kParamVector4 || art->GetKind() == Graphics::kParamVector4Array)
                {
                    const auto* vector = static_cast<const Graphics::MaterialArtVector4f*>(art);
                    if (vector->GetElementCount() > Graphics::kMaterialVectorCountLimit ||
                        vector->GetElements().size() > vector->GetElementCount())
                        std::abort();
                }
    for (const Graphics::MaterialLogicBlock* child : block->GetChildren())
        CheckMaterialLogic(child);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(data, static_cast<uint32_t>(size));
    if (!parser)
        return 0;
    Graphics::MaterialPointer material;
    {
        Graphics::MaterialBuilderXML2 builder(parser);
        if (parser->Parse())
        {
            if (builder.GetStackDepth() != 0)
                std::abort();
            material = builder.GetResult();
        }
    }
    XMLParser2::DestroyParser(parser);
    if (Graphics::Material* built = material.Get())
    {
        const auto& semantics = built->GetSemantics();
        if (!semantics.empty() && !built->GetDefaultSemantic())
            std::abort();
        for (size_t i = 0; i < semantics.size(); ++i)
        {
            for (size_t k = i + 1; k < semantics.size(); ++k)
                if (semantics[i]->GetName() == semantics[k]->GetName())
                    std::abort();
            if (built->FindSemanticById(semantics[i]->GetNameId()) == nullptr)
                std::abort();
            CheckMaterialLogic(semantics[i]->GetLogicBlock());
        }
        uint32_t bytes = 0;
        uint32_t extra = 0;
        built->GetMemoryFootprint(bytes, extra);
    }
    material.Reset();
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    return 0;
}
