#pragma once
// Helpers of the archive tests: archives written into scratch folders reached through categories
// of their own, a fixture that registers the archive kinds and leaves the manager empty, a
// stand-in "dds" handler that counts the textures it makes, and a completion task that records
// when it ran.

#include "resources/archives/ErfSource.h"
#include "resources/archives/RIMSource.h"
#include "resources/manager/PureResourceHelper.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceHandle.h"
#include "tests/resources/manager/ResourceTestSupport.h"
#include "tests/support/ErfWriter.h"

#include <atomic>
#include <string>
#include <vector>

namespace ArchiveTest
{
using namespace ResManTest;
using QmTest::ErfWriterEntry;

inline std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The texture object the stand-in handler makes: a copy of the bytes it was made from.
struct FakeTexture
{
    std::string bytes;
    int reloads = 0;
};

class CountingTextureHelper : public YD::PureResourceHelper
{
public:
    static inline std::atomic<int> processed{0};
    static inline std::atomic<int> released{0};

    bool Process(uint8_t* data, uint32_t size, YDResMan::Resource*, uint8_t** outData, uint32_t* outSize) override
    {
        ++processed;
        auto* texture = new FakeTexture{std::string(reinterpret_cast<const char*>(data), size), 0};
        *outData = reinterpret_cast<uint8_t*>(texture);
        *outSize = 8;
        return true;
    }
    void Release(uint8_t* data, uint32_t, YDResMan::Resource*) override
    {
        ++released;
        delete reinterpret_cast<FakeTexture*>(data);
    }
    bool KeepsSource() const override { return false; }
};

// Records the registry states of the archives it was told to watch at the moment it ran.
class CompletionTask : public Multithreading::Task
{
public:
    explicit CompletionTask(std::vector<YDBase::YDString> watched)
        : Multithreading::Task(Multithreading::TaskKindUpdate), m_watched(std::move(watched))
    {
    }
    Multithreading::TaskResult Run(float) override
    {
        ++runs;
        statesAtRun.clear();
        for (const YDBase::YDString& name : m_watched)
            statesAtRun.push_back(YDResMan::ResourceManager::Instance().GetSourceState(name));
        return Multithreading::TaskResultSucceeded;
    }
    std::atomic<int> runs{0};
    std::vector<int32_t> statesAtRun;

private:
    std::vector<YDBase::YDString> m_watched;
};

class ArchiveTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        YDResMan::RegisterArchiveSourceFactories(Manager());
        CountingTextureHelper::processed = 0;
        CountingTextureHelper::released = 0;
    }
    void TearDown() override
    {
        ManagerTest::TearDown();
        YD::PureResourceHelper::Register(u"dds", nullptr);
    }

    // A folder of its own with the given archives in it; returns its category ("NAME:").
    YDBase::YDString Folder(const std::string& label,
                            const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
    {
        const YDBase::YDString category = MapCategory(scratch, label, label);
        for (const auto& file : files)
            scratch.Write(label + "/" + file.first, AsString(file.second));
        return category;
    }

    // The bytes of a resource, "<none>" when nothing answers, "<failed>" when its load fails.
    static std::string Read(const YDBase::YDString& name)
    {
        YDResMan::ResourceHandle handle(YDResMan::ResourceManager::Instance().GetResource(name, 3, nullptr, false));
        if (handle.IsEmpty())
            return "<none>";
        if (!handle.WaitUntilLoaded())
            return "<failed>";
        return Bytes(handle.GetData(), handle.GetSize());
    }

    ScratchFolder scratch;
};
}
