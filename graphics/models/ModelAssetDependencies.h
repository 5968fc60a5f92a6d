#pragma once
// What the model loading task asks of the model assets before it queues a build: whether the
// manager has the model's blueprint or a mesh already, and the files "modelhierarchies.fdl" lists
// for a model hierarchy. Installed with the manager; the material side's answer stays the default
// (a material object is asked for as a plain resource).

#include "world/movement/ModelDependencyLoader.h"

namespace GraphicsStructures
{
class GraphicsStructuresManager;

class ModelAssetDependencies final : public ModelDependencyServices
{
public:
    explicit ModelAssetDependencies(GraphicsStructuresManager& manager) : m_manager(manager) {}

    bool HasBlueprint(const YDBase::YDString& model) override;
    bool RequestMeshBlueprint(const YDBase::YDString& mesh) override;
    std::vector<YDBase::YDString> ReadDependencyList(const YDResMan::ResourceHandle& hierarchy) override;
    // The list of a model hierarchy file name (with ".mmh", exact case); empty when it has none.
    std::vector<YDBase::YDString> ListFor(const YDBase::YDString& modelFileName);

private:
    GraphicsStructuresManager& m_manager;
};
}
