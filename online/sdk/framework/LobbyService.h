#pragma once
// The lobby service: the packets of the publisher's lobby and game-server service over the lobby
// connection (connecting and logging in, lobby and game lists, creating, updating, entering and
// leaving games, hosting, reservations, queues, abuse reports). A packet is named by its
// four-letter code, which is its tag; its fields follow in the transaction text, and every packet
// needs the lobby connection open (stage 3). Builders fill the packet given first; nothing is
// sent here. A field that cannot be written whole leaves error 21 on the packet, and a form this
// platform does not support error -112, so the transactor refuses to send either.

#include "online/sdk/framework/Service.h"

#include <cstdint>

namespace Vosk
{
class Txn;

constexpr int32_t LobbyErrorUnsupported = -112;
constexpr int32_t LobbyStage = 3;

// A caller's attributes, written into a packet under a prefix ("B-U-", "R-U-", "D-", "P-",
// "FILTER-ATTR-U-") and a suffix.
class LobbyAttributeSet
{
public:
    virtual ~LobbyAttributeSet() = default;
    virtual void Write(Txn& packet, const char* prefix, const char* suffix) const = 0;
};

struct LobbyGameCreation
{
    const char* version = nullptr;
    int32_t lobbyId = 0;
    int32_t queueLength = 0;
    bool reserveHost = false;
    const char* name = nullptr;
    int32_t type = 0; // 0 game, 1 player
    int32_t internalPort = 0;
    bool password = false;
    const LobbyAttributeSet* attributes = nullptr;
    const int64_t* reservedIds = nullptr;
    int32_t reservedCount = 0;
    int32_t reservationTimeout = 0;
    char userGroupId[64] = {};
    const char* secret = nullptr;
    int32_t gatewayPort = 0;
    const char* gatewayId = nullptr;
    int32_t lspPort = 0;
    const char* lspName = nullptr;
    const char* returnText = nullptr;
    int32_t joinMode = 0;
    bool hostTransfer = false;
    bool dedicatedHost = false;
    int32_t maxPlayers = 0;
    int32_t maxObservers = 0;
    bool disableAutoDequeue = false;
};

struct LobbyListFilter
{
    bool favouritesOnly = false;
    bool notFull = false;
    bool notPrivate = false;
    bool notClosed = false;
    int32_t minimumSize = 0;
    const LobbyAttributeSet* attributes = nullptr;
    const char* favouritePlayer = nullptr;
    const char* favouriteGame = nullptr;
    int32_t favouritePlayerId = 0;
    int32_t favouriteGameId = 0;
};

// What entering a game adds after its form's own fields.
struct LobbyEntry
{
    int32_t port = 0;
    int32_t internalPort = 0;
    const LobbyAttributeSet* attributes = nullptr;
    const int64_t* groupIds = nullptr;
    int32_t groupCount = 0;
    int32_t portType = 0; // 0 "P", 1 "O"
    int64_t groupId = 0;
};

struct LobbyPair
{
    const char* key = nullptr;
    const char* value = nullptr;
};

class LobbyService final : public Service
{
public:
    static constexpr const char* Tag = "dnmr";
    static constexpr int32_t CodeCount = 51;

    explicit LobbyService(ServiceHubImpl* hub) : Service(hub) {}

    // The lobby connection's transactor.
    TransactorImpl* GetTransactor() const override;
    // The row whose code equals the packet's tag; null for a tag of -1 or no row.
    const CommandEntry* LookupCommand(const Txn& packet) const override;
    // The machine's IPv4 address (host order) for the internal address fields; 0 leaves them out.
    void SetLocalAddress(uint32_t address) { m_localAddress = address; }

    void BuildConnect(Txn& packet, const char* product, const char* version, const char* platform,
                      const char* locale, const char* sdkVersion) const;
    void BuildUser(Txn& packet, const char* clientId, const char* mac, const char* sku, const char* loginKey,
                   const char* name) const;
    void BuildRoomList(Txn& packet) const;
    void BuildLobbyList(Txn& packet, const LobbyListFilter& filter) const;
    void BuildGameList(Txn& packet, int32_t lobbyId, int32_t type, const LobbyListFilter& filter, int32_t gameId,
                       int32_t count) const;
    // The form by platform id is not supported here: -112.
    void BuildGameDataUnsupported(Txn& packet) const;
    void BuildGameDataByUser(Txn& packet, int64_t userId, int32_t type) const;
    void BuildGameDataByName(Txn& packet, const char* userName, int32_t type) const;
    void BuildGameData(Txn& packet, int32_t lobbyId, int32_t gameId) const;
    void BuildCreateGame(Txn& packet, const LobbyGameCreation& game, int32_t port) const;
    void BuildUpdateGameLimits(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t joinMode, int32_t maxPlayers,
                               int32_t maxObservers, int32_t observers) const;
    void BuildUpdateGame(Txn& packet, int32_t lobbyId, int32_t gameId, const char* name,
                         const LobbyAttributeSet* attributes, int32_t joinMode, const char* returnText) const;
    void BuildUpdateGameDetails(Txn& packet, int32_t lobbyId, int32_t gameId,
                                const LobbyAttributeSet* attributes) const;
    void BuildUpdatePlayer(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId,
                           const LobbyAttributeSet* attributes, int32_t hmo) const;
    void BuildUpdateBracket(Txn& packet, int32_t lobbyId, int32_t gameId, bool start) const;
    // The entry fields, then -112.
    void BuildEnterGameUnsupported(Txn& packet, int32_t type, const LobbyEntry& entry) const;
    void BuildEnterGameByUser(Txn& packet, int64_t userId, int32_t type, const LobbyEntry& entry) const;
    void BuildEnterGameByName(Txn& packet, const char* userName, int32_t type, const LobbyEntry& entry) const;
    void BuildEnterGame(Txn& packet, int32_t lobbyId, int32_t gameId, const LobbyEntry& entry) const;
    void BuildEnterCancel(Txn& packet, int32_t lobbyId, int32_t gameId) const;
    void BuildEnterResponse(Txn& packet, int32_t lobbyId, int32_t gameId, bool allowed, int32_t playerId,
                            int32_t reason) const;
    void BuildPlayerEntered(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId, const LobbyPair* pairs,
                            int32_t count) const;
    void BuildPlayerLeft(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId) const;
    void BuildRemoveGameByType(Txn& packet, int32_t type) const;
    void BuildRemoveGame(Txn& packet, int32_t lobbyId, int32_t gameId) const;
    void BuildPing(Txn& packet) const;
    void BuildAbuseReport(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId, int32_t type,
                          const char* reason) const;
    void BuildReservation(Txn& packet, int32_t lobbyId, int32_t gameId, const int64_t* userIds, int32_t count,
                          int32_t action, int32_t timeout) const;
    void BuildPlayerCount(Txn& packet, int32_t lobbyId) const;
    void BuildHostList(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t hostPlayerId) const;
    void BuildHostAcknowledge(Txn& packet, int32_t lobbyId, int32_t gameId) const;
    void BuildHostTransfer(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId, bool keep) const;
    void BuildHostTransferStart(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t internalPort,
                                int32_t port) const;
    void BuildQueueKick(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId, int32_t reason) const;
    void BuildDequeueEnterGame(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId) const;
    void BuildUpdateQueue(Txn& packet, int32_t lobbyId, int32_t gameId, const int32_t* entries,
                          int32_t count) const;

    // The table's code at a row, -1 past the end.
    static int32_t CodeAt(int32_t row);

protected:
    const CommandEntry* Commands(int32_t& count) const override;

private:
    void Begin(Txn& packet, const char* code) const;
    void WriteEntry(Txn& packet, const LobbyEntry& entry) const;
    void WriteLocalAddress(Txn& packet, const char* portField, const char* addressField, int32_t port) const;

    uint32_t m_localAddress = 0;
};
}
