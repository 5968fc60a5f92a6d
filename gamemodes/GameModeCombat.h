#pragma once
// GameModeCombat (mode 1): the explore mode while a fight runs. It is the explore mode with its
// own number, saving switched off, its own input context over the explore one and no head turn of
// the player's creature with the camera; picking, orders, targeting and the camera are the explore
// family's, and so is their state, so that a fight entered and left keeps the current target, the
// pick and a running targeting.
//
// Update thread only.

#include "gamemodes/GameModeExplore.h"

class GameModeCombat final : public GameModeExplore
{
    QM_DECLARE_RECEIVER_TYPE(GameModeCombat)

public:
    explicit GameModeCombat(GameCamera* rig);
    ~GameModeCombat() override;
    GameModeCombat* Clone() const override;

    void OnEnter() override;
    void OnExit(int32_t next) override;
    // In a fight the player's head stays with the body.
    void UpdatePlayerHeadLook() override {}
    // In a fight the party's members point out where they stand when the camera has lost them.
    bool ShowsPartyOffscreenIndicators() const override { return true; }
};
