#pragma once
// What the scene tests share: a drawable node over a material instance, as the node classes draw
// (the whole instance once per Render), and the material set written into a resource folder.

#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/IRenderableNode.h"
#include "tools/fixtures/MaterialFixtureSet.h"

#include <memory>
#include <string>
#include <vector>

namespace SceneTest
{
class TestNode final : public Graphics::IRenderableNode
{
public:
    explicit TestNode(Graphics::MaterialObjectInstance* instance) : m_instance(instance) {}

    const Math::Matrix4x4f& GetWorldTransform() override { return world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return world; }
    const YDBase::YDString& GetName() override { return name; }
    void Render(Renderer::RenderContext& context) override
    {
        if (m_instance)
            m_instance->Render(batch, context, 1);
    }
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return m_instance; }
    uint32_t GetNodeType() override { return kTypeMesh; }

    Math::Matrix4x4f world;
    YDBase::YDString name{u"TestNode"};
    Graphics::Batch* batch = nullptr;

private:
    Graphics::MaterialObjectInstance* m_instance;
};

// The set's files plus the objects given, as (file name, bytes).
inline std::vector<Fixtures::MaterialSetFile> SetWithObjects(const std::vector<Fixtures::MaterialObjectFile>& objects)
{
    std::vector<Fixtures::MaterialSetFile> files = Fixtures::MaterialSetFiles(0);
    for (const Fixtures::MaterialObjectFile& object : objects)
        files.push_back({object.FileName(), object.Xml()});
    return files;
}
}
