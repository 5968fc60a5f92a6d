#pragma once
// GameModeFixed (mode 7): the camera stands at one fixed placement and the world stands still
// (no world update); the mode's own input context is active.
//
// Update thread only.

#include "gamemodes/GameMode.h"

class GameModeFixed final : public GameMode
{
public:
    explicit GameModeFixed(GameCamera* rig);

    void OnEnter() override;
    void OnExit(int32_t next) override;
    bool IsBaseMode() const override { return true; }
    bool WantsWorldUpdate() const override { return false; }
    // Six units above the origin, looking down at 30 degrees.
    void GetFixedCameraPlacement(Math::Vector3f& position, Math::Quaternion& orientation) const override;
};
