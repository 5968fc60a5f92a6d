#pragma once
// The resource manager as the application frame uses it (Ydrin::IResourceService over
// YDResMan::ResourceManager): the source kinds' factories, the sources of start-up and shutdown,
// the frame's step and the global module archives.

#include "base/app/services/IResourceService.h"
#include "base/containers/YDDynArray.h"

namespace Quellmoor
{
class ResourceServices final : public Ydrin::IResourceService
{
public:
    void Prepare(const std::vector<YDBase::YDString>& excludedFolders) override;
    bool AddSource(const YDBase::YDString& path, int32_t kind, uint32_t priority, bool withExclusions,
                   bool watched) override;
    bool RemoveSource(const YDBase::YDString& path) override;
    void ReleaseTypeHandlers() override;
    bool Update(int32_t flag) override;
    bool LoadRIM(const YDBase::YDString& fileName, uint32_t priority) override;
    bool UnloadRIM(const YDBase::YDString& fileName) override;
    bool IsRIMLoading(const YDBase::YDString& fileName) override;
    bool HasRIMLoadFailed(const YDBase::YDString& fileName) override;

private:
    YDBase::YDDynArray<YDBase::YDString> m_excluded;
};
}
