// Several threads request and release resources while another edits a watched folder and runs
// the frame step, with reads on a real file thread. Every load that succeeds must hold one whole
// version of its file, current or earlier; everything else (missing names, empty files, reads
// that lost a race with an edit) may fail, but never hand out a mix. Bounded by counts, not time.
#include "ResourceTestSupport.h"

#include "resources/manager/Resource.h"
#include "resources/manager/ResourceHandle.h"

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace ResManTest;
using YDBase::YDString;
using YDResMan::ResourceHandle;

namespace
{
constexpr int kNames = 12;
constexpr int kReaders = 4;
constexpr int kRequestsPerReader = 1500;
constexpr int kEdits = 300;

std::string FileName(int index)
{
    return "res" + std::to_string(index) + ".dat";
}

// Version v of a file: a header naming it, then a body whose length and bytes depend on v.
std::string Version(int index, int version)
{
    std::string text = FileName(index) + "|" + std::to_string(version) + "|";
    text.append(static_cast<size_t>((version * 37 + index * 11) % 300), static_cast<char>('a' + version % 26));
    return text;
}

// Whether the bytes are exactly some version of the file.
bool IsWholeVersion(int index, const std::string& bytes)
{
    const std::string prefix = FileName(index) + "|";
    if (bytes.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t bar = bytes.find('|', prefix.size());
    if (bar == std::string::npos || bar == prefix.size())
        return false;
    const int version = std::stoi(bytes.substr(prefix.size(), bar - prefix.size()));
    return bytes == Version(index, version);
}

class ResourceSoakTest : public ManagerTest
{
protected:
    ScratchFolder scratch;
};

TEST_F(ResourceSoakTest, RequestsReleasesEditsAndFrameStepsTogether)
{
    const YDString folder = MapCategory(scratch, "soak", "soak");
    for (int i = 0; i < kNames; ++i)
        scratch.Write("soak/" + FileName(i), Version(i, 0));
    scratch.Write("soak/empty.dat", "");
    scratch.Write("soak/sub/deep.dat", "deep");

    std::atomic<int> loaded{0};
    std::atomic<int> readersDone{0};
    std::atomic<int> wrongBytes{0};
    std::mutex firstWrongLock;
    std::string firstWrong;
    const auto noteWrong = [&](const YDString& name, const std::string& bytes) {
        ++wrongBytes;
        std::lock_guard<std::mutex> guard(firstWrongLock);
        if (firstWrong.empty())
            firstWrong = Narrow(name) + " held " + std::to_string(bytes.size()) + " bytes: " + bytes.substr(0, 40);
    };
    {
    FileThreadManager threads;
    ASSERT_TRUE(Add(folder, YDResMan::SourceKindFolderTree, 0, true));
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
    {
        readers.emplace_back([&, r] {
            std::mt19937 random(1234u + static_cast<unsigned>(r));
            std::vector<ResourceHandle> kept;
            for (int n = 0; n < kRequestsPerReader; ++n)
            {
                const int pick = static_cast<int>(random() % (kNames + 3));
                const int index = pick < kNames ? pick : -1;
                const YDString name = index >= 0     ? Wide(FileName(index))
                                      : pick == kNames ? YDString(u"empty.dat")
                                      : pick == kNames + 1 ? YDString(u"missing.dat")
                                                           : YDString(u"deep.dat");
                if (random() % 3 == 0)
                {
                    // Asked for and dropped at once: the read is often still queued.
                    YDResMan::RequestResource(name, 3);
                    continue;
                }
                ResourceHandle handle = YDResMan::RequestResourceAndWait(name, 3);
                if (handle.IsEmpty())
                    continue;
                const std::string bytes = Bytes(handle.GetData(), handle.GetSize());
                ++loaded;
                if (index >= 0 ? !IsWholeVersion(index, bytes) : bytes != "deep")
                    noteWrong(name, bytes);
                // Some holds outlive a few requests, so edits meet held entries.
                kept.push_back(std::move(handle));
                if (kept.size() > 3)
                    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(random() % kept.size()));
            }
            // Still whole after all the edits: a hold never changes under its holder.
            for (ResourceHandle& handle : kept)
            {
                const std::string bytes = Bytes(handle.GetData(), handle.GetSize());
                if (bytes != "deep" && bytes.find('|') == std::string::npos)
                    noteWrong(handle.GetName(), bytes);
            }
            ++readersDone;
        });
    }

    std::thread editor([&] {
        // The edits begin once the readers are under way, so that they meet reads in flight on a
        // loaded machine too, where the threads may start long after one another.
        while (loaded.load() < kReaders && readersDone.load() < kReaders)
            std::this_thread::yield();
        std::mt19937 random(99);
        for (int e = 1; e <= kEdits; ++e)
        {
            const int index = static_cast<int>(random() % kNames);
            const std::string relative = "soak/" + FileName(index);
            switch (random() % 4)
            {
            case 0:
                scratch.Remove(relative);
                break;
            default:
                scratch.Replace(relative, Version(index, e));
                break;
            }
            YDResMan::ResourceManager::Instance().Update(1);
        }
    });

    editor.join();
    for (std::thread& reader : readers)
        reader.join();
    }

    EXPECT_GT(loaded.load(), 0);
    EXPECT_EQ(wrongBytes.load(), 0) << firstWrong;
    // Every read finished or was cancelled, and its task went back to the pool.
    EXPECT_EQ(YDResMan::GetReadRequestPoolInUse(), 0u);
}
}
