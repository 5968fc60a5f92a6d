// The game's locker client against the in-memory store on the loopback HTTP peer: the start after a
// login, uploads from memory and from disk in the store's chunks, what the queue keeps, the files
// it refuses to read, the store's failures and their dialogs, the replace of a listed file, the
// removal of older copies, and the facade's start, counts and close of the client, also while
// writers queue from their own threads.
#include "online/features/LockerClient.h"

#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/locker/SkarrowLocker.h"
#include "platform/sockets/StandIn.h"
#include "resources/images/JPGFileAccess.h"
#include "tests/online/features/OnlineFeaturesHarness.h"
#include "tests/online/peers/HttpPeer.h"
#include "tests/online/peers/LockerStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace LockerClientTestLocal
{
using TestPeers::HttpPeer;
using TestPeers::LockerStore;

// The blank here and the slash and blank in the path show the escaping in the queries: the persona
// goes out as Brann%20Dunmoor and the path as %2Fquellmoor%20pc%2F134835.
constexpr char kPersona[] = "Brann Dunmoor";
constexpr char kPath[] = "/quellmoor pc/134835";

YDBase::YDString Wide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

// Byte i is the low byte of i * 31 + seed + i / 7, so seed 1 gives 1 at index 0, 32 at index 1 and
// 219 at index 7. Without the i / 7 term the bytes would repeat every 256, and a chunk lost or put
// in the wrong place by such a distance would still compare equal; with it they repeat only after
// 896.
std::string Pattern(size_t size, int32_t seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed + i / 7) & 0xFF);
    return bytes;
}

// Records what the client reports to the community screen. The paths are kept in order and the
// refreshes and ends are counted, but the progress holds only the last fraction, so a test sees
// where an upload ended and not its steps.
class RecordingCommunity final : public Ydrin::ICommunityScreen
{
public:
    int32_t refreshes = 0;
    std::vector<std::u16string> paths;
    float progress = 0.0f;
    int32_t finished = 0;
    void UpdateOnlineDetails() override { ++refreshes; }
    void SetUploadPath(const YDBase::YDString& path) override { paths.push_back(path.c_str()); }
    void SetUploadProgress(float fraction) override { progress = fraction; }
    void OnUploadFinished() override { ++finished; }
};

// Builds the line that the recording interface keeps for a message box: Dialog(374429) is
// "#374429|#325483|GUI.DialogBoxClosed". Comparing whole lines also checks the button text and the
// closing message.
std::u16string Dialog(uint32_t text)
{
    return u"#" + std::u16string(YDBase::YDString::Formatted(u"%u", text).c_str()) + u"|#325483|GUI.DialogBoxClosed";
}

class LockerClientTest : public OnlineTest::OnlineSocketsTest
{
protected:
    // The framework gets everything but the locker's address, which holds the peer's port and so
    // can only be set by ServeStore. The key must equal the one the store is built with.
    void SetUp() override
    {
        OnlineSocketsTest::SetUp();
        framework.calls = &calls;
        framework.lockerPersona = kPersona;
        framework.lockerKey = "PK";
        framework.lockerPath = kPath;
    }
    // The client goes first, since it reads the framework through its callback and may still have
    // a transfer open to the peer. The base class tears down last, when nothing here uses its
    // sockets any more.
    void TearDown() override
    {
        client.reset();
        online.reset();
        peer.reset();
        OnlineSocketsTest::TearDown();
    }
    std::string StoreUrl() const { return "http://127.0.0.1:" + std::to_string(peer->Port()) + "/locker"; }
    void ServeStore()
    {
        // A new peer starts with an empty request log and its own port, so the address is written
        // to the framework again after it.
        peer = std::make_unique<HttpPeer>(HttpPeer::Handlers{{{"/locker", store.Route()}}});
        framework.lockerUrl = StoreUrl();
    }
    // Builds a client that is not logged in. The scratch folder becomes its writable folder, which
    // decides what files it agrees to read. An earlier client is destroyed only after the new one
    // has been constructed.
    LockerClient& Make()
    {
        client = std::make_unique<LockerClient>([this] { return &framework; });
        client->SetWritableFolder(Wide(folder.Path()));
        return *client;
    }
    // Logged in and listed, with the community screen up.
    LockerClient& Ready()
    {
        // The address has to be in the framework before OnLoggedIn, because the client fetches it
        // from there during the login.
        ServeStore();
        gui.community = &community;
        LockerClient& c = Make();
        c.OnLoggedIn();
        // The maximum stays at -1 until GetFileCounts has something to report, so a value of zero
        // or more means that the listing has arrived. The check does not end the test, and the
        // client is returned even after a timeout.
        EXPECT_TRUE(StepUntil([&] { return Counts().second >= 0; }));
        return c;
    }
    // The client's frame steps and its store's idle steps (the link's pump in the program).
    bool StepUntil(const std::function<bool()>& done, LockerClient* which = nullptr)
    {
        LockerClient* c = which ? which : client.get();
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > guard)
                return false;
            c->Update();
            // The client's Update alone does not move the transfer; the store object needs its own
            // step in each round.
            SkarrowLockerUpdate(c->GetStore());
            std::this_thread::yield();
        }
        return true;
    }
    // Both halves count: the queue must be empty and the state back at 0, so that the answer to
    // the last request has been worked through as well.
    bool Idle() { return StepUntil([this] { return client->GetQueueLength() == 0 && client->GetState() == 0; }); }
    // Starts both numbers at -1, which no listing yields, so that a caller can tell counts that
    // were not filled in from a store with 0 files.
    std::pair<int32_t, int32_t> Counts() const
    {
        int32_t stored = -1;
        int32_t maximum = -1;
        client->GetFileCounts(stored, maximum);
        return {stored, maximum};
    }
    // Picks the requests by the cmd field of their query and keeps the order in which the peer
    // logged them, which the tests of the deletion order rely on.
    std::vector<HttpPeer::Request> Commands(const std::string& command) const
    {
        std::vector<HttpPeer::Request> found;
        for (const HttpPeer::Request& request : peer->Requests())
            if (LockerStore::Query(request.query)["cmd"] == command)
                found.push_back(request);
        return found;
    }
    // A request for a file of the scratch folder, written there first.
    HttpRequest OnDisk(const std::string& folderName, const std::string& name, const std::string& bytes)
    {
        // The body of the request stays empty, so the client can get the bytes only by reading
        // this file.
        folder.Write(folderName + "/" + name, bytes);
        HttpRequest request;
        request.folder = folder.Engine(folderName);
        request.fileName = Wide(name);
        return request;
    }
    // Neither folder nor file stands behind such a request, so the upload works only while the
    // client keeps the body. It is static because the thread test calls it from a lambda without a
    // capture.
    static HttpRequest InMemory(const std::string& name, const std::string& bytes)
    {
        HttpRequest request;
        request.fileName = Wide(name);
        request.body.assign(bytes.begin(), bytes.end());
        return request;
    }
    // Copies the store's files into m_files and points into that copy. The next call replaces the
    // copy, so a pointer from an earlier call must not be used after it. A name that is not stored
    // gives null.
    const LockerStore::File* Stored(const std::string& name) const
    {
        m_files = store.Files();
        for (const LockerStore::File& f : m_files)
            if (f.name == name)
                return &f;
        return nullptr;
    }

    // Serves the clients that the tests build themselves. The facade tests fill in the facade's
    // own framework instead.
    FakeOnlineFramework framework;
    LockerStore store{"PK"};
    std::unique_ptr<HttpPeer> peer;
    std::unique_ptr<LockerClient> client;
    RecordingCommunity community;

private:
    mutable std::vector<LockerStore::File> m_files;
};

TEST_F(LockerClientTest, AfterTheLoginTheStoreIsListedAndTheStoryExportGoesUpFromDisk)
{
    LockerClient& c = Ready();
    EXPECT_EQ(calls.front(), "FetchLockerUrl 10000");
    EXPECT_EQ(std::string(c.GetLockerURL().ToNarrow().c_str()), StoreUrl());
    ASSERT_EQ(peer->Requests().size(), 1u);
    // The listing is the only request of a login, and it carries site, key, persona and game path,
    // each value percent-encoded.
    EXPECT_EQ(peer->Requests()[0].query,
              "site=zarvoso&cmd=dir&lkey=PK&pers=Brann%20Dunmoor&game=%2Fquellmoor%20pc%2F134835");
    EXPECT_EQ(Counts(), std::make_pair(0, 500)) << "maxFiles 0 reads as 500";
    EXPECT_EQ(community.refreshes, 1);

    // The story export's request: its file in the slot folder, read when its turn comes.
    const std::string story = Pattern(10000, 1);
    // The ampersand in folder and name is deliberate test input: unescaped it would end the name
    // field of the query, so it has to arrive as %26.
    HttpRequest request = OnDisk("Characters/Brann & Co/Saves/Manual1", "Brann & Co_Story.xml", story);
    request.description = u"Story So Far";
    request.resourceType = 2101;
    // The kind is what the store receives as its type field, here type=1 in the query below.
    request.kind = 1;
    request.quiet = true;
    // Built before the request is moved into the queue, as its strings can't be relied on
    // afterwards. It is the path the community screen is expected to receive.
    const YDBase::YDString requestPath = request.folder + u"\\" + request.fileName;
    EXPECT_EQ(c.QueueUpload(std::move(request)), 1);
    ASSERT_TRUE(Idle());

    const std::vector<HttpPeer::Request> puts = Commands("put");
    ASSERT_EQ(puts.size(), 1u);
    // Here the whole query is compared, so the order of the fields and the escaping of the
    // underscore (%5F) and the dot (%2E) count too. The attr value 65537 is the 0x10001 checked on
    // the stored file below.
    EXPECT_EQ(puts[0].query, "site=zarvoso&cmd=put&lkey=PK&name=Brann%20%26%20Co%5FStory%2Exml&desc=Story%20So%20Far"
                             "&type=1&idnt=&perm=7&attr=65537&locs=10100&pers=Brann%20Dunmoor&vers=0"
                             "&game=%2Fquellmoor%20pc%2F134835");
    EXPECT_EQ(puts[0].Header("Content-Length"), "10000");
    const LockerStore::File* stored = Stored("Brann & Co_Story.xml");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->bytes, story);
    EXPECT_EQ(stored->desc, "Story So Far");
    EXPECT_EQ(stored->attr, 0x10001);
    EXPECT_EQ(Counts(), std::make_pair(1, 500));
    EXPECT_EQ(community.paths, std::vector<std::u16string>{requestPath.c_str()});
    EXPECT_FLOAT_EQ(community.progress, 1.0f);
    EXPECT_EQ(community.finished, 1);
    // One refresh came from the listing and the second from the finished upload.
    EXPECT_EQ(community.refreshes, 2);
    EXPECT_TRUE(gui.dialogs.empty());
}

// The client is not logged in while the queue is filled, so nothing can leave it early and the
// length and the kept bytes can be checked for all requests together.
TEST_F(LockerClientTest, OneRequestWaitsPerNameAndOnlyTheFirstTwoKeepTheirBytes)
{
    LockerClient& c = Make();
    EXPECT_EQ(c.QueueUpload(InMemory("a.dat", "first")), 1);
    // A name that already waits is answered with 0 and the first request stays as it was; the
    // stored bytes are "first", not "again".
    EXPECT_EQ(c.QueueUpload(InMemory("a.dat", "again")), 0);
    EXPECT_EQ(c.QueueUpload(InMemory("b.dat", "second")), 1);
    // The third loses its bytes: its file is read at its turn.
    HttpRequest third = OnDisk("Shots", "c.dat", "on disk");
    // These five bytes differ from the file's "on disk", so the stored content shows which of the
    // two was sent.
    third.body.assign(5, 'x');
    EXPECT_EQ(c.QueueUpload(std::move(third)), 1);
    // A screenshot named by its whole path: only its last part is the stored name, and the
    // extension it has is not added again.
    folder.Write("Shots/view.jpg", "jpeg bytes");
    HttpRequest shot;
    shot.fileName = Wide(folder.Path() + "/Shots/view.jpg");
    shot.resourceType = 3305;
    shot.kind = 5;
    EXPECT_EQ(c.QueueUpload(std::move(shot)), 1);
    // Five requests were made and the repeated name was turned away, which leaves four.
    EXPECT_EQ(c.GetQueueLength(), 4u);

    ServeStore();
    c.OnLoggedIn();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(store.Files().size(), 4u);
    EXPECT_EQ(Stored("a.dat")->bytes, "first");
    EXPECT_EQ(Stored("b.dat")->bytes, "second");
    EXPECT_EQ(Stored("c.dat")->bytes, "on disk");
    ASSERT_NE(Stored("view.jpg"), nullptr);
    EXPECT_EQ(Stored("view.jpg")->bytes, "jpeg bytes");
    EXPECT_EQ(Stored("view.jpg")->type, "5");
}

// Every request here is answered with 1: a path is judged when its turn comes, not when it is
// queued. Each refusal then drops just its own request, and the queue goes on to the next.
TEST_F(LockerClientTest, FilesOutsideTheWritableFolderAndMissingFilesAreRefusedAloneAndNothingIsSent)
{
    LockerClient& c = Ready();
    const std::string outside = std::filesystem::path(folder.Path()).parent_path().string() + "/elsewhere.txt";
    for (const std::string& path : {std::string("/etc/hostname"), std::string("OPTIONS:..\\..\\x"), outside,
                                    folder.Path() + "/missing.dat"})
    {
        HttpRequest request;
        request.fileName = Wide(path);
        EXPECT_EQ(c.QueueUpload(std::move(request)), 1) << path;
    }
    // A quiet request is refused like the others but opens no dialog, which is why five refusals
    // leave four dialogs at the end.
    HttpRequest quiet;
    quiet.fileName = u"/etc/passwd";
    quiet.quiet = true;
    c.QueueUpload(std::move(quiet));
    // Queued last, so its arrival at the store proves that the refusals before it did not stop the
    // queue.
    c.QueueUpload(OnDisk("Shots", "kept.dat", "kept"));
    ASSERT_TRUE(Idle());
    const std::vector<HttpPeer::Request> puts = Commands("put");
    ASSERT_EQ(puts.size(), 1u) << "only the file of the writable folder";
    EXPECT_EQ(LockerStore::Query(puts[0].query)["name"], "kept.dat");
    EXPECT_EQ(gui.dialogs, std::vector<std::u16string>(4, Dialog(LockerClient::kCannotOpenText)));
}

TEST_F(LockerClientTest, StoreFailuresDuringAnUploadDropTheQueueOrKeepItByTheirCode)
{
    LockerClient& c = Ready();
    // Arms the failure before anything is queued. The put of one.dat gets error 5, the client
    // drops two.dat unsent, and the peer has seen a single put.
    store.FailNext("put", 5);
    c.QueueUpload(InMemory("one.dat", "1"));
    c.QueueUpload(InMemory("two.dat", "2"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Commands("put").size(), 1u) << "error 5 empties the queue";
    EXPECT_TRUE(store.Files().empty());
    EXPECT_EQ(gui.dialogs, std::vector<std::u16string>{Dialog(374429)});

    // Each call arms one more failure, so with the call below two puts in a row fail with error 7.
    // In queue order these are four.dat, which shows a dialog, and three.dat, which is quiet;
    // five.dat then goes through.
    store.FailNext("put", 7);
    HttpRequest quiet = InMemory("three.dat", "3");
    quiet.quiet = true;
    store.FailNext("put", 7);
    c.QueueUpload(InMemory("four.dat", "4"));
    c.QueueUpload(std::move(quiet));
    // The third in the queue is read from its file.
    c.QueueUpload(OnDisk("Up", "five.dat", "5"));
    ASSERT_TRUE(Idle());
    // One put from the first half and three from this one: after error 7 the client goes on to the
    // next request.
    EXPECT_EQ(Commands("put").size(), 4u) << "error 7 keeps the others";
    ASSERT_EQ(store.Files().size(), 1u);
    EXPECT_EQ(store.Files()[0].name, "five.dat");
    EXPECT_EQ(gui.dialogs, (std::vector<std::u16string>{Dialog(374429), Dialog(374434)})) << "the quiet one says nothing";
}

TEST_F(LockerClientTest, AListedFileOfTheSameNameIsReplacedUnderItsIdntAndAFullStoreEndsEachUpload)
{
    // The empty idnt leaves it to the store to give one, which the test reads back below. The name
    // differs from the upload's in case only, so the match between shot.jpg and Shot.JPG has to
    // ignore case.
    store.Add({kPersona, kPath, "Shot.JPG", "Screenshot", "5", "", 65537, 3, 2, 140, 0, "old"});
    LockerClient& c = Ready();
    const std::string idnt = store.Files()[0].idnt;
    HttpRequest shot = InMemory("shot.jpg", "new picture");
    shot.kind = 5;
    c.QueueUpload(std::move(shot));
    ASSERT_TRUE(Idle());
    // The replace takes over idnt, permission 3 and version 2 of the listed file and sets over to
    // 1. With at(), a missing field ends the test instead of reading as empty text.
    const std::map<std::string, std::string> query = LockerStore::Query(Commands("put").at(0).query);
    EXPECT_EQ(query.at("idnt"), idnt);
    EXPECT_EQ(query.at("over"), "1");
    EXPECT_EQ(query.at("perm"), "3");
    EXPECT_EQ(query.at("vers"), "2");
    ASSERT_EQ(store.Files().size(), 1u);
    EXPECT_EQ(store.Files()[0].bytes, "new picture");
    EXPECT_EQ(Counts(), std::make_pair(1, 500)) << "the count stays";
    EXPECT_EQ(community.refreshes, 2);

    // A store without room: each upload is stored and ends, the listing as it was.
    store.SetLimits(1, 1 << 20);
    // Ready starts another peer, so the client that talks to the old one goes first. The new
    // peer's log is empty, and the puts counted below are only those of this half.
    client.reset();
    Ready();
    client->QueueUpload(InMemory("x.dat", "x"));
    client->QueueUpload(InMemory("y.dat", "y"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Commands("put").size(), 2u);
    // The maximum of 1 is the limit set above, and the stored count stays at 1 although two
    // uploads went out.
    EXPECT_EQ(Counts(), std::make_pair(1, 1));
    EXPECT_TRUE(gui.dialogs.empty());
}

TEST_F(LockerClientTest, WithoutTheCommunityScreenAnUploadedPictureIsMarkedInItsOwnFile)
{
    LockerClient& c = Ready();
    // Taken away only after Ready, which puts the screen up for the listing. From here on the
    // client finds no community screen when an upload ends.
    gui.community = nullptr;
    // Each call opens the file anew and hands over the access object as a temporary, which is gone
    // at the end of the statement. The file is thus no longer held when the next line or the
    // client reads it.
    const auto open = [this](const std::string& name, uint32_t access) {
        return std::make_unique<YDFileAccess::JPGFileAccess>(Wide(folder.Path() + "/Shots/" + name), access,
                                                             YDFileAccess::kOpenExisting, 0);
    };
    // The game's pictures carry the program's metadata block; the start and end of an image are
    // all such a block needs around it.
    const std::string bare("\xFF\xD8\xFF\xD9", 4);
    folder.Write("Shots/view.jpg", bare);
    const YDFileAccess::ImageMetadata type{{YDBase::YDString(u"Type"), YDBase::YDString(u"1")}};
    ASSERT_TRUE(open("view.jpg", YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite)->WriteMetadata(&type));
    // Read before the upload, because the client changes the file afterwards. The store must have
    // got these unmarked bytes, while the file on disk has the Status tag added.
    const std::string jpeg = folder.ReadBytes("Shots/view.jpg");
    folder.Write("Shots/foreign.jpg", bare);
    HttpRequest shot = OnDisk("Shots", "view.jpg", jpeg);
    shot.kind = 5;
    HttpRequest other = OnDisk("Shots", "other.jpg", jpeg);
    // With the same content as the screenshot, only the kind differs, so a missing mark can only
    // come from the kind.
    other.kind = 4;
    HttpRequest foreign;
    foreign.folder = folder.Engine("Shots");
    foreign.fileName = u"foreign.jpg";
    // Of a kind that does get the mark, but the file has no metadata block, so that alone keeps it
    // unchanged.
    foreign.kind = 6;
    c.QueueUpload(std::move(shot));
    c.QueueUpload(std::move(other));
    c.QueueUpload(std::move(foreign));
    ASSERT_TRUE(Idle());
    ASSERT_EQ(store.Files().size(), 3u);
    EXPECT_EQ(Stored("view.jpg")->bytes, jpeg);
    const YDFileAccess::ImageMetadata marked = open("view.jpg", YDFileAccess::kGenericRead)->GetMetadata();
    ASSERT_EQ(marked.count(YDBase::YDString(u"Status")), 1u);
    EXPECT_EQ(std::u16string(marked.at(YDBase::YDString(u"Status")).c_str()), u"#376832");
    EXPECT_EQ(marked.count(YDBase::YDString(u"Type")), 1u) << "the other tags stay";
    EXPECT_EQ(open("other.jpg", YDFileAccess::kGenericRead)->GetMetadata().count(YDBase::YDString(u"Status")), 0u)
        << "only screenshots and hero pictures carry the mark";
    EXPECT_EQ(folder.ReadBytes("Shots/foreign.jpg"), bare)
        << "a picture the program did not write is left as it is";
    // The upload's end is not reported to the screen that was taken down.
    EXPECT_EQ(community.finished, 0);
}

TEST_F(LockerClientTest, TheFirstListingRemovesTheOlderCopiesOfEachNameOnce)
{
    // Three copies with equal versions: the one with the highest idnt, 1003, is kept.
    for (const char* idnt : {"1001", "1002", "1003"})
        store.Add({kPersona, kPath, "Brann_Story.xml", "Story So Far", "1", idnt, 65537, 7, 0, 100, 0, "s"});
    // Version 1 outranks version 0 here, so 2001 stays and 2002 goes, although its idnt is higher.
    // The single.jpg below has no other copy and is left alone.
    store.Add({kPersona, kPath, "portrait.png", "", "6", "2001", 65537, 7, 1, 100, 0, "p"});
    store.Add({kPersona, kPath, "portrait.png", "", "6", "2002", 65537, 7, 0, 100, 0, "q"});
    store.Add({kPersona, kPath, "single.jpg", "", "5", "3001", 65537, 7, 0, 100, 0, "r"});
    LockerClient& c = Ready();
    EXPECT_EQ(c.GetDeleteList(), (std::vector<int64_t>{1001, 1002, 2002}));
    // Idle looks at the upload queue and the state only, so the list of files to delete is waited
    // for here by itself.
    ASSERT_TRUE(StepUntil([&] { return c.GetDeleteList().empty() && c.GetState() == 0; }));
    std::vector<std::string> deleted;
    for (const HttpPeer::Request& request : Commands("del"))
        deleted.push_back(LockerStore::Query(request.query)["idnt"]);
    EXPECT_EQ(deleted, (std::vector<std::string>{"1001", "1002", "2002"}));
    std::vector<std::string> left;
    for (const LockerStore::File& f : store.Files())
        left.push_back(f.idnt);
    EXPECT_EQ(left, (std::vector<std::string>{"1003", "2001", "3001"}));
    // Six files less three deletions; the client's count follows the deletions.
    EXPECT_EQ(Counts(), std::make_pair(3, 500));
    // Later directory changes do not run it again.
    c.QueueUpload(InMemory("Brann_Story.xml", "t"));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(c.GetDeleteList().empty());
    EXPECT_EQ(Commands("del").size(), 3u);
    EXPECT_TRUE(gui.dialogs.empty());
}

// Each case spoils one input of the start and leaves the others usable. The peer runs all the
// same, so that its empty log shows that nothing was sent.
TEST_F(LockerClientTest, WithoutAUsableAddressOrPersonaTheStoreIsNotStartedAndNothingIsSent)
{
    ServeStore();
    struct Case
    {
        const char* what;
        std::string url;
        std::string persona;
    };
    const Case cases[] = {
        {"another host over http", "http://files.example.org/locker", kPersona},
        {"no address", "", kPersona},
        {"no persona", StoreUrl(), ""},
    };
    for (const Case& c : cases)
    {
        gui.dialogs.clear();
        framework.lockerUrl = c.url;
        framework.lockerPersona = c.persona;
        // Make replaces the client of the case before, so each case starts with an empty queue.
        LockerClient& locker = Make();
        locker.OnLoggedIn();
        EXPECT_EQ(locker.GetStore(), nullptr) << c.what;
        EXPECT_EQ(gui.dialogs, std::vector<std::u16string>{Dialog(LockerClient::kCannotStartText)}) << c.what;
        locker.QueueUpload(InMemory("a.dat", "a"));
        // There is no event to wait for when nothing should happen, so a fixed number of frames
        // runs. The request is neither sent nor dropped in them.
        for (int32_t i = 0; i < 100; ++i)
            locker.Update();
        EXPECT_EQ(locker.GetQueueLength(), 1u) << c.what;
    }
    EXPECT_EQ(peer->RequestCount(), 0u);
    EXPECT_EQ(SocketsStandIn::Control::OpenSockets(), 0);
}

// Runs the same store behind the facade. The facade owns the client here, so the fixture's own
// client pointer stays empty.
class LockerFacadeTest : public LockerClientTest
{
protected:
    // The facade over the fake framework, its factory making the real client; logged in.
    OnlineFeatures& LoggedIn()
    {
        ServeStore();
        OnlineFeatures& features = Started();
        fake->lockerUrl = StoreUrl();
        fake->lockerPersona = kPersona;
        fake->lockerKey = "PK";
        fake->lockerPath = kPath;
        // Has to be set before the login events below, since the login makes the client. The
        // callback asks the facade for its framework at each call and keeps no pointer of its own.
        features.SetLockerClientFactory([this, &features]() -> std::unique_ptr<ILockerClient> {
            auto made = std::make_unique<LockerClient>([&features] { return features.GetFramework(); });
            made->SetWritableFolder(Wide(folder.Path()));
            // A borrowed pointer for looking inside the client. It is valid only while the facade
            // keeps the client, so a test must not use it after a logout.
            latest = made.get();
            return made;
        });
        fake->Fire([](IOnlineFrameworkListener& l) {
            l.OnConnected();
            l.OnPersonasReceived(1, "Brann");
            l.OnLoginSucceeded("");
        });
        features.Update();
        return features;
    }
    // The facade's Update takes the place of the client's; the store's idle step is still made
    // here, with null as long as no client was made.
    bool FrameUntil(OnlineFeatures& features, const std::function<bool()>& done)
    {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > guard)
                return false;
            features.Update();
            SkarrowLockerUpdate(latest ? latest->GetStore() : nullptr);
            std::this_thread::yield();
        }
        return true;
    }
    LockerClient* latest = nullptr;
};

TEST_F(LockerFacadeTest, TheLoginStartsTheClientItsCountsReachTheScreensAndAClosedConnectionStopsIt)
{
    OnlineFeatures& features = LoggedIn();
    int32_t stored = -1;
    int32_t maximum = -1;
    ASSERT_TRUE(FrameUntil(features, [&] { return features.GetLockerFileCounts(stored, maximum); }));
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(maximum, 500);
    // Many frames have passed by now, and the address was still fetched only once.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "FetchLockerUrl 10000"), 1);

    EXPECT_EQ(features.QueueLockerUpload(InMemory("a.dat", "a")), 1);
    EXPECT_EQ(features.QueueLockerUpload(InMemory("a.dat", "b")), 0);
    // The store has the file before the client has read the answer, so the state is waited for as
    // well; otherwise the count below could still be 0.
    ASSERT_TRUE(FrameUntil(features, [&] { return store.Files().size() == 1 && latest->GetState() == 0; }));
    ASSERT_TRUE(features.GetLockerFileCounts(stored, maximum));
    EXPECT_EQ(stored, 1);

    // The connection closes: the transfer and the queue go, the client stays for the next login.
    features.QueueLockerUpload(InMemory("b.dat", "b"));
    fake->Fire([](IOnlineFrameworkListener& l) { l.OnConnectionClosed(); });
    features.Update();
    EXPECT_TRUE(features.HasLockerClient());
    EXPECT_EQ(latest->GetStore(), nullptr);
    EXPECT_EQ(latest->GetQueueLength(), 0u);
    // Answers so far: 1 for queued, 0 for a name already waiting, and -1 when there is no started
    // store to upload to.
    EXPECT_EQ(features.QueueLockerUpload(InMemory("c.dat", "c")), -1);
}

TEST_F(LockerFacadeTest, WritersQueueingFromThreeThreadsWhileTheAccountLogsOutNeverReachAGoneClient)
{
    OnlineFeatures& features = LoggedIn();
    // The threads start only when the store is there and idle, so the logout meets a client that
    // is fully started.
    ASSERT_TRUE(FrameUntil(features, [&] { return latest->GetStore() && SkarrowLockerIsIdle(latest->GetStore()); }));
    // Names come back, so some are answered 0 while their first request waits.
    OnlineTest::QueueFromThreeThreads(
        features,
        [](int32_t thread, int32_t n) { return InMemory("w" + std::to_string(thread) + "_" + std::to_string(n % 8), "w"); },
        [&] { features.Logout(); }, [](int32_t answer) { EXPECT_TRUE(answer >= -1 && answer <= 1) << answer; });
    // Unlike a closed connection, a logout destroys the client, so the pointer kept by the fixture
    // is not touched from here on.
    EXPECT_FALSE(features.HasLockerClient());
    EXPECT_EQ(features.QueueLockerUpload(InMemory("late.dat", "l")), -1);
}
}
