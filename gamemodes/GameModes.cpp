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

GameModeExplore::GameModeExplore(GameCamera* rig) : GameMode(GameModeNumber::Explore, rig, false, true)
{
    DeclareAttribute(Globals::GUITargetedPlayerName, m_guiTargetedPlayer);
    DeclareAttribute(Globals::InTargetingModeName, m_inTargetingMode);
    DeclareAttribute(Globals::TargetRadiusName, m_targetRadius);
    DeclareAttribute(Globals::CrossHairPosXName, m_crossHairPosX);
    DeclareAttribute(Globals::CrossHairPosYName, m_crossHairPosY);
    DeclareAttribute(Globals::PendingTargetIDName, m_pendingTargetId);
    DeclareAttribute(Globals::CameraPositionXName, m_cameraPositionX);
    DeclareAttribute(Globals::CameraPositionYName, m_cameraPositionY);
    DeclareAttribute(Globals::CameraOrientationYName, m_cameraOrientationY);
    DeclareAttribute(Globals::CameraPivotPositionXName, m_cameraPivotPositionX);
    DeclareAttribute(Globals::CameraPivotPositionYName, m_cameraPivotPositionY);
}

void GameModeExplore::OnEnter()
{
    GameMode::OnEnter();
    if (CameraControllerBase* camera = GetActiveCameraController())
    {
        camera->SetFollowedCreature(PartyServices::Get().GetPlayerCreature());
        camera->Activate();
    }
    const Globals::ExploreModeAttributes& entry = Globals::ExploreModeAttributesAtEntry;
    m_guiTargetedPlayer.SetValue(entry.guiTargetedPlayer);
    m_inTargetingMode.SetValue(entry.inTargetingMode);
    m_targetRadius.SetValue(entry.targetRadius);
    m_crossHairPosX.SetValue(entry.crossHairPosX);
    m_crossHairPosY.SetValue(entry.crossHairPosY);
    m_pendingTargetId.SetValue(entry.pendingTargetId);
    m_cameraPositionX.SetValue(entry.cameraPositionX);
    m_cameraPositionY.SetValue(entry.cameraPositionY);
    m_cameraOrientationY.SetValue(entry.cameraOrientationY);
    m_cameraPivotPositionX.SetValue(entry.cameraPivotPositionX);
    m_cameraPivotPositionY.SetValue(entry.cameraPivotPositionY);
}

QM_DEFINE_RECEIVER_TYPE(GameModeExplore, GameMode)

void GameModeExplore::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GameModeExplore, CameraZoomInMessage>(&GameModeExplore::HandleMessage);
    Messages::RegisterMemberHandler<GameModeExplore, CameraZoomOutMessage>(&GameModeExplore::HandleMessage);
}

CameraControllerBase* GameModeExplore::GetActiveCameraController()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    return controller ? &controller->GetExploreCameraController() : nullptr;
}

bool GameModeExplore::HandleMessage(const CameraZoomInMessage&)
{
    if (CameraControllerBase* camera = GetActiveCameraController())
        camera->AddZoomInStep();
    return true;
}

bool GameModeExplore::HandleMessage(const CameraZoomOutMessage&)
{
    if (CameraControllerBase* camera = GetActiveCameraController())
        camera->AddZoomOutStep();
    return true;
}

void GameModeExplore::Update(float frameSeconds)
{
    // The controlled creature follows the player's steering.
    CGameObject* object = ObjectRegistry::Find(PartyServices::Get().GetPlayerCreature());
    CCCreature* controlled = object ? object->AsCreature() : nullptr;
    if (DirectMovementController* steering = controlled ? controlled->GetDirectMovementController() : nullptr)
    {
        steering->Update(frameSeconds, GetActiveCameraController(), m_handlingCamera);
        steering->StopIfIdle();
    }
    GameMode::Update(frameSeconds);
}

// The explore family's camera step: the controller follows the player's creature and runs its
// frame before the rig runs its own.
static void StepExploreCamera(float frameSeconds)
{
    if (CameraControllerBase* camera = GameModeExplore::GetActiveCameraController())
    {
        camera->SetFollowedCreature(PartyServices::Get().GetPlayerCreature());
        camera->Update(frameSeconds);
    }
}

void GameModeExplore::ApplyLodSettings()
{
    GameMode::ApplyLodSettings();
    ILodRecycler::Get().SetRawDistances(true);
}

void GameModeExplore::UpdateCamera(float frameSeconds)
{
    StepExploreCamera(frameSeconds);
    GameMode::UpdateCamera(frameSeconds);
    // The interface's map reads where the camera stands, looks and pivots.
    GameCamera* rig = GetRig();
    CameraControllerBase* camera = GetActiveCameraController();
    if (!rig || !camera)
        return;
    m_cameraPositionX.SetValue(rig->position.x);
    m_cameraPositionY.SetValue(rig->position.y);
    m_cameraOrientationY.SetValue(rig->orientation.GetYaw());
    const Math::Vector3f pivot = camera->GetFocusPoint();
    m_cameraPivotPositionX.SetValue(pivot.x);
    m_cameraPivotPositionY.SetValue(pivot.y);
}

GameModeBasePlaceholder::GameModeBasePlaceholder(int32_t number, GameCamera* rig)
    : GameMode(number, rig, number == GameModeNumber::Combat || number == GameModeNumber::Dead, false)
{
}

void GameModeBasePlaceholder::ApplyLodSettings()
{
    GameMode::ApplyLodSettings();
    if (IsExploreFamily())
        ILodRecycler::Get().SetRawDistances(true);
}

bool GameModeBasePlaceholder::WantsWorldUpdate() const
{
    return GetNumber() != GameModeNumber::Fixed;
}

bool GameModeBasePlaceholder::IsExploreFamily() const
{
    return GetNumber() == GameModeNumber::Combat;
}

void GameModeBasePlaceholder::UpdateCamera(float frameSeconds)
{
    if (IsExploreFamily())
        StepExploreCamera(frameSeconds);
    GameMode::UpdateCamera(frameSeconds);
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
