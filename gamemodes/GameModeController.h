#pragma once
// GameModeController: the game's state machine over its thirteen modes. Every switch is asked for
// with SetGameMode and none happens at once. A base mode (explore, combat, dead, fly camera, fixed
// camera) asked for becomes the one pending request, replacing the one before; an overlay waits
// in a first-in, first-out queue. Each update applies at most one switch: an unfinished overlay
// blocks every request unless it yields to a queued one; otherwise the oldest queued request
// runs, and with an empty queue the pending base mode comes back. The module hears of every switch
// as script event 60 (new mode, previous mode).
//
// The controller owns the modes, the one camera rig and the explore camera controller, and the
// scene fade. Published to the interface as "GameModeController" with the attribute
// "CurrentGameMode". It is the receiver of the messages that key bindings make: some it handles
// itself, the rest go to the GUI system and the running mode.
//
// Everything runs on the update thread.

#include "base/math/Fader.h"
#include "client/IGameModeController.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <memory>
#include <vector>

class CameraControllerExplore;
class GameCamera;
class GameMode;
class PlayerInteraction;
class PlayerInteractionCommands;
class LoadGameMessage;
class OpenConsoleMessage;
class PauseMessage;
class RawInputMessage;
class SaveGameMessage;
class SelectNextCharacterMessage;
class SelectPreviousCharacterMessage;
class SetGameModeMessage;
class ShutDownToStartMenuMessage;
class UnpauseMessage;
class UserTogglePauseMessage;

namespace GUI
{
class GUIMessage;
}
namespace Messages
{
class GameMessage;
}

class GameModeController final : public SmartData::SmartObject, public IGameModeController
{
    QM_DECLARE_RECEIVER_TYPE(GameModeController)

public:
    GameModeController();
    ~GameModeController() override;
    // The modes and the rig belong to the one controller; a copy would own nothing.
    GameModeController* Clone() const override { return nullptr; }

    void Initialize(int32_t startMode) override;
    void Update(float frameSeconds) override;
    void SetGameMode(int32_t mode, int32_t value, GameModeData* data) override;
    int32_t GetCurrentGameMode() const override { return m_currentIndex; }
    bool HasPendingSwitch() const override;
    bool HasPendingSwitchTo(int32_t mode) const override;
    int32_t GetLoadingOperationKind() const override;
    void NotifyPauseChanged(bool paused) override;
    const CameraPose* GetActiveCamera() const override;
    bool IsLoadingFinished() const override;
    int32_t GetLoadingErrorCode() const override;
    GameModeLoadingData* GetLoadingData() const override;
    // The loading mode's entry while a load runs, and whether it loads a save.
    const ModuleEntryPoint* GetLoadingEntry() const override;
    bool IsLoadingFromSave() const override;
    void LeaveCurrentMode() override;
    bool HoldsQueuedModes() const override;
    void LeaveHeldMode() override;
    void SendPlayTimeTelemetry() override;
    int32_t GetPreviousGameMode() const override { return m_previousIndex; }
    float GetSceneFadeLevel() const override { return m_sceneFadeLevel; }
    bool HasSceneFadeChanged() const override { return m_sceneFadeChanged; }
    void ClearSceneFadeChanged() override { m_sceneFadeChanged = false; }
    void ExitAllModes() override;
    void Shutdown() override;
    // Through the explore camera's own projection (OnScreenTests.h).
    bool IsOnScreen(const Math::Vector3f& point) const override;
    // The running mode's answer; false while none runs.
    bool ShowsPartyOffscreenIndicators() const override;
    float DistanceFromCameraPivot(const Math::Vector3f& point) const override;
    void SettleCamera() override;
    void ForgetPausedOnEntry() override;

    // The world's shake (an effect's seconds and its four strengths: the x and y frequencies, then
    // the x and y amplitudes) starts on the rig; refused there while one runs, and nothing while no
    // mode runs.
    void ShakeCamera(float seconds, float a, float b, float c, float d) override;
    // The rig's list of objects kept in view.
    void AddCameraKeptInView(uint32_t objectId) override;
    void RequestCameraFollowEase(float seconds) override;
    void RemoveCameraKeptInView(uint32_t objectId) override;
    // The running conversation's participants (the dialogue mode's answer).
    bool IsObjectInScene(ObjectId objectId) const override;

    // One switch step: takes the next request that can run and enters its mode.
    void ApplyPendingGameMode();
    bool IsLoading() const { return m_currentIndex == GameModeNumber::Loading; }
    bool IsLoadingQueued() const;
    // Fades the scene toward black (toZero) or back to clear over the duration; zero or less jumps.
    void StartSceneFade(bool toZero, float seconds, bool changed);
    // Puts the scene clear at once, keeping the level it had (restore false), or puts that kept
    // level back (restore true).
    void ResetSceneFade(bool restore);

    // Puts a mode of the caller's in the place of one the controller made (after Initialize); the
    // running mode is never replaced.
    bool ReplaceMode(int32_t number, std::unique_ptr<GameMode> mode);
    GameMode* GetMode(int32_t number) const;
    GameMode* GetCurrentMode() const { return m_currentMode; }
    int32_t GetCurrentRequestedFrom() const { return m_currentRequestedFrom; }
    int32_t GetCurrentValue() const { return m_currentValue; }
    int32_t GetPendingMode() const { return m_pending.mode; }
    size_t GetQueuedCount() const { return m_queue.size(); }
    GameCamera& GetCameraRig() const { return *m_rig; }
    CameraControllerExplore& GetExploreCameraController() const { return *m_exploreCamera; }
    // Null before Initialize.
    CameraControllerExplore* FindExploreCameraController() const { return m_exploreCamera.get(); }
    const Math::Fader& GetSceneFade() const { return m_sceneFade; }

    bool HandleMessage(const Messages::GameMessage& message);
    bool HandleMessage(const ShutDownToStartMenuMessage& message);
    bool HandleMessage(const GUI::GUIMessage& message);
    bool HandleMessage(const SetGameModeMessage& message);
    bool HandleMessage(const TakeScreenshotMessage& message) override;
    bool HandleMessage(const OpenConsoleMessage& message);
    bool HandleMessage(const PauseMessage& message);
    bool HandleMessage(const UnpauseMessage& message);
    bool HandleMessage(const UserTogglePauseMessage& message);
    bool HandleMessage(const SaveGameMessage& message);
    bool HandleMessage(const LoadGameMessage& message);
    bool HandleMessage(const SelectNextCharacterMessage& message);
    bool HandleMessage(const SelectPreviousCharacterMessage& message);
    bool HandleMessage(const RawInputMessage& message);

    // Takes the screenshot the message describes and files it in its category's folder.
    bool HandleTakeScreenshot(const TakeScreenshotMessage& message);

private:
    struct Request
    {
        int32_t mode = GameModeNumber::None;
        int32_t requestedFrom = GameModeNumber::None;
        int32_t value = 0;
        std::unique_ptr<GameModeData> data;
    };

    bool TakeNextRequest(Request& candidate, bool& fromQueue);
    bool IsBlocked() const;
    void ClearRequestQueue();
    void CreateModes();
    void QueueModeChangedEvent();
    bool OfferToSaveLoad(const Messages::GameMessage& message);
    bool OfferToModeThenGUI(const Messages::GameMessage& message);

    std::unique_ptr<GameMode> m_modes[GameModeNumber::Count];
    std::unique_ptr<GameCamera> m_rig;
    std::unique_ptr<CameraControllerExplore> m_exploreCamera;
    SmartData::IntAttribute m_currentGameMode{GameModeNumber::None};
    GameMode* m_currentMode = nullptr;
    int32_t m_currentIndex = GameModeNumber::None;
    int32_t m_currentRequestedFrom = GameModeNumber::None;
    int32_t m_currentValue = 0;
    int32_t m_previousIndex = GameModeNumber::None;
    Request m_pending;
    // New requests enter at the front; the oldest is taken from the back.
    std::vector<Request> m_queue;
    Math::Fader m_sceneFade;
    float m_sceneFadeLevel = 0.0f;
    bool m_sceneFadeChanged = false;
    CameraPose m_pose;
    bool m_registered = false;
    // Set while LeaveHeldMode switches away from a mode that would otherwise hold the switch.
    bool m_leavingHeldMode = false;

    // --- player orders ---
    // The controller's PlayerInteraction, installed for its life over the one before.
    std::unique_ptr<PlayerInteractionCommands> m_playerInteraction;
    PlayerInteraction* m_previousInteraction = nullptr;
};

// The text of a game object's name; empty when there is no such object.
YDBase::YDString GetObjectDisplayName(ObjectId object);
