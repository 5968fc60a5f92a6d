#pragma once
// ModelDependencyLoader: before an animated model is built in the background, every resource its
// hierarchy names must be loading. The loader asks for the model's blueprint; when the blueprint is
// not there yet it reads the hierarchy's (".mmh") dependency list and asks for each entry: material
// objects ("mao") through the material-object manager, meshes ("msh") through the
// graphics-structures manager, everything else (and what those two cannot give) as a plain resource
// at priority 2. It is ready once none of what it holds is still loading.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/text/YDString.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <vector>

// What the loader asks of the model assets and the material system. The model assets and materials
// install their answers; the defaults know no blueprint, mesh or material object and list no
// dependencies, so every model is ready once its hierarchy resource is settled.
class ModelDependencyServices : public InstalledService<ModelDependencyServices>
{
public:
    virtual ~ModelDependencyServices() = default;
    // Whether the manager already has the model's blueprint.
    virtual bool HasBlueprint(const YDBase::YDString& /*model*/) { return false; }
    // Whether the manager has (or now builds) the mesh blueprint; false: request the resource.
    virtual bool RequestMeshBlueprint(const YDBase::YDString& /*mesh*/) { return false; }
    // Whether the material-object manager gave an object for the name; false: request the resource.
    virtual bool RequestMaterialObject(const YDBase::YDString& /*name*/) { return false; }
    // The dependency list of a loaded model hierarchy.
    virtual std::vector<YDBase::YDString> ReadDependencyList(const YDResMan::ResourceHandle& /*hierarchy*/)
    {
        return {};
    }
};

class ModelDependencyLoader
{
public:
    // The priority of the plain resource requests.
    static constexpr uint32_t DependencyPriority = 2;

    explicit ModelDependencyLoader(const YDBase::YDString& modelName);

    // True once no held resource is still loading; a resource that failed counts as done.
    bool IsReady();
    const YDBase::YDString& GetModelName() const { return m_modelName; }
    size_t GetHandleCount() const { return m_handles.size(); }

private:
    void RequestDependencies();

    YDBase::YDString m_modelName;
    std::vector<YDResMan::ResourceHandle> m_handles;
    // How many handles were already seen settled.
    size_t m_cursor = 0;
    bool m_ready = false;
};
