/*
 * Answers the loading task's questions from the manager's own tables and keeps no state, so the
 * manager must outlive this object.
 */
#include "graphics/models/ModelAssetDependencies.h"

#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/ObjectBlueprint.h"

namespace GraphicsStructures
{
bool ModelAssetDependencies::HasBlueprint(const YDBase::YDString& model)
{
    // Only the model name is normalised before its lookup; mesh and hierarchy names are passed on
    // as given.
    return m_manager.FindBlueprint(GraphicsStructuresManager::NormaliseModelName(model)) != nullptr;
}

bool ModelAssetDependencies::RequestMeshBlueprint(const YDBase::YDString& mesh)
{
    return m_manager.FindMesh(mesh) != nullptr;
}

std::vector<YDBase::YDString> ModelAssetDependencies::ReadDependencyList(const YDResMan::ResourceHandle& hierarchy)
{
    return ListFor(hierarchy.GetName());
}

std::vector<YDBase::YDString> ModelAssetDependencies::ListFor(const YDBase::YDString& modelFileName)
{
    const std::vector<YDBase::YDString>* list = m_manager.GetDependencyList(modelFileName);
    // Returns a copy, and a model without a list looks the same as one whose list is empty.
    return list ? *list : std::vector<YDBase::YDString>();
}
}
