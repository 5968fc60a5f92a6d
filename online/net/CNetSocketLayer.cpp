/*
 * Carries the layer's traffic from raw sockets to the queue of received frames, and keeps the
 * tables that turn peers into small indexes. OpenUDP builds a channel shared with the receive
 * task. A datagram then passes through TakeDatagram, which finds its sender's index, and
 * QueueDatagram, which stores it until the Begin, Next, Release, End walk picks it up. Name
 * lookups work through a second shared state whose request number tells a current answer from a
 * stale one. TCP links stand apart, each in its own slot. The address and frame tables are used by
 * two threads, so they are touched only under their locks.
 */
#include "online/net/CNetSocketLayer.h"

#include "base/threads/ScopedLock.h"
#include "base/threads/ThreadManager.h"
#include "client/GameLayerServices.h"
#include "online/net/NetTasks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Major version in the low byte and minor in the high byte, so this asks for 2.0.
// StartSocketLibrary compares the served version with the same value.
constexpr uint16_t SocketLayerVersion = 0x0002;

// Guards every index into m_links. LinkSocket, ConnectTCP, ReceiveTCP and CloseTCP test the slot
// with it first, so a negative slot or 8 never reaches the array.
bool IsLinkSlot(int32_t slot)
{
    return slot >= 0 && slot < CNetSocketLayer::LinkCount;
}

// Plain ASCII ranges, independent of locale. ResolveHost uses this on the first character to tell
// a name from a dotted address, so a host beginning with a digit or an accented letter is not
// treated as a name.
bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Decimal digits only, at most `maxDigits`, into `value`; the position after them.
const char16_t* SocketLayerReadNumber(const char16_t* p, int32_t maxDigits, uint32_t& value)
{
    // Gives null when there is no digit or one too many, and otherwise stops at the first other
    // character without judging it: "123x" gives 123 and a pointer to the x. Callers check the
    // range and the separator themselves.
    value = 0;
    int32_t digits = 0;
    while (*p >= u'0' && *p <= u'9')
    {
        // The limit also keeps the sum from overflowing: the callers allow 3 or 5 digits, so the
        // value is at most 999 or 99999. Leading zeros count as digits, so "007" reads as 7 but
        // "0007" fails with a limit of 3.
        if (++digits > maxDigits)
            return nullptr;
        value = value * 10 + static_cast<uint32_t>(*p - u'0');
        ++p;
    }
    return digits > 0 ? p : nullptr;
}

// Takes the address in host order, highest byte first: 0x7F000001 becomes 127.0.0.1.
void SocketLayerFormatDotted(YDBase::YDString& text, uint32_t address)
{
    text.Format(u"%d.%d.%d.%d", static_cast<int>(address >> 24), static_cast<int>((address >> 16) & 255),
                static_cast<int>((address >> 8) & 255), static_cast<int>(address & 255));
}

// One row of the lookup table that GetWinsockErrorName searches from the top.
struct WinsockErrorName
{
    int32_t number;
    const char16_t* name;
};

// The standard names of the socket library's error numbers, in the order of their numbers.
constexpr WinsockErrorName WinsockErrorNames[] = {
    {10004, u"WSAEINTR"},
    {10009, u"WSAEBADF"},
    {10013, u"WSAEACCES"},
    {10014, u"WSAEFAULT"},
    {10022, u"WSAEINVAL"},
    {10024, u"WSAEMFILE"},
    {10035, u"WSAEWOULDBLOCK"},
    {10036, u"WSAEINPROGRESS"},
    {10037, u"WSAEALREADY"},
    {10038, u"WSAENOTSOCK"},
    {10039, u"WSAEDESTADDRREQ"},
    {10040, u"WSAEMSGSIZE"},
    {10041, u"WSAEPROTOTYPE"},
    {10042, u"WSAENOPROTOOPT"},
    {10043, u"WSAEPROTONOSUPPORT"},
    {10044, u"WSAESOCKTNOSUPPORT"},
    {10045, u"WSAEOPNOTSUPP"},
    {10046, u"WSAEPFNOSUPPORT"},
    {10047, u"WSAEAFNOSUPPORT"},
    {10048, u"WSAEADDRINUSE"},
    {10049, u"WSAEADDRNOTAVAIL"},
    {10050, u"WSAENETDOWN"},
    {10051, u"WSAENETUNREACH"},
    {10052, u"WSAENETRESET"},
    {10053, u"WSAECONNABORTED"},
    {10054, u"WSAECONNRESET"},
    {10055, u"WSAENOBUFS"},
    {10056, u"WSAEISCONN"},
    {10057, u"WSAENOTCONN"},
    {10058, u"WSAESHUTDOWN"},
    {10059, u"WSAETOOMANYREFS"},
    {10060, u"WSAETIMEDOUT"},
    {10061, u"WSAECONNREFUSED"},
    {10062, u"WSAELOOP"},
    {10063, u"WSAENAMETOOLONG"},
    {10064, u"WSAEHOSTDOWN"},
    {10065, u"WSAEHOSTUNREACH"},
    {10066, u"WSAENOTEMPTY"},
    {10067, u"WSAEPROCLIM"},
    {10068, u"WSAEUSERS"},
    {10069, u"WSAEDQUOT"},
    {10070, u"WSAESTALE"},
    {10071, u"WSAEREMOTE"},
    {10091, u"WSASYSNOTREADY"},
    {10092, u"WSAVERNOTSUPPORTED"},
    {10093, u"WSANOTINITIALISED"},
    {10101, u"WSAEDISCON"},
    {10102, u"WSAENOMORE"},
    {10103, u"WSAECANCELLED"},
    {10104, u"WSAEINVALIDPROCTABLE"},
    {10105, u"WSAEINVALIDPROVIDER"},
    {10106, u"WSAEPROVIDERFAILEDINIT"},
    {10107, u"WSASYSCALLFAILURE"},
    {10108, u"WSASERVICE_NOT_FOUND"},
    {10109, u"WSATYPE_NOT_FOUND"},
    {10110, u"WSA_E_NO_MORE"},
    {10111, u"WSA_E_CANCELLED"},
    {10112, u"WSAEREFUSED"},
};
// Pins the number of rows, so adding or dropping one by accident stops the build; a deliberate
// change must update this count too.
static_assert(std::size(WinsockErrorNames) == 58);
}

// The address table starts with 8 free entries. The resolution state is held by shared pointer
// because a translation task gets its own reference and may still be running when this object is
// gone.
CNetSocketLayer::CNetSocketLayer(CNetLayer& owner)
    : m_owner(owner), m_addresses(InitialAddressCapacity), m_resolve(std::make_shared<CNetResolveState>())
{
    // m_udp has no initialiser in the class, and the open and closed tests compare its entries
    // with kInvalidSocket, so they must be set before any other method runs.
    std::fill(std::begin(m_udp), std::end(m_udp), Sockets::kInvalidSocket);
    StartSocketLibrary();
}

// The UDP channel is detached first so the receive task can no longer reach the owner, and the
// library is cleaned up last, after the links are closed.
CNetSocketLayer::~CNetSocketLayer()
{
    CloseUDP(Protocol);
    for (int32_t slot = 0; slot < LinkCount; ++slot)
        CloseTCP(slot);
    {
        std::lock_guard<std::mutex> guard(m_resolve->lock);
        // A translation task may still hold this state. Clearing the flag and moving the request
        // number on, both under the lock, means that the number it was given no longer matches.
        m_resolve->layerAlive = false;
        ++m_resolve->request;
    }
    {
        Multithreading::ScopedLock guard(m_addressLock);
        m_addresses.clear();
        m_scanLimit = 0;
    }
    // Cleanup must pair with a successful Startup. When the version did not match,
    // StartSocketLibrary has already undone its own call and left m_started false.
    if (m_started)
        Sockets::Cleanup();
}

void CNetSocketLayer::StartSocketLibrary()
{
    uint16_t served = 0;
    m_started = false;
    if (!Sockets::Startup(SocketLayerVersion, served))
        return;
    // Only exactly the version asked for is used; another one is undone at once.
    if (served != SocketLayerVersion)
    {
        Sockets::Cleanup();
        return;
    }
    m_started = true;
}

// --- UDP ---

int32_t CNetSocketLayer::OpenUDP(int32_t protocol, int32_t sendPort, int32_t localPort, int32_t extra)
{
    // Recorded before any check, so GetOpenExtra reports the value of the latest call even when
    // that call was refused.
    m_openExtra = extra;
    if (protocol != Protocol || m_udp[ReadEntry] != Sockets::kInvalidSocket || m_udp[WriteEntry] != Sockets::kInvalidSocket)
        return 0;
    if (localPort < 0 || localPort > 0xFFFF)
        return 0;
    int32_t error = 0;
    const Sockets::Socket socket = Sockets::OpenSocket(Sockets::SocketType::Datagram, 0, error);
    if (socket == Sockets::kInvalidSocket)
        return 0;
    const int32_t wake = Sockets::CreateWake();
    if (wake < 0)
    {
        Sockets::Close(socket);
        return 0;
    }
    // From here the channel owns the socket and its wake object and closes them with itself.
    m_channel = std::make_shared<CNetUdpChannel>(socket, wake);
    // The channel is filled in before the task is queued, because the Network thread may start
    // using it as soon as QueueTask succeeds.
    m_channel->layer = &m_owner;
    m_channel->application = m_owner.GetApplication();
    // Both entries hold the same socket, one for the open test and one for sending. They are set
    // before the remaining steps so that each failure below can undo everything through CloseUDP.
    m_udp[ReadEntry] = socket;
    m_udp[WriteEntry] = socket;

    if (Sockets::BindTo(socket, Sockets::Address{0, static_cast<uint16_t>(localPort)}) != 0)
    {
        CloseUDP(Protocol);
        return 0;
    }
    // Without a thread that serves the network kind the task could only run on this thread, where
    // it would wait on the socket: that counts as refused.
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (!manager || !manager->GetQueue(Multithreading::TaskKindNetwork))
    {
        CloseUDP(Protocol);
        return 0;
    }
    ReceiveUDPTask* task = new (std::nothrow) ReceiveUDPTask(m_channel);
    // A task that was not accepted still belongs to this method and is deleted here; once queued
    // it must not be touched again. Deleting null, when the allocation failed, does nothing.
    if (!task || !manager->QueueTask(task))
    {
        delete task;
        CloseUDP(Protocol);
        return 0;
    }
    // With local port 0 the system picks the port during the bind, so the real number can only be
    // read back afterwards.
    Sockets::Address bound;
    if (Sockets::GetLocalAddress(socket, bound) != 0)
    {
        CloseUDP(Protocol);
        return 0;
    }
    if (localPort == 0)
        localPort = bound.port;
    if (Sockets::SetOption(socket, Sockets::SocketOption::Broadcast, 1) != 0)
    {
        CloseUDP(Protocol);
        return 0;
    }
    // A send port of 0 means the same port as the bound one. If both ports are passed as 0 and the
    // system picks 50000, both members become 50000; with send port 7000 and local port 6000 they
    // stay 7000 and 6000.
    m_sendPort = sendPort != 0 ? sendPort : bound.port;
    m_boundPort = localPort;
    return 1;
}

// Gives 1 for protocol 1 even when nothing is open, so the destructor and the failure paths of
// OpenUDP can call it without testing first.
int32_t CNetSocketLayer::CloseUDP(int32_t protocol)
{
    if (protocol != Protocol)
        return 0;
    if (m_channel)
    {
        {
            // Once this lock is held no datagram is being handed to the layer, and none will be.
            std::lock_guard<std::mutex> guard(m_channel->lock);
            m_channel->layer = nullptr;
        }
        // The wake comes after the layer pointer is cleared, so a task roused by it finds no layer
        // to deliver to. It also comes before the reset, which may drop the last reference and
        // with it the wake object. The socket itself is closed by the channel, not here.
        Sockets::SetWake(m_channel->wake);
        m_channel.reset();
    }
    m_udp[ReadEntry] = Sockets::kInvalidSocket;
    m_udp[WriteEntry] = Sockets::kInvalidSocket;
    return 1;
}

int32_t CNetSocketLayer::IsUDPOpen(int32_t protocol) const
{
    // Testing one entry is enough, since OpenUDP and CloseUDP set and clear the read and write
    // entries together.
    return protocol == Protocol && m_udp[ReadEntry] != Sockets::kInvalidSocket ? 1 : 0;
}

int32_t CNetSocketLayer::GetLocalPort(int32_t protocol) const
{
    return IsUDPOpen(protocol) ? m_boundPort : -1;
}

// The port argument counts only for a broadcast; an indexed send uses the port stored in the
// entry. Index -1 without broadcast equal to 1 fails the in-use test and gives 0. Empty datagrams
// are allowed, and data may then be null.
int32_t CNetSocketLayer::SendDatagram(int32_t index, const void* data, int32_t length, int32_t broadcast, uint16_t port)
{
    if (length < 0 || (length > 0 && !data))
        return 0;
    Sockets::Address destination;
    if (index == -1 && broadcast == 1)
        destination = Sockets::Address{BroadcastAddress, port};
    else
    {
        Multithreading::ScopedLock guard(m_addressLock);
        if (!InUse(index))
            return 0;
        // The destination is copied under the lock and the send happens after it is released, so a
        // slow send does not hold up the receive task's own lookups.
        destination = Sockets::Address{m_addresses[index].address, m_addresses[index].port};
    }
    return Sockets::SendTo(m_udp[WriteEntry], data, length, &destination) >= 0 ? 1 : 0;
}

// The result is 0 in every case, so the caller learns nothing from it about success. A failed read
// gives a negative count and is ignored, while an empty datagram counts as received.
int32_t CNetSocketLayer::ReceiveDatagram(int32_t protocol, Sockets::Socket socket, int32_t /*ignored*/, int32_t consume)
{
    if (protocol != Protocol)
        return 0;
    uint8_t buffer[DatagramBytes];
    Sockets::Address source;
    bool cut = false;
    const int32_t received = consume ? Sockets::ReceiveFrom(socket, buffer, sizeof buffer, &source, &cut)
                                     : Sockets::PeekFrom(socket, buffer, sizeof buffer, &source, &cut);
    // A peeked datagram is stored just like a consumed one. Since peeking leaves it in the socket,
    // a later read delivers it again.
    if (received >= 0)
        TakeDatagram(buffer, received, cut, source);
    return 0;
}

void CNetSocketLayer::TakeDatagram(const uint8_t* data, int32_t length, bool cut, Sockets::Address source)
{
    // A datagram longer than a frame is dropped whole: its first 960 bytes are no frame.
    if (cut || length < 0 || length > DatagramBytes)
        return;
    // Identity is address and port together, so two programs behind one address get two indexes.
    // The lookup takes and releases the address lock before QueueDatagram takes the store's lock.
    const int32_t sender = FindOrAddAddress(Protocol, &source.address, 0, source.port);
    if (sender != NoAddress)
        QueueDatagram(data, length, sender);
}

void CNetSocketLayer::QueueDatagram(const void* data, int32_t length, int32_t sender)
{
    if (length < 0 || length > DatagramBytes || (length > 0 && !data))
        return;
    // Lock order: the store's lock first, then the address lock inside TouchAddress. Code that
    // holds the address lock must not go on to lock the store, or the two threads could block each
    // other.
    m_incoming.Lock();
    // The sender counts as heard from even if the store turns out to be full and the datagram is
    // dropped, so heavy traffic does not make a live peer expire.
    TouchAddress(sender);
    const uint16_t handle = m_incoming.Allocate(true);
    // The added reference is the one that ReleaseIncoming takes away, and it keeps the frame alive
    // until the walk has handed it out.
    if (handle != CNetFrameStore::NoFrame && m_incoming.Store(handle, data, length, sender, 0, true))
        m_incoming.AddRef(handle, 1, true);
    m_incoming.Unlock();
}

// --- The incoming store ---

void CNetSocketLayer::BeginIncoming()
{
    // The lock taken here stays held on return. Each Next that gives 1 must be followed by one
    // Release; after a Next that gives 0, call End directly, because another Release would take
    // the recursive lock once more than it is given back.
    m_iterating = true;
    m_incoming.Lock();
    m_currentIncoming = m_incoming.GetFirstHandle(true);
    m_nextIncoming = CNetFrameStore::NoFrame;
}

int32_t CNetSocketLayer::NextIncoming(int32_t& sender, const uint8_t*& data, int32_t& length)
{
    if (m_currentIncoming == CNetFrameStore::NoFrame)
        return 0;
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    int32_t tag = 0;
    // The following handle is fetched now, while the frame surely exists, because ReleaseIncoming
    // gives up the current frame before moving on. If there is no following frame at this moment,
    // one stored later waits for the next walk.
    if (!m_incoming.Lookup(m_currentIncoming, &bytes, &size, &tag, &m_nextIncoming, true))
        return 0;
    sender = tag;
    data = bytes;
    length = size;
    // The receive task may store further datagrams meanwhile; this one stays referenced, so its
    // page and bytes stay put.
    m_incoming.Unlock();
    return 1;
}

void CNetSocketLayer::ReleaseIncoming()
{
    m_incoming.Lock();
    if (m_currentIncoming != CNetFrameStore::NoFrame)
        m_incoming.AddRef(m_currentIncoming, -1, true);
    m_currentIncoming = m_nextIncoming;
}

void CNetSocketLayer::EndIncoming()
{
    m_iterating = false;
    m_currentIncoming = CNetFrameStore::NoFrame;
    m_nextIncoming = CNetFrameStore::NoFrame;
    m_incoming.Unlock();
}

// --- The address table ---

int32_t CNetSocketLayer::FindOrAddAddress(int32_t protocol, const uint32_t* address, int32_t /*ignored*/, uint16_t port)
{
    if (protocol != Protocol || !address)
        return NoAddress;
    Multithreading::ScopedLock guard(m_addressLock);
    const int32_t capacity = static_cast<int32_t>(m_addresses.size());
    int32_t freeEntry = -1;
    // The scan limit is the highest entry worth looking at; everything above it is free. The whole
    // range is searched even after a gap is found, since the peer may sit further on, and the
    // lowest gap is remembered for reuse.
    for (int32_t i = 0; i <= m_scanLimit && i < capacity; ++i)
    {
        const AddressEntry& entry = m_addresses[i];
        if (!entry.inUse)
        {
            if (freeEntry < 0)
                freeEntry = i;
        }
        else if (entry.address == *address && entry.port == port)
            return i;
    }
    if (freeEntry < 0)
    {
        // Every sender costs an entry: the table stops growing at its cap, so that datagrams from
        // spoofed senders cannot exhaust memory.
        if (capacity >= MaxAddressCapacity)
            return NoAddress;
        // Growing may move the entries in memory, so other methods copy values out under the lock
        // and callers keep indexes, not pointers. Existing indexes stay valid.
        m_addresses.resize(static_cast<size_t>(capacity + AddressGrowth));
        freeEntry = capacity;
    }
    AddressEntry& entry = m_addresses[freeEntry];
    entry.inUse = true;
    entry.address = *address;
    entry.port = port;
    m_scanLimit = std::max(m_scanLimit, freeEntry);
    const int32_t last = static_cast<int32_t>(m_addresses.size()) - 1;
    // Moves the limit on to the next free entry, so that the next scan finds it instead of growing
    // the table. With 8 entries the first peer takes 0 and the limit becomes 1; the eighth takes 7
    // and the limit stays 7. The ninth finds no gap, the table grows to 12, the peer gets 8 and
    // the limit becomes 9.
    while (m_scanLimit < last && m_addresses[m_scanLimit].inUse)
        ++m_scanLimit;
    return freeEntry;
}

int32_t CNetSocketLayer::GetAddressPort(int32_t index)
{
    Multithreading::ScopedLock guard(m_addressLock);
    if (index < 0 || index >= static_cast<int32_t>(m_addresses.size()))
        return -1;
    // A free entry within the capacity gives 0 rather than -1, because free entries hold default
    // values.
    return m_addresses[index].port;
}

int32_t CNetSocketLayer::GetAddressEntry(int32_t index, int32_t* protocol, uint32_t* address, int32_t /*ignored*/, uint16_t* port)
{
    // Any output may be null if the caller does not need it, and none is written when the result
    // is 0.
    Multithreading::ScopedLock guard(m_addressLock);
    if (!InUse(index))
        return 0;
    if (protocol)
        *protocol = Protocol;
    if (address)
        *address = m_addresses[index].address;
    if (port)
        *port = m_addresses[index].port;
    return 1;
}

int32_t CNetSocketLayer::TouchAddress(int32_t index)
{
    Multithreading::ScopedLock guard(m_addressLock);
    if (!InUse(index))
        return 0;
    m_addresses[index].lastHeard = Client::GetTickCount();
    return 1;
}

void CNetSocketLayer::ClearKeepFlags()
{
    Multithreading::ScopedLock guard(m_addressLock);
    for (AddressEntry& entry : m_addresses)
        entry.keep = 0;
}

int32_t CNetSocketLayer::SetKeepFlag(int32_t index, int32_t value)
{
    Multithreading::ScopedLock guard(m_addressLock);
    if (index < 0 || index >= static_cast<int32_t>(m_addresses.size()))
        return 0;
    // Only an entry in use can be kept, whereas clearing works on any entry within the capacity.
    // Values other than 0 and 1 change nothing and give 0.
    if (value == 1 && m_addresses[index].inUse)
    {
        m_addresses[index].keep = 1;
        return 1;
    }
    if (value == 0)
    {
        m_addresses[index].keep = 0;
        return 1;
    }
    return 0;
}

void CNetSocketLayer::ExpireAddresses(int32_t seconds)
{
    const uint32_t now = Client::GetTickCount();
    // Converted to milliseconds to match the tick count. A negative time counts as 0, which frees
    // every entry in use that is not kept.
    const uint32_t limit = static_cast<uint32_t>(std::max(0, seconds)) * 1000u;
    Multithreading::ScopedLock guard(m_addressLock);
    for (AddressEntry& entry : m_addresses)
    {
        // The entry is reset in place and not erased, so the other peers keep their indexes. The
        // freed index can later be given to a different peer, so holders of an old index must not
        // assume it still means the same one.
        if (entry.inUse && entry.keep == 0 && now - entry.lastHeard >= limit)
            entry = AddressEntry{};
    }
}

const YDBase::YDString& CNetSocketLayer::GetAddressText(int32_t index)
{
    uint32_t address = 0;
    if (!GetAddressEntry(index, nullptr, &address, 0, nullptr))
    {
        m_addressText = YDBase::EmptyString;
        return m_addressText;
    }
    SocketLayerFormatDotted(m_addressText, address);
    return m_addressText;
}

int32_t CNetSocketLayer::IsAddressLocal(int32_t index)
{
    uint32_t address = 0;
    if (!GetAddressEntry(index, nullptr, &address, 0, nullptr))
        return 0;
    return IsLocalAddress(Protocol, &address);
}

int32_t CNetSocketLayer::GetAddressCapacity()
{
    Multithreading::ScopedLock guard(m_addressLock);
    return static_cast<int32_t>(m_addresses.size());
}

int32_t CNetSocketLayer::GetAddressScanLimit()
{
    Multithreading::ScopedLock guard(m_addressLock);
    return m_scanLimit;
}

void CNetSocketLayer::SetMasterAddress(uint32_t address, uint16_t port)
{
    m_masterAddress = address;
    m_masterPort = port;
}

// --- The machine's own addresses ---

int32_t CNetSocketLayer::EnumerateLocalAddresses(int32_t protocol)
{
    // Another protocol leaves the list and the known flag as they are, yet the result is still 1.
    if (protocol != Protocol)
        return 1;
    m_localAddresses.clear();
    m_localAddresses.push_back(Sockets::kLoopbackAddress);
    // The host's addresses: its name's address first, then the address of its interface. The
    // first is the name's own entry (often a loopback alias) and is not listed.
    std::vector<uint32_t> host;
    std::string name;
    uint32_t named = 0;
    if (Sockets::GetHostName(name) && Sockets::Resolve(name.c_str(), named) == 0)
    {
        host.push_back(named);
        // The interface address is added only when it differs from the name's address, so the host
        // list has at most two items. If the name leads to a loopback alias, the alias is skipped
        // below and the interface address is listed after loopback.
        const uint32_t interfaceAddress = Sockets::InterfaceAddress();
        if (interfaceAddress != 0 && interfaceAddress != named)
            host.push_back(interfaceAddress);
    }
    for (size_t i = 1; i < host.size() && m_localAddresses.size() < MaxLocalAddresses; ++i)
        m_localAddresses.push_back(host[i]);
    // Set even when the host name could not be resolved, so later queries use the short list and
    // do not repeat the lookup. Calling EnumerateLocalAddresses again rebuilds it.
    m_localKnown = true;
    return 1;
}

int32_t CNetSocketLayer::IsLocalAddress(int32_t protocol, const uint32_t* address)
{
    if (protocol != Protocol || !address)
        return 0;
    // The first query fills the list on the calling thread, which includes resolving the host name
    // and can therefore take time.
    if (!m_localKnown)
        EnumerateLocalAddresses(Protocol);
    return std::find(m_localAddresses.begin(), m_localAddresses.end(), *address) != m_localAddresses.end() ? 1 : 0;
}

int32_t CNetSocketLayer::GetLocalAddressCount(int32_t protocol)
{
    if (protocol != Protocol)
        return 0;
    if (!m_localKnown)
        EnumerateLocalAddresses(Protocol);
    return static_cast<int32_t>(m_localAddresses.size());
}

const YDBase::YDString& CNetSocketLayer::GetLocalAddressText(int32_t protocol, int32_t index)
{
    m_localAddressText = YDBase::EmptyString;
    // Unlike the count and the local test, this does not fill the list itself: the text stays
    // empty until one of them, or EnumerateLocalAddresses, has run.
    if (protocol == Protocol && m_localKnown && index >= 0 && index < static_cast<int32_t>(m_localAddresses.size()))
        SocketLayerFormatDotted(m_localAddressText, m_localAddresses[static_cast<size_t>(index)]);
    return m_localAddressText;
}

const YDBase::YDString& CNetSocketLayer::GetHostAddressText()
{
    m_hostAddressText = YDBase::EmptyString;
    std::string name;
    bool startedHere = false;
    if (!Sockets::GetHostName(name))
    {
        uint16_t served = 0;
        // Reading the host name fails while the library is not started, so it is started just for
        // this call and the name is asked for again. Each exit from here on undoes a successful
        // start, and the resolving below must happen before that cleanup.
        startedHere = Sockets::Startup(SocketLayerVersion, served);
        if (!Sockets::GetHostName(name))
        {
            if (startedHere)
                Sockets::Cleanup();
            return m_hostAddressText;
        }
    }
    uint32_t address = 0;
    if (Sockets::Resolve(name.c_str(), address) == 0)
        SocketLayerFormatDotted(m_hostAddressText, address);
    if (startedHere)
        Sockets::Cleanup();
    return m_hostAddressText;
}

// --- Host name resolution ---

void CNetSocketLayer::ResolveHost(const YDBase::YDString& host)
{
    const YDBase::YDStringNarrow narrow = host.ToNarrow();
    uint64_t request = 0;
    {
        std::lock_guard<std::mutex> guard(m_resolve->lock);
        // Every call gets a new number, which makes any earlier task's answer stale. The old
        // result is cleared under the same lock, so a status query never sees the new request with
        // the old address.
        request = ++m_resolve->request;
        m_resolve->address = 0;
        m_resolve->resolving = true;
        m_resolve->done = false;
        m_resolve->succeeded = false;
        // An empty text is passed on as a null character, which is no letter, so it takes the
        // direct path and is left to the address parser.
        if (!IsAsciiLetter(host.IsEmpty() ? u'\0' : host.c_str()[0]))
        {
            // Not a name: a dotted address, answered at once; anything else fails rather than
            // becoming the broadcast address.
            uint32_t address = 0;
            m_resolve->succeeded = Sockets::ParseAddress(narrow.c_str(), address);
            m_resolve->address = m_resolve->succeeded ? address : 0;
            // The resolving flag stays set beside done, because GetResolveStatus looks at it first
            // and would otherwise give 0 for a valid dotted address.
            m_resolve->done = true;
            return;
        }
    }
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    AddressTranslationTask* task =
        manager ? new (std::nothrow) AddressTranslationTask(m_resolve, request, narrow.c_str()) : nullptr;
    if (!task || !manager->QueueTask(task))
    {
        delete task;
        std::lock_guard<std::mutex> guard(m_resolve->lock);
        // The lock was released in between, so a newer request may have replaced this one; its
        // state must not be switched off by the older one's failure.
        if (m_resolve->request == request)
            m_resolve->resolving = false;
    }
}

int32_t CNetSocketLayer::GetResolveStatus()
{
    std::lock_guard<std::mutex> guard(m_resolve->lock);
    if (!m_resolve->resolving)
        return 0;
    if (!m_resolve->done)
        return 2;
    return m_resolve->succeeded ? 1 : 0;
}

void CNetSocketLayer::GetResolvedAddress(uint32_t* address)
{
    std::lock_guard<std::mutex> guard(m_resolve->lock);
    // The caller's variable keeps its value while a request is pending, failed or cancelled, so
    // check GetResolveStatus for 1 before using it.
    if (address && m_resolve->done && m_resolve->succeeded)
        *address = m_resolve->address;
}

void CNetSocketLayer::CancelResolve()
{
    std::lock_guard<std::mutex> guard(m_resolve->lock);
    // A task already running finishes on its own; its answer no longer belongs to any request.
    ++m_resolve->request;
    m_resolve->resolving = false;
    m_resolve->done = false;
    m_resolve->succeeded = false;
}

// --- TCP links ---

Sockets::Socket CNetSocketLayer::LinkSocket(int32_t slot) const
{
    if (!IsLinkSlot(slot))
        return Sockets::kInvalidSocket;
    // The handle is copied out and the lock released at once, so the long waits in ReceiveTCP and
    // SendTCP do not hold it.
    std::lock_guard<std::mutex> guard(m_linkLock);
    return m_links[slot].inUse ? m_links[slot].socket : Sockets::kInvalidSocket;
}

bool CNetSocketLayer::IsLinkOpen(int32_t slot) const
{
    return LinkSocket(slot) != Sockets::kInvalidSocket;
}

int32_t CNetSocketLayer::ConnectTCP(int32_t slot, const char* host, uint16_t port)
{
    if (!IsLinkSlot(slot) || !m_started || !host)
        return 0;
    if (IsLinkOpen(slot))
        return 0;
    uint32_t address = 0;
    if (Sockets::Resolve(host, address) != 0)
        return 0;
    const Sockets::Socket socket = Sockets::ConnectTcp(address, port);
    if (socket == Sockets::kInvalidSocket)
        return 0;
    // Resolving and connecting can block, so they run without the lock. The slot is therefore
    // tested again here, and if it was filled meanwhile the new socket is closed and the existing
    // link stays.
    std::lock_guard<std::mutex> guard(m_linkLock);
    if (m_links[slot].inUse)
    {
        Sockets::Close(socket);
        return 0;
    }
    m_links[slot].socket = socket;
    m_links[slot].inUse = true;
    return 1;
}

// The size is the buffer's capacity on entry and the number of bytes received on success; on
// failure it is unchanged. A single receive may return part of what the peer sent, so callers must
// assemble longer messages themselves.
int32_t CNetSocketLayer::ReceiveTCP(const int32_t* slot, uint8_t** buffer, int32_t* size)
{
    if (!slot || !IsLinkSlot(*slot))
        return 0;
    const Sockets::Socket socket = LinkSocket(*slot);
    if (socket == Sockets::kInvalidSocket || !buffer || !*buffer || !size || *size <= 0)
        return -1;
    if (Sockets::WaitReadable(socket) != Sockets::WaitResult::Readable)
        return -1;
    const int32_t received = Sockets::Receive(socket, *buffer, *size);
    if (received <= 0)
        return -1;
    *size = received;
    return 1;
}

int32_t CNetSocketLayer::SendTCP(int32_t slot, const uint8_t* data, int32_t length)
{
    const Sockets::Socket socket = LinkSocket(slot);
    if (socket == Sockets::kInvalidSocket)
        return 0;
    return Sockets::Send(socket, data, length) ? 1 : 0;
}

int32_t CNetSocketLayer::CloseTCP(int32_t slot)
{
    if (!IsLinkSlot(slot))
        return 0;
    std::lock_guard<std::mutex> guard(m_linkLock);
    Link& link = m_links[slot];
    if (!link.inUse)
        return 0;
    Sockets::Close(link.socket);
    // Resetting the slot makes it free for ConnectTCP and makes a second close give 0 instead of
    // closing the same handle twice.
    link = Link{};
    return 1;
}

// --- Texts ---

int32_t CNetSocketLayer::ParseAddress(const YDBase::YDString& text, int32_t* protocol, uint32_t* address, int32_t /*ignored*/, uint16_t* port)
{
    // The longest accepted form has 21 characters: twelve digits, three dots, a colon and five
    // port digits. The limit just turns away long texts early.
    if (text.Length() > 31)
        return 0;
    const char16_t* p = text.c_str();
    uint32_t parts[4] = {};
    for (int32_t i = 0; i < 4; ++i)
    {
        p = SocketLayerReadNumber(p, 3, parts[i]);
        // The first three numbers must be followed by a dot and the fourth by a colon. Testing the
        // separator before stepping over it also keeps the pointer from passing the end of a short
        // text.
        if (!p || parts[i] > 255 || *p != (i < 3 ? u'.' : u':'))
            return 0;
        ++p;
    }
    uint32_t number = 0;
    p = SocketLayerReadNumber(p, 5, number);
    // The text must end right after the port, so trailing characters are refused. 70000 has an
    // allowed five digits but fails the range test. Outputs are written only after this last
    // check.
    if (!p || *p != 0 || number < 1 || number > 65535)
        return 0;
    if (protocol)
        *protocol = Protocol;
    // The first number goes into the highest byte: 1, 2, 3 and 4 give 0x01020304, the host order
    // used throughout the table.
    if (address)
        *address = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    if (port)
        *port = static_cast<uint16_t>(number);
    return 1;
}

const char16_t* CNetSocketLayer::GetWinsockErrorName(int32_t error)
{
    for (const WinsockErrorName& entry : WinsockErrorNames)
    {
        if (entry.number == error)
            return entry.name;
    }
    // Also the answer for any number the table lacks, not just 0, so the text alone does not prove
    // success.
    return u"No Error";
}

YDBase::YDString CNetSocketLayer::GetWinsockErrorText()
{
    // Read before anything else, since a later socket call could replace it. Error 10054 gives
    // "WinSockError: 10054 (WSAECONNRESET)".
    const int32_t error = Sockets::GetLastSocketError();
    return YDBase::YDString::Formatted(u"WinSockError: %i (%ls)", error, GetWinsockErrorName(error));
}
