/*
 * Holds the names a notification or the player last picked, and turns them into group names when
 * the journal opens. Setters store names only; Show asks the journal for their groups through
 * RefreshGroups and then starts the scene. Hide empties the notification's names and leaves the
 * last selections alone.
 */
#include "gui/screens/GUIJournal.h"

#include "gui/framework/QuellmoorGUISystem.h"
#include "story/journal/Journal.h"

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIJournal, GUIScene)

GUIJournal::GUIJournal()
    : GUIScene(YDBase::YDString(u"Journal"), YDBase::YDString(u"journal"), 3, SceneClicks | SceneOnBookBack, 0),
      m_member(u"GUIJournal", this)
{
    DeclareJournalAttributes();
    InitClass();
}

// Each attribute is copied by its value, the worked-out groups included, and then declared again
// so that the published names lead to this object's members.
GUIJournal::GUIJournal(const GUIJournal& other)
    : GUIScene(other), IJournalScreen(other), m_notificationQuest(other.m_notificationQuest.Value()),
      m_notificationQuestGroup(other.m_notificationQuestGroup.Value()),
      m_notificationQuestIsCompleted(other.m_notificationQuestIsCompleted.Value()),
      m_notificationCodex(other.m_notificationCodex.Value()),
      m_notificationCodexGroup(other.m_notificationCodexGroup.Value()),
      m_lastSelectedQuest(other.m_lastSelectedQuest.Value()),
      m_lastSelectedQuestGroup(other.m_lastSelectedQuestGroup.Value()),
      m_lastSelectedCompletedQuest(other.m_lastSelectedCompletedQuest.Value()),
      m_lastSelectedCompletedQuestGroup(other.m_lastSelectedCompletedQuestGroup.Value()),
      m_lastSelectedCodex(other.m_lastSelectedCodex.Value()),
      m_lastSelectedCodexGroup(other.m_lastSelectedCodexGroup.Value()),
      m_notificationOpenPRCTab(other.m_notificationOpenPRCTab.Value()),
      m_notificationContentID(other.m_notificationContentID.Value()), m_member(other.m_member)
{
    DeclareJournalAttributes();
}

void GUIJournal::DeclareJournalAttributes()
{
    DeclareAttribute(u"NotificationQuest", m_notificationQuest);
    DeclareAttribute(u"NotificationQuestGroup", m_notificationQuestGroup);
    DeclareAttribute(u"NotificationQuestIsCompleted", m_notificationQuestIsCompleted);
    DeclareAttribute(u"NotificationCodex", m_notificationCodex);
    DeclareAttribute(u"NotificationCodexGroup", m_notificationCodexGroup);
    DeclareAttribute(u"LastSelectedQuest", m_lastSelectedQuest);
    DeclareAttribute(u"LastSelectedQuestGroup", m_lastSelectedQuestGroup);
    DeclareAttribute(u"LastSelectedCompletedQuest", m_lastSelectedCompletedQuest);
    DeclareAttribute(u"LastSelectedCompletedQuestGroup", m_lastSelectedCompletedQuestGroup);
    DeclareAttribute(u"LastSelectedCodex", m_lastSelectedCodex);
    DeclareAttribute(u"LastSelectedCodexGroup", m_lastSelectedCodexGroup);
    DeclareAttribute(u"NotificationOpenPRCTab", m_notificationOpenPRCTab);
    DeclareAttribute(u"NotificationContentID", m_notificationContentID);
}

// The screen adds no message handlers of its own; its state changes through direct calls.
void GUIJournal::RegisterMessageHandlers() {}

// Writes all five fields on each call, so one kind of notification wipes the one before. After a
// codex notification, a quest notification leaves the codex name empty and the tab flag false.
void GUIJournal::SetNotification(const YDBase::YDString& quest, bool completed, const YDBase::YDString& codex,
                                 bool prcTab, const YDBase::YDString& contentId)
{
    m_notificationQuest.SetValue(quest);
    m_notificationQuestIsCompleted.SetValue(completed);
    m_notificationCodex.SetValue(codex);
    m_notificationOpenPRCTab.SetValue(prcTab);
    m_notificationContentID.SetValue(contentId);
}

void GUIJournal::SetQuestNotification(const YDBase::YDString& quest, bool completed)
{
    SetNotification(quest, completed, YDBase::YDString(), false, YDBase::YDString());
}

void GUIJournal::SetCodexNotification(const YDBase::YDString& entry)
{
    SetNotification(YDBase::YDString(), false, entry, false, YDBase::YDString());
}

void GUIJournal::SetPRCTabNotification(const YDBase::YDString& contentId)
{
    SetNotification(YDBase::YDString(), false, YDBase::YDString(), true, contentId);
}

// All three names are replaced together, so a caller that changes one must pass the other two
// again. Their groups keep the old values until RefreshGroups runs.
void GUIJournal::SetLastSelected(const YDBase::YDString& quest, const YDBase::YDString& completedQuest,
                                 const YDBase::YDString& codex)
{
    m_lastSelectedQuest.SetValue(quest);
    m_lastSelectedCompletedQuest.SetValue(completedQuest);
    m_lastSelectedCodex.SetValue(codex);
}

void GUIJournal::RefreshGroups(const Journal& journal)
{
    YDBase::YDString codexGroup;
    // The journal gives a codex group as a number. The notification's group is published as text,
    // so 12 becomes "12", while the last selected codex group further down stays an integer.
    codexGroup.Format(u"%d", journal.GetCodexGroupIdOf(m_notificationCodex.Value()));
    // Names that are empty are looked up too, so what the group becomes then is the journal's
    // answer.
    m_notificationQuestGroup.MutableValue() = journal.GetQuestGroupOf(m_notificationQuest.Value());
    m_notificationCodexGroup.MutableValue() = codexGroup;
    m_lastSelectedQuestGroup.MutableValue() = journal.GetQuestGroupOf(m_lastSelectedQuest.Value());
    m_lastSelectedCompletedQuestGroup.MutableValue() = journal.GetQuestGroupOf(m_lastSelectedCompletedQuest.Value());
    m_lastSelectedCodexGroup.MutableValue() = journal.GetCodexGroupIdOf(m_lastSelectedCodex.Value());
}

bool GUIJournal::Show()
{
    auto* game = dynamic_cast<QuellmoorGUISystem*>(GetOwner());
    // The groups must be written before the base Show: the movie reads them as it starts, and
    // these quiet writes would not tell it of a later change. A screen without a game system as
    // its owner skips this step.
    if (const Journal* journal = game ? game->GetHost().GetJournal() : nullptr)
        RefreshGroups(*journal);
    return GUIScene::Show();
}

void GUIJournal::Hide()
{
    // The scene is hidden before the names are emptied. The groups are not touched here and keep
    // their last values until they are worked out again.
    GUIScene::Hide();
    m_notificationCodex.SetValue(YDBase::YDString());
    m_notificationQuest.SetValue(YDBase::YDString());
    m_notificationContentID.SetValue(YDBase::YDString());
}
}
