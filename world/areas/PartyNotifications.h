#pragma once
// Notifications: the player party's list of pending alerts, which the party screens show and
// retire. Game code posts to it; the interface takes the alerts off in order.
//
// This is its first form: the list and the posts the creature commands make. The screens that
// show the alerts read it when they are built.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "messages/smartdata/AttributeTypes.h"
#include "base/text/YDString.h"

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

    // --- quest alerts: a quest's news and the large quest banner ---
    static constexpr int32_t QuestAlert = 1;
    struct QuestAlertEntry
    {
        int32_t type = QuestAlert;
        YDBase::YDString questResRef;
        YDBase::YDString questName;
        bool questCompleted = false;
        // The plot's alert kind.
        int32_t integerArg = 0;
    };
    struct QuestUberAlert
    {
        int32_t type = 0; // 0: none set
        YDBase::YDString questResRef;
        YDBase::YDString questName;
        bool questCompleted = false;
        bool wasUber = false;
    };
    // A new quest: appended to the alerts.
    void AddQuestAlert(const YDBase::YDString& plot, const YDBase::YDString& title, int32_t alertKind);
    // The banner of a quest's news or completion; nothing while a game loads (`loading`).
    void SetQuestUberAlert(const YDBase::YDString& plot, const YDBase::YDString& title, bool completed, bool wasUber,
                           bool loading);
    const std::vector<QuestAlertEntry>& GetQuestAlerts() const { return m_questAlerts; }
    const QuestUberAlert& GetQuestUberAlert() const { return m_uberAlert; }
    void ClearQuestAlerts()
    {
        m_questAlerts.clear();
        m_uberAlert = QuestUberAlert{};
    }

    // --- codex alerts: a newly unlocked codex entry and the codex banner ---
    // They share the quest alerts' list and banner, told apart by their type.
    static constexpr int32_t CodexAlert = 2;
    // A codex entry the player has not seen: appended to the alerts with its name.
    void AddCodexAlert(const YDBase::YDString& resRef, const YDBase::YDString& name);
    // The codex banner names the entry alone; nothing while a game loads (`loading`).
    void SetCodexUberAlert(const YDBase::YDString& resRef, bool loading);

    bool IsAlertPending(int32_t kind) const;
    const std::vector<Alert>& GetAlerts() const { return m_alerts; }
    const std::vector<LearnedAbility>& GetLearnedAbilities() const { return m_learned; }
    void Clear()
    {
        m_alerts.clear();
        m_learned.clear();
        m_memberAlertIds.clear();
        m_uberAlertShown = false;
        ClearQuestAlerts();
        Publish();
    }

    // --- what the party does with the alerts ---
    // The alert naming members whose tactics or levels need the player.
    static constexpr int32_t MemberAlert = 4;
    // The interface retired the alerts of that kind.
    void HideAlert(int32_t kind);
    void ShowUberAlert();
    void HideUberAlert();
    bool IsUberAlertShown() const { return m_uberAlertShown; }
    // The members the member alert names; it is posted when the first is added.
    void AddMemberToAlert(ObjectId creature);
    // A member that left the party leaves the member alert too; the alert goes with its last one
    // and otherwise names the first that remains.
    void RemoveMemberFromAlert(ObjectId creature);
    const std::vector<ObjectId>& GetMemberAlertIds() const { return m_memberAlertIds; }
    // The pending alert kinds and the uber alert as the interface reads them (the party publishes
    // them as "Alerts" and "UberAlerts").
    SmartData::IntListValueAttribute& GetAlertsAttribute() { return m_alertsAttribute; }
    SmartData::IntListValueAttribute& GetUberAlertsAttribute() { return m_uberAlertsAttribute; }

    // --- item alerts: an item the party acquired ---
    static constexpr int32_t ItemAcquiredAlert = 3;
    // Not in game mode 9, and only while none is pending.
    static constexpr int32_t NoItemAlertGameMode = 9;
    void AddItemAcquiredAlert(int32_t gameMode);

private:
    void Publish();

    std::vector<ObjectId> m_memberAlertIds;
    bool m_uberAlertShown = false;
    SmartData::IntListValueAttribute m_alertsAttribute;
    SmartData::IntListValueAttribute m_uberAlertsAttribute;
    std::vector<Alert> m_alerts;
    std::vector<LearnedAbility> m_learned;
    std::vector<QuestAlertEntry> m_questAlerts;
    QuestUberAlert m_uberAlert;
};
