#pragma once
// The blueprint of an emitter group ("nemg" in model files): makes the group node with its own
// material, hangs the group's children below it and, when the object binds its nodes, takes the
// emitters among those children as the group's members, which the group then draws together.

#include "base/text/YDString.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GraphicsStructures
{
class ObjectNodeEmitterGroup;

class ObjectNodeEmitterGroupBlueprint final : public ObjectNodeBlueprint
{
public:
    // The drawable flag that marks an emitter as drawn by its group.
    static constexpr uint32_t kDrawnByGroupFlag = 0x8000;

    using ObjectNodeBlueprint::ObjectNodeBlueprint;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    uint32_t GetNodeSize() const override;
    // Gathers the emitters among the group's children (sprite, linked sprite, mesh and plain
    // emitters, each once) and marks them drawn by the group.
    void BindToObject(Object* object, ObjectNode* node) const override;
    bool IsEmitterGroup() const override { return true; }
    const ObjectNodeEmitterGroupBlueprint* AsEmitterGroupBlueprint() const override { return this; }

    // Gathers the group's members; what BindToObject does for the group node.
    static void GatherEmitters(ObjectNodeEmitterGroup& group);

    YDBase::YDString materialObject;
};
}
