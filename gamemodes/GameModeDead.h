#pragma once
// GameModeDead (mode 2): the party has died. The death screen covers the game while the world
// goes on; the camera stops pushing through walls, the save/load model is refreshed for the
// screen's load choices and saving is off. The screen's resurrect choice asks the module's script
// (event 61), which decides what resurrection means.
//
// Update thread only.

#include "gamemodes/GameMode.h"

class DeathResurrectPartyMessage;

class GameModeDead final : public GameMode
{
    QM_DECLARE_RECEIVER_TYPE(GameModeDead)

public:
    static constexpr int32_t DeathScreen = 19;
    static constexpr int32_t ResurrectPartyEvent = 61;

    explicit GameModeDead(GameCamera* rig);

    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool IsBaseMode() const override { return true; }

    bool HandleMessage(const DeathResurrectPartyMessage& message);
};
