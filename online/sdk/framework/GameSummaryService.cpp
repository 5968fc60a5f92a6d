/*
 * Turns reports on finished games, and queries about past ones, into named fields of a Txn record,
 * and reads a state notice back into a plain struct. The builders are static and keep nothing
 * between calls: each opens its record through GameSummaryBegin, then adds fields through small
 * helpers that settle null text, unterminated arrays and attribute lists in one way. Lists written
 * here share a layout, a count under "<list>.[]" and then entries numbered from 0. The parts of a
 * report are tied together only by the sessionId passed to each builder, so the caller keeps that
 * id and the order of calls.
 */
#include "online/sdk/framework/GameSummaryService.h"

#include "online/sdk/framework/Txn.h"
#include "online/sdk/kit/KitBase.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Vosk
{
namespace
{
// All rows but the last carry a name that a builder passes to GameSummaryBegin, so a renamed
// command has to change in both places. The last row names the notice that ReadSessionNotice takes
// apart.
constexpr CommandEntry GameSummaryServiceCommands[] = {
    {"gsum", "GetSessionId", 0},   {"gsum", "StartReport", 0},    {"gsum", "AddGameSummary", 0},
    {"gsum", "AddTeamInfo", 0},    {"gsum", "AddPlayerInfo", 0},  {"gsum", "AddGameEvents", 0},
    {"gsum", "AddGameData", 0},    {"gsum", "AddStats", 0},       {"gsum", "AddAchievements", 0},
    {"gsum", "EndReport", 0},      {"gsum", "GetGameHistory", 0}, {"gsum", "GetGameSummary", 0},
    {"gsum", "GetPlayerInfo", 0},  {"gsum", "GetTeamInfo", 0},    {"gsum", "GetGameData", 0},
    {"gsum", "GetGameEvents", 0},  {"gsum", "GameSummaryUpdateState", 0},
};

// Each builder calls this before its first field, which puts its command under the same tag as the
// rows above.
void GameSummaryBegin(Txn& record, const char* command)
{
    Service::BeginRequest(record, GameSummaryService::Tag, command);
}

// Null text becomes an empty string, so the field is still written.
void GameSummaryText(Txn& record, const char* name, const char* text)
{
    record.SetString(name, text ? text : "");
}

// A fixed text field that may fill its array without a terminating zero.
void GameSummaryFixed(Txn& record, const char* name, const char (&text)[64])
{
    // One byte longer than the field: 64 characters with no zero among them still leave room for a
    // terminator in the 65. The parameter is a reference to an array because sizeof on a plain
    // pointer would give the pointer's size.
    char copy[sizeof text + 1];
    KitCopyPart(copy, sizeof copy, text, static_cast<int32_t>(sizeof text));
    record.SetString(name, copy);
}

// The extra pairs first, then the caller's, all counted under "<list>.[]".
void GameSummaryAttributes(Txn& record, const char* list, const GameAttribute* extra, int32_t extraCount,
                           const GameAttributeList* attributes)
{
    // The caller's part counts as 0 when the list or its pairs are null or the count is not
    // positive, so the loop then never touches attributes. With one extra pair and two of the
    // caller's, the count is 3: k = 0 takes extra[0], k = 1 and 2 take pairs[0] and pairs[1].
    const int32_t own = attributes && attributes->pairs && attributes->count > 0 ? attributes->count : 0;
    // This must be a separate buffer, because list may point into the caller's own key buffer, as
    // it does for events. There "events.3.attributes" grows into keys such as
    // "events.3.attributes.0.value".
    char key[96];
    std::snprintf(key, sizeof key, "%s.[]", list);
    record.SetNumber(key, extraCount + own);
    for (int32_t k = 0; k < extraCount + own; ++k)
    {
        const GameAttribute& pair = k < extraCount ? extra[k] : attributes->pairs[k - extraCount];
        std::snprintf(key, sizeof key, "%s.%d.key", list, k);
        GameSummaryText(record, key, pair.key);
        std::snprintf(key, sizeof key, "%s.%d.value", list, k);
        GameSummaryText(record, key, pair.value);
    }
}

const char* GameSummaryChoice(int32_t choice)
{
    // Any number other than 0 and 1, negative ones included, ends up as "any", so no input fails.
    return choice == 0 ? "no" : choice == 1 ? "yes" : "any";
}

void GameSummaryOwner(Txn& record, const StatsOwner& owner)
{
    record.SetNumber("ownerType", owner.type);
    Service::SetDecimal(record, "ownerId", owner.id);
}
}

void GameSummaryService::BuildGetSessionId(Txn& record, int32_t reporters)
{
    GameSummaryBegin(record, "GetSessionId");
    record.SetNumber("numberOfReporters", reporters);
}

void GameSummaryService::BuildStartReport(Txn& record, const char* sessionId, int32_t type)
{
    GameSummaryBegin(record, "StartReport");
    GameSummaryText(record, "sessionId", sessionId);
    record.SetNumber("type", type);
}

void GameSummaryService::BuildAddGameSummary(Txn& record, const char* sessionId, const GameSummary& summary,
                                             const GameAttributeList* attributes)
{
    GameSummaryBegin(record, "AddGameSummary");
    GameSummaryText(record, "sessionId", sessionId);
    // Flags travel as the numbers 1 and 0 here, while BuildGetGameHistory sends the fields of the
    // same names as text.
    record.SetNumber("ranked", summary.ranked ? 1 : 0);
    record.SetNumber("clan", summary.clan ? 1 : 0);
    // The store counts every report as one round, whatever the game kept.
    record.SetNumber("rounds", 1);
    record.SetNumber("secondsPerRound", summary.secondsPerRound);
    record.SetNumber("gameDuration", summary.gameDuration);
    // venueId is an array that may lack its zero and gameMode a pointer that may be null, so each
    // needs its own helper.
    GameSummaryFixed(record, "venueId", summary.venueId);
    GameSummaryText(record, "gameMode", summary.gameMode);
    // With no extra pairs the numbering starts at the caller's first one. A null list still writes
    // "attributes.[]" as 0.
    GameSummaryAttributes(record, "attributes", nullptr, 0, attributes);
}

void GameSummaryService::BuildAddTeamInfo(Txn& record, const char* sessionId, const GameTeam& team,
                                          const GameAttributeList* attributes)
{
    GameSummaryBegin(record, "AddTeamInfo");
    GameSummaryText(record, "sessionId", sessionId);
    GameSummaryFixed(record, "teamId", team.teamId);
    record.SetNumber("numPlayers", team.players);
    record.SetNumber("score", team.score);
    record.SetNumber("teamPosition", team.position);
    GameSummaryAttributes(record, "attributes", nullptr, 0, attributes);
}

void GameSummaryService::BuildAddPlayerInfo(Txn& record, const char* sessionId, const GamePlayer& player,
                                            const GameAttributeList* attributes)
{
    GameSummaryBegin(record, "AddPlayerInfo");
    GameSummaryText(record, "sessionId", sessionId);
    Service::SetDecimal(record, "userId", player.userId);
    GameSummaryFixed(record, "teamId", player.teamId);
    Service::SetDecimal(record, "clanId", player.clanId);
    record.SetNumber("host", player.host ? 1 : 0);
    record.SetNumber("playNow", player.playNow ? 1 : 0);
    record.SetNumber("invite", player.invite ? 1 : 0);
    record.SetNumber("playerPosition", player.position);
    record.SetNumber("disconnectPoint", 0);
    record.SetNumber("score", player.score);
    // Subtracting as unsigned wraps instead of overflowing, and the cast restores the sign: 1000 -
    // 400 gives 600, and a start later than the finish, 400 - 1000, gives -600.
    record.SetNumber("timePlayed", static_cast<int32_t>(player.finishTime - static_cast<uint32_t>(player.startTime)));
    GameSummaryText(record, "outcome", player.outcome);
    // Large enough for the ten digits of 4294967295 and the terminator.
    char finish[16];
    std::snprintf(finish, sizeof finish, "%u", player.finishTime);
    // The pair only points at finish, so that buffer has to stay alive until the attributes are
    // written.
    const GameAttribute extra{"finishTime", finish};
    GameSummaryAttributes(record, "attributes", &extra, 1, attributes);
}

void GameSummaryService::BuildAddStats(Txn& record, const char* sessionId, const StatsOwner& owner,
                                       const StatUpdate* stats, int32_t count)
{
    GameSummaryBegin(record, "AddStats");
    GameSummaryText(record, "sessionId", sessionId);
    GameSummaryOwner(record, owner);
    WriteStatUpdates(record, "", stats, count);
}

void GameSummaryService::BuildAddGameEvents(Txn& record, const char* sessionId, const GameEvent* events,
                                            const GameAttributeList* attributes, int32_t count)
{
    GameSummaryBegin(record, "AddGameEvents");
    GameSummaryText(record, "sessionId", sessionId);
    // A missing array or a negative count becomes an empty list, so "events.[]" is written as 0
    // and the loop is skipped.
    if (!events || count < 0)
        count = 0;
    record.SetNumber("events.[]", count);
    char key[64];
    for (int32_t i = 0; i < count; ++i)
    {
        std::snprintf(key, sizeof key, "events.%d.userId", i);
        Service::SetDecimal(record, key, events[i].userId);
        std::snprintf(key, sizeof key, "events.%d.eventType", i);
        GameSummaryFixed(record, key, events[i].eventType);
        std::snprintf(key, sizeof key, "events.%d.eventTime", i);
        record.SetNumber(key, events[i].eventTime);
        std::snprintf(key, sizeof key, "events.%d.attributes", i);
        // Event 3 takes attributes[3], so a non-null array needs at least count entries. An event
        // without attributes still gets its own zero count.
        GameSummaryAttributes(record, key, nullptr, 0, attributes ? &attributes[i] : nullptr);
    }
}

void GameSummaryService::BuildAddGameData(Txn& record, const char* sessionId, const GameDataBlock* blocks,
                                          int32_t count)
{
    GameSummaryBegin(record, "AddGameData");
    // Tested before the session id is written, whereas BuildAddGameEvents keeps its session id and
    // a zero count for an empty list.
    if (!blocks || count <= 0)
        return;
    GameSummaryText(record, "sessionId", sessionId);
    record.SetNumber("data.[]", count);
    char key[48];
    // The block key has 32 characters, and GameSummaryFixed takes only arrays of 64, so the copy
    // is made here with 33 bytes. sizeof does not evaluate blocks, it only reads the type.
    char name[sizeof blocks->key + 1];
    for (int32_t i = 0; i < count; ++i)
    {
        std::snprintf(key, sizeof key, "data.%d.key", i);
        KitCopyPart(name, sizeof name, blocks[i].key, static_cast<int32_t>(sizeof blocks[i].key));
        record.SetString(key, name);
        std::snprintf(key, sizeof key, "data.%d.size", i);
        // This is the length of the raw content, the same number that SetBase64 gets below, not
        // the length of the encoded text.
        record.SetNumber(key, blocks[i].size);
        std::snprintf(key, sizeof key, "data.%d.content", i);
        record.SetBase64(key, blocks[i].content, blocks[i].size);
    }
}

void GameSummaryService::BuildEndReport(Txn& record, const char* sessionId)
{
    GameSummaryBegin(record, "EndReport");
    GameSummaryText(record, "sessionId", sessionId);
}

void GameSummaryService::BuildGetGameHistory(Txn& record, int32_t maxGames, int32_t ranked, int32_t clan,
                                             const char* venueId, const char* gameMode,
                                             const GameHistoryPlayer* players, int32_t playerCount,
                                             const GameHistoryTeam* teams, int32_t teamCount,
                                             const GameAttributeList* attributes)
{
    GameSummaryBegin(record, "GetGameHistory");
    record.SetNumber("maxGames", maxGames);
    record.SetString("ranked", GameSummaryChoice(ranked));
    record.SetString("clan", GameSummaryChoice(clan));
    GameSummaryText(record, "venueId", venueId);
    GameSummaryText(record, "gameMode", gameMode);
    // Players and teams are normalised separately, so a query may name only one kind; the other is
    // sent with a count of 0.
    if (!players || playerCount < 0)
        playerCount = 0;
    if (!teams || teamCount < 0)
        teamCount = 0;
    char key[48];
    record.SetNumber("players.[]", playerCount);
    for (int32_t i = 0; i < playerCount; ++i)
    {
        std::snprintf(key, sizeof key, "players.%d.userId", i);
        Service::SetDecimal(record, key, players[i].userId);
        std::snprintf(key, sizeof key, "players.%d.clubId", i);
        Service::SetDecimal(record, key, players[i].clubId);
    }
    record.SetNumber("teams.[]", teamCount);
    for (int32_t i = 0; i < teamCount; ++i)
    {
        std::snprintf(key, sizeof key, "teams.%d.teamId", i);
        GameSummaryText(record, key, teams[i].teamId);
        std::snprintf(key, sizeof key, "teams.%d.clubId", i);
        Service::SetDecimal(record, key, teams[i].clubId);
    }
    // The chunk size of a history query is the fixed 20, while BuildGetGameEvents takes it from
    // its caller.
    record.SetNumber("chunkSize", HistoryChunkSize);
    GameSummaryAttributes(record, "attributes", nullptr, 0, attributes);
}

void GameSummaryService::BuildGetGameSummary(Txn& record, const char* gameId)
{
    GameSummaryBegin(record, "GetGameSummary");
    GameSummaryText(record, "gameId", gameId);
}

void GameSummaryService::BuildGetPlayerInfo(Txn& record, const char* gameId, int64_t userId, bool includeStats)
{
    GameSummaryBegin(record, "GetPlayerInfo");
    GameSummaryText(record, "gameId", gameId);
    Service::SetDecimal(record, "userId", userId);
    record.SetNumber("includeStats", includeStats ? 1 : 0);
}

void GameSummaryService::BuildGetTeamInfo(Txn& record, const char* gameId, const char* teamId)
{
    GameSummaryBegin(record, "GetTeamInfo");
    GameSummaryText(record, "gameId", gameId);
    GameSummaryText(record, "teamId", teamId);
}

void GameSummaryService::BuildGetGameEvents(Txn& record, const char* gameId, int32_t chunkSize)
{
    GameSummaryBegin(record, "GetGameEvents");
    GameSummaryText(record, "gameId", gameId);
    record.SetNumber("chunkSize", chunkSize);
}

void GameSummaryService::BuildGetGameData(Txn& record, const char* gameId, const char* key)
{
    GameSummaryBegin(record, "GetGameData");
    GameSummaryText(record, "gameId", gameId);
    GameSummaryText(record, "key", key);
}

void GameSummaryService::BuildAddAchievements(Txn& record, const char* sessionId, const StatsOwner& owner,
                                              const char* const* names, int32_t count)
{
    GameSummaryBegin(record, "AddAchievements");
    GameSummaryText(record, "sessionId", sessionId);
    GameSummaryOwner(record, owner);
    if (!names || count < 0)
        count = 0;
    // The count is written before the names, and a null name still fills its slot with empty text,
    // so count and entries agree.
    record.SetNumber("achievements.[]", count);
    char key[32];
    for (int32_t i = 0; i < count; ++i)
    {
        std::snprintf(key, sizeof key, "achievements.%d", i);
        GameSummaryText(record, key, names[i]);
    }
}

void GameSummaryService::ReadSessionNotice(const Txn& notice, GameSessionNotice& out)
{
    // Resetting first keeps values of an earlier notice from surviving in a reused struct.
    out = GameSessionNotice();
    if (!notice.GetString("gameId", out.gameId, sizeof out.gameId))
        KitCopy(out.gameId, "<InvalidGameId>", sizeof out.gameId);
    // The fallback matches the initial value of GameSessionNotice::state; the two have to change
    // together.
    out.state = notice.GetNumber("state", -2);
    // Emptied again after the reset, so the result does not depend on what a failed read leaves in
    // the array.
    if (!notice.GetString("sessionId", out.sessionId, sizeof out.sessionId))
        out.sessionId[0] = 0;
}

const CommandEntry* GameSummaryService::Commands(int32_t& count) const
{
    // Derived from the array, so a new row needs no second edit.
    count = static_cast<int32_t>(sizeof GameSummaryServiceCommands / sizeof GameSummaryServiceCommands[0]);
    return GameSummaryServiceCommands;
}
}
