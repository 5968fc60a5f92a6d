// The physics-asset reader over arbitrary bytes, into the recording builder and into a blueprint
// with a root node, as the model loader hands it one.
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeBlueprint.h"
#include "physics/PHYReader.h"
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
    return 0;
}
