/*
 * Turns calls on achievement, group and tiered group views into catalogue lookups or service
 * requests, and turns the replies into listener callbacks. A request travels from a public method
 * through an AchievementService builder and SendRequest to a private reply handler, which maps the
 * error, updates the catalogue or the view, and then tells the listeners. When a request can't be
 * made, the same outcome is queued through the manager's Defer and comes back through
 * DeliverDeferred. For the current user the catalogue is the authority; for another owner online,
 * the view's own stored count, date or tier is. Views hold names rather than record pointers, so
 * they look their record up again on each use.
 */
#include "online/sdk/framework/AchievementViews.h"

#include "online/sdk/framework/AchievementManager.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/kit/KitBase.h"

#include <cstdint>

#include <strings.h>

namespace Vosk
{
namespace
{
// The result says whether the attribute exists, not whether text was written: with a null buffer
// or a size of 0 an existing value still gives true. The output is emptied before the null check,
// so a caller that ignores a false result reads an empty string and not old contents.
bool AchievementViewCopyAttribute(const std::string* value, char* out, int32_t size)
{
    if (out && size > 0)
        out[0] = 0;
    if (!value)
        return false;
    if (out && size > 0)
        KitCopyPart(out, size, value->c_str(), static_cast<int32_t>(value->size()));
    return true;
}

// Gives -1, 0 or 1 using only IsEarlier, asked in both directions; neither being earlier means
// equal. A missing date on either side also counts as equal, so a stable sort leaves such a pair
// in its present order.
int32_t AchievementViewCompareDates(const VoskDateTime* a, const VoskDateTime* b)
{
    if (!a || !b)
        return 0;
    if (VoskDateTime::IsEarlier(*a, *b))
        return -1;
    return VoskDateTime::IsEarlier(*b, *a) ? 1 : 0;
}

AchievementSource AchievementViewSource(const AchievementManager& manager)
{
    AchievementSource source;
    // The length handed over is the full size of the source's name field, which bounds the read by
    // that array rather than by a terminator.
    KitCopyPart(source.type, sizeof source.type, manager.GetSource().name,
                static_cast<int32_t>(sizeof manager.GetSource().name));
    return source;
}

// Taking the array by reference ties the limit to the real destination, so a buffer of another
// size doesn't compile. Null text becomes an empty name.
void AchievementViewCopyName(char (&out)[32], const char* text)
{
    KitCopy(out, text ? text : "", static_cast<int32_t>(sizeof out));
}

AchievementHistoryEntry AchievementViewHistory(const AchievementHistory& history)
{
    AchievementHistoryEntry entry;
    entry.ownerId = history.ownerId;
    entry.ownerType = history.ownerType;
    AchievementViewCopyName(entry.name, history.name);
    AchievementViewCopyName(entry.groupName, history.groupName);
    entry.date = history.date;
    entry.expireDate = history.expireDate;
    // The entry's value carries the history's type id; its extra field is left at the default 0.
    entry.value = history.typeId;
    return entry;
}

// The award date the reply brings for the name, if any.
bool AchievementViewReplyDate(const Txn& reply, const char* name, VoskDateTime& date)
{
    // The date parameter is written only on an exact, case-sensitive name match. The first
    // matching award wins and the rest of the reply isn't read.
    OwnedAchievementReader reader(reply, false);
    for (OwnedAchievement award; reader.Next(award);)
        if (std::strcmp(award.name, name) == 0)
        {
            date = award.date;
            return true;
        }
    return false;
}
}

int32_t AchievementHistoryEntry::DefaultOrder(const AchievementHistoryEntry& a, const AchievementHistoryEntry& b)
{
    return AchievementViewCompareDates(&a.date, &b.date);
}

// Both the deferred queue and the pending requests refer to this view by raw pointer, so they must
// be emptied before the object is gone. Otherwise a later idle pass or reply would call into freed
// memory.
AchievementViewBase::~AchievementViewBase()
{
    if (!m_manager)
        return;
    m_manager->DropDeferred(this);
    if (TransactorImpl* transactor = m_manager->Transactor())
        transactor->CancelOwner(this);
}

int32_t AchievementViewBase::ReplyCode(const Txn& reply, int32_t refused, int32_t refusal) const
{
    // An error on the whole reply takes precedence, and the per-name results are then not looked
    // at. The raw service code is stored with the manager before mapping, so it stays readable
    // there: for 19020 from an award, the stored code is 19020 while the caller gets
    // AchievementErrorNotAwardable.
    if (reply.error != 0)
    {
        m_manager->SetLastServerError(reply.error);
        return reply.error == refused ? refusal : MapAchievementError(reply.error);
    }
    AchievementExceptionReader exceptions(reply);
    char name[32];
    int32_t code = 0;
    while (exceptions.Next(name, sizeof name, code))
        if (code != 0)
        {
            m_manager->SetLastServerError(code);
            return code == refused ? refusal : MapAchievementError(code);
        }
    // Reached only when neither the reply nor a name in it failed; clearing here keeps an older
    // failure from being reported after a success.
    m_manager->SetLastServerError(0);
    return 0;
}

// On false no reply handler will run, so the caller has to queue the failure itself or the
// listener would wait forever. The body is in this source file, so the template can be
// instantiated implicitly only by the views defined here.
template <class T>
bool AchievementViewBase::SendRequest(Txn& record, T* self, void (T::*reply)(Txn&, void*, int32_t))
{
    TransactorImpl* transactor = m_manager->Transactor();
    if (!transactor)
        return false;
    // No user data is passed because the handlers ignore their last two arguments and take what
    // they need from the view itself.
    transactor->NonblockCallback(record, Functor::Member(self, reply), nullptr, AchievementManager::RequestTimeout);
    return true;
}

// Without a transactor the request is dropped silently; the callers are evaluations, which report
// no result to a listener.
void AchievementViewBase::SendWithoutReply(Txn& record)
{
    if (TransactorImpl* transactor = m_manager->Transactor())
        transactor->Send(record);
}

// --- Achievement view ---

AchievementView::AchievementView(AchievementManager* manager, const char* group, const char* name,
                                 const AchievementOwner& owner)
    : AchievementViewBase(manager), m_owner(owner)
{
    AchievementViewCopyName(m_groupName, group);
    AchievementViewCopyName(m_name, name);
}

bool AchievementView::GetAttribute(const char* key, char* out, int32_t size) const
{
    // The lookup doesn't depend on being online, unlike the group views' attributes, which are
    // refused offline.
    const AchievementRecord* record = m_manager->FindAchievement(m_groupName, m_name);
    return AchievementViewCopyAttribute(record ? record->Attribute(key) : nullptr, out, size);
}

bool AchievementView::IsTitleDefined() const
{
    const AchievementRecord* record = m_manager->FindAchievement(m_groupName, m_name);
    return record && record->local;
}

// Although const, this refreshes the mutable m_count whenever the catalogue is consulted, and a
// record that can't be found resets it to 0. Offline, the catalogue answers for whichever owner
// the view has.
int32_t AchievementView::GetAwardCount() const
{
    // Another owner's view keeps what its fetch brought while online.
    if (!m_manager->IsOnline() || m_manager->IsCurrentUser(m_owner))
    {
        const AchievementRecord* record = m_manager->FindAchievement(m_groupName, m_name);
        m_count = record ? record->awardCount : 0;
    }
    return m_count;
}

// The pointer isn't owned by the caller: for the current user it points into the catalogue record,
// for another owner into this view, and it lives no longer than either. Non-null doesn't mean
// awarded, since an unset date is returned as well; check IsAwarded for that.
const VoskDateTime* AchievementView::GetAwardDate() const
{
    if (!m_manager->IsOnline())
        return nullptr;
    if (m_manager->IsCurrentUser(m_owner))
    {
        const AchievementRecord* record = m_manager->FindAchievement(m_groupName, m_name);
        return record ? &record->awardDate : nullptr;
    }
    return &m_date;
}

void AchievementView::AddHistory(const AchievementHistory& history)
{
    m_histories.Add(std::make_unique<AchievementHistoryEntry>(AchievementViewHistory(history)));
}

void AchievementView::FetchHistories(int32_t chunkSize)
{
    // Cleared before the online check, so a fetch that fails leaves an empty list instead of the
    // previous results.
    m_histories.Clear();
    if (!m_manager->IsOnline())
        return m_manager->Defer(this, Histories, AchievementErrorOffline);
    Txn record;
    const char* names[] = {m_name};
    AchievementService::BuildGetAchievementHistories(record, &m_owner, names, 1, nullptr, chunkSize);
    if (!SendRequest(record, this, &AchievementView::OnHistoriesReply))
        m_manager->Defer(this, Histories, AchievementErrorNetwork);
}

void AchievementView::OnHistoriesReply(Txn& reply, void*, int32_t)
{
    // Only the reply's overall error is examined here, not the per-name results that ReplyCode
    // would read. The listeners are told in either case, with 0 or the code.
    const int32_t code = m_manager->TakeServerError(reply.error);
    if (code == 0)
    {
        AchievementHistoryReader reader(reply, true);
        for (AchievementHistory history; reader.Next(history);)
            AddHistory(history);
    }
    m_manager->Tell([&](AchievementManagerListener& listener) { listener.OnAchievementHistories(this, code); });
}

// Title-defined records are marked in the catalogue at once, when offline or when the view belongs
// to the current user; offline that is the whole award. In all other cases the service decides, so
// being offline is an error. Online, a name missing from the catalogue is still sent, because
// record is checked only for the local case.
void AchievementView::Award()
{
    AchievementRecord* record = m_manager->FindAchievement(m_groupName, m_name);
    const bool local = record && record->local;
    const bool online = m_manager->IsOnline();
    if (local && (!online || m_manager->IsCurrentUser(m_owner)))
    {
        // Only title-defined records are limited to one award here. Others go to the service each
        // time, and their count can grow past 1.
        if (record->awardCount != 0)
            return m_manager->Defer(this, Awarded, AchievementErrorAlreadyAwarded);
        // Set before the request is sent, so a second call meets the already awarded check even
        // while the first reply is outstanding. OnAwardReply therefore leaves local records alone;
        // adding there too would turn one award into a count of 2.
        record->awardCount = 1;
        if (!online)
        {
            // An award the platform knows by its own id is told by the platform.
            if (record->xboxId == -1)
                m_manager->Defer(this, Awarded, 0);
            return;
        }
    }
    else if (!online)
        return m_manager->Defer(this, Awarded, AchievementErrorOffline);
    Txn request;
    const char* names[] = {m_name};
    const AchievementSource source = AchievementViewSource(*m_manager);
    AchievementService::BuildSetAchievements(request, &m_owner, names, 1, &source);
    if (!SendRequest(request, this, &AchievementView::OnAwardReply))
        m_manager->Defer(this, Awarded, AchievementErrorNetwork);
}

void AchievementView::OnAwardReply(Txn& reply, void*, int32_t)
{
    const int32_t code = ReplyCode(reply, 19020, AchievementErrorNotAwardable);
    if (code == 0)
    {
        AchievementRecord* record = m_manager->FindAchievement(m_groupName, m_name);
        const bool current = m_manager->IsCurrentUser(m_owner);
        // A count the service sent may already stand at the top of the range.
        if (record && !record->local && current && record->awardCount < INT32_MAX)
            ++record->awardCount;
        VoskDateTime date;
        // The date is kept in two places because GetAwardDate reads the record for the current
        // user and m_date for others. A reply without a date for this name changes neither.
        if (AchievementViewReplyDate(reply, m_name, date))
        {
            m_date = date;
            if (record && current)
                record->awardDate = date;
        }
        m_manager->RecordEvent("EVNG");
    }
    m_manager->Tell([&](AchievementManagerListener& listener) { listener.OnAchievementAwarded(this, code); });
}

void AchievementView::Unaward()
{
    if (!m_manager->IsOnline())
        return m_manager->Defer(this, Unawarded, AchievementErrorOffline);
    // For another owner this tests the stored count, so a view whose count was never filled in is
    // refused without asking the service.
    if (!IsAwarded())
        return m_manager->Defer(this, Unawarded, AchievementErrorNothingToRevoke);
    Txn request;
    const char* names[] = {m_name};
    const AchievementSource source = AchievementViewSource(*m_manager);
    AchievementService::BuildUnsetAchievements(request, &m_owner, names, 1, &source);
    if (!SendRequest(request, this, &AchievementView::OnUnawardReply))
        m_manager->Defer(this, Unawarded, AchievementErrorNetwork);
}

void AchievementView::OnUnawardReply(Txn& reply, void*, int32_t)
{
    const int32_t code = ReplyCode(reply, 19021, AchievementErrorRevokeRefused);
    if (code == 0)
    {
        // Another owner's award isn't in this catalogue, so the record changes only for the
        // current user. The count goes down by one and stops at 0: 3 becomes 2, and 0 stays 0.
        if (m_manager->IsCurrentUser(m_owner))
            if (AchievementRecord* record = m_manager->FindAchievement(m_groupName, m_name))
                record->awardCount = record->awardCount > 0 ? record->awardCount - 1 : 0;
        m_manager->RecordEvent("EVNR");
    }
    m_manager->Tell([&](AchievementManagerListener& listener) { listener.OnAchievementUnawarded(this, code); });
}

void AchievementView::Evaluate()
{
    if (!m_manager->IsOnline())
        return;
    Txn request;
    const char* names[] = {m_name};
    AchievementService::BuildEvalAchievements(request, &m_owner, names, 1);
    SendWithoutReply(request);
}

// Sends a queued outcome to the same listener callback the matching reply handler would use, so
// the game handles both alike. Kinds that belong to other views are ignored.
void AchievementView::DeliverDeferred(int32_t kind, int32_t code)
{
    m_manager->Tell([&](AchievementManagerListener& listener) {
        if (kind == Awarded)
            listener.OnAchievementAwarded(this, code);
        else if (kind == Unawarded)
            listener.OnAchievementUnawarded(this, code);
        else if (kind == Histories)
            listener.OnAchievementHistories(this, code);
    });
}

// With one awarded and one not, the awarded one sorts first whatever the names. Two awarded views
// compare by date; offline both dates are null, so they tie and Sort keeps their order.
int32_t AchievementView::DefaultOrder(const AchievementView& a, const AchievementView& b)
{
    const bool leftAwarded = a.IsAwarded();
    const bool rightAwarded = b.IsAwarded();
    if (leftAwarded != rightAwarded)
        return leftAwarded ? -1 : 1;
    if (leftAwarded)
        return AchievementViewCompareDates(a.GetAwardDate(), b.GetAwardDate());
    return strcasecmp(a.m_name, b.m_name);
}

// --- Group view ---

GroupView::GroupView(AchievementManager* manager, const char* name) : AchievementViewBase(manager)
{
    AchievementViewCopyName(m_name, name);
}

int32_t GroupView::GetAchievementCount() const
{
    const AchievementGroupRecord* group = m_manager->FindGroup(m_name);
    return group ? static_cast<int32_t>(group->achievements.size()) : 0;
}

// Rebuilds the list from the catalogue on every call. This destroys the views handed out before,
// along with their histories and pending requests, so a caller must not keep an achievement
// pointer across calls. The returned list belongs to this group view.
AchievementViewList* GroupView::GetAchievements()
{
    m_achievements.Clear();
    // Offline there is no current user to name, so the new views get a default owner; their counts
    // still come from the catalogue.
    const AchievementOwner owner = m_manager->IsOnline() ? m_manager->CurrentUser() : AchievementOwner{};
    if (const AchievementGroupRecord* group = m_manager->FindGroup(m_name))
        for (const AchievementRecord& record : group->achievements)
            m_achievements.Add(std::make_unique<AchievementView>(m_manager, m_name, record.name, owner));
    return &m_achievements;
}

bool GroupView::GetAttribute(const char* key, char* out, int32_t size) const
{
    // Being offline is treated like a missing group, giving false and an empty output.
    const AchievementGroupRecord* group = m_manager->IsOnline() ? m_manager->FindGroup(m_name) : nullptr;
    return AchievementViewCopyAttribute(group ? group->Attribute(key) : nullptr, out, size);
}

void GroupView::Evaluate()
{
    if (!m_manager->IsOnline())
        return;
    Txn request;
    const char* groups[] = {m_name};
    // The owner is read when the request is built, since a plain group view stores none and
    // follows whoever is the current user.
    const AchievementOwner owner = m_manager->CurrentUser();
    AchievementService::BuildEvalAchievementsByGroup(request, &owner, groups, 1);
    SendWithoutReply(request);
}

void GroupView::FetchHistories(int32_t chunkSize)
{
    if (!m_manager->IsOnline())
        return m_manager->Defer(this, Histories, AchievementErrorOffline);
    Txn request;
    const char* groups[] = {m_name};
    const AchievementOwner owner = m_manager->CurrentUser();
    AchievementService::BuildGetAchievementHistoriesByGroup(request, &owner, groups, 1, nullptr, chunkSize);
    if (!SendRequest(request, this, &GroupView::OnHistoriesReply))
        m_manager->Defer(this, Histories, AchievementErrorNetwork);
}

void GroupView::OnHistoriesReply(Txn& reply, void*, int32_t)
{
    const int32_t code = m_manager->TakeServerError(reply.error);
    if (code == 0)
    {
        // Fresh views start with empty histories, so entries from an earlier fetch can't be
        // duplicated. It also means that achievement views obtained before this reply no longer
        // exist when the listener is called.
        GetAchievements();
        AchievementHistoryReader reader(reply, true);
        for (AchievementHistory history; reader.Next(history);)
            if (AchievementView* view = m_achievements.FindByName(history.name))
                view->AddHistory(history);
    }
    m_manager->Tell([&](AchievementManagerListener& listener) { listener.OnGroupHistories(this, code); });
}

// Works on the views already built; calling GetAchievements here would replace them instead.
void GroupView::ClearHistories()
{
    for (int32_t i = 0; i < m_achievements.GetCount(); ++i)
        m_achievements.GetAt(i)->ClearHistories();
}

void GroupView::DeliverDeferred(int32_t kind, int32_t code)
{
    if (kind == Histories)
        m_manager->Tell([&](AchievementManagerListener& listener) { listener.OnGroupHistories(this, code); });
}

int32_t GroupView::DefaultOrder(const GroupView& a, const GroupView& b)
{
    return strcasecmp(a.m_name, b.m_name);
}

// --- Tiered group view ---

TieredGroupView::TieredGroupView(AchievementManager* manager, const char* name, const AchievementOwner& owner,
                                 int32_t tier)
    : AchievementViewBase(manager), m_owner(owner), m_tier(tier)
{
    AchievementViewCopyName(m_name, name);
}

// Tells offline (-1) apart from an unknown or empty group (0).
int32_t TieredGroupView::GetTierCount() const
{
    if (!m_manager->IsOnline())
        return -1;
    const AchievementGroupRecord* group = m_manager->FindGroup(m_name);
    return group ? static_cast<int32_t>(group->achievements.size()) : 0;
}

// For the current user the tier is worked out from the catalogue as the highest awarded position,
// and cached in m_tier. Gaps don't matter: with positions 0 and 2 awarded the answer is 2, and
// with none awarded it is -1. For another owner the stored tier is returned as it is.
int32_t TieredGroupView::GetCurrentTier()
{
    if (!m_manager->IsOnline())
        return -1;
    if (!m_manager->IsCurrentUser(m_owner))
        return m_tier;
    int32_t highest = -1;
    if (const AchievementGroupRecord* group = m_manager->FindGroup(m_name))
        for (const AchievementRecord& record : group->achievements)
            if (record.awardCount > 0 && record.tierPosition > highest)
                highest = record.tierPosition;
    m_tier = highest;
    return highest;
}

const AchievementRecord* TieredGroupView::TierAchievement(int32_t tier) const
{
    // Callers pass -1 for "no tier", which must not match a record whose own position is negative.
    if (tier < 0)
        return nullptr;
    if (const AchievementGroupRecord* group = m_manager->FindGroup(m_name))
        for (const AchievementRecord& record : group->achievements)
            if (record.tierPosition == tier)
                return &record;
    return nullptr;
}

bool TieredGroupView::GetTierAttribute(int32_t tier, const char* key, char* out, int32_t size) const
{
    const AchievementRecord* record = m_manager->IsOnline() ? TierAchievement(tier) : nullptr;
    return AchievementViewCopyAttribute(record ? record->Attribute(key) : nullptr, out, size);
}

bool TieredGroupView::GetCurrentTierAttribute(const char* key, char* out, int32_t size)
{
    // With no tier reached, or offline, the tier is -1 and the result is false with an empty
    // output.
    return GetTierAttribute(GetCurrentTier(), key, out, size);
}

bool TieredGroupView::GetAttribute(const char* key, char* out, int32_t size) const
{
    const AchievementGroupRecord* group = m_manager->IsOnline() ? m_manager->FindGroup(m_name) : nullptr;
    return AchievementViewCopyAttribute(group ? group->Attribute(key) : nullptr, out, size);
}

void TieredGroupView::Evaluate()
{
    if (!m_manager->IsOnline())
        return;
    Txn request;
    const char* groups[] = {m_name};
    AchievementService::BuildEvalAchievementsByGroup(request, &m_owner, groups, 1);
    SendWithoutReply(request);
}

void TieredGroupView::Advance()
{
    if (!m_manager->IsOnline())
        return m_manager->Defer(this, Advanced, AchievementErrorOffline);
    const int32_t tier = GetCurrentTier();
    // Tiers count from 0, so with three tiers a current tier of 2 is the last and is refused,
    // while -1 goes on to request tier 0. An empty group is refused here as well, since -1 >= 0 -
    // 1.
    if (tier >= GetTierCount() - 1)
        return m_manager->Defer(this, Advanced, AchievementErrorAlreadyAwarded);
    const AchievementRecord* next = TierAchievement(tier + 1);
    // The count alone doesn't prove that the next position exists, because the catalogue's
    // positions may have gaps.
    if (!next)
        return m_manager->Defer(this, Advanced, AchievementErrorNoNextTier);
    Txn request;
    const char* names[] = {next->name};
    const AchievementSource source = AchievementViewSource(*m_manager);
    AchievementService::BuildSetAchievements(request, &m_owner, names, 1, &source);
    // Remembered before sending because the reply handler reads the tier from this field. Advance
    // and StepBack share it, so it holds the tier of the latest request only.
    m_requestedTier = tier + 1;
    if (!SendRequest(request, this, &TieredGroupView::OnAdvanceReply))
        m_manager->Defer(this, Advanced, AchievementErrorNetwork);
}

void TieredGroupView::OnAdvanceReply(Txn& reply, void*, int32_t)
{
    const int32_t code = ReplyCode(reply, 19020, AchievementErrorNotAwardable);
    if (code == 0)
    {
        // This is what another owner's view reports from now on. For the current user
        // GetCurrentTier recomputes from the catalogue, so the award count below has to change
        // too.
        m_tier = m_requestedTier;
        if (m_manager->IsCurrentUser(m_owner))
            if (const AchievementRecord* record = TierAchievement(m_requestedTier))
                if (AchievementRecord* entry = m_manager->FindAchievement(m_name, record->name))
                    entry->awardCount = 1;
        m_manager->RecordEvent("EVNP");
    }
    m_manager->Tell([&](AchievementManagerListener& listener) { listener.OnTierAdvanced(this, code); });
}

void TieredGroupView::StepBack()
{
    if (!m_manager->IsOnline())
        return m_manager->Defer(this, SteppedBack, AchievementErrorOffline);
    const int32_t tier = GetCurrentTier();
    // Tier 0 can't be stepped back from, and it gets its own code, apart from the case of no tier
    // at all (-1). Being offline also yields -1 but has been handled above.
    if (tier == 0)
        return m_manager->Defer(this, SteppedBack, AchievementErrorFirstTier);
    if (tier < 0)
        return m_manager->Defer(this, SteppedBack, AchievementErrorNothingToRevoke);
    const AchievementRecord* current = TierAchievement(tier);
    if (!current)
        return m_manager->Defer(this, SteppedBack, AchievementErrorNoTierAchievement);
    Txn request;
    const char* names[] = {current->name};
    const AchievementSource source = AchievementViewSource(*m_manager);
    AchievementService::BuildUnsetAchievements(request, &m_owner, names, 1, &source);
    // Holds the tier being revoked, not the one to land on; OnStepBackReply subtracts 1.
    m_requestedTier = tier;
    if (!SendRequest(request, this, &TieredGroupView::OnStepBackReply))
        m_manager->Defer(this, SteppedBack, AchievementErrorNetwork);
}

void TieredGroupView::OnStepBackReply(Txn& reply, void*, int32_t)
{
    const int32_t code = ReplyCode(reply, 19021, AchievementErrorRevokeRefused);
    if (code == 0)
    {
        // Zeroing the count makes GetCurrentTier fall to the next highest awarded position for the
        // current user. With 0 and 2 awarded, revoking 2 gives 0 on the next query, whereas the
        // stored tier below becomes 1 until that query replaces it.
        if (m_manager->IsCurrentUser(m_owner))
            if (const AchievementRecord* record = TierAchievement(m_requestedTier))
                if (AchievementRecord* entry = m_manager->FindAchievement(m_name, record->name))
                    entry->awardCount = 0;
        m_manager->RecordEvent("EVND");
        m_tier = m_requestedTier - 1;
    }
    m_manager->Tell([&](AchievementManagerListener& listener) { listener.OnTierSteppedBack(this, code); });
}

void TieredGroupView::FetchHistories(int32_t chunkSize)
{
    // Old entries go first, so the list is empty while the request runs and stays empty if it
    // fails.
    m_histories.Clear();
    if (!m_manager->IsOnline())
        return m_manager->Defer(this, Histories, AchievementErrorOffline);
    Txn request;
    const char* groups[] = {m_name};
    AchievementService::BuildGetAchievementHistoriesByGroup(request, &m_owner, groups, 1, nullptr, chunkSize);
    if (!SendRequest(request, this, &TieredGroupView::OnHistoriesReply))
        m_manager->Defer(this, Histories, AchievementErrorNetwork);
}

void TieredGroupView::OnHistoriesReply(Txn& reply, void*, int32_t)
{
    const int32_t code = m_manager->TakeServerError(reply.error);
    if (code == 0)
    {
        AchievementHistoryReader reader(reply, true);
        // All tiers' entries go into this view's single list, in reply order; the achievement name
        // in each entry tells them apart.
        for (AchievementHistory history; reader.Next(history);)
            m_histories.Add(std::make_unique<AchievementHistoryEntry>(AchievementViewHistory(history)));
    }
    m_manager->Tell([&](AchievementManagerListener& listener) { listener.OnTieredGroupHistories(this, code); });
}

// Translates a queued kind into the tier callbacks, with the code that Advance, StepBack or
// FetchHistories gave when it couldn't send.
void TieredGroupView::DeliverDeferred(int32_t kind, int32_t code)
{
    m_manager->Tell([&](AchievementManagerListener& listener) {
        if (kind == Advanced)
            listener.OnTierAdvanced(this, code);
        else if (kind == SteppedBack)
            listener.OnTierSteppedBack(this, code);
        else if (kind == Histories)
            listener.OnTieredGroupHistories(this, code);
    });
}

int32_t TieredGroupView::DefaultOrder(const TieredGroupView& a, const TieredGroupView& b)
{
    // Case is ignored for ordering only; the lookups by name compare exactly.
    return strcasecmp(a.m_name, b.m_name);
}

TieredGroupView* TieredGroupViewList::FindByNameAndOwner(const char* name, int64_t userId) const
{
    if (!name || !name[0])
        return nullptr;
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        TieredGroupView* view = GetAt(i);
        // Only the owner's id is compared, not any other part of the owner. The same group name
        // may occur once per user in this list, so the name alone wouldn't pick out a view.
        if (view->GetOwner().id == userId && std::strcmp(view->GetName(), name) == 0)
            return view;
    }
    return nullptr;
}
}
