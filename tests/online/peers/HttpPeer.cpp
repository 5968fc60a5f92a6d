#include "tests/online/peers/HttpPeer.h"

#include "tests/online/peers/LoopbackPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TestPeers
{
namespace
{
// Waits are cut into slices so that a peer told to stop is not held by a wait.
constexpr int32_t kHttpPeerSlice = 20;

bool HttpPeerReadable(int fd, int32_t timeout)
{
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, timeout) == 1;
}

char HttpPeerLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HttpPeerSameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (HttpPeerLower(a[i]) != HttpPeerLower(b[i]))
            return false;
    return true;
}

// The end of the chunked body that starts at `at`, or npos while it is not whole; its data into
// `body` when given.
size_t HttpPeerChunkedEnd(const std::string& text, size_t at, std::string* body)
{
    for (;;)
    {
        const size_t line = text.find("\r\n", at);
        if (line == std::string::npos)
            return std::string::npos;
        const size_t size = std::strtoul(text.c_str() + at, nullptr, 16);
        if (size == 0)
        {
            const size_t end = text.find("\r\n", line + 2);
            return end == std::string::npos ? end : end + 2;
        }
        if (text.size() < line + 2 + size + 2)
            return std::string::npos;
        if (body)
            body->append(text, line + 2, size);
        at = line + 2 + size + 2;
    }
}

// Whether `text` holds one whole request; its length.
size_t HttpPeerRequestLength(const std::string& text)
{
    const size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos)
        return 0;
    const size_t header = end + 4;
    const std::string head = text.substr(0, header);
    if (head.find("Transfer-Encoding: chunked") != std::string::npos)
    {
        const size_t last = HttpPeerChunkedEnd(text, header, nullptr);
        return last == std::string::npos ? 0 : last;
    }
    const size_t length = head.find("Content-Length: ");
    const size_t body = length == std::string::npos ? 0 : std::strtoul(head.c_str() + length + 16, nullptr, 10);
    return text.size() >= header + body ? header + body : 0;
}

HttpPeer::Request HttpPeerSplit(const std::string& raw, int32_t connection)
{
    HttpPeer::Request request;
    request.raw = raw;
    request.connection = connection;
    const size_t lineEnd = raw.find("\r\n");
    const size_t headerEnd = raw.find("\r\n\r\n");
    const std::string line = raw.substr(0, lineEnd);
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    request.method = line.substr(0, first);
    const std::string target = first == std::string::npos ? std::string() : line.substr(first + 1, second - first - 1);
    const size_t question = target.find('?');
    request.path = target.substr(0, question);
    request.query = question == std::string::npos ? std::string() : target.substr(question + 1);
    request.headers = raw.substr(lineEnd + 2, headerEnd + 2 - (lineEnd + 2));
    if (request.Header("Transfer-Encoding") == "chunked")
        HttpPeerChunkedEnd(raw, headerEnd + 4, &request.body);
    else
        request.body = raw.substr(headerEnd + 4);
    return request;
}

const char* HttpPeerReason(int32_t status)
{
    switch (status)
    {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

std::string HttpPeerStatusLine(int32_t status)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + HttpPeerReason(status) + "\r\n";
}
}

namespace
{
// The values of the header lines whose name is `name` (ASCII case ignored), in order.
std::vector<std::string> HttpPeerHeaderValues(const std::string& headers, const std::string& name)
{
    std::vector<std::string> values;
    size_t at = 0;
    while (at < headers.size())
    {
        const size_t end = std::min(headers.find("\r\n", at), headers.size());
        const std::string line = headers.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && HttpPeerSameNoCase(line.substr(0, colon), name))
        {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            values.push_back(line.substr(value));
        }
        at = end + 2;
    }
    return values;
}
}

std::string HttpPeer::Request::Header(const std::string& name) const
{
    const std::vector<std::string> values = HttpPeerHeaderValues(headers, name);
    return values.empty() ? std::string() : values.front();
}

int32_t HttpPeer::Request::HeaderCount(const std::string& name) const
{
    return static_cast<int32_t>(HttpPeerHeaderValues(headers, name).size());
}

HttpPeer::Reply HttpPeer::Reply::WithLength(int32_t status, const std::string& body, const std::string& headers)
{
    Reply reply;
    reply.bytes = HttpPeerStatusLine(status) + "Content-Length: " + std::to_string(body.size()) + "\r\n" + headers +
                  "\r\n" + body;
    return reply;
}

HttpPeer::Reply HttpPeer::Reply::Chunked(int32_t status, const std::string& body, size_t chunk)
{
    Reply reply;
    reply.bytes = HttpPeerStatusLine(status) + "Transfer-Encoding: chunked\r\n\r\n";
    char size[24];
    for (size_t at = 0; at < body.size(); at += chunk)
    {
        const size_t n = std::min(chunk, body.size() - at);
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        reply.bytes += size;
        reply.bytes.append(body, at, n);
        reply.bytes += "\r\n";
    }
    reply.bytes += "0\r\n\r\n";
    return reply;
}

HttpPeer::Reply HttpPeer::Reply::UntilClose(int32_t status, const std::string& body)
{
    Reply reply;
    reply.bytes = HttpPeerStatusLine(status) + "\r\n" + body;
    return reply;
}

HttpPeer::Reply HttpPeer::Reply::AfterInterim(const Reply& final)
{
    Reply reply = final;
    reply.bytes = HttpPeerStatusLine(100) + "\r\n" + final.bytes;
    return reply;
}

HttpPeer::Reply HttpPeer::Reply::Redirect(int32_t status, const std::string& location)
{
    Reply reply;
    reply.bytes = HttpPeerStatusLine(status) + "Location: " + location + "\r\nContent-Length: 0\r\n\r\n";
    return reply;
}

HttpPeer::HttpPeer(std::vector<Reply> replies, int32_t timeoutMilliseconds)
    : HttpPeer(std::map<std::string, Reply>(), std::move(replies), timeoutMilliseconds)
{
}

HttpPeer::HttpPeer(std::map<std::string, Reply> routes, std::vector<Reply> replies, int32_t timeoutMilliseconds)
    : HttpPeer(std::move(routes), std::move(replies), timeoutMilliseconds, std::map<std::string, Handler>())
{
}

HttpPeer::HttpPeer(std::map<std::string, Reply> routes, std::vector<Reply> replies, int32_t timeoutMilliseconds,
                   std::map<std::string, Handler> handlers)
    : m_routes(std::move(routes)), m_handlers(std::move(handlers)), m_replies(std::move(replies)),
      m_timeout(timeoutMilliseconds)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(Loopback);
    ::bind(m_listener, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::listen(m_listener, 4);
    socklen_t size = sizeof a;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread(&HttpPeer::Serve, this);
}

HttpPeer::HttpPeer(Handlers handlers, int32_t timeoutMilliseconds)
    : HttpPeer(std::map<std::string, Reply>(), std::vector<Reply>(), timeoutMilliseconds, std::move(handlers.byPath))
{
}

HttpPeer::~HttpPeer()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
}

std::vector<std::string> HttpPeer::Finish()
{
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::milliseconds(m_timeout),
                           [this] { return m_stop || m_next >= m_replies.size(); });
        // Without routes the peer ends by itself once the last reply went out.
        if (Routed())
            m_stop = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    std::vector<std::string> raw;
    for (const Request& request : Requests())
        raw.push_back(request.raw);
    return raw;
}

std::vector<HttpPeer::Request> HttpPeer::Requests() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

size_t HttpPeer::RequestCount() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.size();
}

bool HttpPeer::WaitForRequest(const std::function<bool(const Request&)>& test, int32_t milliseconds) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] {
        for (const Request& request : m_requests)
            if (test(request))
                return true;
        return false;
    });
}

int32_t HttpPeer::Connections() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_connections;
}

bool HttpPeer::Overlapped() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_overlapped;
}

bool HttpPeer::Stopping() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_stop;
}

void HttpPeer::Serve()
{
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            if (m_stop || (!Routed() && m_next >= m_replies.size()))
                break;
        }
        bool waiting = false;
        for (int32_t waited = 0; waited < m_timeout && !Stopping(); waited += kHttpPeerSlice)
            if ((waiting = HttpPeerReadable(m_listener, kHttpPeerSlice)))
                break;
        if (!waiting)
            break;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            break;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            ++m_connections;
        }
        const bool more = ServeConnection(fd);
        ::close(fd);
        m_changed.notify_all();
        if (!more)
            break;
    }
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
}

bool HttpPeer::ServeConnection(int fd)
{
    int32_t connection = 0;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        connection = m_connections;
    }
    const auto noteOverlap = [this] {
        if (HttpPeerReadable(m_listener, 0))
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_overlapped = true;
        }
    };
    std::string pending;
    for (;;)
    {
        size_t length = 0;
        while ((length = HttpPeerRequestLength(pending)) == 0)
        {
            char bytes[65536];
            bool readable = false;
            for (int32_t waited = 0; waited < m_timeout && !Stopping(); waited += kHttpPeerSlice)
                if ((readable = HttpPeerReadable(fd, kHttpPeerSlice)))
                    break;
            const ssize_t n = readable ? ::recv(fd, bytes, sizeof bytes, 0) : -1;
            if (n <= 0)
                return !Stopping();
            pending.append(bytes, static_cast<size_t>(n));
        }
        Reply reply;
        const Request request = HttpPeerSplit(pending.substr(0, length), connection);
        // A handler's state has changed by the time the request is seen recorded.
        const auto handler = m_handlers.find(request.path);
        const bool handled = handler != m_handlers.end();
        if (handled)
            reply = handler->second(request);
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(request);
            if (!handled)
            {
                const auto route = m_routes.find(request.path);
                if (route != m_routes.end())
                    reply = route->second;
                else if (m_next < m_replies.size())
                    reply = m_replies[m_next++];
                else
                    return Routed();
            }
        }
        m_changed.notify_all();
        pending.erase(0, length);
        // A client that opened another connection before this reply is using two at once.
        noteOverlap();
        const size_t piece = reply.piece ? reply.piece : reply.bytes.size();
        for (size_t at = 0; at < reply.bytes.size() && !Stopping(); at += piece)
            if (::send(fd, reply.bytes.data() + at, std::min(piece, reply.bytes.size() - at), MSG_NOSIGNAL) < 0)
                return !Stopping();
        if (reply.stall)
        {
            // Silent until the client gives up; its close is looked at before any new connection.
            for (int32_t waited = 0; waited < m_timeout && !Stopping(); waited += kHttpPeerSlice)
            {
                if (HttpPeerReadable(fd, kHttpPeerSlice))
                {
                    char byte = 0;
                    if (::recv(fd, &byte, 1, 0) <= 0)
                        break;
                }
                noteOverlap();
            }
            return !Stopping();
        }
        if (reply.close)
            return true;
        {
            // A kept connection with nothing left to answer is closed at once.
            const std::lock_guard<std::mutex> guard(m_lock);
            if (!Routed() && m_next >= m_replies.size())
                return false;
        }
    }
}
}
