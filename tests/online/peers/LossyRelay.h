#pragma once
// A loopback UDP forwarder between two peers that loses, repeats and reorders datagrams by a fixed
// script, for the tests of the network layer's frame transport. Peer A sends to PortForA() and
// hears B from there; B sends to PortForB() and hears A from there. Each direction numbers its
// datagrams from 0 and treats datagram n by its script's entry n, starting the script over at its
// end, or forwarding everything after it when it is not to repeat (a lossy start that ends, so
// that a fixed loss pattern cannot fall into step with a sender's own rhythm for good).
// Forwarding runs on the relay's own thread, which waits at most 20 ms at a time, so a relay that
// is let go stops at once.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace TestPeers
{
class LossyRelay
{
public:
    enum class Action
    {
        Forward,
        Drop,
        Duplicate,
        // Held until the next datagram of the same direction, which goes first.
        SwapWithNext,
    };
    using Script = std::vector<Action>;

    // Forwards to peer A at `portA` and to peer B at `portB`; an empty script forwards everything.
    LossyRelay(uint16_t portA, uint16_t portB, Script aToB = {}, Script bToA = {}, bool repeat = true);
    // `pattern` `times` over.
    static Script Repeated(const Script& pattern, size_t times);
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    uint16_t PortForA() const { return m_portForA; }
    uint16_t PortForB() const { return m_portForB; }
    // While set, every datagram of both directions is dropped (scripts and counts go on).
    void SetDropAll(bool drop) { m_dropAll = drop; }
    // Datagrams received from each side, and those dropped.
    uint64_t FromA() const { return m_fromA; }
    uint64_t FromB() const { return m_fromB; }
    uint64_t Dropped() const { return m_dropped; }

private:
    struct Direction
    {
        int from = -1;
        int to = -1;
        uint16_t toPort = 0;
        Script script;
        uint64_t count = 0;
        std::vector<uint8_t> held;
        bool holding = false;
    };

    void Run();
    void Take(Direction& direction, std::atomic<uint64_t>& received);
    void SendOn(const Direction& direction, const std::vector<uint8_t>& bytes);

    bool m_repeat = true;
    Direction m_aToB;
    Direction m_bToA;
    uint16_t m_portForA = 0;
    uint16_t m_portForB = 0;
    int m_stopRead = -1;
    int m_stopWrite = -1;
    std::atomic<bool> m_dropAll{false};
    std::atomic<uint64_t> m_fromA{0};
    std::atomic<uint64_t> m_fromB{0};
    std::atomic<uint64_t> m_dropped{0};
    std::thread m_thread;
};
}
