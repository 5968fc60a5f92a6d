// Module archives: a RIM read whole and served from its block, its ".gpu.rim" companion and the
// completion task, the order of the load's tasks, unloading while entries are held, broken
// archives, and the talk table that comes and goes with a module.
#include "ArchiveTestSupport.h"

#include "base/threads/TaskStatus.h"
#include "messages/core/Observer.h"
#include "messages/core/RimMessages.h"
#include "resources/tlk/CTlkTable.h"
#include "tests/resources/tlk/TlkTestFiles.h"

using namespace ArchiveTest;
using QmTest::ErfLayout;
using QmTest::PatchU32;
using QmTest::WriteErf;
using YDBase::YDString;
using YDResMan::ResourceHandle;
using YDResMan::ResourceManager;
using YDResMan::RIMSource;

namespace
{
class RIMSourceTest : public ArchiveTest::ArchiveTest
{
protected:
    // A folder tree holding the given module archives, listed so that they are registered.
    YDString ModuleFolder(const std::string& label,
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
    {
        const YDString folder = Folder(label, files);
        // A loose file keeps the folder listed whatever the archives are.
        scratch.Write(label + "/" + label + ".txt", "x");
        EXPECT_TRUE(Manager().AddSource(folder, YDResMan::SourceKindFolderTree, 100007));
        return folder;
    }

    bool Load(const std::string& name, Multithreading::Task* completion = nullptr,
              Multithreading::TaskStatus* status = nullptr)
    {
        return Manager().LoadRIM(Wide(name), true, completion, status, -1, -1, -1);
    }
};

TEST(RIMNamesTest, CompanionAndGpuNames)
{
    EXPECT_EQ(Narrow(RIMSource::GetGpuCompanionName(u"MODULES:\\area\\Cave.rim")), "Cave.gpu.rim");
    EXPECT_EQ(Narrow(RIMSource::GetGpuCompanionName(u"noext")), "");
    EXPECT_TRUE(RIMSource::IsGpuArchiveName(u"DATA:x\\cave.GPU.rim"));
    EXPECT_FALSE(RIMSource::IsGpuArchiveName(u"cave.rim"));
    EXPECT_FALSE(RIMSource::IsGpuArchiveName(u"gpu.rim"));
}

TEST_F(RIMSourceTest, AModuleArchiveServesEveryNameFromItsBlockOnceLoaded)
{
    ModuleFolder("mods", {{"serve.rim", WriteErf({{"Area.ARE", "area bytes"},
                                                  {"abcdefghijklmnopqrstuvwxyz01.gda", "long"},
                                                  {"dup.gda", "first"},
                                                  {"zero.gda", ""},
                                                  {"dup.gda", "second"}})}});
    EXPECT_EQ(Manager().GetSourceState(u"serve.rim"), ResourceManager::RIMRegistered);
    ASSERT_TRUE(Load("serve.rim"));
    EXPECT_EQ(Manager().GetSourceState(u"serve.rim"), ResourceManager::RIMLoaded);

    EXPECT_EQ(Read(u"area.are"), "area bytes");
    EXPECT_EQ(Read(u"abcdefghijklmnopqrstuvwxyz01.gda"), "long");
    EXPECT_EQ(Read(u"dup.gda"), "first");
    EXPECT_EQ(Read(u"zero.gda"), "<none>");
    ResourceHandle handle = YDResMan::RequestResource(u"area.are", 3);
    EXPECT_TRUE(handle.IsFromRIM());
    // The block belongs to the archive: releasing the last holder keeps the entry loaded.
    handle.Release();
    EXPECT_EQ(Read(u"area.are"), "area bytes");

    // Loaded once; a second load of the same archive is refused.
    EXPECT_FALSE(Load("serve.rim"));
}

TEST_F(RIMSourceTest, TheLoadReadsOnTheFileQueueAndAssignsAsKindSeven)
{
    ModuleFolder("steps", {{"steps.rim", WriteErf({{"s.gda", "step"}})}});
    ManualFileQueue queue;
    ASSERT_TRUE(Load("steps.rim"));
    EXPECT_EQ(Manager().GetSourceState(u"steps.rim"), ResourceManager::RIMLoading);

    // Requested before the block is there: it waits in Loading, whoever polls it.
    ResourceHandle early = YDResMan::RequestResource(u"s.gda", 3);
    ASSERT_FALSE(early.IsEmpty());
    EXPECT_EQ(early.GetState(), YDResMan::Resource::StateLoading);
    ASSERT_EQ(queue.QueuedCount(), 1u);
    EXPECT_EQ(queue.RunNext(), Multithreading::TaskResultFinished); // the read, handing on to kind 7
    ASSERT_EQ(queue.QueuedCount(), 1u);
    EXPECT_EQ(Manager().GetSourceState(u"steps.rim"), ResourceManager::RIMLoading);
    EXPECT_EQ(queue.RunNext(), Multithreading::TaskResultSucceeded);
    EXPECT_EQ(queue.QueuedCount(), 0u);
    EXPECT_EQ(Manager().GetSourceState(u"steps.rim"), ResourceManager::RIMLoaded);
    ASSERT_TRUE(early.WaitUntilLoaded());
    EXPECT_EQ(Bytes(early.GetData(), early.GetSize()), "step");
}

TEST_F(RIMSourceTest, TheCompletionRunsOnceAfterTheGpuCompanionWithOneTexturePerDdsEntry)
{
    YD::PureResourceHelper::Register(u"dds", new CountingTextureHelper());
    ModuleFolder("gpu", {{"Cave.rim", WriteErf({{"cave.are", "area"}, {"cave.gda", "table"}})},
                         {"Cave.gpu.rim", WriteErf({{"rock.dds", "rock texels"},
                                                    {"moss.dds", "moss texels"},
                                                    {"cave.lyt", "layout"}})}});
    ManualFileQueue queue;
    CompletionTask completion({u"cave.rim", u"cave.gpu.rim"});
    Multithreading::TaskStatus status;
    ASSERT_TRUE(Load("Cave.rim", &completion, &status));

    // Cave.rim's read and finish, then its companion's read and finish.
    for (int step = 0; step < 4; ++step)
    {
        EXPECT_EQ(completion.runs.load(), 0) << "step " << step;
        ASSERT_NE(queue.RunNext(), -1) << "step " << step;
    }
    EXPECT_EQ(queue.RunNext(), -1);
    ASSERT_EQ(completion.runs.load(), 1);
    EXPECT_EQ(completion.statesAtRun[1], ResourceManager::RIMLoaded);
    EXPECT_EQ(CountingTextureHelper::processed.load(), 2);

    ResourceHandle rock = YDResMan::RequestResource(u"rock.dds", 3);
    ASSERT_TRUE(rock.WaitUntilLoaded());
    const auto* texture = reinterpret_cast<const FakeTexture*>(rock.GetData());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->bytes, "rock texels");
    // What is not a texture keeps the companion's block alive and is served from it.
    EXPECT_EQ(Read(u"cave.lyt"), "layout");
    EXPECT_EQ(CountingTextureHelper::processed.load(), 2);

    // Refreshing the textures hands each texture its bytes again.
    static FakeTexture* reloaded = nullptr;
    static std::string reloadedBytes;
    reloaded = nullptr;
    reloadedBytes.clear();
    RIMSource::SetTextureReloadFunction([](void* t, const uint8_t* bytes, uint32_t size) {
        reloaded = static_cast<FakeTexture*>(t);
        reloadedBytes.append(reinterpret_cast<const char*>(bytes), size);
    });
    Manager().ReloadGpuTextures();
    RIMSource::SetTextureReloadFunction(nullptr);
    EXPECT_NE(reloaded, nullptr);
    EXPECT_EQ(reloadedBytes.size(), std::string("rock texelsmoss texels").size());

    // Unloading the module takes its graphics with it; the held texture stays until released.
    ASSERT_TRUE(Manager().UnloadRIM(u"Cave.rim"));
    EXPECT_EQ(Read(u"cave.are"), "<none>");
    EXPECT_EQ(Read(u"moss.dds"), "<none>");
    EXPECT_EQ(Manager().GetSourceState(u"cave.gpu.rim"), ResourceManager::RIMFailed);
    Manager().Update(0);
    EXPECT_EQ(texture->bytes, "rock texels");
    rock.Release();
    Manager().Update(0);
    queue.RunQueued();
    EXPECT_EQ(CountingTextureHelper::released.load(), 2);
    // Both archives are gone and may be loaded again.
    EXPECT_EQ(Manager().GetSourceState(u"cave.rim"), ResourceManager::RIMRegistered);
    EXPECT_EQ(Manager().GetSourceState(u"cave.gpu.rim"), ResourceManager::RIMRegistered);
}

TEST_F(RIMSourceTest, UnregisteredNamesTryTheGpuCompanionAndEmptyArchivesDoNotLoad)
{
    ModuleFolder("names", {{"only.gpu.rim", WriteErf({{"only.dds", "t"}})},
                           {"empty.rim", WriteErf({})}});
    EXPECT_TRUE(Load("only.rim"));
    EXPECT_EQ(Read(u"only.dds"), "t");
    EXPECT_FALSE(Load("missing.gpu.rim"));
    EXPECT_FALSE(Load("empty.rim"));
    EXPECT_EQ(Manager().GetSourceState(u"empty.rim"), ResourceManager::RIMRegistered);
}

TEST_F(RIMSourceTest, BrokenModuleArchivesFailOrLeaveOnlyTheirBadEntryUnassigned)
{
    ErfLayout layout;
    const std::vector<uint8_t> good = WriteErf({{"a.gda", "aaaa"}, {"b.gda", "bbbb"}, {"c.gda", "cccc"}}, {}, &layout);
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
        bool loads;
        const char* b; // what b.gda reads as when it loads
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> bytes = good;
        PatchU32(bytes, layout.OffsetField(0), 0x7FFFFFF0); // the data region would start past the end
        cases.push_back({"start-past-end", bytes, false, ""});
    }
    {
        std::vector<uint8_t> bytes = good;
        PatchU32(bytes, layout.OffsetField(1), layout.dataOffsets[0] - 8); // before the region
        cases.push_back({"before-region", bytes, true, "<failed>"});
    }
    {
        std::vector<uint8_t> bytes = good;
        PatchU32(bytes, layout.SizeField(1), 0xFFFFFFF0); // past the end of the file
        cases.push_back({"past-region", bytes, true, "<failed>"});
    }
    {
        std::vector<uint8_t> bytes = good;
        bytes[0] = 'X';
        cases.push_back({"version", bytes, false, ""});
    }
    {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + 60);
        cases.push_back({"truncated-table", bytes, false, ""});
    }

    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string file = "broken" + std::to_string(++n) + ".rim";
        ModuleFolder(std::string("broken_") + c.label, {{file, c.bytes}});
        EXPECT_EQ(Manager().LoadRIM(Wide(file), false, nullptr, nullptr, -1, -1, -1), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(Read(u"a.gda"), "aaaa");
            EXPECT_EQ(Read(u"b.gda"), c.b);
            EXPECT_EQ(Read(u"c.gda"), "cccc");
        }
        else
        {
            EXPECT_EQ(Read(u"a.gda"), "<none>");
            EXPECT_NE(Manager().GetSourceState(Wide(file)), ResourceManager::RIMLoading);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(RIMSourceTest, TheModulesTalkTableComesAndGoesWithItsArchive)
{
    const std::vector<uint8_t> table = TlkTest::Write({{5, u"from the module"}}, 3);
    ModuleFolder("talk", {{"talkmod.rim", WriteErf({{"talkmod.tlk", std::string(table.begin(), table.end())}})}});
    // The archive tree that the talk table watches.
    Messages::Observable archives;
    CTlkTable tables;
    tables.Watch(&archives);

    ASSERT_TRUE(Load("talkmod.rim"));
    archives.Notify(RimLoadedMessage(u"talkmod"));
    EXPECT_EQ(tables.GetEntryCount(), 1);
    YDBase::YDString text;
    EXPECT_TRUE(tables.GetString(5, text));

    // The module layer unloads, then announces it: the table's hold lets the archive go.
    ASSERT_TRUE(Manager().UnloadRIM(u"talkmod.rim"));
    archives.Notify(RimUnloadedMessage(u"talkmod"));
    EXPECT_EQ(tables.GetEntryCount(), 0);
    Manager().Update(0);
    EXPECT_EQ(Manager().GetSourceState(u"talkmod.rim"), ResourceManager::RIMRegistered);
}
}
