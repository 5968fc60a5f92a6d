#pragma once
// A temporary folder of content files mounted as a resource source of its own, so that a
// benchmark's rig loads what the program would load from disk: the fixture material sets, then
// whatever the rig puts beside them.

#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/text/YDString.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "tools/fixtures/MaterialFixtureSet.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace QmBench
{
inline YDBase::YDString Wide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

class ContentFolder
{
public:
    // A new folder named after `prefix` under the temporary folder, holding the material sets.
    explicit ContentFolder(const char* prefix)
        : m_path((std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string())
    {
        if (!::mkdtemp(m_path.data()))
            std::abort();
        for (const Fixtures::MaterialSetFile& file : Fixtures::MaterialSetFiles(0))
            Put(file.name, file.bytes);
    }

    void Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_path + "/" + name, std::ios::binary) << bytes;
    }

    // Starts the core services and the directory sources and mounts the folder as the path
    // category `category` (its source "<category>:"); requests are answered at once.
    void Mount(const std::string& category) const
    {
        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        YDBase::GetPathCategories()->Add(Wide(category), Wide(m_path + "/"));
        manager.AddSource(Wide(category + ":"), YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });
    }

    // Everything the rig needs has been read: the files go.
    void Remove() const { std::filesystem::remove_all(m_path); }

private:
    std::string m_path;
};
}
