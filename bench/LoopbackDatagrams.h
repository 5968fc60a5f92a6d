#pragma once
// Loopback datagram sockets for the receive-path benchmarks, and their common baseline: one
// thread sending a datagram and reading it back with recvfrom, one at a time.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace BenchSupport
{
// A datagram socket bound to 127.0.0.1 at a port the system picks.
inline int LoopbackDatagramSocket()
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000001u);
    ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    return socket;
}

inline uint16_t LocalPort(int socket)
{
    sockaddr_in local = {};
    socklen_t size = sizeof local;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

inline void SendLoopbackDatagram(int sender, uint16_t port, const void* bytes, size_t length)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(0x7F000001u);
    ::sendto(sender, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// `datagrams` datagrams of `bytes` bytes per iteration, each read before the next is sent.
inline void RunRecvfromLoop(benchmark::State& state, int32_t datagrams, size_t bytes)
{
    const int receiver = LoopbackDatagramSocket();
    const uint16_t port = LocalPort(receiver);
    const int sender = LoopbackDatagramSocket();
    const std::vector<uint8_t> payload(bytes, 0x33);
    std::vector<uint8_t> buffer(bytes + 64);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < datagrams; ++i)
        {
            SendLoopbackDatagram(sender, port, payload.data(), payload.size());
            sockaddr_in from = {};
            socklen_t fromSize = sizeof from;
            benchmark::DoNotOptimize(::recvfrom(receiver, buffer.data(), buffer.size(), 0,
                                                reinterpret_cast<sockaddr*>(&from), &fromSize));
        }
    }
    ::close(sender);
    ::close(receiver);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * datagrams);
}
}
