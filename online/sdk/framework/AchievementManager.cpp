/*
 * Keeps achievement definitions and award counts in step with the achievement service and presents
 * them as views. The title's own definitions are loaded first and may take counts from a saved
 * offline text. Login starts a chain in which each good reply sends the next request: offline
 * awards, group definitions, achievement definitions, the player's awards. Grants and revokes park
 * their views until the reply, and listeners hear the outcome. Groups and their achievements lie
 * in name-sorted vectors that the binary searches depend on. A disconnect removes records that are
 * not local.
 */
#include "online/sdk/framework/AchievementManager.h"

#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/TelemetryManager.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/UserManager.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <set>

namespace Vosk
{
namespace
{
constexpr const char* AchievementManagerNodeName = "AchievementManager";

// Keys compare byte-wise over the shorter length, the shorter text first on a tie.
bool AchievementKeyLess(const std::string& a, const std::string& b)
{
    const size_t shorter = std::min(a.size(), b.size());
    const int order = std::memcmp(a.data(), b.data(), shorter);
    return order != 0 ? order < 0 : a.size() < b.size();
}

const std::string* AchievementFindAttribute(const AchievementAttributes& attributes, const char* key)
{
    // A null key finds nothing. The result points into the list passed in and is good until that
    // list changes.
    if (!key)
        return nullptr;
    const std::string wanted(key);
    // A binary search, so the pairs must already lie in AchievementKeyLess order; in a list
    // ordered differently an existing key could be missed.
    auto it = std::lower_bound(attributes.begin(), attributes.end(), wanted,
                               [](const auto& pair, const std::string& k) { return AchievementKeyLess(pair.first, k); });
    return it != attributes.end() && it->first == wanted ? &it->second : nullptr;
}

// Adds or replaces each pair, keeping the key order.
void AchievementMergeAttributes(AchievementAttributes& into, const AchievementAttributes& from)
{
    // The source may be in any order, since the place is looked up afresh for each pair. That is
    // also needed because an insert invalidates the iterator found before. On equal keys the
    // incoming value wins.
    for (const auto& pair : from)
    {
        auto it = std::lower_bound(into.begin(), into.end(), pair.first,
                                   [](const auto& p, const std::string& k) { return AchievementKeyLess(p.first, k); });
        if (it != into.end() && it->first == pair.first)
            it->second = pair.second;
        else
            into.insert(it, pair);
    }
}

class AchievementManagerNode final : public ServiceRegistrar::Node
{
public:
    const char* Name() const override { return AchievementManagerNodeName; }
    void Create() override
    {
        ServiceHubImpl* hub = GetHub();
        // A manager that is already in place makes a repeated call do nothing.
        if (!hub || hub->GetManager(ServiceHubImpl::AchievementManager))
            return;
        // The service is set up ahead of the manager, and one already registered is kept. If New
        // gives null, the hub's slot is left as it is.
        if (!hub->GetService(ServiceHubImpl::AchievementService))
            if (auto* service = New<AchievementService>("Vosk::AchievementService", hub))
                hub->SetService(ServiceHubImpl::AchievementService, service);
        if (auto* manager = New<AchievementManager>("AchievementManager", hub))
            hub->SetManager(ServiceHubImpl::AchievementManager, manager);
    }
    void Destroy() override
    {
        ServiceHubImpl* hub = GetHub();
        if (!hub)
            return;
        // The slot is emptied before the object is deleted, so a look-up through the hub during
        // destruction finds null and not a dying manager. The manager goes before the service, the
        // reverse of their creation.
        auto* manager = static_cast<AchievementManager*>(hub->GetManager(ServiceHubImpl::AchievementManager));
        hub->SetManager(ServiceHubImpl::AchievementManager, nullptr);
        Delete(manager);
        auto* service = static_cast<AchievementService*>(hub->GetService(ServiceHubImpl::AchievementService));
        hub->SetService(ServiceHubImpl::AchievementService, nullptr);
        Delete(service);
    }
};

// Taking the array by reference fixes the size at 32, so a buffer of another size does not
// compile. Null is copied as an empty text.
void AchievementCopyName(char (&out)[32], const char* text)
{
    KitCopy(out, text ? text : "", static_cast<int32_t>(sizeof out));
}

// The pointers borrow from the strings. The vector passed in must outlive their use and must not
// be changed meanwhile; callers therefore keep it in a named local until the request is built.
std::vector<const char*> AchievementPointers(const std::vector<std::string>& names)
{
    std::vector<const char*> pointers;
    pointers.reserve(names.size());
    for (const std::string& name : names)
        pointers.push_back(name.c_str());
    return pointers;
}
}

// Folds several service codes into the values listeners get. Codes without a case pass through
// unchanged. Grant and revoke replies each handle one code before coming here, because 19020 and
// 19021 need another meaning there than in this table.
int32_t MapAchievementError(int32_t code)
{
    switch (code)
    {
    case 0:
        return 0;
    case 20:
    case -100:
    case -103:
    case -104:
    case -105:
    case -109:
        return AchievementErrorNetwork;
    case 99:
        return AchievementErrorServer;
    case 19001:
        return -721;
    case 19020:
    case 19021:
    case 19023:
        return AchievementErrorNothingToRevoke;
    case 19042:
        return -709;
    case 19052:
        return -722;
    default:
        return code;
    }
}

// Adds the text up as signed 16-bit words, low byte first, folds the carry back in and returns the
// inverted low 16 bits below 48 set bits. For "ab" the word is 0x6261, its inverse 0x9D9E and the
// result -25186. Saving and loading must use the same rule, or saved texts are refused.
int64_t OfflineAwardsChecksum(const char* text, int32_t length)
{
    if (!text || length < 0)
        length = 0;
    // Rounding down to an even length keeps text[i + 1] inside the text.
    length &= ~1;
    int32_t sum = 0;
    for (int32_t i = 0; i < length; i += 2)
    {
        const uint16_t bits = static_cast<uint16_t>(static_cast<uint8_t>(text[i]) |
                                                    (static_cast<uint8_t>(text[i + 1]) << 8));
        sum += static_cast<int16_t>(bits);
        // The sum is brought back after each word: 0xFFF0 plus 0x20 gives 0x10010, which folds to
        // 0x11. It so never exceeds 0x10000 between words, and the 32-bit sum cannot overflow
        // however long the text is. Words with the top bit set count as negative, hence the test
        // below zero.
        if (sum < 0 || sum > 0xFFFF)
            sum = (sum & 0xFFFF) + 1;
    }
    // With the upper bits set the result lies between -65536 and -1; an empty text gives -1.
    return static_cast<int64_t>(~static_cast<uint64_t>(0xFFFF) | (~static_cast<uint32_t>(sum) & 0xFFFFu));
}

const std::string* AchievementRecord::Attribute(const char* key) const
{
    return AchievementFindAttribute(attributes, key);
}

const std::string* AchievementGroupRecord::Attribute(const char* key) const
{
    return AchievementFindAttribute(attributes, key);
}

// What a grant or revoke keeps between request and reply. Its address travels with the request as
// the value and is how TakePending finds it again.
struct AchievementManager::PendingList
{
    std::unique_ptr<AchievementViewList> views;
};

// A transactor passed in takes the place of the hub's login transactor for the manager's whole
// life. The source name stays "NULL" until Initialise sets it.
AchievementManager::AchievementManager(ServiceHubImpl* hub, TransactorImpl* transactor) : m_hub(hub), m_transactor(transactor)
{
    AchievementCopyName(m_source.name, "NULL");
    if (m_hub)
        m_idleJoined = m_hub->JoinManager(this, this);
}

AchievementManager::~AchievementManager()
{
    if (m_hub)
        m_hub->LeaveManager(this, this, m_idleJoined);
    // Requests still under way hold callbacks into this object, so they are cancelled before the
    // members they would touch are gone.
    if (TransactorImpl* transactor = Transactor())
        transactor->CancelOwner(this);
    // Deferred results hold plain view pointers and are dropped ahead of the views they point to.
    m_deferred.clear();
    ClearViews();
    m_pending.clear();
}

TransactorImpl* AchievementManager::Transactor() const
{
    if (m_transactor)
        return m_transactor;
    // Asked anew at each use, so the login transactor may come and go with the connection. Callers
    // have to expect null.
    return m_hub ? m_hub->GetLoginTransactor() : nullptr;
}

bool AchievementManager::IsOnline() const
{
    if (!m_hub)
        return false;
    const int32_t status = m_hub->Reports().GetStatus();
    return status == 5 || status == 4;
}

// The id stays at its default when there is no hub, no user manager or no current user; callers
// get an owner in any case.
AchievementOwner AchievementManager::CurrentUser() const
{
    AchievementOwner owner;
    owner.type = 1;
    if (m_hub)
        if (auto* users = static_cast<UserManager*>(m_hub->GetManager(ServiceHubImpl::UserManager)))
            if (CachedUser* user = users->GetCurrentUser())
                owner.id = user->GetUserId();
    return owner;
}

bool AchievementManager::IsCurrentUser(const AchievementOwner& owner) const
{
    // Offline no owner counts as the current user, even if the ids are equal.
    return IsOnline() && owner.id == CurrentUser().id;
}

// Keeps the service's own code in m_lastServerError and returns the mapped one. Passing 0 clears
// the code of an earlier request.
int32_t AchievementManager::TakeServerError(int32_t code)
{
    m_lastServerError = code;
    return MapAchievementError(code);
}

// The array type admits exactly four characters and the terminator.
void AchievementManager::RecordEvent(const char (&group)[5])
{
    RecordTelemetryNumber(KitCode("ACHI"), KitCode(group), 0);
}

// Needs m_groups sorted by strcmp. The pointer goes into the vector, so adding or removing a group
// makes it invalid; look the group up again afterwards.
AchievementGroupRecord* AchievementManager::FindGroup(const char* name)
{
    if (!name)
        return nullptr;
    auto it = std::lower_bound(m_groups.begin(), m_groups.end(), name,
                               [](const AchievementGroupRecord& g, const char* n) { return std::strcmp(g.name, n) < 0; });
    return it != m_groups.end() && std::strcmp(it->name, name) == 0 ? &*it : nullptr;
}

// Two binary searches, first the group and then its own sorted list. The pointer lasts until an
// achievement is added to that group or the groups themselves move.
AchievementRecord* AchievementManager::FindAchievement(const char* group, const char* name)
{
    AchievementGroupRecord* record = FindGroup(group);
    if (!record || !name)
        return nullptr;
    auto& list = record->achievements;
    auto it = std::lower_bound(list.begin(), list.end(), name,
                               [](const AchievementRecord& a, const char* n) { return std::strcmp(a.name, n) < 0; });
    return it != list.end() && std::strcmp(it->name, name) == 0 ? &*it : nullptr;
}

AchievementRecord* AchievementManager::FindAchievementAnyGroup(const char* name)
{
    if (!name)
        return nullptr;
    // The index is rebuilt on the first look-up after a change and not at each insert, so loading
    // many definitions costs one rebuild. Code that adds, removes or moves groups or achievements
    // must set m_firstByNameStale, because the index holds positions in the vectors.
    if (m_firstByNameStale)
    {
        // Groups in their order, so that a name held by several keeps its first group.
        m_firstByName.clear();
        for (uint32_t g = 0; g < m_groups.size(); ++g)
            for (uint32_t r = 0; r < m_groups[g].achievements.size(); ++r)
                m_firstByName.try_emplace(m_groups[g].achievements[r].name, g, r);
        m_firstByNameStale = false;
    }
    const auto found = m_firstByName.find(std::string_view(name));
    return found == m_firstByName.end() ? nullptr : &m_groups[found->second.first].achievements[found->second.second];
}

void AchievementManager::InsertDefinition(const char* group, const char* name, const AchievementRecord& values)
{
    // The insert position doubles as the search result, which keeps the groups sorted without a
    // later sort.
    auto at = std::lower_bound(m_groups.begin(), m_groups.end(), group,
                               [](const AchievementGroupRecord& g, const char* n) { return std::strcmp(g.name, n) < 0; });
    if (at == m_groups.end() || std::strcmp(at->name, group) != 0)
    {
        AchievementGroupRecord fresh;
        AchievementCopyName(fresh.name, group);
        at = m_groups.insert(at, std::move(fresh));
        m_firstByNameStale = true;
    }
    // A position of 0 or more makes the group tiered (kind 1), and -1 leaves it plain (kind 0).
    // This runs before the check for an existing name, so the last values passed decide.
    at->kind = values.tierPosition >= 0 ? 1 : 0;
    auto& list = at->achievements;
    auto it = std::lower_bound(list.begin(), list.end(), name,
                               [](const AchievementRecord& a, const char* n) { return std::strcmp(a.name, n) < 0; });
    // An existing record is left untouched; its count, attributes and local flag survive a second
    // definition.
    if (it != list.end() && std::strcmp(it->name, name) == 0)
        return;
    AchievementRecord record = values;
    AchievementCopyName(record.groupName, group);
    AchievementCopyName(record.name, name);
    // Attribute searches by bisection, so the pairs are put in key order once, before the record
    // is stored.
    std::sort(record.attributes.begin(), record.attributes.end(),
              [](const auto& a, const auto& b) { return AchievementKeyLess(a.first, b.first); });
    list.insert(it, std::move(record));
    // Later entries of this group have moved up by one, and the indexed positions no longer fit.
    m_firstByNameStale = true;
}

// Plain groups come first and tiered ones after them, each part in name order. The login chain
// uses this list to name the groups it asks for.
std::vector<std::string> AchievementManager::GroupNames() const
{
    std::vector<std::string> names;
    for (const AchievementGroupRecord& group : m_groups)
        if (group.kind == 0)
            names.emplace_back(group.name);
    for (const AchievementGroupRecord& group : m_groups)
        if (group.kind != 0)
            names.emplace_back(group.name);
    return names;
}

void AchievementManager::ResetAwards()
{
    // Once synchronised the counts come from the service and are not to be thrown away.
    if (m_state == StateSynchronised)
        return;
    for (AchievementGroupRecord& group : m_groups)
        for (AchievementRecord& record : group.achievements)
        {
            record.awardCount = 0;
            record.tierPosition = -1;
        }
}

int32_t AchievementManager::GetOfflineAwardsSize() const
{
    int32_t local = 0;
    for (const AchievementGroupRecord& group : m_groups)
        for (const AchievementRecord& record : group.achievements)
            local += record.local ? 1 : 0;
    // No local achievement means no text at all, so the size is 0 and not that of a bare header.
    return local == 0 ? 0 : local * OfflineEntrySize + OfflineHeaderSize;
}

int32_t AchievementManager::GetMaxOfflineAwardsSize() const
{
    // Works from the title's definition count set by Initialise and not from the records held, so
    // it gives 0 before Initialise has run.
    return m_titleDefinitions <= 0 ? 0 : m_titleDefinitions * OfflineEntrySize + OfflineHeaderSize;
}

// Writes a zero-filled header with version and checksum, then one "name;group;count@" piece for
// each local achievement, then a terminator. Achievements with count 0 are written too, as the
// filter is the local flag and not the award.
bool AchievementManager::SaveOfflineAwards(char* buffer, int32_t size) const
{
    if (!buffer || size <= OfflineHeaderSize)
        return false;
    std::string entries;
    char entry[OfflineEntrySize + 1];
    for (const AchievementGroupRecord& group : m_groups)
        for (const AchievementRecord& record : group.achievements)
            if (record.local)
            {
                // An achievement "cup" of group "gold" with count 3 gives "cup;gold;3@". The
                // separators are not escaped, so names must not contain ';' or '@' if they are to
                // be read back.
                std::snprintf(entry, sizeof entry, "%s;%s;%d@", record.name, group.name, record.awardCount);
                entries += entry;
            }
    // The whole text or nothing: a half-written text would fail its checksum at the next load.
    if (static_cast<int64_t>(entries.size()) + 1 > size - OfflineHeaderSize)
        return false;
    // LoadOfflineAwards demands a zero byte inside the header, and the fill also leaves no old
    // bytes of the caller's buffer in its unused part.
    std::memset(buffer, 0, OfflineHeaderSize);
    const int64_t checksum = OfflineAwardsChecksum(entries.data(), static_cast<int32_t>(entries.size()));
    std::snprintf(buffer, OfflineHeaderSize, "%d;%" PRId64, OfflineVersion, checksum);
    // The terminator is copied along, because the loader finds the end of the entries by it.
    std::memcpy(buffer + OfflineHeaderSize, entries.c_str(), entries.size() + 1);
    return true;
}

int32_t AchievementManager::LoadOfflineAwards(const char* text, int32_t length)
{
    // After synchronisation the service's counts stand, and an old saved text may not overwrite
    // them.
    if (m_state == StateSynchronised)
        return AchievementErrorSynchronised;
    // Null means there is nothing saved: the counts go back to zero and the call succeeds.
    if (!text)
    {
        ResetAwards();
        return 0;
    }
    // The caller's text is only read, and never past its length: it is checked whole on a copy
    // before anything changes, so a refused text leaves the awards as they were.
    if (length <= OfflineHeaderSize)
        return AchievementErrorChecksum;
    // The terminator has to lie within the given length. The body is measured up to it, so bytes
    // behind it are ignored.
    const char* end = static_cast<const char*>(std::memchr(text + OfflineHeaderSize, 0,
                                                           static_cast<size_t>(length - OfflineHeaderSize)));
    // The header needs a zero of its own, otherwise sscanf would read on into the entries.
    if (!end || !std::memchr(text, 0, OfflineHeaderSize))
        return AchievementErrorChecksum;
    int32_t version = 0;
    long long checksum = 0;
    char rest = 0;
    // The trailing %c catches anything after the checksum: a proper header gives exactly 2 fields,
    // and "1;-25186x" would give 3.
    const int fields = std::sscanf(text, "%d;%lld%c", &version, &checksum, &rest);
    // The version is judged before the checksum, so a text of another version is reported as such
    // even when the rest of its header has a different form.
    if (fields < 1 || version != OfflineVersion)
        return AchievementErrorVersion;
    const char* body = text + OfflineHeaderSize;
    const int32_t bodyLength = static_cast<int32_t>(end - body);
    if (fields != 2 || checksum != OfflineAwardsChecksum(body, bodyLength))
        return AchievementErrorChecksum;
    struct Entry
    {
        std::string name, group;
        int32_t count;
    };
    std::vector<Entry> entries;
    const std::string all(body, static_cast<size_t>(bodyLength));
    size_t start = 0;
    while (start < all.size())
    {
        const size_t at = all.find('@', start);
        // Each entry has to end in '@'; leftover characters after the last one refuse the whole
        // text.
        if (at == std::string::npos)
            return AchievementErrorChecksum;
        const std::string item = all.substr(start, at - start);
        start = at + 1;
        const size_t first = item.find(';');
        // In "cup;gold;3" the separators stand at 3 and 8, so the name is the first 3 characters,
        // the group the 4 from position 4 and the count what follows. With no first separator the
        // missing position is carried on, and the one test below covers both.
        const size_t second = first == std::string::npos ? first : item.find(';', first + 1);
        if (second == std::string::npos)
            return AchievementErrorChecksum;
        Entry parsed{item.substr(0, first), item.substr(first + 1, second - first - 1), 0};
        const std::string count = item.substr(second + 1);
        char* stop = nullptr;
        const long value = std::strtol(count.c_str(), &stop, 10);
        // 31 characters are what the 32-byte names of the records can hold. The empty count is
        // refused separately, because strtol would read it as 0 without complaint. An empty group
        // passes here and then simply matches no record unless such a group exists.
        if (parsed.name.empty() || parsed.name.size() > 31 || parsed.group.size() > 31 || count.empty() ||
            *stop != 0 || value < 0 || value > INT32_MAX)
            return AchievementErrorChecksum;
        parsed.count = static_cast<int32_t>(value);
        entries.push_back(std::move(parsed));
    }
    // From here nothing can fail. Entries whose achievement is no longer defined are skipped, and
    // defined ones missing from the text stay at 0.
    ResetAwards();
    for (const Entry& entry : entries)
        if (AchievementRecord* record = FindAchievement(entry.group.c_str(), entry.name.c_str()))
            record->awardCount = entry.count;
    return 0;
}

void AchievementManager::Initialise()
{
    AchievementCopyName(m_source.name, "gclient");
    const TitleParameters* parameters = TitleParameters::Get();
    const AchievementManagerParameters* title = parameters ? &parameters->achievements : nullptr;
    // No parameters, no table or a negative count all mean a title without achievements, which is
    // no error.
    const int32_t count = title && title->awards ? std::max(title->count, 0) : 0;
    m_titleDefinitions = count;
    for (int32_t i = 0; i < count; ++i)
    {
        const OfflineAward& award = title->awards[i];
        char name[33] = {};
        char group[33] = {};
        KitCopyPart(name, sizeof name, award.id, static_cast<int32_t>(sizeof award.id));
        KitCopyPart(group, sizeof group, award.group, static_cast<int32_t>(sizeof award.group));
        // One bad row stops the loading and leaves the manager failed; rows before it have already
        // been inserted and stay.
        if (!name[0] || !group[0])
        {
            if (!name[0])
                m_lastServerError = AchievementErrorBadDefinition;
            Printf("AchievementManager: title achievement #%d has no %s\n", i, name[0] ? "group" : "name");
            m_synchError = AchievementErrorBadDefinition;
            m_state = StateFailed;
            return;
        }
        AchievementRecord values;
        // The local flag decides a lot later: these records go into the offline text, are awarded
        // without waiting for the service and survive a disconnect.
        values.local = true;
        values.xboxId = award.xboxId;
        // -1 stands for no tier, so title definitions start in plain groups until the service
        // gives a position.
        values.tierPosition = -1;
        InsertDefinition(group, name, values);
    }
    m_state = StateInitialised;
}

// The reply method gets the value back unchanged. False means there was no transactor, and then
// the reply method is not called from here.
bool AchievementManager::Send(Txn& record, void (AchievementManager::*reply)(Txn&, void*, int32_t), void* value)
{
    TransactorImpl* transactor = Transactor();
    if (!transactor)
        return false;
    transactor->NonblockCallback(record, Functor::Member(this, reply), value, RequestTimeout);
    return true;
}

// Ends the login chain: no further request is sent, the mapped code stays in m_synchError and the
// raw one in m_lastServerError.
void AchievementManager::FailSynch(int32_t code)
{
    m_synchError = TakeServerError(code);
    m_state = StateFailed;
    Printf("AchievementManager: synchronisation failed (%d)\n", code);
}

// Starts the synchronisation. Awards earned offline are sent before anything is read, since
// OnOwnerAwards later overwrites the local counts with the service's.
void AchievementManager::OnLogin()
{
    TransactorImpl* transactor = Transactor();
    if (!transactor)
    {
        FailSynch(AchievementErrorNetwork);
        return;
    }
    m_synchDates.clear();
    // Registered ahead of the first request, so a status change arriving during the chain already
    // finds its handler.
    transactor->RegisterHandler(AchievementService::StatusChangeCommand(),
                                Functor::Member(this, &AchievementManager::OnStatusChange), nullptr);
    std::vector<std::string> awarded;
    for (const AchievementGroupRecord& group : m_groups)
        for (const AchievementRecord& record : group.achievements)
            if (record.local && record.awardCount > 0)
                awarded.emplace_back(record.name);
    // Leaves the synchronised or failed state of an earlier session; the new one becomes
    // synchronised only when the last reply is in.
    m_state = StateInitialised;
    // With nothing earned offline the first step is skipped and the chain begins with the group
    // definitions.
    if (awarded.empty())
    {
        RequestGroupDefinitions();
        return;
    }
    const AchievementOwner owner = CurrentUser();
    // These point into the strings of awarded, which must stay unchanged until the request is
    // built.
    const std::vector<const char*> names = AchievementPointers(awarded);
    Txn record;
    AchievementService::BuildSynchAchievements(record, &owner, names.data(), static_cast<int32_t>(names.size()));
    Printf("AchievementManager: synchronising %d offline award(s)\n", static_cast<int32_t>(names.size()));
    Send(record, &AchievementManager::OnSynchReply, nullptr);
}

void AchievementManager::OnSynchReply(Txn& reply, void*, int32_t)
{
    if (reply.error != 0)
        return FailSynch(reply.error);
    RequestGroupDefinitions();
}

void AchievementManager::RequestGroupDefinitions()
{
    Txn record;
    AchievementService::BuildGetAchievementGroupDefinitions(record, nullptr, 0, 0);
    Printf("AchievementManager: asking for the group definitions\n");
    Send(record, &AchievementManager::OnGroupDefinitions, nullptr);
}

void AchievementManager::OnGroupDefinitions(Txn& reply, void*, int32_t)
{
    if (reply.error != 0)
        return FailSynch(reply.error);
    AchievementGroupReader reader(reply);
    for (AchievementGroupDefinition definition; reader.Next(definition);)
    {
        // Groups the title defined are already there and only gain attributes; others are added at
        // their sorted place.
        AchievementGroupRecord* group = FindGroup(definition.name);
        if (!group)
        {
            auto at = std::lower_bound(
                m_groups.begin(), m_groups.end(), definition.name,
                [](const AchievementGroupRecord& g, const char* n) { return std::strcmp(g.name, n) < 0; });
            AchievementGroupRecord fresh;
            AchievementCopyName(fresh.name, definition.name);
            // The pointer is taken from the result of the insert, because inserting may move the
            // vector's contents.
            group = &*m_groups.insert(at, std::move(fresh));
            m_firstByNameStale = true;
        }
        AchievementMergeAttributes(group->attributes, definition.attributes);
        if (const std::string* display = group->Attribute("display_name"))
            m_displayNames.push_back(*display);
    }
    // Built after the merge, so the request names the title's groups as well as those just
    // announced.
    const std::vector<std::string> groups = GroupNames();
    const std::vector<const char*> names = AchievementPointers(groups);
    Txn record;
    AchievementService::BuildGetAchievementDefinitionsByGroup(record, names.data(), static_cast<int32_t>(names.size()), 0);
    Printf("AchievementManager: asking for the definitions of %d group(s)\n", static_cast<int32_t>(names.size()));
    Send(record, &AchievementManager::OnDefinitions, nullptr);
}

void AchievementManager::OnDefinitions(Txn& reply, void*, int32_t)
{
    if (reply.error != 0)
        return FailSynch(reply.error);
    AchievementDefinitionReader reader(reply);
    std::set<std::string> seen;
    for (AchievementDefinition definition; reader.Next(definition);)
    {
        // The line break keeps the two parts apart: group "ab" with name "c" and group "a" with
        // name "bc" would otherwise give the same key.
        const std::string key = std::string(definition.groupName) + '\n' + definition.name;
        if (!seen.insert(key).second)
        {
            // The first definition of a name stands; a second one in the same reply is a fault of
            // the service's catalogue.
            Printf("AchievementManager: definition \"%s\" of group \"%s\" comes twice; the second is skipped\n",
                   definition.name, definition.groupName);
            continue;
        }
        if (!FindGroup(definition.groupName))
        {
            // A definition may only land in a group the service has announced.
            Printf("AchievementManager: definition \"%s\" names an unknown group \"%s\"; skipped\n", definition.name,
                   definition.groupName);
            continue;
        }
        if (const std::string* display = AchievementFindAttribute(definition.attributes, "display_name"))
            m_displayNames.push_back(*display);
        // A title achievement keeps its record, and with it the local flag and the count, while
        // the service adds its attributes and sets the tier position.
        if (AchievementRecord* known = FindAchievement(definition.groupName, definition.name))
        {
            AchievementMergeAttributes(known->attributes, definition.attributes);
            known->tierPosition = definition.position;
            // This path skips InsertDefinition, so the group has to be marked as tiered here. A
            // position of -1 does not turn the mark back.
            if (definition.position >= 0)
                FindGroup(definition.groupName)->kind = 1;
            continue;
        }
        AchievementRecord values;
        values.attributes = definition.attributes;
        values.tierPosition = definition.position;
        InsertDefinition(definition.groupName, definition.name, values);
    }
    const std::vector<std::string> groups = GroupNames();
    const std::vector<const char*> names = AchievementPointers(groups);
    const AchievementOwner owner = CurrentUser();
    Txn record;
    AchievementService::BuildGetOwnerAchievementsByGroup(record, &owner, 1, names.data(),
                                                         static_cast<int32_t>(names.size()), 0);
    Printf("AchievementManager: asking for the player's awards\n");
    Send(record, &AchievementManager::OnOwnerAwards, nullptr);
}

void AchievementManager::OnOwnerAwards(Txn& reply, void*, int32_t)
{
    if (reply.error != 0)
        return FailSynch(reply.error);
    OwnedAchievementReader reader(reply, true);
    // Awards without a known definition are passed over, and records the reply does not mention
    // keep the count they had.
    for (OwnedAchievement award; reader.Next(award);)
        if (AchievementRecord* record = FindAchievement(award.groupName, award.name))
        {
            record->awardCount = award.count;
            record->awardDate = award.date;
            m_synchDates.push_back(award.date);
        }
    m_synchError = 0;
    // From now on ResetAwards does nothing and LoadOfflineAwards refuses.
    m_state = StateSynchronised;
    Printf("AchievementManager: synchronised\n");
}

// One view for each known name. Unknown names are skipped, so the list can be shorter than the
// count and its positions need not match those of the names.
std::unique_ptr<AchievementViewList> AchievementManager::BuildViews(const AchievementOwner* owner,
                                                                   const char* const* names, int32_t count)
{
    auto views = std::make_unique<AchievementViewList>();
    const AchievementOwner who = owner ? *owner : CurrentUser();
    // The name alone is given, so an achievement held by several groups is taken from the first
    // group.
    for (int32_t i = 0; names && i < count; ++i)
        if (const AchievementRecord* record = FindAchievementAnyGroup(names[i]))
            views->Add(std::make_unique<AchievementView>(this, record->groupName, record->name, who));
    return views;
}

// Matches by name, as this reply form is read without groups; each view of that name takes the
// count and date.
void AchievementManager::ReadAwardsIntoViews(const Txn& reply, AchievementViewList& views, bool countForCurrentUser)
{
    OwnedAchievementReader reader(reply, false);
    for (OwnedAchievement award; reader.Next(award);)
        for (int32_t i = 0; i < views.GetCount(); ++i)
        {
            AchievementView* view = views.GetAt(i);
            if (std::strcmp(view->GetName(), award.name) != 0)
                continue;
            view->SetCount(award.count);
            view->SetDate(award.date);
            AchievementRecord* record = FindAchievement(view->GetGroupName(), view->GetName());
            // Local records are left out because GrantAchievements has already set them to 1
            // before the request went out. Revokes pass false, so their reply changes the views
            // and no record.
            if (countForCurrentUser && record && !record->local && IsCurrentUser(view->GetOwner()))
            {
                // The synchronised count came from the service and may stand at the range's top.
                if (record->awardCount < INT32_MAX)
                    ++record->awardCount;
                record->awardDate = award.date;
            }
        }
}

void AchievementManager::GrantAchievements(const AchievementOwner* owner, const char* const* names, int32_t count)
{
    auto views = BuildViews(owner, names, count);
    AchievementResults results;
    for (int32_t i = 0; i < views->GetCount(); ++i)
    {
        AchievementView* view = views->GetAt(i);
        AchievementRecord* record = FindAchievement(view->GetGroupName(), view->GetName());
        // The achievements that are not local wait for the service; their count changes when the
        // reply comes.
        if (!record || !record->local)
            continue;
        // A local achievement is awarded once. The result noted here reaches listeners on the
        // offline path, while an online grant builds its results from the reply.
        if (record->awardCount != 0)
            results[view] = AchievementErrorAlreadyAwarded;
        else
            record->awardCount = 1;
    }
    // The request carries the caller's full list of names, including ones no view was made for.
    if (IsOnline() && Transactor())
    {
        Txn request;
        const AchievementOwner who = owner ? *owner : CurrentUser();
        AchievementSource source;
        KitCopyPart(source.type, sizeof source.type, m_source.name, static_cast<int32_t>(sizeof m_source.name));
        AchievementService::BuildSetAchievements(request, &who, names, count, &source);
        auto pending = std::make_unique<PendingList>();
        pending->views = std::move(views);
        // The address is taken before ownership moves into m_pending; moving the unique_ptr leaves
        // the object where it is, so the key stays valid.
        void* key = pending.get();
        m_pending.push_back(std::move(pending));
        Send(request, &AchievementManager::OnGrantReply, key);
        return;
    }
    // Offline the grant is reported as a success at once. The count set above is what OnLogin
    // later sends to the service.
    RecordEvent("EVNG");
    m_lastServerError = 0;
    // The views belong to this call and are destroyed when it returns, so listeners may not keep
    // pointers to them.
    Tell([&](AchievementManagerListener& listener) { listener.OnAchievementsGranted(views.get(), 0, results); });
}

// The value is compared and never dereferenced, so one that no longer belongs to an entry just
// gives null. Taking the entry out also means a reply is handled once.
std::unique_ptr<AchievementManager::PendingList> AchievementManager::TakePending(void* value)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        if (it->get() == value)
        {
            std::unique_ptr<PendingList> taken = std::move(*it);
            m_pending.erase(it);
            return taken;
        }
    return nullptr;
}

namespace
{
// Collects the failures of single achievements inside a reply that succeeded as a whole. Names
// without a view and codes of 0 leave no result, so a view absent from the results had no error.
void AchievementReadResults(const Txn& reply, AchievementViewList& views, AchievementResults& results)
{
    AchievementExceptionReader exceptions(reply);
    char name[32];
    int32_t code = 0;
    while (exceptions.Next(name, sizeof name, code))
        if (AchievementView* view = views.FindByName(name))
            if (code != 0)
                results[view] = MapAchievementError(code);
}
}

void AchievementManager::OnGrantReply(Txn& reply, void* value, int32_t)
{
    std::unique_ptr<PendingList> pending = TakePending(value);
    // Nothing is pending under this value, for example after a disconnect cleared the list;
    // listeners are then not told.
    if (!pending)
        return;
    AchievementResults results;
    // On a grant 19020 means not awardable, whereas the general table would turn it into nothing
    // to revoke. This path goes round TakeServerError, so it stores the raw code itself.
    const int32_t code = reply.error == 19020 ? (m_lastServerError = 19020, AchievementErrorNotAwardable)
                                              : TakeServerError(reply.error);
    if (code == 0)
    {
        AchievementReadResults(reply, *pending->views, results);
        ReadAwardsIntoViews(reply, *pending->views, true);
        RecordEvent("EVNG");
    }
    Tell([&](AchievementManagerListener& listener) {
        listener.OnAchievementsGranted(pending->views.get(), code, results);
    });
}

void AchievementManager::RevokeAchievements(const AchievementOwner* owner, const char* const* names, int32_t count)
{
    auto views = BuildViews(owner, names, count);
    AchievementResults results;
    // Unlike a grant, a revoke has no offline form: without a connection the listeners get the
    // offline error straight away and no count changes.
    if (IsOnline() && Transactor())
    {
        Txn request;
        const AchievementOwner who = owner ? *owner : CurrentUser();
        AchievementSource source;
        KitCopyPart(source.type, sizeof source.type, m_source.name, static_cast<int32_t>(sizeof m_source.name));
        AchievementService::BuildUnsetAchievements(request, &who, names, count, &source);
        auto pending = std::make_unique<PendingList>();
        pending->views = std::move(views);
        void* key = pending.get();
        m_pending.push_back(std::move(pending));
        Send(request, &AchievementManager::OnRevokeReply, key);
        return;
    }
    m_lastServerError = AchievementErrorOffline;
    Tell([&](AchievementManagerListener& listener) {
        listener.OnAchievementsRevoked(views.get(), AchievementErrorOffline, results);
    });
}

void AchievementManager::OnRevokeReply(Txn& reply, void* value, int32_t)
{
    std::unique_ptr<PendingList> pending = TakePending(value);
    if (!pending)
        return;
    AchievementResults results;
    // The counterpart of the case in OnGrantReply: 19021 on a revoke has its own meaning and is
    // stored by hand.
    const int32_t code = reply.error == 19021 ? (m_lastServerError = 19021, AchievementErrorRevokeRefused)
                                              : TakeServerError(reply.error);
    if (code == 0)
    {
        AchievementReadResults(reply, *pending->views, results);
        // False keeps the counts of the records as they are; reading the reply as for a grant
        // would raise them by one.
        ReadAwardsIntoViews(reply, *pending->views, false);
        RecordEvent("EVNR");
    }
    Tell([&](AchievementManagerListener& listener) {
        listener.OnAchievementsRevoked(pending->views.get(), code, results);
    });
}

void AchievementManager::EvaluateAchievements(const AchievementOwner* owner, const char* const* names, int32_t count)
{
    // Offline the call does nothing and tells nobody. Online the request goes out through Send
    // without a reply callback of this manager.
    if (!IsOnline())
        return;
    const AchievementOwner who = owner ? *owner : CurrentUser();
    Txn request;
    AchievementService::BuildEvalAchievements(request, &who, names, count);
    if (TransactorImpl* transactor = Transactor())
        transactor->Send(request);
}

void AchievementManager::EvaluateAchievementsByGroup(const AchievementOwner* owner, const char* const* groups,
                                                     int32_t count)
{
    if (!IsOnline())
        return;
    const AchievementOwner who = owner ? *owner : CurrentUser();
    Txn request;
    AchievementService::BuildEvalAchievementsByGroup(request, &who, groups, count);
    if (TransactorImpl* transactor = Transactor())
        transactor->Send(request);
}

// The list is filled on the first call and then kept until ClearViews. While it is empty, each
// call tries again. Tiered groups are left to GetTieredGroups.
GroupViewList* AchievementManager::GetGroups()
{
    if (m_groupViews.GetCount() == 0)
        for (const AchievementGroupRecord& group : m_groups)
            if (group.kind == 0)
                m_groupViews.Add(std::make_unique<GroupView>(this, group.name));
    return &m_groupViews;
}

GroupView* AchievementManager::GetGroup(const char* name)
{
    return GetGroups()->FindByName(name);
}

AchievementView* AchievementManager::GetAchievement(const char* name)
{
    if (!name || !name[0])
        return nullptr;
    // The first pass searches the cached views. If the name is missing there, the second pass
    // rebuilds them once, to pick up records added since. The rebuild destroys all views given out
    // before, so pointers from earlier calls must not be kept across a miss.
    for (int pass = 0; pass < 2; ++pass)
    {
        if (m_achievementViews.GetCount() == 0 || pass == 1)
        {
            m_achievementViews.Clear();
            const AchievementOwner owner = IsOnline() ? CurrentUser() : AchievementOwner{};
            for (const AchievementGroupRecord& group : m_groups)
                for (const AchievementRecord& record : group.achievements)
                    m_achievementViews.Add(std::make_unique<AchievementView>(this, group.name, record.name, owner));
        }
        if (AchievementView* view = m_achievementViews.FindByName(name))
        {
            // A cached view may date from before the login or from another user, so its owner is
            // set again on each call.
            if (IsOnline())
                view->SetOwner(CurrentUser());
            return view;
        }
    }
    return nullptr;
}

TieredGroupViewList* AchievementManager::GetTieredGroups()
{
    // Null when offline, where GetGroups still gives a list; callers have to check.
    if (!IsOnline())
        return nullptr;
    if (m_tieredViews.GetCount() == 0)
        for (const AchievementGroupRecord& group : m_groups)
            if (group.kind != 0)
            {
                // Each view starts with the stored tier -1 and is asked for its current tier
                // straight away; the value returned is not needed here.
                TieredGroupView* view =
                    m_tieredViews.Add(std::make_unique<TieredGroupView>(this, group.name, CurrentUser(), -1));
                view->GetCurrentTier();
            }
    return &m_tieredViews;
}

TieredGroupView* AchievementManager::GetTieredGroup(const char* name)
{
    // The online test also makes sure that GetTieredGroups below does not return null.
    if (!IsOnline() || !name || !name[0])
        return nullptr;
    return GetTieredGroups()->FindByName(name);
}

void AchievementManager::FetchOwnerAchievementsByGroup(const AchievementOwner* owners, int32_t ownerCount,
                                                       const char* const* groups, int32_t groupCount)
{
    // Cleared before the connection is tested, so views of an earlier fetch are gone even if this
    // one fails at once.
    m_ownerAchievements.Clear();
    if (!IsOnline() || !Transactor())
    {
        Tell([](AchievementManagerListener& listener) { listener.OnOwnerAchievements(AchievementErrorOffline); });
        return;
    }
    Txn request;
    AchievementService::BuildGetOwnerAchievementsByGroup(request, owners, ownerCount, groups, groupCount, 0);
    // The 1 is a mark and no address: it tells the shared reply method that the awards carry group
    // names. FetchOwnerAchievements passes null instead.
    Send(request, &AchievementManager::OnOwnerAchievementsReply, reinterpret_cast<void*>(1));
}

void AchievementManager::FetchOwnerAchievements(const AchievementOwner* owners, int32_t ownerCount,
                                                const char* const* names, int32_t nameCount)
{
    m_ownerAchievements.Clear();
    if (!IsOnline() || !Transactor())
    {
        Tell([](AchievementManagerListener& listener) { listener.OnOwnerAchievements(AchievementErrorOffline); });
        return;
    }
    Txn request;
    AchievementService::BuildGetOwnerAchievements(request, owners, ownerCount, names, nameCount, 0);
    Send(request, &AchievementManager::OnOwnerAchievementsReply, nullptr);
}

void AchievementManager::OnOwnerAchievementsReply(Txn& reply, void* value, int32_t)
{
    const bool grouped = value != nullptr;
    const int32_t code = TakeServerError(reply.error);
    int32_t read = 0;
    if (code == 0)
    {
        OwnedAchievementReader reader(reply, grouped);
        for (OwnedAchievement award; reader.Next(award); ++read)
        {
            // An ungrouped award names no group, so the group has to come from the record and
            // unknown names are skipped. A grouped award brings its own and gets a view even
            // without a record.
            const AchievementRecord* record =
                grouped ? FindAchievement(award.groupName, award.name) : FindAchievementAnyGroup(award.name);
            if (!grouped && !record)
                continue;
            AchievementOwner owner;
            owner.id = award.ownerId;
            owner.type = 1;
            AchievementView* view = m_ownerAchievements.Add(std::make_unique<AchievementView>(
                this, record ? record->groupName : award.groupName, award.name, owner));
            view->SetCount(award.count);
            view->SetDate(award.date);
        }
        // The loop counts skipped awards too, so this event stands for a reply without entries,
        // not for one whose entries were all unknown.
        if (read == 0)
            RecordEvent("EVNZ");
    }
    Tell([code](AchievementManagerListener& listener) { listener.OnOwnerAchievements(code); });
}

void AchievementManager::FetchOwnerTieredGroups(const AchievementOwner* owners, int32_t ownerCount,
                                                const char* const* groups, int32_t groupCount)
{
    m_ownerTieredGroups.Clear();
    if (!IsOnline() || !Transactor())
    {
        Tell([](AchievementManagerListener& listener) { listener.OnOwnerTieredGroups(AchievementErrorOffline); });
        return;
    }
    Txn request;
    AchievementService::BuildGetOwnerAchievementsByGroup(request, owners, ownerCount, groups, groupCount, 0);
    Send(request, &AchievementManager::OnOwnerTieredGroupsReply, nullptr);
}

// Reduces the awards to one view for each pair of group and owner, holding the highest tier met.
// Awards at positions 0, 2 and 1 of one owner's group leave a stored tier of 2.
void AchievementManager::OnOwnerTieredGroupsReply(Txn& reply, void*, int32_t)
{
    const int32_t code = TakeServerError(reply.error);
    if (code == 0)
    {
        OwnedAchievementReader reader(reply, true);
        for (OwnedAchievement award; reader.Next(award);)
        {
            const AchievementRecord* record = FindAchievement(award.groupName, award.name);
            if (!record)
                continue;
            if (TieredGroupView* view = m_ownerTieredGroups.FindByNameAndOwner(award.groupName, award.ownerId))
            {
                if (record->tierPosition > view->StoredTier())
                    view->SetStoredTier(record->tierPosition);
                continue;
            }
            // First award of this pair. Any negative position is stored as -1.
            AchievementOwner owner;
            owner.id = award.ownerId;
            owner.type = 1;
            m_ownerTieredGroups.Add(std::make_unique<TieredGroupView>(this, award.groupName, owner,
                                                                      record->tierPosition >= 0 ? record->tierPosition
                                                                                                : -1));
        }
    }
    Tell([code](AchievementManagerListener& listener) { listener.OnOwnerTieredGroups(code); });
}

// Applies changes the service announces on its own. All entries are worked through first and
// sorted into four lists; the listeners are told afterwards, once for each list that is not empty.
void AchievementManager::OnStatusChange(Txn& reply, void*, int32_t)
{
    AchievementViewList granted;
    AchievementViewList revoked;
    TieredGroupViewList advanced;
    TieredGroupViewList steppedBack;
    AchievementStatusReader reader(reply);
    for (AchievementStatusEntry entry; reader.Next(entry);)
    {
        AchievementRecord* record = FindAchievementAnyGroup(entry.name);
        if (!record)
            continue;
        // Type 1 grants, 3 and 4 revoke, and entries of another type are skipped.
        const bool grant = entry.typeId == 1;
        const bool revoke = entry.typeId == 3 || entry.typeId == 4;
        if (!grant && !revoke)
            continue;
        const AchievementOwner owner = CurrentUser();
        // Plain achievements count awards; tiered ones, handled further down, move the player's
        // place in the group.
        if (record->tierPosition < 0)
        {
            AchievementView* current = GetAchievement(record->name);
            auto view = std::make_unique<AchievementView>(this, record->groupName, record->name, owner);
            // The count shown by the cached view goes before the one in the record.
            int32_t count = current ? current->GetAwardCount() : record->awardCount;
            if (grant)
            {
                // A local achievement is set to 1 however often it is granted, another goes from 2
                // to 3. On a revoke a local one keeps its count, and the other goes down but not
                // below 0.
                count = record->local ? 1 : count + 1;
                record->awardDate = entry.date;
            }
            else if (!record->local)
                count = std::max(count - 1, 0);
            record->awardCount = count;
            view->SetCount(count);
            (grant ? granted : revoked).Add(std::move(view));
            continue;
        }
        AchievementGroupRecord* group = FindGroup(record->groupName);
        TieredGroupView* current = GetTieredGroup(record->groupName);
        int32_t tier = current ? current->GetCurrentTier() : -1;
        const int32_t tiers = group ? static_cast<int32_t>(group->achievements.size()) : 0;
        if (grant)
        {
            // The tier is a position, so in a group of 3 it moves from 1 to 2 and then stays at 2.
            if (tier + 1 < tiers)
                ++tier;
            record->awardCount = 1;
            record->awardDate = entry.date;
        }
        else
        {
            // Stepping back from position 0 gives -1, no tier reached, and goes no lower.
            if (tier >= 0)
                --tier;
            record->awardCount = 0;
        }
        // Updates the cached view as well; the view added to the list below is a separate one made
        // for the listeners.
        if (current)
            current->SetStoredTier(tier);
        (grant ? advanced : steppedBack)
            .Add(std::make_unique<TieredGroupView>(this, record->groupName, owner, tier));
    }
    const AchievementResults none;
    const int32_t code = m_lastServerError;
    // These lists are locals of this call, so a listener may use the views during the callback and
    // not after it.
    if (granted.GetCount() > 0)
    {
        RecordEvent("EVNG");
        Tell([&](AchievementManagerListener& l) { l.OnAchievementsGranted(&granted, code, none); });
    }
    if (revoked.GetCount() > 0)
    {
        RecordEvent("EVNR");
        Tell([&](AchievementManagerListener& l) { l.OnAchievementsRevoked(&revoked, code, none); });
    }
    if (advanced.GetCount() > 0)
    {
        RecordEvent("EVNP");
        Tell([&](AchievementManagerListener& l) { l.OnTiersAdvanced(&advanced, code, none); });
    }
    if (steppedBack.GetCount() > 0)
    {
        RecordEvent("EVND");
        Tell([&](AchievementManagerListener& l) { l.OnTiersSteppedBack(&steppedBack, code, none); });
    }
}

// Destroys the views the manager owns; pointers obtained from its getters are invalid afterwards.
void AchievementManager::ClearViews()
{
    m_achievementViews.Clear();
    m_groupViews.Clear();
    m_tieredViews.Clear();
    m_ownerAchievements.Clear();
    m_ownerTieredGroups.Clear();
}

void AchievementManager::OnDisconnected()
{
    ClearViews();
    m_displayNames.clear();
    m_synchDates.clear();
    // What the service added goes, while the title's achievements stay with their counts, so
    // awards can still be granted and saved offline.
    for (AchievementGroupRecord& group : m_groups)
        group.achievements.erase(std::remove_if(group.achievements.begin(), group.achievements.end(),
                                                [](const AchievementRecord& r) { return !r.local; }),
                                 group.achievements.end());
    // Runs after the achievements are thinned out, since groups known from the service alone are
    // empty only then.
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(),
                                  [](const AchievementGroupRecord& g) { return g.achievements.empty(); }),
                   m_groups.end());
    m_firstByNameStale = true;
    if (TransactorImpl* transactor = Transactor())
        transactor->CancelOwner(this);
    // The requests are cancelled first and their views dropped second. Listeners waiting for a
    // grant or revoke are not called for these.
    m_pending.clear();
    m_state = StateInitialised;
}

// Stores the plain pointer for the next Idle. A view destroyed before that has to be taken out
// with DropDeferred.
void AchievementManager::Defer(AchievementViewBase* view, int32_t kind, int32_t code)
{
    m_deferred.push_back({view, kind, code});
}

void AchievementManager::DropDeferred(const AchievementViewBase* view)
{
    // The entries are blanked and not erased, because Idle may be walking a list by index at this
    // moment.
    for (DeferredResult& result : m_deferred)
        if (result.view == view)
            result.view = nullptr;
    // Set only while Idle runs, when the results being delivered are no longer in m_deferred.
    if (m_delivering)
        for (DeferredResult& result : *m_delivering)
            if (result.view == view)
                result.view = nullptr;
}

void AchievementManager::Idle(uint32_t)
{
    // Results deferred by this pass's callbacks wait for the next pass; a view destroyed by a
    // callback drops its later results of this pass.
    std::vector<DeferredResult> results;
    // After the swap new results land in the emptied member and not in the list being walked, so a
    // callback that defers again cannot keep this pass going for ever.
    results.swap(m_deferred);
    // Points at a local variable, so it has to be reset before Idle returns.
    m_delivering = &results;
    for (size_t i = 0; i < results.size(); ++i)
        if (AchievementViewBase* view = results[i].view)
        {
            // Cleared before the call, so the entry holds no pointer to a view that its own
            // callback destroys.
            results[i].view = nullptr;
            view->DeliverDeferred(results[i].kind, results[i].code);
        }
    m_delivering = nullptr;
}

// Only hands the node to the registrar's InitTime list; the manager itself comes into being when
// the node's Create is called.
void RegisterAchievementManager(TitleParameters& parameters)
{
    parameters.registrar.Register(ServiceRegistrar::List::InitTime,
                                  New<AchievementManagerNode>("ServiceRegistrar"));
}
}
