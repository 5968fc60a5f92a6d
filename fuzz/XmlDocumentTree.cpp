// Reads a document into the model XML compiler's element tree, then walks it as the compiler
// does: every "Data" element into a stream record, and a descendant search from the top.
#include "graphics/models/ModelHierarchyXMLCompiler.h"
#include "graphics/models/StreamDataXMLBuilder.h"
#include "graphics/models/XMLDocumentNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XML_Document_Node document;
    if (!document.ReadDocument(data, static_cast<uint32_t>(size)))
    {
        if (document.GetChildCount() != 0)
            std::abort();
        return 0;
    }
    std::vector<const XML_Document_Node*> pending{&document};
    size_t values = 0;
    while (!pending.empty())
    {
        const XML_Document_Node* node = pending.back();
        pending.pop_back();
        if (node->GetName().EqualsNoCase(u"Data"))
        {
            if (const auto record = GraphicsStructures::ModelHierarchyXMLCompiler::ReadDataElement(*node))
                values += record->numbers.size() + record->indices16.size() + record->indices32.size();
        }
        for (size_t i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
    }
    if (document.HasDescendant(u"meshgroup") && values == static_cast<size_t>(-1))
        std::abort();
    return 0;
}
