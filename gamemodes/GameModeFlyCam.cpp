/*
 * Turns held keys, mouse travel and stick values into moves and turns of the camera rig. The mode
 * stores no pose of its own: each pass reads the rig's position or orientation and hands the
 * result back, so the next pass builds on it. Update runs the passes in the order keys, mouse,
 * analog, and then the base update. Entry and exit are a pair that switches the input context and
 * the near plane.
 */
#include "gamemodes/GameModeFlyCam.h"

#include "base/app/IPlatform.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "client/IGameModeController.h"
#include "gamemodes/camera/GameCamera.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char16_t* kFlyCamModeName = u"GameModeFlyCam";
constexpr int32_t kFlyCamContextSlot = 0;
// Degrees of turn per pixel of mouse travel.
constexpr float kFlyMouseTurnScale = -0.5f;
// Applied to deltas that kFlyMouseTurnScale has already scaled: 10 pixels of sideways travel
// become -5, then a 1.25 unit move at speed 1.
constexpr float kFlyMousePanScale = 0.25f;
// Mouse travel in pitch at or below this is taken for hand tremor in pan and dolly.
constexpr float kFlyPitchDeadZone = 0.1f;
constexpr float kFlyPitchLimitDegrees = 90.0f;

bool FlyHeld(int32_t action)
{
    return Ydrin::GetInput().IsActionActive(action);
}

void FlyCaptureCursor(bool capture)
{
    Ydrin::IPlatform* platform = Ydrin::IPlatform::Get();
    if (!platform)
        return;
    if (capture)
        platform->LockCursor();
    else
        platform->UnlockCursor();
}
}

GameModeFlyCam::GameModeFlyCam(GameCamera* rig) : GameMode(GameModeNumber::FlyCam, rig, false, false)
{
}

const Math::Vector3f& GameModeFlyCam::GetYawAxis()
{
    static const Math::Vector3f axis(0.0f, 0.0f, 1.0f);
    return axis;
}

const Math::Vector3f& GameModeFlyCam::GetPitchAxis()
{
    static const Math::Vector3f axis(1.0f, 0.0f, 0.0f);
    return axis;
}

void GameModeFlyCam::OnEnter()
{
    GameMode::OnEnter();
    Ydrin::GetInput().SetActiveContext(kFlyCamContextSlot, YDBase::YDString(kFlyCamModeName));
    if (GameCamera* rig = GetRig())
        rig->SetCollisionMode(0, true);
    // Close to walls and props without cutting into them.
    Ydrin::GetGraphics().SetActiveCameraPlanes(FlyingNearPlane, FarPlane);
}

void GameModeFlyCam::OnExit(int32_t next)
{
    Ydrin::GetInput().ClearActiveContext(kFlyCamContextSlot, YDBase::YDString(kFlyCamModeName));
    Ydrin::GetGraphics().SetActiveCameraPlanes(NormalNearPlane, FarPlane);
    GameMode::OnExit(next);
}

float GameModeFlyCam::GetSpeed()
{
    float speed = 1.0f;
    if (FlyHeld(MoveFastAction))
        speed = FastSpeed;
    // Tested last so that it overrides the fast speed. Keys cover 15 * 22 = 330 units per second
    // when fast and 15 * 0.03 = 0.45 when slow.
    if (FlyHeld(MoveSlowAction))
        speed = SlowSpeed;
    return speed;
}

void GameModeFlyCam::MoveBy(const Math::Vector3f& localMove)
{
    GameCamera* rig = GetRig();
    if (!rig)
        return;
    rig->MoveTo(rig->position + Math::QuaternionRotate(rig->orientation, localMove), 0.0f, 0);
}

void GameModeFlyCam::Update(float frameSeconds)
{
    const float step = frameSeconds * KeyStepPerSecond * GetSpeed();
    Math::Vector3f move(0.0f, 0.0f, 0.0f);
    if (FlyHeld(MoveLeftAction))
        move.x -= step;
    if (FlyHeld(MoveRightAction))
        move.x += step;
    if (FlyHeld(MoveForwardAction))
        move.y += step;
    if (FlyHeld(MoveBackwardAction))
        move.y -= step;
    // Opposite keys held together cancel to exactly zero, and the rig is then left alone.
    if (move.x != 0.0f || move.y != 0.0f || move.z != 0.0f)
        MoveBy(move);
    FlyWithMouse();
    FlyWithAnalog(frameSeconds);
    GameMode::Update(frameSeconds);
}

void GameModeFlyCam::FlyWithMouse()
{
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    const float yawDelta = kFlyMouseTurnScale * input.GetActionDelta(YawAction);
    const float pitchDelta = kFlyMouseTurnScale * input.GetActionDelta(PitchAction);
    GameCamera* rig = GetRig();

    // Look is tested first, so it wins when the pan or dolly button is held too.
    if (FlyHeld(LookModeAction))
    {
        FlyCaptureCursor(true);
        if (!rig)
            return;
        const float yaw = rig->orientation.GetYaw() + yawDelta;
        // Pitch stops at the limit while yaw is not clamped: from 85 degrees, 20 pixels of
        // negative travel add 10 and give 90, not 95.
        const float pitch =
            std::clamp(rig->orientation.GetPitchDegrees() + pitchDelta, -kFlyPitchLimitDegrees, kFlyPitchLimitDegrees);
        // Rebuilding from yaw and pitch with zero roll drops any roll the rig had.
        rig->RotateTo(Math::QuaternionFromEulerDegrees(yaw, pitch, 0.0f), 0.0f, false);
        return;
    }
    const bool pan = FlyHeld(PanModeAction);
    if (!pan && !FlyHeld(DollyModeAction))
    {
        FlyCaptureCursor(false);
        return;
    }
    const float speed = GetSpeed();
    const float scale = speed * -kFlyMousePanScale;
    Math::Vector3f move(scale * yawDelta, 0.0f, 0.0f);
    // The threshold is compared with the scaled delta, so 0.1 here equals 0.2 of raw travel.
    // Sideways travel has no threshold.
    if (std::fabs(pitchDelta) > kFlyPitchDeadZone)
    {
        // Pan wins over dolly. The same pitch travel moves along the camera's z axis in pan and
        // along its y axis, with the opposite sign, in dolly.
        if (pan)
            move.z = speed * kFlyMousePanScale * pitchDelta;
        else
            move.y = pitchDelta * scale;
    }
    MoveBy(move);
    FlyCaptureCursor(true);
}

void GameModeFlyCam::FlyWithAnalog(float frameSeconds)
{
    GameCamera* rig = GetRig();
    if (!rig)
        return;
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    const float yawRate = input.GetActionValue(YawRatioAction);
    const float pitchRate = input.GetActionValue(PitchRatioAction);
    Math::Quaternion orientation = rig->orientation;
    // The order of the factors matters: yaw multiplies on the left to turn about a world axis, and
    // pitch below multiplies on the right to turn about a camera axis.
    if (yawRate != 0.0f)
        orientation = Math::QuaternionMultiply(
            Math::Quaternion::FromAxisAngle(GetYawAxis(), -yawRate * AnalogTurnPerSecond * frameSeconds), orientation);
    if (pitchRate != 0.0f)
        orientation = Math::QuaternionMultiply(
            orientation, Math::Quaternion::FromAxisAngle(GetPitchAxis(), pitchRate * AnalogTurnPerSecond * frameSeconds));
    if (yawRate != 0.0f || pitchRate != 0.0f)
        rig->RotateTo(orientation, 0.0f, false);

    Math::Vector3f move(input.GetActionValue(PanRatioAction), input.GetActionValue(ElevateRatioAction), 0.0f);
    const float length = move.Length();
    if (length == 0.0f)
        return;
    // Caps diagonal input without touching partial input: (1, 1) has length 1.41 and becomes about
    // (0.71, 0.71), while (0.5, 0) keeps half speed.
    if (length > 1.0f)
        move = move * (1.0f / length);
    // Uses the orientation computed above, so the move already follows this frame's turn.
    const Math::Vector3f offset = Math::QuaternionRotate(orientation, move) * (AnalogMovePerSecond * frameSeconds);
    rig->MoveTo(rig->position + offset, 0.0f, 0);
}
