#include "gui/framework/QuellmoorGUISystem.h"

#include "gui/framework/GUIScene.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/LogWindowMessages.h"

#include <variant>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUISystem, Messages::MessageReceiver)

void GUISystem::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUISystem, Messages::Message>(&GUISystem::HandleMessage);
    Messages::RegisterMemberHandler<GUISystem, PrintToLogWindowMessage>(&GUISystem::HandleMessage);
}

GUISystem::GUISystem()
{
    InitClass();
}

GUISystem* GUISystem::Clone() const
{
    return new GUISystem(*this);
}

void GUISystem::Update(float /*frameSeconds*/, float /*realFrameSeconds*/, bool /*paused*/)
{
    Messages::MessageManager::GetInstance().DrainQueue();
}

void GUISystem::ShowScreen(int32_t screenId)
{
    ScreenState& state = m_screens.FindOrAdd(static_cast<uint32_t>(screenId));
    if (!state.shown)
        ++state.showCount;
    state.shown = true;
}

void GUISystem::HideScreen(int32_t screenId)
{
    if (ScreenState* state = m_screens.Find(static_cast<uint32_t>(screenId)))
        state->shown = false;
}

void GUISystem::CloseAllScreens()
{
    for (auto& entry : m_screens)
        entry.value.shown = false;
}

bool GUISystem::IsScreenShown(int32_t screenId) const
{
    const ScreenState* state = m_screens.Find(static_cast<uint32_t>(screenId));
    return state && state->shown;
}

int32_t GUISystem::GetScreenShowCount(int32_t screenId) const
{
    const ScreenState* state = m_screens.Find(static_cast<uint32_t>(screenId));
    return state ? state->showCount : 0;
}

bool GUISystem::OfferMessage(const Messages::Message& message)
{
    return Messages::Send(message, this);
}

bool GUISystem::HandleMessage(const Messages::Message& /*message*/)
{
    return false;
}

bool GUISystem::HandleMessage(const PrintToLogWindowMessage& message)
{
    m_logWindow.push_back(LogWindowLine{message.text, message.secondText});
    return true;
}

// The movie helpers live in the interface's own scripts ("MovieUtils"), in every movie.
void GUISystem::PrintMovieHierarchy(const YDBase::YDString& movie)
{
    if (Movie* found = MovieManager::GetInstance().FindMovie(movie))
        found->Invoke(u"MovieUtils.PrintHierarchy", {});
}

bool GUISystem::IsMovieOnStage(const YDBase::YDString& movie, const YDBase::YDString& target)
{
    Movie* found = MovieManager::GetInstance().FindMovie(movie);
    if (!found)
        return false;
    const MovieValue answer = found->Invoke(u"MovieUtils.IsMovieOnStage", {target});
    const bool* onStage = std::get_if<bool>(&answer);
    return onStage && *onStage;
}

void GUISystem::CallFunctionOnMovie(const YDBase::YDString& movie, const YDBase::YDString& a,
                                    const YDBase::YDString& b)
{
    if (Movie* found = MovieManager::GetInstance().FindMovie(movie))
        found->Invoke(u"MovieUtils.CallFunctionOnMovie", {a, b});
}
}
