/*
 * Keeps the two alert lists the interface observes and decides for each game event whether an
 * alert is added, changed, dropped or ignored. A small alert is looked up by type or appended from
 * the pool, then filled in place. An uber alert is filled before it enters its list; PopUberAlert
 * later takes the first one off and turns some types into small alerts through the same Set
 * methods. Both lists hold bare pointers: small alerts go back to the pool, uber ones are deleted.
 * Game facts come through the Environment, which can be replaced.
 */
#include "world/areas/PartyNotifications.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "client/module/ModuleJournal.h"
#include "messages/smartdata/MemberNames.h"
#include "resources/tlk/TlkString.h"
#include "world/items/ItemRules.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <new>

// --- Alert ---------------------------------------------------------------------------------------

Alert::Alert()
{
    // Ties each member to the name it is read by. The name can differ from the member, as with
    // "New" for isNew, so renaming a member is harmless while changing a string breaks whoever
    // looks it up.
    DeclareAttribute(u"Type", type);
    DeclareAttribute(u"ObjectID", objectId);
    DeclareAttribute(u"Portrait", portrait);
    DeclareAttribute(u"QuestResRef", questResRef);
    DeclareAttribute(u"QuestName", questName);
    DeclareAttribute(u"QuestCompleted", questCompleted);
    DeclareAttribute(u"CustomText", customText);
    DeclareAttribute(u"CustomIcon", customIcon);
    DeclareAttribute(u"New", isNew);
    DeclareAttribute(u"IntegerArg", integerArg);
    DeclareAttribute(u"WasUber", wasUber);
}

Alert::~Alert() = default;

// --- AlertPool -----------------------------------------------------------------------------------

AlertPool::AlertPool(uint32_t initial) : m_records(initial) {}

// A record is plain bytes, so freeing the storage alone would run no Alert destructor. Alerts
// still out have to be destroyed before m_records goes.
AlertPool::~AlertPool()
{
    ReleaseAll();
}

bool AlertPool::Grow(uint32_t n)
{
    // An injected failure is used up by one call: this growth is refused, the next one reaches the
    // pool again.
    if (m_failNextGrowth)
    {
        m_failNextGrowth = false;
        return false;
    }
    return m_records.Grow(n);
}

// With 13 records all taken, the next call grows by 13 to 26, and later by 26 to 52. The result is
// raw memory: the caller must construct an Alert in it, because Release runs the destructor there.
void* AlertPool::Take()
{
    // The records grow by doubling inside the pool; an injected failure stands for the heap
    // refusing that block.
    if (GetUsedCount() == GetCapacity() && !Grow(GetCapacity()))
        return nullptr;
    return m_records.Take();
}

bool AlertPool::Release(Alert* alert)
{
    // The alert was constructed at the start of its record, so both share one address and the cast
    // leads back to the record.
    Record* record = reinterpret_cast<Record*>(alert);
    return m_records.Return(record, [](Record* taken) { std::launder(reinterpret_cast<Alert*>(taken))->~Alert(); });
}

void AlertPool::ReleaseAll()
{
    m_records.ReturnAll([](Record* taken) { std::launder(reinterpret_cast<Alert*>(taken))->~Alert(); });
}

// --- what alerts read of the game ----------------------------------------------------------------

int32_t Notifications::Environment::GetGameMode()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // Without a client the mode is 0, which differs from LoadingGameMode, so alerts are then not
    // held back.
    return app ? app->GetGameMode() : 0;
}

bool Notifications::Environment::GetAbility(uint32_t ability, AbilityFacts& out)
{
    const Ability* record = GetAbilityRecord(ability);
    if (!record)
        return false;
    // Reached only with a record, so on a false return out keeps what the caller had in it.
    out.abilityType = static_cast<int32_t>(record->abilityType.Value());
    out.guiType = record->guiType.Value();
    out.nameStrRef = record->nameStrRef.Value();
    out.icon = record->icon.Value();
    return true;
}

YDBase::YDString Notifications::Environment::GetPortrait(ObjectId creature)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* found = app ? app->GetCreatureByObjectId(creature) : nullptr;
    if (!found)
        return YDBase::YDString();
    // The member id is worked out once, on the first call that finds a creature, and kept for
    // later calls.
    static const uint32_t portraitId = SmartData::MemberIdOf(u"Portrait");
    return found->GetMember(portraitId)->ToString();
}

YDBase::YDString Notifications::Environment::GetTalkText(int32_t stringId)
{
    // The check covers both "no name" values used here, the -1 that AbilityFacts starts with and
    // the 0 from GetSpecialization; either gives an empty text.
    return stringId > 0 ? TlkString(static_cast<uint32_t>(stringId)).GetText() : YDBase::YDString();
}

void Notifications::Environment::GetSpecialization(int32_t row, int32_t& nameStrRef, YDBase::YDString& icon)
{
    const ItemRules& rules = ItemRules::Get();
    // Each column falls back on its own, so a row with an icon but no name still delivers the
    // icon.
    if (!rules.GetInt(SpecializationTable, row, Crc32Wide(u"namestrref"), nameStrRef))
        nameStrRef = 0;
    if (!rules.GetString(SpecializationTable, row, Crc32Wide(u"icon"), icon))
        icon = YDBase::YDString();
}

bool Notifications::Environment::IsPlotCompleted(const YDBase::YDString& plot)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    const Client::IModuleJournal* journal = module ? module->GetJournal() : nullptr;
    // A missing client, module or journal counts as "not completed".
    return journal && journal->IsPlotCompleted(plot);
}

// --- Notifications -------------------------------------------------------------------------------

Notifications& Notifications::Get()
{
    static Notifications list;
    return list;
}

Notifications::Notifications() = default;

// The pool is declared after the lists and so is destroyed before them. Clearing first means the
// lists hold no pointers into it by then, and the uber alerts, which the pool does not know, get
// deleted.
Notifications::~Notifications()
{
    Clear();
}

void Notifications::SetEnvironment(Environment* environment)
{
    // Only the pointer is kept, so a replacement must outlive its use here or be taken out again
    // with null.
    m_environment = environment ? environment : &m_programEnvironment;
}

bool Notifications::Loading()
{
    // The mode is asked on every raise and not remembered, so alerts resume as soon as the mode
    // changes.
    return m_environment->GetGameMode() == LoadingGameMode;
}

Alert* Notifications::NewAlert()
{
    void* room = m_pool.Take();
    if (!room)
    {
        // Without room the alert is skipped: the player misses a notice, nothing else breaks.
        if (!m_poolFailureLogged)
            QM_LOG(Error, u"Notifications: no room for another alert; alerts are skipped");
        m_poolFailureLogged = true;
        return nullptr;
    }
    // The alert belongs to the pool although it is built with new; it must go back through
    // m_pool.Release and never through delete.
    return new (room) Alert();
}

int32_t Notifications::FindAlert(AlertType type) const
{
    const YDBase::YDDynArray<Alert*>& alerts = m_alerts.Value();
    // Types other than Approval are kept to one alert by the methods that raise them, so the first
    // match is the only one. Approval can have one alert for each follower; FindApprovalAlert
    // tells those apart.
    for (int32_t i = 0; i < alerts.Size(); ++i)
        if (alerts.Data()[i]->GetType() == type)
            return i;
    return -1;
}

Alert* Notifications::GetAlert(AlertType type) const
{
    const int32_t index = FindAlert(type);
    return index < 0 ? nullptr : m_alerts.Value().Data()[index];
}

// The index must be valid; it is not checked. The pointer is read before RemoveAt changes the
// slots, and the alert is destroyed only once the list no longer holds it. Callers send the change
// notification themselves.
void Notifications::EraseAlert(int32_t index)
{
    YDBase::YDDynArray<Alert*>& alerts = m_alerts.MutableValue();
    Alert* alert = alerts.Data()[index];
    alerts.RemoveAt(index);
    m_pool.Release(alert);
}

void Notifications::RemoveAlert(AlertType type)
{
    const int32_t index = FindAlert(type);
    if (index < 0)
        return;
    EraseAlert(index);
    m_alerts.NotifyChanged();
}

Alert* Notifications::AppendAlert(AlertType type)
{
    Alert* alert = NewAlert();
    if (!alert)
        return nullptr;
    alert->type.SetValue(static_cast<uint32_t>(type));
    // The alert is in the list before its other fields are set, so the caller has to fill it and
    // then notify.
    m_alerts.MutableValue().Add(alert);
    return alert;
}

Alert* Notifications::GetOrAddAlert(AlertType type)
{
    if (Alert* found = GetAlert(type))
        return found;
    return AppendAlert(type);
}

Alert* Notifications::NewUberAlert(AlertType type)
{
    // A failed allocation gives null here instead of an exception, and the callers then drop the
    // alert. Once appended, it stays owned by the uber list until PopUberAlert or Clear deletes
    // it.
    Alert* alert = new (std::nothrow) Alert();
    if (alert)
        alert->type.SetValue(static_cast<uint32_t>(type));
    return alert;
}

void Notifications::AppendUberAlert(Alert* alert)
{
    m_uberAlerts.MutableValue().Add(alert);
    m_uberAlerts.NotifyChanged();
}

void Notifications::PopUberAlert()
{
    YDBase::YDDynArray<Alert*>& uber = m_uberAlerts.MutableValue();
    if (uber.Size() == 0)
        return;
    Alert* first = uber.Data()[0];
    // The small alert is filled from first, so the removal and the delete have to wait until after
    // the switch. Types without a case simply disappear. In the loading mode the quest and codex
    // calls do nothing, yet the uber alert is still taken off.
    switch (first->GetType())
    {
    case AlertType::Quest:
        // Completion is asked now, when the alert is dismissed, and not when it was raised; a plot
        // finished in between shows as completed.
        SetQuestAlert(first->questResRef.Value(), first->questName.Value(),
                      m_environment->IsPlotCompleted(first->questResRef.Value()), true);
        break;
    case AlertType::Codex:
        SetCodexAlert(first->questResRef.Value(), true);
        break;
    case AlertType::Ability:
        // In an uber ability alert integerArg is the ability's id, which SetAbilityAlert needs for
        // its lookup. The small alert ends up with the ability's type in the same field.
        SetAbilityAlert(first->objectId.Value(), static_cast<uint32_t>(first->integerArg.Value()), true);
        break;
    default:
        break;
    }
    uber.RemoveAt(0);
    delete first;
    m_uberAlerts.NotifyChanged();
}

// --- small alerts --------------------------------------------------------------------------------

void Notifications::SetCustomAlert(const YDBase::YDString& text, const YDBase::YDString& icon, bool wasUber)
{
    if (Loading())
        return;
    // An alert of this type already listed is reused, so a second raise replaces the first one's
    // text and icon in its old place.
    Alert* alert = GetOrAddAlert(AlertType::Custom);
    if (!alert)
        return;
    alert->customText.SetValue(text);
    alert->customIcon.SetValue(icon);
    alert->wasUber.SetValue(wasUber);
    m_alerts.NotifyChanged();
}

void Notifications::SetQuestAlert(const YDBase::YDString& plot, const YDBase::YDString& name, bool completed,
                                  bool wasUber)
{
    if (Loading())
        return;
    Alert* alert = GetOrAddAlert(AlertType::Quest);
    if (!alert)
        return;
    alert->questResRef.SetValue(plot);
    alert->questName.SetValue(name);
    alert->questCompleted.SetValue(completed);
    alert->wasUber.SetValue(wasUber);
    m_alerts.NotifyChanged();
}

void Notifications::SetCodexAlert(const YDBase::YDString& entry, bool wasUber)
{
    if (Loading())
        return;
    Alert* alert = GetOrAddAlert(AlertType::Codex);
    if (!alert)
        return;
    alert->questResRef.SetValue(entry);
    alert->questName.SetValue(YDBase::YDString());
    alert->questCompleted.SetValue(false);
    alert->wasUber.SetValue(wasUber);
    m_alerts.NotifyChanged();
}

namespace
{
// The alerts that only say that something happened: one at a time, nothing to update.
void NotificationsAddFlagAlert(Notifications& list, AlertType type, bool loading)
{
    // The search comes first so that a repeated raise neither adds an alert nor wakes the
    // observers. Past this point GetOrAddAlert can only append. The loading state is passed in
    // because Loading is private to the class.
    if (loading || list.FindAlert(type) >= 0)
        return;
    if (list.GetOrAddAlert(type))
        list.GetAlertsAttribute().NotifyChanged();
}
}

void Notifications::AddNewItemAlert()
{
    NotificationsAddFlagAlert(*this, AlertType::NewItem, Loading());
}

void Notifications::AddOffersAlert()
{
    NotificationsAddFlagAlert(*this, AlertType::Offers, Loading());
}

void Notifications::AddOnlineStatusAlert()
{
    NotificationsAddFlagAlert(*this, AlertType::OnlineStatus, Loading());
}

void Notifications::SetMoneyAlert(int32_t amount)
{
    if (Loading())
        return;
    Alert* alert = GetAlert(AlertType::Money);
    if (!alert)
    {
        alert = AppendAlert(AlertType::Money);
        if (!alert)
            return;
        m_alerts.NotifyChanged();
    }
    alert->isNew.SetValue(true);
    // The amount replaces the shown one and is not added: raises of 50 and then 20 leave 20.
    // Callers that want a total must pass the total.
    alert->integerArg.SetValue(amount);
    m_alerts.NotifyChanged();
}

void Notifications::UpdatePointsAlert(ObjectId creature, bool hasPoints)
{
    // m_points lists each creature with points once, whether or not the alert is showing, so it
    // survives a dismissal. Example: A is added and the alert names A; B is added and the alert
    // still names A; A spends its points, the list is {B} and the alert now names B. When the last
    // creature leaves, the alert goes too.
    const auto found = std::find(m_points.begin(), m_points.end(), creature);
    if (hasPoints)
    {
        // push_back can invalidate found, which is why this branch returns without using it again.
        if (found == m_points.end())
            m_points.push_back(creature);
        if (FindAlert(AlertType::Points) >= 0)
            return;
        Alert* alert = AppendAlert(AlertType::Points);
        if (!alert)
            return;
        alert->objectId.SetValue(m_points.back());
        m_alerts.NotifyChanged();
        return;
    }
    if (found != m_points.end())
        m_points.erase(found);
    if (m_points.empty())
    {
        RemoveAlert(AlertType::Points);
        return;
    }
    if (Alert* alert = GetAlert(AlertType::Points))
        alert->objectId.SetValue(m_points.back());
}

void Notifications::AddTacticsAlert(ObjectId creature, int32_t slots)
{
    // The first alert stands until it is dismissed; a raise for another creature or slot count in
    // the meantime is ignored.
    if (FindAlert(AlertType::Tactics) >= 0)
        return;
    Alert* alert = AppendAlert(AlertType::Tactics);
    if (!alert)
        return;
    alert->integerArg.SetValue(slots);
    alert->objectId.SetValue(creature);
    m_alerts.NotifyChanged();
}

void Notifications::SetAbilityAlert(ObjectId creature, uint32_t ability, bool wasUber)
{
    Environment::AbilityFacts facts;
    // The facts are checked before the list is touched, so an unknown or silent ability leaves any
    // alert already shown as it was.
    if (!m_environment->GetAbility(ability, facts) || facts.guiType == SilentAbilityGuiType)
        return;
    Alert* alert = GetOrAddAlert(AlertType::Ability);
    if (!alert)
        return;
    alert->integerArg.SetValue(facts.abilityType);
    alert->objectId.SetValue(creature);
    alert->wasUber.SetValue(wasUber);
    m_alerts.NotifyChanged();
}

Alert* Notifications::FindApprovalAlert(ObjectId follower, int32_t& index) const
{
    const YDBase::YDDynArray<Alert*>& alerts = m_alerts.Value();
    // The caller's index is itself the loop counter, so on a match it already holds the position
    // that EraseAlert needs; it becomes -1 only when nothing matches.
    for (index = 0; index < alerts.Size(); ++index)
    {
        Alert* alert = alerts.Data()[index];
        if (alert->GetType() == AlertType::Approval && alert->objectId.Value() == follower)
            return alert;
    }
    index = -1;
    return nullptr;
}

void Notifications::AddApprovalAlert(ObjectId follower, int32_t change)
{
    // A zero change must not reach the code below, where it would restart a seen alert or add one
    // that says nothing.
    if (change == 0)
        return;
    int32_t index = -1;
    if (Alert* alert = FindApprovalAlert(follower, index))
    {
        // A change the player has not seen yet adds to the shown one; after it was seen the
        // alert starts again from this change.
        int32_t value = change;
        if (alert->isNew.Value())
            value = alert->integerArg.Value() + change;
        else
            alert->isNew.SetValue(true);
        // Unseen changes can cancel out: +5 followed by -5 gives 0 and the alert is erased. If the
        // +5 had been seen, the alert would show -5 as new.
        if (value != 0)
            alert->integerArg.SetValue(value);
        else
            EraseAlert(index);
        m_alerts.NotifyChanged();
        return;
    }
    Alert* alert = AppendAlert(AlertType::Approval);
    if (!alert)
        return;
    alert->integerArg.SetValue(change);
    alert->objectId.SetValue(follower);
    m_alerts.NotifyChanged();
}

// --- uber alerts ---------------------------------------------------------------------------------

void Notifications::AddQuestUberAlert(const YDBase::YDString& plot, const YDBase::YDString& name, int32_t number)
{
    Alert* alert = NewUberAlert(AlertType::Quest);
    if (!alert)
        return;
    alert->questResRef.SetValue(plot);
    alert->questName.SetValue(name);
    alert->integerArg.SetValue(number);
    AppendUberAlert(alert);
}

void Notifications::AddCodexUberAlert(const YDBase::YDString& entry, const YDBase::YDString& name)
{
    Alert* alert = NewUberAlert(AlertType::Codex);
    if (!alert)
        return;
    alert->questResRef.SetValue(entry);
    alert->questName.SetValue(name);
    AppendUberAlert(alert);
}

void Notifications::AddAbilityUberAlert(ObjectId creature, uint32_t ability)
{
    Environment::AbilityFacts facts;
    if (!m_environment->GetAbility(ability, facts) || facts.guiType == SilentAbilityGuiType)
        return;
    Alert* alert = NewUberAlert(AlertType::Ability);
    if (!alert)
        return;
    alert->objectId.SetValue(creature);
    alert->integerArg.SetValue(static_cast<int32_t>(ability));
    // Portrait, name and icon are looked up at the raise and stored, so the alert keeps them even
    // if the creature is gone when its turn to be shown comes.
    alert->portrait.SetValue(m_environment->GetPortrait(creature));
    alert->customText.SetValue(m_environment->GetTalkText(facts.nameStrRef));
    alert->customIcon.SetValue(facts.icon);
    AppendUberAlert(alert);
}

void Notifications::AddAreaUberAlert(const YDBase::YDString& text, const YDBase::YDString& icon)
{
    Alert* alert = NewUberAlert(AlertType::AreaUnlocked);
    if (!alert)
        return;
    alert->customText.SetValue(text);
    alert->customIcon.SetValue(icon);
    AppendUberAlert(alert);
}

void Notifications::AddSpecializationUberAlert(int32_t row)
{
    int32_t nameStrRef = 0;
    YDBase::YDString icon;
    // A row missing from the table gives 0 and an empty icon; the alert is still raised, with an
    // empty text.
    m_environment->GetSpecialization(row, nameStrRef, icon);
    Alert* alert = NewUberAlert(AlertType::SpecializationUnlocked);
    if (!alert)
        return;
    alert->customText.SetValue(m_environment->GetTalkText(nameStrRef));
    alert->customIcon.SetValue(icon);
    AppendUberAlert(alert);
}

// Each alert is freed the way it was obtained, pool or new. The notifications come last, when both
// lists are empty, so no observer can reach a destroyed alert. Resetting the log flag lets a later
// pool failure be logged once more.
void Notifications::Clear()
{
    YDBase::YDDynArray<Alert*>& alerts = m_alerts.MutableValue();
    for (int32_t i = 0; i < alerts.Size(); ++i)
        m_pool.Release(alerts.Data()[i]);
    alerts.Clear();
    YDBase::YDDynArray<Alert*>& uber = m_uberAlerts.MutableValue();
    for (int32_t i = 0; i < uber.Size(); ++i)
        delete uber.Data()[i];
    uber.Clear();
    m_points.clear();
    m_poolFailureLogged = false;
    m_alerts.NotifyChanged();
    m_uberAlerts.NotifyChanged();
}
