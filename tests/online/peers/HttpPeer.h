#pragma once
// A scripted HTTP server on 127.0.0.1 for the kit's HTTP client and the web requests above it: it
// reads each request whole (its header, then a Content-Length or chunked body), records it, and
// answers with the reply routed to its path or else the next scripted reply, keeping the
// connection for the next request or closing it as the reply says. Replies are bytes as they
// stand, so any server can be played: the builders below give the usual ones (a body with its
// length, chunked, ended by the close, an interim 1xx before the answer, a redirect); a reply may
// go out in pieces, or stall after its bytes until the client gives up. Connections are served one
// at a time on the peer's own thread; a second one that waits while one is served is noted.
// Every wait is bounded by the peer's time-out.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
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
        // Sent in pieces of this many bytes, one piece a send (0: all at once).
        size_t piece = 0;
        // After the bytes the connection is held, silent, until the client closes it.
        bool stall = false;

        // "HTTP/1.1 <status> <reason>" with Content-Length and the extra header lines.
        static Reply WithLength(int32_t status, const std::string& body, const std::string& headers = "");
        // Transfer-Encoding: chunked, in chunks of `chunk` bytes.
        static Reply Chunked(int32_t status, const std::string& body, size_t chunk);
        // No length: the body ends with the connection.
        static Reply UntilClose(int32_t status, const std::string& body);
        // "HTTP/1.1 100 Continue" before the reply.
        static Reply AfterInterim(const Reply& reply);
        // A redirect to the location (a path on this peer, or a whole address).
        static Reply Redirect(int32_t status, const std::string& location);
    };
    // One request as it arrived, and split: the method, the path and the query of its target, its
    // header lines (without the request line) and its body (chunks joined).
    struct Request
    {
        std::string raw;
        std::string method;
        std::string path;
        std::string query;
        std::string headers;
        std::string body;
        int32_t connection = 0;
        // The value of the header line (name matched ignoring ASCII case), empty without it; how
        // many lines carry the name.
        std::string Header(const std::string& name) const;
        int32_t HeaderCount(const std::string& name) const;
    };

    // A route that answers each request of its path itself (on the peer's thread, outside the
    // peer's lock), as a server with state of its own does.
    using Handler = std::function<Reply(const Request& request)>;
    struct Handlers
    {
        std::map<std::string, Handler> byPath;
    };

    explicit HttpPeer(std::vector<Reply> replies, int32_t timeoutMilliseconds = 5000);
    // Replies by path (without the query), given to every request of the path, beside the
    // scripted ones for the other paths.
    HttpPeer(std::map<std::string, Reply> routes, std::vector<Reply> replies, int32_t timeoutMilliseconds = 5000);
    // Handlers by path; the peer serves until it is finished or destroyed.
    explicit HttpPeer(Handlers handlers, int32_t timeoutMilliseconds = 5000);
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    uint16_t Port() const { return m_port; }
    // Waits until every scripted reply went out (or the time-out), then stops serving; the
    // requests as received.
    std::vector<std::string> Finish();
    // The requests so far, split.
    std::vector<Request> Requests() const;
    size_t RequestCount() const;
    // Waits up to the milliseconds until a recorded request satisfies the test; whether one did.
    bool WaitForRequest(const std::function<bool(const Request&)>& test, int32_t milliseconds) const;
    // How many connections were accepted, and whether one ever waited while another was served.
    int32_t Connections() const;
    bool Overlapped() const;

private:
    HttpPeer(std::map<std::string, Reply> routes, std::vector<Reply> replies, int32_t timeoutMilliseconds,
             std::map<std::string, Handler> handlers);
    void Serve();
    bool ServeConnection(int fd);
    bool Stopping() const;

    // Whether the peer keeps serving after its scripted replies are out.
    bool Routed() const { return !m_routes.empty() || !m_handlers.empty(); }

    std::map<std::string, Reply> m_routes;
    std::map<std::string, Handler> m_handlers;
    std::vector<Reply> m_replies;
    int32_t m_timeout;
    int m_listener = -1;
    uint16_t m_port = 0;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    size_t m_next = 0;
    bool m_stop = false;
    int32_t m_connections = 0;
    bool m_overlapped = false;
    std::vector<Request> m_requests;
    std::thread m_thread;
};
}
