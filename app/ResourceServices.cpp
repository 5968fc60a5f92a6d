/*
 * Forwards the application frame's resource calls to the single ResourceManager instance, except
 * the release of type handlers, which goes to PureResourceHelper. The one piece of state held here
 * is the excluded folder list: Prepare fills it and AddSource lends it out on request. Prepare
 * also registers the directory and archive source factories, so it belongs before the first
 * AddSource.
 */
#include "app/ResourceServices.h"

#include "resources/archives/ErfSource.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/PureResourceHelper.h"
#include "resources/manager/ResourceManager.h"

namespace Quellmoor
{
void ResourceServices::Prepare(const std::vector<YDBase::YDString>& excludedFolders)
{
    // Clearing first makes a repeated call replace the list instead of adding to it.
    m_excluded.Clear();
    for (const YDBase::YDString& folder : excludedFolders)
        m_excluded.Add(folder);
    YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
    YDResMan::RegisterDirectorySourceFactories(manager);
    YDResMan::RegisterArchiveSourceFactories(manager);
}

bool ResourceServices::AddSource(const YDBase::YDString& path, int32_t kind, uint32_t priority, bool withExclusions,
                                 bool watched)
{
    // The pointer refers to the member itself, so a later Prepare rewrites the list it points to.
    // Without exclusions the argument is null, not an empty list.
    return YDResMan::ResourceManager::Instance().AddSource(path, kind, priority,
                                                           withExclusions ? &m_excluded : nullptr, nullptr, watched);
}

bool ResourceServices::RemoveSource(const YDBase::YDString& path)
{
    return YDResMan::ResourceManager::Instance().RemoveSource(path);
}

bool ResourceServices::Update(int32_t flag)
{
    return YDResMan::ResourceManager::Instance().Update(flag);
}

bool ResourceServices::LoadRIM(const YDBase::YDString& fileName, uint32_t priority)
{
    // Asynchronous, without a completion task, in the pools of the loading thread.
    const int64_t ordered = priority == kFolderPriority ? int64_t{-1} : static_cast<int64_t>(priority);
    // Widening to 64 bits keeps every ordinary priority apart from the -1 marker: 0xFFFFFFFF
    // arrives as 4294967295.
    return YDResMan::ResourceManager::Instance().LoadRIM(fileName, true, nullptr, nullptr, ordered, -1, -1);
}

void ResourceServices::ReleaseTypeHandlers()
{
    YD::PureResourceHelper::UnregisterAll();
}

bool ResourceServices::UnloadRIM(const YDBase::YDString& fileName)
{
    return YDResMan::ResourceManager::Instance().UnloadRIM(fileName);
}

bool ResourceServices::IsRIMLoading(const YDBase::YDString& fileName)
{
    // Any state but RIMLoading gives false, so false alone does not prove the archive loaded;
    // HasRIMLoadFailed answers for failure.
    return YDResMan::ResourceManager::Instance().GetSourceState(fileName) == YDResMan::ResourceManager::RIMLoading;
}

bool ResourceServices::HasRIMLoadFailed(const YDBase::YDString& fileName)
{
    return YDResMan::ResourceManager::Instance().HasRIMLoadFailed(fileName);
}
}
