/*
 * Builds the four loading scenes and keeps the small state three of them hold: a text, an image
 * name and a fade flag. Each default constructor passes its fixed settings to GUIScene and then
 * calls InitClass, after declaring the attribute where the scene has one. Copy constructors take
 * over the values but declare the attribute again, so that the name leads to the copy's own
 * member. Only the fade scene handles a message, and that message changes the same flag that
 * GetFlag and SetFlag reach by name.
 */
#include "gui/screens/GUILoadingScreens.h"

#include "messages/core/MessageHandler.h"

QM_DEFINE_GAME_MESSAGES(QM_LOADING_SCREEN_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUILoading, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUILightLoading, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIFadeToBlackLoading, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUICustomLoading, GUIScene)

GUILoading::GUILoading()
    : GUIScene(YDBase::YDString(u"Loading"), YDBase::YDString(u"load_town"), 8, SceneHidesWorld | SceneHidesWithOutro,
               16),
      m_member(u"GUILoading", this)
{
    DeclareAttribute(u"LoadingText", m_loadingText);
    InitClass();
}

GUILoading::GUILoading(const GUILoading& other)
    : GUIScene(other), m_loadingText(other.m_loadingText.Value()), m_member(other.m_member)
{
    DeclareAttribute(u"LoadingText", m_loadingText);
}

void GUILoading::RegisterMessageHandlers() {}

void GUILoading::Hide()
{
    // The base class hides first, so the text is still in place while GUIScene::Hide runs.
    GUIScene::Hide();
    m_loadingText.SetValue(TlkString());
}

GUILightLoading::GUILightLoading()
    : GUIScene(YDBase::YDString(u"LightLoading"), YDBase::YDString(u"load_light"), 8, SceneHidesWorld, 16)
{
    InitClass();
}

void GUILightLoading::RegisterMessageHandlers() {}

GUIFadeToBlackLoading::GUIFadeToBlackLoading()
    : GUIScene(YDBase::YDString(u"FadeToBlackLoading"), YDBase::YDString(u"load_fade"), 8, SceneHidesWithOutro, 0),
      m_member(u"GUIFadeToBlackLoading", this)
{
    InitClass();
    RegisterScreenMessage<FadeCompleteMessage>();
}

GUIFadeToBlackLoading::GUIFadeToBlackLoading(const GUIFadeToBlackLoading& other)
    : GUIScene(other), m_fadeComplete(other.m_fadeComplete), m_member(other.m_member)
{
}

void GUIFadeToBlackLoading::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUIFadeToBlackLoading, FadeCompleteMessage>(&GUIFadeToBlackLoading::HandleMessage);
}

bool GUIFadeToBlackLoading::Show()
{
    // Cleared before the base Show: a fade message that arrived during GUIScene::Show would
    // otherwise be wiped out.
    m_fadeComplete = false;
    return GUIScene::Show();
}

bool GUIFadeToBlackLoading::HandleMessage(const FadeCompleteMessage&)
{
    m_fadeComplete = true;
    return true;
}

bool GUIFadeToBlackLoading::GetFlag(const YDBase::YDString& name, bool& value)
{
    // Only this one name is answered here; any other name goes to GUIScene, whose result is
    // returned unchanged.
    if (name != YDBase::YDString(FadeCompleteFlag))
        return GUIScene::GetFlag(name, value);
    value = m_fadeComplete;
    return true;
}

bool GUIFadeToBlackLoading::SetFlag(const YDBase::YDString& name, bool value)
{
    if (name != YDBase::YDString(FadeCompleteFlag))
        return GUIScene::SetFlag(name, value);
    // Has the same effect as the message, so a caller can also set or clear the flag by name.
    m_fadeComplete = value;
    return true;
}

GUICustomLoading::GUICustomLoading()
    : GUIScene(YDBase::YDString(u"CustomLoading"), YDBase::YDString(u"load_custom"), 8, SceneHidesWorld, 16),
      m_member(u"GUICustomLoading", this)
{
    DeclareAttribute(u"LoadingImage", m_loadingImage);
    InitClass();
}

GUICustomLoading::GUICustomLoading(const GUICustomLoading& other)
    : GUIScene(other), m_loadingImage(other.m_loadingImage.Value()), m_member(other.m_member)
{
    DeclareAttribute(u"LoadingImage", m_loadingImage);
}

void GUICustomLoading::RegisterMessageHandlers() {}

void GUICustomLoading::Hide()
{
    GUIScene::Hide();
    m_loadingImage.SetValue(YDBase::YDString());
}
}
