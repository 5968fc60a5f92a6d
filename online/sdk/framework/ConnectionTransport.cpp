#include "online/sdk/framework/ConnectionTransport.h"

#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/TxnWire.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitLink.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/PacketChannel.h"

#include <cstring>

namespace Vosk
{
bool IsLoopbackAddress(uint32_t address)
{
    return (address >> 24) == 127;
}

// --- Transport ---

ConnectionTransport::ConnectionTransport(int32_t packetSize)
    : m_channel(PacketChannelCreate(packetSize + TxnReceiveSlack))
{
}

ConnectionTransport::~ConnectionTransport()
{
    PacketChannelDestroy(m_channel);
}

int32_t ConnectionTransport::Update(uint32_t now)
{
    if (!m_channel)
        return TransportNoChannel;
    PacketChannelPump(m_channel);
    uint32_t kind = 0;
    uint32_t code = 0;
    const char* body = nullptr;
    const int32_t length = PacketChannelPeek(m_channel, &kind, &code, &body);
    if (length >= 0)
    {
        // The packet stays in the channel while the listener reads it in place: nothing more is
        // read into the channel's buffer until it is consumed.
        if (kind == PacketKindControl && code == PacketCodeConnected)
        {
            if (!m_connected)
            {
                m_connected = true;
                if (m_listener)
                    m_listener->OnConnected();
            }
        }
        else if (kind == PacketKindControl && code == PacketCodeDisconnected)
        {
            if (m_connected)
            {
                if (m_listener)
                    m_listener->OnBroken();
                m_connected = false;
            }
        }
        else if (m_connected && m_listener)
            m_listener->OnPacket(kind, code, body, length);
        m_connectStarted = 0;
        PacketChannelRecv(m_channel, nullptr, nullptr, nullptr, 0);
        m_lastReceive = now;
    }
    if (m_connectStarted != 0 && now - m_connectStarted > ConnectTimeout)
    {
        if (m_listener)
            m_listener->OnError(TransportConnectFailed);
        Disconnect();
    }
    if (m_connected && m_inactivityCheck && m_inactivity != 0 && now - m_lastReceive > m_inactivity)
    {
        if (m_listener)
            m_listener->OnError(TransportInactive);
        Disconnect();
    }
    if (m_disconnectRequested)
    {
        m_disconnectRequested = false;
        if (m_listener)
            m_listener->OnError(TransportInactive);
        Disconnect();
    }
    return 0;
}

int32_t ConnectionTransport::Send(uint32_t tag, uint32_t word, const void* body, int32_t length)
{
    if (!m_connected)
        return TransportNotConnected;
    return PacketChannelSend(m_channel, tag, word, body, length);
}

int32_t ConnectionTransport::Connect(const NetAddress& address, bool secure, const char* serverName)
{
    if (!m_channel)
        return TransportNoChannel;
    if (!SockIsStarted())
        return TransportConnectFailed;
    m_connectStarted = Platform::GetTickCount();
    PacketChannelSecure(m_channel, secure ? 1 : 0);
    return PacketChannelConnect(m_channel, serverName ? serverName : "", address.address, address.port);
}

void ConnectionTransport::Disconnect()
{
    m_connectStarted = 0;
    m_lastReceive = 0;
    if (m_connected)
    {
        m_connected = false;
        if (m_listener)
            m_listener->OnBroken();
    }
    PacketChannelDisconnect(m_channel);
}

void ConnectionTransport::Flush(uint32_t milliseconds)
{
    if (!m_connected || !m_channel)
        return;
    const uint32_t started = Platform::GetTickCount();
    for (;;)
    {
        PacketChannelPump(m_channel);
        if (PacketChannelQuery(m_channel, KitCode("obuf"), nullptr, 0) <= 0 ||
            Platform::GetTickCount() - started >= milliseconds)
            return;
        Platform::Sleep(1);
    }
}

void ConnectionTransport::SetInactivityTimeout(uint32_t milliseconds)
{
    m_inactivityCheck = true;
    m_inactivity = milliseconds != 0 ? milliseconds : DefaultInactivity;
}

// --- Address book ---

ServerAddressBook::~ServerAddressBook()
{
    if (m_pending > 0 && m_hub)
        m_hub->RemoveIdleListener(this);
    for (Slot& slot : m_slots)
        if (slot.lookup)
            slot.lookup->Free(slot.lookup);
}

int32_t ServerAddressBook::LookUp(const char* host, int32_t port, const LookupCallback& callback)
{
    if (m_pending >= LookupSlots)
        return LookupsFull;
    Slot* free = nullptr;
    for (Slot& slot : m_slots)
        if (!free && slot.callback.Empty())
            free = &slot;
    if (!free)
        return LookupsFull;
    free->callback = callback;
    free->port = port;
    KitCopy(free->host, host ? host : "", sizeof free->host);
    free->started = Platform::GetTickCount();
    // A look-up that cannot start fails on the next idle pass, as any other failure does.
    free->lookup = SockLookup(free->host, static_cast<int32_t>(LookupTimeout));
    if (m_pending++ == 0 && m_hub)
        m_hub->AddIdleListener(this);
    return 0;
}

void ServerAddressBook::SetDefaultServerHost(const char* host)
{
    KitCopy(m_defaultHost, host ? host : "", sizeof m_defaultHost);
}

bool ServerAddressBook::DeriveDefaultHost(const char* clientString, const char* environment, char (&host)[130]) const
{
    host[0] = 0;
    if (!m_defaultHost[0] || !clientString || !*clientString)
        return false;
    const int32_t written = environment && *environment
                                ? KitFormat(host, sizeof host, "%s.%s.%s", clientString, environment, m_defaultHost)
                                : KitFormat(host, sizeof host, "%s.%s", clientString, m_defaultHost);
    if (written < 0 || written >= static_cast<int32_t>(sizeof host) - 1 || std::strlen(host) > 63)
    {
        host[0] = 0;
        return false;
    }
    return true;
}

int32_t ServerAddressBook::LookUpDefaultHost(const char* clientString, const char*, const char* environment, int32_t port,
                                             const LookupCallback& callback)
{
    const size_t clientLength = clientString ? std::strlen(clientString) : 0;
    const size_t environmentLength = environment ? std::strlen(environment) : 0;
    if (clientLength + environmentLength + 13 > 129)
        return NameTooLong;
    char host[130];
    if (!DeriveDefaultHost(clientString, environment, host))
        return NameTooLong;
    return LookUp(host, port, callback);
}

int32_t ServerAddressBook::LookUpMessenger(int32_t port, const LookupCallback& callback)
{
    return LookUp(m_messengerHost, port > 0 ? port : m_messengerPort, callback);
}

int32_t ServerAddressBook::LookUpLobby(int32_t port, const LookupCallback& callback)
{
    return LookUp(m_lobbyHost, port > 0 ? port : m_lobbyPort, callback);
}

void ServerAddressBook::SetLobbyAddress(const char* host, int32_t port)
{
    CopyField(m_lobbyHost, host);
    m_lobbyPort = port;
}

void ServerAddressBook::SetMessengerAddress(const char* host, int32_t port)
{
    CopyField(m_messengerHost, host);
    m_messengerPort = port;
}

void ServerAddressBook::Finish(Slot& slot, uint32_t address)
{
    const LookupCallback callback = slot.callback;
    const int32_t port = slot.port;
    char host[64];
    std::memcpy(host, slot.host, sizeof host);
    if (slot.lookup)
        slot.lookup->Free(slot.lookup);
    slot = Slot{};
    if (--m_pending <= 0)
    {
        m_pending = 0;
        if (m_hub)
            m_hub->RemoveIdleListener(this);
    }
    if (callback.function)
        callback.function(callback.target, port, address);
    Printf("name: %s,port: %d,address: %d\n", host, port, static_cast<int32_t>(address));
}

void ServerAddressBook::Idle(uint32_t now)
{
    for (Slot& slot : m_slots)
    {
        if (slot.callback.Empty())
            continue;
        const int32_t done = slot.lookup ? slot.lookup->Done(slot.lookup) : -1;
        if (done == 1)
            Finish(slot, slot.lookup->address);
        else if (done != 0 || now - slot.started > LookupTimeout)
            // The kit's look-up keeps no time-out of its own: one held beyond its bound fails here.
            Finish(slot, 0);
    }
}
}

// --- The hub's connections ---

namespace
{
// What the hub answers for the connection manager until one is installed: a connection is
// wanted, the default locale, reports logged, the server clock's offset kept.
class ServiceHubStandInReports final : public Vosk::ConnectionReports
{
public:
    int32_t GetStatus() const override { return 1; }
    const char* GetLocale() const override { return "en_US"; }
    void ReportError(int32_t code, int32_t phase, int32_t cause, const char* text) override
    {
        Vosk::Printf("Connection report: code %d, phase %d, cause %d: %s\n", code, phase, cause, text ? text : "");
    }
    void SetServerTimeFromDate(const Vosk::VoskDateTime& date) override
    {
        m_offset = date.ToTime() - Vosk::CurrentTime();
    }
    int64_t GetServerTimeOffset() const override { return m_offset; }
    void GetLocalTime(Vosk::VoskDateTime& date) const override { date.SetFromTime(Vosk::CurrentTime()); }
    void GetServerTime(Vosk::VoskDateTime& date) const override { date.SetFromTime(Vosk::CurrentTime() + m_offset); }

private:
    int64_t m_offset = 0;
};

void ServiceHubSetStage(Vosk::TransactorImpl* transactor, int32_t stage, int32_t error)
{
    if (transactor)
        transactor->Broadcaster().SetState(stage, error != 0 ? &error : nullptr);
}
}

Vosk::ConnectionReports& ServiceHubImpl::Reports()
{
    if (m_reports)
        return *m_reports;
    if (!m_ownReports)
        m_ownReports = Vosk::New<ServiceHubStandInReports>("ServiceHubImpl::Reports");
    static ServiceHubStandInReports s_noMemory;
    return m_ownReports ? *m_ownReports : s_noMemory;
}

void ServiceHubImpl::SetDefaultServerHost(const char* host)
{
    Vosk::CopyField(m_defaultServerHost, host);
    if (m_addressBook)
        m_addressBook->SetDefaultServerHost(m_defaultServerHost);
}

bool ServiceHubImpl::EnsureAddressBook()
{
    if (!m_addressBook)
    {
        m_addressBook = Vosk::New<Vosk::ServerAddressBook>("Vosk::ServerAddressBook", this);
        if (m_addressBook)
            m_addressBook->SetDefaultServerHost(m_defaultServerHost);
    }
    return m_addressBook != nullptr;
}

bool ServiceHubImpl::OpenLoginConnection()
{
    if (!EnsureAddressBook())
        return false;
    if (!m_login.transport)
    {
        const TitleParameters* parameters = TitleParameters::Get();
        const int32_t packetSize = parameters ? parameters->framework.packetFragmentationSize : 8096;
        m_login.transport = Vosk::New<Vosk::ConnectionTransport>("Vosk::ConnectionTransport", packetSize);
        if (m_login.transport)
            m_login.transport->SetInactivityTimeout(0);
    }
    if (m_login.transport && !m_login.transactor)
    {
        m_login.transactor =
            Vosk::New<Vosk::TransactorImpl>("TransactorImpl", this, m_login.transport, Vosk::TxnProtocol::Login());
        m_login.transport->SetListener(m_login.transactor);
    }
    return m_login.transport && m_login.transport->Channel() && m_login.transactor;
}

void ServiceHubImpl::StartLoginConnection()
{
    if (!OpenLoginConnection())
    {
        Vosk::Printf("ServiceHubImpl: the login connection cannot be made\n");
        ServiceHubSetStage(m_login.transactor, 0, Vosk::TransportNoChannel);
        return;
    }
    KitCopy(m_adapterText, LinkMacText(), sizeof m_adapterText);
    if (auto* service = static_cast<Vosk::Service*>(GetService(FrameworkService)))
        static_cast<Vosk::FrameworkService*>(service)->Activate();
    ServiceHubSetStage(m_login.transactor, 1, 0);
    const TitleParameters* parameters = TitleParameters::Get();
    const Vosk::ServerInfo info = parameters ? parameters->serverInfo : Vosk::ServerInfo{};
    const Vosk::LookupCallback callback{&ServiceHubImpl::OnLoginAddress, this};
    int32_t result = 0;
    // The login server's certificate carries the default server host, also when a host
    // override reaches it; without one, the name the override looks up.
    KitCopy(m_login.host, m_defaultServerHost[0] ? m_defaultServerHost : info.hostOverride.Get(), sizeof m_login.host);
    if (info.hostOverride.Get()[0])
        result = m_addressBook->LookUp(info.hostOverride.Get(), info.port, callback);
    else
    {
        const char* environment = info.environment == 0 ? "stest" : info.environment == 2 ? "scert" : "";
        result = m_addressBook->LookUpDefaultHost(info.clientString.Get(), Reports().GetLocale(), environment, info.port,
                                                  callback);
    }
    // No look-up under way (a name too long, four already pending): nothing will ever answer.
    if (result != 0)
        ServiceHubSetStage(m_login.transactor, 0, Vosk::TransportUnresolved);
}

void ServiceHubImpl::StartLobbyConnection()
{
    if (!EnsureAddressBook())
        return;
    if (!m_lobby.transport)
    {
        m_lobby.transport =
            Vosk::New<Vosk::ConnectionTransport>("Vosk::ConnectionTransport", Vosk::ConnectionTransport::LobbyPacketSize);
        if (!m_lobby.transport)
            return;
        m_lobby.transport->SetInactivityTimeout(0);
        m_lobby.transactor =
            Vosk::New<Vosk::TransactorImpl>("TransactorImpl", this, m_lobby.transport, Vosk::TxnProtocol::Lobby());
        m_lobby.transport->SetListener(m_lobby.transactor);
    }
    if (!m_lobby.transactor)
        return;
    ServiceHubSetStage(m_lobby.transactor, 1, 0);
    const TitleParameters* parameters = TitleParameters::Get();
    const Vosk::ServerInfo info = parameters ? parameters->serverInfo : Vosk::ServerInfo{};
    const Vosk::LookupCallback callback{&ServiceHubImpl::OnLobbyAddress, this};
    int32_t result = 0;
    // The lobby's certificate carries the lobby's own host.
    KitCopy(m_lobby.host, info.lobbyHostOverride.Get()[0] ? info.lobbyHostOverride.Get() : m_addressBook->LobbyHost(),
            sizeof m_lobby.host);
    if (info.lobbyHostOverride.Get()[0])
        result = m_addressBook->LookUp(info.lobbyHostOverride.Get(), info.lobbyPort > 0 ? info.lobbyPort : 14300, callback);
    else
        result = m_addressBook->LookUpLobby(info.lobbyPort, callback);
    if (result != 0)
        ServiceHubSetStage(m_lobby.transactor, 0, Vosk::TransportUnresolved);
}

void ServiceHubImpl::OnLoginAddress(void* hub, int32_t port, uint32_t address)
{
    auto* self = static_cast<ServiceHubImpl*>(hub);
    const TitleParameters* parameters = TitleParameters::Get();
    bool secure = true;
    if (parameters && parameters->serverInfo.sslDisabled)
    {
        // The login carries the account's password: only a server on this machine is spoken to
        // in the clear.
        if (Vosk::IsLoopbackAddress(address))
            secure = false;
        else if (address != 0)
            Vosk::Printf("ServerInfo: SSL disabled for %s is ignored; the login connection stays secure\n",
                         SockHostText(address));
    }
    self->ConnectResolved(self->m_login, port, address, secure);
}

void ServiceHubImpl::OnLobbyAddress(void* hub, int32_t port, uint32_t address)
{
    auto* self = static_cast<ServiceHubImpl*>(hub);
    // The lobby's packets carry the login key: never in the clear.
    self->ConnectResolved(self->m_lobby, port, address, true);
}

void ServiceHubImpl::ConnectResolved(Connection& connection, int32_t port, uint32_t address, bool secure)
{
    if (!connection.transactor || !connection.transport)
        return;
    if (address == 0)
    {
        ServiceHubSetStage(connection.transactor, 0, Vosk::TransportUnresolved);
        return;
    }
    connection.address = address;
    connection.port = static_cast<uint16_t>(port);
    ServiceHubSetStage(connection.transactor, 2, 0);
    char name[64];
    KitCopy(name, connection.host[0] ? connection.host : SockHostText(address), sizeof name);
    Vosk::NetAddress target;
    target.address = address;
    target.port = connection.port;
    const int32_t result = connection.transport->Connect(target, secure, name);
    if (result != 0)
        ServiceHubSetStage(connection.transactor, 0, result);
}

void ServiceHubImpl::AbortConnections()
{
    for (Connection* connection : {&m_login, &m_lobby})
    {
        ServiceHubSetStage(connection->transactor, 0, Vosk::TransportNotConnected);
        if (connection->transport)
            connection->transport->Disconnect();
    }
}

void ServiceHubImpl::CloseConnection(Connection& connection)
{
    Vosk::Delete(connection.transactor);
    Vosk::Delete(connection.transport);
    connection = Connection{};
}

void ServiceHubImpl::CloseLoginConnection()
{
    CloseConnection(m_login);
    Vosk::Delete(m_addressBook);
    m_addressBook = nullptr;
}

void ServiceHubImpl::CloseConnections()
{
    CloseConnection(m_lobby);
    CloseLoginConnection();
}
