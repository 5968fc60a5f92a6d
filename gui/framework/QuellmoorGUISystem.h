#pragma once
// The GUI system: the engine's owner of the interface. GUI::GUISystem owns the screens by id and
// the movie manager, publishes itself to the interface as the token root "GUI" (with the attributes
// "DebugDirtyTokenObservers", "DebugMoviesUnderMouse", "TestString", "TestInt", "TestInt2" and
// "TestBool"), keeps the world view's selection box and the interface's cursor, and runs the
// interface's frame. GUI::QuellmoorGUISystem is the game's system; GUI::NullGUISystem the
// stand-by one of programs without an interface; GUI::GUIFramework creates the game's.
//
// The frame (Update), in this order: the movies advance (after a layout refresh when the screen
// or the renderer's threading changed); the posted messages of the process are delivered, also
// while the interface is disabled; the token texts that changed go to the movies. It runs on the
// update thread, or on the render thread while the loading screen is shown, and is the only place
// that drains the posted queue. The drain is bounded: what a frame leaves is delivered by the next.

#include "base/app/services/ISystems.h"
#include "gui/framework/GUIManager.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Messages
{
class Message;
}
class HideGUIScreenMessage;
class PopGUIScreenMessage;
class PushGUIScreenMessage;
class SetFullScreenGUIMessage;
class ToggleMainInterfaceMessage;
class HideFullScreenGUIMessage;
class ToggleFullScreenGUIMessage;
class DisplayLastFullScreenGUIMessage;
class CycleFullScreenGUIRightMessage;
class CycleFullScreenGUILeftMessage;
class DisplayContextMenuMessage;
class HideContextMenuMessage;
class SelectNextCharacterMessage;
class SelectPreviousCharacterMessage;
class ShowCraftingGUIMessage;
class HideCraftingGUIMessage;
class SetSoundSetMessage;
class Journal;
namespace Ydrin
{
class IOnlineFeatures;
}
namespace GraphicsStructures
{
class SelectionBox;
}

namespace GUI
{
class GUIScene;
class MapCreatureBatch;
class ScaleformManager;
class PrintToLogWindowMessage;
class ShowDialogBoxMessage;
class ShowItemSplitDialogMessage;
class DialogBoxClosedMessage;
class InvokeCallbackMessage;
class ShowInventoryGUIMessage;
class HideInventoryGUIMessage;
class ShowJournalGUIMessage;
class HideJournalGUIMessage;
class ShowCharGenGUIMessage;
class HideCharGenGUIMessage;
class ShowContainerGUIMessage;
class HideContainerGUIMessage;
class UpdateFloatyLayerStageSizeMessage;
class GoToQuestMessage;
class GoToCodexMessage;
class GoToJournalPRCTabMessage;
class GoToItemMessage;
class GoToLevelUpMessage;
class GoToGuiWithFollowerMessage;
class GoToStoreMessage;
class GoToForumsMessage;
class GoToOnlineProfileMessage;
class GoToForgotPasswordMessage;
class TestSoundSetMessage;
class StartDraggingMessage;
class StopDraggingMessage;
class ForceInventoryRefreshMessage;
class DragData;
class HighlightInfo;
struct DialogBoxDescription;

class GUISystem : public IGUISystem, public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(GUISystem)

public:
    // Becomes the process's GUI system.
    GUISystem();
    // Deletes every screen and the selection box.
    ~GUISystem() override;
    GUISystem(const GUISystem&) = delete;
    GUISystem& operator=(const GUISystem&) = delete;
    // A blank system: no screens, no movie manager, no selection box.
    GUISystem* Clone() const override;

    // The last system constructed and not yet destroyed, or null.
    static GUISystem* GetInstance();

    // The movie manager, from Initialise to Shutdown; null otherwise.
    ScaleformManager* GetMovieManager() const { return m_movieManager.get(); }

    bool Initialise(const YDBase::YDString& language) override;
    bool InitialiseSounds() override { return true; }
    bool Shutdown() override;
    void SetShowRawFormattingTags(bool show) override { m_rawTags = show; }
    bool GetShowRawFormattingTags() const { return m_rawTags; }
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return m_enabled; }
    bool IsVignetteEnabled() const override { return m_vignette; }
    void SetVignetteEnabled(bool enabled) override { m_vignette = enabled; }
    void UpdateAllLayouts() override;
    void ShowDialog(int32_t dialogId) override { m_dialogs.push_back(dialogId); }
    const std::vector<int32_t>& GetShownDialogs() const { return m_dialogs; }

    void Update(float realSeconds, float worldSeconds, bool loading) override;

    // --- screens
    // Stores the screen under the id and makes this system its owner; false when the id is
    // taken, and the caller keeps (and deletes) the screen it offered.
    bool AddScreen(int32_t id, GUIScene* screen);
    GUIScene* GetScreen(int32_t id) const;
    // Takes the screen off the list; the caller owns it. Null when there is none.
    GUIScene* RemoveScreen(int32_t id);
    bool SetScreenFlag(int32_t id, const YDBase::YDString& attribute, bool value) override;
    bool GetScreenFlag(int32_t id, const YDBase::YDString& attribute, bool fallback) const override;
    bool SetScreenText(int32_t id, const YDBase::YDString& attribute, const YDBase::YDString& text) override;
    int32_t GetScreenId(const YDBase::YDString& name) const override;
    bool HasScreen(int32_t id) const override { return GetScreen(id) != nullptr; }
    // Without the game's screen stack, a screen shows and hides on its own.
    void ShowScreen(int32_t id) override;
    void HideScreen(int32_t id) override;
    bool CloseScreen(int32_t id) override;
    // Hides every screen that is shown.
    void CloseAllScreens() override;
    bool IsScreenShown(int32_t id) const override;
    int32_t GetScreenShowCount(int32_t id) const override;
    void InvokeScreenMethod(int32_t id, const YDBase::YDString& method) override;

    void ShowScreenMovie(const YDBase::YDString& name) override;
    void HideScreenMovie(const YDBase::YDString& name) override;
    void CloseScreenMovie(const YDBase::YDString& name) override;
    void PlayScreenMovieOutro(const YDBase::YDString& name) override;
    void PreloadScreen(int32_t id) override;
    void UnpreloadScreen(int32_t id) override;
    const std::vector<int32_t>& GetPreloadedScreens() const { return m_preloadedScreens; }
    // The body the game's ReleasePreloadedScreens uses: preloaded screens whose movie is not
    // loaded give back their definitions, and the list empties.
    void ReleasePreloadedScreenDefinitions();

    // --- cursor, mouse, selection box, sounds
    void SetCursor(const YDBase::YDString& name) override;
    void SetInterfaceCursor(const YDBase::YDString& name) override { m_interfaceCursor = name; }
    const YDBase::YDString& GetInterfaceCursor() const { return m_interfaceCursor; }
    bool IsCursorOverInterface() const override;
    GraphicsStructures::SelectionBox* GetSelectionBox() const { return m_selectionBox.get(); }
    bool HasSelectionBox() const override { return m_selectionBox != nullptr; }
    void ShowSelectionBox(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void HideSelectionBox() override;
    void PlaySound(int32_t category, const YDBase::YDString& name) override;
    void PlayInterfaceSound(const YDBase::YDString& name, int32_t category) override { PlaySound(category, name); }
    void PlaySoundEvent(const YDBase::YDString& name) override;

    bool OfferMessage(const Messages::Message& message) override;
    // Every message that no more specific handler takes goes to the movie manager; without one it
    // is not handled.
    bool HandleMessage(const Messages::Message& message);
    bool HandleMessage(const SetCursorMessage& message);
    // Until the log window comes with the game's screens, the system keeps the lines sent to it.
    bool HandleMessage(const PrintToLogWindowMessage& message);
    struct LogWindowLine
    {
        YDBase::YDString text;
        YDBase::YDString channel;
    };
    const std::vector<LogWindowLine>& GetLogWindowLines() const { return m_logWindow; }

    // Development aids on a loaded movie, through the interface's own helpers ("MovieUtils").
    void PrintMovieHierarchy(const YDBase::YDString& movie) override;
    bool IsMovieOnStage(const YDBase::YDString& movie, const YDBase::YDString& target) override;
    void CallFunctionOnMovie(const YDBase::YDString& movie, const YDBase::YDString& a,
                             const YDBase::YDString& b) override;

    // Whether the screen rectangle or the renderer's threading changed since the last call.
    bool ScreenChanged();
    const ScreenRect& GetScreenRect() const { return m_screenRect; }

    SmartData::StringAttribute& TestString() { return m_testString; }
    SmartData::IntAttribute& TestInt() { return m_testInt; }

private:
    struct BlankTag
    {
    };
    explicit GUISystem(BlankTag);
    void DeclareSystemAttributes();
    // The screen whose movie name it is and the movie manager, or null when either is missing.
    GUIScene* ScreenForMovie(const YDBase::YDString& name, int32_t& id) const;

    std::map<int32_t, GUIScene*> m_screens;
    std::vector<int32_t> m_preloadedScreens;
    bool m_enabled = true;
    SmartData::StringAttribute m_testString;
    SmartData::IntAttribute m_testInt;
    SmartData::IntAttribute m_testInt2;
    SmartData::BoolAttribute m_testBool;
    std::unique_ptr<GraphicsStructures::SelectionBox> m_selectionBox;
    SmartData::BoolAttribute m_debugMoviesUnderMouse;
    ScreenRect m_screenRect;
    bool m_multiThreadedRenderer = false;
    YDBase::YDString m_interfaceCursor;
    std::unique_ptr<ScaleformManager> m_movieManager;
    SmartData::BoolAttribute m_debugDirtyTokenObservers;

    bool m_vignette = true;
    bool m_rawTags = false;
    std::map<int32_t, int32_t> m_showCounts;
    std::vector<int32_t> m_dialogs;
    std::vector<LogWindowLine> m_logWindow;
};

// What the game GUI system asks of the game: the game mode, the GUI mode's screen and closing, the
// module's script events, the tutorial's training steps and the party's characters. The default
// answers from the running game client; tests install doubles.
class GameGUIHost
{
public:
    struct ModuleEvent
    {
        int32_t eventType = 0;
        // The creator; the module's own id when left invalid.
        uint32_t creator = 0xFFFFFFFFu;
        std::vector<int32_t> ints;
        std::vector<uint32_t> objects;
        std::vector<YDBase::YDString> strings;
    };
    struct PartyList
    {
        std::vector<uint32_t> members;
        std::vector<uint32_t> summons;
    };

    virtual ~GameGUIHost() = default;
    virtual int32_t GetGameMode() const;
    // Requests the GUI mode and hands it the screen (the mode replaces the stack with it).
    virtual void RequestGUIMode(int32_t screen);
    // The GUI mode, when it exists, closes its panels and returns to the game.
    virtual void CloseGUIMode();
    // The current hero has its folder below the player's characters (so it has been saved).
    virtual bool HasHeroFolder() const;
    // The character-generation mode is flagged to end (a load waiting for it goes on).
    virtual void FinishCharGen();
    // The loading mode is saving.
    virtual bool IsSaving() const;
    // The module's world map is not to be opened (its "GUIStatus" is 0).
    virtual bool IsWorldMapClosed() const;
    virtual bool HasModule() const;
    // Queued for the module's event script through the AI master (event 10); false without a
    // module or master.
    virtual bool QueueModuleEvent(const ModuleEvent& event);
    virtual bool IsTrainingMode() const;
    virtual void SignalTrainingStep(int32_t step);
    virtual uint32_t GetPlayerCreature() const;
    virtual uint32_t GetPlayerCharacter() const { return GetPlayerCreature(); }
    // The summoner of a summoned creature; invalid for any other.
    virtual uint32_t GetSummoner(uint32_t creature) const;
    // The characters the character screens step through (the pool in camp, else the party) and
    // the party's summons; false without a party.
    virtual bool GetPartyList(PartyList& list) const;
    // The creature's views of the character screens are rebuilt.
    virtual void RefreshCharacterViews(uint32_t creature);
    // The current module's journal; null without a module or journal.
    virtual Journal* GetJournal() const;
    // The module's world map's "GUITravelStatus"; 0 without a module or world map.
    virtual uint32_t GetWorldMapTravelStatus() const;

    // --- what the panel and link messages reach
    // Publishes the placed object of the id as the token "Container"; false, and the token left
    // as it was, when no placed object has the id.
    virtual bool PublishContainer(uint32_t object);
    // The player's creature exists and its "CanLevelUp" is set.
    virtual bool CanPlayerLevelUp() const;
    // The creature exists and has points to spend.
    virtual bool HasPointsToSpend(uint32_t creature) const;
    // The creature is one of the player party's "PoolMembers".
    virtual bool IsPoolMember(uint32_t creature) const;
    virtual YDBase::YDString GetTalkText(uint32_t stringId) const;
    // Null without an application.
    virtual Ydrin::IOnlineFeatures* GetOnlineFeatures() const;
    // --- what the character screens reach
    // The AI master dispatches the script events that are due now.
    virtual void ProcessDueScriptEvents();
    // Character creation is over: a creation that a load waits for hands the game back to it;
    // otherwise the loading mode is asked for (argument 1) with a move the loading mode decides,
    // built from its current work.
    virtual void EndCharacterCreation();
    // The creature's SmartData object, published to the movies; null when no creature has the id.
    virtual SmartData::SmartObject* GetCreatureObject(uint32_t creature) const;
    // The client's hero record is replaced by an empty one (the character generator's reset).
    virtual void ResetHeroRecord();
    // Loads the hero of the index from the save of the index as the party's focus creature (mode 0
    // imports it, mode 1 re-edits its appearance only); the flag rebuilds the save list. False
    // when the save/load model cannot restore it.
    virtual bool LoadHeroFromSave(int32_t hero, uint32_t save, int32_t mode, bool flag);
    // The player's party records the creature as its hero (name, id, background); nothing without
    // a party or a creature of the id.
    virtual void RecordPartyHero(uint32_t creature);
    // The game-mode controller has its character-generation mode.
    virtual bool HasCharGenMode() const;
    // The hero's story record gains a snapshot of its current level (one per level).
    virtual void RecordLevelSnapshot();
    // The client's book backdrop (the blur and colour fade behind the book): 0 held up, 1 full
    // strength, 2 off; the client's screen fade carries it as its blur mode.
    virtual void SetBookBackdrop(int32_t state);
};

// The address a web page opens: the login token rides along ("?token=") only to an https address
// whose host the online features call their own, since the addresses are talk-table texts that
// add-in content can replace; any other address opens bare.
YDBase::YDString WebPageAddress(const YDBase::YDString& address, const YDBase::YDString& token,
                                const Ydrin::IOnlineFeatures& online);
// The host of an http or https address ("https://user@host:443/path" gives "host"), lower-cased;
// empty for any other scheme. `secure` tells which of the two it was.
YDBase::YDString WebAddressHost(const YDBase::YDString& address, bool& secure);

// The next character from the selection by step (+1 or -1) through the list, skipping summons
// and empty entries, at most one round; the selection itself when nothing else qualifies, and
// invalid when the selection is not in the list.
uint32_t StepCharacterSelection(const GameGUIHost::PartyList& list, uint32_t selected, int32_t step);

// The game's GUI system: its screens under their fixed ids, the screen stack of the in-game
// panels, the full-screen panels the player cycles through, the main interface by game mode, one
// dialog box at a time on the popup layer, and the character the character screens show.
class QuellmoorGUISystem final : public GUISystem
{
    QM_DECLARE_RECEIVER_TYPE(QuellmoorGUISystem)

public:
    static constexpr int32_t kInitialLastPanel = 8;
    static constexpr uint32_t kHighlightCount = 32;
    static constexpr uint32_t kStoreAddressText = 375189;
    static constexpr uint32_t kOnlineProfileAddressText = 378432;
    static constexpr uint32_t kForgotPasswordAddressText = 400317;

    // Creates every screen of the table.
    QuellmoorGUISystem();
    ~QuellmoorGUISystem() override;
    QuellmoorGUISystem* Clone() const override;

    static QuellmoorGUISystem* GetGame();

    // Null restores the game client's host; the caller keeps its host.
    void SetHost(GameGUIHost* host) { m_host = host; }
    GameGUIHost& GetHost() const;
    // The page of the shared abilities movie that the skills and spells screens open.
    uint32_t GetAbilityScene() const { return m_abilityScene.Value(); }
    void SetAbilityScene(uint32_t page) { m_abilityScene.SetValue(page); }

    // --- screens and the stack
    void ShowScreen(int32_t id) override { ShowGameScreen(id); }
    bool ShowGameScreen(int32_t id);
    void HideScreen(int32_t id) override { HideGameScreen(id); }
    bool HideGameScreen(int32_t id);
    void PushScreen(int32_t id) override;
    void PopScreen() override;
    void PopAllScreens();
    void CloseAllScreens() override { PopAllScreens(); }
    void ReplaceScreenStack(int32_t id);
    void RemoveScreenFromStack(int32_t id) override;
    const std::vector<int32_t>& GetScreenStack() const { return m_screenStack; }
    int32_t GetLastFullScreenPanel() const { return m_lastFullScreenPanel; }
    const std::vector<int32_t>& GetFullScreenPanels() const { return m_fullScreenPanels; }
    void CloseFullScreenMode();
    bool IsAnyFullScreenShown() const;
    // The three screens this system adds to the base's show and hide pairs.
    void ShowFadeMap();
    void HideFadeMap();
    void ShowLevelUp();
    void HideLevelUp();
    void ShowPartyPicker();
    void HidePartyPicker();
    // Hands the achievement to the toast (55) and shows it once its icon has loaded; false
    // without the toast or while the icon loads, so the caller asks again.
    bool ShowAchievementUnlocked(const YDBase::YDString& title, const YDBase::YDString& text,
                                 const YDBase::YDString& icon, float seconds) override;
    void SetCreditsFileName(const YDBase::YDString& name) override;
    // The dialog of screen 49 (the add-in restart notice) is that screen.
    void ShowDialog(int32_t dialogId) override;
    void PreloadScreens() override;
    void ReleasePreloadedScreens() override;
    bool Initialise(const YDBase::YDString& language) override;
    void ResetInGameScreens() override { PopAllScreens(); }
    void Update(float realSeconds, float worldSeconds, bool loading) override;
    // A screen that counts its own showings answers with its count.
    int32_t GetScreenShowCount(int32_t id) const override;
    // Gives the screen's movie back and puts a fresh screen of the id in its place. The screen
    // that asks is usually hiding: the release waits until its Hide has returned (the end of the
    // system's hide, or the next frame), so no Hide runs on a deleted screen.
    void ReleaseScreen(int32_t id);
    // Screen 39 when it answers for the login.
    Ydrin::ILoginScreen* GetLoginScreen() const override;
    Ydrin::ICommunityScreen* GetCommunityScreen() const override;
    // The in-game overlays go when the main menu comes up, whether or not each was shown.
    void HideOverlayScreens();

    // --- main interface
    // Invokes the function on the screen's movie with the text, blanks and tabs trimmed, as its one
    // argument; nothing without the screen or its movie.
    void CallScreenFunction(int32_t screenId, const YDBase::YDString& path, const YDBase::YDString& text) override;
    // The book's back layer is held up while a book-style panel shows; letting it go also turns
    // its contents page off, so the next book opens on an empty back. The book backdrop follows.
    void SetBookBackShown(bool shown) override;
    bool IsBookBackShown() const override { return m_showBookBack.Value(); }
    void ShowMainInterface() override;
    void HideMainInterface() override;
    void CloseMainInterface() override;
    void RefreshMainInterface() override;
    void RefreshHeadsUpScreens(int32_t gameMode) override;
    // Both go to the game layer's floaty manager.
    void SetFloatiesHidden(bool hidden) override;
    void DisplayStatusMessage(const YDBase::YDString& text, uint32_t colour) override;
    // A custom alert (kind 0) with its text and icon in the party's alert list; other kinds
    // have raisers of their own.
    void AddAlert(const YDBase::YDString& text, const YDBase::YDString& icon, int32_t kind) override;

    // --- the map's and the minimap's creatures (MapCreatureBatch)
    // The minimap (42) while it is open, or the area map (15): the camera and the creatures in
    // one batch, when the screen's movie is loaded.
    void UpdateMapCreatures(int32_t screenId, const std::vector<ObjectId>& creatures, float seconds) override;
    // The player's area's map pixels of a world point (x, y, 0).
    void WorldToMap(float x, float y, float& mapX, float& mapY);
    // The point, or where it is pulled onto the minimap's edge, with its angle there; the scale
    // is the player's area's.
    bool ClampToMinimap(float x, float y, float centreX, float centreY, float radius, float& outX, float& outY,
                        float& angle);
    // The area map's one batch as it opens: the party's tracked creatures and the player's
    // creature, when the player has an area.
    void ShowAreaMapCreatures();
    MapCreatureBatch& GetMapBatch();
    bool IsMainInterfaceShown() const { return m_mainInterfaceShown; }

    // --- dialog boxes
    bool ShowDialogBox(const YDBase::YDString& text) override;
    bool ShowDialogBox(const DialogBoxDescription& description) override;
    // Once per frame from the modes that show dialogs. A box shown from the world asks for the GUI
    // mode and comes up on the popup once that mode runs.
    bool DisplayPendingDialogBox();
    void ShowPendingDialogBox() override { DisplayPendingDialogBox(); }
    void OnDialogBoxClosed() override;
    bool IsDialogPending() const { return m_dialogPending; }
    bool IsDialogShowing() const { return m_dialogShowing; }

    // --- the character screens
    void SetSelectedCharacter(uint32_t id) override;
    uint32_t GetSelectedCharacter() const override { return m_selectedChar.Value(); }
    void SetPendingSelectedCharacter(uint32_t id) { m_pendingSelectedChar = id; }
    void SelectDefaultCharacter() override;
    void SelectCharacterByStep(int32_t step);
    // To the character generator (screen 1), when it is the game's.
    void PreloadCharGen() override;
    void ReleasePreloadedCreatures() override;

    // --- drag and drop, highlights, cursor
    DragData& GetDragData() const { return *m_dragData; }
    bool IsDragging() const { return m_dragging.Value(); }
    // The movie the current drag started from; empty when none.
    const YDBase::YDString& GetDragSourceMovie() const { return m_dragSourceMovie; }
    // An index of kHighlightCount or more is ignored.
    void SetHighlight(uint32_t index, bool highlight, int32_t argument);
    void SetAllHighlights(bool highlight);
    void ClearHighlights() override { SetAllHighlights(false); }
    // The area map's fog brush while screen 15 is the area map; null otherwise.
    IAreaMapFog* GetAreaMapFog() override;
    const HighlightInfo& GetHighlight(uint32_t index) const { return *m_highlights.Value()[index]; }
    // While a drag lasts the cursor shows "hand2" whatever is asked for.
    void SetInterfaceCursor(const YDBase::YDString& name) override;

    bool HandleMessage(const HideGUIScreenMessage& message);
    bool HandleMessage(const PopGUIScreenMessage& message);
    bool HandleMessage(const PushGUIScreenMessage& message);
    bool HandleMessage(const SetFullScreenGUIMessage& message);
    bool HandleMessage(const ToggleMainInterfaceMessage& message);
    bool HandleMessage(const HideFullScreenGUIMessage& message);
    bool HandleMessage(const ToggleFullScreenGUIMessage& message);
    bool HandleMessage(const DisplayLastFullScreenGUIMessage& message);
    bool HandleMessage(const CycleFullScreenGUIRightMessage& message);
    bool HandleMessage(const CycleFullScreenGUILeftMessage& message);
    bool HandleMessage(const DisplayContextMenuMessage& message);
    bool HandleMessage(const HideContextMenuMessage& message);
    bool HandleMessage(const ShowDialogBoxMessage& message);
    bool HandleMessage(const ShowItemSplitDialogMessage& message);
    bool HandleMessage(const SelectNextCharacterMessage& message);
    bool HandleMessage(const SelectPreviousCharacterMessage& message);
    bool HandleMessage(const DialogBoxClosedMessage& message);
    bool HandleMessage(const InvokeCallbackMessage& message);
    bool HandleMessage(const ShowInventoryGUIMessage& message);
    bool HandleMessage(const HideInventoryGUIMessage& message);
    bool HandleMessage(const ShowJournalGUIMessage& message);
    bool HandleMessage(const HideJournalGUIMessage& message);
    bool HandleMessage(const ShowCharGenGUIMessage& message);
    bool HandleMessage(const HideCharGenGUIMessage& message);
    bool HandleMessage(const ShowCraftingGUIMessage& message);
    bool HandleMessage(const HideCraftingGUIMessage& message);
    bool HandleMessage(const ShowContainerGUIMessage& message);
    bool HandleMessage(const HideContainerGUIMessage& message);
    bool HandleMessage(const UpdateFloatyLayerStageSizeMessage& message);
    bool HandleMessage(const GoToQuestMessage& message);
    bool HandleMessage(const GoToCodexMessage& message);
    bool HandleMessage(const GoToJournalPRCTabMessage& message);
    bool HandleMessage(const GoToItemMessage& message);
    bool HandleMessage(const GoToLevelUpMessage& message);
    bool HandleMessage(const GoToGuiWithFollowerMessage& message);
    bool HandleMessage(const GoToStoreMessage& message);
    bool HandleMessage(const GoToForumsMessage& message);
    bool HandleMessage(const GoToOnlineProfileMessage& message);
    bool HandleMessage(const GoToForgotPasswordMessage& message);
    bool HandleMessage(const SetSoundSetMessage& message);
    bool HandleMessage(const TestSoundSetMessage& message);
    bool HandleMessage(const StartDraggingMessage& message);
    bool HandleMessage(const StopDraggingMessage& message);
    bool HandleMessage(const ForceInventoryRefreshMessage& message);

private:
    struct BlankTag
    {
    };
    explicit QuellmoorGUISystem(BlankTag);
    void DeclareGameAttributes();
    bool SetFullScreenPanel(const YDBase::YDString& name);
    void CyclePanels(bool right);
    void InvokePopup(const char* function);
    void QueueScreenEvent(int32_t eventType, int32_t intValue, uint32_t object);
    void OpenWebPage(uint32_t addressText, bool withToken);
    template <class Link>
    bool OpenJournalOn(const Link& link);
    void DeclareDragAndHighlights();
    void ReleasePendingScreens();

    SmartData::IntAttribute m_selectedBookPage;
    SmartData::BoolAttribute m_minimapOpen;
    std::unique_ptr<MapCreatureBatch> m_mapBatch;
    SmartData::ObjectIdAttribute m_selectedChar;
    SmartData::StringAttribute m_tooltipText;
    SmartData::BoolAttribute m_dragging;
    int32_t m_lastFullScreenPanel = kInitialLastPanel;
    std::vector<int32_t> m_fullScreenPanels;
    std::vector<int32_t> m_screenStack;
    uint32_t m_pendingSelectedChar = 0xFFFFFFFFu;
    bool m_mainInterfaceShown = true;
    bool m_dialogPending = false;
    bool m_dialogShowing = false;
    bool m_popupAwaitsGUIMode = false;
    SmartData::BoolAttribute m_showRawFormattingTags;
    SmartData::UIntAttribute m_abilityScene;
    SmartData::IntAttribute m_quickbarXMax;
    SmartData::BoolAttribute m_showBookBack;
    std::unique_ptr<DragData> m_dragData;
    SmartData::ObjectArrayAttribute<HighlightInfo> m_highlights;
    // By name, not by pointer: the movie manager may delete the source movie during the drag.
    YDBase::YDString m_dragSourceMovie;
    GameGUIHost* m_host = nullptr;
    std::vector<int32_t> m_pendingReleases;
};

// The stand-by system of a program without an interface: it cannot be initialised, but its
// sounds and shutdown succeed.
class NullGUISystem final : public IGUISystem
{
public:
    bool InitialiseSounds() override { return true; }
    bool Shutdown() override { return true; }
};

class GUIFramework final : public Ydrin::IGUIFramework
{
public:
    // Every byte of the interface kit from then on comes from the engine's pools.
    void InstallAllocators() override;
    IGUISystem* CreateGUISystem() override { return new QuellmoorGUISystem(); }
    void RefreshImageTextures() override;
};
}
