#include "tests/online/peers/GatewayPeer.h"

#include "tests/online/peers/LoopbackPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace TestPeers
{
namespace
{
std::string GatewayReplace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
}

GatewayPeer::GatewayPeer()
{
    m_udp = BindLoopback(SOCK_DGRAM, m_udpPort);
    m_listener = BindLoopback(SOCK_STREAM, m_httpPort);
    ::listen(m_listener, 4);
    m_thread = std::thread(&GatewayPeer::Serve, this);
}

GatewayPeer::~GatewayPeer()
{
    m_stop = true;
    m_thread.join();
    ::close(m_udp);
    ::close(m_listener);
}

void GatewayPeer::SetSearchReply(const std::string& reply)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_reply = reply;
}

void GatewayPeer::SetDescription(const std::string& xml)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_description = xml;
}

void GatewayPeer::Answer(const std::string& action, int32_t status, const std::string& bodyContent)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_answers[action].emplace_back(status, bodyContent);
}

std::string GatewayPeer::Fault(int32_t errorCode)
{
    return "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
           "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
           std::to_string(errorCode) + "</errorCode><errorDescription>refused</errorDescription></UPnPError>"
           "</detail></s:Fault>";
}

std::vector<std::string> GatewayPeer::Datagrams()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_datagrams;
}

std::vector<std::string> GatewayPeer::Requests()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

std::vector<std::string> GatewayPeer::Actions()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_actions;
}

std::string GatewayPeer::Expand(const std::string& text) const
{
    return GatewayReplace(text, "%HTTP%", std::to_string(m_httpPort));
}

void GatewayPeer::Serve()
{
    while (!m_stop)
    {
        pollfd p[2] = {{m_udp, POLLIN, 0}, {m_listener, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0)
            continue;
        if (p[0].revents & POLLIN)
        {
            char bytes[2048];
            sockaddr_in from = {};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(m_udp, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &size);
            std::string reply;
            if (n > 0)
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_datagrams.emplace_back(bytes, static_cast<size_t>(n));
                reply = Expand(m_reply);
            }
            if (!reply.empty())
                ::sendto(m_udp, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), size);
        }
        if (p[1].revents & POLLIN)
        {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
            {
                ServeHttp(fd);
                ::close(fd);
            }
        }
    }
}

void GatewayPeer::ServeHttp(int fd)
{
    std::string request;
    char bytes[4096];
    for (;;)
    {
        const size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos)
        {
            const size_t length = request.find("Content-Length: ");
            const size_t body = length == std::string::npos ? 0 : std::strtoul(request.c_str() + length + 16, nullptr, 10);
            if (request.size() >= end + 4 + body)
                break;
        }
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            return;
        const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
        if (n <= 0)
            return;
        request.append(bytes, static_cast<size_t>(n));
    }
    int32_t status = 200;
    std::string content;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_requests.push_back(request);
        if (request.compare(0, 4, "GET ") == 0)
            content = Expand(m_description);
        else
        {
            // SOAPAction: "<service type>#<action>"
            const size_t mark = request.find("SOAPAction: \"");
            const size_t hash = mark == std::string::npos ? mark : request.find('#', mark);
            const size_t close = hash == std::string::npos ? hash : request.find('"', hash);
            const std::string action = close == std::string::npos ? "" : request.substr(hash + 1, close - hash - 1);
            m_actions.push_back(action);
            std::string inner = "<u:" + action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"/>";
            auto& queue = m_answers[action];
            if (!queue.empty())
            {
                status = queue.front().first;
                inner = queue.front().second;
                queue.pop_front();
            }
            content = "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
                      inner + "</s:Body></s:Envelope>\r\n";
        }
    }
    const std::string response = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                                 "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(content.size()) +
                                 "\r\nConnection: close\r\n\r\n" + content;
    ::send(fd, response.data(), response.size(), MSG_NOSIGNAL);
}
}
