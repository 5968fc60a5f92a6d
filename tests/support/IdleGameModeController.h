#pragma once
// A game-mode controller that does nothing and is never busy: test doubles derive from it and
// override only what their test records or answers.

#include "client/IGameModeController.h"

namespace QmTest
{
struct IdleGameModeController : IGameModeController
{
    void Initialize(int32_t) override {}
    void Update(float) override {}
    void SetGameMode(int32_t, int32_t, GameModeData*) override {}
    int32_t GetCurrentGameMode() const override { return 0; }
    bool HasPendingSwitch() const override { return false; }
    void NotifyPauseChanged(bool) override {}
    const CameraPose* GetActiveCamera() const override { return nullptr; }
    bool IsLoadingFinished() const override { return true; }
    GameModeLoadingData* GetLoadingData() const override { return nullptr; }
    void LeaveCurrentMode() override {}
    void Shutdown() override {}
};
}
