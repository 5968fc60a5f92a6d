#pragma once
// CNetSocketLayer: the part of the engine network layer that touches the socket library. The
// network layer makes one when it initialises and destroys it when it shuts down. It starts the
// library (version 2.0 exactly, or the network counts as unavailable), owns the UDP socket and
// the receive task that waits on it, keeps the table of known peer addresses (the address
// indexes the rest of the layer uses instead of addresses), the list of the machine's own
// addresses, the incoming store of received datagrams, the resolution of host names on the
// Network thread, and eight plain TCP links.
//
// Addresses are IPv4 numbers in host order, as platform/sockets gives them; ports are in host
// order too. Every socket operation takes a protocol number and acts only for 1 (IPv4): another
// one does nothing and gives 0 (-3 for an address index). Failures come back as results only.
//
// What comes from outside is bounded: a datagram longer than a frame (960 bytes) is dropped
// whole, never stored cut; the address table grows by 4 from 8 entries but stops at 4096, after
// which a datagram from a new sender is dropped; a full incoming store drops datagrams. Address
// texts must be four numbers 0 to 255 and a port 1 to 65535. Names are resolved only through the
// socket layer's resolver and its guard (platform/sockets/Sockets.h).
//
// Threads: the receive task (Network thread) adds senders and queues datagrams; the update
// thread does everything else. The address table and the incoming store each have their own
// recursive lock; the resolution state is shared with the translation task under its own. The
// TCP links and the UDP handles belong to the update thread (a lock guards the links against a
// late close from elsewhere).

#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "online/net/CNetFrameStore.h"
#include "platform/sockets/Sockets.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CNetLayer;
struct CNetResolveState;
struct CNetUdpChannel;

class CNetSocketLayer
{
public:
    static constexpr int32_t Protocol = 1;
    static constexpr int32_t NoAddress = -3;
    static constexpr int32_t LinkCount = 8;
    static constexpr int32_t InitialAddressCapacity = 8;
    static constexpr int32_t AddressGrowth = 4;
    static constexpr int32_t MaxAddressCapacity = 4096;
    static constexpr int32_t MaxLocalAddresses = 127;
    static constexpr int32_t DatagramBytes = CNetFramePage::FrameBytes;
    static constexpr uint32_t BroadcastAddress = 0xFFFFFFFFu;

    // Starts the socket library; the tasks hand their datagrams to `owner`.
    explicit CNetSocketLayer(CNetLayer& owner);
    // Closes the UDP socket and every TCP link, and cleans the library up.
    ~CNetSocketLayer();
    CNetSocketLayer(const CNetSocketLayer&) = delete;
    CNetSocketLayer& operator=(const CNetSocketLayer&) = delete;

    // Whether the library started with version 2.0.
    bool IsStarted() const { return m_started; }

    // --- UDP ---
    // Binds a socket on every interface at `localPort` (0: one the system picks), starts the
    // receive task on the Network thread and allows broadcast: 1, or 0 when the protocol is not 1,
    // a socket is already open, or a step failed (the half-opened socket is closed again).
    int32_t OpenUDP(int32_t protocol, int32_t sendPort, int32_t localPort, int32_t extra);
    // 1 and the socket closed for protocol 1 (the receive task ends at its next wait).
    int32_t CloseUDP(int32_t protocol);
    int32_t IsUDPOpen(int32_t protocol) const;
    // The bound port, or -1 for another protocol or a closed socket.
    int32_t GetLocalPort(int32_t protocol) const;
    int32_t GetSendPort() const { return m_sendPort; }
    int32_t GetOpenExtra() const { return m_openExtra; }
    Sockets::Socket GetSendSocket() const { return m_udp[WriteEntry]; }
    // Sends through the UDP socket to the address entry `index` at its port, or with index -1 and
    // `broadcast` 1 to 255.255.255.255 at `port`: 1 when the send did not fail.
    int32_t SendDatagram(int32_t index, const void* data, int32_t length, int32_t broadcast, uint16_t port);
    // Reads one datagram (consume 0: leaves it queued) and queues it under its sender's index: 0.
    int32_t ReceiveDatagram(int32_t protocol, Sockets::Socket socket, int32_t ignored, int32_t consume);
    // What the receive does with a datagram it read (`cut`: it was longer than the buffer): a whole
    // one of at most 960 bytes is queued under its sender's index, anything else dropped.
    void TakeDatagram(const uint8_t* data, int32_t length, bool cut, Sockets::Address source);
    // Stores a datagram of at most 960 bytes under its sender's index (a longer one, or one that
    // finds the store full, is dropped).
    void QueueDatagram(const void* data, int32_t length, int32_t sender);

    // --- The incoming store, walked by the update thread ---
    // Begin takes the store's lock; Next gives the current datagram (1) and releases the lock while
    // the caller works on it, or gives 0 with the lock still held; Release retakes the lock, frees
    // the datagram and moves on; End releases the lock.
    void BeginIncoming();
    int32_t NextIncoming(int32_t& sender, const uint8_t*& data, int32_t& length);
    void ReleaseIncoming();
    void EndIncoming();
    CNetFrameStore& GetIncomingStore() { return m_incoming; }

    // --- The address table (each operation under the table's lock) ---
    // The index of the address and port, added when unknown; -3 when the table is full at 4096
    // entries or for another protocol.
    int32_t FindOrAddAddress(int32_t protocol, const uint32_t* address, int32_t ignored, uint16_t port);
    // The entry's port for an index below the capacity, else -1.
    int32_t GetAddressPort(int32_t index);
    int32_t GetAddressEntry(int32_t index, int32_t* protocol, uint32_t* address, int32_t ignored, uint16_t* port);
    // Marks the entry as heard from now: 1, or 0 for an entry not in use.
    int32_t TouchAddress(int32_t index);
    void ClearKeepFlags();
    // Value 1 keeps an entry in use from expiring, 0 lets it expire: 1; else 0.
    int32_t SetKeepFlag(int32_t index, int32_t value);
    // Frees every entry not kept and not heard from for `seconds`.
    void ExpireAddresses(int32_t seconds);
    // The entry's dotted address, or the empty text for an entry not in use. Valid until the next
    // call.
    const YDBase::YDString& GetAddressText(int32_t index);
    int32_t IsAddressLocal(int32_t index);
    int32_t GetAddressCapacity();
    int32_t GetAddressScanLimit();
    void SetMasterAddress(uint32_t address, uint16_t port);

    // --- The machine's own addresses ---
    // 127.0.0.1, then the host's addresses after its first: 1.
    int32_t EnumerateLocalAddresses(int32_t protocol);
    int32_t IsLocalAddress(int32_t protocol, const uint32_t* address);
    int32_t GetLocalAddressCount(int32_t protocol);
    // "%d.%d.%d.%d" of the local address `index`, or the empty text. Valid until the next call.
    const YDBase::YDString& GetLocalAddressText(int32_t protocol, int32_t index);
    // The dotted first address of the machine's own host name, or the empty text.
    const YDBase::YDString& GetHostAddressText();

    // --- Host name resolution ---
    // A text starting with a letter is resolved on the Network thread; any other text must be a
    // dotted address and is answered at once.
    void ResolveHost(const YDBase::YDString& host);
    // 0 when not resolving, 2 while pending, else 1 (resolved) or 0 (failed).
    int32_t GetResolveStatus();
    // The resolved address, written only when resolved.
    void GetResolvedAddress(uint32_t* address);
    // Forgets the request; its answer, when it comes, is dropped.
    void CancelResolve();

    // --- TCP links, slots 0 to 7 ---
    // Resolves the host, connects (blocking) and keeps the socket in the slot: 1, or 0 when the
    // slot is in use or out of range, the library did not start, or the connect failed.
    int32_t ConnectTCP(int32_t slot, const char* host, uint16_t port);
    // Waits without time limit until the link is readable (a close request of the program ends the
    // wait), then receives at most *size bytes: 1 with *size set, -1 when the peer closed, the
    // link failed, is not open, or the wait was ended; 0 for a slot out of range.
    int32_t ReceiveTCP(const int32_t* slot, uint8_t** buffer, int32_t* size);
    // 1 when the link is open and every byte went out.
    int32_t SendTCP(int32_t slot, const uint8_t* data, int32_t length);
    // 1 when the link was open and is now closed.
    int32_t CloseTCP(int32_t slot);
    bool IsLinkOpen(int32_t slot) const;

    // --- Texts ---
    // Four numbers 0 to 255 and a port 1 to 65535, "a.b.c.d:port", at most 31 characters: 1 with
    // protocol 1, the address and the port; else 0 and the outputs untouched.
    static int32_t ParseAddress(const YDBase::YDString& text, int32_t* protocol, uint32_t* address, int32_t ignored, uint16_t* port);
    // "WinSockError: <number> (<name>)" of the calling thread's last socket error.
    static YDBase::YDString GetWinsockErrorText();
    // The standard name of a socket error number, "No Error" for one without a name.
    static const char16_t* GetWinsockErrorName(int32_t error);

private:
    static constexpr int32_t ReadEntry = 1;
    static constexpr int32_t WriteEntry = 3;

    struct AddressEntry
    {
        bool inUse = false;
        uint32_t lastHeard = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        int32_t keep = 0;
    };

    struct Link
    {
        Sockets::Socket socket = Sockets::kInvalidSocket;
        bool inUse = false;
    };

    void StartSocketLibrary();
    bool InUse(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(m_addresses.size()) && m_addresses[index].inUse; }
    Sockets::Socket LinkSocket(int32_t slot) const;

    CNetLayer& m_owner;
    bool m_started = false;
    Sockets::Socket m_udp[8];
    int32_t m_boundPort = 0;
    int32_t m_sendPort = 0;
    int32_t m_openExtra = -1;
    std::shared_ptr<CNetUdpChannel> m_channel;

    int32_t m_scanLimit = 0;
    std::vector<AddressEntry> m_addresses;
    Multithreading::Mutex m_addressLock{true};

    bool m_localKnown = false;
    std::vector<uint32_t> m_localAddresses;

    CNetFrameStore m_incoming;
    bool m_iterating = false;
    uint16_t m_currentIncoming = CNetFrameStore::NoFrame;
    uint16_t m_nextIncoming = CNetFrameStore::NoFrame;

    std::shared_ptr<CNetResolveState> m_resolve;

    uint32_t m_masterAddress = 0;
    uint16_t m_masterPort = 0;

    mutable std::mutex m_linkLock;
    Link m_links[LinkCount];

    YDBase::YDString m_addressText;
    YDBase::YDString m_localAddressText;
    YDBase::YDString m_hostAddressText;
};
