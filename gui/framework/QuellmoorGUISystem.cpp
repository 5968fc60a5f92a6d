/*
 * Runs the interface's screens and movies for the engine. Screens live in a map by id and are
 * owned here, while one movie manager, made by Initialise, does the loading, stopping and
 * releasing. Requests arrive by screen id, by movie name, which is first turned into an id, or as
 * messages, which are handled here or passed on to the movie manager. Initialise has to run before
 * movie requests have an effect; until then, and again after Shutdown, they do nothing or return
 * false. Update drives a frame: movies first, then queued messages, then token values.
 */
#include "gui/framework/QuellmoorGUISystem.h"

#include "base/app/IPlatform.h"
#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/scene/SelectionBox.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/GUIScene.h"
#include "gui/framework/ScaleformHooks.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/LogWindowMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "platform/flash/GFx.h"

#include <algorithm>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUISystem, SmartData::SmartObject)

namespace
{
// Set by the default constructor alone, so it names the system built last that way and never a
// clone.
GUISystem* g_guiSystem = nullptr;
// Has to hash the same text that Initialise passes to RegisterRoot, since Shutdown finds the root
// by this id.
constexpr uint32_t kGUIRootId = Crc32Wide(u"GUI");
}

// The two specific messages are answered by this class itself; the overload for the base Message
// type hands its message to the movie manager.
void GUISystem::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUISystem, Messages::Message>(&GUISystem::HandleMessage);
    Messages::RegisterMemberHandler<GUISystem, SetCursorMessage>(&GUISystem::HandleMessage);
    Messages::RegisterMemberHandler<GUISystem, PrintToLogWindowMessage>(&GUISystem::HandleMessage);
}

// The screen rectangle is read here, so the first ScreenChanged compares with the size at
// construction and reports only a later change.
GUISystem::GUISystem()
    : m_testString(YDBase::YDString(u"Default")), m_testInt(0), m_testInt2(0), m_testBool(false),
      m_selectionBox(std::make_unique<GraphicsStructures::SelectionBox>(255, 204, 0, 255)),
      m_debugMoviesUnderMouse(false), m_screenRect(GUIManager::GetInstance().GetScreenRect()),
      m_interfaceCursor(u"standard"), m_debugDirtyTokenObservers(false)
{
    DeclareSystemAttributes();
    g_guiSystem = this;
}

// The form used for clones. It declares the same attributes but makes no selection box and leaves
// g_guiSystem alone, so a temporary clone cannot displace the running system.
GUISystem::GUISystem(BlankTag) : m_testInt(0), m_testInt2(0), m_testBool(false), m_debugMoviesUnderMouse(false),
                                 m_debugDirtyTokenObservers(false)
{
    DeclareSystemAttributes();
}

// Shared by both constructors so that a clone offers the same attribute names as the real system.
void GUISystem::DeclareSystemAttributes()
{
    DeclareAttribute(u"DebugDirtyTokenObservers", m_debugDirtyTokenObservers);
    DeclareAttribute(u"DebugMoviesUnderMouse", m_debugMoviesUnderMouse);
    DeclareAttribute(u"TestString", m_testString);
    DeclareAttribute(u"TestInt", m_testInt);
    DeclareAttribute(u"TestInt2", m_testInt2);
    DeclareAttribute(u"TestBool", m_testBool);
}

GUISystem::~GUISystem()
{
    // The movies go before the screens that their observers may watch.
    m_movieManager.reset();
    // Screens still in the map are owned by it and deleted here; one taken out through
    // RemoveScreen is the caller's to delete.
    for (auto& [id, screen] : m_screens)
        delete screen;
    m_screens.clear();
    m_preloadedScreens.clear();
    m_selectionBox.reset();
    // Destroying a clone or an already replaced system must not clear the pointer to the current
    // one.
    if (g_guiSystem == this)
        g_guiSystem = nullptr;
}

// Returns a blank object that the caller owns. No values, screens or movies are carried over.
GUISystem* GUISystem::Clone() const
{
    return new GUISystem(BlankTag{});
}

GUISystem* GUISystem::GetInstance()
{
    return g_guiSystem;
}

// A second call keeps the existing movie manager and initialises it again. The result is that of
// GUIManager alone, and the token root is already registered by then even if it is false.
bool GUISystem::Initialise(const YDBase::YDString& language)
{
    InitClass();
    RegisterGUIMessages();
    if (!m_movieManager)
        m_movieManager = std::make_unique<ScaleformManager>();
    m_movieManager->Initialise(language);
    // SetEnabled may have been called before the manager existed, so the remembered flag is
    // applied now.
    m_movieManager->SetEnabled(m_enabled);
    SmartData::TokenManager::GetInstance().RegisterRoot(u"GUI", this);
    return GUIManager::GetInstance().Initialise();
}

bool GUISystem::Shutdown()
{
    // GetExisting may give null, in which case there is no root to remove. A root called GUI that
    // belongs to another object is left in place.
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
        if (tokens->GetRootObject(kGUIRootId) == this)
            tokens->RemoveRoot(kGUIRootId);
    // Screens stay in the map until the destructor; only the movies go now.
    m_movieManager.reset();
    GUIManager::Destroy();
    return true;
}

void GUISystem::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_movieManager)
        m_movieManager->SetEnabled(enabled);
}

void GUISystem::UpdateAllLayouts()
{
    if (m_movieManager)
        m_movieManager->RefreshLayouts();
}

// Stores the new state as it compares, so a change is reported once: after a resize the first call
// returns true and the next returns false. A switch of the renderer's threading counts as a change
// too.
bool GUISystem::ScreenChanged()
{
    const ScreenRect rect = GUIManager::GetInstance().GetScreenRect();
    const bool multiThreaded = Ydrin::GetGraphics().IsMultiThreaded();
    const bool changed = !(rect == m_screenRect) || multiThreaded != m_multiThreadedRenderer;
    m_screenRect = rect;
    m_multiThreadedRenderer = multiThreaded;
    return changed;
}

void GUISystem::Update(float realSeconds, float worldSeconds, bool loading)
{
    // The manager's own frame hands the keyboard on even while the interface is disabled.
    if (m_movieManager)
    {
        // m_enabled is tested first on purpose: while disabled, ScreenChanged is not called, so a
        // resize in that time stays unreported and refreshes the layouts on the first enabled
        // frame.
        if (m_enabled && ScreenChanged())
            m_movieManager->RefreshLayouts();
        m_movieManager->Update(realSeconds, worldSeconds, loading);
    }
    // Drained even when the interface is disabled or has no movie manager. It comes before
    // FlushTokenValues so that the flush sees what the message handlers changed.
    Messages::MessageManager::GetInstance().DrainQueue();
    if (m_enabled && m_movieManager)
        m_movieManager->FlushTokenValues(loading);
}

// --- screens ---

bool GUISystem::AddScreen(int32_t id, GUIScene* screen)
{
    // On false, for a null screen or an id already in use, ownership stays with the caller. On
    // true the map owns the screen.
    if (!screen || m_screens.count(id) != 0)
        return false;
    m_screens[id] = screen;
    screen->SetOwner(this);
    screen->InitClass();
    return true;
}

GUIScene* GUISystem::GetScreen(int32_t id) const
{
    const auto it = m_screens.find(id);
    return it == m_screens.end() ? nullptr : it->second;
}

// Gives ownership back to the caller without hiding or closing the screen. Its show count and any
// preload entry for the id are kept.
GUIScene* GUISystem::RemoveScreen(int32_t id)
{
    const auto it = m_screens.find(id);
    if (it == m_screens.end())
        return nullptr;
    GUIScene* screen = it->second;
    m_screens.erase(it);
    return screen;
}

bool GUISystem::SetScreenFlag(int32_t id, const YDBase::YDString& attribute, bool value)
{
    GUIScene* screen = GetScreen(id);
    return screen && screen->SetFlag(attribute, value);
}

bool GUISystem::SetScreenText(int32_t id, const YDBase::YDString& attribute, const YDBase::YDString& text)
{
    GUIScene* screen = GetScreen(id);
    return screen && screen->SetText(attribute, text);
}

bool GUISystem::GetScreenFlag(int32_t id, const YDBase::YDString& attribute, bool fallback) const
{
    GUIScene* screen = GetScreen(id);
    bool value = fallback;
    // The fallback is returned whenever GetFlag fails, even if it wrote to value before failing.
    return screen && screen->GetFlag(attribute, value) ? value : fallback;
}

// Compares movie names one by one and returns the first match. The -1 for no match is what
// PreloadScreen and UnpreloadScreen ignore, so the result can be passed straight to them.
int32_t GUISystem::GetScreenId(const YDBase::YDString& name) const
{
    for (const auto& [id, screen] : m_screens)
        if (screen->GetMovieName() == name)
            return id;
    return -1;
}

void GUISystem::ShowScreen(int32_t id)
{
    // Only a Show that returns true is counted: two calls of which one fails leave the count at 1.
    if (GUIScene* screen = GetScreen(id); screen && screen->Show())
        ++m_showCounts[id];
}

void GUISystem::HideScreen(int32_t id)
{
    if (GUIScene* screen = GetScreen(id))
        screen->Hide();
}

// True means that the screen exists, not that closing it had an effect.
bool GUISystem::CloseScreen(int32_t id)
{
    GUIScene* screen = GetScreen(id);
    if (!screen)
        return false;
    screen->Close();
    return true;
}

void GUISystem::CloseAllScreens()
{
    // Hide must not add or remove screens, because the map is being walked.
    for (auto& [id, screen] : m_screens)
        if (screen->IsShown())
            screen->Hide();
}

bool GUISystem::IsScreenShown(int32_t id) const
{
    const GUIScene* screen = GetScreen(id);
    return screen && screen->IsShown();
}

int32_t GUISystem::GetScreenShowCount(int32_t id) const
{
    const auto it = m_showCounts.find(id);
    return it == m_showCounts.end() ? 0 : it->second;
}

void GUISystem::InvokeScreenMethod(int32_t id, const YDBase::YDString& method)
{
    const GUIScene* screen = GetScreen(id);
    // The converted name is a temporary that lives until the end of this statement, which covers
    // the whole Invoke.
    if (ScaleformMovie* movie = screen ? screen->FindMovie() : nullptr)
        movie->Invoke(method.ToMultiByte().c_str(), nullptr, nullptr, 0);
}

// A result that is not null also guarantees a movie manager, so callers use m_movieManager
// unchecked. The id is written in either case, as -1 when no screen has the name.
GUIScene* GUISystem::ScreenForMovie(const YDBase::YDString& name, int32_t& id) const
{
    id = GetScreenId(name);
    GUIScene* screen = GetScreen(id);
    return screen && m_movieManager ? screen : nullptr;
}

// Goes straight to the movie manager, unlike ShowScreen, so the show count does not change.
void GUISystem::ShowScreenMovie(const YDBase::YDString& name)
{
    int32_t id = -1;
    if (GUIScene* screen = ScreenForMovie(name, id))
        m_movieManager->LoadMovie(
            MovieLoadRequest{id, screen->GetFileName(), screen->GetLayer(), screen->GetOptions()});
}

void GUISystem::HideScreenMovie(const YDBase::YDString& name)
{
    int32_t id = -1;
    GUIScene* screen = ScreenForMovie(name, id);
    if (!screen)
        return;
    m_movieManager->StopMovie(screen->GetFileName());
    const bool preloaded =
        std::find(m_preloadedScreens.begin(), m_preloadedScreens.end(), id) != m_preloadedScreens.end();
    // A preloaded screen passes false here. For example, with id 7 in m_preloadedScreens the
    // release with true waits for UnpreloadScreen or ReleasePreloadedScreenDefinitions.
    m_movieManager->ReleaseMovie(screen->GetFileName(), !preloaded);
}

void GUISystem::CloseScreenMovie(const YDBase::YDString& name)
{
    int32_t id = -1;
    if (GUIScene* screen = ScreenForMovie(name, id))
        m_movieManager->CloseMovie(screen->GetFileName());
}

void GUISystem::PlayScreenMovieOutro(const YDBase::YDString& name)
{
    int32_t id = -1;
    if (GUIScene* screen = ScreenForMovie(name, id))
        m_movieManager->PlayMovieOutro(screen->GetFileName());
}

void GUISystem::PreloadScreen(int32_t id)
{
    if (id == -1)
        return;
    // The id is listed once and is remembered even when no such screen or movie manager exists
    // yet; in that case nothing is loaded now.
    if (std::find(m_preloadedScreens.begin(), m_preloadedScreens.end(), id) == m_preloadedScreens.end())
        m_preloadedScreens.push_back(id);
    if (GUIScene* screen = GetScreen(id); screen && m_movieManager)
        m_movieManager->PreloadMovie(screen->GetFileName());
}

void GUISystem::UnpreloadScreen(int32_t id)
{
    if (id == -1)
        return;
    // The id leaves the list before the loaded check. A movie still loaded is not released here,
    // but its later HideScreenMovie no longer finds the id and releases with true.
    m_preloadedScreens.erase(std::remove(m_preloadedScreens.begin(), m_preloadedScreens.end(), id),
                             m_preloadedScreens.end());
    GUIScene* screen = GetScreen(id);
    if (screen && m_movieManager && !m_movieManager->IsMovieLoaded(screen->GetFileName()))
        m_movieManager->ReleaseMovie(screen->GetFileName(), true);
}

void GUISystem::ReleasePreloadedScreenDefinitions()
{
    for (const int32_t id : m_preloadedScreens)
    {
        GUIScene* screen = GetScreen(id);
        if (screen && m_movieManager && !m_movieManager->IsMovieLoaded(screen->GetFileName()))
            m_movieManager->ReleaseMovie(screen->GetFileName(), true);
    }
    // Cleared after the loop, so movies skipped as still loaded count as not preloaded when they
    // are hidden.
    m_preloadedScreens.clear();
}

// --- cursor, mouse, selection box, sounds ---

void GUISystem::SetCursor(const YDBase::YDString& name)
{
    YDWinApp* app = YDWinApp::Get();
    Ydrin::IPlatform* platform = app ? app->GetPlatform() : nullptr;
    // An empty name selects the interface's own cursor, which starts as "standard". Without an
    // application or platform the call does nothing.
    if (platform)
        platform->SetCursorByName(name.IsEmpty() ? m_interfaceCursor : name);
}

bool GUISystem::IsCursorOverInterface() const
{
    return m_movieManager && m_movieManager->HasMouse();
}

void GUISystem::ShowSelectionBox(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A clone has no selection box, hence the test.
    if (m_selectionBox)
        m_selectionBox->Show(x, y, width, height);
}

void GUISystem::HideSelectionBox()
{
    if (m_selectionBox)
        m_selectionBox->Hide();
}

void GUISystem::PlaySound(int32_t category, const YDBase::YDString& name)
{
    GUIManager::GetInstance().PlaySound(category, name);
}

void GUISystem::PlaySoundEvent(const YDBase::YDString& name)
{
    GUIManager::GetInstance().PlaySoundEvent(name);
}

// --- messages ---

bool GUISystem::OfferMessage(const Messages::Message& message)
{
    // Sent to this object, so it ends in one of the HandleMessage overloads, and the result tells
    // whether the message was taken.
    return Messages::Send(message, this);
}

bool GUISystem::HandleMessage(const Messages::Message& message)
{
    // False without a movie manager, so before Initialise and after Shutdown the message counts as
    // not handled.
    return m_movieManager && Messages::Send(message, m_movieManager.get());
}

bool GUISystem::HandleMessage(const SetCursorMessage& message)
{
    SetCursor(message.cursor);
    // Counts as handled even if there was no platform to set the cursor on.
    return true;
}

bool GUISystem::HandleMessage(const PrintToLogWindowMessage& message)
{
    m_logWindow.push_back(LogWindowLine{message.text, message.secondText});
    return true;
}

// The movie helpers live in the interface's own scripts ("MovieUtils"), in every movie.
void GUISystem::PrintMovieHierarchy(const YDBase::YDString& movie)
{
    if (ScaleformMovie* found = m_movieManager ? m_movieManager->FindMovie(movie) : nullptr)
        found->Invoke("MovieUtils.PrintHierarchy", nullptr, nullptr, 0);
}

bool GUISystem::IsMovieOnStage(const YDBase::YDString& movie, const YDBase::YDString& target)
{
    ScaleformMovie* found = m_movieManager ? m_movieManager->FindMovie(movie) : nullptr;
    if (!found)
        return false;
    // The text is passed by pointer; target outlives the Invoke below, so the pointer stays valid
    // throughout the call.
    const KitValue argument = KitValue::Wide(target.c_str());
    KitValue answer;
    if (!found->Invoke("MovieUtils.IsMovieOnStage", &answer, &argument, 1))
        return false;
    // A missing movie, a failed call and an answer of another kind all give false; the type is
    // checked before the boolean is read.
    return answer.type == KitValue_Boolean && answer.boolean;
}

void GUISystem::CallFunctionOnMovie(const YDBase::YDString& movie, const YDBase::YDString& a,
                                    const YDBase::YDString& b)
{
    if (ScaleformMovie* found = m_movieManager ? m_movieManager->FindMovie(movie) : nullptr)
    {
        // The script receives a first and b second, and the count given to Invoke must match this
        // array.
        const KitValue arguments[2] = {KitValue::Wide(a.c_str()), KitValue::Wide(b.c_str())};
        found->Invoke("MovieUtils.CallFunctionOnMovie", nullptr, arguments, 2);
    }
}

void GUIFramework::InstallAllocators()
{
    InstallScaleformAllocators();
}

void GUIFramework::RefreshImageTextures()
{
    // Does nothing while no image renderer is available.
    if (IInterfaceImageRenderer* renderer = GetInterfaceImageRenderer())
        renderer->RefreshImageTextures();
}
}
