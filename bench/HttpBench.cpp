// The kit's HTTP client beside a plain socket read loop of the same bytes in the same run, on
// loopback against a server of this program: 16 MiB with a Content-Length and 16 MiB in 64 KiB
// chunks, each read through an 8192-byte client; the baseline connects, sends the same request
// and reads the same response with blocking recv calls into an 8192-byte buffer. The table after
// the run gives each pair's ratio.
#include "bench/FigureReporter.h"
#include "bench/RawLoopback.h"
#include "online/sdk/kit/HttpClient.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace
{
constexpr uint32_t HttpBenchLoopback = 0x7F000001u;
constexpr int64_t HttpBenchBodyBytes = 16 << 20;
// The body is an exact multiple of this: 16 MiB / 64 KiB gives 256 full chunks and no short last
// one.
constexpr int32_t HttpBenchChunk = 64 << 10;
constexpr int32_t HttpBenchBuffer = 8192;

// Fills the body with a fixed pattern, so both responses carry the same bytes in every run. The i
// / 251 term shifts the sequence, which would otherwise repeat every 256 bytes: bytes 0, 1 and 2
// are 0, 131 and 6, and byte 251 is 114.
std::string HttpBenchBody()
{
    std::string b(static_cast<size_t>(HttpBenchBodyBytes), '\0');
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return b;
}

// Answers each connection's request with the prepared response of its path, then closes it.
class HttpBenchServer
{
public:
    // Builds both responses in full before the thread starts. They never change afterwards, so
    // Serve and the benchmarks read them without a lock, and no formatting falls into a timed
    // loop.
    HttpBenchServer()
    {
        const std::string body = HttpBenchBody();
        m_length = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        m_chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        // A full chunk's size line is "10000\r\n", seven characters and the terminator, so 16
        // bytes are enough.
        char line[16];
        for (size_t at = 0; at < body.size(); at += HttpBenchChunk)
        {
            const size_t n = std::min<size_t>(HttpBenchChunk, body.size() - at);
            std::snprintf(line, sizeof line, "%zx\r\n", n);
            m_chunked += line;
            m_chunked.append(body, at, n);
            m_chunked += "\r\n";
        }
        // A chunk of size zero ends a chunked body.
        m_chunked += "0\r\n\r\n";
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the bind takes any free one; getsockname then reads back which
        // it was.
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(HttpBenchLoopback);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 8);
        socklen_t size = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread(&HttpBenchServer::Serve, this);
    }
    // The thread must be joined before the listener closes, because Serve still polls that
    // descriptor. An idle server notices the flag within 100 ms; a response being sent is finished
    // first.
    ~HttpBenchServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t Port() const { return m_port; }
    const std::string& Response(bool chunked) const { return chunked ? m_chunked : m_length; }

private:
    // Serves one connection at a time, so a second client waits in the listen queue until the
    // first response is sent.
    void Serve()
    {
        while (!m_stop)
        {
            // The timeout brings the loop back to m_stop even when no client connects.
            pollfd p = {m_listener, POLLIN, 0};
            if (::poll(&p, 1, 100) != 1)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::string request;
            char bytes[2048];
            // The blank line may be split between two reads, so the search runs over everything
            // received so far.
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
                if (n <= 0)
                    break;
                request.append(bytes, static_cast<size_t>(n));
            }
            const std::string& response = Response(request.find("/chunked") != std::string::npos);
            for (size_t sent = 0; sent < response.size();)
            {
                // A send may take only part of the rest, so the loop goes on from what was taken.
                // MSG_NOSIGNAL turns a connection closed by the client into an error return
                // instead of a signal that would end the process.
                const ssize_t n = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            ::close(fd);
        }
    }

    std::string m_length;
    std::string m_chunked;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Built on first use and shared by all four benchmarks, outside their timed loops.
HttpBenchServer& HttpBenchServed()
{
    static HttpBenchServer server;
    return server;
}

void HttpBenchClient(benchmark::State& state, bool chunked)
{
    HttpBenchServer& server = HttpBenchServed();
    SockStart(0);
    HttpClient* client = HttpClientCreate(HttpBenchBuffer);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + (chunked ? "/chunked" : "/length");
    char bytes[HttpBenchBuffer];
    for (auto _ : state)
    {
        HttpClientRequest(client, url.c_str(), 0);
        int64_t body = 0;
        // Pump and read alternate until the read returns -1 or -2; zero just goes round again.
        // Either value ends the loop, so the byte count below decides whether the body came whole.
        for (;;)
        {
            HttpClientPump(client);
            const int32_t n = HttpClientRead(client, bytes, 1, sizeof bytes);
            if (n > 0)
                body += n;
            else if (n == -1 || n == -2)
                break;
        }
        if (body != HttpBenchBodyBytes)
        {
            state.SkipWithError("the body did not arrive whole");
            break;
        }
    }
    HttpClientDestroy(client);
    SockStop(0);
    // Counts body bytes only, as the raw baseline does, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * HttpBenchBodyBytes);
}

void BM_HttpClientLength(benchmark::State& state)
{
    HttpBenchClient(state, false);
}
// Real time, because the server works on another thread and waiting for it costs this one no CPU
// time.
BENCHMARK(BM_HttpClientLength)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HttpClientChunked(benchmark::State& state)
{
    HttpBenchClient(state, true);
}
BENCHMARK(BM_HttpClientChunked)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same request and response over a blocking socket read into a buffer of the client's size.
void HttpBenchRaw(benchmark::State& state, bool chunked)
{
    HttpBenchServer& server = HttpBenchServed();
    const std::string request = std::string("GET ") + (chunked ? "/chunked" : "/length") + " HTTP/1.1\r\n\r\n";
    // The raw read does not decode, so it expects the head and chunk framing too: for the chunked
    // response 256 x 9 + 5 = 2,309 bytes of framing beyond the body.
    const size_t expected = server.Response(chunked).size();
    for (auto _ : state)
    {
        const size_t got = BenchSupport::RawLoopbackFetch(server.Port(), request, HttpBenchBuffer);
        if (got != expected)
        {
            state.SkipWithError("the response did not arrive whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * HttpBenchBodyBytes);
}

void BM_RawSocketReadLength(benchmark::State& state)
{
    HttpBenchRaw(state, false);
}
BENCHMARK(BM_RawSocketReadLength)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawSocketReadChunked(benchmark::State& state)
{
    HttpBenchRaw(state, true);
}
BENCHMARK(BM_RawSocketReadChunked)->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_HttpClientLength", "BM_RawSocketReadLength"},
                                         {"BM_HttpClientChunked", "BM_RawSocketReadChunked"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
