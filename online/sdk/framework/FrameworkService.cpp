/*
 * Runs the greeting on the login connection and answers what the server sends on its own. Activate
 * subscribes to stage changes; the connected stage triggers Greet, which sends Hello, and
 * OnHelloReply spreads the answer over the hub's reports, address book and transport before it
 * raises the greeted stage. The static Build functions only fill a record, so they can be used
 * without a service object. m_greeted is cleared for each greeting and set once a reply has been
 * handled, and m_activated remembers which transactor holds callbacks to this object.
 */
#include "online/sdk/framework/FrameworkService.h"

#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/ConnectionTransport.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"

#include <cstring>

namespace
{
// Activate picks the Ping and Goodbye handlers by position, entries 1 and 2, so reordering this
// table would register them for the wrong commands.
constexpr Vosk::CommandEntry FrameworkServiceCommands[] = {
    {"fsys", "Hello", 0}, {"fsys", "Ping", 0}, {"fsys", "Goodbye", 0}, {"fsys", "Suicide", 0}, {"fsys", "GetPingSites", 0},
};

// Copies at most size - 1 characters and always terminates; a null source gives an empty text.
// size must be at least 1, or size - 1 wraps.
void FrameworkServiceCut(char* destination, const char* source, size_t size)
{
    const size_t n = source ? strnlen(source, size - 1) : 0;
    if (n > 0)
        std::memcpy(destination, source, n);
    destination[n] = 0;
}
}

namespace Vosk
{
// --- Domain partition ---

void DomainPartition::Set(const char* path)
{
    if (!path)
        return;
    if (!*path)
    {
        domain[0] = subDomain[0] = key[0] = 0;
        return;
    }
    // A path without the leading slash is ignored and the earlier parts stay, unlike the empty
    // path, which clears them.
    if (path[0] != '/')
        return;
    char work[100];
    FrameworkServiceCut(work, path, sizeof work);
    char* parts[3] = {domain, subDomain, key};
    domain[0] = subDomain[0] = key[0] = 0;
    // "/a//b/c/d" gives a, b and c: a run of slashes counts as one separator and the loop ends
    // after three parts, dropping d. Each part keeps its first 32 characters.
    int32_t part = 0;
    const char* p = work;
    while (*p && part < 3)
    {
        while (*p == '/')
            ++p;
        const char* start = p;
        while (*p && *p != '/')
            ++p;
        // A trailing slash leaves nothing between start and p, so it must not count as a part.
        if (p > start)
        {
            const size_t length = static_cast<size_t>(p - start) < 32 ? static_cast<size_t>(p - start) : 32;
            std::memcpy(parts[part], start, length);
            parts[part][length] = 0;
            ++part;
        }
    }
}

void DomainPartition::GetPath(char* out, int32_t size) const
{
    if (!out || size <= 0)
        return;
    out[0] = 0;
    for (const char* part : {domain, subDomain, key})
    {
        // An empty part ends the path even if a later one is set: domain "a" with key "k" but no
        // sub-domain gives "/a".
        if (!part[0])
            break;
        const size_t used = std::strlen(out);
        KitFormat(out + used, size - static_cast<int32_t>(used), "/%s", part);
    }
}

// --- Hello reply ---

void HelloReply::Read(const Txn& reply)
{
    lobbyPort = reply.GetNumber("dunmerePort", 0);
    messengerPort = reply.GetNumber("messengerPort", 0);
    reply.GetString("dunmereIp", lobbyHost, sizeof lobbyHost);
    reply.GetString("messengerIp", messengerHost, sizeof messengerHost);
    reply.GetString("addressRemapping", addressRemapping, sizeof addressRemapping);
    // A reply without this field counts as 200 seconds, whereas an explicit 0 is kept and later
    // arms the transport's own default.
    activityTimeoutSecs = reply.GetNumber("activityTimeoutSecs", 200);
    if (reply.GetString("curTime", curTime, sizeof curTime))
        serverTimeValid = serverTime.Parse(curTime) == 0;
}

// Reasons other than 2 and 4, including the 0 that OnGoodbye uses for a missing reason, map to
// error 0.
int32_t GoodbyeError(int32_t reason)
{
    switch (reason)
    {
    case 4:
        return -207;
    case 2:
        return -204;
    default:
        return 0;
    }
}

// --- Service ---

FrameworkService::FrameworkService(ServiceHubImpl* hub) : Service(hub)
{
}

FrameworkService::~FrameworkService()
{
    // The connection may outlive the service: nothing of it may call back here later.
    if (m_activated && Hub() && Hub()->GetLoginTransactor() == m_activated)
    {
        m_activated->Broadcaster().RemoveStateListener(this);
        m_activated->CancelOwner(this);
    }
}

const CommandEntry* FrameworkService::Commands(int32_t& count) const
{
    count = static_cast<int32_t>(sizeof FrameworkServiceCommands / sizeof FrameworkServiceCommands[0]);
    return FrameworkServiceCommands;
}

const char* FrameworkService::ClientPlatform(int32_t platformOverride)
{
    return platformOverride == 1 ? "XBOX360" : platformOverride == 2 ? "PS3" : "PC";
}

void FrameworkService::Activate()
{
    TransactorImpl* transactor = GetTransactor();
    if (!transactor)
        return;
    // Removing first keeps a repeated Activate from leaving this listener registered twice, which
    // would send Hello twice per connection.
    transactor->Broadcaster().RemoveStateListener(this);
    transactor->Broadcaster().AddStateListener(this, nullptr);
    transactor->RegisterHandler(FrameworkServiceCommands[1], Functor::Member(this, &FrameworkService::OnPing), nullptr);
    transactor->RegisterHandler(FrameworkServiceCommands[2], Functor::Member(this, &FrameworkService::OnGoodbye), nullptr);
    m_activated = transactor;
}

void FrameworkService::BuildHello(Txn& record, const char* clientString, const char* sku, const char* locale,
                                  const char* clientVersion, const char* sdkVersion, const char* clientPlatform,
                                  const char* clientType)
{
    BeginRequest(record, Tag, "Hello");
    // The client string is cut to 31 characters and the locale to 15.
    char client[32];
    FrameworkServiceCut(client, clientString, sizeof client);
    char place[16];
    FrameworkServiceCut(place, locale, sizeof place);
    record.SetString("clientString", client);
    record.SetString("sku", sku ? sku : "");
    record.SetString("locale", place);
    record.SetString("clientPlatform", clientPlatform ? clientPlatform : "PC");
    record.SetString("clientVersion", clientVersion ? clientVersion : "");
    record.SetString("SDKVersion", sdkVersion ? sdkVersion : SdkVersion);
    record.SetString("protocolVersion", "2.0");
    const TitleParameters* parameters = TitleParameters::Get();
    record.SetNumber("fragmentSize", parameters ? parameters->framework.packetFragmentationSize : 8096);
    if (clientType)
    {
        char type[32];
        FrameworkServiceCut(type, clientType, sizeof type);
        record.SetString("clientType", type);
    }
    // Hello has to go out at the connected stage, because the greeted stage is raised by its own
    // reply; waiting for that stage would never end.
    record.requiredStage = TxnStageConnected;
}

void FrameworkService::BuildGoodbye(Txn& record, int32_t kind, const char* message)
{
    BeginRequest(record, Tag, "Goodbye");
    record.SetString("reason", kind == 5 ? "GOODBYE_CLIENT_NORMAL" : "");
    record.SetString("message", message ? message : "");
}

void FrameworkService::BuildSuicide(Txn& record)
{
    BeginRequest(record, Tag, "Suicide");
}

void FrameworkService::BuildGetPingSites(Txn& record)
{
    BeginRequest(record, Tag, "GetPingSites");
}

void FrameworkService::BuildPing(Txn& record)
{
    BeginRequest(record, Tag, "Ping");
}

void FrameworkService::OnStageChanged(int32_t stage, void*, const int32_t*)
{
    // Other stages are ignored, among them the greeted stage that OnHelloReply sets itself.
    if (stage == TxnStageConnected)
        Greet();
}

void FrameworkService::Greet()
{
    TransactorImpl* transactor = GetTransactor();
    if (!transactor)
        return;
    // Cleared for each new connection, so that its first good reply raises the greeted stage
    // again.
    m_greeted = false;
    const TitleParameters* parameters = TitleParameters::Get();
    const ServerInfo server = parameters ? parameters->serverInfo : ServerInfo{};
    const TitleInfo title = parameters ? parameters->titleInfo : TitleInfo{};
    char buffer[256];
    Txn hello(buffer, sizeof buffer);
    BuildHello(hello, server.clientString.Get(), title.sku.Get(), Hub() ? Hub()->Reports().GetLocale() : "en_US",
               title.clientVersion.Get(), SdkVersion, ClientPlatform(title.platformOverride), server.clientType.Get());
    transactor->NonblockCallback(hello, Functor::Member(this, &FrameworkService::OnHelloReply), nullptr, HelloTimeout);
}

void FrameworkService::OnHelloReply(Txn& reply, void*, int32_t)
{
    ServiceHubImpl* hub = Hub();
    if (!hub)
        return;
    // A failed Hello leaves m_greeted false and the stage where it was; addresses, partition and
    // time-out also keep their earlier values.
    if (reply.error != 0)
    {
        hub->Reports().ReportError(reply.error, 2, 5, "Hello txn is in error.");
        return;
    }
    HelloReply hello;
    hello.Read(reply);
    Printf("Current Time: %s\n", hello.curTime);
    if (hello.serverTimeValid)
        hub->Reports().SetServerTimeFromDate(hello.serverTime);
    // Addresses, partition and time-out are stored before the stage is raised, so listeners
    // reacting to the greeted stage find them already in place.
    if (ServerAddressBook* book = hub->GetAddressBook())
    {
        book->SetLobbyAddress(hello.lobbyHost, hello.lobbyPort);
        book->SetMessengerAddress(hello.messengerHost, hello.messengerPort);
        DomainPartition partition;
        partition.Set("");
        reply.GetString("domainPartition.domain", partition.domain, sizeof partition.domain);
        reply.GetString("domainPartition.subDomain", partition.subDomain, sizeof partition.subDomain);
        reply.GetString("domainPartition.Key", partition.key, sizeof partition.key);
        book->SetDomainPartition(partition);
    }
    if (ConnectionTransport* transport = hub->GetLoginTransport())
    {
        // Seconds from the server: what does not fit the millisecond clock's range is held at it.
        const int64_t seconds = hello.activityTimeoutSecs > 0 ? hello.activityTimeoutSecs : 0;
        // The 64-bit product cannot overflow: 200 seconds become 200000 ms, while 2147484 seconds
        // would exceed the limit and are held at 2147483647. Negative values were turned into 0,
        // which selects the transport's default time-out.
        const int64_t milliseconds = seconds * 1000 < int64_t(0x7FFFFFFF) ? seconds * 1000 : int64_t(0x7FFFFFFF);
        transport->SetInactivityTimeout(static_cast<uint32_t>(milliseconds));
    }
    if (!m_greeted)
        if (TransactorImpl* transactor = GetTransactor())
            transactor->Broadcaster().SetState(TxnStageGreeted, nullptr);
    VoskDateTime local;
    VoskDateTime server;
    // Read after the server time was applied above, so the printed times and offset reflect this
    // reply.
    hub->Reports().GetLocalTime(local);
    hub->Reports().GetServerTime(server);
    char text[32];
    local.Format(text, sizeof text);
    Printf("Adjusted Local Time (Local Timezone): %s\n", text);
    server.Format(text, sizeof text);
    Printf("Adjusted Local Time (Server Timezone, UTC): %s\n", text);
    char offset[32];
    KitFormat(offset, sizeof offset, "%lld", static_cast<long long>(hub->Reports().GetServerTimeOffset()));
    Printf("Time Difference (Seconds): %s\n", offset);
    m_greeted = true;
}

void FrameworkService::OnPing(Txn& record, void*, int32_t)
{
    TransactorImpl* transactor = GetTransactor();
    if (!transactor)
        return;
    char buffer[32];
    Txn ping(buffer, sizeof buffer);
    BuildPing(ping);
    // The answer carries the tid of the server's Ping, which ties it to that request.
    ping.tid = record.tid;
    transactor->Respond(ping);
}

void FrameworkService::OnGoodbye(Txn& record, void*, int32_t)
{
    const int32_t reason = record.GetNumber("reason", 0);
    const int32_t error = GoodbyeError(reason);
    char text[256];
    KitFormat(text, sizeof text, "Goodbye received - code %i, err %i", reason, error);
    // Reported even when the error is 0, so a Goodbye with an unlisted reason still leaves its
    // code in the report text.
    if (Hub())
        Hub()->Reports().ReportError(error, 4, 5, text);
}
}
