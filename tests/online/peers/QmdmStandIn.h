#pragma once
// Stands in for the download-manager service on 127.0.0.1 for the client's tests: a control
// server bound at once to a port the system picks (read back, so that the test can write it
// where the client reads its ports) that refuses connects until Listen, a heartbeat sender, and
// scripted writes for each connection, so that tests send split, merged or damaged frames,
// unknown ids, oversize lengths and a close in the middle of a frame. It writes its own bytes
// (little-endian numbers, UTF-16LE texts), independent of the game's encoder. Every wait is
// bounded by the time-out given at construction.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestPeers
{
class QmdmStandIn
{
public:
    explicit QmdmStandIn(int32_t timeoutMilliseconds = 20000);
    ~QmdmStandIn();
    QmdmStandIn(const QmdmStandIn&) = delete;
    QmdmStandIn& operator=(const QmdmStandIn&) = delete;

    uint16_t ControlPort() const { return m_port; }
    // Connects are refused until this; from then on they are accepted one at a time.
    void Listen();

    // The writes for the next connection that has none yet, each one send of its own, sent right
    // after the accept. `closeAfter` closes the connection once they went out.
    void Script(std::vector<std::string> writes, bool closeAfter = false);
    // Every connection without a script of its own is closed right after the accept.
    void CloseEveryConnection(bool close) { m_closeAll = close; }

    // Sends "QMDMALIVE" and its zero to 127.0.0.1:port every few milliseconds until a connection
    // is accepted (or StopHeartBeat).
    void StartHeartBeat(uint16_t gamePort);
    void StopHeartBeat();
    int32_t HeartBeatsSent() const { return m_heartBeats.load(); }
    // One datagram to 127.0.0.1:port from the given local address (127.0.0.2 is local too).
    static bool SendDatagramFrom(uint32_t source, uint16_t port, const std::string& bytes);

    int32_t Accepted() const;
    // Waits until `count` connections have ended (closed by either side).
    bool WaitForClosed(int32_t count);
    // Waits until connection `index` (from 0) has received at least `bytes` bytes.
    bool WaitForBytes(size_t index, size_t bytes);
    std::string Received(size_t index) const;

    // An install as the service makes one: the folder `uid` below `addInsFolder` with a file of
    // its own, and the add-in's entry appended to the list at `listPath` (a new list when there
    // is none), while the lists' cross-process lock "QuellmoorAddInsXML" is held. The list is
    // written whole (a file beside it renamed over it). False, with the list as it was, when the
    // lock is not had within `lockWaitMilliseconds` or a file cannot be written.
    static bool InstallAddIn(const std::string& addInsFolder, const std::string& listPath, const std::string& uid,
                             int32_t lockWaitMilliseconds);

    // The peer's own encodings.
    static std::string Int32(int32_t value);
    static std::string Text(const std::u16string& text);
    static std::string Frame(const std::string& payload);

private:
    struct Connection
    {
        std::string received;
        bool closed = false;
    };
    void Serve();
    void BeatHeart(uint16_t port);

    int32_t m_timeout;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closeAll{false};
    std::atomic<bool> m_beating{false};
    std::atomic<int32_t> m_heartBeats{0};
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<std::vector<std::string>, bool>> m_scripts;
    std::vector<Connection> m_connections;
    bool m_listening = false;
    std::thread m_server;
    std::thread m_heart;
};
}
