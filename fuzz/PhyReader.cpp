// The physics-asset reader over arbitrary bytes, into the recording builder, into a blueprint
// with a root node, as the model loader hands it one, and into the XML writer, whose text is taken.
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeBlueprint.h"
#include "physics/PHYReader.h"
#include "base/text/YDString.h"
#include "physics/PHYBuilder.h"
#include "tools/fixtures/PhyRecordingBuilder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixtures::PhyRecordingBuilder recording;
    GraphicsStructures::PHYReader::Walk(data, size, recording);
    auto blueprint = std::make_shared<GraphicsStructures::ObjectBlueprint>();
    blueprint->name = u"fuzz";
    blueprint->rootNode = std::make_unique<GraphicsStructures::ObjectNodeBlueprint>(u"root");
    GraphicsStructures::PHYReader reader(blueprint);
    reader.ReadFromMemory(data, size, GraphicsStructures::PHYReader::kModeBlueprint);
    if (reader.ReadFromMemory(data, size, GraphicsStructures::PHYReader::kModeXML) && reader.GetBuilder())
    {
        YDBase::YDString xml;
        reader.GetBuilder()->GetXML(xml);
    }
    return 0;
}
