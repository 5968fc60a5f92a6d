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
}

void Notifications::AddAbilityLearned(ObjectId creature, int32_t abilityType, int32_t ability)
{
    m_learned.push_back(LearnedAbility{creature, abilityType, ability});
}

bool Notifications::IsAlertPending(int32_t kind) const
{
    return std::any_of(m_alerts.begin(), m_alerts.end(), [kind](const Alert& a) { return a.kind == kind; });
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
}
