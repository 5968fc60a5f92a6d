// The web-request manager's reply gathering beside plain copies in the same run:
// - replies of 64 KiB and 1 MiB delivered in 1024-byte pieces by a scripted connection under the
//   HTTP client into the manager's receive step (the reply gathered, its status read, its body
//   made text), against a memcpy of the same bytes in the same pieces into a buffer sized before;
// - 1 MiB end to end from the scripted HTTP server on loopback (connect, the POST, the reply),
//   against a raw loopback receive of the same reply by blocking recv calls.
#include "bench/FigureReporter.h"
#include "bench/RawLoopback.h"
#include "online/features/HttpManager.h"
#include "online/features/WebRequest.h"
#include "online/sdk/kit/HttpClient.h"
#include "online/sdk/kit/KitSocket.h"
#include "tests/online/peers/HttpPeer.h"
#include "tests/support/ScriptedHttpConnection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr size_t kWebBenchPiece = 1024;
constexpr int64_t kWebBenchEndToEnd = 1 << 20;

std::string WebBenchBody(size_t size)
{
    std::string body(size, 'x');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + (i * 131 + i / 251) % 26);
    return body;
}

std::string WebBenchReply(size_t size)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + WebBenchBody(size);
}

// Queues the request and steps the manager until its reply is there; false when it is not the
// whole body of `size` bytes (with status 200 when `status` is asked for).
bool WebBenchExchange(HttpManager& manager, std::vector<HttpResponse>& replies, const WebRequest& request,
                      size_t size, bool status)
{
    replies.clear();
    manager.QueueRequest(request);
    while (replies.empty())
        manager.Update();
    return replies[0].body.Length() == size && (!status || replies[0].status == 200);
}

YDBase::YDString WebBenchUrl(const std::string& url)
{
    YDBase::YDString text;
    text.AssignNarrow(url.c_str());
    return text;
}

void BM_ManagerReceive(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string reply = WebBenchReply(size);
    QmTest::ScriptedHttpConnection connection;
    connection.data = reinterpret_cast<const uint8_t*>(reply.data());
    connection.size = reply.size();
    connection.piece = kWebBenchPiece;
    std::vector<HttpResponse> replies;
    HttpManager manager(replies, [](int32_t) { return YDBase::YDString(u"http://bench.test/status"); });
    manager.CreateWith(QmTest::ScriptedHttpConnection::Calls(), &connection);
    const WebRequest request(WebRequest::kServerStatus);
    for (auto _ : state)
    {
        if (!WebBenchExchange(manager, replies, request, size, false))
        {
            state.SkipWithError("the body did not arrive whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_MemcpyIntoSizedBuffer(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string reply = WebBenchReply(size);
    std::vector<char> buffer(reply.size());
    for (auto _ : state)
    {
        for (size_t at = 0; at < reply.size(); at += kWebBenchPiece)
            std::memcpy(buffer.data() + at, reply.data() + at, std::min(kWebBenchPiece, reply.size() - at));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

TestPeers::HttpPeer& WebBenchPeer()
{
    static TestPeers::HttpPeer* peer = [] {
        std::map<std::string, TestPeers::HttpPeer::Reply> routes;
        routes["/serverStatus.php"] = TestPeers::HttpPeer::Reply::WithLength(200, WebBenchBody(kWebBenchEndToEnd));
        return new TestPeers::HttpPeer(routes, {}, 600000);
    }();
    return *peer;
}

void BM_ManagerEndToEnd(benchmark::State& state)
{
    TestPeers::HttpPeer& peer = WebBenchPeer();
    SockStart(0);
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/serverStatus.php";
    std::vector<HttpResponse> replies;
    HttpManager manager(replies, [&url](int32_t) { return WebBenchUrl(url); });
    manager.Create();
    const WebRequest request(WebRequest::kServerStatus);
    for (auto _ : state)
    {
        if (!WebBenchExchange(manager, replies, request, static_cast<size_t>(kWebBenchEndToEnd), true))
        {
            state.SkipWithError("the reply did not arrive whole");
            break;
        }
    }
    manager.Close();
    SockStop(0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWebBenchEndToEnd);
}

void BM_RawLoopbackReceive(benchmark::State& state)
{
    TestPeers::HttpPeer& peer = WebBenchPeer();
    const std::string request = "POST /serverStatus.php HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    const size_t expected = WebBenchReply(kWebBenchEndToEnd).size();
    for (auto _ : state)
    {
        const size_t got = BenchSupport::RawLoopbackFetch(peer.Port(), request, 8192);
        if (got != expected)
        {
            state.SkipWithError("the reply did not arrive whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWebBenchEndToEnd);
}
}

BENCHMARK(BM_MemcpyIntoSizedBuffer)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManagerReceive)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawLoopbackReceive)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ManagerEndToEnd)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ManagerReceive/65536", "BM_MemcpyIntoSizedBuffer/65536"},
                                         {"BM_ManagerReceive/1048576", "BM_MemcpyIntoSizedBuffer/1048576"},
                                         {"BM_ManagerEndToEnd/real_time", "BM_RawLoopbackReceive/real_time"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
