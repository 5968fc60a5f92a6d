#pragma once
// GameModeFlyCam (mode 6): the camera flies freely, detached from the party. Keys move it in its
// own frame (fast and slow modifiers), the mouse looks around while the look button is held (the
// cursor captured) or pans and dollies while the pan or dolly button is, and analog sticks turn
// and move it. Every move and turn is applied to the rig at once; the near plane comes in close
// while the mode runs.
//
// Update thread only.

#include "gamemodes/GameMode.h"

namespace Math
{
class Vector3f;
}

class GameModeFlyCam final : public GameMode
{
public:
    // Input actions the mode reads.
    static constexpr int32_t YawAction = 28;
    static constexpr int32_t PitchAction = 29;
    static constexpr int32_t MoveLeftAction = 30;
    static constexpr int32_t MoveRightAction = 31;
    static constexpr int32_t MoveForwardAction = 32;
    static constexpr int32_t MoveBackwardAction = 33;
    static constexpr int32_t MoveFastAction = 34;
    static constexpr int32_t MoveSlowAction = 35;
    static constexpr int32_t PanModeAction = 36;
    static constexpr int32_t DollyModeAction = 37;
    static constexpr int32_t LookModeAction = 38;
    static constexpr int32_t YawRatioAction = 39;
    static constexpr int32_t PitchRatioAction = 40;
    static constexpr int32_t PanRatioAction = 41;
    static constexpr int32_t ElevateRatioAction = 42;

    static constexpr float FlyingNearPlane = 0.01f;
    static constexpr float NormalNearPlane = 0.25f;
    static constexpr float FarPlane = 4000.0f;
    static constexpr float FastSpeed = 22.0f;
    static constexpr float SlowSpeed = 0.03f;
    static constexpr float KeyStepPerSecond = 15.0f;
    static constexpr float AnalogTurnPerSecond = 1.5f;
    static constexpr float AnalogMovePerSecond = 6.0f;

    explicit GameModeFlyCam(GameCamera* rig);

    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool IsBaseMode() const override { return true; }

    void FlyWithMouse();
    void FlyWithAnalog(float frameSeconds);

    // The axes the analog turns are made about: yaw about world up, pitch about the camera's own
    // x axis.
    static const Math::Vector3f& GetYawAxis();
    static const Math::Vector3f& GetPitchAxis();

private:
    // 1, or the fast or slow speed while their modifier is held (slow wins when both are).
    static float GetSpeed();
    // Moves the rig at once by a move given in its own frame.
    void MoveBy(const Math::Vector3f& localMove);
};
