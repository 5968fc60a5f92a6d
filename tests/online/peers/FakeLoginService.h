#pragma once
// A fake login service on 127.0.0.1 for the online framework's tests: TLS with a certificate of
// the tests' own authority, 12-byte frames (tag, word, total length, big-endian) and key=value
// bodies. It answers each request by its "TXN" text with a scripted body (the reply word carries
// the request's id), sends pushes the test queues, and can fail a request by closing the
// connection half-way through its reply or by never answering. "GetTelemetryToken" is answered with
// an error unless a test scripts it. One connection at a time, on
// its own thread; every wait is bounded by the service's time-out.

#include "tests/online/peers/TlsPeer.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestPeers
{
class FakeLoginService
{
public:
    struct Packet
    {
        uint32_t tag = 0;
        uint32_t word = 0;
        std::string body; // without the terminating zero
    };
    enum class Fault
    {
        None,
        CloseMidReply, // half the reply, then the connection closes
        Silence,       // the request is never answered
    };

    explicit FakeLoginService(const TlsIdentity& identity, int32_t timeoutMilliseconds = 10000);
    ~FakeLoginService();
    FakeLoginService(const FakeLoginService&) = delete;
    FakeLoginService& operator=(const FakeLoginService&) = delete;

    uint16_t Port() const { return m_port; }
    // The reply to every request whose "TXN" is `txn`: the body's lines, sent with the request's
    // tag and the word 0x80000000 | id.
    void Script(const std::string& txn, const std::string& replyBody, Fault fault = Fault::None);
    // Sent as soon as a client is connected.
    void Push(uint32_t tag, uint32_t word, const std::string& body);
    // Every packet of kind `tag` that arrives from now on is answered with (replyTag, 0, body),
    // as a server acknowledges uploads that carry no transaction.
    void Acknowledge(uint32_t tag, uint32_t replyTag, const std::string& body);
    // Waits until `count` packets have come (or the time-out); a copy of them.
    std::vector<Packet> WaitForPackets(size_t count);
    std::vector<Packet> Packets();
    // Ends the served connection and the thread.
    void Stop();

    static uint32_t Tag(const char* text);
    // The value of `key` in a body, empty when absent.
    static std::string Field(const std::string& body, const std::string& key);

private:
    void Serve();
    void Serve(void* ssl, int fd);

    int32_t m_timeout;
    void* m_context = nullptr; // SSL_CTX
    int m_listener = -1;
    uint16_t m_port = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, std::pair<std::string, Fault>> m_script;
    std::vector<Packet> m_pushes;
    std::map<uint32_t, Packet> m_acknowledgments;
    std::vector<Packet> m_received;
    bool m_stop = false;
    std::thread m_thread;
};
}
