#include "online/sdk/framework/TitleParameters.h"

#include "online/sdk/framework/AccountService.h"
#include "online/sdk/framework/FrameworkService.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TelemetryManager.h"
#include "online/sdk/framework/UserManager.h"
#include "online/sdk/framework/VoskFrame.h"

#include <cstring>

namespace
{
TitleParameters* g_titleParameters = nullptr;

const char* TitleParametersYesNo(bool value)
{
    return value ? "YES" : "NO";
}

// The core services' node: the framework, chunk and account services, the user manager and the
// login connection.
class TitleParametersCoreNode final : public Vosk::ServiceRegistrar::Node
{
public:
    const char* Name() const override { return Vosk::CoreServicesNodeName; }
    void Create() override
    {
        ServiceHubImpl* hub = Vosk::GetHub();
        if (!hub)
            return;
        if (!hub->GetService(ServiceHubImpl::FrameworkService))
            if (auto* service = Vosk::New<Vosk::FrameworkService>("Vosk::FrameworkService", hub))
                hub->SetService(ServiceHubImpl::FrameworkService, static_cast<Vosk::Service*>(service));
        if (!hub->GetService(ServiceHubImpl::ChunkService))
            if (auto* service = Vosk::New<Vosk::ChunkService>("Vosk::ChunkService", hub))
                hub->SetService(ServiceHubImpl::ChunkService, static_cast<Vosk::Service*>(service));
        if (!hub->GetService(ServiceHubImpl::AccountService))
            if (auto* service = Vosk::New<Vosk::AccountService>("Vosk::AccountService", hub))
                hub->SetService(ServiceHubImpl::AccountService, static_cast<Vosk::Service*>(service));
        if (!hub->GetManager(ServiceHubImpl::UserManager))
            if (auto* users = Vosk::New<Vosk::UserManager>("Vosk::UserManager", hub))
                hub->SetManager(ServiceHubImpl::UserManager, users);
        hub->OpenLoginConnection();
    }
    void Destroy() override
    {
        ServiceHubImpl* hub = Vosk::GetHub();
        if (!hub)
            return;
        // The user manager cancels its look-ups on the transactor, which closes with the connection.
        auto* users = static_cast<Vosk::UserManager*>(hub->GetManager(ServiceHubImpl::UserManager));
        hub->SetManager(ServiceHubImpl::UserManager, nullptr);
        Vosk::Delete(users);
        hub->CloseLoginConnection();
        auto* account = static_cast<Vosk::Service*>(hub->GetService(ServiceHubImpl::AccountService));
        hub->SetService(ServiceHubImpl::AccountService, nullptr);
        Vosk::Delete(static_cast<Vosk::AccountService*>(account));
        auto* chunks = static_cast<Vosk::Service*>(hub->GetService(ServiceHubImpl::ChunkService));
        hub->SetService(ServiceHubImpl::ChunkService, nullptr);
        Vosk::Delete(static_cast<Vosk::ChunkService*>(chunks));
        auto* service = static_cast<Vosk::Service*>(hub->GetService(ServiceHubImpl::FrameworkService));
        hub->SetService(ServiceHubImpl::FrameworkService, nullptr);
        Vosk::Delete(static_cast<Vosk::FrameworkService*>(service));
    }
};
}

namespace Vosk
{
template <int N>
void FixedText<N>::Set(const char* source)
{
    if (!source)
    {
        text[0] = 0;
        return;
    }
    const size_t n = strnlen(source, N - 1);
    std::memmove(text, source, n);
    text[n] = 0;
}
template struct FixedText<8>;
template struct FixedText<10>;
template struct FixedText<16>;
template struct FixedText<32>;
template struct FixedText<64>;

void TitleInfo::Dump() const
{
    const char* platform = platformOverride == 1 ? "XBOX360" : platformOverride == 2 ? "PS3" : "PC";
    Printf("  TitleInfo:\n");
    Printf("\tclientVersion: \"%s\"\n", clientVersion.Get());
    Printf("\tSKU: \"%s\"\n", sku.Get());
    Printf("\tplatformOverride: \"%s\"  (Actual Platform: \"%s\")\n", platform, "PC");
    Printf("\t360TitleId: %d (0x%x)\n", titleId360, titleId360);
    Printf("\tPS3TitleId: \"%s\"\n", ps3TitleId.Get());
    Printf("\tPS3CommunicationId: \"%s\"\n", ps3CommunicationId.Get());
    Printf("\tPS3SPID: \"%s\"\n", ps3Spid.Get());
    Printf("\tPS3ContentMinimumAge: %d\n", ps3ContentMinimumAge);
    Printf("\tXb360MultiSessionsCheck: %s\n", TitleParametersYesNo(multiSessionsCheck));
}

void ServerInfo::SetEnvironment(int32_t value)
{
    if (value < 0 || value > 2)
    {
        environment = 1;
        serviceId360 = 0;
        return;
    }
    environment = value;
    serviceId360 = ServiceId360;
    if (value != 1)
        Printf("\n\n********  NOTE:  VOSK environment override specified to a non-production environment.\n"
               "   For retail builds please remove any references to SetVoskEnvironmentOverride in your code. "
               "********* \n\n");
}

void ServerInfo::SetHostOverride(const char* host, int32_t hostPort)
{
    hostOverride.Set(host);
    port = hostPort;
}

void ServerInfo::SetMessengerHostOverride(const char* host, int32_t hostPort)
{
    messengerHostOverride.Set(host);
    messengerPort = hostPort;
}

void ServerInfo::SetLobbyHostOverride(const char* host, int32_t hostPort)
{
    lobbyHostOverride.Set(host);
    lobbyPort = hostPort;
}

void ServerInfo::Dump() const
{
    const char* name = environment == 0 ? "stest" : environment == 2 ? "scert" : "";
    Printf("  ServerInfo:\n");
    Printf("\tclientString: \"%s\"\n", clientString.Get());
    Printf("\tvoskPort: %d\n", port);
    Printf("\tenvironment: \"%s\"\n", name);
    Printf("\t360VoskServiceId: %d (0x%x)\n", serviceId360, serviceId360);
    Printf("\tVoskHostOverride: \"%s\"\n", hostOverride.Get());
    Printf("\tMessengerHostOverride: \"%s\"\n", messengerHostOverride.Get());
    if (messengerPort == 0)
        Printf("\tMessengerPortOverride: NONE\n");
    else
        Printf("\tMessengerPortOverride: %d\n", messengerPort);
    Printf("\tDunmereHostOverride: \"%s\"\n", lobbyHostOverride.Get());
    if (lobbyPort == 0)
        Printf("\tDunmerePortOverride: NONE\n");
    else
        Printf("\tDunmerePortOverride: %d\n", lobbyPort);
    Printf("\tSSL: %s\n", sslDisabled ? "Disabled" : "Enabled");
}

void FrameworkParameters::Dump() const
{
    Printf("  FrameworkParameters:\n");
    Printf("\tOptions: %d  (0x%x):\n", options, options);
    Printf("\t\tOPTION_SKARROW_NO_AUTO_INIT: %s\n", TitleParametersYesNo(options & OptionNoAutoInit));
    Printf("\t\tOPTION_SKARROW_NO_AUTO_IDLE: %s\n", TitleParametersYesNo(options & OptionNoAutoIdle));
    Printf("\t\tOPTION_XB360_NETWORK_BYPASS_SECURITY: %s\n", TitleParametersYesNo(options & OptionBypassSecurity));
    Printf("\t\tOPTION_XB360_NETWORK_USE_SYSTEM_LINK: %s\n", TitleParametersYesNo(options & OptionUseSystemLink));
    Printf("\t\tOPTION_SKARROW_NO_CAPTURE_DEBUG_OUTPUT: %s\n",
           TitleParametersYesNo(options & OptionNoCaptureDebugOutput));
    Printf("\t PS3AutoRegisterSystuilCB: %s\n", TitleParametersYesNo(ps3AutoRegister));
    if (ps3AutoRegister)
        Printf("\t   PS3SysutilCallbackSlot: %d\n", ps3CallbackSlot);
    else
        Printf("\t   PS3SysutilCallbackSlot: %d (IGNORED)\n", ps3CallbackSlot);
    Printf("\tPacketFragmentationSize: %d bytes\n", packetFragmentationSize);
    Printf("\tMaxTelemetryEvents: %d events\n", maxTelemetryEvents);
    Printf("\tMaxDefaultSimultaneousTxnCount: %d\n", maxSimultaneousTransactions);
    // These two labels carry no value and no line end.
    Printf("\tMaxActiveNpIdLookups: ");
    Printf("\tNpIdLookupThreadPrio: ");
}

void AchievementManagerParameters::Dump() const
{
    Printf("  AchievementManagerParameters:\n");
    Printf("\tOfflineAwardIds: (%d total)\n", awards ? count : 0);
    for (int32_t i = 0; awards && i < count; ++i)
    {
        // The caller's entries need not be terminated.
        char group[33] = {};
        char id[33] = {};
        std::memcpy(group, awards[i].group, sizeof awards[i].group);
        std::memcpy(id, awards[i].id, sizeof awards[i].id);
        Printf("\t  Achievement #%d  - (Group: %s)(Id: %s)(Xbox360Id: %i [0x%x])\n", i, group, id, awards[i].xboxId,
               awards[i].xboxId);
    }
}

void AssociationManagerParameters::SetPresence(int32_t bit, bool on)
{
    if (bit < 0 || bit >= 32)
        return;
    presence = on ? presence | (1u << bit) : presence & ~(1u << bit);
}

void AssociationManagerParameters::SetSecond(int32_t bit, bool on)
{
    if (bit < 0 || bit >= 32)
        return;
    second = on ? second | (1u << bit) : second & ~(1u << bit);
}

void AssociationManagerParameters::Dump() const
{
    Printf("  AssociationManagerParameters:\n");
    Printf("\tRECENT_PLAYERS_LIST:\n\t\tPresence: %s\n", TitleParametersYesNo(TestPresence(3)));
}

namespace
{
constexpr int64_t ClubNameBytes = 64;

// One block of count pointers and count 64-byte texts; null when refused or out of memory.
char** ClubNamesBlock(const char* const* names, int32_t count)
{
    if (!names || count <= 0 || count > ClubManagerParameters::MaxNames)
        return nullptr;
    const int64_t bytes = int64_t(count) * (int64_t(sizeof(char*)) + ClubNameBytes);
    auto* block = static_cast<char**>(Alloc(static_cast<size_t>(bytes), "ClubManagerParameters"));
    if (!block)
        return nullptr;
    char* texts = reinterpret_cast<char*>(block + count);
    for (int32_t i = 0; i < count; ++i)
    {
        char* text = texts + int64_t(i) * ClubNameBytes;
        const char* name = names[i] ? names[i] : "";
        const size_t n = strnlen(name, ClubNameBytes - 1);
        std::memcpy(text, name, n);
        text[n] = 0;
        block[i] = text;
    }
    return block;
}
}

bool ClubManagerParameters::SetClubAttributeNames(const char* const* names, int32_t count)
{
    Free(clubNames);
    clubNames = ClubNamesBlock(names, count);
    clubCount = clubNames ? count : 0;
    return clubNames != nullptr;
}

bool ClubManagerParameters::SetMemberAttributeNames(const char* const* names, int32_t count)
{
    Free(memberNames);
    memberNames = ClubNamesBlock(names, count);
    memberCount = memberNames ? count : 0;
    return memberNames != nullptr;
}

void ClubManagerParameters::Clear()
{
    Free(clubNames);
    Free(memberNames);
    clubNames = memberNames = nullptr;
    clubCount = memberCount = 0;
}

void ClubManagerParameters::Dump() const
{
    Printf("  ClubManagerParameters:\n");
    Printf("\tmaxMyClubCount %d\n", maxOwnClubs);
    Printf("\tclubAttributeCount: %d\n", clubCount);
    for (int32_t i = 0; i < clubCount; ++i)
        Printf("\t\t%d) clubAttribute Name: \"%s\"\n", i, clubNames[i]);
    Printf("\tclubMemberAttributeCount: %d\n", memberCount);
    for (int32_t i = 0; i < memberCount; ++i)
        Printf("\t\t%d) clubMemberAttribute Name: \"%s\"\n", i, memberNames[i]);
}

void GameManagerParameters::Dump() const
{
    const char* demanglers[] = {"GAMEMANAGER_DEMANGLER_TYPE_NONE", "GAMEMANAGER_DEMANGLER_TYPE_SIMPLE"};
    const char* servers[] = {"XBOX_360_DEDICATED_SERVER_TYPE_NONE", "XBOX_360_DEDICATED_SERVER_TYPE_UNSECURE",
                             "XBOX_360_DEDICATED_SERVER_TYPE_SG", "XBOX_360_DEDICATED_SERVER_TYPE_XLSP"};
    Printf("  GameManagerParameters:\n");
    Printf("\tgameListenPort %d\n", listenPort);
    Printf("\tLanBroadcastPort %d\n", broadcastPort);
    Printf("\tGameNetworkTimeoutMS %d\n", networkTimeout);
    Printf("\tGameReservationTimeoutSecs %d\n", reservationTimeout);
    Printf("\tMaxGamePlayers %d\n", maxPlayers);
    Printf("\tTunneling Disabled: %s\n", TitleParametersYesNo(flags & 2u));
    Printf("\tUnsafe GamePacket Delivery Enabled: %s\n", TitleParametersYesNo(flags & 1u));
    Printf("\tUnsecure Channel Enabled: %s\n", TitleParametersYesNo(flags & 4u));
    Printf("\tDemanglerType: %s\n", demangler >= 0 && demangler <= 1 ? demanglers[demangler] : "SDK ERROR: unknown type");
    Printf("\t360DedicatedServerType: %s\n",
           dedicatedServer >= 0 && dedicatedServer <= 3 ? servers[dedicatedServer] : "SDK ERROR: unknown type");
    Printf("\tNetworkQueueIncomingLength %d\n", queueIncoming);
    Printf("\tNetworkQueueOutgoingLength %d\n", queueOutgoing);
    Printf("\tGameBaseAttribs: maxAttribCount: %d,  maxKeyLen: %d,  maxValueLen: %d\n", baseCount, baseKey, baseValue);
    Printf("\tGameDetailedAttribs: maxAttribCount: %d,  maxKeyLen: %d,  maxValueLen: %d\n", detailedCount, detailedKey,
           detailedValue);
    Printf("\tPlayerAttribs: maxAttribCount: %d,  maxKeyLen: %d,  maxValueLen: %d\n", playerCount, playerKey,
           playerValue);
}

// --- Registrar ---

bool ServiceRegistrar::Register(List list, Node* node)
{
    if (!node)
        return false;
    Chain& chain = Of(list);
    for (Node* n = chain.first; n; n = n->m_next)
        if (std::strcmp(n->Name(), node->Name()) == 0)
        {
            Delete(node);
            return false;
        }
    node->m_previous = chain.last;
    node->m_next = nullptr;
    if (chain.last)
        chain.last->m_next = node;
    else
        chain.first = node;
    chain.last = node;
    return true;
}

void ServiceRegistrar::CreateAll(List list)
{
    for (Node* n = Of(list).first; n; n = n->m_next)
        n->Create();
}

void ServiceRegistrar::DestroyAll(List list)
{
    for (Node* n = Of(list).last; n; n = n->m_previous)
        n->Destroy();
}

void ServiceRegistrar::Clear()
{
    for (Chain* chain : {&m_init, &m_connect})
    {
        for (Node* n = chain->first; n;)
        {
            Node* next = n->m_next;
            Delete(n);
            n = next;
        }
        *chain = Chain{};
    }
}

int32_t ServiceRegistrar::Count(List list) const
{
    int32_t count = 0;
    for (const Node* n = Of(list).first; n; n = n->m_next)
        ++count;
    return count;
}

void ServiceRegistrar::Dump() const
{
    Printf("  ServiceRegistrar's Registered Services/Managers:\n");
    const struct
    {
        const char* heading;
        const Chain* chain;
    } lists[] = {{"\tServices Registered for Init-time:\n", &m_init},
                 {"\tServices Registered for Connect-time:\n", &m_connect}};
    for (const auto& list : lists)
    {
        Printf("%s", list.heading);
        if (!list.chain->first)
            Printf("\t\tNONE\n");
        for (const Node* n = list.chain->first; n; n = n->m_next)
            Printf("\t\t%s\n", n->Name());
    }
}
}

// --- The parameters ---

TitleParameters* TitleParameters::Initialise(const char* sku, const char* clientVersion, const char* clientString,
                                             int32_t port, int32_t environment)
{
    if (!g_titleParameters)
        g_titleParameters = Vosk::New<TitleParameters>("TitleParameters");
    TitleParameters* p = g_titleParameters;
    if (!p)
        return nullptr;
    p->titleInfo = Vosk::TitleInfo{};
    p->titleInfo.clientVersion.Set(clientVersion);
    p->titleInfo.sku.Set(sku);
    p->serverInfo = Vosk::ServerInfo{};
    p->serverInfo.clientString.Set(clientString);
    p->serverInfo.port = port;
    p->serverInfo.SetEnvironment(environment);
    p->framework = Vosk::FrameworkParameters{};
    p->achievements = Vosk::AchievementManagerParameters{};
    p->associations = Vosk::AssociationManagerParameters{};
    p->clubs.Clear();
    p->clubs.maxOwnClubs = 1;
    p->games = Vosk::GameManagerParameters{};
    p->registrar.Clear();
    p->registrar.Register(Vosk::ServiceRegistrar::List::ConnectTime, Vosk::New<TitleParametersCoreNode>("ServiceRegistrar"));
    return p;
}

TitleParameters* TitleParameters::Get()
{
    return g_titleParameters;
}

void TitleParameters::Destroy()
{
    TitleParameters* p = g_titleParameters;
    g_titleParameters = nullptr;
    if (p)
    {
        p->clubs.Clear();
        Vosk::Delete(p);
    }
}

void TitleParameters::Dump(const char* title) const
{
    Vosk::Printf("\n%s\n", title ? title : "");
    Vosk::Printf("---------------------------------------\n");
    serverInfo.Dump();
    Vosk::Printf("\n");
    titleInfo.Dump();
    Vosk::Printf("\n");
    framework.Dump();
    Vosk::Printf("\n");
    registrar.Dump();
    Vosk::Printf("\n");
    achievements.Dump();
    Vosk::Printf("\n");
    associations.Dump();
    Vosk::Printf("\n");
    clubs.Dump();
    Vosk::Printf("\n");
    games.Dump();
    Vosk::Printf("---------------------------------------\n");
}
