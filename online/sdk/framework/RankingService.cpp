/*
 * Turns statistics calls into numbered text fields on a record and reads a reply's numbered fields
 * back into structs. Each builder first calls RankingBegin, which wipes the record, then adds the
 * parts its command needs through the shared helpers for owners, keys, periods and rank ranges. A
 * list is written as entries counted from index 0 plus its length under a name ending in ".[]".
 * StatsPeriodIndex serves requests that name a single period, StatsPeriodList updates that count
 * for several. Builders keep no state between calls; StatisticsReader holds a reference to the
 * reply it walks.
 */
#include "online/sdk/framework/RankingService.h"

#include "online/sdk/framework/Txn.h"
#include "online/sdk/kit/KitBase.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vosk
{
namespace
{
// The rows LookupCommand searches by way of Commands. A record whose "TXN" text has no row here is
// not recognised, so a new command needs a row as well as a builder.
constexpr CommandEntry RankingServiceCommands[] = {
    {"rank", "UpdateStats", 0},     {"rank", "GetStats", 0},      {"rank", "GetStatsForOwners", 0},
    {"rank", "GetRankedStats", 0},  {"rank", "GetRankedStatsForOwners", 0},
    {"rank", "GetTopN", 0},         {"rank", "GetTopNAndMe", 0},  {"rank", "GetTopNAndStats", 0},
    {"rank", "GetDateRange", 0},    {"rank", "TransactionException", 0},
};

void RankingBegin(Txn& record, const char* command)
{
    Service::BeginRequest(record, RankingService::Tag, command);
}

// A null owner leaves both fields out, which differs from an owner with id 0: that one is sent as
// "0".
void RankingOwnerBlock(Txn& record, const StatsOwner* owner)
{
    if (!owner)
        return;
    Service::SetDecimal(record, "owner", owner->id);
    record.SetNumber("ownerType", owner->type);
}

// One owner with id 77 and type 1 becomes "owners.[]" 1, "owners.0.ownerId" "77" and
// "owners.0.ownerType" 1.
void RankingOwnerList(Txn& record, const StatsOwner* owners, int32_t count)
{
    record.SetNumber("owners.[]", count);
    char key[48];
    for (int32_t i = 0; owners && i < count; ++i)
    {
        std::snprintf(key, sizeof key, "owners.%d.ownerId", i);
        Service::SetDecimal(record, key, owners[i].id);
        std::snprintf(key, sizeof key, "owners.%d.ownerType", i);
        record.SetNumber(key, owners[i].type);
    }
}

void RankingKeyList(Txn& record, const char* const* keys, int32_t count)
{
    char key[32];
    for (int32_t i = 0; keys && i < count; ++i)
    {
        std::snprintf(key, sizeof key, "keys.%d", i);
        // A null key is sent as empty text rather than skipped, so the indices stay without gaps
        // and agree with the count.
        record.SetString(key, keys[i] ? keys[i] : "");
    }
    record.SetNumber("keys.[]", count);
}

// Writes two parallel lists: "keys.3" and "rankOrders.3" describe the same statistic, so both
// share the index and the count.
void RankingRankedKeyList(Txn& record, const RankedKey* keys, int32_t count)
{
    char key[32];
    // One byte larger than the key field, so a key that fills all 64 characters without a
    // terminator still leaves room for one. The sizeof is not evaluated, so null keys do no harm
    // here.
    char text[sizeof keys->key + 1];
    for (int32_t i = 0; keys && i < count; ++i)
    {
        std::snprintf(key, sizeof key, "keys.%d", i);
        KitCopyPart(text, sizeof text, keys[i].key, static_cast<int32_t>(sizeof keys[i].key));
        record.SetString(key, text);
        std::snprintf(key, sizeof key, "rankOrders.%d", i);
        record.SetNumber(key, keys[i].rankOrder);
    }
    record.SetNumber("keys.[]", count);
    record.SetNumber("rankOrders.[]", count);
}

// pastPeriods is a pointer so that absent and 0 stay distinct: null leaves "periodPast" out, a
// pointer to 0 sends 0.
void RankingPeriod(Txn& record, int32_t periodType, const int32_t* pastPeriods)
{
    record.SetNumber("periodId", StatsPeriodIndex(periodType));
    if (pastPeriods)
        record.SetNumber("periodPast", *pastPeriods);
}

// The fields shared by the three top-N commands; the caller adds its extra ones afterwards. The
// rank bounds go out unchecked, in the caller's order.
void RankingTopN(Txn& record, const char* key, int32_t ownerType, int32_t minRank, int32_t maxRank,
                 int32_t periodType, int32_t pastPeriods, int32_t rankOrder)
{
    record.SetString("key", key ? key : "");
    record.SetNumber("ownerType", ownerType);
    record.SetNumber("minRank", minRank);
    record.SetNumber("maxRank", maxRank);
    RankingPeriod(record, periodType, &pastPeriods);
    record.SetNumber("rankOrder", rankOrder);
}
}

// Expects exactly one bit. Bit value 1 gives 0, and so does a combination such as 6 (2 and 4),
// because it matches no case.
int32_t StatsPeriodIndex(int32_t periodType)
{
    switch (periodType)
    {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 16:
        return 4;
    case 32:
        return 5;
    case 64:
        return 6;
    default:
        return 0;
    }
}

// Bits above 6 are ignored, and a mask without any of the bits 0 to 6 gives empty text. A null or
// zero-sized buffer is left untouched.
void StatsPeriodList(int32_t periodTypes, char* out, int32_t size)
{
    if (!out || size <= 0)
        return;
    // Must be emptied before the loop: the items are appended to it, and its first character
    // decides whether a comma is due. For 65 (1 + 64), bit 0 adds "0" and bit 6 then adds ",6".
    out[0] = 0;
    for (int32_t bit = 0; bit <= 6; ++bit)
        if (periodTypes & (1 << bit))
        {
            char item[8];
            std::snprintf(item, sizeof item, out[0] ? ",%d" : "%d", bit);
            KitAppend(out, item, size);
        }
}

// The letter "s" is joined straight to the prefix, so the prefix has to bring its own trailing
// dot: "u.0." gives "u.0.s.[]" and "u.0.s.0.k", while an empty one gives "s.[]" and "s.0.k".
void WriteStatUpdates(Txn& record, const char* prefix, const StatUpdate* stats, int32_t count)
{
    if (!prefix)
        prefix = "";
    // A null array or a negative count becomes an empty list; its count of 0 is still written.
    if (!stats || count < 0)
        count = 0;
    char key[64];
    std::snprintf(key, sizeof key, "%ss.[]", prefix);
    record.SetNumber(key, count);
    for (int32_t j = 0; j < count; ++j)
    {
        const StatUpdate& stat = stats[j];
        std::snprintf(key, sizeof key, "%ss.%d.ut", prefix, j);
        record.SetNumber(key, stat.updateType);
        std::snprintf(key, sizeof key, "%ss.%d.k", prefix, j);
        record.SetString(key, stat.key ? stat.key : "");
        char value[64];
        // The value travels as text, 12.5 as "12.5000". The largest float has 39 digits before the
        // point, so with sign and decimals it fits the 64 bytes.
        std::snprintf(value, sizeof value, "%.4f", static_cast<double>(stat.value));
        std::snprintf(key, sizeof key, "%ss.%d.v", prefix, j);
        record.SetString(key, value);
        std::snprintf(key, sizeof key, "%ss.%d.t", prefix, j);
        record.SetString(key, stat.text ? stat.text : "");
        // The longest list, "0,1,2,3,4,5,6", takes 13 characters and a terminator, so it is never
        // cut here.
        char periods[16];
        StatsPeriodList(stat.periodTypes, periods, sizeof periods);
        std::snprintf(key, sizeof key, "%ss.%d.pt", prefix, j);
        record.SetString(key, periods);
    }
}

// Nests two lists: users under "u", and each user's statistics under "u.<index>.s" by way of
// WriteStatUpdates.
void RankingService::BuildUpdateStats(Txn& record, const StatUserUpdate* users, int32_t count)
{
    RankingBegin(record, "UpdateStats");
    if (!users || count < 0)
        count = 0;
    char key[32];
    char prefix[24];
    for (int32_t i = 0; i < count; ++i)
    {
        // For id 0 the owner type is left out together with the id, so ownerType has no effect on
        // such an entry.
        if (users[i].userId != 0)
        {
            std::snprintf(key, sizeof key, "u.%d.o", i);
            Service::SetDecimal(record, key, users[i].userId);
            std::snprintf(key, sizeof key, "u.%d.ot", i);
            record.SetNumber(key, users[i].ownerType);
        }
        std::snprintf(prefix, sizeof prefix, "u.%d.", i);
        WriteStatUpdates(record, prefix, users[i].stats, users[i].count);
    }
    record.SetNumber("u.[]", count);
}

void RankingService::BuildGetStats(Txn& record, const StatsOwner* owner, const char* const* keys, int32_t keyCount,
                                   int32_t periodType, int32_t pastPeriods)
{
    RankingBegin(record, "GetStats");
    RankingOwnerBlock(record, owner);
    RankingPeriod(record, periodType, &pastPeriods);
    RankingKeyList(record, keys, keyCount);
}

void RankingService::BuildGetStatsForOwners(Txn& record, const StatsOwner* owners, int32_t ownerCount,
                                            const char* const* keys, int32_t keyCount, int32_t periodType)
{
    RankingBegin(record, "GetStatsForOwners");
    RankingOwnerList(record, owners, ownerCount);
    RankingPeriod(record, periodType, nullptr);
    RankingKeyList(record, keys, keyCount);
}

void RankingService::BuildGetRankedStats(Txn& record, const StatsOwner* owner, const RankedKey* keys,
                                         int32_t keyCount, int32_t periodType, int32_t pastPeriods)
{
    RankingBegin(record, "GetRankedStats");
    RankingOwnerBlock(record, owner);
    RankingPeriod(record, periodType, &pastPeriods);
    RankingRankedKeyList(record, keys, keyCount);
}

// Sends the same command as the overload with RankedKey, but without any "rankOrders" fields.
void RankingService::BuildGetRankedStats(Txn& record, const StatsOwner* owner, const char* const* keys,
                                         int32_t keyCount, int32_t periodType, int32_t pastPeriods)
{
    RankingBegin(record, "GetRankedStats");
    RankingOwnerBlock(record, owner);
    RankingPeriod(record, periodType, &pastPeriods);
    RankingKeyList(record, keys, keyCount);
}

void RankingService::BuildGetRankedStatsForOwners(Txn& record, const StatsOwner* owners, int32_t ownerCount,
                                                  const RankedKey* keys, int32_t keyCount, int32_t periodType)
{
    RankingBegin(record, "GetRankedStatsForOwners");
    RankingOwnerList(record, owners, ownerCount);
    RankingPeriod(record, periodType, nullptr);
    RankingRankedKeyList(record, keys, keyCount);
}

// As with the single-owner pair, plain keys send no "rankOrders" list. The period goes without
// "periodPast" in both forms.
void RankingService::BuildGetRankedStatsForOwners(Txn& record, const StatsOwner* owners, int32_t ownerCount,
                                                  const char* const* keys, int32_t keyCount, int32_t periodType)
{
    RankingBegin(record, "GetRankedStatsForOwners");
    RankingOwnerList(record, owners, ownerCount);
    RankingPeriod(record, periodType, nullptr);
    RankingKeyList(record, keys, keyCount);
}

void RankingService::BuildGetTopN(Txn& record, const char* key, int32_t ownerType, int32_t minRank, int32_t maxRank,
                                  int32_t periodType, int32_t pastPeriods, int32_t rankOrder)
{
    RankingBegin(record, "GetTopN");
    RankingTopN(record, key, ownerType, minRank, maxRank, periodType, pastPeriods, rankOrder);
}

void RankingService::BuildGetTopNAndStats(Txn& record, const char* key, int32_t ownerType, int32_t minRank,
                                          int32_t maxRank, int32_t periodType, int32_t pastPeriods,
                                          const char* const* keys, int32_t keyCount, int32_t rankOrder)
{
    RankingBegin(record, "GetTopNAndStats");
    RankingTopN(record, key, ownerType, minRank, maxRank, periodType, pastPeriods, rankOrder);
    RankingKeyList(record, keys, keyCount);
}

void RankingService::BuildGetTopNAndMe(Txn& record, const char* key, int32_t minRank, int32_t maxRank,
                                       int32_t periodType, int32_t pastPeriods, int32_t rankOrder)
{
    RankingBegin(record, "GetTopNAndMe");
    // The owner type is fixed at 1 here, where the other two top-N builders take it from the
    // caller.
    RankingTopN(record, key, 1, minRank, maxRank, periodType, pastPeriods, rankOrder);
    record.SetNumber("includeUser", 1);
}

void RankingService::BuildGetDateRange(Txn& record, const char* key, int32_t periodType)
{
    RankingBegin(record, "GetDateRange");
    record.SetString("key", key ? key : "");
    RankingPeriod(record, periodType, nullptr);
}

const CommandEntry* RankingService::Commands(int32_t& count) const
{
    // The count follows from the array's size, so adding a row needs no second change.
    count = static_cast<int32_t>(sizeof RankingServiceCommands / sizeof RankingServiceCommands[0]);
    return RankingServiceCommands;
}

// The count is read once, here. Only a reference to the reply is kept, so the reply must outlive
// the reader.
StatisticsReader::StatisticsReader(const Txn& reply) : m_reply(reply), m_count(reply.GetListCount("stats"))
{
}

// Next advances its position whatever this returns, so a loop that ends on the first false also
// ends at an entry without a key, not just at the end of the list.
bool StatisticsReader::Entry(int32_t index, StatRecord& out) const
{
    out = StatRecord();
    if (index < 0 || index >= m_count)
        return false;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "stats.%d.", index);
    char key[48];
    std::snprintf(key, sizeof key, "%skey", prefix);
    if (!m_reply.GetString(key, out.key, sizeof out.key))
    {
        out.key[0] = 0;
        return false;
    }
    // Value and text are optional: without them the entry still counts, with 0.0 and empty text. A
    // value that does not start with a number also reads as 0, as strtod defines it.
    std::snprintf(key, sizeof key, "%svalue", prefix);
    char value[64];
    if (m_reply.GetString(key, value, sizeof value))
        out.value = std::strtod(value, nullptr);
    std::snprintf(key, sizeof key, "%stext", prefix);
    if (!m_reply.GetString(key, out.text, sizeof out.text))
        out.text[0] = 0;
    return true;
}
}
