// The web requests against the scripted HTTP server on loopback: the request defaults and their
// encoding, the manager's one call at a time with its replies (lengths, chunks, a close, an
// interim answer, a redirect, failures, a cut, a time-out on the test clock, Abort), and the
// server-status reply read by the facade started over the recording framework. Waiting is a pump
// loop until what is looked for holds, with a guard in real time against a hang.

#include "tests/online/features/OnlineFeaturesHarness.h"

#include "online/features/HttpManager.h"
#include "online/features/WebRequest.h"
#include "online/sdk/kit/KitSocket.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/peers/HttpPeer.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace
{
using TestPeers::HttpPeer;
using Reply = HttpPeer::Reply;

// The form fields of a body as Python's urllib.parse.parse_qs decodes them ("+" a blank, "%XX" a
// byte, the last of a repeated name kept here), e.g.
//   python3 -c "from urllib.parse import parse_qs; print(parse_qs('a=x%20%26%3D%2B&b=1'))"
//   {'a': ['x &=+'], 'b': ['1']}
std::map<std::string, std::string> ParseQuery(const std::string& body)
{
    // An escape needs two characters behind the percent sign: in "%41" the test 0 + 2 < 3 holds
    // and gives "A", while the "%2" that ends "a%2" is copied as it stands. Bytes are appended
    // undecoded, so a UTF-8 character of several escapes comes together again.
    const auto decode = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '+')
                out += ' ';
            else if (text[i] == '%' && i + 2 < text.size())
            {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                out += text[i];
        }
        return out;
    };
    std::map<std::string, std::string> fields;
    size_t at = 0;
    // The last pair ends at the body's size and puts `at` one past it, which stops the loop: for
    // "a=1&b=2" (7 bytes) the pairs end at 3 and 7 and `at` becomes 4, then 8. The second
    // condition keeps an empty body from being looked at as one empty pair.
    while (at <= body.size() && !body.empty())
    {
        const size_t end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        // The split comes before the decoding, so an encoded "%3D" inside a value is not taken for
        // the separator. A pair without "=" is skipped.
        const size_t equals = pair.find('=');
        if (equals != std::string::npos)
            fields[decode(pair.substr(0, equals))] = decode(pair.substr(equals + 1));
        at = end + 1;
    }
    return fields;
}

YDBase::YDString Wide(const std::string& utf8)
{
    YDBase::YDString text;
    text.AssignNarrow(utf8.c_str());
    return text;
}

std::string Narrow(const YDBase::YDString& text)
{
    return text.ToMultiByte().c_str();
}

// Counts lines equal to the whole text; a line that merely contains it does not count.
size_t CountLines(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// The socket layer for the real HTTP client, and the guard's count checked at the end.
class WebRequestsTest : public OnlineTest::OnlineSocketsTest
{
protected:
    void SetUp() override
    {
        OnlineSocketsTest::SetUp();
        // The server-status requests in the tests below leave with this option off.
        options.flags[u"EnableOnlineFeatures"] = false;
    }
    void TearDown() override
    {
        // The facade and the manager may still hold a connection, so both go before the base class
        // takes the sockets down.
        online.reset();
        manager.reset();
        OnlineSocketsTest::TearDown();
    }
    // "URLs.ini" of the working folder with entry 8 (and 6, 7) on the peer.
    void PointAt(const HttpPeer& peer)
    {
        // The peer's port is known only at run time, so the addresses are written for each peer.
        // The tests do this before Make, so the facade finds the right port from its start.
        const std::string base = "http://127.0.0.1:" + std::to_string(peer.Port());
        folder.Write("URLs.ini", "[URLs]\r\n6=" + base + "/offers.php\r\n7=" + base + "/newsletter.php\r\n8=" + base +
                                     "/serverStatus.php\r\n");
    }
    // A manager of its own over the peer, its replies in `replies`.
    HttpManager& ManagerOn(const HttpPeer& peer)
    {
        // Each call replaces the manager, and a reference returned by an earlier call is then no
        // longer valid. `replies` is shared by all of them and not cleared here; a test that
        // counts from 0 clears it itself.
        const std::string base = "http://127.0.0.1:" + std::to_string(peer.Port());
        // The address function outlives this call, so it keeps its own copy of `base`.
        manager = std::make_unique<HttpManager>(replies, [base](int32_t entry) {
            return Wide(base + (entry == 6 ? "/offers.php" : entry == 7 ? "/newsletter.php" : "/serverStatus.php"));
        });
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result does not allow.
        EXPECT_TRUE(manager->Create());
        return *manager;
    }
    template <class Done>
    bool PumpUntil(const std::function<void()>& step, Done done)
    {
        // The guard reads the real clock, which the tests never move. Setting the kit's clock
        // forward for a time-out therefore does not use up these 20 seconds.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is looked at before the guard and the step, so nothing is pumped when it
        // already holds.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > guard)
                return false;
            step();
            // Gives other threads a turn between frames, so the loop does not keep the processor
            // from them.
            std::this_thread::yield();
        }
        return true;
    }
    bool Replied(size_t count)
    {
        // `count` is the total in `replies` since it was last cleared, not the number of new ones.
        // After an aborted request has left its reply, Replied(2) waits for one more.
        return PumpUntil([this] { manager->Update(); }, [&] { return replies.size() >= count; });
    }
    static WebRequest Plain(int32_t kind, const std::string& name = "", const std::string& value = "")
    {
        // Built without the facade, the request gets no default fields. Its body holds just the
        // field given here, or nothing.
        WebRequest request(kind);
        if (!name.empty())
            request.SetField(Wide(name), Wide(value));
        return request;
    }

    std::vector<HttpResponse> replies;
    std::unique_ptr<HttpManager> manager;
};

TEST_F(WebRequestsTest, TheStartUpsServerStatusCarriesTheDefaultsEncoded)
{
    HttpPeer peer({Reply::WithLength(200, "1")});
    PointAt(peer);
    // The blank in the edition shows which encoding is used: it must arrive as "%20" and not as
    // "+".
    folder.Write("data/sku.ini", "[SKU]\r\nSKU=Standard Edition\r\n");
    // Start is given "en-us" below, so finding "fr-fr" in the request shows that the locale comes
    // from the options.
    options.texts[u"Locale"] = u"fr-fr";
    options.texts[u"VOLanguage"] = u"en-us";
    Make();
    // The token is a value of every character a form cares about; on loopback it may travel.
    online->SetLoginToken(YDBase::YDString(u"TKN 5f+3a=9c&x%"));
    online->Start(YDBase::YDString(u"en-us"));
    fake->calls = nullptr;
    ASSERT_TRUE(PumpUntil([this] { online->Update(); }, [&] { return peer.RequestCount() >= 1; }));
    peer.Finish();
    const std::vector<HttpPeer::Request> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpPeer::Request& status = requests[0];
    EXPECT_EQ(status.method, "POST");
    EXPECT_EQ(status.path, "/serverStatus.php");
    EXPECT_EQ(status.Header("User-Agent"), "QMK");
    EXPECT_EQ(status.HeaderCount("User-Agent"), 1) << "the client's own line gives way";
    EXPECT_EQ(status.Header("Accept"), "header");
    EXPECT_EQ(status.HeaderCount("Accept"), 1);
    EXPECT_EQ(status.Header("Content-Type"), "application/x-www-form-urlencoded; charset=\"utf-8\"");
    EXPECT_EQ(status.Header("Cache-Control"), "no-cache");
    // The length counts the encoded bytes as sent, where a blank takes three.
    EXPECT_EQ(status.Header("Content-Length"), std::to_string(status.body.size()));
    // python3 -c "from urllib.parse import parse_qs; print(parse_qs('<the body>'))"
    const std::map<std::string, std::string> expected = {
        {"SKU", "Standard Edition"}, {"VOLanguage", "en-us"}, {"contentId", "quellmoor_na"}, {"game", "qmk"},
        {"locale", "fr-fr"},          {"platform", "pc"},      {"token", "TKN 5f+3a=9c&x%"}, {"version", "13263"}};
    // The parsed fields show that the values survive the encoding. The raw text after it also
    // fixes the escapes and the order: names go in code order, so the capitals of SKU and
    // VOLanguage stand before "contentId".
    EXPECT_EQ(ParseQuery(status.body), expected) << status.body;
    EXPECT_EQ(status.body, "SKU=Standard%20Edition&VOLanguage=en-us&contentId=quellmoor_na&game=qmk&locale=fr-fr&"
                           "platform=pc&token=TKN%205f%2B3a%3D9c%26x%25&version=13263");
    EXPECT_EQ(CountLines(log.Lines("OnlineFeatures"), "Server Closed Status requested."), 1u);
}

TEST_F(WebRequestsTest, TheDefaultsLeaveOutWhatIsNotKnownAndTheTokenOfAPlainAddress)
{
    // Entry 8 is a plain address on a foreign host and entry 7 an https one. The same token must
    // be left out of the first request and be present in the second.
    folder.Write("URLs.ini", "[URLs]\r\n8=http://status.example.org/serverStatus.php\r\n7=https://news.example.org/n\r\n");
    // This value stands for no edition. The field is then missing from the request, not sent with
    // the bracketed text.
    folder.Write("data/sku.ini", "[SKU]\r\nSKU=(UNASSIGNED)\r\n");
    Make();
    online->SetLoginToken(YDBase::YDString(u"TKN5f3a9c"));
    online->Start(YDBase::YDString(u"en-us"));
    // With the facade as second argument the constructor fills in the defaults, and the address of
    // the kind decides about the token.
    const WebRequest status(WebRequest::kServerStatus, online.get());
    EXPECT_EQ(status.GetFields().count(YDBase::YDString(u"token")), 0u) << "not in the clear";
    EXPECT_EQ(status.GetFields().count(YDBase::YDString(u"SKU")), 0u) << "an empty edition";
    EXPECT_EQ(status.GetFields().count(YDBase::YDString(u"contentId")), 1u);
    EXPECT_EQ(status.GetFields().at(YDBase::YDString(u"version")), YDBase::YDString(u"13263"));
    const WebRequest news(WebRequest::kNewsletter, online.get());
    EXPECT_EQ(news.GetFields().at(YDBase::YDString(u"token")), YDBase::YDString(u"TKN5f3a9c")) << "https";
    EXPECT_EQ(status.GetHeaders().size(), 4u);

    // The scheme is compared without regard to case. Plain http passes on the loopback host alone,
    // and the whole host name counts: "127.0.0.1.example.org" begins like the loopback address and
    // is still refused. Another scheme fails even on loopback, and so does an empty address.
    const struct
    {
        const char* url;
        bool token;
    } addresses[] = {{"https://store.example.org/x", true}, {"HTTPS://Store.example.org", true},
                     {"http://store.example.org/x", false}, {"http://127.0.0.1:8080/x", true},
                     {"http://localhost/x", true},          {"http://127.0.0.1.example.org/", false},
                     {"ftp://127.0.0.1/", false},           {"", false}};
    for (const auto& a : addresses)
        EXPECT_EQ(WebRequest::MayCarryToken(Wide(a.url)), a.token) << a.url;

    // A header line with a line break would write lines of its own: it is refused.
    WebRequest request(WebRequest::kOffersList);
    EXPECT_FALSE(request.SetHeader(YDBase::YDString(u"X-Id"), YDBase::YDString(u"7\r\nX-Admin: 1")));
    EXPECT_FALSE(request.SetHeader(YDBase::YDString(u"X\nId"), YDBase::YDString(u"7")));
    // The header text checked next consists of this line alone, so the two refused ones left
    // nothing behind, not even a name.
    EXPECT_TRUE(request.SetHeader(YDBase::YDString(u"X-Name"), YDBase::YDString(u"K\u00e9thra")));
    EXPECT_EQ(request.GetHeaderText(), "X-Name: K\xc3\xa9thra\r\n") << "UTF-8";
}

TEST_F(WebRequestsTest, ValuesArriveEncodedAndWholeAndRequestsGoOneAtATimeInOrder)
{
    const std::string big(7000, 'v');
    HttpPeer peer({Reply::WithLength(200, "first"), Reply::WithLength(200, "second"), Reply::WithLength(200, "third")});
    HttpManager& web = ManagerOn(peer);
    // Three kinds in one frame; the same kind twice before it starts goes once.
    web.QueueRequest(Plain(WebRequest::kServerStatus, "text", "a b&c=d+e%f \u00e9\u0416\U0001F600"));
    // The first of these is still waiting, so the second adds no entry: four calls make a queue of
    // three.
    web.QueueRequest(Plain(WebRequest::kServerStatus, "text", "a b&c=d+e%f \u00e9\u0416\U0001F600"));
    web.QueueRequest(Plain(WebRequest::kNewsletter, "big", big));
    web.QueueRequest(Plain(WebRequest::kOffersList));
    EXPECT_EQ(web.GetQueueLength(), 3u);
    ASSERT_TRUE(Replied(3));
    peer.Finish();
    EXPECT_FALSE(peer.Overlapped()) << "never two connections open";
    EXPECT_EQ(peer.Connections(), 3);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].kind, WebRequest::kServerStatus);
    EXPECT_EQ(replies[1].kind, WebRequest::kNewsletter);
    // The peer gives its answers in the order of the connections. The kinds and the text "third"
    // together show that requests leave and replies arrive in queue order.
    EXPECT_EQ(replies[2].kind, WebRequest::kOffersList);
    EXPECT_EQ(Narrow(replies[2].body), "third");
    for (const HttpResponse& reply : replies)
        EXPECT_EQ(reply.status, 200);

    const std::vector<HttpPeer::Request> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The three characters take two, two and four bytes in UTF-8. The last one is a surrogate pair
    // in the string and must become one sequence of four bytes, not two of three.
    EXPECT_EQ(requests[0].body, "text=a%20b%26c%3Dd%2Be%25f%20%C3%A9%D0%96%F0%9F%98%80");
    EXPECT_EQ(ParseQuery(requests[0].body).at("text"), "a b&c=d+e%f \u00e9\u0416\U0001F600");
    // Four bytes for "big=" and 7000 for the value, which needs no escapes.
    EXPECT_EQ(requests[1].Header("Content-Length"), "7004");
    EXPECT_EQ(requests[1].body, "big=" + big) << "the rest went after the header's share";
    EXPECT_EQ(requests[2].path, "/offers.php");
    EXPECT_EQ(requests[2].body, "");

    // Header lines past what the client keeps are left out whole, never cut.
    replies.clear();
    HttpPeer headed({Reply::WithLength(200, "ok")});
    HttpManager& many = ManagerOn(headed);
    WebRequest request = Plain(WebRequest::kServerStatus, "f", "1");
    // Each line has 46 bytes: the name 12, the separator 2, the value 30 and the line end 2. Forty
    // of them make 1840, more than the client keeps, so number 100 must arrive and number 139 must
    // be missing.
    for (int i = 0; i < 40; ++i)
        request.SetHeader(Wide("X-Header-" + std::to_string(100 + i)), Wide(std::string(30, 'h')));
    many.QueueRequest(request);
    ASSERT_TRUE(Replied(1));
    headed.Finish();
    ASSERT_EQ(headed.RequestCount(), 1u);
    const HttpPeer::Request withHeaders = headed.Requests()[0];
    EXPECT_EQ(withHeaders.Header("X-Header-100"), std::string(30, 'h'));
    EXPECT_EQ(withHeaders.HeaderCount("X-Header-139"), 0);
    EXPECT_EQ(withHeaders.body, "f=1") << "the header still ends where it should";
    EXPECT_EQ(replies[0].status, 200);

    // Queued again while its first is on its way, a request goes again; a kind the game does not
    // send is taken off the queue without a reply.
    replies.clear();
    HttpPeer again({Reply::WithLength(200, "1"), Reply::WithLength(200, "2")});
    HttpManager& second = ManagerOn(again);
    second.QueueRequest(Plain(WebRequest::kServerStatus));
    // This frame takes the request off the queue and sends it. The equal request queued next finds
    // nothing waiting to merge with, so it stays as an entry of its own beside kind 12.
    second.Update();
    EXPECT_EQ(second.GetState(), HttpManager::kReceiving);
    second.QueueRequest(Plain(WebRequest::kServerStatus));
    second.QueueRequest(Plain(12));
    EXPECT_EQ(second.GetQueueLength(), 2u);
    ASSERT_TRUE(Replied(2));
    // Kind 12 stands behind the second request and may still be queued when that one's reply
    // arrives. These frames give the manager time to drop it.
    for (int frame = 0; frame < 3; ++frame)
        second.Update();
    EXPECT_EQ(second.GetQueueLength(), 0u);
    EXPECT_EQ(replies.size(), 2u) << "kind 12 leaves no reply";
    again.Finish();
    EXPECT_EQ(again.RequestCount(), 2u);
}

TEST_F(WebRequestsTest, EveryReplyEndsCompleteOrAsAFailureOfStatusZero)
{
    // 5 MiB, one more than the limit of 4 MiB.
    const std::string huge(5u << 20, 'h');
    const struct
    {
        const char* what;
        Reply reply;
        // 0 is the manager's mark for a failure. An error page such as 404 or 503 is a complete
        // reply and keeps its own status.
        int32_t status;
        // The text expected to reach the game. A zero byte ends it, so "ab\0cd" arrives as "ab";
        // the length 5 in that row keeps the test's own string whole. A body cut at 3 of 10 bytes
        // is not handed on in part. A status line that cannot be read gives status 0, but its body
        // "x" still comes through.
        std::string body;
    } cases[] = {
        {"a length", Reply::WithLength(200, "0"), 200, "0"},
        {"an error page", Reply::WithLength(404, "<html>gone</html>"), 404, "<html>gone</html>"},
        {"chunked", Reply::Chunked(200, std::string(3000, 'c'), 700), 200, std::string(3000, 'c')},
        {"ended by the close", Reply::UntilClose(503, "busy"), 503, "busy"},
        {"an interim answer first", Reply::AfterInterim(Reply::WithLength(200, "after")), 200, "after"},
        {"a zero byte in the body", Reply::WithLength(200, std::string("ab\0cd", 5)), 200, "ab"},
        {"in small pieces", [] { Reply r = Reply::WithLength(200, std::string(5000, 'p')); r.piece = 7; return r; }(),
         200, std::string(5000, 'p')},
        {"a status line without a blank", Reply{"HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", true}, 0, "x"},
        {"no header at all", Reply{"just some bytes", true}, 0, ""},
        {"a close before the header", Reply{"HTTP/1.1 200 OK\r\nContent-", true}, 0, ""},
        {"a body cut short", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true}, 0, ""},
        {"larger than 4 MiB", Reply::WithLength(200, huge), 0, ""},
    };
    for (const auto& c : cases)
    {
        HttpPeer peer({c.reply}, 10000);
        HttpManager& web = ManagerOn(peer);
        replies.clear();
        web.QueueRequest(Plain(WebRequest::kServerStatus));
        ASSERT_TRUE(Replied(1)) << c.what;
        peer.Finish();
        // One request leaves exactly one reply, whether it succeeded or failed.
        ASSERT_EQ(replies.size(), 1u) << c.what;
        EXPECT_EQ(replies[0].kind, WebRequest::kServerStatus) << c.what;
        EXPECT_EQ(replies[0].status, c.status) << c.what;
        EXPECT_EQ(Narrow(replies[0].body), c.body) << c.what;
        // A failure too must bring the manager back to idle, or the requests behind it would never
        // start.
        EXPECT_EQ(web.GetState(), HttpManager::kIdle) << c.what;
    }
}

TEST_F(WebRequestsTest, ARedirectIsFollowedAndAStallEndsByAbortOrTimeOut)
{
    // A redirect to another server: the answer there is the reply.
    std::map<std::string, Reply> routes;
    routes["/elsewhere"] = Reply::WithLength(200, "moved here");
    // This peer has to exist before the redirect is written, because its port is part of the
    // target address.
    HttpPeer moved(routes, {});
    // The map is used again for the second peer. Without the clear that server would know
    // "/elsewhere" as well.
    routes.clear();
    const std::string target = "http://127.0.0.1:" + std::to_string(moved.Port()) + "/elsewhere";
    routes["/serverStatus.php"] = Reply::Redirect(302, target);
    HttpPeer first(routes, {});
    HttpManager& web = ManagerOn(first);
    web.QueueRequest(Plain(WebRequest::kServerStatus));
    ASSERT_TRUE(Replied(1));
    EXPECT_EQ(replies[0].status, 200);
    EXPECT_EQ(Narrow(replies[0].body), "moved here");
    EXPECT_EQ(moved.Requests().at(0).method, "GET") << "a redirect is followed by a GET";

    // A reply that stalls mid-body: Abort ends it at once, and the next request goes in the next
    // frame.
    replies.clear();
    Reply stalled{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf", true};
    // The peer sends 4 of the 100 promised bytes and then keeps the connection open, so neither
    // the length nor a close ends the reply.
    stalled.stall = true;
    HttpPeer stalling({stalled, Reply::WithLength(200, "next")}, 10000);
    HttpManager& aborting = ManagerOn(stalling);
    aborting.QueueRequest(Plain(WebRequest::kServerStatus));
    aborting.QueueRequest(Plain(WebRequest::kNewsletter));
    // Waits until the peer has seen the request, so that Abort meets a call that is truly under
    // way. The frame after it shows that a part of the body alone makes no reply.
    ASSERT_TRUE(PumpUntil([&] { aborting.Update(); }, [&] { return stalling.RequestCount() >= 1; }));
    aborting.Update();
    EXPECT_TRUE(replies.empty());
    // The reply is there when Abort returns, with no frame between. It has status 0 and no body,
    // so the "half" already received is dropped. The newsletter request behind it stays queued.
    aborting.Abort();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 0);
    EXPECT_TRUE(replies[0].body.IsEmpty());
    EXPECT_EQ(aborting.GetState(), HttpManager::kIdle);
    aborting.Update();
    EXPECT_EQ(aborting.GetState(), HttpManager::kReceiving) << "the next request starts at once";
    // The aborted request's reply counts as the first of the two.
    ASSERT_TRUE(Replied(2));
    EXPECT_EQ(replies[1].kind, WebRequest::kNewsletter);
    EXPECT_EQ(Narrow(replies[1].body), "next");
    stalling.Finish();
    EXPECT_FALSE(stalling.Overlapped());

    // A server that stays silent: 25 s without progress on the kit's clock end the request.
    replies.clear();
    Reply silent{"", true};
    silent.stall = true;
    HttpPeer quiet({silent}, 10000);
    HttpManager& waiting = ManagerOn(quiet);
    waiting.QueueRequest(Plain(WebRequest::kServerStatus));
    ASSERT_TRUE(PumpUntil([&] { waiting.Update(); }, [&] { return quiet.RequestCount() >= 1; }));
    waiting.Update();
    EXPECT_TRUE(replies.empty());
    // Moves the kit's clock one millisecond past the limit, so the next frame ends the request
    // without 25 seconds of real waiting.
    OnlineTest::g_onlineTestNow += HttpManager::kTimeoutMs + 1;
    waiting.Update();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 0);
}

// The facade's consumer of the server status: a reply of no open servers while not connected
// closes the service with its notice once per options file; a failure closes it silently.
TEST_F(WebRequestsTest, TheServerStatusReplyClosesTheServiceAndTellsThePlayerOnce)
{
    // The rows share one options object, so their order matters. The first leaves
    // ShownServerClosed set, and the second gets the same "0" and closes the service without a
    // dialog.
    const struct
    {
        const char* what;
        Reply reply;
        bool dialog;
    } cases[] = {
        {"no open servers", Reply::WithLength(200, "0"), true},
        {"no open servers again", Reply::WithLength(200, "0"), false},
        {"unavailable", Reply::WithLength(503, "down"), false},
        {"a close before the header", Reply{"HTTP/1.1 2", true}, false},
    };
    for (const auto& c : cases)
    {
        // Every row starts with a new facade, since a closed one would meet the wait below at
        // once. The dialogs are cleared so that the count belongs to this row.
        online.reset();
        gui.dialogs.clear();
        HttpPeer peer({c.reply});
        PointAt(peer);
        Make().Start(YDBase::YDString(u"en-us"));
        fake->calls = nullptr;
        // Taken after Start, so a save made while starting is not mistaken for the one that stores
        // the flag when the reply is read.
        const int32_t saves = options.saves;
        ASSERT_TRUE(PumpUntil([this] { online->Update(); }, [&] { return online->IsServerClosed(); })) << c.what;
        EXPECT_EQ(gui.dialogs.size(), c.dialog ? 1u : 0u) << c.what;
        if (c.dialog)
        {
            EXPECT_EQ(gui.dialogs[0], u"#466416|#325483|GUI.DialogBoxClosed");
            EXPECT_GT(options.saves, saves);
        }
        // Holds in every row: once set, the flag is not taken back by a later failure.
        EXPECT_TRUE(options.GetBool(u"ShownServerClosed")) << c.what;
        // The facade has to take the reply it acted on out of the list, or it would still be there
        // for the next frame.
        EXPECT_TRUE(online->GetPendingReplies().empty());
        peer.Finish();
    }

    // An open service leaves it as it was; an unset address asks no one.
    online.reset();
    // Any answer but "0" must leave the service open; here it is 3.
    HttpPeer open({Reply::WithLength(200, "3")});
    PointAt(open);
    Make().Start(YDBase::YDString(u"en-us"));
    fake->calls = nullptr;
    // The state alone would not do, as a manager that has not begun its request is idle as well.
    // The request count shows that the call was made, the state that it is over.
    ASSERT_TRUE(PumpUntil([this] { online->Update(); },
                          [&] { return open.RequestCount() >= 1 && online->GetHttpManager()->GetState() == 0; }));
    // One more frame, so that a reply completed in the loop's last frame is read before the check.
    online->Update();
    EXPECT_FALSE(online->IsServerClosed());
    open.Finish();
    online.reset();
    folder.Write("URLs.ini", "");
    Make().Start(YDBase::YDString(u"en-us"));
    // Without an address no reply can come, and that must not be taken for a closed service.
    // Several frames pass to show that the log line is written once and not again in each frame.
    for (int frame = 0; frame < 3; ++frame)
        online->Update();
    EXPECT_FALSE(online->IsServerClosed());
    EXPECT_EQ(CountLines(log.Lines("OnlineFeatures"), "Web request 26 is not sent: \"URLs.ini\" names no server for it"),
              1u);
}
}
