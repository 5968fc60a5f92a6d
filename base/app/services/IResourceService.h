#pragma once
// The resource manager as the application frame uses it: sources by path category, the frame's
// update and the global module archives. The resource layer implements it and the program's entry
// registers it (AppServices.h); the base class answers as a program without resources would.

#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

namespace Ydrin
{
class IResourceService
{
public:
    // Source kinds.
    static constexpr int32_t kFlatFolder = 0;
    static constexpr int32_t kFolderTree = 1;
    static constexpr int32_t kRimArchive = 2;
    static constexpr int32_t kErfArchive = 3;

    // LoadRIM's priority for an archive that takes the priority of the folder it was found in.
    static constexpr uint32_t kFolderPriority = 0xFFFFFFFFu;

    virtual ~IResourceService() = default;

    // The sub-folders that folder-tree sources skip, and the factories of the four source kinds.
    virtual void Prepare(const std::vector<YDBase::YDString>& /*excludedFolders*/) {}
    virtual bool AddSource(const YDBase::YDString& /*path*/, int32_t /*kind*/, uint32_t /*priority*/,
                           bool /*withExclusions*/, bool /*watched*/)
    {
        return true;
    }
    virtual bool RemoveSource(const YDBase::YDString& /*path*/) { return true; }
    // The type handlers (textures from ".dds" and the like) go once no source is left to hold
    // what they converted: the program's last resource step.
    virtual void ReleaseTypeHandlers() {}
    virtual bool Update(int32_t /*flag*/) { return true; }
    virtual bool LoadRIM(const YDBase::YDString& /*fileName*/, uint32_t /*priority*/) { return true; }
    virtual bool UnloadRIM(const YDBase::YDString& /*fileName*/) { return true; }
    virtual bool IsRIMLoading(const YDBase::YDString& /*fileName*/) { return false; }
    // The last load of the archive failed (its source is gone again).
    virtual bool HasRIMLoadFailed(const YDBase::YDString& /*fileName*/) { return false; }
};
}
