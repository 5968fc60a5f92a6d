// The achievements of the online features: the records built from the achievement table (rules
// table 268), the unlocks and counts a script asks for, and the award state kept with the online
// framework's achievement manager. An unlock marks the record at once and hands the award to the
// manager by name: while the account's services are not ready the manager keeps it as an offline
// award, once they are it goes to the service with the player as its owner. Nothing here needs a
// connection except that owner, the synchronisation at login and AwardedOnline.

#include "online/features/OnlineFeatures.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/log/Log.h"
#include "gui/framework/LocaleFormats.h"
#include "online/features/AchievementTable.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/M2DA.h"
#include "resources/rules/CRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <string_view>

namespace
{
// Names and groups travel to the framework as terminated texts of 32 bytes.
constexpr int32_t kAchievementsNameLimit = 32;
// The offline text's head takes the first 128 bytes, so an import needs at least 129 bytes before
// it looks for records.
constexpr int32_t kAchievementsOfflineHead = 128;

// Null while the rules or their table manager do not exist. Callers treat that like a table
// without rows, so a missing table is no error.
const C2DASource* AchievementsTable()
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* tables = rules ? rules->GetManager() : nullptr;
    return tables ? tables->GetTable(OnlineFeatures::kAchievementTable) : nullptr;
}

// The fallback is returned whenever the read reports failure, whatever the call left in the local
// value.
int32_t AchievementsIntOr(const C2DASource& table, int32_t row, uint32_t column, int32_t fallback)
{
    int32_t value = fallback;
    return table.GetIntAtRow(row, column, value) ? value : fallback;
}

// The rows a build reads: the table's rows, at most the limit.
int32_t AchievementsRowsRead(const C2DASource& table)
{
    return std::min(table.GetRowCount(), OnlineFeatures::kMaxAchievements);
}

// What identifies a row: its id, name and group. False when a cell cannot be read.
bool AchievementsReadKey(const C2DASource& table, int32_t row, int32_t& id, YDBase::YDString& name,
                         YDBase::YDString& group)
{
    // Reading stops at the first cell that fails, so the outputs behind it keep what the caller
    // put in them. Callers therefore start with id -1 and empty texts, which is also what a log of
    // a skipped row can show.
    return table.GetIntAtRow(row, C2DASource::IdColumnHash, id) &&
           table.GetStringAtRow(row, AchievementColumn::Name, name) &&
           table.GetStringAtRow(row, AchievementColumn::Group, group);
}

// A text into one of the framework's fixed fields, cut to fit with its terminator.
void AchievementsCopyBounded(char (&field)[kAchievementsNameLimit], const YDBase::YDString& text)
{
    // strncpy writes no terminator when the text fills the field, hence the explicit zero in the
    // last byte: a text of 40 bytes keeps its first 31. Callers check the name's length in
    // characters beforehand but not the group's, so a long group is cut here without a message.
    const YDBase::YDStringNarrow narrow = text.ToNarrow();
    std::strncpy(field, narrow.c_str(), sizeof field - 1);
    field[sizeof field - 1] = 0;
}

// Folds only the letters A to Z and does not depend on the process locale; every other byte,
// including those of accented letters, must match exactly.
bool AchievementsSameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// The match is exact in case and the first one wins. The result points into the given vector, so
// it must be used before that vector changes.
const OnlineAward* AchievementsFindAward(const std::vector<OnlineAward>& awards, const std::string& name)
{
    for (const OnlineAward& award : awards)
        if (award.name == name)
            return &award;
    return nullptr;
}

// Counts saturate: a script's count can only climb to the limit, never wrap.
int32_t AchievementsAddCount(int32_t count, int32_t amount)
{
    // The sum is made in 64 bits because a 32-bit one could overflow before it is clamped:
    // 2147483647 + 1 gives 2147483648, which comes back as 2147483647. A negative amount lowers
    // the count and stops at the smallest int32_t in the same way.
    const int64_t sum = static_cast<int64_t>(count) + amount;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}

// Works in two passes: the first finds the largest id to size the array, the second fills the
// records. A record's id is its index in m_achievements, which the lookups by id and by name rely
// on. It may run again, for instance once more rows exist: the sorted list is rebuilt, while the
// progress of records already known is kept.
void OnlineFeatures::InitializeOfflineAchievements()
{
    if (const C2DASource* table = AchievementsTable())
    {
        if (table->GetRowCount() > kMaxAchievements)
            QM_LOG(Error,
                   u"InitializeOfflineAchievements(): Error. Too many achievements! (%d > %d). Skipping additional "
                   u"achievements.",
                   table->GetRowCount(), kMaxAchievements);
        const int32_t rows = AchievementsRowsRead(*table);
        // Without both columns no key could be read, so the fill loop below does not run at all
        // and one message stands for all the rows.
        const bool keyed = table->GetColumnIndex(AchievementColumn::Name) >= 0 &&
                           table->GetColumnIndex(AchievementColumn::Group) >= 0;
        if (!keyed && rows > 0)
            QM_LOG(OnlineFeatures,
                   u"InitializeOfflineAchievements(): the achievement table has no name or no group column; none "
                   u"of its %d rows is read",
                   rows);
        // Starting at -1 makes a table without readable ids give length 0. Otherwise the length is
        // one more than the largest accepted id: 12 gives 13 records, and 450 is held to 399 and
        // gives 400.
        int32_t largest = -1;
        for (int32_t row = 0; row < rows; ++row)
        {
            int32_t id = -1;
            if (table->GetIntAtRow(row, C2DASource::IdColumnHash, id))
                largest = std::max(largest, id);
        }
        if (largest >= kMaxAchievements)
            QM_LOG(OnlineFeatures,
                   u"InitializeOfflineAchievements(): Error. Achievement ID is too large! (%d > %d). Skipping "
                   u"additional achievements.",
                   largest, kMaxAchievements);
        // Ids 0 to 399 are accepted: a row id at or past the limit neither sizes the array nor
        // gets a record, so no record exists that is neither listed nor defined to the framework.
        const int32_t length = std::min(largest, kMaxAchievements - 1) + 1;
        m_sortedAchievements.clear();
        // The array only grows, so records of an earlier build keep their place and progress. Ids
        // that no row uses stay as default records without a name, which other methods must
        // expect. Growing can move the records, so no pointer or reference to one may be held
        // across this call.
        if (static_cast<int32_t>(m_achievements.size()) < length)
            m_achievements.resize(static_cast<size_t>(length));

        Ydrin::IGameClient& game = Ydrin::GetGame();
        // The table's text cells hold talk-table string ids, not the words themselves. A missing
        // or negative id gives an empty text; 0 is looked up like any other id.
        auto text = [&game](const C2DASource& source, int32_t row, uint32_t column) {
            const int32_t stringId = AchievementsIntOr(source, row, column, -1);
            return stringId < 0 ? YDBase::YDString() : game.GetTalkTableString(static_cast<uint32_t>(stringId));
        };
        for (int32_t row = 0; keyed && row < rows; ++row)
        {
            int32_t id = -1;
            YDBase::YDString name;
            YDBase::YDString group;
            // The limit of 32 includes the terminator, so a name of 31 characters is accepted and
            // one of 32 is skipped. The negative id must be refused here, before it is used as an
            // index.
            if (!AchievementsReadKey(*table, row, id, name, group) || id < 0 ||
                static_cast<int32_t>(name.Length()) >= kAchievementsNameLimit)
            {
                QM_LOG(OnlineFeatures, u"InitializeOfflineAchievements(): row %d is skipped (id %d, name \"%s\")", row,
                       id, name.c_str());
                continue;
            }
            // No message for the single row: the check of the largest id has already logged that
            // such rows exist.
            if (id >= kMaxAchievements)
                continue;
            // The index is in range because the first pass read the same ids: an id that gets here
            // is neither above the largest one found nor above 399, and the array reaches to the
            // smaller of the two.
            AchievementRecord& record = m_achievements[static_cast<size_t>(id)];
            // A row new to this build (an add-in's) starts from its own columns like a first build.
            const bool fresh = record.Id != id;
            record.Id = id;
            record.Name = name;
            record.Group = group;
            // A row without this cell needs a count of 1, so a single step unlocks it. A negative
            // cell disables the achievement: the record keeps its id, name and group, but is left
            // out of the sorted list and is reported as disabled by AchievementsEntryOf.
            const int32_t required = AchievementsIntOr(*table, row, AchievementColumn::RequiredCount, 1);
            if (required < 0)
            {
                record.RequiredCount = -1;
                continue;
            }
            record.RowIndex = row;
            // A missing sort order becomes -1, which places the row ahead of those numbered from
            // 0.
            record.SortOrder = AchievementsIntOr(*table, row, AchievementColumn::SortOrder, -1);
            record.IsDefaultGroup = group == YDBase::YDString(u"default");
            record.Title = text(*table, row, AchievementColumn::Title);
            record.Description = text(*table, row, AchievementColumn::Description);
            record.ExtraText = text(*table, row, AchievementColumn::ExtraText);
            record.HowTo = text(*table, row, AchievementColumn::HowTo);
            // Here a cell of 0 means no reward, unlike the other text columns, where 0 is a string
            // id.
            if (AchievementsIntOr(*table, row, AchievementColumn::Reward, -1) > 0)
                record.Reward = text(*table, row, AchievementColumn::Reward);
            YDBase::YDString icon;
            record.Icon = table->GetStringAtRow(row, AchievementColumn::Icon, icon) ? icon : YDBase::YDString();
            record.Points = AchievementsIntOr(*table, row, AchievementColumn::Points, 0);
            record.Secret = AchievementsIntOr(*table, row, AchievementColumn::Secret, 0) != 0;
            record.TableFlag = AchievementsIntOr(*table, row, AchievementColumn::TableFlag, 0) != 0;
            // Progress starts afresh only on the first build, for a row new to the array, or for a
            // record that an earlier build disabled with -1. In any other rebuild Unlocked, Count
            // and RequiredCount stay as they were, so a player's progress survives it.
            if (!m_achievementsInitialised || fresh || record.RequiredCount == -1)
            {
                record.Unlocked = false;
                record.RequiredCount = required;
                record.Count = 0;
            }
            m_sortedAchievements.push_back(id);
        }
        // Orders by SortOrder, then by id, so the list does not depend on the table's row order.
        // Ids 9 and 3 with order 1 and id 20 with order -1 come out as 20, 3, 9.
        std::stable_sort(m_sortedAchievements.begin(), m_sortedAchievements.end(), [this](int32_t a, int32_t b) {
            const AchievementRecord& x = m_achievements[static_cast<size_t>(a)];
            const AchievementRecord& y = m_achievements[static_cast<size_t>(b)];
            return x.SortOrder != y.SortOrder ? x.SortOrder < y.SortOrder : x.Id < y.Id;
        });
    }
    // Set even when no table was found. From here on a build no longer resets every record, and
    // the test for a new id decides which ones start from their columns.
    m_achievementsInitialised = true;
}

// Reads the table itself rather than the records, so it does not depend on
// InitializeOfflineAchievements having run. The required count is not looked at, so a disabled
// achievement is defined to the framework too.
void OnlineFeatures::FillAwardDefinitions()
{
    m_awardDefinitions.clear();
    if (const C2DASource* table = AchievementsTable())
    {
        const int32_t rows = AchievementsRowsRead(*table);
        for (int32_t row = 0; row < rows; ++row)
        {
            int32_t id = -1;
            YDBase::YDString name;
            YDBase::YDString group;
            if (!AchievementsReadKey(*table, row, id, name, group) || id >= kMaxAchievements ||
                static_cast<int32_t>(name.Length()) >= kAchievementsNameLimit)
                continue;
            // The manager refuses a definition without a name or a group, and with it the whole
            // framework's start: such a row is left out of the definitions.
            if (name.IsEmpty() || group.IsEmpty())
            {
                QM_LOG(OnlineFeatures, u"FillAwardDefinitions(): row %d has no name or no group; it is not defined",
                       row);
                continue;
            }
            AwardDefinition definition;
            AchievementsCopyBounded(definition.name, name);
            AchievementsCopyBounded(definition.group, group);
            m_awardDefinitions.push_back(definition);
        }
    }
    // Without a framework the list just stays in the member. With no usable rows the framework is
    // given a count of 0, which replaces nothing in the records.
    if (m_framework)
        m_framework->SetAwardDefinitions(m_awardDefinitions.data(), static_cast<int32_t>(m_awardDefinitions.size()));
}

// Chooses between the two ways an award can go. False means that nothing was handed over, or that
// the framework refused it; the records are not touched here, so callers decide what a failure
// means for them.
bool OnlineFeatures::GrantAwards(const char* const* names, int32_t count)
{
    if (count <= 0 || !names || !m_framework || !m_framework->IsStarted())
        return false;
    // Services not ready: a null owner marks the award as an offline one, which needs the
    // achievement manager to exist.
    if (!m_servicesReady.load())
        return m_framework->HasAchievementManager() && m_framework->GrantAwards(nullptr, names, count);
    // Services ready: the award needs the current user as its owner. When no user id can be had
    // the grant fails; it does not fall back to the offline way.
    OnlineAwardOwner owner;
    if (!m_framework->GetCurrentUserId(owner.userId))
        return false;
    return m_framework->GrantAwards(&owner, names, count);
}

// The result tells whether the award was handed over, not whether the record is unlocked: after a
// failed grant it is false although the record now counts as unlocked. A repeated call then
// returns true at once, without another grant or telemetry event.
bool OnlineFeatures::UnlockAchievementById(int32_t id)
{
    if (id < 0 || id >= static_cast<int32_t>(m_achievements.size()))
    {
        QM_LOG(OnlineFeatures, u"UnlockAchievementById(%d): no achievement has that id", id);
        return false;
    }
    AchievementRecord& record = m_achievements[static_cast<size_t>(id)];
    if (record.Unlocked)
        return true;
    // An id inside the array may belong to no table row; its record has an empty name, and there
    // would be nothing to grant.
    if (record.Name.IsEmpty())
    {
        QM_LOG(OnlineFeatures, u"UnlockAchievementById(%d): no achievement has that id", id);
        return false;
    }
    record.Unlocked = true;
    record.IsNew = true;
    // The narrow text must outlive the call, since the array holds only a pointer into it.
    const YDBase::YDStringNarrow name = record.Name.ToNarrow();
    const char* const names[] = {name.c_str()};
    // A failed grant leaves the record unlocked: the award reaches the manager with the next
    // profile or login.
    if (!GrantAwards(names, 1))
        return false;
    SendTelemetry(OnlineTelemetry::Game, OnlineTelemetry::Achievement, YDBase::YDString::Formatted(u"%d", id), 0);
    return true;
}

// Compares the exact name, case included, and turns the record's position in the array into its
// id. An empty name is refused first because it would match the nameless records of unused ids.
bool OnlineFeatures::UnlockAchievement(const YDBase::YDString& name)
{
    if (name.IsEmpty())
        return false;
    for (const AchievementRecord& record : m_achievements)
        if (record.Name == name)
            return UnlockAchievementById(static_cast<int32_t>(&record - m_achievements.data()));
    QM_LOG(OnlineFeatures, u"UnlockAchievement(%s): no achievement has that name", name.c_str());
    return false;
}

// True only for the call that reaches the required count and unlocks the record. With 10 required
// and a count of 8, adding 3 gives 11: the count is set back to 10, the record is unlocked and the
// result is true. Adding 1 more gives 11 again, is set back to 10 and returns false.
bool OnlineFeatures::IncrementAchievementCount(int32_t id, int32_t amount)
{
    if (id < 0 || id >= static_cast<int32_t>(m_achievements.size()))
        return false;
    AchievementRecord& record = m_achievements[static_cast<size_t>(id)];
    const bool wasUnlocked = record.Unlocked;
    record.Count = AchievementsAddCount(record.Count, amount);
    if (record.Count < record.RequiredCount)
        return false;
    record.Count = record.RequiredCount;
    if (wasUnlocked)
        return false;
    // The grant's result is not passed on: the record is unlocked even when the award could not be
    // handed over, and the caller is told of the unlock.
    UnlockAchievementById(id);
    return true;
}

// An unknown name gives false, just like a locked achievement; a caller cannot tell the two apart.
bool OnlineFeatures::HasAchievement(const YDBase::YDString& name) const
{
    for (const AchievementRecord& record : m_achievements)
        if (record.Name == name)
            return record.Unlocked;
    return false;
}

bool OnlineFeatures::HasAchievementById(int32_t id) const
{
    return id >= 0 && id < static_cast<int32_t>(m_achievements.size()) &&
           m_achievements[static_cast<size_t>(id)].Unlocked;
}

// Returns a copy, so changing it does not change the achievement, and it stays valid when the
// array grows. An id out of range gives a default record.
OnlineFeatures::AchievementRecord OnlineFeatures::GetAchievement(int32_t id) const
{
    if (id < 0 || id >= static_cast<int32_t>(m_achievements.size()))
        return {};
    return m_achievements[static_cast<size_t>(id)];
}

void OnlineFeatures::ClearAchievementNew(int32_t id)
{
    if (id >= 0 && id < static_cast<int32_t>(m_achievements.size()))
        m_achievements[static_cast<size_t>(id)].IsNew = false;
}

// Clears the manager's awards and the player's progress but keeps what came from the table (ids,
// names, texts, required counts), so no new build is needed afterwards.
void OnlineFeatures::ResetAchievements()
{
    if (m_framework && m_framework->HasAchievementManager())
        m_framework->ResetAwards();
    for (AchievementRecord& record : m_achievements)
    {
        record.IsNew = false;
        record.AwardedOnline = false;
        record.Unlocked = false;
        record.Count = 0;
        record.UnlockDate = YDBase::YDString();
    }
}

void OnlineFeatures::SetUnlockDate(AchievementRecord& record, int64_t time)
{
    // Formatted into a local first, so a failed conversion leaves the date the record had.
    YDBase::YDString text;
    if (GUI::FormatLocaleDateA(time, text))
        record.UnlockDate = text;
}

// Merges the service's awards into the records and never locks one: an award the service does not
// report as given leaves the local unlock in place. ApplyAwardStateFromFramework, by contrast,
// takes over the framework's state in both directions.
void OnlineFeatures::SyncAchievementsWithServer()
{
    std::vector<OnlineAward> groups[2];
    const char* const names[] = {"default", "specialization"};
    // A group that cannot be read is emptied, so that nothing a failed call may have left in it is
    // merged.
    for (int i = 0; i < 2; ++i)
        if (!m_framework || !m_framework->GetAwardGroup(names[i], groups[i]))
            groups[i].clear();
    for (AchievementRecord& record : m_achievements)
    {
        if (record.Unlocked)
            record.AwardedOnline = true;
        const YDBase::YDStringNarrow name = record.Name.ToNarrow();
        for (const std::vector<OnlineAward>& awards : groups)
        {
            const OnlineAward* award = AchievementsFindAward(awards, name.c_str());
            if (!award)
                continue;
            if (award->awarded)
            {
                record.Unlocked = true;
                record.AwardedOnline = true;
            }
            // A year of 1970 or before is taken as no date, since a time of zero falls on 1
            // January 1970. The date is taken over independently of the awarded flag.
            if (award->dateYear > 1970)
                SetUnlockDate(record, award->date);
        }
    }
}

void OnlineFeatures::ApplyAwardStateFromFramework()
{
    if (!m_framework)
        return;
    // Keeps each group's awards by name, so the framework is asked once per group and not once per
    // record. A failed request is kept as an empty list and is not repeated for the group's other
    // records.
    std::map<std::string, std::vector<OnlineAward>> groups;
    for (AchievementRecord& record : m_achievements)
    {
        if (record.Name.IsEmpty())
            continue;
        const std::string group = record.Group.ToNarrow().c_str();
        auto found = groups.find(group);
        if (found == groups.end())
        {
            found = groups.emplace(group, std::vector<OnlineAward>()).first;
            if (!m_framework->GetAwardGroup(group.c_str(), found->second))
                found->second.clear();
        }
        if (const OnlineAward* award = AchievementsFindAward(found->second, record.Name.ToNarrow().c_str()))
        {
            // Overwrites in both directions: an award the framework knows but has not given locks
            // the record again. A record whose award is not found keeps its state.
            record.Unlocked = award->awarded;
            if (award->dateYear > 1970)
                SetUnlockDate(record, award->date);
        }
    }
}

// Reads records of the form name;group;number, each closed by '@', and returns how many awards
// were granted. From "Slayer;default;1@" come the name "Slayer", the group "default" and the
// number 1. An award is granted only if a record has that name and a different group; where the
// groups agree nothing is granted or counted.
int32_t OnlineFeatures::ImportOfflineAwardText(const char* data, int32_t length)
{
    if (!data || length <= 0)
        return 0;
    // The head starts with the data's version; the records run from byte 128 to the data's last
    // byte, which is where the text ends as the manager exports it (a zero before it ends it
    // sooner).
    const std::string version(data, static_cast<size_t>(std::min<int32_t>(length - 1, 32)));
    // The copy gives strtol a terminator that the raw data need not have. A head without a leading
    // number reads as 0 and is refused like version 1. The length test also keeps the search below
    // from starting past its end.
    if (std::strtol(version.c_str(), nullptr, 10) < 2 || length <= kAchievementsOfflineHead)
        return 0;
    // With 200 bytes the search covers bytes 128 to 198; with 129 it covers none and the text is
    // empty.
    const char* const textEnd = std::find(data + kAchievementsOfflineHead, data + length - 1, '\0');
    const bool detach = m_achievementsEnabled && m_framework;
    // The grants below are the profile's own: they raise no pop-up.
    if (detach)
        m_framework->SetAchievementListener(nullptr);
    int32_t granted = 0;
    const std::string_view text(data + kAchievementsOfflineHead,
                                static_cast<size_t>(textEnd - data - kAchievementsOfflineHead));
    // Only text closed by '@' counts as a record: in "a;b;1@c;d;1" the second one is ignored.
    for (size_t at = 0, end = 0; (end = text.find('@', at)) != std::string_view::npos; at = end + 1)
    {
        const std::string entry(text.substr(at, end - at));
        // An entry with fewer than two semicolons is skipped; when the first is missing, the
        // second search is not made.
        const size_t first = entry.find(';');
        const size_t second = first == std::string::npos ? first : entry.find(';', first + 1);
        if (second == std::string::npos)
            continue;
        // Name and group are cut to 31 characters, the same limit the award definitions have.
        const std::string name = entry.substr(0, std::min<size_t>(first, kAchievementsNameLimit - 1));
        const std::string group =
            entry.substr(first + 1, std::min<size_t>(second - first - 1, kAchievementsNameLimit - 1));
        // A number of zero or less, or a field that is no number, means there is no award to take
        // over.
        if (std::strtol(entry.c_str() + second + 1, nullptr, 10) <= 0)
            continue;
        for (const AchievementRecord& record : m_achievements)
        {
            if (!AchievementsSameNoCase(record.Name.ToNarrow().c_str(), name))
                continue;
            if (!AchievementsSameNoCase(record.Group.ToNarrow().c_str(), group))
            {
                const char* const names[] = {name.c_str()};
                if (GrantAwards(names, 1))
                    ++granted;
            }
            // The first record with the name settles the entry, whether or not the grant
            // succeeded.
            break;
        }
    }
    if (detach)
        m_framework->SetAchievementListener(this);
    return granted;
}

// The pointers lead into m_achievements, so they are good only until the next build grows that
// array. Disabled achievements and unused ids are not in the list.
std::vector<const OnlineFeatures::AchievementRecord*> OnlineFeatures::GetSortedAchievements() const
{
    std::vector<const AchievementRecord*> sorted;
    for (int32_t index : m_sortedAchievements)
        sorted.push_back(&m_achievements[static_cast<size_t>(index)]);
    return sorted;
}

void OnlineFeatures::OnAwardsRetrieved(int32_t result)
{
    // Also set back to false by a failed retrieval, so the flag describes the latest answer only.
    m_awardsRetrieved = result == 0 && m_framework && m_framework->HasAwardGroups();
}

// Awards outside the default group get neither a date nor a pop-up here, and without a GUI system
// none does. Unlocked is left alone: this only dates the record and queues its index for display.
void OnlineFeatures::OnAwardsReceived(const std::vector<OnlineAward>& awards, int32_t result)
{
    if (result != 0 || awards.empty())
        return;
    for (const OnlineAward& award : awards)
    {
        if (award.group != "default" || !Ydrin::GetGame().GetGUISystem())
            continue;
        YDBase::YDString name;
        name.AssignNarrow(award.name.c_str());
        for (AchievementRecord& record : m_achievements)
        {
            if (record.Name != name)
                continue;
            SetUnlockDate(record, static_cast<int64_t>(std::time(nullptr)));
            // An award received before the services are ready is not marked as online;
            // SyncAchievementsWithServer can mark it later.
            if (m_servicesReady.load())
                record.AwardedOnline = true;
            m_achievementPopupQueue.push_back(static_cast<int32_t>(&record - m_achievements.data()));
        }
    }
    // Saved once for the whole batch, after the last record has changed, and even if no award
    // matched a record.
    SaveProfile();
}

namespace
{
Ydrin::IOnlineFeatures::AchievementEntry AchievementsEntryOf(const OnlineFeatures::AchievementRecord& record)
{
    Ydrin::IOnlineFeatures::AchievementEntry entry;
    entry.id = record.Id;
    entry.points = record.Points;
    entry.title = record.Title;
    entry.description = record.Description;
    entry.requirement = record.ExtraText;
    entry.howToUnlock = record.HowTo;
    entry.icon = record.Icon;
    entry.unlockedDate = record.UnlockDate;
    entry.unlocked = record.Unlocked;
    entry.online = record.AwardedOnline;
    entry.isNew = record.IsNew;
    entry.secret = record.Secret;
    entry.defaultSet = record.IsDefaultGroup;
    // The entry carries the disabled state as -1 or 0, not as a boolean; the negative count comes
    // from the table's required count.
    entry.disabled = record.RequiredCount < 0 ? -1 : 0;
    entry.count = record.Count;
    return entry;
}
}

// Gives one entry per array element, so an entry's position is its id. Unlike
// GetSortedAchievements it includes disabled achievements and unused ids, which the caller has to
// filter out.
std::vector<Ydrin::IOnlineFeatures::AchievementEntry> OnlineFeatures::GetAchievementEntries() const
{
    std::vector<AchievementEntry> entries;
    entries.reserve(m_achievements.size());
    for (const AchievementRecord& record : m_achievements)
        entries.push_back(AchievementsEntryOf(record));
    return entries;
}

Ydrin::IOnlineFeatures::AchievementEntry OnlineFeatures::GetAchievementEntry(int32_t id) const
{
    // An id out of range gives the entry of a default record, not an error.
    return AchievementsEntryOf(GetAchievement(id));
}
