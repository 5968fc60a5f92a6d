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
