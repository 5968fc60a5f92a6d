#pragma once
// The ranking service ("rank"): the requests of the server's statistics store (updating a user's
// named statistics, reading them back for one or several owners, ranked views) and the reader of
// the statistics its replies carry. Builders fill the record given first; nothing is sent here.

#include "online/sdk/framework/AchievementService.h"
#include "online/sdk/framework/Service.h"

#include <cstdint>

namespace Vosk
{
class Txn;

// Whose statistics a request is about: the owner record the achievement requests use.
using StatsOwner = AchievementOwner;

struct StatUpdate
{
    int32_t updateType = 0;
    // Bits 0 to 6, each a period the value counts for.
    int32_t periodTypes = 0;
    const char* key = nullptr;
    float value = 0.0f;
    const char* text = nullptr;
};

struct StatUserUpdate
{
    // 0: the sending user, whose id the server knows.
    int64_t userId = 0;
    int32_t ownerType = 0;
    int32_t count = 0;
    const StatUpdate* stats = nullptr;
};

struct RankedKey
{
    char key[64] = {};
    int32_t rankOrder = 0;
};

struct StatRecord
{
    char key[64] = {};
    double value = 0.0;
    char text[256] = {};
};

// The period index the server expects for one period bit: 2 → 1, 4 → 2 ... 64 → 6, else 0.
int32_t StatsPeriodIndex(int32_t periodType);
// The set bits 0 to 6 as a comma list ("0,6"); the text is cut to the buffer.
void StatsPeriodList(int32_t periodTypes, char* out, int32_t size);
// The statistics under the prefix ("u.0." for a user, "" in a game report): the count, then
// each statistic's update type, key, value with four decimals, text and periods.
void WriteStatUpdates(Txn& record, const char* prefix, const StatUpdate* stats, int32_t count);

class RankingService final : public Service
{
public:
    static constexpr const char* Tag = "rank";

    explicit RankingService(ServiceHubImpl* hub) : Service(hub) {}

    static void BuildUpdateStats(Txn& record, const StatUserUpdate* users, int32_t count);
    // The owner block only when an owner is given.
    static void BuildGetStats(Txn& record, const StatsOwner* owner, const char* const* keys, int32_t keyCount,
                              int32_t periodType, int32_t pastPeriods);
    // Without an owner array only the count is sent.
    static void BuildGetStatsForOwners(Txn& record, const StatsOwner* owners, int32_t ownerCount,
                                       const char* const* keys, int32_t keyCount, int32_t periodType);
    static void BuildGetRankedStats(Txn& record, const StatsOwner* owner, const RankedKey* keys, int32_t keyCount,
                                    int32_t periodType, int32_t pastPeriods);
    static void BuildGetRankedStats(Txn& record, const StatsOwner* owner, const char* const* keys, int32_t keyCount,
                                    int32_t periodType, int32_t pastPeriods);
    static void BuildGetRankedStatsForOwners(Txn& record, const StatsOwner* owners, int32_t ownerCount,
                                             const RankedKey* keys, int32_t keyCount, int32_t periodType);
    static void BuildGetRankedStatsForOwners(Txn& record, const StatsOwner* owners, int32_t ownerCount,
                                             const char* const* keys, int32_t keyCount, int32_t periodType);
    static void BuildGetTopN(Txn& record, const char* key, int32_t ownerType, int32_t minRank, int32_t maxRank,
                             int32_t periodType, int32_t pastPeriods, int32_t rankOrder);
    static void BuildGetTopNAndStats(Txn& record, const char* key, int32_t ownerType, int32_t minRank,
                                     int32_t maxRank, int32_t periodType, int32_t pastPeriods,
                                     const char* const* keys, int32_t keyCount, int32_t rankOrder);
    static void BuildGetTopNAndMe(Txn& record, const char* key, int32_t minRank, int32_t maxRank, int32_t periodType,
                                  int32_t pastPeriods, int32_t rankOrder);
    static void BuildGetDateRange(Txn& record, const char* key, int32_t periodType);

protected:
    const CommandEntry* Commands(int32_t& count) const override;
};

// The "stats" list of a reply.
class StatisticsReader
{
public:
    explicit StatisticsReader(const Txn& reply);
    int32_t Count() const { return m_count; }
    // False when the index is not below the count or the entry has no key; the output is
    // cleared first.
    bool Entry(int32_t index, StatRecord& out) const;
    bool Next(StatRecord& out) { return Entry(m_position++, out); }

private:
    const Txn& m_reply;
    int32_t m_count = 0;
    int32_t m_position = 0;
};
}
