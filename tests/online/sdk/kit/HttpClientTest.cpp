// The kit's HTTP client: exact request bytes, every response framing and failure on a scripted
// connection with the test clock; keep-alive, reconnects and real sockets against the project's
// loopback HTTP peer; and two independent servers (the system's python3 and openssl tools).
#include "online/sdk/kit/HttpClient.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/SslConn.h"

#include "client/GameLayerServices.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/peers/HttpPeer.h"
#include "tests/online/peers/TlsPeer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Not reset between tests, so a test must go by differences and not by the absolute tick. It moves
// only where a test adds to it.
uint32_t g_httpTestTick = 1000;
uint32_t HttpTestTick() { return g_httpTestTick; }

// A connection that sends into a string and answers from scripted bytes, one script per connect,
// at most `piece` bytes per receive; past its script a connection is closed (-1) or silent (0).
struct ScriptedConnection
{
    std::vector<std::string> scripts;
    // The default is far above any script's length and so sets no limit; a small value splits
    // header lines, line ends and chunk sizes over several receives.
    int32_t piece = 1 << 30;
    bool silentAtEnd = false;
    int32_t status = 1;

    // Collects over all connects and requests of one object, so a test that compares whole
    // requests clears it in between.
    std::string sent;
    std::vector<std::string> targets;  // "s host:port" per connect
    int32_t connects = 0;
    std::string incoming;
    size_t at = 0;

    // The calls are static functions with a context pointer, as the client's table wants them; the
    // pointer is the ScriptedConnection given to MakeClient. Success is reported at once, so there
    // is no waiting for a connect here.
    static int32_t Connect(void* c, int32_t secure, const char* host, uint16_t port)
    {
        auto* self = static_cast<ScriptedConnection*>(c);
        self->targets.push_back(std::to_string(secure) + " " + host + ":" + std::to_string(port));
        // The script is chosen by the number of connects so far. A connect past the last script
        // gets an empty one, which then counts as closed or silent from the first receive.
        self->incoming = self->connects < static_cast<int32_t>(self->scripts.size()) ? self->scripts[self->connects] : "";
        ++self->connects;
        self->at = 0;
        return 0;
    }
    static void Disconnect(void*) {}
    static void Pump(void*) {}
    static int32_t Status(void* c) { return static_cast<ScriptedConnection*>(c)->status; }
    static int32_t Send(void* c, const void* data, int32_t length)
    {
        // Takes all bytes at once, so a request shows up in `sent` complete and in order.
        static_cast<ScriptedConnection*>(c)->sent.append(static_cast<const char*>(data), static_cast<size_t>(length));
        return length;
    }
    static int32_t Recv(void* c, void* buffer, int32_t size)
    {
        auto* self = static_cast<ScriptedConnection*>(c);
        // This check has to come before the copy: with nothing left the minimum below would be 0,
        // which the client reads as silence and not as a close.
        if (self->at >= self->incoming.size())
            return self->silentAtEnd ? 0 : -1;
        // The smallest of the caller's room, the piece and the rest of the script. With room for
        // 4096, a piece of 700 and 10 bytes left, it hands out 10.
        const size_t n = std::min({static_cast<size_t>(size), static_cast<size_t>(self->piece), self->incoming.size() - self->at});
        std::memcpy(buffer, self->incoming.data() + self->at, n);
        self->at += n;
        return static_cast<int32_t>(n);
    }
    HttpConnectionCalls Calls()
    {
        HttpConnectionCalls calls;
        calls.connect = &Connect;
        calls.disconnect = &Disconnect;
        calls.pump = &Pump;
        calls.status = &Status;
        calls.send = &Send;
        calls.recv = &Recv;
        return calls;
    }
};

using ClientPointer = std::unique_ptr<HttpClient, void (*)(HttpClient*)>;

ClientPointer MakeClient(ScriptedConnection& connection, int32_t size = 4096)
{
    // The client keeps the connection's address, so a test declares the connection first and the
    // client after it; the client is then destroyed while the connection still exists. The default
    // size of 4096 is what the oversized header and the long chunk are measured against.
    return ClientPointer(HttpClientCreateWith(size, connection.Calls(), &connection), &HttpClientDestroy);
}

// Pumps and reads until the request ends; the body read, and 'done'.
std::string HttpTestReadBody(HttpClient* client, int32_t& done, int32_t chunk = 1000)
{
    std::string body;
    std::vector<char> bytes(static_cast<size_t>(chunk));
    // Bounded by a count of rounds, because the test clock stands still and would not end a
    // request that hangs.
    for (int i = 0; i < 100000; ++i)
    {
        HttpClientPump(client);
        // -1 ends a body, -2 is a failed request and -4 a request without a body to read. 0 and
        // -3, where the header is still to come, mean another round.
        const int32_t n = HttpClientRead(client, bytes.data(), 1, chunk);
        if (n > 0)
            body.append(bytes.data(), static_cast<size_t>(n));
        else if (n == -1 || n == -2 || n == -4)
            break;
    }
    // Asked after the loop: 1 for a finished request, -1 for a failed one, 0 if the rounds ran out
    // first.
    done = HttpClientQuery(client, KitCode("done"), nullptr, 0);
    return body;
}

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override { Client::SetTickClock(&HttpTestTick); }
    void TearDown() override { Client::SetTickClock(nullptr); }
};

const std::string UserAgent = "User-Agent: TrellanHttp 1.2/SK 6.3.6.0\r\n";

TEST_F(HttpClientTest, RequestBytesFollowTheMethodTheBodyAndTheExtraHeader)
{
    ScriptedConnection connection;
    // There are no scripts, so no answer comes. Silence leaves each request waiting, where a close
    // would fail it before its bytes are compared.
    connection.silentAtEnd = true;
    auto client = MakeClient(connection);

    // The blanks before the address are skipped, and the port it leaves out appears as 80 both in
    // the Host line and in the connect. The last argument chooses GET with 0 and HEAD with 1.
    HttpClientRequest(client.get(), "  http://files.test/a/b?x=1", 0);
    HttpClientPump(client.get());
    EXPECT_EQ(connection.sent, "GET /a/b?x=1 HTTP/1.1\r\nHost: files.test:80\r\nContent-Length: 0\r\nConnection: Close\r\n" +
                                   UserAgent + "Accept: */*\r\n\r\n");
    EXPECT_EQ(connection.targets.back(), "0 files.test:80");

    connection.sent.clear();
    // This extra header brings its own User-Agent and takes the place of the client's User-Agent
    // and Accept lines; the lines the client needs for the request itself stay.
    HttpClientSetting(client.get(), KitCode("apnd"), 0, "User-Agent: Kethra\r\nX-Id: 7\r\n");
    HttpClientRequest(client.get(), "https://files.test:8443/head", 1);
    EXPECT_EQ(connection.sent, "HEAD /head HTTP/1.1\r\nHost: files.test:8443\r\nContent-Length: 0\r\nConnection: Close\r\n"
                               "User-Agent: Kethra\r\nX-Id: 7\r\n\r\n");
    EXPECT_EQ(connection.targets.back(), "1 files.test:8443");
    char text[1024];
    HttpClientQuery(client.get(), KitCode("rtxt"), text, sizeof text);
    EXPECT_EQ(text, connection.sent);

    connection.sent.clear();
    // An empty extra header brings the client's own two lines back.
    HttpClientSetting(client.get(), KitCode("apnd"), 0, "");
    // With the length given as 0 the body is measured as text: "name=kethra" has 11 characters,
    // which is both the answer and the Content-Length.
    EXPECT_EQ(HttpClientSubmit(client.get(), "http://files.test/post", "name=kethra", 0, 0), 11);
    EXPECT_EQ(connection.sent, "POST /post HTTP/1.1\r\nHost: files.test:80\r\nContent-Length: 11\r\nConnection: Close\r\n" +
                                   UserAgent + "Accept: */*\r\n\r\nname=kethra");

    // A chunked PUT: the body goes as chunks and a final empty one. Only the first request to a
    // server asks it to close.
    connection.sent.clear();
    // Length -1 announces a body of unknown size: the header names chunked encoding in place of a
    // Content-Length, and the body follows through HttpClientSendBody.
    EXPECT_EQ(HttpClientSubmit(client.get(), "http://files.test/put", nullptr, -1, 1), 0);
    EXPECT_EQ(HttpClientSendBody(client.get(), "abc", 3), 3);
    // Chunk sizes are written in hexadecimal, so 20 bytes are announced as 14.
    EXPECT_EQ(HttpClientSendBody(client.get(), std::string(20, 'z').c_str(), 20), 20);
    // Length 0 is the end of the body and writes the final empty chunk. Without it the server
    // would go on waiting for more.
    EXPECT_EQ(HttpClientSendBody(client.get(), nullptr, 0), 0);
    HttpClientPump(client.get());
    EXPECT_EQ(connection.sent, "PUT /put HTTP/1.1\r\nHost: files.test:80\r\nTransfer-Encoding: chunked\r\n" +
                                   UserAgent + "Accept: */*\r\n\r\n3\r\nabc\r\n14\r\n" + std::string(20, 'z') +
                                   "\r\n0\r\n\r\n");
    EXPECT_EQ(HttpClientState(client.get()), 3);
}

TEST_F(HttpClientTest, BodiesByLengthChunksOrCloseAndInterimHeadersAreReadWhole)
{
    // More than twice the client's 4096 bytes, so the body has to be handed out in parts while its
    // chunk is still arriving. As a chunk size, 10000 is 2710 in hexadecimal.
    const std::string big(10000, 'q');
    struct Case
    {
        const char* name;
        std::string response;
        std::string body;
        int32_t piece;
        bool kept;           // the server keeps the connection after the response
        // The Content-Length where there is one. A body ended by the close is counted, 13 for
        // "until the end", and a chunked one answers -1.
        int32_t bodyAnswer;  // 'body' once done
    };
    // Besides the framings, the cases cover a header name in small letters, a header split into
    // pieces of 3 bytes, and a chunk size followed by an extension, which is skipped.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello", 1 << 30, false, 5},
        {"length in small pieces", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello", "hello", 3, false, 5},
        {"chunks larger than the buffer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2710\r\n" + big + "\r\n3;ext=1\r\nend\r\n0\r\n\r\n",
         big + "end", 700, true, -1},
        {"HTTP/1.0 ending at the close", "HTTP/1.0 200 OK\r\n\r\nuntil the end", "until the end", 1 << 30, false, 13},
        {"interim header first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok",
         1 << 30, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedConnection connection;
        connection.scripts = {c.response};
        connection.piece = c.piece;
        // On a kept connection the script ends in silence, so the client must find the end of the
        // body from the final empty chunk and cannot lean on a close.
        connection.silentAtEnd = c.kept;
        auto client = MakeClient(connection);
        HttpClientRequest(client.get(), "http://files.test/", 0);
        int32_t done = 0;
        EXPECT_EQ(HttpTestReadBody(client.get(), done), c.body);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(HttpClientQuery(client.get(), KitCode("code"), nullptr, 0), 200);
        EXPECT_EQ(HttpClientQuery(client.get(), KitCode("body"), nullptr, 0), c.bodyAnswer);
    }

    // The interim status is answered once, before the final header is read.
    ScriptedConnection connection;
    connection.scripts = {cases[4].response};
    auto client = MakeClient(connection);
    HttpClientRequest(client.get(), "http://files.test/", 0);
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("info"), nullptr, 0), 100);
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("info"), nullptr, 0), 0);
    HttpClientPump(client.get());
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("done"), nullptr, 0), 1);
    char body[8];
    // Answers the 2 bytes of the body without the terminator, which it writes as well, as the
    // string comparison shows.
    EXPECT_EQ(HttpClientReadAll(client.get(), body, sizeof body), 2);
    EXPECT_STREQ(body, "ok");
}

TEST_F(HttpClientTest, RedirectsFollowUpToTheLimitAndRefuseTheUnsafeOnes)
{
    // Two blanks stand before the address on purpose: both have to be dropped from the target.
    const auto redirect = [](const std::string& to) { return "HTTP/1.1 302 Found\r\nLocation:  " + to + "\r\n\r\n"; };
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone";
    struct Case
    {
        const char* name;
        const char* url;
        std::vector<std::string> scripts;
        // The default allows three redirects. A request that uses them up has connected four
        // times, the first server included; a fourth redirect fails without a fifth connect.
        int32_t limit;  // -1 keeps the default
        int32_t done;
        int32_t connects;
    };
    // Going from http to https is followed, the reverse is not: the address may carry a secret in
    // its query, as here, and would cross the network readable. In the cases refused at the first
    // redirect the one connect proves that the target was not contacted.
    const Case cases[] = {
        {"three followed", "http://a.test/",
         {redirect("http://b.test/1"), redirect("http://b.test/2"), redirect("https://c.test/3"), ok}, -1, 1, 4},
        {"the fourth fails", "http://a.test/",
         {redirect("http://b.test/1"), redirect("http://b.test/2"), redirect("http://b.test/3"), redirect("http://b.test/4"), ok},
         -1, -1, 4},
        {"limit 0 fails the first", "http://a.test/", {redirect("http://b.test/1"), ok}, 0, -1, 1},
        {"a bare path names no server", "http://a.test/", {redirect("/elsewhere"), ok}, -1, -1, 1},
        {"https is never sent on in the clear", "https://a.test/?key=secret", {redirect("http://b.test/?key=secret"), ok}, -1,
         -1, 1},
        {"no Location", "http://a.test/", {"HTTP/1.1 301 Moved\r\n\r\n", ok}, -1, -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedConnection connection;
        connection.scripts = c.scripts;
        auto client = MakeClient(connection);
        if (c.limit >= 0)
            HttpClientSetting(client.get(), KitCode("rmax"), c.limit, nullptr);
        HttpClientRequest(client.get(), c.url, 0);
        int32_t done = 0;
        const std::string body = HttpTestReadBody(client.get(), done);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(connection.connects, c.connects);
        if (c.done == 1)
        {
            EXPECT_EQ(body, "done");
            // The address names no port, so https gives 443 and the secure flag 1.
            EXPECT_EQ(connection.targets.back(), "1 c.test:443");
            // Each redirected request is a GET that closes its connection.
            EXPECT_NE(connection.sent.rfind("GET /3 HTTP/1.1\r\nHost: c.test:443\r\nContent-Length: 0\r\nConnection: Close\r\n"),
                      std::string::npos);
        }
    }
}

TEST_F(HttpClientTest, MalformedOrOversizedResponsesFailTheRequest)
{
    // 2147483648 and the hexadecimal 80000000 are the same number, one more than an int32_t holds.
    // The chunk line of 3000 digits would fit the 4096 bytes of the buffer, so it has to be
    // refused for its own length; the header of over 5000 bytes cannot fit.
    const struct
    {
        const char* name;
        std::string response;
    } cases[] = {
        {"not HTTP", "SMTP ready\r\n\r\n"},
        {"length past 2^31-1", "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\nx"},
        {"status past 2^31-1", "HTTP/1.1 99999999999 OK\r\n\r\n"},
        {"chunk size past 2^31-1", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\nabc"},
        {"chunk line without a size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n"},
        {"chunk line longer than any", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(3000, '5')},
        {"body cut short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort"},
        {"header larger than the buffer", "HTTP/1.1 200 OK\r\nX: " + std::string(5000, 'h') + "\r\n\r\n"},
        {"closed before any byte", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedConnection connection;
        connection.scripts = {c.response};
        auto client = MakeClient(connection);
        HttpClientRequest(client.get(), "http://files.test/", 0);
        int32_t done = 0;
        HttpTestReadBody(client.get(), done);
        EXPECT_EQ(done, -1);
        // The failure stays: reading on answers -2 again. No buffer is given, as a failed request
        // has nothing to copy.
        EXPECT_EQ(HttpClientRead(client.get(), nullptr, 1, 10), -2);
        EXPECT_EQ(HttpClientQuery(client.get(), KitCode("body"), nullptr, 0), -1);
    }
}

TEST_F(HttpClientTest, ReadsAnswerForTheirStatesAndSilenceTimesOut)
{
    ScriptedConnection connection;
    // The first answer announces 3 bytes but none follow. The request is a HEAD, so it is complete
    // with its header; a GET would wait for them.
    connection.scripts = {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n",
                          "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\ntwelve bytes", ""};
    connection.silentAtEnd = true;
    auto client = MakeClient(connection);

    HttpClientRequest(client.get(), "http://files.test/", 1);
    HttpClientPump(client.get());
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("done"), nullptr, 0), 1);
    EXPECT_EQ(HttpClientRead(client.get(), nullptr, 1, 10), -4);
    // The Last-Modified time in seconds since 1970.
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("date"), nullptr, 0), 784111777);
    // The size includes the blank line that ends the header, so it equals the whole script.
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("head"), nullptr, 0), static_cast<int32_t>(connection.scripts[0].size()));

    HttpClientRequest(client.get(), "http://files.test/", 0);
    // Twelve bytes of room for a body of twelve: the terminator would need a thirteenth, so the
    // answer is -5 and not a text cut short.
    char small[12];
    EXPECT_EQ(HttpClientReadAll(client.get(), small, sizeof small), -5);

    // Nothing ever comes: before the header a read is -3, at the time-out the request fails.
    HttpClientSetting(client.get(), KitCode("time"), 500, nullptr);
    HttpClientRequest(client.get(), "http://files.test/", 0);
    EXPECT_EQ(HttpClientRead(client.get(), nullptr, 1, 10), -3);
    // -2 says that the size is not known yet, as distinct from the -1 of a failed request.
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("body"), nullptr, 0), -2);
    // At 499 ms the request is still waiting, and one more millisecond reaches the limit of 500
    // and fails it. The time-out is noticed in the pump, so the clock alone changes nothing.
    g_httpTestTick += 499;
    HttpClientPump(client.get());
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("done"), nullptr, 0), 0);
    g_httpTestTick += 1;
    HttpClientPump(client.get());
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("done"), nullptr, 0), -1);
    // Tells a request that ran out of time from one that failed for another reason; 'done' is -1
    // for both.
    EXPECT_EQ(HttpClientQuery(client.get(), KitCode("time"), nullptr, 0), 1);
}

TEST(HttpUrl, NamesAndValuesAreAppendedWithinTheSize)
{
    // The text starts with content, since the functions append to what is there. The size passed
    // is that of the whole array, not of the room left.
    char text[32] = "/files?";
    HttpUrlAddNumber(text, sizeof text, "vers=", -42);
    HttpUrlAddText(text, sizeof text, "&name=", "a b/c");
    EXPECT_STREQ(text, "/files?vers=-42&name=a%20b%2Fc");
    // An escape needs three characters of room; plain ones stop there too.
    char tight[12] = "";
    HttpUrlAddText(tight, sizeof tight, "n=", "abc def");
    // Eleven characters and the terminator fill the 12 bytes exactly.
    EXPECT_STREQ(tight, "n=abc%20def");
    char tighter[11] = "";
    HttpUrlAddText(tighter, sizeof tighter, "n=", "abcd efgh");
    // Ten characters and the terminator fill the 11 bytes; "fgh" is dropped without an error.
    EXPECT_STREQ(tighter, "n=abcd%20e");
    char tiniest[8] = "";
    HttpUrlAddText(tiniest, sizeof tiniest, "n=", "abcd efgh");
    // One more character would fit, but the escape for the blank needs three. It is left out
    // whole, and the "e" behind it is not pulled forward, so the result is a clean beginning of
    // the full text.
    EXPECT_STREQ(tiniest, "n=abcd");
}

// --- real sockets -------------------------------------------------------------------------------

namespace Control = SocketsStandIn::Control;

class HttpClientSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        ASSERT_EQ(SockStart(0), 0);
        m_client = HttpClientCreate(8192);
        ASSERT_NE(m_client, nullptr);
    }
    void TearDown() override
    {
        // The client goes first, as it may still hold a socket and needs the socket layer to close
        // it. The TLS settings return to their defaults, so a test's own authority does not reach
        // the next test.
        HttpClientDestroy(m_client);
        SslConfigure(SslSettings{});
        SockStop(0);
        // Checked after SockStop and before the reset: a socket left open by the client or the kit
        // fails the test here.
        EXPECT_EQ(Control::OpenSockets(), 0);
        Control::ResetAll();
    }
    // Pumps and reads until the request ends, within a bound of real time.
    std::string Fetch(const std::string& url, int32_t& done)
    {
        HttpClientRequest(m_client, url.c_str(), 0);
        std::string body;
        char bytes[4096];
        // Real time, because a real peer answers. If the bound is reached, `done` is still 0 and
        // the caller's check fails where the test would otherwise hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end)
        {
            HttpClientPump(m_client);
            const int32_t n = HttpClientRead(m_client, bytes, 1, sizeof bytes);
            if (n > 0)
                body.append(bytes, static_cast<size_t>(n));
            else if (n == -1 || n == -2)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = HttpClientQuery(m_client, KitCode("done"), nullptr, 0);
        return body;
    }

    HttpClient* m_client = nullptr;
};

TEST_F(HttpClientSocketTest, AKeptConnectionIsReusedAndSentAgainOnceWhenTheServerClosedIt)
{
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    // The third request is read and dropped with the connection, as a server ending an idle one.
    TestPeers::HttpPeer peer({{ok, false}, {ok, false}, {"", true}, {ok, true}});
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/kept";
    // Must be set before the first request; otherwise that request would ask the server to close,
    // and nothing could be reused.
    HttpClientSetting(m_client, KitCode("keep"), 1, nullptr);
    int32_t done = 0;
    for (int request = 0; request < 3; ++request)
    {
        EXPECT_EQ(Fetch(url, done), "ok") << request;
        EXPECT_EQ(done, 1) << request;
    }
    const std::vector<std::string> requests = peer.Finish();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].find("Connection: Close"), std::string::npos);
    // Three fetches make four requests: the third was lost with the old connection and is repeated
    // byte for byte on a new one. The caller sees one successful fetch.
    EXPECT_EQ(requests[2], requests[3]);
    // The first connection carries three requests, the second the repeated one.
    EXPECT_EQ(peer.Connections(), 2);

    // Another port is another server.
    TestPeers::HttpPeer other({{ok, true}});
    // The host is the same and connections are still kept, yet the new port must lead to a connect
    // of its own.
    EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(other.Port()) + "/", done), "ok");
    other.Finish();
    EXPECT_EQ(other.Connections(), 1);
}

// A free loopback port: bound by the system, released for an independent server.
uint16_t HttpTestFreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 from the initialiser, which lets the system choose one at bind; getsockname
    // then writes the chosen port into the same structure.
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001u);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(probe);
    return ntohs(a.sin_port);
}

// Runs a server program in `folder` with output silenced, ended by `timeout` after 30 s at most.
pid_t HttpTestStartServer(const std::filesystem::path& folder, std::vector<std::string> arguments)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Both servers give out files from their working directory, so the child changes to the
        // folder first. It leaves by _exit, because a normal exit would run the test program's own
        // clean-up a second time in the child.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 0);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        // Inserted before the pointers are collected: the insertion moves the strings, and
        // pointers taken earlier would be left dangling.
        arguments.insert(arguments.begin(), {"timeout", "30"});
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        // execvp finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execvp("timeout", argv.data());
        ::_exit(127);
    }
    return child;
}

void HttpTestStopServer(pid_t child)
{
    ::kill(child, SIGTERM);
    // The process is `timeout`, which passes the signal on to the server it runs. Waiting for it
    // leaves no zombie behind and makes sure it has ended before the folder is removed.
    int status = 0;
    ::waitpid(child, &status, 0);
}

struct HttpTestFolder
{
    // The process id in the name keeps test programs running side by side out of each other's
    // folder.
    HttpTestFolder() : path(std::filesystem::temp_directory_path() / ("qm_http_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~HttpTestFolder() { std::filesystem::remove_all(path); }
    std::string Write(const char* name, const std::string& bytes) const
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before its path is returned to a caller who passes it to a server.
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
    std::filesystem::path path;
};

std::string HttpTestFileBytes()
{
    // More than the client's buffer of 8192 and than the 4096 bytes of one read, so the file has
    // to pass through in several parts.
    std::string bytes(20000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

TEST_F(HttpClientSocketTest, AnIndependentHttpServerGivesTheFileAndItsDate)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 not installed";
    const HttpTestFolder folder;
    const std::string bytes = HttpTestFileBytes();
    const std::string file = folder.Write("served.bin", bytes);
    struct stat info = {};
    ::stat(file.c_str(), &info);
    const uint16_t port = HttpTestFreePort();
    const pid_t server = HttpTestStartServer(folder.path, {"python3", "-m", "http.server", "--bind", "127.0.0.1",
                                                          std::to_string(port)});
    // The server needs a moment to listen: a refused connect is tried again within the bound.
    std::string body;
    int32_t done = 0;
    for (int attempt = 0; attempt < 200 && done != 1; ++attempt)
    {
        body = Fetch("http://127.0.0.1:" + std::to_string(port) + "/served.bin", done);
        if (done != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Stopped before the checks, and no assertion stands between start and stop that could leave
    // the test early with the server still running.
    HttpTestStopServer(server);
    EXPECT_EQ(done, 1);
    // Compared inside EXPECT_TRUE so that a failure prints the size received and not 20000 binary
    // bytes.
    EXPECT_TRUE(body == bytes) << body.size();
    // The server sends the file's modification time as Last-Modified, in whole seconds, so it can
    // be held against what stat reported.
    EXPECT_EQ(HttpClientQuery(m_client, KitCode("date"), nullptr, 0), static_cast<int32_t>(info.st_mtime));
}

TEST_F(HttpClientSocketTest, AnIndependentTlsServerGivesTheFileOverACheckedConnection)
{
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl tool not installed";
    const HttpTestFolder folder;
    TestPeers::TestCertificateAuthority authority;
    const TestPeers::TlsIdentity identity = authority.Issue("files.test");
    const std::string caFile = authority.WriteCertificateFile((folder.path / "ca.pem").string());
    const std::string certificate = folder.Write("server.pem", identity.certificatePem);
    const std::string key = folder.Write("server.key", identity.keyPem);
    const std::string bytes = HttpTestFileBytes();
    folder.Write("served.bin", bytes);
    SslSettings settings;
    settings.caFile = caFile;
    // With the system's authorities switched off, the connection can succeed only through the
    // authority made for this test.
    settings.systemTrust = false;
    ASSERT_EQ(SslConfigure(settings), 0);
    // The certificate is issued for files.test, so the address must use that name; the mapping
    // leads it to the loopback server without a name lookup outside.
    Control::MapName("files.test", 0x7F000001u);

    const uint16_t port = HttpTestFreePort();
    // With -WWW the tool answers a request with the file of that name from its working directory.
    // Certificate and key are given by full path.
    const pid_t server = HttpTestStartServer(folder.path, {"openssl", "s_server", "-quiet", "-WWW", "-accept",
                                                          "127.0.0.1:" + std::to_string(port), "-cert", certificate,
                                                          "-key", key});
    std::string body;
    int32_t done = 0;
    for (int attempt = 0; attempt < 200 && done != 1; ++attempt)
    {
        body = Fetch("https://files.test:" + std::to_string(port) + "/served.bin", done);
        if (done != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    HttpTestStopServer(server);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(body == bytes) << body.size();
}
}
