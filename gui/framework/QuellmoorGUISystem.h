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
namespace GraphicsStructures
{
class SelectionBox;
}

namespace GUI
{
class GUIScene;
class ScaleformManager;
class PrintToLogWindowMessage;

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

// The game's GUI system. Its screens, screen stack, panels and dialog boxes come with the game's
// screens; until then it is the base system.
class QuellmoorGUISystem final : public GUISystem
{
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
