#pragma once
// Two network layers on 127.0.0.1 for the transport tests: a recording application for each,
// their UDP sockets with the receive tasks on the Network thread, one connection between them
// (directly, or through the lossy relay), and the pump that drives both on the test's thread.
// The clock is the test's: when a round of the pump finds nothing new for a few milliseconds the
// clock moves on, so that acknowledgements, flushes and resends fall due. Nothing sleeps.

#include "client/GameLayerServices.h"
#include "online/net/CNetLayer.h"
#include "platform/sockets/Sockets.h"
#include "tests/online/net/NetTestClock.h"
#include "tests/online/peers/LossyRelay.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace NetTest
{
struct Message
{
    int32_t sender = 0;
    std::vector<uint8_t> bytes;
    int32_t unconnected = 0;
};

class RecordingApplication final : public Client::INetApplication
{
public:
    int32_t HandleNetMessage(int32_t sender, const uint8_t* data, int32_t length, int32_t unconnected) override
    {
        messages.push_back(Message{sender, std::vector<uint8_t>(data, data + length), unconnected});
        return 1;
    }
    void ReturnToMainMenu(int32_t stringId) override { mainMenu.push_back(stringId); }
    Client::INetLayer* GetNetLayer() const override { return layer; }

    std::vector<Message> messages;
    std::vector<int32_t> mainMenu;
    Client::INetLayer* layer = nullptr;
};

// A layer with its application and its UDP socket open.
struct Side
{
    Side()
    {
        app.layer = &net;
        net.Initialize();
        net.OpenUDP(1, 0, 0, 0);
    }
    uint16_t Port() { return static_cast<uint16_t>(net.GetLocalPort()); }
    // Opens the connection to the peer heard from loopback at `port`: its key.
    int32_t ConnectTo(uint16_t port)
    {
        const uint32_t loopback = Sockets::kLoopbackAddress;
        const int32_t index = net.AddAddress(1, &loopback, 0, port);
        int32_t key = -1;
        net.OpenConnection(index, index, &key);
        return key;
    }
    std::vector<Message> Received() const
    {
        std::vector<Message> out;
        for (const Message& m : app.messages)
            if (!m.unconnected)
                out.push_back(m);
        return out;
    }

    RecordingApplication app;
    CNetLayer net{app};
    int32_t role = CNetLayer::HostRole;
};

// A host (a) and a client (b) with one connection, through a relay when a script is given.
struct Pair
{
    explicit Pair(bool relayed = false, TestPeers::LossyRelay::Script aToB = {}, TestPeers::LossyRelay::Script bToA = {},
                  bool repeat = true)
    {
        b.role = CNetLayer::ClientRole;
        if (relayed)
        {
            relay = std::make_unique<TestPeers::LossyRelay>(a.Port(), b.Port(), std::move(aToB), std::move(bToA), repeat);
            keyA = a.ConnectTo(relay->PortForA());
            keyB = b.ConnectTo(relay->PortForB());
        }
        else
        {
            keyA = a.ConnectTo(b.Port());
            keyB = b.ConnectTo(a.Port());
        }
    }

    CNetConnection& ToB() { return a.net.GetConnection(keyA); }
    CNetConnection& ToA() { return b.net.GetConnection(keyB); }

    // Rounds of both layers until `done` holds (true) or 120 s of real time pass (false).
    bool Pump(TestClock& clock, const std::function<bool()>& done, uint32_t step = 250)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto lastProgress = std::chrono::steady_clock::now();
        uint64_t seen = 0;
        while (std::chrono::steady_clock::now() < limit)
        {
            for (Side* side : {&a, &b})
            {
                side->net.Update(side->role);
                side->net.ProcessIncoming(1);
            }
            if (done())
                return true;
            const uint64_t now = a.net.GetCounters().framesReceived + b.net.GetCounters().framesReceived;
            const auto real = std::chrono::steady_clock::now();
            if (now != seen)
            {
                seen = now;
                lastProgress = real;
            }
            else if (real - lastProgress > std::chrono::milliseconds(3))
            {
                clock.Advance(step);
                lastProgress = real;
            }
            std::this_thread::yield();
        }
        return false;
    }

    Side a;
    Side b;
    std::unique_ptr<TestPeers::LossyRelay> relay;
    int32_t keyA = -1;
    int32_t keyB = -1;
};
}
