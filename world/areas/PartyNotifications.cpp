#include "world/areas/PartyNotifications.h"

#include <algorithm>

Notifications& Notifications::Get()
{
    static Notifications list;
    return list;
}

void Notifications::AddTacticSlotsAlert(ObjectId creature, int32_t count)
{
    if (IsAlertPending(TacticSlotsAlert))
        return;
    m_alerts.push_back(Alert{TacticSlotsAlert, creature, count});
    Publish();
}

void Notifications::AddAbilityLearned(ObjectId creature, int32_t abilityType, int32_t ability)
{
    m_learned.push_back(LearnedAbility{creature, abilityType, ability});
}

void Notifications::AddItemAcquiredAlert(int32_t gameMode)
{
    if (gameMode == NoItemAlertGameMode || IsAlertPending(ItemAcquiredAlert))
        return;
    m_alerts.push_back(Alert{ItemAcquiredAlert});
    Publish();
}

bool Notifications::IsAlertPending(int32_t kind) const
{
    return std::any_of(m_alerts.begin(), m_alerts.end(), [kind](const Alert& a) { return a.kind == kind; });
}

void Notifications::Publish()
{
    YDBase::YDDynArray<int32_t> kinds;
    for (const Alert& alert : m_alerts)
        kinds.Add(alert.kind);
    m_alertsAttribute.SetValue(kinds);
    YDBase::YDDynArray<int32_t> uber;
    if (m_uberAlertShown)
        uber.Add(1);
    m_uberAlertsAttribute.SetValue(uber);
}

void Notifications::HideAlert(int32_t kind)
{
    std::erase_if(m_alerts, [kind](const Alert& a) { return a.kind == kind; });
    if (kind == MemberAlert)
        m_memberAlertIds.clear();
    Publish();
}

void Notifications::ShowUberAlert()
{
    m_uberAlertShown = true;
    Publish();
}

void Notifications::HideUberAlert()
{
    m_uberAlertShown = false;
    Publish();
}

void Notifications::AddMemberToAlert(ObjectId creature)
{
    if (creature == InvalidObjectId || std::find(m_memberAlertIds.begin(), m_memberAlertIds.end(), creature) != m_memberAlertIds.end())
        return;
    m_memberAlertIds.push_back(creature);
    if (!IsAlertPending(MemberAlert))
        m_alerts.push_back(Alert{MemberAlert, creature, 0});
    Publish();
}

void Notifications::RemoveMemberFromAlert(ObjectId creature)
{
    const auto found = std::find(m_memberAlertIds.begin(), m_memberAlertIds.end(), creature);
    if (found == m_memberAlertIds.end())
        return;
    m_memberAlertIds.erase(found);
    if (m_memberAlertIds.empty())
    {
        HideAlert(MemberAlert);
        return;
    }
    for (Alert& alert : m_alerts)
        if (alert.kind == MemberAlert)
            alert.creature = m_memberAlertIds.front();
    Publish();
}

// --- quest alerts ---

void Notifications::AddQuestAlert(const YDBase::YDString& plot, const YDBase::YDString& title, int32_t alertKind)
{
    QuestAlertEntry alert;
    alert.questResRef = plot;
    alert.questName = title;
    alert.integerArg = alertKind;
    m_questAlerts.push_back(alert);
}

void Notifications::SetQuestUberAlert(const YDBase::YDString& plot, const YDBase::YDString& title, bool completed,
                                      bool wasUber, bool loading)
{
    // A load replays the flags of a game already played: no banner for news the player has seen.
    if (loading)
        return;
    m_uberAlert.type = QuestAlert;
    m_uberAlert.questResRef = plot;
    m_uberAlert.questName = title;
    m_uberAlert.questCompleted = completed;
    m_uberAlert.wasUber = wasUber;
    ShowUberAlert();
}

// --- codex alerts ---

void Notifications::AddCodexAlert(const YDBase::YDString& resRef, const YDBase::YDString& name)
{
    QuestAlertEntry alert;
    alert.type = CodexAlert;
    alert.questResRef = resRef;
    alert.questName = name;
    m_questAlerts.push_back(alert);
}

void Notifications::SetCodexUberAlert(const YDBase::YDString& resRef, bool loading)
{
    if (loading)
        return;
    m_uberAlert = QuestUberAlert{};
    m_uberAlert.type = CodexAlert;
    m_uberAlert.questResRef = resRef;
    ShowUberAlert();
}
