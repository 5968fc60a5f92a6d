/*
 * Holds the camera at a constant placement: the mode keeps no state, hands out fixed values when
 * asked for the placement, and sets its input context on entry and clears it on exit.
 */
#include "gamemodes/GameModeFixed.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "client/IGameModeController.h"

namespace
{
constexpr const char16_t* kFixedModeName = u"GameModeFixed";
constexpr int32_t kFixedContextSlot = 0;
}

GameModeFixed::GameModeFixed(GameCamera* rig) : GameMode(GameModeNumber::Fixed, rig, false, false)
{
}

void GameModeFixed::OnEnter()
{
    GameMode::OnEnter();
    Ydrin::GetInput().SetActiveContext(kFixedContextSlot, YDBase::YDString(kFixedModeName));
}

void GameModeFixed::OnExit(int32_t next)
{
    Ydrin::GetInput().ClearActiveContext(kFixedContextSlot, YDBase::YDString(kFixedModeName));
    GameMode::OnExit(next);
}

void GameModeFixed::GetFixedCameraPlacement(Math::Vector3f& position, Math::Quaternion& orientation) const
{
    // Both out parameters are overwritten on each call. The angles go in as yaw, pitch and roll,
    // so only pitch is non-zero.
    position = Math::Vector3f(0.0f, 0.0f, 6.0f);
    orientation = Math::QuaternionFromEulerDegrees(0.0f, 30.0f, 0.0f);
}
