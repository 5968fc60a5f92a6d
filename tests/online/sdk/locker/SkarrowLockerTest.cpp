// The SDK's locker module: its requests and replies against the in-memory store on the loopback
// HTTP peer (the exact queries, the upload's chunks, listings with their faults, replace, room,
// delete, fetch), the listing reader on its own, the sort, the trust rule for the base URL, and
// the faults only a scripted connection can play (an answer before the upload's end, a silent
// server on the test clock).
#include "online/sdk/locker/SkarrowLocker.h"

#include "client/GameLayerServices.h"
#include "online/sdk/kit/HttpClient.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/peers/HttpPeer.h"
#include "tests/online/peers/LockerStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace SkarrowLockerTestLocal
{
using TestPeers::HttpPeer;
using TestPeers::LockerStore;

constexpr char kKey[] = "PK+7/x";
constexpr char kPersona[] = "Brann Dunmoor";
constexpr char kGame[] = "/quellmoor pc/134835";

// What the callback heard, in order.
struct Heard
{
    std::vector<int32_t> results;
    std::vector<int32_t> chunks;
    std::string fetched;
    std::function<void(SkarrowLocker*, int32_t)> onResult;

    static void Callback(SkarrowLocker* locker, int32_t result, const SkarrowLockerFile*, void* user)
    {
        auto* self = static_cast<Heard*>(user);
        self->results.push_back(result);
        if (self->onResult)
            self->onResult(locker, result);
    }
    bool Ended() const
    {
        for (int32_t r : results)
            if (r == SkarrowLockerChanged || r == SkarrowLockerUnchanged || r == SkarrowLockerFailed)
                return true;
        return false;
    }
    int32_t Outcome() const { return results.empty() ? 0 : results.back(); }
};

struct LockerDeleter
{
    void operator()(SkarrowLocker* locker) const { SkarrowLockerDestroy(locker); }
};
using LockerPointer = std::unique_ptr<SkarrowLocker, LockerDeleter>;

class SkarrowLockerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SocketsStandIn::Control::ResetAll();
        ASSERT_EQ(SockStart(0), 0);
    }
    void TearDown() override
    {
        SockStop(0);
        EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0) << "nothing tried to leave loopback";
        EXPECT_EQ(SocketsStandIn::Control::OpenSockets(), 0);
        SocketsStandIn::Control::ResetAll();
    }

    LockerPointer Open(const HttpPeer& peer)
    {
        const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/locker";
        LockerPointer locker(SkarrowLockerCreate(url.c_str(), &Heard::Callback, &heard));
        if (locker)
            SkarrowLockerSetUser(locker.get(), kKey, kPersona);
        return locker;
    }
    // Runs the idle step (as the link's pump does) until the command's outcome is heard.
    bool RunToEnd(SkarrowLocker* locker)
    {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!heard.Ended())
        {
            if (std::chrono::steady_clock::now() > guard)
                return false;
            SkarrowLockerUpdate(locker);
            std::this_thread::yield();
        }
        return true;
    }
    // A listing of the persona's files under the game filter, run to its end.
    bool List(SkarrowLocker* locker)
    {
        heard = Heard();
        return SkarrowLockerListFiles(locker, nullptr, kGame) == 0 && RunToEnd(locker);
    }
    // Uploads the bytes under the name, sending each chunk the module asks for.
    bool Upload(SkarrowLocker* locker, const std::string& name, const std::string& bytes, const char* idnt = "",
                int32_t overwrite = 0, const char* persona = nullptr)
    {
        heard = Heard();
        SkarrowLockerFile file;
        std::strcpy(file.name, name.c_str());
        std::strcpy(file.desc, "Story So Far");
        std::strcpy(file.type, "5");
        std::strcpy(file.idnt, idnt);
        file.size = static_cast<int32_t>(bytes.size());
        file.locs = file.size + 100;
        file.perm = 7;
        file.attr = 1;
        size_t sent = 0;
        heard.onResult = [&](SkarrowLocker* l, int32_t result) {
            if (result != SkarrowLockerWantsData)
                return;
            const int32_t n = SkarrowLockerSendChunk(l, bytes.data() + sent);
            if (n > 0)
            {
                heard.chunks.push_back(n);
                sent += static_cast<size_t>(n);
            }
        };
        const bool ended = SkarrowLockerPutFile(locker, &file, persona, overwrite) == 0 && RunToEnd(locker);
        heard.onResult = nullptr;
        return ended;
    }

    Heard heard;
    LockerStore store{kKey};
};

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 13) & 0xFF);
    return bytes;
}

TEST_F(SkarrowLockerTest, TheListingAndAnUploadGoOutAsTheServerReadsThem)
{
    HttpPeer peer(HttpPeer::Handlers{{{"/locker", store.Route()}}});
    LockerPointer locker = Open(peer);
    ASSERT_TRUE(locker);
    EXPECT_EQ(SkarrowLockerGetDirectory(locker.get()), nullptr) << "no listing yet";
    ASSERT_TRUE(List(locker.get()));
    EXPECT_EQ(heard.results, std::vector<int32_t>{SkarrowLockerChanged});

    // A name with a blank and an ampersand; 10000 bytes go in chunks of 4096, 4096 and 1808.
    const std::string bytes = Pattern(10000);
    ASSERT_TRUE(Upload(locker.get(), "Tea & Cakes.xml", bytes));
    EXPECT_EQ(heard.Outcome(), SkarrowLockerChanged);
    EXPECT_EQ(heard.chunks, (std::vector<int32_t>{4096, 4096, 1808}));

    const std::vector<HttpPeer::Request> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    // Every value percent-encoded, the login key too.
    EXPECT_EQ(requests[0].query, "site=zarvoso&cmd=dir&lkey=PK%2B7%2Fx&pers=Brann%20Dunmoor&game=%2Fquellmoor%20pc%2F134835");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].query, "site=zarvoso&cmd=put&lkey=PK%2B7%2Fx&name=Tea%20%26%20Cakes%2Exml&desc=Story%20So%20Far"
                                 "&type=5&idnt=&perm=7&attr=65537&locs=10100&pers=Brann%20Dunmoor&vers=0"
                                 "&game=%2Fquellmoor%20pc%2F134835");
    EXPECT_EQ(requests[1].Header("Content-Length"), "10000");
    EXPECT_EQ(requests[1].body, bytes);

    const std::vector<LockerStore::File> files = store.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "Tea & Cakes.xml");
    EXPECT_EQ(files[0].bytes, bytes);
    // The stored file joins the listing with the server's idnt; the byte total follows the locs.
    const SkarrowLockerDirectory* directory = SkarrowLockerGetDirectory(locker.get());
    ASSERT_NE(directory, nullptr);
    ASSERT_EQ(directory->numFiles, 1);
    EXPECT_STREQ(directory->files[0].name, "Tea & Cakes.xml");
    EXPECT_STREQ(directory->files[0].idnt, files[0].idnt.c_str());
    EXPECT_EQ(directory->files[0].position, 0);
    EXPECT_EQ(directory->numBytes, 10100);
    EXPECT_EQ(SkarrowLockerIsIdle(locker.get()), 1);
}

TEST_F(SkarrowLockerTest, AnUploadOverAListedFileReplacesItAndOneWithoutRoomOrForAnotherPersonaChangesNothing)
{
    store.Add({kPersona, kGame, "a.jpg", "", "5", "", 1, 7, 0, 300, 0, std::string(200, 'a')});
    store.Add({kPersona, kGame, "b.jpg", "", "5", "", 1, 7, 0, 400, 0, std::string(300, 'b')});
    HttpPeer peer(HttpPeer::Handlers{{{"/locker", store.Route()}}});
    LockerPointer locker = Open(peer);
    ASSERT_TRUE(locker);
    ASSERT_TRUE(List(locker.get()));
    const std::string idnt = store.Files()[0].idnt;

    ASSERT_TRUE(Upload(locker.get(), "a.jpg", "fresh", idnt.c_str(), 1));
    EXPECT_EQ(heard.Outcome(), SkarrowLockerChanged);
    EXPECT_NE(peer.Requests().back().query.find("&over=1"), std::string::npos);
    const SkarrowLockerDirectory* directory = SkarrowLockerGetDirectory(locker.get());
    ASSERT_EQ(directory->numFiles, 2) << "the entry is replaced, not added";
    EXPECT_EQ(directory->files[0].size, 5);
    EXPECT_EQ(directory->files[0].locs, 105);
    EXPECT_EQ(directory->numBytes, 105 + 400);

    // For another persona: stored there, the listing here unchanged.
    ASSERT_TRUE(Upload(locker.get(), "c.jpg", "other", "", 0, "Ilse"));
    EXPECT_EQ(heard.Outcome(), SkarrowLockerUnchanged);
    EXPECT_EQ(SkarrowLockerGetDirectory(locker.get())->numFiles, 2);

    // No room left in the listing.
    store.SetLimits(2, 1 << 20);
    ASSERT_TRUE(List(locker.get()));
    ASSERT_TRUE(Upload(locker.get(), "d.jpg", "more"));
    EXPECT_EQ(heard.Outcome(), SkarrowLockerUnchanged);
    EXPECT_EQ(SkarrowLockerGetDirectory(locker.get())->numFiles, 2);
}

TEST_F(SkarrowLockerTest, DeletingTheFirstOfThreeRenumbersTheRestAndAFetchReturnsTheBytesOrItsError)
{
    const std::string big = Pattern(9000);
    store.Add({kPersona, kGame, "one", "", "1", "", 1, 7, 0, 10, 0, "1"});
    store.Add({kPersona, kGame, "two", "", "1", "", 1, 7, 0, 20, 0, big});
    store.Add({kPersona, kGame, "three", "", "1", "", 1, 7, 0, 30, 0, "333"});
    HttpPeer peer(HttpPeer::Handlers{{{"/locker", store.Route()}}});
    LockerPointer locker = Open(peer);
    ASSERT_TRUE(locker);
    ASSERT_TRUE(List(locker.get()));

    heard = Heard();
    ASSERT_EQ(SkarrowLockerDeleteFile(locker.get(), 0), 0);
    EXPECT_EQ(SkarrowLockerDeleteFile(locker.get(), 1), -1) << "a second command while one runs is refused";
    EXPECT_EQ(SkarrowLockerGetFile(locker.get(), 1), -1);
    ASSERT_TRUE(RunToEnd(locker.get()));
    EXPECT_EQ(heard.Outcome(), SkarrowLockerChanged);
    EXPECT_EQ(peer.Requests().back().method, "POST");
    const SkarrowLockerDirectory* directory = SkarrowLockerGetDirectory(locker.get());
    ASSERT_EQ(directory->numFiles, 2);
    EXPECT_STREQ(directory->files[0].name, "two");
    EXPECT_EQ(directory->files[0].position, 0);
    EXPECT_STREQ(directory->files[1].name, "three");
    EXPECT_EQ(directory->files[1].position, 1);
    EXPECT_EQ(directory->numBytes, 50);
    EXPECT_EQ(store.Files().size(), 2u);

    // A fetch hands its data over in chunks while result 3 says some is waiting.
    heard = Heard();
    heard.onResult = [this](SkarrowLocker* l, int32_t result) {
        char buffer[SkarrowLockerChunkSize];
        if (result == SkarrowLockerHasData)
            if (const int32_t n = SkarrowLockerRecvChunk(l, buffer); n > 0)
                heard.fetched.append(buffer, static_cast<size_t>(n));
    };
    ASSERT_EQ(SkarrowLockerGetFile(locker.get(), 0), 0);
    ASSERT_TRUE(RunToEnd(locker.get()));
    EXPECT_EQ(heard.Outcome(), SkarrowLockerUnchanged);
    EXPECT_EQ(heard.fetched, big);

    // The server's answers of a fetch by status, and a body shorter than the file.
    struct Case
    {
        HttpPeer::Reply reply;
        int32_t error;
    };
    const Case cases[] = {
        {HttpPeer::Reply::WithLength(401, ""), SkarrowLockerErrorUnauthorised},
        {HttpPeer::Reply::WithLength(404, ""), SkarrowLockerErrorNotFound},
        {HttpPeer::Reply::WithLength(503, ""), SkarrowLockerErrorTransfer},
        {HttpPeer::Reply::WithLength(200, "33"), SkarrowLockerErrorTransfer},
    };
    for (const Case& c : cases)
    {
        store.ReplyNext("get", c.reply);
        heard.fetched.clear();
        heard.results.clear();
        ASSERT_EQ(SkarrowLockerGetFile(locker.get(), 1), 0);
        ASSERT_TRUE(RunToEnd(locker.get()));
        EXPECT_EQ(heard.Outcome(), SkarrowLockerFailed) << c.reply.bytes;
        EXPECT_EQ(SkarrowLockerGetError(locker.get()), c.error) << c.reply.bytes;
    }
    EXPECT_EQ(SkarrowLockerGetDirectory(locker.get())->numFiles, 2) << "a failed fetch leaves the listing";
}

// A listing whose XML is padded with blanks to exactly `size` bytes.
std::string PaddedListing(size_t size)
{
    std::string xml = LockerStore::ListingXml({}, kPersona, kGame, 500, 0);
    xml.insert(xml.size() - std::strlen("</LOCKER>"), size - xml.size(), ' ');
    return xml;
}

TEST_F(SkarrowLockerTest, ListingRepliesAreReadToTheirEndWithinTheBufferHoweverTheyAreFramed)
{
    // 500 files, chunked: the reply states no length and is read to its last chunk.
    for (int32_t i = 0; i < SkarrowLockerMaxFiles; ++i)
        store.Add({kPersona, kGame, "shot" + std::to_string(i) + ".jpg", "Screenshot", "5", "", 65537, 7, 0, 1000 + i, 0, ""});
    store.SetChunkedListings(1000);
    HttpPeer peer(HttpPeer::Handlers{{{"/locker", store.Route()}}});
    LockerPointer locker = Open(peer);
    ASSERT_TRUE(locker);
    ASSERT_TRUE(List(locker.get()));
    EXPECT_EQ(heard.Outcome(), SkarrowLockerChanged);
    ASSERT_EQ(SkarrowLockerGetDirectory(locker.get())->numFiles, SkarrowLockerMaxFiles);
    EXPECT_STREQ(SkarrowLockerGetDirectory(locker.get())->files[499].name, "shot499.jpg");

    struct Case
    {
        const char* what;
        HttpPeer::Reply reply;
        int32_t outcome;
        int32_t error;
    };
    const std::string fits = PaddedListing(SkarrowLockerReplyLimit);
    const std::string over = PaddedListing(SkarrowLockerReplyLimit + 1);
    const Case cases[] = {
        {"length, at the limit", HttpPeer::Reply::WithLength(200, fits), SkarrowLockerChanged, 0},
        {"length, past it", HttpPeer::Reply::WithLength(200, over), SkarrowLockerFailed, SkarrowLockerErrorReply},
        {"chunked, at the limit", HttpPeer::Reply::Chunked(200, fits, 4000), SkarrowLockerChanged, 0},
        {"chunked, past it", HttpPeer::Reply::Chunked(200, over, 4000), SkarrowLockerFailed, SkarrowLockerErrorReply},
        {"until the close", HttpPeer::Reply::UntilClose(200, fits), SkarrowLockerChanged, 0},
        {"empty", HttpPeer::Reply::WithLength(200, ""), SkarrowLockerFailed, SkarrowLockerErrorTransfer},
        {"not 2xx", HttpPeer::Reply::WithLength(500, fits), SkarrowLockerFailed, SkarrowLockerErrorTransfer},
        {"server error 5", HttpPeer::Reply::WithLength(200, "<LOCKER error=\"5\"/>"), SkarrowLockerFailed, 5},
        {"wrong count", HttpPeer::Reply::WithLength(200, "<LOCKER error='0' numFiles='3'><FILE name='a'/><FILE name='b'/></LOCKER>"),
         SkarrowLockerFailed, SkarrowLockerErrorReply},
    };
    for (const Case& c : cases)
    {
        store.ReplyNext("dir", c.reply);
        ASSERT_TRUE(List(locker.get())) << c.what;
        EXPECT_EQ(heard.Outcome(), c.outcome) << c.what;
        EXPECT_EQ(SkarrowLockerGetError(locker.get()), c.error) << c.what;
        EXPECT_EQ(SkarrowLockerGetDirectory(locker.get()) != nullptr, c.outcome == SkarrowLockerChanged) << c.what;
    }
}

TEST(SkarrowLockerReader, ListingsAreCheckedAgainstTheirCountAndCutToTheirFields)
{
    auto directory = std::make_unique<SkarrowLockerDirectory>();
    const std::string longName(200, 'n');
    struct Case
    {
        const char* what;
        std::string text;
        int32_t error;
        int32_t numFiles;
        int32_t maxFiles;
    };
    std::string six;
    for (int32_t i = 0; i < 600; ++i)
        six += "<FILE name='f'/>";
    const Case cases[] = {
        {"no LOCKER", "<LIST error='0'/>", 1, 0, 0},
        {"no error", "<LOCKER numFiles='0'/>", 1, 0, 0},
        {"error 5", "<LOCKER error='5'/>", 5, 0, 0},
        {"header alone, maxFiles 0", "<LOCKER error='0' numFiles='0' maxFiles='0'/>", 0, 0, 500},
        {"negative count, no files", "<LOCKER error='0' numFiles='-3' maxFiles='20'/>", 0, 0, 20},
        {"fewer FILEs", "<LOCKER error='0' numFiles='3'><FILE/><FILE/></LOCKER>", 100, 0, 0},
        {"more FILEs", "<LOCKER error='0' numFiles='1'><FILE/><FILE/></LOCKER>", 100, 0, 0},
        {"600 of 600", "<LOCKER error='0' numFiles='600'>" + six + "</LOCKER>", 100, 0, 0},
        {"cut texts, negative size",
         "<LOCKER error=false numFiles=1 pers='" + longName + "'><FILE name='" + longName +
             "' idnt='123456789012345678901234' size='-5' locs='7' vers=true/></LOCKER>",
         0, 1, 500},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SkarrowLockerReadListing(c.text.c_str(), directory.get()), c.error) << c.what;
        EXPECT_EQ(directory->numFiles, c.numFiles) << c.what;
        EXPECT_EQ(directory->maxFiles, c.maxFiles) << c.what;
    }
    EXPECT_EQ(std::strlen(directory->pers), 31u);
    EXPECT_EQ(std::strlen(directory->files[0].name), 127u);
    EXPECT_STREQ(directory->files[0].idnt, "1234567890123456789");
    EXPECT_EQ(directory->files[0].size, 0);
    EXPECT_EQ(directory->files[0].locs, 7);
    EXPECT_EQ(directory->files[0].vers, 1);
    // Entities and bare values decode as attribute values do.
    ASSERT_EQ(SkarrowLockerReadListing("<LOCKER error=0 numFiles=1><FILE name=\"Tea &amp; Cakes&#33;\" desc=x /></LOCKER>",
                                       directory.get()),
              0);
    EXPECT_STREQ(directory->files[0].name, "Tea & Cakes!");
    EXPECT_STREQ(directory->files[0].desc, "x");
}

// A locker over a connection that records what is sent and answers from a script.
struct ScriptedServer
{
    std::string reply;
    bool silent = false;
    std::string sent;
    size_t at = 0;

    HttpConnectionCalls Calls()
    {
        HttpConnectionCalls calls;
        calls.connect = [](void*, int32_t, const char*, uint16_t) -> int32_t { return 0; };
        calls.disconnect = [](void*) {};
        calls.pump = [](void*) {};
        calls.status = [](void*) -> int32_t { return 1; };
        calls.send = [](void* c, const void* data, int32_t length) -> int32_t {
            static_cast<ScriptedServer*>(c)->sent.append(static_cast<const char*>(data), static_cast<size_t>(length));
            return length;
        };
        calls.recv = [](void* c, void* buffer, int32_t size) -> int32_t {
            auto* self = static_cast<ScriptedServer*>(c);
            if (self->silent)
                return 0;
            if (self->at >= self->reply.size())
                return -1;
            const size_t n = std::min(static_cast<size_t>(size), self->reply.size() - self->at);
            std::memcpy(buffer, self->reply.data() + self->at, n);
            self->at += n;
            return static_cast<int32_t>(n);
        };
        return calls;
    }
};

uint32_t g_lockerTestNow = 1000;
uint32_t LockerTestTick() { return g_lockerTestNow; }

TEST(SkarrowLockerScripted, AnAnswerBeforeTheLastByteStoresNothingAndASilentServerTimesOut)
{
    Client::SetTickClock(&LockerTestTick);
    Heard heard;
    ScriptedServer early;
    const std::string stored = "<LOCKER error=\"0\"><FILE name=\"x\" idnt=\"9\"/></LOCKER>";
    early.reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(stored.size()) + "\r\n\r\n" + stored;
    SkarrowLocker* locker = SkarrowLockerCreateWith("https://files.example.org/locker", &Heard::Callback, &heard,
                                                    early.Calls(), &early);
    ASSERT_NE(locker, nullptr);
    SkarrowLockerSetUser(locker, "k", "p");
    SkarrowLockerFile file;
    std::strcpy(file.name, "x");
    file.size = 9000;
    ASSERT_EQ(SkarrowLockerPutFile(locker, &file, nullptr, 0), 0);
    for (int32_t step = 0; step < 20 && !heard.Ended(); ++step)
        SkarrowLockerUpdate(locker);
    EXPECT_EQ(heard.Outcome(), SkarrowLockerUnchanged);
    EXPECT_EQ(early.sent.find("POST /locker?site=zarvoso&cmd=put&lkey=k&name=x"), 0u);
    SkarrowLockerDestroy(locker);

    // Nothing ever comes back: past 60 s without progress the command fails with 101.
    heard = Heard();
    ScriptedServer silent;
    silent.silent = true;
    locker = SkarrowLockerCreateWith("http://localhost:8080/l", &Heard::Callback, &heard, silent.Calls(), &silent);
    ASSERT_NE(locker, nullptr);
    ASSERT_EQ(SkarrowLockerListFiles(locker, "p", nullptr), 0);
    SkarrowLockerUpdate(locker);
    g_lockerTestNow += SkarrowLockerTimeoutMs - 1;
    SkarrowLockerUpdate(locker);
    EXPECT_TRUE(heard.results.empty());
    g_lockerTestNow += 2;
    SkarrowLockerUpdate(locker);
    EXPECT_EQ(heard.Outcome(), SkarrowLockerFailed);
    EXPECT_EQ(SkarrowLockerGetError(locker), SkarrowLockerErrorTimeout);
    EXPECT_EQ(SkarrowLockerIsIdle(locker), 1);
    SkarrowLockerDestroy(locker);
    Client::SetTickClock(nullptr);
}

TEST(SkarrowLockerCreation, TheKeyTravelsOnlyOverHttpsOrToThisMachine)
{
    SocketsStandIn::Control::ResetAll();
    struct Case
    {
        const char* url;
        bool made;
    };
    const Case cases[] = {
        {"https://files.example.org/locker", true},
        {"http://127.0.0.1:8080/locker", true},
        {"http://LOCALHOST/locker", true},
        {"http://files.example.org/locker", false},
        {"HTTPS://files.example.org/locker", false},
        {"http://127.0.0.1@files.example.org/locker", false},
        {"ftp://files.example.org/", false},
        {"files.example.org/locker", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SkarrowLocker* locker = SkarrowLockerCreate(c.url, nullptr, nullptr);
        EXPECT_EQ(locker != nullptr, c.made) << c.url;
        SkarrowLockerDestroy(locker);
    }
    EXPECT_EQ(SkarrowLockerCreate(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(SkarrowLockerCreate(("https://x.org/" + std::string(250, 'a')).c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0);
    EXPECT_EQ(SocketsStandIn::Control::OpenSockets(), 0);
}

TEST(SkarrowLockerSort, KeysCompareThreeWaysSoExtremeValuesKeepTheirOrder)
{
    Heard heard;
    ScriptedServer server;
    server.reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    SkarrowLocker* locker = SkarrowLockerCreateWith("https://x.org/l", &Heard::Callback, &heard, server.Calls(), &server);
    ASSERT_NE(locker, nullptr);
    const std::string listing = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"
                                "<LOCKER error='0' numFiles='4'>"
                                "<FILE name='b' locs='-2147483648' date='5' idnt='1'/>"
                                "<FILE name='A' locs='2147483647' date='-2147483648' idnt='2'/>"
                                "<FILE name='c' locs='0' date='2147483647' idnt='3'/>"
                                "<FILE name='a' locs='0' date='5' idnt='4'/></LOCKER>";
    server.reply = listing;
    ASSERT_EQ(SkarrowLockerListFiles(locker, "p", nullptr), 0);
    for (int32_t step = 0; step < 20 && !heard.Ended(); ++step)
        SkarrowLockerUpdate(locker);
    ASSERT_EQ(heard.Outcome(), SkarrowLockerChanged);
    const SkarrowLockerDirectory& d = *SkarrowLockerGetDirectory(locker);
    const auto order = [&] {
        std::string ids;
        for (int32_t i = 0; i < d.numFiles; ++i)
            ids += d.files[i].idnt;
        return ids;
    };
    struct Case
    {
        int32_t key;
        int32_t direction;
        const char* order;
    };
    const Case cases[] = {
        {3, 1, "2341"},  // locs, highest first; ties keep their order
        {3, -1, "1342"}, // lowest first
        {4, -1, "2143"}, // date, oldest first
        {0, -1, "2413"}, // names ignoring case, the equal pair in its order
        {9, 1, "2413"},  // an unknown key changes nothing
    };
    for (const Case& c : cases)
    {
        SkarrowLockerSortFiles(locker, c.key, c.direction);
        EXPECT_EQ(order(), c.order) << c.key << " " << c.direction;
        for (int32_t i = 0; i < d.numFiles; ++i)
            EXPECT_EQ(d.files[i].position, i);
    }
    SkarrowLockerDestroy(locker);
}
}
