/*
 * Turns achievement calls into keyed records for the server and reads the keyed replies back into
 * plain structs. A builder picks its command from one shared table, begins the record with it and
 * then lets small helpers append owners, names, source, dates or chunk size; no state stays behind
 * between calls. Lists in both directions are flat keys with a running index, such as names.0 or
 * achiDefs.0.name. A reader holds a reference to the reply and a position, and walks until the key
 * field of the next entry is missing, so the reply must outlive the reader.
 */
#include "online/sdk/framework/AchievementService.h"

#include "online/sdk/framework/Txn.h"
#include "online/sdk/kit/KitBase.h"

#include <cinttypes>
#include <cstring>
#include <cstdio>

namespace Vosk
{
namespace
{
// Indexed by AchievementCommand, so the rows must stay in the order of that enum. A row inserted
// or moved here alone would make the builders send the wrong command name without any compile
// error.
constexpr CommandEntry AchievementServiceCommands[] = {
    {"achi", "GetOwnerAchievements", 0},
    {"achi", "GetOwnerAchievementsByGroup", 0},
    {"achi", "GetAchievementDefinitions", 0},
    {"achi", "GetAchievementDefinitionsByGroup", 0},
    {"achi", "GetAchievementGroupDefinitions", 0},
    {"achi", "GetAchievementHistories", 0},
    {"achi", "GetAchievementHistoriesByGroup", 0},
    {"achi", "SetAchievements", 0},
    {"achi", "UnsetAchievements", 0},
    {"achi", "SynchAchievements", 0},
    {"achi", "EvalAchievements", 0},
    {"achi", "EvalAchievementsByGroup", 0},
    {"achi", "AchievementStatusChange", 0},
};

// The values are row numbers in the table above: OwnerAchievements is 0 and picks
// "GetOwnerAchievements", SetAwards is 7 and picks "SetAchievements", StatusChange is 12, the last
// row. Add a command at the same place in both.
enum AchievementCommand : int32_t
{
    OwnerAchievements,
    OwnerAchievementsByGroup,
    Definitions,
    DefinitionsByGroup,
    GroupDefinitions,
    Histories,
    HistoriesByGroup,
    SetAwards,
    UnsetAwards,
    SynchAwards,
    Evaluate,
    EvaluateByGroup,
    StatusChange,
};

// The index is not range checked; passing only enumerators keeps it inside the table.
void AchievementServiceBegin(Txn& record, AchievementCommand command)
{
    Service::BeginRequest(record, AchievementService::Tag, AchievementServiceCommands[command].name);
}

// Writes the count under "ownerIds.[]", then one id per index, then a single type for the whole
// list. Owners 7 and 9 of type 1 give ownerIds.[]=2, ownerIds.0=7, ownerIds.1=9 and ownerType=1.
void AchievementServiceOwnerList(Txn& record, const AchievementOwner* owners, int32_t count)
{
    // A null list or a negative count becomes an empty list; the zero count is still written, so
    // the record always has the list's size.
    if (!owners || count < 0)
        count = 0;
    record.SetNumber("ownerIds.[]", count);
    char key[32];
    for (int32_t i = 0; i < count; ++i)
    {
        std::snprintf(key, sizeof key, "ownerIds.%d", i);
        Service::SetDecimal(record, key, owners[i].id);
    }
    // The type comes from the first owner alone, so the owners of one request must share it. The
    // guard also keeps owners[0] from being read when the list is empty or null.
    if (count != 0)
        record.SetNumber("ownerType", owners[0].type);
}

// Carries achievement names and group names alike: both go out under "names", and only the command
// tells the server which kind they are.
void AchievementServiceNameList(Txn& record, const char* const* names, int32_t count)
{
    if (!names || count < 0)
        count = 0;
    record.SetNumber("names.[]", count);
    char key[32];
    for (int32_t i = 0; i < count; ++i)
    {
        std::snprintf(key, sizeof key, "names.%d", i);
        // A null entry is sent as an empty string instead of being skipped, which keeps the
        // indices without gaps and in step with the count already written.
        record.SetString(key, names[i] ? names[i] : "");
    }
}

// Uses "ownerId" in the singular, unlike the list form above. A null owner leaves out both the
// type and the id.
void AchievementServiceSingleOwner(Txn& record, const AchievementOwner* owner)
{
    if (!owner)
        return;
    record.SetNumber("ownerType", owner->type);
    Service::SetDecimal(record, "ownerId", owner->id);
}

// Both dates are written or neither; there is no form with an open start or end.
void AchievementServiceRange(Txn& record, const AchievementDateRange* range)
{
    if (!range)
        return;
    char text[25];
    range->start.Format(text, sizeof text);
    record.SetString("startdate", text);
    range->end.Format(text, sizeof text);
    record.SetString("enddate", text);
}

void AchievementServiceSource(Txn& record, const AchievementSource* source)
{
    if (!source)
        return;
    // One byte longer than the field, which leaves room for a terminator when the source type
    // fills all 32 bytes and has none of its own.
    char type[sizeof source->type + 1] = {};
    KitCopyPart(type, sizeof type, source->type, static_cast<int32_t>(sizeof source->type));
    record.SetString("sourceType", type);
    Service::SetDecimal(record, "sourceId", source->id);
}

// A 32-byte text field, "" when absent; false when absent.
bool AchievementServiceText(const Txn& reply, const char* key, char (&out)[32])
{
    out[0] = 0;
    return reply.GetString(key, out, static_cast<int32_t>(sizeof out));
}

// An absent date and one that does not parse give the same result, a default VoskDateTime, so
// callers cannot tell the two apart.
void AchievementServiceDate(const Txn& reply, const char* key, VoskDateTime& out)
{
    char text[32];
    out = VoskDateTime();
    if (reply.GetString(key, text, sizeof text))
    {
        // Parsed into a separate object and copied only on success, so a failed parse cannot leave
        // a half-filled date in the result.
        VoskDateTime parsed;
        if (parsed.Parse(text) == 0)
            out = parsed;
    }
}

// Replaces the list with the key and value pairs of one entry's "attribs" map, in the order the
// map view yields them; nothing is sorted here.
void AchievementServiceAttributes(const Txn& reply, const char* list, int32_t index, AchievementAttributes& out)
{
    out.clear();
    // The longest list name in use, "achiGrpDefs", takes 22 characters with the fixed parts, which
    // leaves nine digits for the index and one byte for the terminator.
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%s.%d.attribs.{", list, index);
    TxnMapView map(reply, prefix, "}");
    char key[TxnMapView::MaxKeyLength + 1];
    char value[TxnMapView::MaxValueLength + 1];
    // Next moves the cursor itself, hence the empty increment.
    for (int32_t cursor = 0; map.Next(cursor, key, sizeof key);)
    {
        map.GetString(key, value, sizeof value);
        out.emplace_back(key, value);
    }
}

// Builds the key of one field, for example achiDefs.2.pos for list "achiDefs", index 2 and field
// "pos". The array is taken by reference so that sizeof gives 64; with a plain pointer it would
// give the pointer's size and cut the keys short.
void AchievementServiceKey(char (&key)[64], const char* list, int32_t index, const char* field)
{
    std::snprintf(key, sizeof key, "%s.%d.%s", list, index, field);
}

// The entry's key field: false, and the record untouched, past the list's end.
bool AchievementServiceEntryName(const Txn& reply, const char* list, int32_t index, char (&out)[32])
{
    char key[64];
    AchievementServiceKey(key, list, index, "name");
    // Read into a local first because AchievementServiceText empties its target even when the key
    // is absent; reading straight into the result would wipe the caller's record at the list's
    // end.
    char name[32];
    if (!AchievementServiceText(reply, key, name))
        return false;
    std::memcpy(out, name, sizeof name);
    return true;
}
}

void AchievementService::BuildGetOwnerAchievements(Txn& record, const AchievementOwner* owners, int32_t ownerCount,
                                                   const char* const* names, int32_t nameCount, int32_t chunkSize)
{
    AchievementServiceBegin(record, OwnerAchievements);
    AchievementServiceOwnerList(record, owners, ownerCount);
    AchievementServiceNameList(record, names, nameCount);
    record.SetNumber("chunkSize", chunkSize);
}

void AchievementService::BuildGetOwnerAchievementsByGroup(Txn& record, const AchievementOwner* owners,
                                                          int32_t ownerCount, const char* const* groups,
                                                          int32_t groupCount, int32_t chunkSize)
{
    AchievementServiceBegin(record, OwnerAchievementsByGroup);
    AchievementServiceOwnerList(record, owners, ownerCount);
    AchievementServiceNameList(record, groups, groupCount);
    record.SetNumber("chunkSize", chunkSize);
}

namespace
{
// Common body of the three definition requests, which name no owner.
void AchievementServiceNamesAndChunk(Txn& record, AchievementCommand command, const char* const* names, int32_t count,
                                     int32_t chunkSize)
{
    AchievementServiceBegin(record, command);
    AchievementServiceNameList(record, names, count);
    record.SetNumber("chunkSize", chunkSize);
}

void AchievementServiceHistories(Txn& record, AchievementCommand command, const AchievementOwner* owner,
                                 const char* const* names, int32_t count, const AchievementDateRange* range,
                                 int32_t chunkSize)
{
    AchievementServiceBegin(record, command);
    AchievementServiceSingleOwner(record, owner);
    AchievementServiceNameList(record, names, count);
    AchievementServiceRange(record, range);
    record.SetNumber("chunkSize", chunkSize);
}

// Common body of awarding, removing, synchronising and evaluating. The last two pass a null
// source, so their records have neither "sourceType" nor "sourceId".
void AchievementServiceOwnerNames(Txn& record, AchievementCommand command, const AchievementOwner* owner,
                                  const char* const* names, int32_t count, const AchievementSource* source)
{
    AchievementServiceBegin(record, command);
    AchievementServiceSingleOwner(record, owner);
    AchievementServiceNameList(record, names, count);
    AchievementServiceSource(record, source);
}
}

void AchievementService::BuildGetAchievementDefinitions(Txn& record, const char* const* names, int32_t count,
                                                        int32_t chunkSize)
{
    AchievementServiceNamesAndChunk(record, Definitions, names, count, chunkSize);
}

void AchievementService::BuildGetAchievementDefinitionsByGroup(Txn& record, const char* const* groups, int32_t count,
                                                               int32_t chunkSize)
{
    AchievementServiceNamesAndChunk(record, DefinitionsByGroup, groups, count, chunkSize);
}

void AchievementService::BuildGetAchievementGroupDefinitions(Txn& record, const char* const* groups, int32_t count,
                                                             int32_t chunkSize)
{
    AchievementServiceNamesAndChunk(record, GroupDefinitions, groups, count, chunkSize);
}

void AchievementService::BuildGetAchievementHistories(Txn& record, const AchievementOwner* owner,
                                                      const char* const* names, int32_t count,
                                                      const AchievementDateRange* range, int32_t chunkSize)
{
    AchievementServiceHistories(record, Histories, owner, names, count, range, chunkSize);
}

void AchievementService::BuildGetAchievementHistoriesByGroup(Txn& record, const AchievementOwner* owner,
                                                             const char* const* groups, int32_t count,
                                                             const AchievementDateRange* range, int32_t chunkSize)
{
    AchievementServiceHistories(record, HistoriesByGroup, owner, groups, count, range, chunkSize);
}

void AchievementService::BuildSetAchievements(Txn& record, const AchievementOwner* owner, const char* const* names,
                                              int32_t count, const AchievementSource* source)
{
    AchievementServiceOwnerNames(record, SetAwards, owner, names, count, source);
}

void AchievementService::BuildUnsetAchievements(Txn& record, const AchievementOwner* owner, const char* const* names,
                                                int32_t count, const AchievementSource* source)
{
    AchievementServiceOwnerNames(record, UnsetAwards, owner, names, count, source);
}

void AchievementService::BuildSynchAchievements(Txn& record, const AchievementOwner* owner, const char* const* names,
                                                int32_t count)
{
    AchievementServiceOwnerNames(record, SynchAwards, owner, names, count, nullptr);
}

void AchievementService::BuildEvalAchievements(Txn& record, const AchievementOwner* owner, const char* const* names,
                                               int32_t count)
{
    AchievementServiceOwnerNames(record, Evaluate, owner, names, count, nullptr);
}

void AchievementService::BuildEvalAchievementsByGroup(Txn& record, const AchievementOwner* owner,
                                                      const char* const* groups, int32_t count)
{
    AchievementServiceOwnerNames(record, EvaluateByGroup, owner, groups, count, nullptr);
}

// The one row that no builder sends. The reference points into the static table and stays valid
// for the whole run.
const CommandEntry& AchievementService::StatusChangeCommand()
{
    return AchievementServiceCommands[StatusChange];
}

const CommandEntry* AchievementService::Commands(int32_t& count) const
{
    // Derived from the array itself, so a new row is counted without a change here.
    count = static_cast<int32_t>(sizeof AchievementServiceCommands / sizeof AchievementServiceCommands[0]);
    return AchievementServiceCommands;
}

// A reply without the flag counts as the last chunk.
bool AchievementReplyHasMoreChunks(const Txn& reply)
{
    return reply.GetNumber("nextChunkFlag", 0) != 0;
}

AchievementDefinitionReader::AchievementDefinitionReader(const Txn& reply)
    : m_reply(reply), m_more(AchievementReplyHasMoreChunks(reply))
{
}

// The list's size is not consulted: the first index without a name ends the walk. The position
// stays put on failure, so further calls keep returning false.
bool AchievementDefinitionReader::Next(AchievementDefinition& out)
{
    char key[64];
    if (!AchievementServiceEntryName(m_reply, "achiDefs", m_position, out.name))
        return false;
    AchievementServiceKey(key, "achiDefs", m_position, "groupName");
    AchievementServiceText(m_reply, key, out.groupName);
    AchievementServiceKey(key, "achiDefs", m_position, "pos");
    // An absent position reads as -1, the same value a fresh record starts with.
    out.position = m_reply.GetNumber(key, -1);
    AchievementServiceAttributes(m_reply, "achiDefs", m_position, out.attributes);
    ++m_position;
    return true;
}

AchievementGroupReader::AchievementGroupReader(const Txn& reply)
    : m_reply(reply), m_more(AchievementReplyHasMoreChunks(reply))
{
}

bool AchievementGroupReader::Next(AchievementGroupDefinition& out)
{
    if (!AchievementServiceEntryName(m_reply, "achiGrpDefs", m_position, out.name))
        return false;
    AchievementServiceAttributes(m_reply, "achiGrpDefs", m_position, out.attributes);
    ++m_position;
    return true;
}

OwnedAchievementReader::OwnedAchievementReader(const Txn& reply, bool grouped)
    : m_reply(reply), m_grouped(grouped), m_more(AchievementReplyHasMoreChunks(reply))
{
}

// Here the owner id, not the name, decides whether an entry exists; an entry with an owner but no
// name is still returned, with an empty name.
bool OwnedAchievementReader::Next(OwnedAchievement& out)
{
    char key[64];
    AchievementServiceKey(key, "achievements", m_position, "ownerId");
    const int64_t owner = m_reply.GetInt64(key, -1);
    if (owner == -1)
        return false;
    out.ownerId = owner;
    out.ownerIdPresent = true;
    AchievementServiceKey(key, "achievements", m_position, "count");
    // Below zero nothing is awarded.
    const int32_t count = m_reply.GetNumber(key, 0);
    out.count = count > 0 ? count : 0;
    AchievementServiceKey(key, "achievements", m_position, "name");
    AchievementServiceText(m_reply, key, out.name);
    // Cleared even in the ungrouped form, because callers may reuse one record in a loop and would
    // otherwise see the previous entry's group.
    out.groupName[0] = 0;
    if (m_grouped)
    {
        AchievementServiceKey(key, "achievements", m_position, "groupName");
        AchievementServiceText(m_reply, key, out.groupName);
    }
    AchievementServiceKey(key, "achievements", m_position, "date");
    AchievementServiceDate(m_reply, key, out.date);
    ++m_position;
    return true;
}

AchievementHistoryReader::AchievementHistoryReader(const Txn& reply, bool withTypeId)
    : m_reply(reply), m_withTypeId(withTypeId), m_more(AchievementReplyHasMoreChunks(reply))
{
}

// Only the name is required. Other absent fields fall back to fixed values: empty texts, default
// dates, -1 for the source and owner ids, 0 for the owner type.
bool AchievementHistoryReader::Next(AchievementHistory& out)
{
    char key[64];
    if (!AchievementServiceEntryName(m_reply, "histories", m_position, out.name))
        return false;
    AchievementServiceKey(key, "histories", m_position, "groupName");
    AchievementServiceText(m_reply, key, out.groupName);
    AchievementServiceKey(key, "histories", m_position, "date");
    AchievementServiceDate(m_reply, key, out.date);
    AchievementServiceKey(key, "histories", m_position, "expireDate");
    AchievementServiceDate(m_reply, key, out.expireDate);
    AchievementServiceKey(key, "histories", m_position, "sourceType");
    AchievementServiceText(m_reply, key, out.sourceType);
    AchievementServiceKey(key, "histories", m_position, "sourceId");
    out.sourceId = m_reply.GetInt64(key, -1);
    AchievementServiceKey(key, "histories", m_position, "ownerType");
    out.ownerType = m_reply.GetNumber(key, 0);
    AchievementServiceKey(key, "histories", m_position, "ownerId");
    out.ownerId = m_reply.GetInt64(key, -1);
    // Reset before the test so that a reused record does not keep an older type id when this
    // reader was made without it.
    out.typeId = 0;
    if (m_withTypeId)
    {
        AchievementServiceKey(key, "histories", m_position, "typeId");
        out.typeId = m_reply.GetNumber(key, 0);
    }
    ++m_position;
    return true;
}

bool AchievementStatusReader::Next(AchievementStatusEntry& out)
{
    char key[64];
    if (!AchievementServiceEntryName(m_reply, "changes", m_position, out.name))
        return false;
    AchievementServiceKey(key, "changes", m_position, "typeId");
    out.typeId = m_reply.GetNumber(key, 0);
    AchievementServiceKey(key, "changes", m_position, "date");
    AchievementServiceDate(m_reply, key, out.date);
    ++m_position;
    return true;
}

// Writes into the caller's buffer and, unlike the other readers, rewinds on failure. With two
// exceptions the calls give true, true, false and then entry 0 again, so a loop must stop at the
// first false.
bool AchievementExceptionReader::Next(char* name, int32_t size, int32_t& errorCode)
{
    char key[64];
    AchievementServiceKey(key, "exceptions", m_position, "name");
    // The buffer is tested first, so GetString never gets a null or empty one; such a call also
    // fails and rewinds.
    if (!name || size <= 0 || !m_reply.GetString(key, name, size))
    {
        if (name && size > 0)
            name[0] = 0;
        m_position = 0;
        return false;
    }
    AchievementServiceKey(key, "exceptions", m_position, "errorCode");
    // On failure the error code is left as it was; an entry that lacks one gives -1.
    errorCode = m_reply.GetNumber(key, -1);
    ++m_position;
    return true;
}
}
