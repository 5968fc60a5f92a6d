#include "tests/online/peers/HttpPeer.h"

#include "tests/online/peers/LoopbackPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace TestPeers
{
namespace
{
bool HttpPeerReadable(int fd, int32_t timeout)
{
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, timeout) == 1;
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
        const size_t last = text.find("\r\n0\r\n\r\n", header - 2);
        return last == std::string::npos ? 0 : last + 7;
    }
    const size_t length = head.find("Content-Length: ");
    const size_t body = length == std::string::npos ? 0 : std::strtoul(head.c_str() + length + 16, nullptr, 10);
    return text.size() >= header + body ? header + body : 0;
}
}

HttpPeer::HttpPeer(std::vector<Reply> replies, int32_t timeoutMilliseconds)
    : m_replies(std::move(replies)), m_timeout(timeoutMilliseconds)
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

HttpPeer::~HttpPeer()
{
    Finish();
    ::close(m_listener);
}

std::vector<std::string> HttpPeer::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_requests;
}

void HttpPeer::Serve()
{
    size_t next = 0;
    while (next < m_replies.size())
    {
        if (!HttpPeerReadable(m_listener, m_timeout))
            return;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ++m_connections;
        std::string pending;
        bool open = true;
        while (open && next < m_replies.size())
        {
            size_t length = 0;
            while ((length = HttpPeerRequestLength(pending)) == 0)
            {
                char bytes[4096];
                const ssize_t n = HttpPeerReadable(fd, m_timeout) ? ::recv(fd, bytes, sizeof bytes, 0) : -1;
                if (n <= 0)
                {
                    open = false;
                    break;
                }
                pending.append(bytes, static_cast<size_t>(n));
            }
            if (!open)
                break;
            m_requests.push_back(pending.substr(0, length));
            pending.erase(0, length);
            const Reply& reply = m_replies[next++];
            if (!reply.bytes.empty())
                ::send(fd, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
            open = !reply.close;
        }
        ::close(fd);
    }
}
}
