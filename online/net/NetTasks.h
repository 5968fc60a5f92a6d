#pragma once
// The two tasks of the socket layer on the Network thread (task kind 4) and the state each shares
// with the layer. The state outlives whichever of the two lets it go last, so that a task still
// queued or running when the layer closes its socket or is destroyed never reaches a freed layer
// or a socket number the system has handed out again.
//
// ReceiveUDPTask waits on the UDP socket for at most its time budget and hands each datagram to
// the network layer; while other tasks wait for the Network thread it waits at most 1 ms at a
// time, so that they are not held up by a quiet socket. CloseUDP takes the channel's lock (so no datagram is being handed over
// then), marks it closed and sets its wake object; the task ends at its next wait. The socket
// itself is closed with the channel, once neither side holds it. A close request of the program
// (Sockets::InterruptWaits) and the thread manager's stop end the task too.
//
// AddressTranslationTask resolves one host name through the socket layer's resolver (it blocks
// the Network thread for as long as the look-up takes) and writes the answer into the resolution
// state under the number of its request: an answer for an older request, cancelled or replaced,
// is dropped.

#include "base/threads/Task.h"
#include "platform/sockets/Sockets.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CNetLayer;
namespace Client
{
class INetApplication;
}

// The UDP socket shared by the socket layer and its receive task.
struct CNetUdpChannel
{
    CNetUdpChannel(Sockets::Socket udpSocket, int32_t wakeObject) : socket(udpSocket), wake(wakeObject) {}
    ~CNetUdpChannel();
    CNetUdpChannel(const CNetUdpChannel&) = delete;
    CNetUdpChannel& operator=(const CNetUdpChannel&) = delete;

    // Held while a datagram is handed to the layer, and to close the channel.
    std::mutex lock;
    const Sockets::Socket socket;
    const int32_t wake;
    // The layer that takes the datagrams; null once the channel is closed.
    CNetLayer* layer = nullptr;
    // The application the layer belongs to, when it has one: the task takes its datagrams to the
    // layer only while the application still has a layer.
    Client::INetApplication* application = nullptr;
};

// The host-name resolution shared by the socket layer and its translation tasks.
struct CNetResolveState
{
    std::mutex lock;
    // The number of the current request; a new request or a cancel moves it on.
    uint64_t request = 0;
    bool resolving = false;
    bool done = false;
    bool succeeded = false;
    uint32_t address = 0;
    // Cleared when the socket layer goes: a task not yet started then does nothing.
    bool layerAlive = true;

    // Records the answer of request `number` (null: the name did not resolve); false when that
    // request is no longer the current one.
    bool Answer(uint64_t number, const uint32_t* resolved);
};

class ReceiveUDPTask final : public Multithreading::Task
{
public:
    explicit ReceiveUDPTask(std::shared_ptr<CNetUdpChannel> channel);

    Multithreading::TaskResult Run(float budgetSeconds) override;
    // With no thread to serve the network kind the task would block its caller: it ends at once.
    Multithreading::TaskResult RunNow() override;

private:
    // Ends the task: it deletes itself, so nothing may touch it afterwards.
    Multithreading::TaskResult Finish(Multithreading::TaskResult result);

    std::shared_ptr<CNetUdpChannel> m_channel;
};

class AddressTranslationTask final : public Multithreading::Task
{
public:
    AddressTranslationTask(std::shared_ptr<CNetResolveState> state, uint64_t request, std::string name);

    Multithreading::TaskResult Run(float budgetSeconds) override;

private:
    std::shared_ptr<CNetResolveState> m_state;
    uint64_t m_request;
    std::string m_name;
};
