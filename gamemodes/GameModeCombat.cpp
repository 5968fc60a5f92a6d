#include "gamemodes/GameModeCombat.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/IGameModeController.h"
#include "messages/smartdata/TokenManager.h"

namespace
{
constexpr const char16_t* kCombatModeName = u"GameModeCombat";
}

QM_DEFINE_RECEIVER_TYPE(GameModeCombat, GameModeExplore)

// The explore family's handlers serve the combat mode through its base class.
void GameModeCombat::RegisterMessageHandlers()
{
}

GameModeCombat::GameModeCombat(GameCamera* rig) : GameModeExplore(GameModeNumber::Combat, rig)
{
    SmartData::TokenManager::GetInstance().RegisterRoot(kCombatModeName, this);
}

GameModeCombat::~GameModeCombat()
{
    ReleaseTokenRoot(kCombatModeName);
}

GameModeCombat* GameModeCombat::Clone() const
{
    // What the two modes keep between frames is the family's shared state, not the object's.
    return new GameModeCombat(GetRig());
}

void GameModeCombat::OnEnter()
{
    GameModeExplore::OnEnter();
    // Replaces the explore context that the explore entry has just made active.
    Ydrin::GetInput().SetActiveContext(ModeContextSlot, YDBase::YDString(kCombatModeName));
}

void GameModeCombat::OnExit(int32_t next)
{
    Ydrin::GetInput().ClearActiveContext(ModeContextSlot, YDBase::YDString(kCombatModeName));
    GameModeExplore::OnExit(next);
}
