#pragma once
// The baseline of the network benchmarks: one request to a server on 127.0.0.1 over a plain
// blocking socket, its whole response read by recv calls into a buffer of the given size until
// the server closes. The bytes received.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BenchSupport
{
inline size_t RawLoopbackFetch(uint16_t port, const std::string& request, size_t bufferSize)
{
    std::vector<char> bytes(bufferSize);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(0x7F000001u);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    size_t got = 0;
    for (ssize_t n; (n = ::recv(fd, bytes.data(), bytes.size(), 0)) > 0;)
        got += static_cast<size_t>(n);
    ::close(fd);
    return got;
}
}
