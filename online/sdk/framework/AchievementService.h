#pragma once
// The achievement service ("achi"): the requests of the server's achievement store (definitions,
// group definitions, the awards owners hold, award histories, awarding and removing, synchronising
// and evaluating) and the readers of its replies. Builders fill the record given first; nothing is
// sent here. The achievement manager keeps the local state and sends what is built through the
// login transactor. Readers copy every text bounded and never read a reply that carries an error.

#include "online/sdk/framework/Service.h"
#include "online/sdk/framework/VoskDate.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vosk
{
// Whose achievements a request is about; type 1 is a user.
struct AchievementOwner
{
    int64_t id = 0;
    int32_t type = 0;
    int32_t extra = 0;
};
static_assert(sizeof(AchievementOwner) == 16);

struct AchievementSource
{
    char type[32] = {};
    int64_t id = 0;
};
static_assert(sizeof(AchievementSource) == 40);

struct AchievementDateRange
{
    VoskDateTime start;
    VoskDateTime end;
};

using AchievementAttributes = std::vector<std::pair<std::string, std::string>>;

struct AchievementDefinition
{
    char groupName[32] = {};
    int32_t position = -1;
    char name[32] = {};
    AchievementAttributes attributes;
};

struct AchievementGroupDefinition
{
    char name[32] = {};
    AchievementAttributes attributes;
};

struct OwnedAchievement
{
    int64_t ownerId = -1;
    bool ownerIdPresent = false;
    int32_t count = 0;
    char name[32] = {};
    char groupName[32] = {};
    VoskDateTime date;
};

struct AchievementHistory
{
    char name[32] = {};
    char groupName[32] = {};
    VoskDateTime date;
    VoskDateTime expireDate;
    char sourceType[32] = {};
    int64_t sourceId = -1;
    int32_t ownerType = 0;
    int64_t ownerId = -1;
    int32_t typeId = 0;
};

struct AchievementStatusEntry
{
    char name[32] = {};
    int32_t typeId = 0;
    VoskDateTime date;
};

class AchievementService final : public Service
{
public:
    static constexpr const char* Tag = "achi";

    explicit AchievementService(ServiceHubImpl* hub) : Service(hub) {}

    static void BuildGetOwnerAchievements(Txn& record, const AchievementOwner* owners, int32_t ownerCount,
                                          const char* const* names, int32_t nameCount, int32_t chunkSize);
    // The names are group names.
    static void BuildGetOwnerAchievementsByGroup(Txn& record, const AchievementOwner* owners, int32_t ownerCount,
                                                 const char* const* groups, int32_t groupCount, int32_t chunkSize);
    static void BuildGetAchievementDefinitions(Txn& record, const char* const* names, int32_t count, int32_t chunkSize);
    static void BuildGetAchievementDefinitionsByGroup(Txn& record, const char* const* groups, int32_t count,
                                                      int32_t chunkSize);
    static void BuildGetAchievementGroupDefinitions(Txn& record, const char* const* groups, int32_t count,
                                                    int32_t chunkSize);
    // The owner and the range are left out when null.
    static void BuildGetAchievementHistories(Txn& record, const AchievementOwner* owner, const char* const* names,
                                             int32_t count, const AchievementDateRange* range, int32_t chunkSize);
    static void BuildGetAchievementHistoriesByGroup(Txn& record, const AchievementOwner* owner,
                                                    const char* const* groups, int32_t count,
                                                    const AchievementDateRange* range, int32_t chunkSize);
    static void BuildSetAchievements(Txn& record, const AchievementOwner* owner, const char* const* names,
                                     int32_t count, const AchievementSource* source);
    static void BuildUnsetAchievements(Txn& record, const AchievementOwner* owner, const char* const* names,
                                       int32_t count, const AchievementSource* source);
    static void BuildSynchAchievements(Txn& record, const AchievementOwner* owner, const char* const* names,
                                       int32_t count);
    static void BuildEvalAchievements(Txn& record, const AchievementOwner* owner, const char* const* names,
                                      int32_t count);
    static void BuildEvalAchievementsByGroup(Txn& record, const AchievementOwner* owner, const char* const* groups,
                                             int32_t count);

    // The key of the server's unsolicited "AchievementStatusChange" notices.
    static const CommandEntry& StatusChangeCommand();

protected:
    const CommandEntry* Commands(int32_t& count) const override;
};

// "nextChunkFlag" of a reply: the server has more entries for a follow-up request.
bool AchievementReplyHasMoreChunks(const Txn& reply);

// Each reader walks one list of a reply from entry 0; Next fills the record and moves on, false
// at the list's end (the record is then untouched). The list readers but the status-change one
// read the chunk flag when they are made.
class AchievementDefinitionReader
{
public:
    explicit AchievementDefinitionReader(const Txn& reply);
    bool Next(AchievementDefinition& out);
    bool MoreChunks() const { return m_more; }

private:
    const Txn& m_reply;
    int32_t m_position = 0;
    bool m_more = false;
};

class AchievementGroupReader
{
public:
    explicit AchievementGroupReader(const Txn& reply);
    bool Next(AchievementGroupDefinition& out);
    bool MoreChunks() const { return m_more; }

private:
    const Txn& m_reply;
    int32_t m_position = 0;
    bool m_more = false;
};

// The grouped form also reads "groupName"; an owner id that is absent or -1 ends the list.
class OwnedAchievementReader
{
public:
    OwnedAchievementReader(const Txn& reply, bool grouped);
    bool Next(OwnedAchievement& out);
    bool MoreChunks() const { return m_more; }

private:
    const Txn& m_reply;
    bool m_grouped;
    int32_t m_position = 0;
    bool m_more = false;
};

class AchievementHistoryReader
{
public:
    AchievementHistoryReader(const Txn& reply, bool withTypeId);
    bool Next(AchievementHistory& out);
    bool MoreChunks() const { return m_more; }

private:
    const Txn& m_reply;
    bool m_withTypeId;
    int32_t m_position = 0;
    bool m_more = false;
};

class AchievementStatusReader
{
public:
    explicit AchievementStatusReader(const Txn& reply) : m_reply(reply) {}
    bool Next(AchievementStatusEntry& out);

private:
    const Txn& m_reply;
    int32_t m_position = 0;
};

// After its last entry has been returned and it has failed once, it starts again at entry 0.
class AchievementExceptionReader
{
public:
    explicit AchievementExceptionReader(const Txn& reply) : m_reply(reply) {}
    bool Next(char* name, int32_t size, int32_t& errorCode);

private:
    const Txn& m_reply;
    int32_t m_position = 0;
};
}
