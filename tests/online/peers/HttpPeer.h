#pragma once
// A scripted HTTP server on 127.0.0.1 for the kit's HTTP client: it reads each request whole (its
// header, then a Content-Length or chunked body), records it, and answers with the next scripted
// reply, keeping the connection for the next request or closing it as the reply says. Every wait is
// bounded by the peer's time-out.

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace TestPeers
{
class HttpPeer
{
public:
    struct Reply
    {
        std::string bytes;  // sent as they stand; empty sends nothing
        bool close = true;  // close the connection after sending
    };
    explicit HttpPeer(std::vector<Reply> replies, int32_t timeoutMilliseconds = 5000);
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    uint16_t Port() const { return m_port; }
    // Waits until every reply went out (or the time-out); the requests as received.
    std::vector<std::string> Finish();
    // How many connections were accepted (read after Finish).
    int32_t Connections() const { return m_connections; }

private:
    void Serve();

    std::vector<Reply> m_replies;
    int32_t m_timeout;
    int m_listener = -1;
    uint16_t m_port = 0;
    int32_t m_connections = 0;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};
}
