/*
 * Requests what a model's hierarchy names in the constructor and keeps handles for the plain
 * resources, which IsReady then polls. The hierarchy itself is waited for, so construction can
 * block; an empty hierarchy handle leaves nothing to wait for.
 */
#include "world/movement/ModelDependencyLoader.h"

#include "resources/manager/Resource.h"

ModelDependencyLoader::ModelDependencyLoader(const YDBase::YDString& modelName) : m_modelName(modelName)
{
    RequestDependencies();
}

void ModelDependencyLoader::RequestDependencies()
{
    ModelDependencyServices& services = ModelDependencyServices::Get();
    if (!m_modelName.IsEmpty() && !services.HasBlueprint(m_modelName))
    {
        // The dependency list is read at once: what follows cannot be asked for before it is known.
        const YDResMan::ResourceHandle hierarchy =
            YDResMan::RequestResourceAndWait(m_modelName + u".mmh", DependencyPriority);
        if (!hierarchy.IsEmpty())
        {
            for (const YDBase::YDString& entry : services.ReadDependencyList(hierarchy))
            {
                const int dot = entry.Find(u'.');
                const YDBase::YDString extension = dot < 0 ? YDBase::YDString() : entry.Mid(static_cast<uint32_t>(dot) + 1);
                // An entry taken by its manager leaves no handle, so IsReady does not wait for it;
                // a refused one falls through to a plain request.
                if (extension.EqualsNoCase(u"mao") && services.RequestMaterialObject(entry))
                    continue;
                if (extension.EqualsNoCase(u"msh") && services.RequestMeshBlueprint(entry))
                    continue;
                YDResMan::ResourceHandle handle = YDResMan::RequestResource(entry, DependencyPriority);
                if (!handle.IsEmpty())
                    m_handles.push_back(std::move(handle));
            }
        }
    }
    m_ready = true;
    for (const YDResMan::ResourceHandle& handle : m_handles)
    {
        if (handle.GetState() == YDResMan::Resource::StateLoading)
            m_ready = false;
    }
}

bool ModelDependencyLoader::IsReady()
{
    if (m_ready)
        return true;
    // The cursor stays on the first handle still loading, so the next poll resumes there and
    // settled handles are not asked again.
    for (; m_cursor < m_handles.size(); ++m_cursor)
    {
        if (m_handles[m_cursor].GetState() == YDResMan::Resource::StateLoading)
            return false;
    }
    m_ready = true;
    return true;
}
