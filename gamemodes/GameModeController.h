#pragma once
// GameModeController: the game's state machine over its thirteen modes. Mode switches are asked
// for with SetGameMode and take effect at the next update, in the order they were asked for; the
// current mode then runs, and, when it runs the world, so do the world's per-frame step and the
// AI master. Published to the interface as "GameModeController".
//
// It is the receiver of every game message that the input layer builds: a message without a
// more specific handler goes to the GUI system, then to the current mode. The save and load
// requests go to the save/load model, the set-mode and pause messages are handled here.
//
// Everything runs on the update thread.

#include "client/IGameModeController.h"
#include "messages/smartdata/SmartObject.h"

#include <deque>
#include <memory>

class GameMode;
class GameModeLoading;
class LoadGameMessage;
class PauseMessage;
class SaveGameMessage;
class SetGameModeMessage;
class UnpauseMessage;
class UserTogglePauseMessage;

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
    GameModeController* Clone() const override { return nullptr; }

    void Initialize(int32_t startMode) override;
    void Update(float frameSeconds) override;
    void SetGameMode(int32_t mode, int32_t value, GameModeData* data) override;
    int32_t GetCurrentGameMode() const override { return m_current; }
    bool HasPendingSwitch() const override { return !m_pending.empty(); }
    bool HasPendingSwitchTo(int32_t mode) const override;
    int32_t GetLoadingOperationKind() const override;
    void NotifyPause(bool paused) override;
    const GameCamera* GetActiveCamera() const override;
    bool IsLoadingFinished() const override;
    int32_t GetLoadingErrorCode() const override;
    GameModeLoadingData* GetLoadingData() const override;
    void LeaveCurrentMode() override;
    void Shutdown() override;

    GameMode* GetMode(int32_t number) const;
    GameMode* GetCurrentMode() const { return GetMode(m_current); }
    size_t GetPendingCount() const { return m_pending.size(); }

    bool HandleMessage(const Messages::GameMessage& message);
    bool HandleMessage(const SaveGameMessage& message);
    bool HandleMessage(const LoadGameMessage& message);
    bool HandleMessage(const SetGameModeMessage& message);
    bool HandleMessage(const PauseMessage& message);
    bool HandleMessage(const UnpauseMessage& message);
    bool HandleMessage(const UserTogglePauseMessage& message);

private:
    struct Request
    {
        int32_t mode;
        int32_t value;
        std::unique_ptr<GameModeData> data;
    };

    void Switch(Request& request);
    bool OfferToSaveLoad(const Messages::GameMessage& message);

    std::unique_ptr<GameMode> m_modes[GameModeNumber::Count];
    std::deque<Request> m_pending;
    std::unique_ptr<GameModeData> m_currentData;
    int32_t m_current = GameModeNumber::None;
    bool m_registered = false;
};
