#pragma once
// Notifications: the player party's list of pending alerts, which the party screens show and
// retire. Game code posts to it; the interface takes the alerts off in order.
//
// This is its first form: the list and the posts the creature commands make. The screens that
// show the alerts read it when they are built.
//
// Update thread only.

#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

class Notifications
{
public:
    static constexpr int32_t TacticSlotsAlert = 6;

    struct Alert
    {
        int32_t kind = 0;
        ObjectId creature = InvalidObjectId;
        // Tactic slots: the number gained.
        int32_t value = 0;
    };
    struct LearnedAbility
    {
        ObjectId creature = InvalidObjectId;
        int32_t abilityType = 0;
        int32_t ability = 0;
    };

    // The player party's list.
    static Notifications& Get();

    // The creature gained `count` tactic slots; while such an alert is pending, nothing is added.
    void AddTacticSlotsAlert(ObjectId creature, int32_t count);
    void AddAbilityLearned(ObjectId creature, int32_t abilityType, int32_t ability);

    bool IsAlertPending(int32_t kind) const;
    const std::vector<Alert>& GetAlerts() const { return m_alerts; }
    const std::vector<LearnedAbility>& GetLearnedAbilities() const { return m_learned; }
    void Clear()
    {
        m_alerts.clear();
        m_learned.clear();
    }

private:
    std::vector<Alert> m_alerts;
    std::vector<LearnedAbility> m_learned;
};
