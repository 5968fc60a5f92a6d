/*
 * Gives a test its own folder of scripts that the resource manager can read from. The constructor
 * sets up core services, names a fresh path category for the scratch folder and registers a source
 * on it. Add writes a file and rescans that source, and the destructor takes the source out again.
 * The resource manager is one shared instance.
 */
#include "tests/support/ScriptFolder.h"

#include "tests/support/TextOf.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"

#include <atomic>

namespace QmTest
{
namespace
{
YDResMan::ResourceManager& ScriptFolderManager()
{
    return YDResMan::ResourceManager::Instance();
}
}

ScriptFolder::ScriptFolder()
{
    static std::atomic<int> counter{0};
    YDBase::CoreServices::Create();
    YDResMan::RegisterDirectorySourceFactories(ScriptFolderManager());
    // The process-wide count keeps folders apart: the first gets category "SCRIPTS1" and source
    // "SCRIPTS1:", the next "SCRIPTS2".
    const std::string category = "SCRIPTS" + std::to_string(++counter);
    YDBase::YDString wide;
    wide.AssignNarrow((m_scratch.Path() + "/").c_str());
    YDBase::GetPathCategories()->Add(Wide(category), wide);
    m_source = Wide(category + ":");
    // A folder source lists what is there when it is made; an empty folder makes none.
    m_scratch.Write("folder.txt", "scripts");
    ScriptFolderManager().AddSource(m_source, YDResMan::SourceKindFolder, 1);
    YDResMan::SetSynchronousRequestCheck([] { return true; });
}

ScriptFolder::~ScriptFolder()
{
    YDResMan::SetSynchronousRequestCheck(nullptr);
    for (YDResMan::ResourceSource* source : ScriptFolderManager().GetSources())
    {
        if (source->GetName() != m_source || source->IsDisabled())
            continue;
        // References still held are dropped until one is left, and only then is the source
        // deleted.
        while (source->GetRefCount() > 1)
            source->Release();
        ScriptFolderManager().DeleteSource(source);
        break;
    }
    ScriptFolderManager().Update(0);
}

void ScriptFolder::Add(const std::string& fileName, const std::string& bytes)
{
    m_scratch.Write(fileName, bytes);
    ScriptFolderManager().RescanFolders(YDResMan::ResourceManager::NameList{m_source});
}

YDBase::YDString ScriptFolder::Wide(const std::string& text)
{
    // The qualified name reaches the free function; a plain Wide would find this member and
    // recurse without end.
    return QmTest::Wide(text);
}
}
