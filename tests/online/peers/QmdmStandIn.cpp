/*
 * Sends alive datagrams to a port until a client connects over TCP, then plays scripted writes to
 * that client and records what comes back. A heart thread and a server thread share the connection
 * records under m_lock, and m_changed wakes the waiting methods when a record changes. A script
 * has to be queued before its client connects, since a connection takes it when accepted. Apart
 * from this, InstallAddIn edits an add-in list on disk, and Int32, Text and Frame build message
 * bytes.
 */
#include "tests/online/peers/QmdmStandIn.h"

#include "base/globals/EntryObjects.h"
#include "platform/win32/NamedMutex.h"
#include "tests/online/peers/LoopbackPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace TestPeers
{
namespace
{
sockaddr_in StandInAddress(uint32_t address, uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

bool StandInReadable(int fd, int32_t timeout)
{
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, timeout) == 1;
}

// The slice of every wait of the serving threads, so that they see a stop soon.
constexpr int32_t kStandInSlice = 20;
}

// Bound but not listening yet, so the port is known while connects to it are refused until Listen.
QmdmStandIn::QmdmStandIn(int32_t timeoutMilliseconds) : m_timeout(timeoutMilliseconds)
{
    m_listener = BindLoopback(SOCK_STREAM, m_port);
}

QmdmStandIn::~QmdmStandIn()
{
    // Set before the joins, since both threads check it between short waits; the listener is
    // closed once the server thread no longer polls it.
    m_stop = true;
    StopHeartBeat();
    if (m_server.joinable())
        m_server.join();
    ::close(m_listener);
}

// A repeated call changes nothing. The server thread's time-out runs from the first call and
// covers its whole service, not each connection.
void QmdmStandIn::Listen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_listening)
        return;
    ::listen(m_listener, 4);
    m_listening = true;
    m_server = std::thread(&QmdmStandIn::Serve, this);
}

void QmdmStandIn::Script(std::vector<std::string> writes, bool closeAfter)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_scripts.emplace_back(std::move(writes), closeAfter);
}

void QmdmStandIn::StartHeartBeat(uint16_t gamePort)
{
    // An earlier thread must be joined first, because assigning over a joinable std::thread ends
    // the program; m_beating is set after, as the stop clears it.
    StopHeartBeat();
    m_beating = true;
    m_heart = std::thread(&QmdmStandIn::BeatHeart, this, gamePort);
}

// Must not be called with m_lock held: the heart thread takes that lock in each round, and the
// join would never return.
void QmdmStandIn::StopHeartBeat()
{
    m_beating = false;
    if (m_heart.joinable())
        m_heart.join();
}

void QmdmStandIn::BeatHeart(uint16_t port)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeout);
    // The explicit length of 10 keeps the zero byte after the nine letters.
    const std::string beat("QMDMALIVE\0", 10);
    while (m_beating && !m_stop && std::chrono::steady_clock::now() < end)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_connections.empty())
                break;
        }
        // Counted before it goes, so that a client that has seen it finds it counted.
        ++m_heartBeats;
        if (!SendDatagramFrom(Loopback, port, beat))
            --m_heartBeats;
        std::unique_lock<std::mutex> lock(m_lock);
        // A notify from Serve cuts the wait short, and the loop then finds the connection and
        // ends.
        m_changed.wait_for(lock, std::chrono::milliseconds(kStandInSlice));
    }
}

bool QmdmStandIn::SendDatagramFrom(uint32_t source, uint16_t port, const std::string& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in from = StandInAddress(source, 0);
    const sockaddr_in to = StandInAddress(Loopback, port);
    // Binding sets the address the receiver sees as the sender; port 0 lets the system pick the
    // source port for each call.
    const bool sent = ::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                      ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                          static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return sent;
}

void QmdmStandIn::Serve()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeout);
    while (!m_stop && std::chrono::steady_clock::now() < end)
    {
        if (!StandInReadable(m_listener, kStandInSlice))
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::vector<std::string> writes;
        // Used when no script is queued; a script's own flag replaces it.
        bool close = m_closeAll;
        size_t index = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            index = m_connections.size();
            m_connections.emplace_back();
            if (!m_scripts.empty())
            {
                writes = std::move(m_scripts.front().first);
                close = m_scripts.front().second;
                m_scripts.erase(m_scripts.begin());
            }
        }
        m_changed.notify_all();
        // Each write leaves at once, as its own segment.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        for (const std::string& write : writes)
            ::send(fd, write.data(), write.size(), MSG_NOSIGNAL);
        char bytes[4096];
        // Other clients wait in the listen queue until this loop ends, by the client's close, a
        // stop or the time-out.
        while (!close && !m_stop && std::chrono::steady_clock::now() < end)
        {
            if (!StandInReadable(fd, kStandInSlice))
                continue;
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
            if (n <= 0)
                break;
            std::lock_guard<std::mutex> guard(m_lock);
            m_connections[index].received.append(bytes, static_cast<size_t>(n));
            m_changed.notify_all();
        }
        ::close(fd);
        {
            // Marked after the descriptor is closed, so WaitForClosed counts a connection only
            // once the server has let it go.
            std::lock_guard<std::mutex> guard(m_lock);
            m_connections[index].closed = true;
        }
        m_changed.notify_all();
    }
}

int32_t QmdmStandIn::Accepted() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int32_t>(m_connections.size());
}

bool QmdmStandIn::WaitForClosed(int32_t count)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(m_timeout), [&] {
        int32_t closed = 0;
        for (const Connection& connection : m_connections)
            closed += connection.closed ? 1 : 0;
        return closed >= count;
    });
}

// An index whose connection has not come yet is waited for as well; false means the time-out
// passed first.
bool QmdmStandIn::WaitForBytes(size_t index, size_t bytes)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(m_timeout), [&] {
        return index < m_connections.size() && m_connections[index].received.size() >= bytes;
    });
}

std::string QmdmStandIn::Received(size_t index) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return index < m_connections.size() ? m_connections[index].received : std::string();
}

bool QmdmStandIn::InstallAddIn(const std::string& addInsFolder, const std::string& listPath, const std::string& uid,
                               int32_t lockWaitMilliseconds)
{
    namespace fs = std::filesystem;
    const Win32::MutexHandle lock = Win32::CreateNamedMutex(Globals::AddInsListMutexName);
    if (lock == Win32::kInvalidMutexHandle)
        return false;
    if (!Win32::WaitForMutex(lock, lockWaitMilliseconds))
    {
        Win32::CloseMutex(lock);
        return false;
    }
    std::string list;
    {
        std::ifstream in(listPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        list = text.str();
    }
    // A missing, empty or unfinished list is replaced by an empty one, which guarantees the
    // closing tag that the insert below looks for.
    if (list.find("</AddInsList>") == std::string::npos)
        list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AddInsList>\n</AddInsList>\n";
    list.insert(list.rfind("</AddInsList>"), "<AddInItem UID=\"" + uid +
                                                 "\" Priority=\"50\" Enabled=\"1\" Format=\"1\"><Type>0</Type>"
                                                 "<Title DefaultText=\"" + uid + "\"/></AddInItem>\n");
    std::error_code error;
    // The folder and its file come before the list, so a reader that finds the new item finds its
    // folder too.
    const fs::path folder = fs::path(addInsFolder) / uid;
    fs::create_directories(folder, error);
    bool written = !error;
    if (written)
    {
        std::ofstream content(folder / "installed.txt", std::ios::binary);
        content << "installed by the download manager\n";
        written = static_cast<bool>(content);
    }
    const std::string temporary = listPath + ".new";
    if (written)
    {
        std::ofstream out(temporary, std::ios::binary);
        out << list;
        // The flush brings out write errors here, before the rename makes this text the live list.
        written = static_cast<bool>(out.flush());
    }
    // The rename replaces the old list in one step, so a reader sees either the whole old list or
    // the whole new one; on failure the old one stays.
    written = written && std::rename(temporary.c_str(), listPath.c_str()) == 0;
    if (!written)
        std::remove(temporary.c_str());
    Win32::ReleaseMutex(lock);
    Win32::CloseMutex(lock);
    return written;
}

std::string QmdmStandIn::Int32(int32_t value)
{
    // Unsigned, so that the shifts bring in zeros for negative values too. The lowest byte goes
    // first on any host: 258 gives 02 01 00 00.
    const uint32_t v = static_cast<uint32_t>(value);
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// The length counts bytes, not characters, and no terminator follows: Hi gives 04 00 00 00 48 00
// 69 00.
std::string QmdmStandIn::Text(const std::u16string& text)
{
    std::string bytes = Int32(static_cast<int32_t>(text.size() * 2));
    for (char16_t c : text)
    {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The length leaves out its own four bytes, so an empty payload gives four zero bytes.
std::string QmdmStandIn::Frame(const std::string& payload)
{
    return Int32(static_cast<int32_t>(payload.size())) + payload;
}
}
