#pragma once
// Helpers of the resource manager tests: scratch folders reached through path categories of their
// own, a fixture that leaves the process-wide manager empty after each test, and two thread
// managers: one whose file queue is served by nobody until the test drains it by hand, and one
// with a real file thread.

#include "tests/support/ScratchFolder.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/Thread.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ReadRequestTask.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace ResManTest
{
namespace fs = std::filesystem;

inline YDBase::YDString Wide(const std::string& text)
{
    YDBase::YDString s;
    s.AssignNarrow(text.c_str());
    return s;
}

inline std::string Narrow(const YDBase::YDString& text)
{
    return std::string(text.ToMultiByte().c_str());
}

inline std::string Bytes(const uint8_t* data, uint32_t size)
{
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// A temporary folder that is removed with everything in it.
class ScratchFolder : public QmTest::ScratchFolder
{
public:
    // Replaces a file at once (written beside, then renamed), as an editor saving it would.
    void Replace(const std::string& relative, const std::string& bytes) const
    {
        const fs::path path = fs::path(Path()) / relative;
        const fs::path temporary = fs::path(Path()) / (".tmp_" + path.filename().string());
        std::ofstream(temporary, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        fs::rename(temporary, path);
    }
    void Remove(const std::string& relative) const
    {
        std::error_code ec;
        fs::remove_all(fs::path(Path()) / relative, ec);
    }
    void MakeFolder(const std::string& relative) const { fs::create_directories(fs::path(Path()) / relative); }
};

// Every test gets category names of its own, so that sources of different tests never meet.
inline std::string NewCategory(const std::string& base)
{
    static int counter = 0;
    return "T" + std::to_string(++counter) + "_" + base;
}

// Registers a category for a folder of the scratch area; returns the source name ("NAME:").
inline YDBase::YDString MapCategory(const ScratchFolder& scratch, const std::string& base,
                                    const std::string& relativeFolder)
{
    YDBase::CoreServices::Create();
    const std::string category = NewCategory(base);
    scratch.MakeFolder(relativeFolder);
    YDBase::GetPathCategories()->Add(Wide(category), Wide(scratch / relativeFolder + "/"));
    return Wide(category + ":");
}

// Leaves the process-wide manager as it found it: every source a test listed is dropped (all its
// references) and deleted once it has emptied.
class ManagerTest : public ::testing::Test
{
protected:
    YDResMan::ResourceManager& Manager() { return YDResMan::ResourceManager::Instance(); }

    void SetUp() override
    {
        YDBase::CoreServices::Create();
        YDResMan::RegisterDirectorySourceFactories(Manager());
        Manager().SetSuspendCount(0);
        ASSERT_TRUE(Manager().GetSources().empty());
    }

    void TearDown() override
    {
        // One source at a time: deleting a tree deletes its sub-folder sources with it.
        for (int guard = 0; guard < 100000; ++guard)
        {
            YDResMan::ResourceSource* enabled = nullptr;
            for (YDResMan::ResourceSource* source : Manager().GetSources())
            {
                if (!source->IsDisabled())
                {
                    enabled = source;
                    break;
                }
            }
            if (!enabled)
                break;
            while (enabled->GetRefCount() > 1)
                enabled->Release();
            Manager().DeleteSource(enabled);
        }
        Manager().Update(0);
        EXPECT_TRUE(Manager().GetSources().empty()) << "a source outlived its test";
    }

    bool Add(const YDBase::YDString& name, int32_t kind, uint32_t priority, bool watch = false,
             const YDBase::YDDynArray<YDBase::YDString>* excluded = nullptr)
    {
        return Manager().AddSource(name, kind, priority, excluded, nullptr, watch);
    }
};

// A thread manager whose file queue exists but is served by nobody: reads wait in it until the
// test runs them with RunQueued.
class ManualFileQueue : public Multithreading::ThreadManager
{
public:
    ManualFileQueue()
    {
        SetQueue(Multithreading::TaskKindFileIO, &m_fileQueue);
        SetQueue(Multithreading::TaskKindFileIOFinish, &m_fileQueue);
        Multithreading::SetThreadManager(this);
    }
    ~ManualFileQueue() override
    {
        RunQueued();
        Multithreading::SetThreadManager(nullptr);
    }
    void StartThreads(bool) override {}

    uint32_t QueuedCount()
    {
        m_fileQueue.GetLock().Lock(-1);
        const uint32_t count = m_fileQueue.GetCount();
        m_fileQueue.GetLock().Unlock();
        return count;
    }

    // Runs the next waiting task; its result, or -1 when none waits.
    int RunNext()
    {
        m_fileQueue.GetLock().Lock(-1);
        Multithreading::Task* task = m_fileQueue.PopFront();
        m_fileQueue.GetLock().Unlock();
        return task ? task->RunNow() : -1;
    }

    void RunQueued()
    {
        while (RunNext() != -1)
        {
        }
    }

private:
    Multithreading::TaskQueue m_fileQueue;
};

// A thread manager with an Update thread (idle here) and a FileIO thread that also serves kind 7,
// as the game's manager has them, and on request the Streaming thread.
class FileThreadManager : public Multithreading::ThreadManager
{
public:
    explicit FileThreadManager(bool withStreaming = false) : m_withStreaming(withStreaming)
    {
        StartThreads(false);
        for (int32_t i = 0; i < GetThreadCount(); ++i)
            GetThread(i)->Resume();
        Multithreading::SetThreadManager(this);
    }
    ~FileThreadManager() override
    {
        Multithreading::SetThreadManager(nullptr);
        Shutdown();
    }
    void StartThreads(bool) override
    {
        AddThread(u"Quellmoor::Update", false, Multithreading::TaskKindUpdate, false);
        AddThread(u"Quellmoor::FileIO", false, Multithreading::TaskKindFileIO, false);
        SetQueue(Multithreading::TaskKindFileIOFinish, GetQueue(Multithreading::TaskKindFileIO));
        if (m_withStreaming)
            AddThread(u"Quellmoor::Streaming", false, Multithreading::TaskKindStreaming, false);
    }

private:
    bool m_withStreaming;
};
}
