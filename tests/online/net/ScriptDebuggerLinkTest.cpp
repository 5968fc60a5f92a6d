// The script debugger over the engine implementer's real link: the network layer's slot 0 to a
// test peer that plays the debug server on 127.0.0.1 at a free port.
#include "online/net/CNetLayer.h"
#include "platform/sockets/Sockets.h"
#include "script/commands/CVirtualMachineCommands.h"
#include "script/vm/CScriptDebugger.h"
#include "script/vm/CVirtualMachine.h"
#include "tests/support/ScriptDebuggerPeer.h"
#include "tests/support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace
{
using namespace QmTest::DebuggerPeer;

constexpr int16_t BreakCommand = 10; // never registered by the engine table

// The engine implementer with one test command that raises the break request.
class BreakingCommands : public CVirtualMachineCommands
{
public:
    using CVirtualMachineCommands::CVirtualMachineCommands;
    // Takes only BreakCommand itself; every other id goes to the real implementer, so the rest of
    // the script runs as it would in the engine.
    int32_t RunCommand(int32_t id, int32_t argumentCount) override
    {
        if (id != BreakCommand)
            return CVirtualMachineCommands::RunCommand(id, argumentCount);
        GetMachine().RequestDebuggerBreak(1);
        return 0;
    }
};

// The debug server's side of one connection.
class Peer
{
public:
    // Takes over the socket and closes it when the peer goes out of scope, which also ends the
    // link when a failed ASSERT leaves the serving function early.
    explicit Peer(Sockets::Socket socket) : m_socket(socket) {}
    ~Peer() { Close(); }

    // Reads replies until one equals `line` (true) or the link ends (false).
    bool ReadUntil(const std::string& line)
    {
        for (;;)
        {
            // m_next carries over between calls, so each reply is looked at once. Expected lines
            // must be asked for in the order they arrive: a line passed over while looking for
            // another is not found again.
            while (m_next < replies.size())
                if (replies[m_next++] == line)
                    return true;
            char buffer[4096];
            // The wait also ends when RunWithPeer interrupts it, which turns a reply that never
            // comes into a false result.
            if (m_socket == Sockets::kInvalidSocket || Sockets::WaitReadable(m_socket) != Sockets::WaitResult::Readable)
                return false;
            const int32_t n = Sockets::Receive(m_socket, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            // TCP may split or join replies, so the raw bytes gather here until Decode can make
            // whole replies of them.
            m_pending.append(buffer, static_cast<size_t>(n));
            const std::vector<std::string> decoded = Decode(m_pending);
            replies.insert(replies.end(), decoded.begin(), decoded.end());
        }
    }
    // The replies read since the last call that were not yet looked at.
    std::vector<std::string> Since(size_t from) const { return {replies.begin() + static_cast<long>(from), replies.end()}; }
    // Taken before a command is sent, this is the mark from which Since lists the replies to that
    // command.
    size_t Count() const { return replies.size(); }
    void Send(const std::string& bytes) { EXPECT_TRUE(Sockets::Send(m_socket, bytes.data(), static_cast<int32_t>(bytes.size()))); }
    void Close()
    {
        Sockets::Close(m_socket);
        m_socket = Sockets::kInvalidSocket;
    }

    std::vector<std::string> replies;

private:
    Sockets::Socket m_socket;
    std::string m_pending;
    size_t m_next = 0;
};

YDBase::YDString W(const std::string& s)
{
    return QmTest::ScriptFolder::Wide(s);
}

class ScriptDebuggerLinkTest : public ::testing::Test
{
protected:
    // The listener takes port 0, so the system picks a free one, which is read back and given to
    // the commands. It listens before any script runs, so an early connection waits in its queue
    // until a peer accepts it.
    ScriptDebuggerLinkTest() : machine(W(".ncs"), W(".nss"), W(".ndb")), commands(machine)
    {
        net.Initialize();
        listener = Sockets::ListenTcp(Sockets::kLoopbackAddress, 0);
        commands.SetDebuggerPort(Sockets::GetLocalPort(listener));
        commands.SetDebugServerStarter(&CountStart, this);
        machine.SetCommandImplementer(&commands);
        StartSessionsOnBreak(machine);
        const SampleScript s = MakeSampleScript(BreakCommand);
        folder.Add("sample.ncs", s.code.File());
        folder.Add("sample.ndb", s.code.DebugFile());
        folder.Add("sample.nss", s.source);
    }
    // The commands are declared after the machine and so are destroyed before it. The machine lets
    // go of them here, and the link and listener are closed afterwards.
    ~ScriptDebuggerLinkTest() override
    {
        machine.SetCommandImplementer(nullptr);
        machine.GetStack().ClearStack();
        net.Shutdown();
        Sockets::Close(listener);
    }

    // Static because the starter is a plain function pointer; the fixture comes back through the
    // context. The hook lets a test bring the server up within the request itself.
    static bool CountStart(void* context)
    {
        auto* self = static_cast<ScriptDebuggerLinkTest*>(context);
        ++self->serverStarts;
        if (self->onServerStart)
            self->onServerStart();
        return true;
    }

    // Every test here expects 6 from the sample, with or without a debugger: a session may pause
    // the script but must not change its result.
    int32_t Run() { return RunForResult(machine, W("sample")); }

    // Runs the script while the peer serves the one connection it accepts.
    int32_t RunWithPeer(const std::function<void(Peer&)>& serve)
    {
        // The peer runs on its own thread because the script blocks the test's thread while it is
        // stopped. A failed ASSERT inside serve leaves only that function; the peer then closes
        // and the script can finish.
        std::thread server([&] {
            Peer peer(Sockets::Accept(listener));
            serve(peer);
        });
        const int32_t result = Run();
        // The session is over: a peer still waiting (for a connection that never came) fails
        // instead of hanging.
        Sockets::InterruptWaits();
        server.join();
        // Cleared only after the join, so the peer cannot miss the interrupt, and before
        // returning, so that later waits work again.
        Sockets::ClearWaitInterrupt();
        return result;
    }

    // Polls with no waiting time and accepts nothing: a connection made by the script would still
    // be in the listener's queue.
    bool ConnectionPending() const
    {
        pollfd fd = {listener, POLLIN, 0};
        return ::poll(&fd, 1, 0) == 1;
    }

    QmTest::ScriptFolder folder;
    CNetLayer net;
    CVirtualMachine machine;
    BreakingCommands commands;
    Sockets::Socket listener = Sockets::kInvalidSocket;
    int serverStarts = 0;
    std::function<void()> onServerStart;
};

TEST_F(ScriptDebuggerLinkTest, WithoutASessionRunnerNoConnectionIsMade)
{
    machine.SetDebuggerRunner(nullptr, nullptr);
    EXPECT_EQ(Run(), 6);
    EXPECT_FALSE(ConnectionPending());
    EXPECT_EQ(serverStarts, 0);
}

TEST_F(ScriptDebuggerLinkTest, StepOverReportsTheNextLineOfTheSameFunction)
{
    std::vector<std::string> afterStep;
    const int32_t result = RunWithPeer([&](Peer& peer) {
        ASSERT_TRUE(peer.ReadUntil("G3E"));
        EXPECT_EQ(peer.replies.front(), "G1L 1 line 1");
        EXPECT_TRUE(std::count(peer.replies.begin(), peer.replies.end(), "G1D 3"));
        // The first stop's replies end with G3E, so the mark lies just before the answer to the
        // step.
        const size_t mark = peer.Count();
        peer.Send("D43e");
        ASSERT_TRUE(peer.ReadUntil("G3E"));
        afterStep = peer.Since(mark);
        peer.Send("D41e");
    });
    EXPECT_EQ(result, 6);
    ASSERT_FALSE(afterStep.empty());
    EXPECT_EQ(afterStep.front(), "G1D 4") << "the source is not sent again";
    EXPECT_FALSE(net.IsConnected(CVirtualMachineCommands::DebuggerSlot));
}

TEST_F(ScriptDebuggerLinkTest, StepIntoOuterLevelAndBreakpointEcho)
{
    const int32_t result = RunWithPeer([&](Peer& peer) {
        ASSERT_TRUE(peer.ReadUntil("G3E"));
        peer.Send("D42e");
        ASSERT_TRUE(peer.ReadUntil("G1D 10"));
        ASSERT_TRUE(peer.ReadUntil("G3K 1 void f(int a = 5) at line 10"));
        peer.Send(SelectLevel(2));
        ASSERT_TRUE(peer.ReadUntil("G1D 3"));
        ASSERT_TRUE(peer.ReadUntil("G3V int x = 5"));
        ASSERT_TRUE(peer.ReadUntil("G3E"));
        peer.Send(ToggleBreakpoints("bp"));
        // The breakpoint echo comes after a G3E, so the two are awaited in this order.
        ASSERT_TRUE(peer.ReadUntil("G3E"));
        ASSERT_TRUE(peer.ReadUntil("G3S bp"));
        // Two steps over: the end of f, then back in main.
        peer.Send("D43eD43e");
        ASSERT_TRUE(peer.ReadUntil("G1D 11"));
        ASSERT_TRUE(peer.ReadUntil("G1D 4"));
        peer.Send("D41e");
    });
    EXPECT_EQ(result, 6);
}

TEST_F(ScriptDebuggerLinkTest, APeerThatClosesEndsTheSessionAndTheScriptGoesOn)
{
    const int32_t result = RunWithPeer([&](Peer& peer) {
        ASSERT_TRUE(peer.ReadUntil("G3E"));
        // Closes while the script is stopped and waiting for a command, so the end of the link
        // must be what sets it going again.
        peer.Close();
    });
    EXPECT_EQ(result, 6);
    EXPECT_FALSE(net.IsConnected(CVirtualMachineCommands::DebuggerSlot));
}

// A port that refuses connections until the test listens on it: bound, not yet listening.
class UnlistenedPort
{
public:
    // Binding reserves a port chosen by the system, so no other program can take it, while
    // connections are refused until Listen. The port stays 0 if a call fails, which the tests
    // check first.
    UnlistenedPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port = ntohs(a.sin_port);
    }
    ~UnlistenedPort() { ::close(m_fd); }
    void Listen() { ASSERT_EQ(::listen(m_fd, 1), 0); }
    int Descriptor() const { return m_fd; }
    uint16_t port = 0;

private:
    int m_fd = -1;
};

// The starter reports success although nothing ever listens. The count of 1 shows that it is not
// asked again after the next refusal.
TEST_F(ScriptDebuggerLinkTest, NoServerListeningAsksForItOnceAndTheScriptGoesOn)
{
    UnlistenedPort refused;
    ASSERT_NE(refused.port, 0);
    commands.SetDebuggerPort(refused.port);
    EXPECT_EQ(Run(), 6);
    EXPECT_EQ(serverStarts, 1);
}

TEST_F(ScriptDebuggerLinkTest, AServerStartedOnRequestIsConnectedOnTheSecondTry)
{
    UnlistenedPort later;
    ASSERT_NE(later.port, 0);
    commands.SetDebuggerPort(later.port);
    std::thread server;
    // The server exists only once it was asked for.
    onServerStart = [&] {
        // Listening begins before the starter returns, so the second try finds an open port even
        // if the new thread has not reached Accept yet.
        later.Listen();
        server = std::thread([&] {
            Peer peer(Sockets::Accept(later.Descriptor()));
            ASSERT_TRUE(peer.ReadUntil("G3E"));
            peer.Send("D41e");
        });
    };
    EXPECT_EQ(Run(), 6);
    Sockets::InterruptWaits();
    // The thread exists only if the starter was called, and joining one that was never started
    // would throw.
    if (server.joinable())
        server.join();
    Sockets::ClearWaitInterrupt();
    EXPECT_EQ(serverStarts, 1);
}
}
