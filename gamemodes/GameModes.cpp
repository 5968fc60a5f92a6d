/*
 * Makes the dialogue mode through a replaceable factory, falling back to a placeholder that
 * refuses its payload when the factory is unset or returns null.
 */
#include "gamemodes/GameModes.h"

#include "client/CClientExoApp.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/ILodRecycler.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "gamemodes/camera/GameCamera.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/MovementMessages.h"
#include "world/areas/PartyServices.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/DirectMovementController.h"

namespace
{
DialogModeFactory& DialogFactory()
{
    // A function-local static is built on first use, so even a registration made during another
    // file's static initialisation finds a constructed factory.
    static DialogModeFactory factory;
    return factory;
}
}

GameModeDialogPlaceholder::GameModeDialogPlaceholder(GameCamera* rig) : GameMode(GameModeNumber::Dialog, rig, true, false)
{
}

bool GameModeDialogPlaceholder::SetData(GameModeData& data)
{
    data.Release();
    return false;
}

void SetDialogModeFactory(DialogModeFactory factory)
{
    // Affects later MakeDialogMode calls only; modes already made stay, and an empty function
    // brings the placeholder back.
    DialogFactory() = std::move(factory);
}

std::unique_ptr<GameMode> MakeDialogMode(GameCamera* rig)
{
    if (DialogFactory())
    {
        if (std::unique_ptr<GameMode> mode = DialogFactory()(rig))
            return mode;
    }
    return std::make_unique<GameModeDialogPlaceholder>(rig);
}
