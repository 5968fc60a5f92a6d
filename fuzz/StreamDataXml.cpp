// Reads every "Data" element of a document as vertex or index bytes, in both attribute forms: as
// the node-tree readers build it from the attributes, and as the mesh XML reader does through
// SetAttributes with the collected text. What a stream writes must stay inside its block.
#include "graphics/models/StreamDataXMLBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void CheckStreamDataBlock(const GraphicsStructures::StreamDataXMLBuilder& stream)
{
    if (stream.HasFailed() ? stream.GetData() != nullptr
                           : static_cast<size_t>(stream.GetBytesWritten()) > stream.GetDataSize())
        std::abort();
    uint32_t sum = 0;
    for (size_t i = 0; i < stream.GetDataSize(); i += 64)
        sum += stream.GetData()[i];
    if (sum == 0xFFFFFFFFu)
        std::abort();
}

struct StreamDataRoot final : XMLParser3000::XMLNodeBuilder
{
    XMLNodeBuilder* CreateChild(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override
    {
        if (!name.EqualsNoCase(u"Data"))
            return nullptr;
        auto* stream = new GraphicsStructures::StreamDataXMLBuilder(attributes);
        stream->SetLargestVertexCount(static_cast<int32_t>(attributes.size()) * 40000);
        lastAttributes = attributes;
        return stream;
    }
    bool AddChild(const YDBase::YDString&, XMLNodeBuilder* child, bool& mayDelete) override
    {
        auto* stream = static_cast<GraphicsStructures::StreamDataXMLBuilder*>(child);
        CheckStreamDataBlock(*stream);
        GraphicsStructures::StreamDataXMLBuilder meshForm;
        meshForm.SetAttributes(lastAttributes);
        meshForm.AppendStreamText(stream->GetText(), stream->GetTextLength());
        meshForm.Finish();
        CheckStreamDataBlock(meshForm);
        mayDelete = true;
        return true;
    }
    XMLParser2::AttributeMap lastAttributes;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the precision the reading thread keeps.
    if (size > 0 && (data[0] & 1))
        GraphicsStructures::SetKeepFullPrecisionFlag();
    else
        GraphicsStructures::ClearKeepFullPrecisionFlag();
    StreamDataRoot root;
    XMLParser3000::NodeTreeParser parser;
    parser.Parse(data, static_cast<uint32_t>(size), &root);
    GraphicsStructures::ClearKeepFullPrecisionFlag();
    return 0;
}
