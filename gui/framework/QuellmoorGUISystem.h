#pragma once
// The game's GUI system (GUI::QuellmoorGUISystem over GUI::GUISystem) as the application frame
// creates and uses it, and the interface kit's set-up (GUI::GUIFramework). The screens, movies and
// dialogs come with the interface itself; until then the system remembers what it was asked.
//
// The GUI system is the one that delivers posted messages: its per-frame update drains the queue,
// on the update thread, or on the render thread while the loading screen is shown.

#include "base/app/services/ISystems.h"
#include "messages/core/MessageReceiver.h"

#include "base/containers/YDHashMap.h"

#include <cstdint>
#include <vector>

namespace Messages
{
class Message;
}

namespace GUI
{
class PrintToLogWindowMessage;

class GUISystem : public IGUISystem, public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(GUISystem)

public:
    // Registers the class's handlers on the first instance.
    GUISystem();
    GUISystem* Clone() const override;

    bool SetUpInterfaceSounds() override { return true; }
    void SetShowRawFormattingTags(bool show) override { m_rawTags = show; }
    void HideInterface() override { m_hidden = true; }
    void ShowDialog(int32_t dialogId) override { m_dialogs.push_back(dialogId); }

    // The interface's frame: advances the movies, delivers the posted messages, then ends the
    // interface's frame step.
    void Update(float frameSeconds, float realFrameSeconds, bool paused) override;
    void SetLanguage(const YDBase::YDString& locale) override { m_language = locale; }
    // The screens come with the interface; until then every screen id exists and remembers
    // whether it is shown and how often it was.
    bool HasScreen(int32_t screenId) const override { return screenId >= 0; }
    void ShowScreen(int32_t screenId) override;
    void HideScreen(int32_t screenId) override;
    void CloseAllScreens() override;
    bool IsScreenShown(int32_t screenId) const override;
    int32_t GetScreenShowCount(int32_t screenId) const override;
    bool OfferMessage(const Messages::Message& message) override;
    const YDBase::YDString& GetLanguage() const { return m_language; }

    // Every message that no more specific handler takes goes to the movie manager; without one it
    // is not handled.
    bool HandleMessage(const Messages::Message& message);
    // Until the log window comes with the interface, the system keeps the lines sent to it.
    bool HandleMessage(const PrintToLogWindowMessage& message);

    void PrintMovieHierarchy(const YDBase::YDString& movie) override;
    bool IsMovieOnStage(const YDBase::YDString& movie, const YDBase::YDString& target) override;
    void CallFunctionOnMovie(const YDBase::YDString& movie, const YDBase::YDString& a,
                             const YDBase::YDString& b) override;

    struct LogWindowLine
    {
        YDBase::YDString text;
        YDBase::YDString channel;
    };
    const std::vector<LogWindowLine>& GetLogWindowLines() const { return m_logWindow; }

    bool IsInterfaceHidden() const { return m_hidden; }
    const std::vector<int32_t>& GetShownDialogs() const { return m_dialogs; }

private:
    struct ScreenState
    {
        bool shown = false;
        int32_t showCount = 0;
    };
    YDBase::YDHashMap<uint32_t, ScreenState> m_screens;
    YDBase::YDString m_language;
    bool m_rawTags = false;
    bool m_hidden = false;
    std::vector<int32_t> m_dialogs;
    std::vector<LogWindowLine> m_logWindow;
};

class QuellmoorGUISystem final : public GUISystem
{
public:
    QuellmoorGUISystem* Clone() const override { return new QuellmoorGUISystem(*this); }
};

class GUIFramework final : public Ydrin::IGUIFramework
{
public:
    // The kit's allocators are the engine's own once the kit exists.
    void InstallAllocators() override { m_allocatorsInstalled = true; }
    IGUISystem* CreateGUISystem() override { return new QuellmoorGUISystem(); }

private:
    bool m_allocatorsInstalled = false;
};
}
