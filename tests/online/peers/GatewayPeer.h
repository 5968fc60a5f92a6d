#pragma once
// A fake Internet gateway on 127.0.0.1 for the port mapper: an SSDP responder (a datagram socket
// that answers each search with the scripted reply, "%HTTP%" standing for its HTTP port) and an
// HTTP server for the device description (GET) and the SOAP control (POST, answered per action
// from scripted replies, else 200 with an empty response element). It records what it received.
// Every wait is bounded; the peer stops when destroyed.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestPeers
{
class GatewayPeer
{
public:
    GatewayPeer();
    ~GatewayPeer();
    GatewayPeer(const GatewayPeer&) = delete;
    GatewayPeer& operator=(const GatewayPeer&) = delete;

    uint16_t SsdpPort() const { return m_udpPort; }
    uint16_t HttpPort() const { return m_httpPort; }
    // "%HTTP%" in either text becomes the HTTP port.
    void SetSearchReply(const std::string& reply);
    void SetDescription(const std::string& xml);
    // The next answer to `action`: a status and the Body element's content.
    void Answer(const std::string& action, int32_t status, const std::string& bodyContent);
    static std::string Fault(int32_t errorCode);

    std::vector<std::string> Datagrams();
    std::vector<std::string> Requests();
    // The SOAP actions received, in order.
    std::vector<std::string> Actions();

private:
    void Serve();
    void ServeHttp(int fd);
    std::string Expand(const std::string& text) const;

    int m_udp = -1;
    int m_listener = -1;
    uint16_t m_udpPort = 0;
    uint16_t m_httpPort = 0;
    std::mutex m_lock;
    std::string m_reply;
    std::string m_description;
    std::map<std::string, std::deque<std::pair<int32_t, std::string>>> m_answers;
    std::vector<std::string> m_datagrams;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_actions;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
}
