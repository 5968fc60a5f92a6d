#pragma once
// GUI::GUIJournal (screen 9, the full-screen panel "Journal"): the selection state that ties the
// journal movie to the module's journal. The quests and the codex are the journal's own, which
// the movie reads directly; this screen publishes, under the token member "GUIJournal", which
// entry a notification opens the journal on, the entries selected last, and the groups those
// entries belong to. The groups are worked out on Show, so a notification names only its entry.
// A notification lasts until the next Hide; the last selections last as long as the screen.

#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ScreenRegistration.h"

class Journal;

namespace GUI
{
class GUIJournal final : public GUIScene, public IJournalScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUIJournal)

public:
    GUIJournal();
    GUIJournal(const GUIJournal& other);
    GUIJournal* Clone() const override { return new GUIJournal(*this); }

    void SetQuestNotification(const YDBase::YDString& quest, bool completed) override;
    void SetCodexNotification(const YDBase::YDString& entry) override;
    void SetPRCTabNotification(const YDBase::YDString& contentId) override;

    // The groups follow the names from the module's journal; without one they stay as they were.
    bool Show() override;
    // The notification's names go; its completed and add-in tab flags stay until the next one.
    void Hide() override;
    // Writes the groups of the current names quietly: the movie reads them as it starts.
    void RefreshGroups(const Journal& journal);

    const YDBase::YDString& GetNotificationQuest() const { return m_notificationQuest.Value(); }
    const YDBase::YDString& GetNotificationQuestGroup() const { return m_notificationQuestGroup.Value(); }
    bool IsNotificationQuestCompleted() const { return m_notificationQuestIsCompleted.Value(); }
    const YDBase::YDString& GetNotificationCodex() const { return m_notificationCodex.Value(); }
    const YDBase::YDString& GetNotificationCodexGroup() const { return m_notificationCodexGroup.Value(); }
    const YDBase::YDString& GetLastSelectedQuestGroup() const { return m_lastSelectedQuestGroup.Value(); }
    const YDBase::YDString& GetLastSelectedCompletedQuestGroup() const
    {
        return m_lastSelectedCompletedQuestGroup.Value();
    }
    int32_t GetLastSelectedCodexGroup() const { return m_lastSelectedCodexGroup.Value(); }
    bool IsNotificationOpenPRCTab() const { return m_notificationOpenPRCTab.Value(); }
    const YDBase::YDString& GetNotificationContentID() const { return m_notificationContentID.Value(); }
    // The movie's own writes.
    void SetLastSelected(const YDBase::YDString& quest, const YDBase::YDString& completedQuest,
                         const YDBase::YDString& codex);

private:
    void DeclareJournalAttributes();
    void SetNotification(const YDBase::YDString& quest, bool completed, const YDBase::YDString& codex, bool prcTab,
                         const YDBase::YDString& contentId);

    SmartData::StringAttribute m_notificationQuest;
    SmartData::StringAttribute m_notificationQuestGroup;
    SmartData::BoolAttribute m_notificationQuestIsCompleted{false};
    SmartData::StringAttribute m_notificationCodex;
    SmartData::StringAttribute m_notificationCodexGroup;
    SmartData::StringAttribute m_lastSelectedQuest;
    SmartData::StringAttribute m_lastSelectedQuestGroup;
    SmartData::StringAttribute m_lastSelectedCompletedQuest;
    SmartData::StringAttribute m_lastSelectedCompletedQuestGroup;
    SmartData::StringAttribute m_lastSelectedCodex;
    SmartData::IntAttribute m_lastSelectedCodexGroup{0};
    SmartData::BoolAttribute m_notificationOpenPRCTab{false};
    SmartData::StringAttribute m_notificationContentID;
    ScreenTokenMember m_member;
};
}
