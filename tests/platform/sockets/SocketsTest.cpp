// The POSIX sockets layer: loopback connections, whole sends, waits that a close request ends,
// and addresses that are numbers only.
#include "platform/sockets/Sockets.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
// Runs the socket calls over connections that the process makes to itself and checks what arrives
// at the other end. The pair listens on a free port, connects to it and then accepts; the connect
// can finish first because the system queues it on the listener. The interrupt of waits is shared
// state outside the pair, so the test that raises it also clears it.
struct LoopbackPair
{
    LoopbackPair()
    {
        listener = Sockets::ListenTcp(Sockets::kLoopbackAddress, 0);
        client = Sockets::ConnectTcp(Sockets::kLoopbackAddress, Sockets::GetLocalPort(listener));
        server = Sockets::Accept(listener);
    }
    ~LoopbackPair()
    {
        Sockets::Close(client);
        Sockets::Close(server);
        Sockets::Close(listener);
    }
    Sockets::Socket listener;
    Sockets::Socket client;
    Sockets::Socket server;
};

TEST(SocketsTest, TheLibraryServesVersionTwo)
{
    uint16_t served = 0;
    EXPECT_TRUE(Sockets::Startup(0x0002, served));
    EXPECT_EQ(served, 0x0002);
    EXPECT_FALSE(Sockets::Startup(0x0101, served));
}

TEST(SocketsTest, AddressesAreDottedNumbersOnly)
{
    uint32_t address = 0;
    EXPECT_TRUE(Sockets::ParseAddress("127.0.0.1", address));
    EXPECT_EQ(address, Sockets::kLoopbackAddress);
    // A name, nothing, three parts, five parts, IPv6 and a leading blank: nothing is looked up,
    // padded or trimmed.
    for (const char* text : {"localhost", "", "127.0.0", "127.0.0.1.5", "::1", " 127.0.0.1"})
        EXPECT_FALSE(Sockets::ParseAddress(text, address)) << text;
    EXPECT_FALSE(Sockets::ParseAddress(nullptr, address));
}

TEST(SocketsTest, BytesCrossALoopbackConnectionAndACloseReadsAsZero)
{
    LoopbackPair pair;
    ASSERT_NE(pair.server, Sockets::kInvalidSocket);
    const std::string message(100000, 'q');
    // A whole send of 100000 bytes can block until the peer reads, so it gets a thread of its own
    // while the loop below takes at most 4096 bytes a turn.
    std::thread sender([&] { EXPECT_TRUE(Sockets::Send(pair.client, message.data(), static_cast<int32_t>(message.size()))); });
    std::string received;
    char buffer[4096];
    while (received.size() < message.size())
    {
        ASSERT_EQ(Sockets::WaitReadable(pair.server), Sockets::WaitResult::Readable);
        const int32_t n = Sockets::Receive(pair.server, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        received.append(buffer, static_cast<size_t>(n));
    }
    sender.join();
    EXPECT_EQ(received, message);

    Sockets::Close(pair.client);
    // The destructor closes this member again, and the old number could by then belong to another
    // descriptor.
    pair.client = Sockets::kInvalidSocket;
    // A close by the peer counts as readable; the read of 0 bytes is what tells it from data.
    EXPECT_EQ(Sockets::WaitReadable(pair.server), Sockets::WaitResult::Readable);
    EXPECT_EQ(Sockets::Receive(pair.server, buffer, sizeof buffer), 0);
    EXPECT_FALSE(Sockets::Send(Sockets::kInvalidSocket, buffer, 1));
}

TEST(SocketsTest, AnInterruptEndsWaitsNowAndLater)
{
    LoopbackPair pair;
    std::thread closer([] { Sockets::InterruptWaits(); });
    // Whether the interrupt comes before or during the wait, the wait ends.
    EXPECT_EQ(Sockets::WaitReadable(pair.server), Sockets::WaitResult::Interrupted);
    closer.join();
    // The interrupt stays set until it is cleared, so this wait and the Accept, with no client
    // queued, end as well.
    EXPECT_EQ(Sockets::WaitReadable(pair.server), Sockets::WaitResult::Interrupted);
    EXPECT_EQ(Sockets::Accept(pair.listener), Sockets::kInvalidSocket);
    Sockets::ClearWaitInterrupt();
    EXPECT_FALSE(Sockets::AreWaitsInterrupted());

    ASSERT_TRUE(Sockets::Send(pair.client, "x", 1));
    EXPECT_EQ(Sockets::WaitReadable(pair.server), Sockets::WaitResult::Readable);
}
}
