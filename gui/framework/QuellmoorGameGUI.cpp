/*
 * Drives the game's screens, its dialog boxes and the character selection on top of the base
 * system. Requests arrive as direct calls or as messages, screen names are turned into ids, and
 * both end in ShowGameScreen and HideGameScreen, which do the showing, tell the module's script
 * and carry out postponed releases. The screen stack decides when the GUI mode ends, and the game
 * mode decides which parts of the main interface stay up around a panel. A dialog box passes from
 * pending to showing to closed over several calls, so DisplayPendingDialogBox has to run each
 * frame in the modes that show dialogs. What this code needs from the running game it mostly asks
 * of the host from GetHost, which tests can replace.
 */
#include "base/app/YDWinApp.h"
#include "base/app/services/CommunityScreen.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/OnlineLogin.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "gui/framework/DragData.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/framework/InterfaceQueries.h"
#include "gui/framework/MapCreatureBatch.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/MovementMessages.h"
#include "messages/smartdata/NullAttribute.h"
#include "messages/smartdata/TokenManager.h"
#include "platform/win32/Trace.h"
#include "world/areas/CCParty.h"
#include "world/areas/PartyNotifications.h"

#include <algorithm>
#include "world/objects/creature/CreatureMessages.h"

#include <algorithm>
#include <string>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(QuellmoorGUISystem, GUISystem)

namespace
{
QuellmoorGUISystem* g_gameGUI = nullptr;

// Built at the first call and kept for the rest of the process, so the reference that GetHost
// passes on does not dangle.
GameGUIHost& DefaultGameGUIHost()
{
    static GameGUIHost host;
    return host;
}

// The screens of the main interface, in the order they show and hide.
// The login screen's stand-in while the online service is closed: its text and its one button.
constexpr uint32_t kServerClosedText = 466416;
constexpr uint32_t kServerClosedOkLabel = 325483;
constexpr int32_t kMainInterfaceScreens[] = {ScreenId::FloatyLayer, ScreenId::NavBar,     ScreenId::ArmyControl,
                                              ScreenId::Minimap,     ScreenId::Portraits, ScreenId::Quickbar,
                                              ScreenId::Notifications};
// What stays up around a large panel.
constexpr int32_t kKeptAroundPanels[] = {ScreenId::NavBar, ScreenId::ArmyControl, ScreenId::Minimap,
                                         ScreenId::Portraits, ScreenId::Quickbar};
// The ids that count as a large panel for IsAnyFullScreenShown, and so for RefreshHeadsUpScreens.
// This is not the list the player cycles through: 46 is here but not in m_fullScreenPanels, and 17
// is there but not here.
constexpr int32_t kLargeScreens[] = {0, 46, 8, 9, 10, 13, 15, 16, 22, 23, 32, 38};
constexpr int32_t kPreloadedInGame[] = {8, 59, 60, 47, 40, 28, 42, 43, 41, 44, 55};
// Event 84 carries a screen id as its integer, while event 95 below carries a creature as its
// object. QueueScreenEvent fills one or the other.
constexpr int32_t kScreenShownEvent = 84;
constexpr int32_t kCharacterSteppedEvent = 95;
constexpr uint32_t kOnlineUnavailableText = 466416;
constexpr uint32_t kOkLabel = 325483;

YDBase::YDString GameDialogText(uint32_t stringId)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetDialogText(stringId) : YDBase::YDString::Formatted(u"Message %u", stringId);
}

// Writes the box as one line, its text followed by the labels, for example "Quit now? [Yes] [No]".
// The first empty label ends the list, so buttons have to be filled from the front without gaps.
void TraceDialogBox(const DialogBoxDescription& description)
{
    std::u16string line(description.text.c_str(), description.text.Length());
    for (const DialogBoxDescription::Button& button : description.buttons)
    {
        if (button.label.IsEmpty())
            break;
        line += u" [";
        line.append(button.label.c_str(), button.label.Length());
        line += u"]";
    }
    Win32::TraceEvent("dialog box", line);
}
}

// The message type given to each registration also selects the HandleMessage overload that the
// member pointer means. A new overload therefore needs a line of its own here; declaring it in the
// class does not register it.
void QuellmoorGUISystem::RegisterMessageHandlers()
{
    using Self = QuellmoorGUISystem;
    Messages::RegisterMemberHandler<Self, InvokeCallbackMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideGUIScreenMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, PopGUIScreenMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, PushGUIScreenMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SetFullScreenGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ToggleMainInterfaceMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideFullScreenGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ToggleFullScreenGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DisplayLastFullScreenGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CycleFullScreenGUIRightMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CycleFullScreenGUILeftMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DisplayContextMenuMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideContextMenuMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShowInventoryGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideInventoryGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShowJournalGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideJournalGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShowCharGenGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideCharGenGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShowCraftingGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideCraftingGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShowContainerGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideContainerGUIMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UpdateFloatyLayerStageSizeMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToQuestMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToCodexMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToJournalPRCTabMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToItemMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToLevelUpMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToGuiWithFollowerMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToStoreMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToForumsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToOnlineProfileMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GoToForgotPasswordMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShowDialogBoxMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShowItemSplitDialogMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectNextCharacterMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectPreviousCharacterMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SetSoundSetMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, TestSoundSetMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, StartDraggingMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, StopDraggingMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DialogBoxClosedMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ForceInventoryRefreshMessage>(&Self::HandleMessage);
}

QuellmoorGUISystem::QuellmoorGUISystem()
    : m_selectedBookPage(-1), m_minimapOpen(true), m_selectedChar(InvalidObjectId), m_dragging(false),
      m_showRawFormattingTags(false), m_abilityScene(0), m_quickbarXMax(0), m_showBookBack(false),
      m_dragData(std::make_unique<DragData>())
{
    RegisterGUIMessages();
    // The entries are allocated here one by one and freed by the destructor. GetHighlight indexes
    // the array without a check, so all 32 have to exist for as long as the system is in use.
    for (uint32_t i = 0; i < kHighlightCount; ++i)
        m_highlights.MutableValue().Add(new HighlightInfo());
    DeclareGameAttributes();
    InitClass();
    for (const GameScreenEntry& entry : GetGameScreenTable())
    {
        GUIScene* screen = MakeGameScreen(entry.id);
        // AddScreen refuses an id that is already taken and leaves the offered screen with the
        // caller, so the duplicate is deleted here. An id for which no screen is made is skipped.
        if (screen && !AddScreen(entry.id, screen))
            delete screen;
    }
    // The order is the one in which the panels cycle, with 20 leading back to 0.
    m_fullScreenPanels = {0, 8, 9, 15, 17, 20};
    // Set last, so while the screens above are being built GetGame still returns what it returned
    // before.
    g_gameGUI = this;
}

// The system behind Clone. It has no screens, no highlight entries and no drag data, and it does
// not become the one GetGame returns. GetDragData and GetHighlight must not be called on it,
// because both dereference what is missing here.
QuellmoorGUISystem::QuellmoorGUISystem(BlankTag)
    : m_selectedBookPage(0), m_minimapOpen(false), m_selectedChar(0), m_dragging(false),
      m_showRawFormattingTags(false), m_abilityScene(0), m_quickbarXMax(0), m_showBookBack(false)
{
    DeclareGameAttributes();
}

QuellmoorGUISystem::~QuellmoorGUISystem()
{
    // Only the registered system clears the pointer, so destroying a clone leaves the running
    // system reachable. The base destructor deletes the screens after this body, and by then
    // GetGame no longer returns the system being destroyed.
    if (g_gameGUI == this)
        g_gameGUI = nullptr;
    for (HighlightInfo* entry : m_highlights.Value())
        delete entry;
}

QuellmoorGUISystem* QuellmoorGUISystem::Clone() const
{
    return new QuellmoorGUISystem(BlankTag{});
}

QuellmoorGUISystem* QuellmoorGUISystem::GetGame()
{
    return g_gameGUI;
}

GameGUIHost& QuellmoorGUISystem::GetHost() const
{
    // The host given to SetHost is not owned here. It has to stay alive until SetHost is called
    // with another one or with null.
    return m_host ? *m_host : DefaultGameGUIHost();
}

void QuellmoorGUISystem::DeclareGameAttributes()
{
    DeclareAttribute(u"SelectedBookPage", m_selectedBookPage);
    DeclareAttribute(u"MinimapOpen", m_minimapOpen);
    DeclareAttribute(u"SelectedChar", m_selectedChar);
    DeclareAttribute(u"TooltipText", m_tooltipText);
    DeclareAttribute(u"ShowRawFormattingTags", m_showRawFormattingTags);
    DeclareAttribute(u"Dragging", m_dragging);
    // Both constructors come through here, and the blank one has no drag data to declare.
    if (m_dragData)
        DeclareAttribute(u"DragData", *m_dragData);
    DeclareAttribute(u"AbilityScene", m_abilityScene);
    DeclareAttribute(u"QuickbarXMax", m_quickbarXMax);
    DeclareAttribute(u"ShowBookBack", m_showBookBack);
    DeclareAttribute(u"GuiHighlights", m_highlights);
}

bool QuellmoorGUISystem::Initialise(const YDBase::YDString& language)
{
    const bool initialised = GUISystem::Initialise(language);
    // The movie manager exists only once the base's Initialise has run, so this cannot move up.
    // Whether there is a manager decides the step, not the result, which is passed on to the
    // caller unchanged.
    if (ScaleformManager* movies = GetMovieManager())
        RegisterInterfaceQueryFunctions(movies->GetCommandTable());
    // An interactive start shows the start menu first, so its definition stays loaded.
    YDWinApp* app = YDWinApp::Get();
    if (app && app->GetStartFlag())
        PreloadScreen(ScreenId::StartMenu);
    return initialised;
}

// --- screens and the stack ---

bool QuellmoorGUISystem::ShowGameScreen(int32_t id)
{
    // True means the request was dealt with, false that the id is None or has no screen. The
    // script event and the training step go out only when the screen was not shown before.
    if (id == ScreenId::None)
        return false;
    if (id == ScreenId::Login)
    {
        // With the online service closed the login is replaced by a box with one button. The
        // caller still gets true, although the login screen itself stays hidden.
        const Ydrin::IOnlineFeatures* online = GetHost().GetOnlineFeatures();
        if (online && online->IsServerClosed())
        {
            DialogBoxDescription closed;
            closed.text = GetHost().GetTalkText(kServerClosedText);
            closed.AddButton(GetHost().GetTalkText(kServerClosedOkLabel), YDBase::YDString(u"GUI.DialogBoxClosed"));
            ShowDialogBox(closed);
            return true;
        }
    }
    GUIScene* screen = GetScreen(id);
    if (!screen)
        return false;
    // Leaving here keeps repeated calls quiet. RefreshHeadsUpScreens asks for the same screens
    // again and again, and each of those calls would otherwise queue another event 84 for the
    // module.
    if (screen->IsShown())
        return true;
    GUISystem::ShowScreen(id);
    // One screen serves as both the inventory and the container view. When it shows a container
    // the script is told ContainerInventory instead of Inventory, and the training step for the
    // inventory is not signalled.
    const auto* inventory = dynamic_cast<const IInventoryScreen*>(GetScreen(ScreenId::Inventory));
    const bool container = inventory && inventory->IsShowingContainer();
    QueueScreenEvent(kScreenShownEvent, container && id == ScreenId::Inventory ? ScreenId::ContainerInventory : id,
                     InvalidObjectId);
    GameGUIHost& host = GetHost();
    if (host.HasModule())
    {
        if (id == ScreenId::Inventory && !container)
            host.SignalTrainingStep(1063);
        else if (id == ScreenId::LevelUp)
            host.SignalTrainingStep(1062);
        else if (id == ScreenId::Tactics)
            host.SignalTrainingStep(1061);
    }
    return true;
}

bool QuellmoorGUISystem::HideGameScreen(int32_t id)
{
    GUIScene* screen = id == ScreenId::None ? nullptr : GetScreen(id);
    if (!screen)
        return false;
    // A screen that was closed rather than hidden still gets its Hide. One that is neither shown
    // nor closed is left alone, and the call returns true all the same.
    if (screen->IsShown() || screen->IsClosed())
        screen->Hide();
    // Runs after Hide has returned, because a screen may ask for its own release from inside Hide.
    // The screen pointer must not be used below this line, since this call may have deleted its
    // object.
    ReleasePendingScreens();
    return true;
}

void QuellmoorGUISystem::Update(float realSeconds, float worldSeconds, bool loading)
{
    // Comes before the base's frame, so the movies advance with the replacement screens in place.
    // A release asked for during the frame waits for the next Update or the next HideGameScreen.
    ReleasePendingScreens();
    GUISystem::Update(realSeconds, worldSeconds, loading);
}

int32_t QuellmoorGUISystem::GetScreenShowCount(int32_t id) const
{
    if (const auto* counted = dynamic_cast<const ICountedScreen*>(GetScreen(id)))
        return counted->GetTimesShown();
    return GUISystem::GetScreenShowCount(id);
}

void QuellmoorGUISystem::ReleaseScreen(int32_t id)
{
    // A second request for the same id is dropped while the first still waits; otherwise the fresh
    // screen would be thrown away as well. An id without a screen is not recorded.
    if (GetScreen(id) && std::find(m_pendingReleases.begin(), m_pendingReleases.end(), id) == m_pendingReleases.end())
        m_pendingReleases.push_back(id);
}

void QuellmoorGUISystem::ReleasePendingScreens()
{
    while (!m_pendingReleases.empty())
    {
        // The id leaves the list before its screen is touched. A request made while the work below
        // runs is then a new entry, which this loop picks up too.
        const int32_t id = m_pendingReleases.back();
        m_pendingReleases.pop_back();
        // The old screen has to come off the list first, because AddScreen refuses an id that is
        // taken. From here on this function owns it, and it is deleted last because its file name
        // is still needed to release the movie.
        GUIScene* screen = RemoveScreen(id);
        if (!screen)
            continue;
        if (ScaleformManager* movies = GetMovieManager())
            movies->ReleaseMovie(screen->GetFileName(), true);
        AddScreen(id, MakeGameScreen(id));
        delete screen;
    }
}

void QuellmoorGUISystem::HideOverlayScreens()
{
    // Hide is called directly on the screen, since HideGameScreen would skip one that is neither
    // shown nor closed. A release requested inside such a Hide waits for the next Update or
    // HideGameScreen.
    for (const int32_t id : {ScreenId::FloatyLayer, ScreenId::NavBar, ScreenId::ArmyControl, ScreenId::Minimap,
                             ScreenId::Portraits, ScreenId::Quickbar, ScreenId::Notifications})
        if (GUIScene* screen = GetScreen(id))
            screen->Hide();
}

void QuellmoorGUISystem::QueueScreenEvent(int32_t eventType, int32_t intValue, uint32_t object)
{
    GameGUIHost& host = GetHost();
    if (!host.HasModule())
        return;
    GameGUIHost::ModuleEvent event;
    event.eventType = eventType;
    // An event carries either the object or the integer, and a valid object wins. Showing screen 8
    // queues event 84 with ints {8}, while stepping to a creature queues event 95 with that
    // creature in objects and drops the integer.
    if (object != InvalidObjectId)
        event.objects.push_back(object);
    else
        event.ints.push_back(intValue);
    host.QueueModuleEvent(event);
}

void QuellmoorGUISystem::PushScreen(int32_t id)
{
    // Only panels of the cycling list are remembered, so a popup or a context menu does not change
    // what DisplayLastFullScreenGUIMessage brings back.
    if (std::find(m_fullScreenPanels.begin(), m_fullScreenPanels.end(), id) != m_fullScreenPanels.end())
        m_lastFullScreenPanel = id;
    ShowGameScreen(id);
    // An id without a screen is still pushed, so a pop stays paired with its push.
    m_screenStack.push_back(id);
}

void QuellmoorGUISystem::PopScreen()
{
    if (m_screenStack.empty())
        return;
    // The id is still on the stack while its Hide runs. The screen below needs no showing again,
    // because PushScreen does not hide what it covers.
    HideGameScreen(m_screenStack.back());
    m_screenStack.pop_back();
}

void QuellmoorGUISystem::PopAllScreens()
{
    while (!m_screenStack.empty())
        PopScreen();
}

void QuellmoorGUISystem::ReplaceScreenStack(int32_t id)
{
    // Leaves the new id as the only entry, which is the state CyclePanels asks for. If the id was
    // already on the stack, its screen is hidden and shown again, so the script hears of it again.
    PopAllScreens();
    PushScreen(id);
}

void QuellmoorGUISystem::RemoveScreenFromStack(int32_t id)
{
    HideGameScreen(id);
    // Every copy of the id goes, wherever it sits, so the screens above and below stay as they
    // are. The hiding above happens even when the id was not on the stack.
    m_screenStack.erase(std::remove(m_screenStack.begin(), m_screenStack.end(), id), m_screenStack.end());
}

void QuellmoorGUISystem::CloseFullScreenMode()
{
    // Ends the GUI mode, or the character-generation mode once the hero has a folder; in any other
    // mode nothing happens. No screen is popped in this body, so callers see to the stack
    // themselves.
    GameGUIHost& host = GetHost();
    const int32_t mode = host.GetGameMode();
    if (mode == GameModeNumber::GUI)
        host.CloseGUIMode();
    else if (mode == GameModeNumber::CharGen && host.HasHeroFolder())
    {
        // The stack's pop that follows hides the generator and takes its paperdoll with it.
        if (IsScreenShown(ScreenId::CharGen))
            if (auto* generator = dynamic_cast<ICharacterCreationScreen*>(GetScreen(ScreenId::CharGen)))
                generator->FinishPaperdoll();
        host.FinishCharGen();
    }
}

void QuellmoorGUISystem::ShowFadeMap() { ShowGameScreen(ScreenId::FadeMap); }
void QuellmoorGUISystem::HideFadeMap() { HideGameScreen(ScreenId::FadeMap); }
void QuellmoorGUISystem::ShowLevelUp() { ShowGameScreen(ScreenId::LevelUp); }
void QuellmoorGUISystem::HideLevelUp() { HideGameScreen(ScreenId::LevelUp); }
void QuellmoorGUISystem::ShowPartyPicker() { ShowGameScreen(ScreenId::PartyPicker); }
void QuellmoorGUISystem::HidePartyPicker() { HideGameScreen(ScreenId::PartyPicker); }

bool QuellmoorGUISystem::IsAnyFullScreenShown() const
{
    return std::any_of(std::begin(kLargeScreens), std::end(kLargeScreens),
                       [this](int32_t id) { return IsScreenShown(id); });
}

void QuellmoorGUISystem::ShowDialog(int32_t dialogId)
{
    // The base records the id first, so an id that has no screen still appears in GetShownDialogs.
    GUISystem::ShowDialog(dialogId);
    ShowGameScreen(dialogId);
}

bool QuellmoorGUISystem::ShowAchievementUnlocked(const YDBase::YDString& title, const YDBase::YDString& text,
                                                 const YDBase::YDString& icon, float seconds)
{
    auto* toast = dynamic_cast<IAchievementToastScreen*>(GetScreen(ScreenId::AchievementUnlocked));
    if (!toast)
        return false;
    // The toast learns its icon here, so IsIconLoaded can only be asked afterwards. A caller that
    // retries because of a false answer hands the same achievement over again each time.
    toast->SetAchievement(title, text, icon, seconds);
    if (!toast->IsIconLoaded())
        return false;
    ShowGameScreen(ScreenId::AchievementUnlocked);
    return true;
}

void QuellmoorGUISystem::SetCreditsFileName(const YDBase::YDString& name)
{
    if (auto* credits = dynamic_cast<ICreditsScreen*>(GetScreen(ScreenId::Credits)))
        credits->SetCreditsFileName(name);
}

void QuellmoorGUISystem::PreloadScreens()
{
    if (ScaleformManager* movies = GetMovieManager())
        movies->PreloadSharedAtlasTextures();
    for (const int32_t id : kPreloadedInGame)
        PreloadScreen(id);
}

void QuellmoorGUISystem::ReleasePreloadedScreens()
{
    HideGameScreen(ScreenId::Quickbar);
    // A dialog whose popup never came up must not refuse every later one after the module left.
    m_dialogPending = false;
    // ShowDialogBox refuses a box while either flag is set, so both are cleared. The wait for the
    // GUI mode goes with them, or the next time that mode runs the popup would come up for a box
    // that no longer exists.
    m_dialogShowing = false;
    m_popupAwaitsGUIMode = false;
    SetAllHighlights(false);
    ReleasePreloadedScreenDefinitions();
}

// --- main interface ---

void QuellmoorGUISystem::ShowMainInterface()
{
    for (const int32_t id : kMainInterfaceScreens)
        ShowGameScreen(id);
}

void QuellmoorGUISystem::HideMainInterface()
{
    HideGameScreen(ScreenId::ContextMenu);
    for (const int32_t id : kMainInterfaceScreens)
        HideGameScreen(id);
}

void QuellmoorGUISystem::CloseMainInterface()
{
    // Covers the same screens as HideMainInterface, but the seven of the main interface go through
    // CloseScreen. RefreshHeadsUpScreens chooses this one for the GUI mode without a panel or box,
    // and HideMainInterface for the modes that remain.
    HideGameScreen(ScreenId::ContextMenu);
    for (const int32_t id : kMainInterfaceScreens)
        CloseScreen(id);
}

void QuellmoorGUISystem::AddAlert(const YDBase::YDString& text, const YDBase::YDString& icon, int32_t kind)
{
    // The text and the icon are used for a custom alert only; the two other kinds build theirs
    // without them. A kind outside these three does nothing.
    if (kind == static_cast<int32_t>(AlertType::Custom))
        Notifications::Get().SetCustomAlert(text, icon, false);
    else if (kind == static_cast<int32_t>(AlertType::OnlineStatus))
        Notifications::Get().AddOnlineStatusAlert();
    else if (kind == static_cast<int32_t>(AlertType::Offers))
        Notifications::Get().AddOffersAlert();
}

MapCreatureBatch& QuellmoorGUISystem::GetMapBatch()
{
    // One batch, made at the first use, serves both the minimap and the area map. The screen id
    // passed to its Update tells them apart.
    if (!m_mapBatch)
        m_mapBatch = std::make_unique<MapCreatureBatch>();
    return *m_mapBatch;
}

void QuellmoorGUISystem::UpdateMapCreatures(int32_t screenId, const std::vector<ObjectId>& creatures, float seconds)
{
    // A folded minimap takes no updates. The area map does not depend on this attribute.
    if (screenId == MapCreatureBatch::MinimapScreen && !m_minimapOpen.Value())
        return;
    const GUIScene* screen = GetScreen(screenId);
    ScaleformMovie* movie = screen ? screen->FindMovie() : nullptr;
    if (movie)
        GetMapBatch().Update(screenId, creatures, seconds, *movie);
}

void QuellmoorGUISystem::ShowAreaMapCreatures()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // A missing client gives a null party, so the test below covers both cases before app is used.
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (!party || app->GetPlayerAreaId() == InvalidObjectId)
        return;
    // The player's creature is added to a local copy, which leaves the party's own list unchanged.
    std::vector<ObjectId> creatures = party->GetTrackedCreatures();
    creatures.push_back(app->GetPlayerCreatureId());
    // The map opens on the creatures where they stand: no smoothing step.
    UpdateMapCreatures(MapCreatureBatch::AreaMapScreen, creatures, -1.0f);
}

void QuellmoorGUISystem::WorldToMap(float x, float y, float& mapX, float& mapY)
{
    const MapCreatureBatch::Point point = GetMapBatch().WorldToMap(x, y);
    mapX = point.x;
    mapY = point.y;
}

bool QuellmoorGUISystem::ClampToMinimap(float x, float y, float centreX, float centreY, float radius, float& outX,
                                        float& outY, float& angle)
{
    MapBatchWorld::Minimap minimap;
    // When the player has no minimap to ask, the scale falls back to 1. The three outputs are
    // written in either case, and the result tells whether the point lay inside the radius or had
    // to be moved to the edge.
    const float scale = GetMapBatch().GetWorld().GetPlayerMinimap(minimap) ? minimap.scale : 1.0f;
    const MapCreatureBatch::Point point =
        MapCreatureBatch::ClampToMinimap({x, y, 0.0f, true}, {centreX, centreY, 0.0f, true}, radius, scale);
    outX = point.x;
    outY = point.y;
    angle = point.angle;
    return point.inside;
}

void QuellmoorGUISystem::SetFloatiesHidden(bool hidden)
{
    // Without a floaty manager the request is dropped and not kept for later.
    if (Client::IFloatyManager* floaties = Client::GetFloatyManager())
        floaties->SetHidden(hidden);
}

void QuellmoorGUISystem::DisplayStatusMessage(const YDBase::YDString& text, uint32_t colour)
{
    if (Client::IFloatyManager* floaties = Client::GetFloatyManager())
        floaties->DisplayStatusMessage(text, colour);
}

void QuellmoorGUISystem::RefreshMainInterface()
{
    RefreshHeadsUpScreens(GetHost().GetGameMode());
}

void QuellmoorGUISystem::RefreshHeadsUpScreens(int32_t mode)
{
    GameGUIHost& host = GetHost();
    // The mode selects one of four outcomes. Explore and combat show the whole main interface, a
    // panel or box keeps five screens of it, the GUI mode with neither closes it, and the
    // remaining modes hide it. The panel must already be shown when this is called, because the
    // choice looks at what is on screen now.
    if (mode == GameModeNumber::Explore || mode == GameModeNumber::Combat)
    {
        ShowMainInterface();
        // Has to follow ShowMainInterface, which has just shown the notifications along with the
        // rest.
        if (host.HasModule() && host.IsTrainingMode())
            CloseScreen(ScreenId::Notifications);
        return;
    }
    // Three cases keep the frame around the view: a large screen in the GUI or
    // character-generation mode, a dialog box in the GUI mode, and loading that is really a save.
    // With panel 8 open in the GUI mode, for example, the portraits and the quickbar stay while
    // floaties and notifications close.
    const bool keep = ((mode == GameModeNumber::GUI || mode == GameModeNumber::CharGen) && IsAnyFullScreenShown()) ||
                      (mode == GameModeNumber::GUI && m_dialogShowing) ||
                      (mode == GameModeNumber::Loading && host.IsSaving());
    if (keep)
    {
        for (const int32_t id : kKeptAroundPanels)
            ShowGameScreen(id);
        CloseScreen(ScreenId::FloatyLayer);
        CloseScreen(ScreenId::Notifications);
    }
    else if (mode == GameModeNumber::GUI)
        CloseMainInterface();
    else
        HideMainInterface();
}

// --- dialog boxes ---

bool QuellmoorGUISystem::ShowDialogBox(const YDBase::YDString& text)
{
    DialogBoxDescription description;
    description.text = text;
    description.AddButton(GameDialogText(kOkLabel), YDBase::YDString(u"GUI.DialogBoxClosed"));
    return ShowDialogBox(description);
}

Ydrin::ILoginScreen* QuellmoorGUISystem::GetLoginScreen() const
{
    return dynamic_cast<Ydrin::ILoginScreen*>(GetScreen(ScreenId::Login));
}

Ydrin::ICommunityScreen* QuellmoorGUISystem::GetCommunityScreen() const
{
    return dynamic_cast<Ydrin::ICommunityScreen*>(GetScreen(ScreenId::CommunityFeatures));
}

bool QuellmoorGUISystem::ShowDialogBox(const DialogBoxDescription& description)
{
    // One box at a time: this call makes it pending, DisplayPendingDialogBox turns that into
    // showing, and DialogBoxClosedMessage ends it. A second box is refused and not queued, so its
    // caller has to offer it again later.
    if (m_dialogPending || m_dialogShowing)
        return false;
    // The player could not answer a box without a button, and it would block all later ones, so it
    // is turned away before any state changes.
    if (description.buttons[0].label.IsEmpty())
        return false;
    m_dialogPending = true;
    if (auto* popup = dynamic_cast<IPopupLayerScreen*>(GetScreen(ScreenId::PopupLayer)))
    {
        popup->SetDialogBox(description);
        popup->SetFilter(1);
    }
    TraceDialogBox(description);
    return true;
}

bool QuellmoorGUISystem::DisplayPendingDialogBox()
{
    const int32_t mode = GetHost().GetGameMode();
    // The popup waits for the GUI mode it asked for: an answer that came before the mode was
    // entered could not close it.
    if (m_popupAwaitsGUIMode && mode == GameModeNumber::GUI)
    {
        // Cleared before the message is sent, so one request brings the popup up once.
        m_popupAwaitsGUIMode = false;
        Messages::Send(ShowDialogBoxMessage(), this);
        return true;
    }
    // Also the way out while the popup still waits for the GUI mode, as the pending flag was
    // already taken by the earlier call.
    if (!m_dialogPending)
        return false;
    m_dialogPending = false;
    m_dialogShowing = true;
    // In these four modes the popup comes up at once. From exploring it takes two calls: the first
    // marks the box as showing and requests the GUI mode, and a later one, made when that mode
    // runs, sends the message.
    if (mode != GameModeNumber::Dead && mode != GameModeNumber::GUI && mode != GameModeNumber::Pregame &&
        mode != GameModeNumber::CharGen)
    {
        GetHost().RequestGUIMode(ScreenId::PopupLayer);
        m_popupAwaitsGUIMode = true;
        return true;
    }
    Messages::Send(ShowDialogBoxMessage(), this);
    return true;
}

void QuellmoorGUISystem::CallScreenFunction(int32_t screenId, const YDBase::YDString& path,
                                            const YDBase::YDString& text)
{
    GUIScene* screen = GetScreen(screenId);
    ScaleformMovie* movie = screen ? screen->FindMovie() : nullptr;
    if (!movie)
        return;
    // The value is built from this string's characters, so the string is a local that lives until
    // Invoke has returned. A text such as "\t Quest " reaches the movie as "Quest".
    const YDBase::YDString argument = text.Trim(u" \t");
    const KitValue value = KitValue::Wide(argument.c_str());
    movie->Invoke(path.ToNarrow().c_str(), nullptr, &value, 1);
}

void QuellmoorGUISystem::SetBookBackShown(bool shown)
{
    m_showBookBack.SetValue(shown);
    if (!shown)
        if (auto* back = dynamic_cast<IBookBackScreen*>(GetScreen(ScreenId::BookBack)))
            back->SetShowContents(false);
    // Letting go returns the backdrop to full strength (1). Switching it off (2) is not done here.
    GetHost().SetBookBackdrop(shown ? 0 : 1);
}

IAreaMapFog* QuellmoorGUISystem::GetAreaMapFog()
{
    return dynamic_cast<IAreaMapFog*>(GetScreen(ScreenId::AreaMap));
}

void QuellmoorGUISystem::InvokePopup(const char* function)
{
    GUIScene* popup = GetScreen(ScreenId::PopupLayer);
    if (!popup)
        return;
    // Shown directly and not through ShowGameScreen, so the module gets no event for the popup and
    // the screen stack is not involved.
    if (!popup->IsShown())
        popup->Show();
    if (ScaleformMovie* movie = popup->FindMovie())
    {
        movie->Invoke(function, nullptr, nullptr, 0);
        return;
    }
    // Nothing can answer a box the player never sees: the next one must not be refused for it.
    QM_LOG(Error, u"GUI: the popup layer's movie \"%ls\" is not loaded; the dialog box is dropped",
           popup->GetFileName().c_str());
    m_dialogShowing = false;
}

bool QuellmoorGUISystem::HandleMessage(const ShowDialogBoxMessage&)
{
    InvokePopup("PopupLayer.ShowDialogBoxFromGame");
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const ShowItemSplitDialogMessage&)
{
    // Uses the same layer as the dialog box, but this path sets neither the pending nor the
    // showing flag.
    InvokePopup("PopupLayer.ShowItemSplitDialogFromGame");
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const DialogBoxClosedMessage&)
{
    // A box raised from the world arrived through the GUI mode, which put the popup on the stack.
    // With only the popup there the stack is now empty and the mode closes; with {8} below a box,
    // panel 8 remains and so does the mode.
    m_screenStack.erase(std::remove(m_screenStack.begin(), m_screenStack.end(), ScreenId::PopupLayer),
                        m_screenStack.end());
    if (m_screenStack.empty())
        GetHost().CloseGUIMode();
    m_dialogShowing = false;
    m_popupAwaitsGUIMode = false;
    return true;
}

void QuellmoorGUISystem::OnDialogBoxClosed()
{
    HandleMessage(DialogBoxClosedMessage());
}

// --- the screen-switching messages ---

bool QuellmoorGUISystem::HandleMessage(const HideGUIScreenMessage& message)
{
    const int32_t id = GetScreenId(message.screen);
    if (id == ScreenId::None)
        return false;
    RemoveScreenFromStack(id);
    // The answer is true only when the stack is empty afterwards, which is also when the GUI mode
    // closes. With other screens left it is false, although the named screen has been hidden.
    if (!m_screenStack.empty())
        return false;
    GetHost().CloseGUIMode();
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const PopGUIScreenMessage&)
{
    PopScreen();
    // Uses CloseFullScreenMode, so popping the last screen can end character generation as well as
    // the GUI mode. An already empty stack leads here too, and the answer is false in every case.
    if (m_screenStack.empty())
        CloseFullScreenMode();
    return false;
}

bool QuellmoorGUISystem::HandleMessage(const PushGUIScreenMessage& message)
{
    const int32_t id = GetScreenId(message.screen);
    if (id == ScreenId::None)
        return false;
    PushScreen(id);
    return true;
}

bool QuellmoorGUISystem::SetFullScreenPanel(const YDBase::YDString& name)
{
    // A name without a screen empties the stack. A closed world map is passed over without a
    // change, and the answer is still true. Nothing is pushed here, because the GUI mode replaces
    // the stack with the screen it is given.
    const int32_t id = GetScreenId(name);
    if (id == ScreenId::None)
        PopAllScreens();
    else if (id != ScreenId::WorldMap || !GetHost().IsWorldMapClosed())
        GetHost().RequestGUIMode(id);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const SetFullScreenGUIMessage& message)
{
    return SetFullScreenPanel(message.panel);
}

bool QuellmoorGUISystem::HandleMessage(const ToggleMainInterfaceMessage&)
{
    // The flag is flipped by this message and not by ShowMainInterface or CloseMainInterface, so
    // the toggle follows its own last action.
    if (m_mainInterfaceShown)
        CloseMainInterface();
    else
        ShowMainInterface();
    m_mainInterfaceShown = !m_mainInterfaceShown;
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const HideFullScreenGUIMessage&)
{
    // Must come before the pops. CloseFullScreenMode finishes the generator's paperdoll only while
    // that screen is shown, and popping first would already have hidden it.
    CloseFullScreenMode();
    PopAllScreens();
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const ToggleFullScreenGUIMessage& message)
{
    const int32_t id = GetScreenId(message.panel);
    if (id == ScreenId::None)
        return false;
    // Only the panel on top counts as open. Toggling 8 with the stack {0, 8} closes both screens
    // and leaves the mode, while toggling 0 requests the GUI mode with 0.
    if (!m_screenStack.empty() && m_screenStack.back() == id)
        return HandleMessage(HideFullScreenGUIMessage());
    return SetFullScreenPanel(message.panel);
}

bool QuellmoorGUISystem::HandleMessage(const DisplayLastFullScreenGUIMessage&)
{
    GameGUIHost& host = GetHost();
    // The mode is requested without a screen and the panel is pushed here afterwards. Before any
    // panel has been opened that is panel 8.
    host.RequestGUIMode(ScreenId::None);
    ReplaceScreenStack(m_lastFullScreenPanel);
    return true;
}

void QuellmoorGUISystem::CyclePanels(bool right)
{
    // Cycling works only with a single screen open, and only from a panel of the list; with a
    // popup or a second screen on the stack the message has no effect.
    if (m_screenStack.size() != 1 || m_fullScreenPanels.empty())
        return;
    const auto found = std::find(m_fullScreenPanels.begin(), m_fullScreenPanels.end(), m_screenStack.front());
    if (found == m_fullScreenPanels.end())
        return;
    const size_t count = m_fullScreenPanels.size();
    const size_t position = static_cast<size_t>(found - m_fullScreenPanels.begin());
    // Both directions wrap around. With six panels, right from 20 gives (5 + 1) % 6 = 0, and left
    // from 0 gives (6 + 0 - 1) % 6 = 5, which is 20. The count is added before subtracting because
    // the type is unsigned: 0 - 1 would wrap to a huge number and yield index 3.
    const size_t next = right ? (position + 1) % count : (count + position - 1) % count;
    ReplaceScreenStack(m_fullScreenPanels[next]);
}

bool QuellmoorGUISystem::HandleMessage(const CycleFullScreenGUIRightMessage&)
{
    CyclePanels(true);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const CycleFullScreenGUILeftMessage&)
{
    CyclePanels(false);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const DisplayContextMenuMessage&)
{
    ShowGameScreen(ScreenId::ContextMenu);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const HideContextMenuMessage&)
{
    HideGameScreen(ScreenId::ContextMenu);
    return true;
}

// --- the character screens ---

void QuellmoorGUISystem::SetSelectedCharacter(uint32_t id)
{
    // The attribute changes before the views are rebuilt, so they find the new selection. An
    // invalid id clears the selection and rebuilds nothing.
    m_selectedChar.SetValue(id);
    if (id != InvalidObjectId)
        GetHost().RefreshCharacterViews(id);
}

void QuellmoorGUISystem::SelectDefaultCharacter()
{
    // A character chosen in advance wins over the player's creature, but only once: it is
    // forgotten as soon as it has been used.
    if (m_pendingSelectedChar != InvalidObjectId)
    {
        SetSelectedCharacter(m_pendingSelectedChar);
        m_pendingSelectedChar = InvalidObjectId;
        return;
    }
    GameGUIHost& host = GetHost();
    uint32_t candidate = host.GetPlayerCreature();
    // In the GUI mode a player who controls a summoned creature gets its summoner instead, in
    // keeping with StepCharacterSelection, which skips summons. GetSummoner gives an invalid id
    // for any other creature, and the candidate then stays as it is.
    if (candidate != InvalidObjectId && host.GetGameMode() == GameModeNumber::GUI)
    {
        const uint32_t summoner = host.GetSummoner(candidate);
        if (summoner != InvalidObjectId)
            candidate = summoner;
    }
    SetSelectedCharacter(candidate);
}

void QuellmoorGUISystem::SelectCharacterByStep(int32_t step)
{
    GameGUIHost::PartyList list;
    if (!GetHost().GetPartyList(list))
        return;
    // With members A, B and a summon, a step of 1 from B passes over the summon and wraps to A. A
    // selection that is not in the list gives an invalid id and nothing changes; if nobody else
    // qualifies the same character comes back and is selected again.
    const uint32_t taken = StepCharacterSelection(list, m_selectedChar.Value(), step);
    if (taken == InvalidObjectId)
        return;
    SetSelectedCharacter(taken);
    // The module hears of the step only while the character record is open. The 0 is dropped,
    // since the event carries the creature.
    if (IsScreenShown(ScreenId::CharacterRecord))
        QueueScreenEvent(kCharacterSteppedEvent, 0, taken);
}

void QuellmoorGUISystem::PreloadCharGen()
{
    if (auto* generator = dynamic_cast<ICharacterCreationScreen*>(GetScreen(ScreenId::CharGen)))
        generator->PreloadCharGen();
}

void QuellmoorGUISystem::ReleasePreloadedCreatures()
{
    if (auto* generator = dynamic_cast<ICharacterCreationScreen*>(GetScreen(ScreenId::CharGen)))
        generator->ReleasePreloadedCreatures();
}

bool QuellmoorGUISystem::HandleMessage(const SelectNextCharacterMessage&)
{
    SelectCharacterByStep(1);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const SelectPreviousCharacterMessage&)
{
    SelectCharacterByStep(-1);
    return true;
}
}
