#pragma once
// The game summary service ("gsum"): the requests of the server's game report store (a report
// session, a finished game with its teams, players, events, data blocks, statistics and
// achievements, and past games read back) and the reader of the server's "GameSummaryUpdateState"
// notices. Builders fill the record given first; nothing is sent here.

#include "online/sdk/framework/RankingService.h"
#include "online/sdk/framework/Service.h"

#include <cstdint>

namespace Vosk
{
class Txn;

struct GameAttribute
{
    const char* key = nullptr;
    const char* value = nullptr;
};

struct GameAttributeList
{
    int32_t count = 0;
    const GameAttribute* pairs = nullptr;
};

struct GameSummary
{
    bool ranked = false;
    bool clan = false;
    int32_t secondsPerRound = 0;
    int32_t gameDuration = 0;
    char venueId[64] = {};
    const char* gameMode = nullptr;
};

struct GameTeam
{
    char teamId[64] = {};
    int32_t players = 0;
    int32_t score = 0;
    int32_t position = 0;
};

struct GamePlayer
{
    int64_t userId = 0;
    int64_t clanId = 0;
    bool host = false;
    bool invite = false;
    bool playNow = false;
    int32_t position = 0;
    uint32_t finishTime = 0;
    int32_t startTime = 0;
    int32_t score = 0;
    char teamId[64] = {};
    const char* outcome = nullptr;
};

struct GameEvent
{
    int64_t userId = 0;
    char eventType[64] = {};
    int32_t eventTime = 0;
};

struct GameDataBlock
{
    char key[32] = {};
    const void* content = nullptr;
    int32_t size = 0;
};

struct GameHistoryPlayer
{
    int64_t userId = 0;
    int64_t clubId = 0;
};

struct GameHistoryTeam
{
    const char* teamId = nullptr;
    int64_t clubId = 0;
};

struct GameSessionNotice
{
    char gameId[64] = {};
    int32_t state = -2;
    char sessionId[64] = {};
};

class GameSummaryService final : public Service
{
public:
    static constexpr const char* Tag = "gsum";
    static constexpr int32_t HistoryChunkSize = 20;

    explicit GameSummaryService(ServiceHubImpl* hub) : Service(hub) {}

    static void BuildGetSessionId(Txn& record, int32_t reporters);
    static void BuildStartReport(Txn& record, const char* sessionId, int32_t type);
    // "rounds" is always 1.
    static void BuildAddGameSummary(Txn& record, const char* sessionId, const GameSummary& summary,
                                    const GameAttributeList* attributes);
    static void BuildAddTeamInfo(Txn& record, const char* sessionId, const GameTeam& team,
                                 const GameAttributeList* attributes);
    // The finish time goes first among the attributes; "disconnectPoint" is always 0.
    static void BuildAddPlayerInfo(Txn& record, const char* sessionId, const GamePlayer& player,
                                   const GameAttributeList* attributes);
    static void BuildAddStats(Txn& record, const char* sessionId, const StatsOwner& owner, const StatUpdate* stats,
                              int32_t count);
    // `attributes` runs parallel to `events` and may be null.
    static void BuildAddGameEvents(Txn& record, const char* sessionId, const GameEvent* events,
                                   const GameAttributeList* attributes, int32_t count);
    // Without blocks only the command is written.
    static void BuildAddGameData(Txn& record, const char* sessionId, const GameDataBlock* blocks, int32_t count);
    static void BuildEndReport(Txn& record, const char* sessionId);
    // Choices 0 "no", 1 "yes", 2 "any".
    static void BuildGetGameHistory(Txn& record, int32_t maxGames, int32_t ranked, int32_t clan, const char* venueId,
                                    const char* gameMode, const GameHistoryPlayer* players, int32_t playerCount,
                                    const GameHistoryTeam* teams, int32_t teamCount,
                                    const GameAttributeList* attributes);
    static void BuildGetGameSummary(Txn& record, const char* gameId);
    static void BuildGetPlayerInfo(Txn& record, const char* gameId, int64_t userId, bool includeStats);
    static void BuildGetTeamInfo(Txn& record, const char* gameId, const char* teamId);
    static void BuildGetGameEvents(Txn& record, const char* gameId, int32_t chunkSize);
    static void BuildGetGameData(Txn& record, const char* gameId, const char* key);
    static void BuildAddAchievements(Txn& record, const char* sessionId, const StatsOwner& owner,
                                     const char* const* names, int32_t count);

    // "<InvalidGameId>", -2 and an empty session id for what the notice leaves out.
    static void ReadSessionNotice(const Txn& notice, GameSessionNotice& out);

protected:
    const CommandEntry* Commands(int32_t& count) const override;
};
}
