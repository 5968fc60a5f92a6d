#pragma once
// ServiceHubImpl: the online framework's hub, the one object that holds the services, the managers
// and the objects that want an idle call. Vosk::Init takes it (the program owns it); its idle runs
// under the framework's global lock, first the deferred calls, then each idle listener with a
// fresh tick, and a gap of more than ten seconds between two passes is logged. Services and
// managers are made and deleted by the registrar's nodes; a hub let go while one is still there
// logs its slot.

#include "base/app/services/ISystems.h"

#include <cstddef>
#include <cstdint>

namespace Vosk
{
class ConnectionClient;
class ConnectionReports;
class ConnectionTransport;
class ServerAddressBook;
class TransactorImpl;

class IdleListener
{
public:
    virtual ~IdleListener() = default;
    virtual void Idle(uint32_t tick) = 0;
};

// A call the hub makes at the start of its next idle, with 48 bytes of its own argument data.
struct DeferredCall
{
    uint8_t data[48] = {};
    void* argument = nullptr;
    void (*function)(DeferredCall& call) = nullptr;
};
}

class ServiceHubImpl final : public Ydrin::IServiceHub
{
public:
    static constexpr int32_t IdleSlots = 16;
    static constexpr int32_t ServiceSlots = 19;
    static constexpr int32_t ManagerSlots = 9;
    static constexpr uint32_t StarvedMilliseconds = 10000;
    static constexpr int32_t DeferredSlots = 16;

    // The service slots by their tags, as the registrar's nodes fill them.
    enum Service : int32_t
    {
        AccountService = 0,
        AchievementService = 1,
        ChunkService = 4,
        FrameworkService = 6,
        GameSummaryService = 10,
        RankingService = 16,
        LobbyService = 18,
    };
    enum Manager : int32_t
    {
        AchievementManager = 0,
        UserManager = 5,
        TelemetryManager = 7,
    };

    ServiceHubImpl() = default;
    ~ServiceHubImpl() override;
    ServiceHubImpl(const ServiceHubImpl&) = delete;
    ServiceHubImpl& operator=(const ServiceHubImpl&) = delete;

    void Idle() override;

    // False when all 16 slots are taken.
    bool AddIdleListener(Vosk::IdleListener* listener);
    void RemoveIdleListener(Vosk::IdleListener* listener);
    int32_t IdleListenerCount() const;
    // A per-user manager joins the idle list and the connection manager's clients together; the
    // answer says whether it found an idle place, which it hands back when it leaves.
    bool JoinManager(Vosk::IdleListener* listener, Vosk::ConnectionClient* client);
    void LeaveManager(Vosk::IdleListener* listener, Vosk::ConnectionClient* client, bool idleJoined);

    // Copies up to 48 bytes of argument data; false without a function, with too much data or
    // with 16 calls already waiting.
    bool Defer(void (*function)(Vosk::DeferredCall& call), const void* data, size_t size);

    void* GetService(int32_t slot) const;
    void SetService(int32_t slot, void* service);
    void* GetManager(int32_t slot) const;
    void SetManager(int32_t slot, void* manager);

    // The tick of the last idle pass, 0 before the first.
    uint32_t LastIdleTick() const { return m_lastIdle; }
    uint32_t IdlePasses() const { return m_idlePasses; }
    // Logs every service and manager still held ("not cleaned up properly") and frees the
    // containers; the destructor and Vosk::Shutdown call it, once.
    void Release();
    bool IsReleased() const { return m_released; }

    // The connection manager's answers; the hub's own stand-in until one is installed (the
    // caller keeps it; null returns to the stand-in).
    void SetConnectionReports(Vosk::ConnectionReports* reports) { m_reports = reports; }
    Vosk::ConnectionReports& Reports();

    // The login connection: the address book, transport and transactor, made once (false when
    // they cannot be made); its start (the framework service activated, stage 1, the look-up of
    // the host override or the default server host, then the connect); its end.
    bool OpenLoginConnection();
    void StartLoginConnection();
    void CloseLoginConnection();
    // The lobby connection, made on its first start; never started unless the lobby is used.
    void StartLobbyConnection();
    // Every connection to stage 0 with -205 and disconnected.
    void AbortConnections();
    // Both connections and the address book deleted (before the network kit stops).
    void CloseConnections();
    // The name server certificates carry and derived hosts end in (63 characters).
    void SetDefaultServerHost(const char* host);
    const char* DefaultServerHost() const { return m_defaultServerHost; }
    int32_t UseLobby() const { return m_useLobby; }
    void SetUseLobby(int32_t use) { m_useLobby = use; }

    Vosk::ServerAddressBook* GetAddressBook() const { return m_addressBook; }
    Vosk::TransactorImpl* GetLoginTransactor() const { return m_login.transactor; }
    Vosk::ConnectionTransport* GetLoginTransport() const { return m_login.transport; }
    Vosk::TransactorImpl* GetLobbyTransactor() const { return m_lobby.transactor; }
    Vosk::ConnectionTransport* GetLobbyTransport() const { return m_lobby.transport; }
    // The network adapter's address text at the last login start ("macAddr" of the login).
    const char* AdapterAddressText() const { return m_adapterText; }

private:
    struct Connection
    {
        Vosk::ConnectionTransport* transport = nullptr;
        Vosk::TransactorImpl* transactor = nullptr;
        uint32_t address = 0;
        uint16_t port = 0;
        // The name the server's certificate must carry; empty: the address's dotted text.
        char host[64] = {};
    };
    static void OnLoginAddress(void* hub, int32_t port, uint32_t address);
    static void OnLobbyAddress(void* hub, int32_t port, uint32_t address);
    void ConnectResolved(Connection& connection, int32_t port, uint32_t address, bool secure);
    bool EnsureAddressBook();
    void CloseConnection(Connection& connection);

    Vosk::ServerAddressBook* m_addressBook = nullptr;
    Connection m_login;
    Connection m_lobby;
    int32_t m_useLobby = 0;
    Vosk::ConnectionReports* m_reports = nullptr;
    Vosk::ConnectionReports* m_ownReports = nullptr;
    char m_adapterText[32] = {};
    char m_defaultServerHost[64] = {};

    Vosk::IdleListener* m_idle[IdleSlots] = {};
    uint32_t m_lastIdle = 0;
    uint32_t m_idlePasses = 0;
    void* m_services[ServiceSlots] = {};
    void* m_managers[ManagerSlots] = {};
    Vosk::DeferredCall m_deferred[DeferredSlots];
    int32_t m_deferredCount = 0;
    bool m_released = false;
};
