// Reads a model hierarchy's GFF form (".mmh", which add-in content brings) from the bytes, then
// uses what it built as the manager does: the tree's figures, a look-up of every node by name and
// an object built from the blueprint and taken apart again.
#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GraphicsStructures::ModelHierarchyBuilderGFF builder(nullptr);
    const bool read = builder.ReadFromMemory(data, size);
    const std::shared_ptr<GraphicsStructures::ObjectBlueprint> blueprint = builder.GetBlueprint();
    if (read != (blueprint != nullptr))
        std::abort();
    if (!blueprint)
        return 0;
    if (blueprint->meshes.size() != blueprint->referencedMeshNames.size())
        std::abort();
    uint32_t system = 0;
    uint32_t video = 0;
    blueprint->GetMemoryFootprint(system, video);
    // The reader hands out no model without a root.
    if (!blueprint->rootNode)
        std::abort();
    std::vector<const GraphicsStructures::ObjectNodeBlueprint*> pending{blueprint->rootNode.get()};
    while (!pending.empty())
    {
        const GraphicsStructures::ObjectNodeBlueprint* node = pending.back();
        pending.pop_back();
        if (!blueprint->FindNode(node->name))
            std::abort();
        for (const std::unique_ptr<GraphicsStructures::ObjectNodeBlueprint>& child : node->children)
            pending.push_back(child.get());
    }
    std::unique_ptr<GraphicsStructures::Object> object(blueprint->CreateObject(u"Fuzzed", 0, 0, 0));
    // A cloth root without its mesh makes no node, and so no object.
    if (blueprint->HasBuildableTables() && !object && !blueprint->rootNode->IsCloth())
        std::abort();
    if (object && !object->GetRootNode())
        std::abort();
    return 0;
}
