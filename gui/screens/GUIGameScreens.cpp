/*
 * Defines the game's simpler screens, most of whose work is a small side effect around the base
 * Show and Hide. Whatever they need from the running game, such as the pause, the party, the
 * options or the plot markers, goes through the one GameScreenHost that Get returns, so an
 * installed host can stand in for the client. The default host looks the client application up on
 * each call and treats a missing application, party or module as nothing to do. Calls on the GUI
 * itself go to the system that owns the screen. RegisterThinGameScreens ties the classes to their
 * screen ids.
 */
#include "gui/screens/GUIGameScreens.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/CClientOptions.h"
#include "client/GameLayerServices.h"
#include "client/SaveLoadProxy.h"
#include "client/module/CCModule.h"
#include "gui/framework/GameScreens.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUILoadingScreens.h"
#include "gui/screens/GUIScoreboards.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCObject.h"

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIPartyPicker, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIArmyControl, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUITooltips, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIFloatyLayer, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIStartMenu, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIMainMenu, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIOptions, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUISaveLoad, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIDeath, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUITactics, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIChanters, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIMain, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUICutscene, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIConversation, GUIScene)

namespace
{
// The installed host, or null for the default one. It is never deleted here, so whoever installs a
// host keeps it alive until another, or null, is installed.
GameScreenHost* g_gameScreenHost = nullptr;

YDBase::YDString GameScreenText(const char16_t* text)
{
    return YDBase::YDString(text);
}

// Null when the screen has no owner or its owner is another kind of system, so callers test the
// result before use.
QuellmoorGUISystem* GameScreenSystem(const GUIScene& screen)
{
    return dynamic_cast<QuellmoorGUISystem*>(screen.GetOwner());
}
}

void GameScreenHost::Install(GameScreenHost* host)
{
    g_gameScreenHost = host;
}

// The default host is built on the first call and lives until the program ends. Install(nullptr)
// brings it back into use. Callers fetch the host when they need it, since a stored reference
// would miss a later Install.
GameScreenHost& GameScreenHost::Get()
{
    static GameScreenHost client;
    return g_gameScreenHost ? *g_gameScreenHost : client;
}

// Without an application the game counts as not paused.
bool GameScreenHost::IsPaused() const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->IsPaused();
}

void GameScreenHost::SetPaused(bool paused)
{
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->SetPaused(paused, false);
}

// False means there was no application or no party to build from; it says nothing about how many
// rows the list got.
bool GameScreenHost::RebuildPartyPickerList()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (!party)
        return false;
    party->BuildPartyPickerList();
    return true;
}

// The application, its module and the module's tutorial control may each be absent, and each is
// tested before the next is asked for.
void GameScreenHost::DisableTutorial()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    if (Client::ITrainingState* tutorial = module ? module->GetTutorialControl() : nullptr)
        tutorial->SetEnabled(false);
}

// This and RevertOptions are the two halves of the options screen: a snapshot when it is shown, a
// return to the latest snapshot when it is hidden.
void GameScreenHost::SnapshotOptions()
{
    if (CClientOptions* options = GetLiveClientOptions())
        options->TakeSnapshot(false);
}

void GameScreenHost::RevertOptions()
{
    if (CClientOptions* options = GetLiveClientOptions())
        options->RevertToSnapshot();
}

void GameScreenHost::ResetSaveLoadMode()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (SaveLoadProxy* proxy = app ? app->GetSaveLoadProxy() : nullptr)
        proxy->SetMode(0);
}

// The result is empty when there is no application, no party or no area for the player's creature,
// so a caller can loop over it without a test.
std::vector<uint32_t> GameScreenHost::GetPlayerAreaObjectIds() const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    const CCArea* area = party ? party->GetPlayerCreatureArea() : nullptr;
    if (!area)
        return {};
    return std::vector<uint32_t>(area->GetObjectIds().begin(), area->GetObjectIds().end());
}

// The pointer leads into the party object itself, so it must not be kept beyond the party's life.
Inventory* GameScreenHost::GetPartyInventory() const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party ? &party->GetInventory() : nullptr;
}

// On false the caller's list is left as it was, and on true its old content is replaced;
// GetPartyMembers keeps the same rule.
bool GameScreenHost::GetPoolMembers(std::vector<uint32_t>& members) const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (!party)
        return false;
    members = party->GetFollowers().GetPoolMembers();
    return true;
}

bool GameScreenHost::GetPartyMembers(std::vector<uint32_t>& members) const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (!party)
        return false;
    members.assign(party->GetMemberIds().begin(), party->GetMemberIds().end());
    return true;
}

CCCreature* GameScreenHost::FindCreature(uint32_t creature) const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetCreatureByObjectId(creature) : nullptr;
}

// False when the id finds no object. A caller that walks a list of ids can carry on, because an
// object may have gone since the list was taken.
bool GameScreenHost::UpdatePlotMarker(uint32_t objectId)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCObject* object = app ? app->GetCCObjectByObjectId(objectId) : nullptr;
    if (!object)
        return false;
    object->UpdatePlotMarker();
    return true;
}

GUIPartyPicker::GUIPartyPicker()
    : GUIScene(GameScreenText(u"PartyPicker"), GameScreenText(u"PartyPicker"), 3, 0, 0)
{
    InitClass();
}

void GUIPartyPicker::RegisterMessageHandlers() {}

bool GUIPartyPicker::Show()
{
    GameScreenHost& host = GameScreenHost::Get();
    // The picker is opened by its mode with a party in play; without one there are no rows to
    // build, and the screen still comes up rather than taking the game down.
    if (!host.RebuildPartyPickerList())
        QM_LOG(Warning, u"GUI: the party picker was shown without a player party; its list is not rebuilt");
    // The pause state has to be read before it is cleared, or Hide would have nothing to restore.
    // If the game was paused, the flag holds true, the game runs while the picker is open, and
    // Hide pauses it again.
    m_pausedOnShow = host.IsPaused();
    host.SetPaused(false);
    return GUIScene::Show();
}

void GUIPartyPicker::Hide()
{
    GUIScene::Hide();
    // The recorded state is put back only after the scene is hidden. A game that was running when
    // the picker opened is set running again, even if something paused it in between.
    GameScreenHost::Get().SetPaused(m_pausedOnShow);
}

// Opens the recorded pause state to callers by name; every other name goes on to the base scene.
bool GUIPartyPicker::GetFlag(const YDBase::YDString& name, bool& value)
{
    if (name != YDBase::YDString(PausedOnShowFlag))
        return GUIScene::GetFlag(name, value);
    value = m_pausedOnShow;
    return true;
}

// A value set here while the picker is open replaces the one Show recorded, so it decides whether
// Hide leaves the game paused. The next Show overwrites it.
bool GUIPartyPicker::SetFlag(const YDBase::YDString& name, bool value)
{
    if (name != YDBase::YDString(PausedOnShowFlag))
        return GUIScene::SetFlag(name, value);
    m_pausedOnShow = value;
    return true;
}

GUIArmyControl::GUIArmyControl()
    : GUIScene(GameScreenText(u"ArmyControl"), GameScreenText(u"ArmyControl"), 1, 0, 0)
{
    InitClass();
}

void GUIArmyControl::RegisterMessageHandlers() {}

GUITooltips::GUITooltips()
    : GUIScene(GameScreenText(u"Tooltips"), GameScreenText(u"Tooltips"), 8, 0, 0), m_member(u"GUITooltips", this)
{
    DeclareTooltipAttributes();
    InitClass();
}

// Takes the other screen's values, not its attributes, and then declares this object's own fields.
// A new tooltip field needs an entry here as well as in DeclareTooltipAttributes, or a clone would
// start without its value.
GUITooltips::GUITooltips(const GUITooltips& other)
    : GUIScene(other), m_text(other.m_text.Value()), m_compare0(other.m_compare0.Value()),
      m_compare1(other.m_compare1.Value()), m_type(other.m_type.Value()), m_hostAnchor(other.m_hostAnchor.Value()),
      m_tooltipAnchor(other.m_tooltipAnchor.Value()), m_minWidth(other.m_minWidth.Value()),
      m_maxWidth(other.m_maxWidth.Value()), m_hostX(other.m_hostX.Value()), m_hostY(other.m_hostY.Value()),
      m_hostWidth(other.m_hostWidth.Value()), m_hostHeight(other.m_hostHeight.Value()), m_member(other.m_member)
{
    DeclareTooltipAttributes();
}

// Called by both constructors, so that a clone publishes the same names as the screen it came
// from. The names are the lookup keys, so renaming one means changing its readers too.
void GUITooltips::DeclareTooltipAttributes()
{
    DeclareAttribute(u"TooltipText", m_text);
    DeclareAttribute(u"TooltipCompare0", m_compare0);
    DeclareAttribute(u"TooltipCompare1", m_compare1);
    DeclareAttribute(u"TooltipType", m_type);
    DeclareAttribute(u"HostAnchor", m_hostAnchor);
    DeclareAttribute(u"TooltipAnchor", m_tooltipAnchor);
    DeclareAttribute(u"MinTooltipWidth", m_minWidth);
    DeclareAttribute(u"MaxTooltipWidth", m_maxWidth);
    DeclareAttribute(u"HostX", m_hostX);
    DeclareAttribute(u"HostY", m_hostY);
    DeclareAttribute(u"HostWidth", m_hostWidth);
    DeclareAttribute(u"HostHeight", m_hostHeight);
}

void GUITooltips::RegisterMessageHandlers() {}

GUIFloatyLayer::GUIFloatyLayer()
    : GUIScene(GameScreenText(u"FloatyLayer"), GameScreenText(u"FloatyLayer"), 0, 0, 0)
{
    InitClass();
}

void GUIFloatyLayer::RegisterMessageHandlers() {}

// The markers are refreshed after the base Show and whatever it returned. Ids that no longer find
// an object are passed over, because the result of UpdatePlotMarker is not needed.
bool GUIFloatyLayer::Show()
{
    const bool shown = GUIScene::Show();
    GameScreenHost& host = GameScreenHost::Get();
    // A copy: a marker update may place or remove objects of the area.
    for (const uint32_t id : host.GetPlayerAreaObjectIds())
        host.UpdatePlotMarker(id);
    return shown;
}

GUIStartMenu::GUIStartMenu()
    : GUIScene(GameScreenText(u"StartMenu"), GameScreenText(u"startmenu2"), 3, 0, 0), m_member(u"GUIStartMenu", this)
{
    InitClass();
}

GUIStartMenu::GUIStartMenu(const GUIStartMenu& other) : GUIScene(other), m_member(other.m_member) {}

void GUIStartMenu::RegisterMessageHandlers() {}

void GUIStartMenu::Hide()
{
    // The scene is hidden first and released last. No member is touched after ReleaseScreen, and
    // it should stay that way, since the call gives this screen up. Without an owning game system
    // the screen is only hidden.
    GUIScene::Hide();
    if (QuellmoorGUISystem* gui = GameScreenSystem(*this))
        gui->ReleaseScreen(ScreenId::StartMenu);
}

GUIMainMenu::GUIMainMenu() : GUIScene(GameScreenText(u"MainMenu"), GameScreenText(u"MainMenu"), 5, 0, 32)
{
    InitClass();
}

void GUIMainMenu::RegisterMessageHandlers() {}

bool GUIMainMenu::Show()
{
    // The tutorial is switched off and the overlays are hidden before the menu itself is shown.
    GameScreenHost::Get().DisableTutorial();
    if (QuellmoorGUISystem* gui = GameScreenSystem(*this))
        gui->HideOverlayScreens();
    return GUIScene::Show();
}

GUIOptions::GUIOptions() : GUIScene(GameScreenText(u"Options"), GameScreenText(u"OptionsMenu"), 6, 0, 0)
{
    InitClass();
}

void GUIOptions::RegisterMessageHandlers() {}

bool GUIOptions::Show()
{
    // The snapshot is taken before the screen is up, so it holds the options as they were before
    // any edit made there.
    GameScreenHost::Get().SnapshotOptions();
    return GUIScene::Show();
}

void GUIOptions::Hide()
{
    // Edits made since the latest snapshot are undone. An option that stood at 5 on Show and was
    // moved to 8 goes back to 5, unless a newer snapshot was taken in between.
    GameScreenHost::Get().RevertOptions();
    GUIScene::Hide();
}

GUISaveLoad::GUISaveLoad() : GUIScene(GameScreenText(u"SaveLoad"), GameScreenText(u"SaveLoad"), 5, 0, 0)
{
    InitClass();
}

void GUISaveLoad::RegisterMessageHandlers() {}

void GUISaveLoad::Hide()
{
    GUIScene::Hide();
    // The mode is reset after the base Hide, so it still holds its old value while the scene is
    // being hidden.
    GameScreenHost::Get().ResetSaveLoadMode();
}

GUIDeath::GUIDeath()
    : GUIScene(GameScreenText(u"DeathScreen"), GameScreenText(u"DeathScreen"), 5, 0, 0), m_member(u"GUIDeath", this)
{
    DeclareAttribute(u"DeathHint", m_hint);
    InitClass();
}

GUIDeath::GUIDeath(const GUIDeath& other) : GUIScene(other), m_hint(other.m_hint.Value()), m_member(other.m_member)
{
    // The copy has its own hint attribute, which must be declared again under the same name.
    DeclareAttribute(u"DeathHint", m_hint);
}

void GUIDeath::RegisterMessageHandlers() {}

void GUIDeath::Hide()
{
    GUIScene::Hide();
    // Emptied so that the hint of one death does not turn up the next time the screen is shown.
    m_hint.SetValue(TlkString());
}

GUITactics::GUITactics()
    : GUIScene(GameScreenText(u"Tactics"), GameScreenText(u"Tactics"), 3, SceneOnBookBack, 0)
{
    InitClass();
}

void GUITactics::RegisterMessageHandlers() {}

bool GUITactics::Show()
{
    const bool shown = GUIScene::Show();
    // Counted after the base Show and whatever it returned: a count of 2 is still 2 while the base
    // Show runs and 3 once this returns.
    ++m_timesShown;
    return shown;
}

GUIChanters::GUIChanters() : GUIScene(GameScreenText(u"Chanters"), GameScreenText(u"Chanters"), 3, 0, 0)
{
    InitClass();
}

void GUIChanters::RegisterMessageHandlers() {}

GUIMain::GUIMain() : GUIScene(GameScreenText(u"Main"), GameScreenText(u"MainUI"), 1, 0, 0), m_member(u"GUIMain", this)
{
    // Declared ahead of InitClass, the order the other screens with attributes follow too.
    DeclareAttribute(u"MinimapDistance", m_minimapDistance);
    InitClass();
}

GUIMain::GUIMain(const GUIMain& other)
    : GUIScene(other), m_minimapDistance(other.m_minimapDistance.Value()), m_member(other.m_member)
{
    DeclareAttribute(u"MinimapDistance", m_minimapDistance);
}

void GUIMain::RegisterMessageHandlers() {}

GUICutscene::GUICutscene() : GUIScene(GameScreenText(u"Cutscene"), GameScreenText(u"Cutscene"), 5, 0, 0)
{
    InitClass();
}

void GUICutscene::RegisterMessageHandlers() {}

GUIConversation::GUIConversation()
    : GUIScene(GameScreenText(u"Conversation"), GameScreenText(u"conversation"), 5, 0, 0)
{
    InitClass();
}

void GUIConversation::RegisterMessageHandlers() {}

// Registering builds no screen: each lambda captures nothing and makes a new object only when its
// factory is called, which then belongs to the caller. The loading screens and scoreboards come
// from their own headers and are registered here as well. A new scene class needs a line here with
// an id that no other screen uses.
void RegisterThinGameScreens()
{
    RegisterScreenFactory(ScreenId::Loading, []() -> GUIScene* { return new GUILoading(); });
    RegisterScreenFactory(33, []() -> GUIScene* { return new GUILightLoading(); });
    RegisterScreenFactory(34, []() -> GUIScene* { return new GUIFadeToBlackLoading(); });
    RegisterScreenFactory(35, []() -> GUIScene* { return new GUICustomLoading(); });
    RegisterScreenFactory(24, []() -> GUIScene* { return new GUIGeneralScoreboard(); });
    RegisterScreenFactory(25, []() -> GUIScene* { return new GUIChampionshipScoreboard(); });
    RegisterScreenFactory(26, []() -> GUIScene* { return new GUITournamentScoreboard(); });
    RegisterScreenFactory(ScreenId::PartyPicker, []() -> GUIScene* { return new GUIPartyPicker(); });
    RegisterScreenFactory(ScreenId::ArmyControl, []() -> GUIScene* { return new GUIArmyControl(); });
    RegisterScreenFactory(ScreenId::Tooltips, []() -> GUIScene* { return new GUITooltips(); });
    RegisterScreenFactory(ScreenId::FloatyLayer, []() -> GUIScene* { return new GUIFloatyLayer(); });
    RegisterScreenFactory(ScreenId::StartMenu, []() -> GUIScene* { return new GUIStartMenu(); });
    RegisterScreenFactory(ScreenId::MainMenu, []() -> GUIScene* { return new GUIMainMenu(); });
    RegisterScreenFactory(ScreenId::Options, []() -> GUIScene* { return new GUIOptions(); });
    RegisterScreenFactory(21, []() -> GUIScene* { return new GUISaveLoad(); });
    RegisterScreenFactory(ScreenId::Death, []() -> GUIScene* { return new GUIDeath(); });
    RegisterScreenFactory(ScreenId::Tactics, []() -> GUIScene* { return new GUITactics(); });
    RegisterScreenFactory(ScreenId::Chanters, []() -> GUIScene* { return new GUIChanters(); });
    RegisterScreenFactory(7, []() -> GUIScene* { return new GUIMain(); });
    RegisterScreenFactory(ScreenId::Cutscene, []() -> GUIScene* { return new GUICutscene(); });
    RegisterScreenFactory(ScreenId::Conversation, []() -> GUIScene* { return new GUIConversation(); });
}
}
