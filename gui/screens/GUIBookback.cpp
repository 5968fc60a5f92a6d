/*
 * Turns the book movies' messages into screen changes: one raises the contents flag here, two show
 * or hide the front layer, and the last closes this layer. The showing and hiding of layers goes
 * through the game GUI system that Game() finds, and without one those messages have no effect.
 * Show and Hide both clear the contents flag, so the book does not reopen on its contents page.
 */
#include "gui/screens/GUIBookback.h"

#include "gui/framework/QuellmoorGUISystem.h"
#include "messages/core/MessageHandler.h"

QM_DEFINE_GAME_MESSAGES(QM_BOOK_SCREEN_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIBookback, GUIScene)

GUIBookback::GUIBookback()
    : GUIScene(YDBase::YDString(u"BookBack"), YDBase::YDString(u"BookBack"), 2, 0, 0), m_member(u"GUIBookback", this)
{
    DeclareBookAttributes();
    InitClass();
    RegisterScreenMessage<ShowBookContentsMessage>();
    RegisterScreenMessage<ShowBookFrontMessage>();
    RegisterScreenMessage<HideBookFrontMessage>();
    RegisterScreenMessage<HideBookBackMessage>();
}

GUIBookback::GUIBookback(const GUIBookback& other)
    : GUIScene(other), IBookBackScreen(other), m_showContents(other.m_showContents.Value()),
      m_showBlack(other.m_showBlack.Value()), m_member(other.m_member)
{
    DeclareBookAttributes();
}

void GUIBookback::DeclareBookAttributes()
{
    DeclareAttribute(u"ShowContents", m_showContents);
    DeclareAttribute(u"ShowBlack", m_showBlack);
}

void GUIBookback::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUIBookback, ShowBookContentsMessage>(&GUIBookback::HandleMessage);
    Messages::RegisterMemberHandler<GUIBookback, ShowBookFrontMessage>(&GUIBookback::HandleMessage);
    Messages::RegisterMemberHandler<GUIBookback, HideBookFrontMessage>(&GUIBookback::HandleMessage);
    Messages::RegisterMemberHandler<GUIBookback, HideBookBackMessage>(&GUIBookback::HandleMessage);
}

// Takes the owner if it is the game's GUI system, else the global one. An absent owner also ends
// in the fallback, as dynamic_cast of null gives null. The result can still be null, so callers
// test it.
QuellmoorGUISystem* GUIBookback::Game() const
{
    auto* game = dynamic_cast<QuellmoorGUISystem*>(GetOwner());
    return game ? game : QuellmoorGUISystem::GetGame();
}

bool GUIBookback::Show()
{
    // Without this return, a repeated show would reset the contents flag while the contents page
    // is open.
    if (IsShown())
        return true;
    const bool shown = GUIScene::Show();
    m_showContents.SetValue(false);
    return shown;
}

void GUIBookback::Hide()
{
    GUIScene::Hide();
    // The backdrop behind the book goes with its back layer.
    if (QuellmoorGUISystem* game = Game())
        game->GetHost().SetBookBackdrop(2);
    m_showContents.SetValue(false);
}

bool GUIBookback::HandleMessage(const ShowBookContentsMessage&)
{
    m_showContents.SetValue(true);
    return true;
}

bool GUIBookback::HandleMessage(const ShowBookFrontMessage&)
{
    // While the world map travels the front layer would cover the journey.
    QuellmoorGUISystem* game = Game();
    if (game && game->GetHost().GetWorldMapTravelStatus() != TravellingStatus)
        game->ShowGameScreen(ScreenId::BookFront);
    return true;
}

bool GUIBookback::HandleMessage(const HideBookFrontMessage&)
{
    if (QuellmoorGUISystem* game = Game())
        game->HideGameScreen(ScreenId::BookFront);
    return true;
}

bool GUIBookback::HandleMessage(const HideBookBackMessage&)
{
    QuellmoorGUISystem* game = Game();
    // Asks the system whether the layer is held, not this screen's own IsShown(), which would be
    // true for an open book and block the request.
    if (game && !game->IsBookBackShown())
        game->HideGameScreen(ScreenId::BookBack);
    return true;
}
}
