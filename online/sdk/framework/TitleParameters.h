#pragma once
// TitleParameters: how the game describes itself to the online framework before it starts (the
// client, the servers, the framework's own behaviour, the services to create and the settings of
// managers whose parameters travel with it). One instance, made by the first Initialise through
// the framework allocator and deleted by Vosk::Shutdown or the allocator's release. Text fields
// are fixed arrays: a setter keeps at most the array size less one and always terminates, a null
// text empties the field. Every block prints itself through the framework's logger.

#include <cstdint>

namespace Vosk
{
template <int N>
struct FixedText
{
    char text[N] = {};
    void Set(const char* source);
    const char* Get() const { return text; }
};

struct TitleInfo
{
    int32_t titleId360 = 0;
    int32_t platformOverride = 0; // 0 none, 1 XBOX360, 2 PS3
    int32_t ps3ContentMinimumAge = 0;
    FixedText<32> sku;
    FixedText<8> ps3Spid;
    FixedText<16> ps3TitleId;
    FixedText<16> clientVersion;
    FixedText<10> ps3CommunicationId;
    FixedText<32> titleText;
    bool multiSessionsCheck = true;
    void Dump() const;
};

struct ServerInfo
{
    int32_t port = 0;
    int32_t messengerPort = 0;
    int32_t lobbyPort = 0;
    FixedText<32> clientString;
    FixedText<32> clientType;
    FixedText<64> hostOverride;
    FixedText<64> messengerHostOverride;
    FixedText<64> lobbyHostOverride;
    bool sslDisabled = false;
    int32_t environment = 1; // 0 test, 1 production, 2 certification
    int32_t serviceId360 = 0;

    // Outside 0 to 2 the environment becomes production with service id 0; a non-production one
    // prints the override note.
    void SetEnvironment(int32_t value);
    void SetHostOverride(const char* host, int32_t port);
    void SetMessengerHostOverride(const char* host, int32_t port);
    void SetLobbyHostOverride(const char* host, int32_t port);
    void Dump() const;
};

// The framework's fixed service id, sent with every environment 0 to 2.
constexpr int32_t ServiceId360 = 0x4C4D0801;

struct FrameworkParameters
{
    static constexpr int32_t OptionNoAutoInit = 1;
    static constexpr int32_t OptionNoAutoIdle = 2;
    static constexpr int32_t OptionBypassSecurity = 4;
    static constexpr int32_t OptionUseSystemLink = 8;
    static constexpr int32_t OptionNoCaptureDebugOutput = 16;

    int32_t options = 0;
    int32_t ps3CallbackSlot = 3;
    int32_t packetFragmentationSize = 8096;
    int32_t maxTelemetryEvents = 1024;
    int32_t maxSimultaneousTransactions = 128;
    int32_t furtherValue = 0;
    bool ps3AutoRegister = true;
    uint32_t localAddress = 0;
    uint16_t localPort = 0;
    int32_t maxNpIdLookups = 4;
    int32_t npIdLookupPriority = 0;
    // The largest decoded size a chunked reply may announce (16 MiB).
    int64_t maxChunkedSize = int64_t(16) << 20;
    void Dump() const;
};

struct OfflineAward
{
    char id[32];
    char group[32];
    int32_t xboxId;
};
static_assert(sizeof(OfflineAward) == 68);

struct AchievementManagerParameters
{
    // The caller's list; not copied.
    const OfflineAward* awards = nullptr;
    int32_t count = 0;
    void Dump() const;
};

struct AssociationManagerParameters
{
    uint32_t presence = 4;
    uint32_t second = 15;
    void SetPresence(int32_t bit, bool on);
    bool TestPresence(int32_t bit) const { return (presence >> (bit & 31)) & 1u; }
    void SetSecond(int32_t bit, bool on);
    bool TestSecond(int32_t bit) const { return (second >> (bit & 31)) & 1u; }
    void Dump() const;
};

struct ClubManagerParameters
{
    static constexpr int32_t MaxNames = 1024;
    // count pointers followed by count texts of 64 bytes, in one framework block.
    char** clubNames = nullptr;
    int32_t clubCount = 0;
    char** memberNames = nullptr;
    int32_t memberCount = 0;
    int32_t maxOwnClubs = 1;
    // Replaces the block (the old one is released); a null list, a count of 0 or a count above
    // MaxNames leaves no list. False when refused or when memory runs out.
    bool SetClubAttributeNames(const char* const* names, int32_t count);
    bool SetMemberAttributeNames(const char* const* names, int32_t count);
    void Clear();
    void Dump() const;
};

struct GameManagerParameters
{
    uint32_t flags = 0; // bit 0 unsafe delivery, bit 1 tunnelling disabled, bit 2 unsecure channel
    int32_t networkTimeout = 10000;
    uint16_t listenPort = 10000;
    uint16_t broadcastPort = 9999;
    int32_t reservationTimeout = 60;
    int32_t maxPlayers = 32;
    int32_t queueIncoming = 32;
    int32_t queueOutgoing = 32;
    int32_t baseKey = 32, baseValue = 128, baseCount = 16;
    int32_t detailedKey = 32, detailedValue = 128, detailedCount = 8;
    int32_t playerKey = 32, playerValue = 128, playerCount = 8;
    int32_t demangler = 1;
    int32_t dedicatedServer = 0;
    void Dump() const;
};

// The services and managers to create: two lists, made at init time and at connect time.
class ServiceRegistrar
{
public:
    class Node
    {
    public:
        virtual ~Node() = default;
        virtual void Create() {}
        virtual void Destroy() {}
        virtual const char* Name() const = 0;

    private:
        friend class ServiceRegistrar;
        Node* m_next = nullptr;
        Node* m_previous = nullptr;
    };
    enum class List
    {
        InitTime,
        ConnectTime,
    };

    ~ServiceRegistrar() { Clear(); }
    // Takes the node (allocated with Vosk::New): appended, or deleted when a node of the same
    // name is already in that list. True when appended.
    bool Register(List list, Node* node);
    // First node first; destroy runs last node first.
    void CreateAll(List list);
    void DestroyAll(List list);
    void Clear();
    int32_t Count(List list) const;
    void Dump() const;

private:
    struct Chain
    {
        Node* first = nullptr;
        Node* last = nullptr;
    };
    Chain& Of(List list) { return list == List::InitTime ? m_init : m_connect; }
    const Chain& Of(List list) const { return list == List::InitTime ? m_init : m_connect; }
    Chain m_init;
    Chain m_connect;
};

constexpr const char* CoreServicesNodeName = "Core Services (Chunk, Account, UserManager)";
}

class TitleParameters
{
public:
    // Makes the singleton when absent, sets every block to its defaults with these values,
    // empties the registrar and registers the core services. The singleton, or null when no
    // memory.
    static TitleParameters* Initialise(const char* sku, const char* clientVersion, const char* clientString,
                                       int32_t port, int32_t environment);
    static TitleParameters* Get();
    // Deletes the singleton (Vosk::Shutdown, the allocator's release).
    static void Destroy();

    Vosk::TitleInfo titleInfo;
    Vosk::ServerInfo serverInfo;
    Vosk::FrameworkParameters framework;
    Vosk::ServiceRegistrar registrar;
    Vosk::AchievementManagerParameters achievements;
    Vosk::AssociationManagerParameters associations;
    Vosk::ClubManagerParameters clubs;
    Vosk::GameManagerParameters games;

    void Dump(const char* title) const;

    TitleParameters() = default;
    ~TitleParameters() = default;
    TitleParameters(const TitleParameters&) = delete;
    TitleParameters& operator=(const TitleParameters&) = delete;
};
