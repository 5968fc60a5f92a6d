// Resource entries, handles and requests: reference counting, unloading, cancelling a queued read,
// the read task pool and follow-up tasks, synchronous requests and the type handlers.
#include "ResourceTestSupport.h"

#include "base/threads/Task.h"
#include "resources/manager/PureResourceHelper.h"
#include "resources/manager/Resource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/xml/XMLResourceRequest.h"

#include <atomic>

using namespace ResManTest;
using YDBase::YDString;
using YDResMan::Resource;
using YDResMan::ResourceHandle;

namespace
{
// Loose files in a scratch folder are requested by name through handles, and the tests follow the
// entry behind them from request to load to unload. Handles to the same name count on one entry,
// and the last release unloads it. Where the moment between request and read matters, a manual
// queue holds the read until the test runs it. A name can be requested once its source has listed
// it, so tests that write further files rescan the folder first. Handler registration and the
// synchronous check outlive a handle, and the tests that set them put them back.
class ResourceHandleTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        folder = MapCategory(scratch, "ovr", "ovr");
        scratch.Write("ovr/a.txt", "alpha");
        scratch.Write("ovr/b.txt", "bravo");
        scratch.Write("ovr/empty.txt", "");
        // Added after the three files are written, so the first listing already has them.
        ASSERT_TRUE(Add(folder, YDResMan::SourceKindFolder, 1));
    }

    ScratchFolder scratch;
    YDString folder;
};

TEST_F(ResourceHandleTest, HandlesShareOneEntryAndTheLastReleaseUnloadsIt)
{
    ResourceHandle first = YDResMan::RequestResourceAndWait(u"A.txt", 3);
    ResourceHandle second = YDResMan::RequestResourceAndWait(u"a.txt", 3);
    ASSERT_FALSE(first.IsEmpty());
    // Kept as a plain pointer because the handles are released below. The entry stays with its
    // source after unloading, so its count and state can still be read.
    Resource* entry = first.GetEntry();
    EXPECT_EQ(second.GetEntry(), entry);
    EXPECT_EQ(entry->GetRefCount(), 2u);
    EXPECT_EQ(first.GetName(), YDString(u"a.txt"));
    EXPECT_EQ(first.GetSourceName(), folder);
    EXPECT_FALSE(first.IsFromRIM());

    {
        ResourceHandle copy = first;
        ResourceHandle assigned;
        assigned = second;
        assigned = first; // the same entry: nothing changes
        ResourceHandle moved = std::move(copy);
        // The moved-from handle must give up its entry, or its destructor would take off a count
        // that now belongs to the new handle.
        EXPECT_TRUE(copy.IsEmpty());
        // The copy makes 3 and the first assignment 4. Assigning the same entry again and moving
        // leave it at 4: first, second, assigned and moved.
        EXPECT_EQ(entry->GetRefCount(), 4u);
    }
    // The scope's end takes off assigned and moved. The emptied copy takes off nothing.
    EXPECT_EQ(entry->GetRefCount(), 2u);

    first.Release();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(Bytes(second.GetData(), second.GetSize()), "alpha");
    second.Release();
    EXPECT_EQ(entry->GetRefCount(), 0u);
    EXPECT_EQ(entry->GetStoredState(), Resource::StateNotLoaded);
}

TEST_F(ResourceHandleTest, MoreHoldersThanASixteenBitCountKeepTheEntryLoaded)
{
    ResourceHandle first = YDResMan::RequestResourceAndWait(u"a.txt", 3);
    ASSERT_FALSE(first.IsEmpty());
    // With the first handle this makes 70001 holders. Kept in 16 bits the count would read 4465
    // (70001 - 65536), and would reach zero after that many releases with thousands of holders
    // left.
    std::vector<ResourceHandle> copies(70000, first);
    EXPECT_EQ(first.GetEntry()->GetRefCount(), 70001u);
    copies.resize(4465); // 65536 released: a 16-bit count would have wrapped to 0 and unloaded
    EXPECT_EQ(first.GetEntry()->GetStoredState(), Resource::StateLoaded);
    EXPECT_EQ(Bytes(first.GetData(), first.GetSize()), "alpha");
}

TEST_F(ResourceHandleTest, TheXMLLayerRequestsThroughTheManager)
{
    std::unique_ptr<XMLParser2::IResourceHold> hold = XMLParser2::RequestResourceAndWait(u"b.txt", 3);
    ASSERT_TRUE(hold);
    EXPECT_EQ(Bytes(hold->GetData(), hold->GetSize()), "bravo");
    // A missing name gives a null pointer here, not a hold that is empty.
    EXPECT_FALSE(XMLParser2::RequestResourceAndWait(u"missing.txt", 3));
}

TEST_F(ResourceHandleTest, AnEmptyHandleAnswersNothing)
{
    // An empty name is not an error: it gives an empty handle, whose calls below must all answer
    // without an entry behind them.
    ResourceHandle empty = YDResMan::RequestResource(YDString(), 3);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetState(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_TRUE(empty.GetName().IsEmpty());
    EXPECT_FALSE(empty.LockSource());
    EXPECT_FALSE(empty.WaitUntilLoaded());
    EXPECT_TRUE(YDResMan::RequestResourceAndWait(u"missing.txt", 3).IsEmpty());
}

TEST_F(ResourceHandleTest, ReleasingWhileTheReadIsQueuedCancelsItWithoutReading)
{
    // Reads stay in this queue until the test runs them, which makes the state between request and
    // read visible.
    ManualFileQueue files;
    ResourceHandle handle = YDResMan::RequestResource(u"a.txt", 3);
    ASSERT_FALSE(handle.IsEmpty());
    Resource* entry = handle.GetEntry();
    EXPECT_EQ(handle.GetState(), Resource::StateLoading);
    EXPECT_EQ(files.QueuedCount(), 1u);

    handle.Release();
    // The state goes back at once, although the task is still in the queue.
    EXPECT_EQ(entry->GetStoredState(), Resource::StateNotLoaded);
    // Were the task to read, the missing file would fail it (5); cancelled, it never looks.
    scratch.Remove("ovr/a.txt");
    // A cancelled task still has to be run. It then reports Finished, neither success nor failure,
    // and only afterwards is its place in the pool free again.
    EXPECT_EQ(files.RunNext(), Multithreading::TaskResultFinished);
    EXPECT_EQ(YDResMan::GetReadRequestPoolInUse(), 0u);

    // The next request reads again, and meets the missing file.
    ResourceHandle again = YDResMan::RequestResource(u"a.txt", 3);
    EXPECT_EQ(files.RunNext(), Multithreading::TaskResultFailed);
    // A failed wait also empties the handle, so the caller is not left holding an entry without
    // data.
    EXPECT_FALSE(again.WaitUntilLoaded());
    EXPECT_TRUE(again.IsEmpty());
}

TEST_F(ResourceHandleTest, ReleasingAfterTheReadButBeforeAnyPollFreesTheBytes)
{
    ManualFileQueue files;
    ResourceHandle handle = YDResMan::RequestResource(u"b.txt", 3);
    Resource* entry = handle.GetEntry();
    // The read is done, but the handle has not been asked for its state or data since, so nobody
    // has collected the bytes yet.
    EXPECT_EQ(files.RunNext(), Multithreading::TaskResultSucceeded);
    handle.Release(); // the bytes the task left are freed here (the leak checker watches)
    EXPECT_EQ(entry->GetStoredState(), Resource::StateNotLoaded);

    // A second round shows that the entry can be loaded again after its uncollected bytes were
    // dropped.
    ResourceHandle reread = YDResMan::RequestResource(u"b.txt", 3);
    files.RunQueued();
    ASSERT_TRUE(reread.WaitUntilLoaded());
    EXPECT_EQ(Bytes(reread.GetData(), reread.GetSize()), "bravo");
}

TEST_F(ResourceHandleTest, AnEmptyLooseFileIsFoundButNeverLoads)
{
    ResourceHandle handle = YDResMan::RequestResource(u"empty.txt", 3);
    ASSERT_FALSE(handle.IsEmpty());
    // The entry is found, so the handle is not empty, but with no bytes to read it does not start
    // loading. A missing name differs: its handle is empty from the start.
    EXPECT_EQ(handle.GetState(), Resource::StateNotLoaded);
    EXPECT_FALSE(handle.WaitUntilLoaded());
    EXPECT_TRUE(handle.IsEmpty());
}

TEST_F(ResourceHandleTest, ThePoolDoublesWhenMoreReadsAreInFlightAndIsReusedAfterwards)
{
    ManualFileQueue files;
    ASSERT_EQ(YDResMan::GetReadRequestPoolInUse(), 0u);
    // Asked for at run time, so the test holds whatever size the pool has by now.
    const uint32_t capacity = YDResMan::GetReadRequestPoolCapacity();
    ASSERT_GE(capacity, 4u);

    const auto requestAll = [&] {
        std::vector<ResourceHandle> handles;
        // The bound is inclusive, giving one request more than the pool holds: with a capacity of
        // 4, f0 to f4 are five requests.
        for (uint32_t i = 0; i <= capacity; ++i)
            handles.push_back(YDResMan::RequestResource(Wide("f" + std::to_string(i) + ".txt"), 3));
        return handles;
    };
    for (uint32_t i = 0; i <= capacity; ++i)
        scratch.Write("ovr/f" + std::to_string(i) + ".txt", std::to_string(i));
    // The new files are unknown to the source until this rescan, and the requests would come back
    // empty.
    ASSERT_TRUE(Manager().RescanFolders(YDResMan::ResourceManager::NameList{folder}));

    std::vector<ResourceHandle> handles = requestAll();
    EXPECT_EQ(YDResMan::GetReadRequestPoolInUse(), capacity + 1);
    // One read too many doubles the pool: a capacity of 4 becomes 8, with 5 in use.
    EXPECT_EQ(YDResMan::GetReadRequestPoolCapacity(), capacity * 2);
    files.RunQueued();
    EXPECT_EQ(YDResMan::GetReadRequestPoolInUse(), 0u);
    // Each file holds its own number, so reads mixed up while the pool grew would show here.
    for (uint32_t i = 0; i <= capacity; ++i)
        EXPECT_EQ(Bytes(handles[i].GetData(), handles[i].GetSize()), std::to_string(i));

    // Letting all handles go unloads the entries. Otherwise the second round would find them
    // loaded and need no reads.
    handles.clear();
    handles = requestAll();
    files.RunQueued();
    EXPECT_EQ(YDResMan::GetReadRequestPoolCapacity(), capacity * 2) << "tasks are reused";
}

// Counts how often it is run. The count is atomic because, without a manual queue, the run may
// happen on another thread than the one that checks it.
class CountingTask : public Multithreading::Task
{
public:
    CountingTask() : Multithreading::Task(Multithreading::TaskKindFileIO) {}
    Multithreading::TaskResult Run(float) override
    {
        ++runs;
        return Multithreading::TaskResultSucceeded;
    }
    std::atomic<int> runs{0};
};

TEST_F(ResourceHandleTest, AFollowUpTaskRunsOnceAfterASuccessfulReadOnly)
{
    scratch.Write("ovr/gone.txt", "soon gone");
    ASSERT_TRUE(Manager().RescanFolders(YDResMan::ResourceManager::NameList{folder}));
    // Removed after it was listed, so the request still finds an entry and the failure comes from
    // the read itself.
    scratch.Remove("ovr/gone.txt");

    // Both tasks are declared before the handles and so are destroyed after them. The manager is
    // given plain pointers to them.
    CountingTask afterGood;
    CountingTask afterBad;
    ResourceHandle good(Manager().GetResource(u"a.txt", 3, &afterGood, false));
    ResourceHandle bad(Manager().GetResource(u"gone.txt", 3, &afterBad, false));
    EXPECT_TRUE(good.WaitUntilLoaded());
    EXPECT_FALSE(bad.WaitUntilLoaded());
    // Checked straight after the wait, so the follow-up must have run by the time the wait
    // returns.
    EXPECT_EQ(afterGood.runs.load(), 1);
    EXPECT_EQ(afterBad.runs.load(), 0);
}

TEST_F(ResourceHandleTest, ASynchronousRequestReadsOnTheCallingThread)
{
    ManualFileQueue files;
    // While this check answers true, requests read on the spot. It applies to all requests, not
    // just this handle, and so is cleared at the end of the test.
    YDResMan::SetSynchronousRequestCheck([] { return true; });
    ResourceHandle handle = YDResMan::RequestResourceAndWait(u"a.txt", 3);
    EXPECT_EQ(handle.GetState(), Resource::StateLoaded);
    // Nothing here runs the queue, so the bytes can only have come from a read made by the request
    // itself.
    EXPECT_EQ(files.QueuedCount(), 0u);
    EXPECT_EQ(Bytes(handle.GetData(), handle.GetSize()), "alpha");

    // Loaded or not, the handle comes back.
    scratch.Remove("ovr/b.txt");
    // Unlike a failed wait on a queued read, which empties the handle, this one keeps its entry,
    // and the caller has to look at the state to learn of the error.
    ResourceHandle failed = YDResMan::RequestResourceAndWait(u"b.txt", 3);
    EXPECT_FALSE(failed.IsEmpty());
    EXPECT_EQ(failed.GetState(), Resource::StateErrorOnLoad);
    YDResMan::SetSynchronousRequestCheck(nullptr);
}

// Turns the bytes into an object of its own, as the texture handler does.
class TextHelper : public YD::PureResourceHelper
{
public:
    // Static, so the test can read and set them without keeping a pointer to the registered
    // handler.
    static inline std::atomic<int> processed{0};
    static inline std::atomic<int> released{0};
    static inline std::atomic<bool> fail{false};

    // The output pointer really leads to a std::string, and whoever uses the data must cast it
    // back. A forced failure returns before anything is allocated, so there is nothing to release.
    bool Process(uint8_t* data, uint32_t size, Resource*, uint8_t** outData, uint32_t* outSize) override
    {
        ++processed;
        if (fail.load())
            return false;
        *outData = reinterpret_cast<uint8_t*>(new std::string("object:" + Bytes(data, size)));
        *outSize = 8;
        return true;
    }
    void Release(uint8_t* data, uint32_t, Resource*) override
    {
        ++released;
        // Must be deleted as the type that Process created. Raw file bytes must not be passed in
        // here.
        delete reinterpret_cast<std::string*>(data);
    }
    // The object has its own copy of the text, so the bytes read from the file are not needed
    // after Process.
    bool KeepsSource() const override { return false; }
};

TEST_F(ResourceHandleTest, TheTypeHandlerRunsOnceOnFirstUseAndReleasesWithTheEntry)
{
    scratch.Write("ovr/pic.tst", "pixels");
    scratch.Write("ovr/bad.tst", "broken");
    ASSERT_TRUE(Manager().RescanFolders(YDResMan::ResourceManager::NameList{folder}));
    YD::PureResourceHelper::Register(u"tst", new TextHelper());
    // The counters are static and would otherwise carry over from an earlier run of this test.
    TextHelper::processed = 0;
    TextHelper::released = 0;

    {
        ResourceHandle handle = YDResMan::RequestResourceAndWait(u"pic.tst", 3);
        ASSERT_FALSE(handle.IsEmpty());
        EXPECT_EQ(TextHelper::processed.load(), 0) << "the handler waits for the first use";
        auto* object = reinterpret_cast<std::string*>(handle.GetData());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(*object, "object:pixels");
        // A second call gives the same object and does not run the handler again.
        EXPECT_EQ(handle.GetData(), reinterpret_cast<uint8_t*>(object));
        EXPECT_EQ(TextHelper::processed.load(), 1);
    }
    // The handle was the only holder, so the end of its scope unloads the entry and passes the
    // object to the handler's Release.
    EXPECT_EQ(TextHelper::released.load(), 1);

    TextHelper::fail = true;
    ResourceHandle bad = YDResMan::RequestResourceAndWait(u"bad.tst", 3);
    // The file itself was read, so the request succeeds. The handler's failure appears only when
    // the data is first asked for.
    ASSERT_FALSE(bad.IsEmpty());
    EXPECT_EQ(bad.GetData(), nullptr);
    EXPECT_EQ(bad.GetState(), Resource::StateErrorOnLoad);
    bad.Release();
    EXPECT_EQ(TextHelper::released.load(), 1) << "nothing of a failed run is handed back";
    TextHelper::fail = false;

    // Registering null takes the handler away again, so later requests for this extension get
    // plain bytes.
    YD::PureResourceHelper::Register(u"tst", nullptr);
    EXPECT_EQ(YD::PureResourceHelper::FindForName(u"pic.tst"), nullptr);
}
}
