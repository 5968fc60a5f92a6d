/*
 * Builds the packets of the lobby protocol, one method for each form of a request, and finds the
 * table row that belongs to a packet's tag. A builder first calls Begin, directly or through
 * WriteEntry, which clears the packet and sets its four-letter code; the fields follow, and an
 * error mark comes after that because Begin resets it. Small helpers decide how null text, flags
 * and out-of-range choices are written, so a value without a wire form is usually left out rather
 * than replaced. The builders are const and only fill the packet they are given. The one member
 * they read directly is the local address, which adds the internal port and address fields when it
 * is set.
 */
#include "online/sdk/framework/LobbyService.h"

#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace Vosk
{
namespace
{
// Packs four letters into one number, first letter highest: "PING" is 0x50, 0x49, 0x4E, 0x47 and
// becomes 0x50494E47. The array size of 5 counts the terminator, so a code of another length does
// not compile. Going through uint8_t keeps a negative char from spreading its sign bits over the
// other letters.
constexpr int32_t LobbyCode(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

// Rows differ only in their number; the tag text and the empty name are the same for all. That is
// why LookupCommand goes by number.
#define QM_LOBBY_ROW(code) {"dnmr", "", LobbyCode(code)}
// CodeAt hands out rows by position, so a row put in the middle shifts the index of the ones after
// it.
constexpr CommandEntry LobbyServiceCommands[] = {
    QM_LOBBY_ROW("CONN"), QM_LOBBY_ROW("USER"), QM_LOBBY_ROW("RLST"), QM_LOBBY_ROW("RDAT"), QM_LOBBY_ROW("LLST"),
    QM_LOBBY_ROW("LDAT"), QM_LOBBY_ROW("GLST"), QM_LOBBY_ROW("GDAT"), QM_LOBBY_ROW("GDET"), QM_LOBBY_ROW("PDAT"),
    QM_LOBBY_ROW("CGAM"), QM_LOBBY_ROW("UGAM"), QM_LOBBY_ROW("UGDE"), QM_LOBBY_ROW("UPLA"), QM_LOBBY_ROW("UBRA"),
    QM_LOBBY_ROW("EGAM"), QM_LOBBY_ROW("EGEG"), QM_LOBBY_ROW("ECNL"), QM_LOBBY_ROW("EGRQ"), QM_LOBBY_ROW("EGRS"),
    QM_LOBBY_ROW("QLEN"), QM_LOBBY_ROW("PENT"), QM_LOBBY_ROW("PLVT"), QM_LOBBY_ROW("RGAM"), QM_LOBBY_ROW("PING"),
    QM_LOBBY_ROW("HOMG"), QM_LOBBY_ROW("HMRQ"), QM_LOBBY_ROW("KICK"), QM_LOBBY_ROW("GREM"), QM_LOBBY_ROW("KGAM"),
    QM_LOBBY_ROW("ABUS"), QM_LOBBY_ROW("DISC"), QM_LOBBY_ROW("RESV"), QM_LOBBY_ROW("KEEP"), QM_LOBBY_ROW("HGAM"),
    QM_LOBBY_ROW("GRST"), QM_LOBBY_ROW("RCLM"), QM_LOBBY_ROW("PCNT"), QM_LOBBY_ROW("HLST"), QM_LOBBY_ROW("HACK"),
    QM_LOBBY_ROW("HXFR"), QM_LOBBY_ROW("HTSN"), QM_LOBBY_ROW("HTRS"), QM_LOBBY_ROW("HTFN"), QM_LOBBY_ROW("RSRQ"),
    QM_LOBBY_ROW("RSCL"), QM_LOBBY_ROW("QENT"), QM_LOBBY_ROW("QLVT"), QM_LOBBY_ROW("DQEG"), QM_LOBBY_ROW("QKCK"),
    QM_LOBBY_ROW("UQUE"),
};
#undef QM_LOBBY_ROW
// CodeAt and Commands use CodeCount as the table's length. A row added or removed without changing
// the constant stops the build here instead of leading to a wrong bound.
static_assert(sizeof LobbyServiceCommands / sizeof LobbyServiceCommands[0] == LobbyService::CodeCount);

// The longest "UQUE" queue text and "PENT" field name a packet carries whole.
constexpr size_t LobbyQueueTextSize = 512;
constexpr size_t LobbyPlayerFieldSize = 64;
// "RESV" ids stay below this many characters; later ones are left out.
constexpr size_t LobbyReservationTextSize = 256;

// Null is sent as an empty string. Builders that want a field left out test the text themselves
// and call SetString.
void LobbyText(Txn& packet, const char* name, const char* text)
{
    packet.SetString(name, text ? text : "");
}

void LobbyFlag(Txn& packet, const char* name, bool value)
{
    packet.SetNumber(name, value ? 1 : 0);
}

void LobbyGameAndLobby(Txn& packet, int32_t lobbyId, int32_t gameId)
{
    packet.SetNumber("LID", lobbyId);
    packet.SetNumber("GID", gameId);
}

// Writes "G" for 0 and "P" for 1. With any other number the packet has no TYPE field at all.
void LobbyType(Txn& packet, int32_t type)
{
    if (type == 0 || type == 1)
        packet.SetString("TYPE", type == 0 ? "G" : "P");
}

void LobbyJoin(Txn& packet, int32_t joinMode)
{
    static const char* const modes[] = {"O", "W", "C"};
    // The range test guards the array index as well: 0, 1 and 2 give "O", "W" and "C", and other
    // values leave JOIN out.
    if (joinMode >= 0 && joinMode <= 2)
        packet.SetString("JOIN", modes[joinMode]);
}

// The prefix keeps groups of attributes apart within one packet, for example "B-U-" for a game and
// "P-" for a player. A null set adds nothing.
void LobbyAttributes(Txn& packet, const LobbyAttributeSet* attributes, const char* prefix)
{
    if (attributes)
        attributes->Write(packet, prefix, "");
}

void LobbyFilters(Txn& packet, const LobbyListFilter& filter)
{
    LobbyFlag(packet, "FILTER-FAV-ONLY", filter.favouritesOnly);
    LobbyFlag(packet, "FILTER-NOT-FULL", filter.notFull);
    LobbyFlag(packet, "FILTER-NOT-PRIVATE", filter.notPrivate);
    LobbyFlag(packet, "FILTER-NOT-CLOSED", filter.notClosed);
    packet.SetNumber("FILTER-MIN-SIZE", filter.minimumSize);
    LobbyAttributes(packet, filter.attributes, "FILTER-ATTR-U-");
}

// Separate from the favourite ids because BuildGameList writes GID and COUNT between the two.
void LobbyFavourites(Txn& packet, const LobbyListFilter& filter)
{
    LobbyText(packet, "FAV-PLAYER", filter.favouritePlayer);
    LobbyText(packet, "FAV-GAME", filter.favouriteGame);
}

void LobbyFavouriteIds(Txn& packet, const LobbyListFilter& filter)
{
    packet.SetNumber("FAV-PLAYER-UID", filter.favouritePlayerId);
    packet.SetNumber("FAV-GAME-UID", filter.favouriteGameId);
}

std::string LobbyDecimal(int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters and a terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return text;
}

// A field the packet cannot carry whole: the packet is refused rather than sent cut.
void LobbyRefuse(Txn& packet)
{
    // Only the error is set. Fields already written stay in the packet, so callers return right
    // after this.
    packet.error = TxnErrorNoName;
}
}

TransactorImpl* LobbyService::GetTransactor() const
{
    // Null when the service has no hub.
    return Hub() ? Hub()->GetLobbyTransactor() : nullptr;
}

const CommandEntry* LobbyService::LookupCommand(const Txn& packet) const
{
    // CodeAt answers -1 for a row that does not exist, which has these same bits as an unsigned
    // number. Such a tag never matches a row.
    if (packet.tag == 0xFFFFFFFFu)
        return nullptr;
    for (const CommandEntry& entry : LobbyServiceCommands)
        if (static_cast<uint32_t>(entry.number) == packet.tag)
            return &entry;
    return nullptr;
}

int32_t LobbyService::CodeAt(int32_t row)
{
    return row >= 0 && row < CodeCount ? LobbyServiceCommands[row].number : -1;
}

const CommandEntry* LobbyService::Commands(int32_t& count) const
{
    count = CodeCount;
    return LobbyServiceCommands;
}

// Has to come before any field or error of the new packet, since it clears the packet and sets the
// error to 0. LookupCommand compares the tag set here with the LobbyCode numbers of the table, so
// ServiceTag has to pack the four letters in the same way.
void LobbyService::Begin(Txn& packet, const char* code) const
{
    packet.Clear();
    packet.error = 0;
    packet.tag = ServiceTag(code);
    packet.requiredStage = LobbyStage;
}

void LobbyService::WriteLocalAddress(Txn& packet, const char* portField, const char* addressField,
                                     int32_t port) const
{
    // A zero address leaves out both fields, so the port is never sent without the address it
    // belongs to.
    if (m_localAddress == 0)
        return;
    packet.SetNumber(portField, port);
    char text[16];
    // The highest byte comes first: 0x01020304 is written as 1, 2, 3 and 4 with dots between them.
    // Each part is masked to at most 255, so the longest text is twelve digits, three dots and a
    // terminator, exactly the 16 bytes of the buffer.
    std::snprintf(text, sizeof text, "%hu.%hu.%hu.%hu", static_cast<unsigned short>((m_localAddress >> 24) & 0xFF),
                  static_cast<unsigned short>((m_localAddress >> 16) & 0xFF),
                  static_cast<unsigned short>((m_localAddress >> 8) & 0xFF),
                  static_cast<unsigned short>(m_localAddress & 0xFF));
    packet.SetString(addressField, text);
}

void LobbyService::BuildConnect(Txn& packet, const char* product, const char* version, const char* platform,
                                const char* locale, const char* sdkVersion) const
{
    Begin(packet, "CONN");
    packet.SetString("PROT", "2");
    LobbyText(packet, "PROD", product);
    LobbyText(packet, "VERS", version);
    // The platform is the one field left out when null or empty; the other texts are sent empty.
    if (platform && platform[0])
        packet.SetString("PLAT", platform);
    LobbyText(packet, "LOCALE", locale);
    LobbyText(packet, "SDKVERSION", sdkVersion);
}

void LobbyService::BuildUser(Txn& packet, const char* clientId, const char* mac, const char* sku,
                             const char* loginKey, const char* name) const
{
    Begin(packet, "USER");
    LobbyText(packet, "CID", clientId);
    LobbyText(packet, "MAC", mac);
    LobbyText(packet, "SKU", sku);
    LobbyText(packet, "LKEY", loginKey);
    LobbyText(packet, "NAME", name);
}

void LobbyService::BuildRoomList(Txn& packet) const
{
    Begin(packet, "RLST");
}

void LobbyService::BuildLobbyList(Txn& packet, const LobbyListFilter& filter) const
{
    Begin(packet, "LLST");
    LobbyFilters(packet, filter);
    LobbyFavourites(packet, filter);
    LobbyFavouriteIds(packet, filter);
}

void LobbyService::BuildGameList(Txn& packet, int32_t lobbyId, int32_t type, const LobbyListFilter& filter,
                                 int32_t gameId, int32_t count) const
{
    Begin(packet, "GLST");
    packet.SetNumber("LID", lobbyId);
    LobbyType(packet, type);
    LobbyFilters(packet, filter);
    LobbyFavourites(packet, filter);
    // Zero or a negative id means that no game is named, and GID is left out.
    if (gameId > 0)
        packet.SetNumber("GID", gameId);
    packet.SetNumber("COUNT", count);
    LobbyFavouriteIds(packet, filter);
}

void LobbyService::BuildGameDataUnsupported(Txn& packet) const
{
    Begin(packet, "GDAT");
    // Set after Begin, which would reset it to 0. The packet keeps its GDAT code but carries no
    // fields.
    packet.error = LobbyErrorUnsupported;
}

void LobbyService::BuildGameDataByUser(Txn& packet, int64_t userId, int32_t type) const
{
    Begin(packet, "GDAT");
    // The three GDAT requests share one code and differ in how they name the game: by a user's id,
    // by a user's name, or by lobby and game id. The 64-bit user id goes out as decimal text.
    packet.SetString("UID", LobbyDecimal(userId).c_str());
    LobbyType(packet, type);
}

void LobbyService::BuildGameDataByName(Txn& packet, const char* userName, int32_t type) const
{
    Begin(packet, "GDAT");
    LobbyText(packet, "USER", userName);
    LobbyType(packet, type);
}

void LobbyService::BuildGameData(Txn& packet, int32_t lobbyId, int32_t gameId) const
{
    Begin(packet, "GDAT");
    LobbyGameAndLobby(packet, lobbyId, gameId);
}

void LobbyService::BuildCreateGame(Txn& packet, const LobbyGameCreation& game, int32_t port) const
{
    Begin(packet, "CGAM");
    packet.SetNumber("LID", game.lobbyId);
    LobbyFlag(packet, "RESERVE-HOST", game.reserveHost);
    LobbyText(packet, "NAME", game.name);
    packet.SetNumber("PORT", port);
    const TitleParameters* parameters = TitleParameters::Get();
    // Without title parameters the value counts as 0. Only 2 and 3 add fields, a port and a name
    // for the gateway or for the LSP; any other value adds neither pair.
    const int32_t dedicated = parameters ? parameters->games.dedicatedServer : 0;
    if (dedicated == 2)
    {
        packet.SetNumber("SG-PORT", game.gatewayPort);
        LobbyText(packet, "SID", game.gatewayId);
    }
    else if (dedicated == 3)
    {
        packet.SetNumber("XLSP-PORT", game.lspPort);
        LobbyText(packet, "XLSP-NAME", game.lspName);
    }
    packet.SetString("HTTYPE", game.dedicatedHost ? "D" : "A");
    LobbyType(packet, game.type);
    packet.SetNumber("QLEN", game.queueLength);
    LobbyFlag(packet, "DISABLE-AUTO-DEQUEUE", game.disableAutoDequeue);
    LobbyFlag(packet, "HXFR", game.hostTransfer);
    WriteLocalAddress(packet, "INT-PORT", "INT-IP", game.internalPort);
    packet.SetNumber("MAX-PLAYERS", game.maxPlayers);
    packet.SetNumber("B-maxObservers", game.maxObservers);
    // A new game is announced with no observers; BuildUpdateGameLimits sends the count later.
    packet.SetNumber("B-numObservers", 0);
    // Only the fact that there is a password is sent, as the number 1. Without one the field is
    // absent, not 0.
    if (game.password)
        packet.SetNumber("PASSWORD", 1);
    // The array is zero-filled and one byte longer than userGroupId, so the copy ends in a zero
    // even when the id uses its full length.
    char group[sizeof game.userGroupId + 1] = {};
    std::memcpy(group, game.userGroupId, sizeof game.userGroupId);
    packet.SetString("UGID", group);
    LobbyText(packet, "SECRET", game.secret);
    LobbyAttributes(packet, game.attributes, "B-U-");
    LobbyText(packet, "B-version", game.version);
    // The timeout is sent only together with ids, as it has no meaning without them in this
    // packet.
    if (game.reservedIds && game.reservedCount > 0)
    {
        std::string ids;
        for (int32_t i = 0; i < game.reservedCount; ++i)
        {
            if (i > 0)
                ids += ';';
            // Each id is followed by its place in the list, counted from 1: the ids 1001 and 1002
            // become "1001-1;1002-2".
            ids += LobbyDecimal(game.reservedIds[i]) + "-" + std::to_string(i + 1);
        }
        packet.SetString("RESERVE-IDS", ids.c_str());
        packet.SetNumber("RESERVE-TIMEOUT", game.reservationTimeout);
    }
    LobbyJoin(packet, game.joinMode);
    LobbyText(packet, "RT", game.returnText);
}

// Shares the UGAM code with BuildUpdateGame, but carries the player and observer numbers where
// that one carries name, attributes and return text.
void LobbyService::BuildUpdateGameLimits(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t joinMode,
                                         int32_t maxPlayers, int32_t maxObservers, int32_t observers) const
{
    Begin(packet, "UGAM");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    LobbyJoin(packet, joinMode);
    packet.SetNumber("MAX-PLAYERS", maxPlayers);
    packet.SetNumber("B-maxObservers", maxObservers);
    packet.SetNumber("B-numObservers", observers);
}

void LobbyService::BuildUpdateGame(Txn& packet, int32_t lobbyId, int32_t gameId, const char* name,
                                   const LobbyAttributeSet* attributes, int32_t joinMode, const char* returnText) const
{
    Begin(packet, "UGAM");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    LobbyText(packet, "NAME", name);
    LobbyAttributes(packet, attributes, "B-U-");
    LobbyJoin(packet, joinMode);
    // Null leaves RT out, while an empty string is sent as an empty field. BuildCreateGame
    // differs: there null is sent as empty text.
    if (returnText)
        packet.SetString("RT", returnText);
}

void LobbyService::BuildUpdateGameDetails(Txn& packet, int32_t lobbyId, int32_t gameId,
                                          const LobbyAttributeSet* attributes) const
{
    Begin(packet, "UGDE");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    LobbyAttributes(packet, attributes, "D-");
}

void LobbyService::BuildUpdatePlayer(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId,
                                     const LobbyAttributeSet* attributes, int32_t hmo) const
{
    Begin(packet, "UPLA");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    packet.SetNumber("PID", playerId);
    packet.SetNumber("HMO", hmo);
    LobbyAttributes(packet, attributes, "P-");
}

void LobbyService::BuildUpdateBracket(Txn& packet, int32_t lobbyId, int32_t gameId, bool start) const
{
    Begin(packet, "UBRA");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    LobbyFlag(packet, "START", start);
}

// The common part of the four EGAM builders. It calls Begin, so it has to run before they add the
// fields that name the game.
void LobbyService::WriteEntry(Txn& packet, const LobbyEntry& entry) const
{
    Begin(packet, "EGAM");
    LobbyAttributes(packet, entry.attributes, "R-U-");
    packet.SetNumber("PORT", entry.port);
    WriteLocalAddress(packet, "R-INT-PORT", "R-INT-IP", entry.internalPort);
    if (entry.groupIds && entry.groupCount != 0)
    {
        // The ids 7 and 9 give "GROUP.[]" = 2, "GROUP.0" = "7" and "GROUP.1" = "9".
        packet.SetNumber("GROUP.[]", entry.groupCount);
        char key[32];
        for (int32_t i = 0; i < entry.groupCount; ++i)
        {
            std::snprintf(key, sizeof key, "GROUP.%i", i);
            packet.SetString(key, LobbyDecimal(entry.groupIds[i]).c_str());
        }
    }
    // An id of 0 stands for no group here, and the field is left out.
    if (entry.groupId != 0)
        packet.SetString("R-GROUPID", LobbyDecimal(entry.groupId).c_str());
    if (entry.portType == 0 || entry.portType == 1)
        packet.SetString("PTYPE", entry.portType == 0 ? "P" : "O");
}

void LobbyService::BuildEnterGameUnsupported(Txn& packet, int32_t type, const LobbyEntry& entry) const
{
    WriteEntry(packet, entry);
    // Has to follow WriteEntry, because the Begin inside it sets the error back to 0.
    packet.error = LobbyErrorUnsupported;
    LobbyType(packet, type);
}

void LobbyService::BuildEnterGameByUser(Txn& packet, int64_t userId, int32_t type, const LobbyEntry& entry) const
{
    WriteEntry(packet, entry);
    // The same id goes into both UID and R-UID, so it is converted once and kept in a named string
    // while both calls use its characters.
    const std::string id = LobbyDecimal(userId);
    packet.SetString("UID", id.c_str());
    packet.SetString("R-UID", id.c_str());
    LobbyType(packet, type);
}

void LobbyService::BuildEnterGameByName(Txn& packet, const char* userName, int32_t type,
                                        const LobbyEntry& entry) const
{
    WriteEntry(packet, entry);
    LobbyText(packet, "USER", userName);
    LobbyText(packet, "R-USER", userName);
    LobbyType(packet, type);
}

void LobbyService::BuildEnterGame(Txn& packet, int32_t lobbyId, int32_t gameId, const LobbyEntry& entry) const
{
    WriteEntry(packet, entry);
    LobbyGameAndLobby(packet, lobbyId, gameId);
}

void LobbyService::BuildEnterCancel(Txn& packet, int32_t lobbyId, int32_t gameId) const
{
    Begin(packet, "ECNL");
    LobbyGameAndLobby(packet, lobbyId, gameId);
}

void LobbyService::BuildEnterResponse(Txn& packet, int32_t lobbyId, int32_t gameId, bool allowed, int32_t playerId,
                                      int32_t reason) const
{
    Begin(packet, "EGRS");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    LobbyFlag(packet, "ALLOWED", allowed);
    packet.SetNumber("PID", playerId);
    // A reason accompanies only a refusal; when entry is allowed the field is absent and the
    // argument is ignored.
    if (!allowed)
        packet.SetNumber("REASON", reason);
}

void LobbyService::BuildPlayerEntered(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId,
                                      const LobbyPair* pairs, int32_t count) const
{
    Begin(packet, "PENT");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    packet.SetNumber("PID", playerId);
    // The null test sits in the loop condition, so a missing array gives a packet with the ids and
    // no player fields.
    for (int32_t i = 0; pairs && i < count; ++i)
    {
        char name[LobbyPlayerFieldSize];
        // snprintf returns the length the whole name would need, which shows whether it was cut.
        // With "P-" and the terminator counted, a key of 61 characters just fits in 64 bytes, and
        // one of 62 refuses the packet. Values are not measured here.
        const int written = std::snprintf(name, sizeof name, "P-%s", pairs[i].key ? pairs[i].key : "");
        if (written < 0 || static_cast<size_t>(written) >= sizeof name)
            return LobbyRefuse(packet);
        LobbyText(packet, name, pairs[i].value);
    }
}

void LobbyService::BuildPlayerLeft(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId) const
{
    Begin(packet, "PLVT");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    packet.SetNumber("PID", playerId);
}

void LobbyService::BuildRemoveGameByType(Txn& packet, int32_t type) const
{
    Begin(packet, "RGAM");
    // An out-of-range type leaves a packet with nothing but its code.
    LobbyType(packet, type);
}

void LobbyService::BuildRemoveGame(Txn& packet, int32_t lobbyId, int32_t gameId) const
{
    Begin(packet, "RGAM");
    LobbyGameAndLobby(packet, lobbyId, gameId);
}

void LobbyService::BuildPing(Txn& packet) const
{
    Begin(packet, "PING");
}

void LobbyService::BuildAbuseReport(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId, int32_t type,
                                    const char* reason) const
{
    static const char* const kinds[] = {"Language", "Harassment", "Cheating", "Illegal", "General", "Other"};
    Begin(packet, "ABUS");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    if (playerId != 0)
        packet.SetNumber("PID", playerId);
    // Types count from 1 and the array from 0, so type 3 takes kinds[2], "Cheating". This TYPE
    // field holds words, unlike the single letters of LobbyType.
    if (type >= 1 && type <= 6)
        packet.SetString("TYPE", kinds[type - 1]);
    if (reason && reason[0])
        packet.SetString("REASON", reason);
}

void LobbyService::BuildReservation(Txn& packet, int32_t lobbyId, int32_t gameId, const int64_t* userIds,
                                    int32_t count, int32_t action, int32_t timeout) const
{
    static const char* const actions[] = {"RAL", "REL", "HLD"};
    Begin(packet, "RESV");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    std::string ids;
    for (int32_t i = 0; userIds && i < count; ++i)
    {
        // The separator belongs to the next id and is counted before anything is added, so no id
        // is ever cut in two. With ten-digit ids the first takes 10 characters and later ones 11:
        // 23 ids make 252, and the next would reach 263 and ends the loop. The ids sent are thus
        // the first ones of the array, in order.
        const std::string next = (ids.empty() ? "" : ";") + LobbyDecimal(userIds[i]);
        if (ids.size() + next.size() >= LobbyReservationTextSize)
            break;
        ids += next;
    }
    // Written even when no id was taken, then as empty text.
    packet.SetString("UIDS", ids.c_str());
    packet.SetNumber("TIMO", timeout);
    if (action >= 0 && action <= 2)
        packet.SetString("ACTION", actions[action]);
}

void LobbyService::BuildPlayerCount(Txn& packet, int32_t lobbyId) const
{
    Begin(packet, "PCNT");
    packet.SetNumber("LID", lobbyId);
}

void LobbyService::BuildHostList(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t hostPlayerId) const
{
    Begin(packet, "HLST");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    packet.SetNumber("HPID", hostPlayerId);
}

void LobbyService::BuildHostAcknowledge(Txn& packet, int32_t lobbyId, int32_t gameId) const
{
    Begin(packet, "HACK");
    LobbyGameAndLobby(packet, lobbyId, gameId);
}

void LobbyService::BuildHostTransfer(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId, bool keep) const
{
    Begin(packet, "HXFR");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    packet.SetNumber("PID", playerId);
    LobbyFlag(packet, "HKEEP", keep);
}

void LobbyService::BuildHostTransferStart(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t internalPort,
                                          int32_t port) const
{
    Begin(packet, "HTRS");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    packet.SetNumber("PORT", port);
    // Uses the same field names as BuildCreateGame, and like there both are missing while no local
    // address is set.
    WriteLocalAddress(packet, "INT-PORT", "INT-IP", internalPort);
}

void LobbyService::BuildQueueKick(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId,
                                  int32_t reason) const
{
    Begin(packet, "QKCK");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    packet.SetNumber("PID", playerId);
    packet.SetNumber("REASON", reason);
}

void LobbyService::BuildDequeueEnterGame(Txn& packet, int32_t lobbyId, int32_t gameId, int32_t playerId) const
{
    Begin(packet, "DQEG");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    packet.SetNumber("PID", playerId);
}

void LobbyService::BuildUpdateQueue(Txn& packet, int32_t lobbyId, int32_t gameId, const int32_t* entries,
                                    int32_t count) const
{
    Begin(packet, "UQUE");
    LobbyGameAndLobby(packet, lobbyId, gameId);
    // An empty queue is not an error: the packet goes out with lobby and game id but without
    // QUEUE.
    if (!entries || count <= 0)
        return;
    std::string queue;
    for (int32_t i = 0; i < count; ++i)
        queue += (i == 0 ? "" : ",") + std::to_string(entries[i]);
    // Measured after joining, so commas count and the longest text allowed has 511 characters.
    // Where BuildReservation drops the ids that do not fit, this refuses the whole packet, so a
    // shortened queue is never written.
    if (queue.size() >= LobbyQueueTextSize)
        return LobbyRefuse(packet);
    packet.SetString("QUEUE", queue.c_str());
}
}
