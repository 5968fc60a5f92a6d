#pragma once
// GUI::GUIAchievementUnlocked (screen 55): the toast that comes up when an achievement unlocks.
// It publishes the title, text, icon texture and display time under the token member
// "GUIAchievementUnlocked" and takes one achievement at a time: from SetAchievement until the
// screen is hidden, every other achievement is refused, so the caller keeps it and offers it
// again. The toast comes up once its icon's load has ended. An icon that fails or is missing
// ends its load too (the toast then shows without it), so one bad icon cannot hold every later
// achievement for the rest of the run. The movie ends the toast after its display time.

#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ScreenRegistration.h"
#include "resources/manager/ResourceHandle.h"

namespace GUI
{
class GUIAchievementUnlocked final : public GUIScene, public IAchievementToastScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUIAchievementUnlocked)

public:
    static constexpr uint32_t IconPriority = 2;

    GUIAchievementUnlocked(const YDBase::YDString& title, const YDBase::YDString& text, const YDBase::YDString& icon,
                           float seconds);
    GUIAchievementUnlocked(const GUIAchievementUnlocked& other);
    GUIAchievementUnlocked* Clone() const override { return new GUIAchievementUnlocked(*this); }

    void SetAchievement(const YDBase::YDString& title, const YDBase::YDString& text, const YDBase::YDString& icon,
                        float seconds) override;
    bool IsIconLoaded() const override;
    // The icon goes and the next achievement may be taken.
    void Hide() override;

    bool IsBusy() const { return m_busy; }
    const YDBase::YDString& GetTitle() const { return m_title.Value(); }
    const YDBase::YDString& GetText() const { return m_text.Value(); }
    const YDBase::YDString& GetIcon() const { return m_icon.Value(); }
    float GetDisplayTime() const { return m_displayTime.Value(); }
    const YDResMan::ResourceHandle& GetIconHandle() const { return m_iconHandle; }

    // The texture name of an icon: A to Z lower-cased, ".dds" appended whatever the name ends in.
    static YDBase::YDString IconTextureName(const YDBase::YDString& icon);

private:
    void DeclareToastAttributes();

    SmartData::StringAttribute m_title;
    SmartData::StringAttribute m_text;
    SmartData::StringAttribute m_icon;
    SmartData::FloatAttribute m_displayTime;
    YDResMan::ResourceHandle m_iconHandle;
    bool m_busy = false;
    ScreenTokenMember m_member;
};
}
