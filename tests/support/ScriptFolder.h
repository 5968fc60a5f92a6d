#pragma once
// Compiled scripts for tests: a scratch folder registered with the resource manager as a folder
// source of its own, into which scripts are written by name; requests read at once on the calling
// thread, as the update thread's do in play. Removing the folder drops the source.

#include "tests/support/ScratchFolder.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"

#include <atomic>
#include <string>

namespace QmTest
{
class ScriptFolder
{
public:
    ScriptFolder()
    {
        static std::atomic<int> counter{0};
        YDBase::CoreServices::Create();
        YDResMan::RegisterDirectorySourceFactories(Manager());
        const std::string category = "SCRIPTS" + std::to_string(++counter);
        YDBase::YDString wide;
        wide.AssignNarrow((m_scratch.Path() + "/").c_str());
        YDBase::GetPathCategories()->Add(Wide(category), wide);
        m_source = Wide(category + ":");
        // A folder source lists what is there when it is made; an empty folder makes none.
        m_scratch.Write("folder.txt", "scripts");
        Manager().AddSource(m_source, YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });
    }
    ~ScriptFolder()
    {
        YDResMan::SetSynchronousRequestCheck(nullptr);
        for (YDResMan::ResourceSource* source : Manager().GetSources())
        {
            if (source->GetName() != m_source || source->IsDisabled())
                continue;
            while (source->GetRefCount() > 1)
                source->Release();
            Manager().DeleteSource(source);
            break;
        }
        Manager().Update(0);
    }
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    // Writes the file (name with its extension) and lets the source see it.
    void Add(const std::string& fileName, const std::string& bytes)
    {
        m_scratch.Write(fileName, bytes);
        Manager().RescanFolders(YDResMan::ResourceManager::NameList{m_source});
    }

    static YDBase::YDString Wide(const std::string& text)
    {
        YDBase::YDString s;
        s.AssignNarrow(text.c_str());
        return s;
    }

private:
    static YDResMan::ResourceManager& Manager() { return YDResMan::ResourceManager::Instance(); }

    ScratchFolder m_scratch;
    YDBase::YDString m_source;
};
}
