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
    static DialogModeFactory factory;
    return factory;
}

// The saving flags of the overlays: only the GUI, the creator and the picker leave saving alone.
bool OverlayDisablesSaving(int32_t number)
{
    return number == GameModeNumber::Cutscene || number == GameModeNumber::Movie;
}
}

GameModeOverlayPlaceholder::GameModeOverlayPlaceholder(int32_t number, GameCamera* rig)
    : GameMode(number, rig, OverlayDisablesSaving(number), false)
{
}

bool GameModeOverlayPlaceholder::NeedsData() const
{
    return GetNumber() == GameModeNumber::Cutscene;
}

bool GameModeOverlayPlaceholder::SetData(GameModeData& data)
{
    if (GetNumber() != GameModeNumber::Cutscene)
        return GameMode::SetData(data);
    GameModeCutsceneData* cutscene = data.AsCutsceneData();
    if (cutscene)
        m_cutsceneFile = cutscene->file;
    data.Release();
    return cutscene != nullptr;
}

void GameModeOverlayPlaceholder::OnExit(int32_t next)
{
    if (GetNumber() == GameModeNumber::Cutscene || GetNumber() == GameModeNumber::Movie)
        RequestCameraSnap();
    GameMode::OnExit(next);
}

bool GameModeOverlayPlaceholder::YieldsToQueuedMode() const
{
    // The interface and the creator step aside for a request while their screen is still open.
    const int32_t number = GetNumber();
    return (number == GameModeNumber::GUI || number == GameModeNumber::CharGen) && m_running;
}

bool GameModeOverlayPlaceholder::WantsWorldUpdate() const
{
    return GetNumber() == GameModeNumber::GUI;
}

bool GameModeOverlayPlaceholder::UpdatesLevelOfDetail() const
{
    return GetNumber() != GameModeNumber::Cutscene || !m_moviePlaying;
}

void GameModeOverlayPlaceholder::ApplyLodSettings()
{
    if (GetNumber() == GameModeNumber::Cutscene)
        ApplyLodBands(CutsceneLodBands);
    else
        GameMode::ApplyLodSettings();
}

void GameModeOverlayPlaceholder::UpdateCursor(float frameSeconds)
{
    if (GetNumber() == GameModeNumber::Cutscene || GetNumber() == GameModeNumber::Movie)
        UpdateIdleCursor(frameSeconds);
    else
        GameMode::UpdateCursor(frameSeconds);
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
