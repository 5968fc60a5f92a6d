/*
 * Turns Show, Hide and Close into requests to the owning GUI system and reaches a screen's
 * attributes by their published names. The three calls start alike: an empty movie name ends the
 * call, then a missing owner does, then world rendering is switched if the flags ask for it, and
 * only then is the movie requested and the shown and closed marks set. Caching takes another path:
 * a change of "Cached" comes back as a notification, which OnNotify turns into a preload or an
 * unpreload.
 */
#include "gui/framework/GUIScene.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "gui/framework/GUIManager.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "platform/flash/GFx.h"
#include "resources/tlk/TlkString.h"

#include <algorithm>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIScene, SmartData::SmartObject)

void GUIScene::RegisterMessageHandlers() {}

GUIScene::GUIScene(const YDBase::YDString& movieName, const YDBase::YDString& fileName, int32_t layer,
                   uint32_t showFlags, uint32_t options)
    : m_movieName(movieName), m_fileName(fileName), m_layer(layer), m_showFlags(showFlags), m_options(options),
      m_cached(false)
{
    DeclareSceneAttributes();
}

GUIScene::GUIScene(const GUIScene& other)
    : SmartData::SmartObject(other), m_movieName(other.m_movieName), m_fileName(other.m_fileName),
      m_layer(other.m_layer), m_showFlags(other.m_showFlags), m_options(other.m_options), m_cached(other.m_cached),
      m_owner(other.m_owner), m_shown(other.m_shown), m_closed(other.m_closed)
{
    // The names must lead to this object's own attributes, so a copy declares them again. The
    // logged mark is not copied: a copy without an owner logs its own line.
    DeclareSceneAttributes();
}

void GUIScene::DeclareSceneAttributes()
{
    DeclareAttribute(u"Filename", m_fileName);
    DeclareAttribute(u"Cached", m_cached);
    // Without this watch SetCached would change the value, but OnNotify would not hear of it and
    // nothing would be preloaded.
    Watch(m_cached.GetObservable());
}

GUISystem* GUIScene::Owner(const char16_t* operation)
{
    if (!m_owner && !m_ownerMissingLogged)
    {
        m_ownerMissingLogged = true;
        QM_LOG(Warning, u"GUI: screen \"%ls\" was never added to a GUI system; %ls does nothing", m_movieName.c_str(),
               operation);
    }
    return m_owner;
}

bool GUIScene::GetFlag(const YDBase::YDString& name, bool& value)
{
    SmartData::IAttribute& table = *this;
    // The cast gives null both for an unknown name and for an attribute of another type, so either
    // counts as "no such flag".
    auto* flag = dynamic_cast<SmartData::BoolAttribute*>(table.GetMember(table.MemberIdFromName(name)));
    if (!flag)
        return false;
    value = flag->Value();
    return true;
}

bool GUIScene::SetFlag(const YDBase::YDString& name, bool value)
{
    SmartData::IAttribute& table = *this;
    auto* flag = dynamic_cast<SmartData::BoolAttribute*>(table.GetMember(table.MemberIdFromName(name)));
    if (!flag)
        return false;
    flag->SetValue(value);
    return true;
}

bool GUIScene::SetText(const YDBase::YDString& name, const YDBase::YDString& text)
{
    SmartData::IAttribute& table = *this;
    SmartData::IAttribute* member = table.GetMember(table.MemberIdFromName(name));
    if (auto* plain = dynamic_cast<SmartData::StringAttribute*>(member))
    {
        plain->SetValue(text);
        return true;
    }
    auto* shown = dynamic_cast<SmartData::TlkStringAttribute*>(member);
    if (!shown)
        return false;
    // A player's text attribute holds a TlkString, so the raw text is wrapped in one first.
    TlkString value;
    value.SetText(text);
    shown->SetValue(value);
    return true;
}

bool GUIScene::Show()
{
    if (m_movieName.IsEmpty())
        return false;
    GUISystem* owner = Owner(u"Show");
    if (!owner)
        return false;
    // Reached only with a movie name and an owner, so a screen that cannot be shown leaves the
    // world rendering.
    if ((m_showFlags & SceneHidesWorld) != 0)
        Ydrin::GetGraphics().SetRenderActiveScene(false);
    owner->ShowScreenMovie(m_movieName);
    if ((m_showFlags & SceneClicks) != 0)
        GUIManager::GetInstance().PlaySound(ClickCategory, YDBase::YDString(u"Click"));
    m_shown = true;
    m_closed = false;
    if ((m_showFlags & SceneOnBookBack) != 0)
    {
        owner->SetBookBackShown(true);
        owner->ShowScreen(BookBackScreen);
    }
    return true;
}

void GUIScene::Hide()
{
    if (m_movieName.IsEmpty())
        return;
    GUISystem* owner = Owner(u"Hide");
    if (!owner)
        return;
    if ((m_showFlags & SceneHidesWorld) != 0)
        Ydrin::GetGraphics().SetRenderActiveScene(true);
    if ((m_showFlags & SceneHidesWithOutro) != 0)
        owner->PlayScreenMovieOutro(m_movieName);
    else
        owner->HideScreenMovie(m_movieName);
    // The mark drops at once, even while an outro is still playing.
    m_shown = false;
    m_closed = false;
    if ((m_showFlags & SceneOnBookBack) != 0)
        owner->SetBookBackShown(false);
}

void GUIScene::Close()
{
    if (m_movieName.IsEmpty())
        return;
    GUISystem* owner = Owner(u"Close");
    if (!owner)
        return;
    if ((m_showFlags & SceneHidesWorld) != 0)
        Ydrin::GetGraphics().SetRenderActiveScene(true);
    owner->CloseScreenMovie(m_movieName);
    m_shown = false;
    m_closed = true;
}

void GUIScene::OnNotify(const Messages::Message& message)
{
    // Compared by address, so a change of another bool attribute still goes to the base class.
    if (SmartData::AttributeChangedMessage::SourceOf(message) != &m_cached)
    {
        SmartData::SmartObject::OnNotify(message);
        return;
    }
    // Without an owner there is nobody to preload for; the attribute just keeps its new value.
    if (!m_owner)
        return;
    const int32_t id = m_owner->GetScreenId(m_movieName);
    if (m_cached.Value())
        m_owner->PreloadScreen(id);
    else
        m_owner->UnpreloadScreen(id);
}

ScaleformMovie* GUIScene::FindMovie() const
{
    ScaleformManager* movies = m_owner ? m_owner->GetMovieManager() : nullptr;
    return movies ? movies->FindMovie(GetFileName()) : nullptr;
}
}
