/*
 * Holds one achievement's texts, icon texture name and display time as attributes, and keeps them
 * fixed while the toast is in use. SetAchievement fills them and requests the icon, IsIconLoaded
 * reports when that request has ended, and Hide gives the icon back. m_busy links the calls:
 * SetAchievement sets it and Hide clears it, so each accepted achievement needs a Hide before the
 * next.
 */
#include "gui/screens/GUIAchievementUnlocked.h"

#include "resources/manager/Resource.h"

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIAchievementUnlocked, GUIScene)

GUIAchievementUnlocked::GUIAchievementUnlocked(const YDBase::YDString& title, const YDBase::YDString& text,
                                               const YDBase::YDString& icon, float seconds)
    : GUIScene(YDBase::YDString(u"GUIAchievementUnlocked"), YDBase::YDString(u"GUIAchievementUnlocked"), 7,
               SceneClicks, 0),
      m_title(title), m_text(text), m_icon(IconTextureName(icon)), m_displayTime(seconds),
      m_member(u"GUIAchievementUnlocked", this)
{
    // The copy constructor declares them too, so a clone publishes its own four members.
    DeclareToastAttributes();
    InitClass();
}

GUIAchievementUnlocked::GUIAchievementUnlocked(const GUIAchievementUnlocked& other)
    : GUIScene(other), IAchievementToastScreen(other), m_title(other.m_title.Value()), m_text(other.m_text.Value()),
      m_icon(other.m_icon.Value()), m_displayTime(other.m_displayTime.Value()), m_iconHandle(other.m_iconHandle),
      m_busy(other.m_busy), m_member(other.m_member)
{
    DeclareToastAttributes();
}

void GUIAchievementUnlocked::DeclareToastAttributes()
{
    DeclareAttribute(u"Title", m_title);
    DeclareAttribute(u"Text", m_text);
    DeclareAttribute(u"Icon", m_icon);
    DeclareAttribute(u"DisplayTime", m_displayTime);
}

void GUIAchievementUnlocked::RegisterMessageHandlers() {}

// "Icon_A" gives "icon_a.dds" and "a.dds" gives "a.dds.dds", so callers pass the name without an
// extension.
YDBase::YDString GUIAchievementUnlocked::IconTextureName(const YDBase::YDString& icon)
{
    std::u16string name(icon.c_str());
    for (char16_t& c : name)
    {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return YDBase::YDString(name.c_str()) + u".dds";
}

void GUIAchievementUnlocked::SetAchievement(const YDBase::YDString& title, const YDBase::YDString& text,
                                            const YDBase::YDString& icon, float seconds)
{
    // Tested before anything is written, so a refused call leaves the current toast untouched. The
    // refusal gives no result; IsBusy() tells beforehand.
    if (m_busy)
        return;
    m_busy = true;
    m_title.SetValue(title);
    m_text.SetValue(text);
    m_icon.SetValue(IconTextureName(icon));
    m_displayTime.SetValue(seconds);
    // Reads m_icon back, so the attribute must be set first; the published name and the requested
    // texture then agree.
    m_iconHandle = YDResMan::RequestResource(m_icon.Value(), IconPriority);
}

bool GUIAchievementUnlocked::IsIconLoaded() const
{
    // A name no source holds gives no handle: there is nothing left to wait for.
    if (m_iconHandle.IsEmpty())
        return true;
    const int32_t state = m_iconHandle.GetState();
    return state == YDResMan::Resource::StateLoaded || state == YDResMan::Resource::StateErrorOnLoad;
}

void GUIAchievementUnlocked::Hide()
{
    GUIScene::Hide();
    m_iconHandle.Release();
    m_busy = false;
}
}
