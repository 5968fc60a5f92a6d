// Many module archives loading and unloading on the file thread while other threads look their
// names up and read them: every answer is either absent, failed (its archive went) or the right
// bytes, and nothing outlives the run. Meant to be run under the thread sanitizer too.
#include "ArchiveTestSupport.h"

#include "base/threads/Thread.h"

#include <atomic>
#include <thread>

using namespace ArchiveTest;
using QmTest::WriteErf;
using YDBase::YDString;
using YDResMan::ResourceManager;

namespace
{
constexpr int kArchives = 24;
constexpr int kRounds = 6;
constexpr int kReaders = 3;

std::string Expected(int i)
{
    return "module " + std::to_string(i) + std::string(static_cast<size_t>(100 + i), static_cast<char>('a' + i % 26));
}

class ModuleArchiveSoakTest : public ArchiveTest::ArchiveTest
{
};

TEST_F(ModuleArchiveSoakTest, LookupsStayRightWhileDozensOfArchivesLoadAndUnload)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (int i = 0; i < kArchives; ++i)
        files.push_back({"soak" + std::to_string(i) + ".rim",
                         WriteErf({{"m" + std::to_string(i) + ".gda", Expected(i)}, {"pad.gda", "p"}})});
    const YDString folder = Folder("soak", files);
    scratch.Write("soak/keep.txt", "x");
    ASSERT_TRUE(Manager().AddSource(folder, YDResMan::SourceKindFolderTree, 100007));

    FileThreadManager threads;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
    {
        readers.emplace_back([&, r] {
            int i = r;
            while (!done.load())
            {
                i = (i + 7) % kArchives;
                YDResMan::ResourceHandle handle(
                    Manager().GetResource(Wide("m" + std::to_string(i) + ".gda"), 3, nullptr, false));
                if (handle.IsEmpty() || !handle.WaitUntilLoaded())
                    continue;
                if (Bytes(handle.GetData(), handle.GetSize()) != Expected(i))
                    ++wrong;
            }
        });
    }
    std::thread frames([&] {
        while (!done.load())
        {
            Manager().Update(1);
            Multithreading::Yield();
        }
    });

    for (int round = 0; round < kRounds; ++round)
    {
        for (int i = 0; i < kArchives; ++i)
            Manager().LoadRIM(Wide("soak" + std::to_string(i) + ".rim"), true, nullptr, nullptr, -1, -1, -1);
        for (int i = round % 2; i < kArchives; i += 2)
            Manager().UnloadRIM(Wide("soak" + std::to_string(i) + ".rim"));
    }
    // Let every load finish before the threads go.
    for (int i = 0; i < kArchives; ++i)
    {
        while (Manager().GetSourceState(Wide("soak" + std::to_string(i) + ".rim")) == ResourceManager::RIMLoading)
            Multithreading::Yield();
    }
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    frames.join();
    EXPECT_EQ(wrong.load(), 0);

    // Once the unloaded archives have gone, every archive loads again and serves its own bytes.
    for (int i = 0; i < kArchives; ++i)
    {
        const YDString file = Wide("soak" + std::to_string(i) + ".rim");
        // An archive unloaded while a reader held one of its entries goes at a later frame step,
        // and a step gives way to a load that holds the source list: so frames go on until then.
        for (int32_t state = Manager().GetSourceState(file);
             state == ResourceManager::RIMLoading || state == ResourceManager::RIMFailed;
             state = Manager().GetSourceState(file))
        {
            Manager().Update(0);
            Multithreading::Yield();
        }
        if (Manager().GetSourceState(file) != ResourceManager::RIMLoaded)
        {
            EXPECT_TRUE(Manager().LoadRIM(file, false, nullptr, nullptr, -1, -1, -1)) << i;
        }
        EXPECT_EQ(Read(Wide("m" + std::to_string(i) + ".gda")), Expected(i)) << i;
    }
    for (int i = 0; i < kArchives; ++i)
        Manager().UnloadRIM(Wide("soak" + std::to_string(i) + ".rim"));
    Manager().Update(0);
}
}
