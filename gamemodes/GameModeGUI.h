#pragma once
// GameModeGUI (mode 3): a full-screen interface panel (inventory, character record, journal, map)
// covers the game. The world is paused, only the interface and the party's members are updated,
// and a few of the panels' messages become game actions. While the world map is up, the module's
// scripts still answer its travel events. The interface ends the mode by setting
// "CloseSceneCompletely"; a queued request replaces it before that.
//
// Update thread only.

#include "gamemodes/GameMode.h"
#include "messages/smartdata/AttributeTypes.h"

class AreaTransitionMessage;
class ExitToStartMenuMessage;
class FindAbilityChainsMessage;
class GiftItemMessage;
class PerformAbilityMessage;
class ShowAllGuiLabelsMessage;
class ShowPartyPickerMessage;

// The handlers the GUI and character-generation modes share.
namespace PanelMessages
{
// Consumed when the creature exists (and, with `needsStats`, has stats).
bool FindAbilityChains(const FindAbilityChainsMessage& message, bool needsStats);
bool ExitToStartMenu();
}

class GameModeGUI final : public GameMode
{
    QM_DECLARE_RECEIVER_TYPE(GameModeGUI)

public:
    static constexpr int32_t InventoryScreen = 8;
    static constexpr int32_t CharGenScreen = 1;
    static constexpr int32_t CharacterRecordScreen = 0;
    static constexpr int32_t MapScreen = 15;
    static constexpr int32_t WorldMapScreen = 16;
    // Script event of a gift handed over in the inventory.
    static constexpr int32_t GiftEvent = 82;

    explicit GameModeGUI(GameCamera* rig);

    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool IsFinished() const override { return m_closeSceneCompletely.Value(); }
    bool YieldsToQueuedMode() const override { return !m_closeSceneCompletely.Value(); }
    void KeepScreensOnExit() override { m_closeScreensOnExit = false; }
    void ForgetPausedOnEntry() override { m_wasPaused = false; }

    // The panel to show; shown at once when this mode runs.
    void SetFullScreenPanel(int32_t screen);
    int32_t GetScreenId() const { return m_screenId; }
    bool ClosesScreensOnExit() const { return m_closeScreensOnExit; }
    // The interface closes the panel.
    void CloseScene() { m_closeSceneCompletely.SetValue(true); }

    bool HandleMessage(const FindAbilityChainsMessage& message);
    bool HandleMessage(const AreaTransitionMessage& message);
    bool HandleMessage(const ExitToStartMenuMessage& message);
    bool HandleMessage(const PerformAbilityMessage& message);
    bool HandleMessage(const GiftItemMessage& message);
    bool HandleMessage(const ShowAllGuiLabelsMessage& message);
    bool HandleMessage(const ShowPartyPickerMessage& message);

private:
    SmartData::BoolAttribute m_closeSceneCompletely{false};
    bool m_wasPaused = false;
    bool m_closeScreensOnExit = true;
    int32_t m_screenId = -1;
};
