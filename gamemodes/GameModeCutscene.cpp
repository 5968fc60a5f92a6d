#include "gamemodes/GameModeCutscene.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "client/module/ModuleServices.h"
#include "client/story/CutsceneServices.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/ModeFrontEnd.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/IAreaLayout.h"
#include "world/objects/CCCreature.h"

namespace
{
using YDBase::YDString;

GameModeController* CutsceneController()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
}

void DestroyNothing(YD::Cutscene*) {}
}

int32_t CutsceneCameraAdapter::GetState() const
{
    return m_cutscene ? CutsceneServices::Get().GetCameraState(*m_cutscene) : 0;
}

void CutsceneCameraAdapter::GetPlacement(Math::Vector3f& position, Math::Quaternion& orientation, float& fovDegrees) const
{
    if (m_cutscene)
        CutsceneServices::Get().GetCameraPlacement(*m_cutscene, position, orientation, fovDegrees);
}

QM_DEFINE_RECEIVER_TYPE(GameModeCutscene, GameMode)

void GameModeCutscene::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GameModeCutscene, SkipCutsceneMessage>(&GameModeCutscene::HandleMessage);
}

GameModeCutscene::GameModeCutscene(GameCamera* rig)
    : GameMode(GameModeNumber::Cutscene, rig, true, false), m_cutscene(nullptr, &DestroyNothing),
      m_nextCutscene(nullptr, &DestroyNothing)
{
    DeclareAttribute(u"SubtitleText", m_subtitle);
}

GameModeCutscene::~GameModeCutscene()
{
    // The rig may outlive the mode's cutscene; it must not read a destroyed one.
    m_camera.SetCutscene(nullptr);
}

bool GameModeCutscene::SetData(GameModeData& data)
{
    GameModeCutsceneData* payload = data.AsCutsceneData();
    if (!payload || !payload->GetCutscene())
    {
        data.Release();
        return false;
    }
    m_nextCutscene = payload->TakeCutscene();
    return true;
}

bool GameModeCutscene::UpdatesLevelOfDetail() const
{
    return !Ydrin::GetGraphics().IsMoviePlaying();
}

void GameModeCutscene::OnEnter()
{
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    graphics.BeginCutsceneMode();
    graphics.EnableAspectLetterbox();
    m_cutscene = std::move(m_nextCutscene);
    m_nextCutscene = GameModeCutsceneData::HeldCutscene(nullptr, &DestroyNothing);
    m_finished = false;
    m_skipReported = false;
    GameMode::OnEnter();
    if (GameModeController* controller = CutsceneController())
        controller->ResetSceneFade(false);
    m_subtitle.SetValue(YDString());
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (CCCreature* player = app ? app->GetPlayerCreature() : nullptr)
        player->GetMovementController().Stop();
    GameCamera* rig = GetRig();
    if (rig)
    {
        m_savedPosition = rig->position;
        m_savedOrientation = rig->orientation;
        m_savedFov = rig->fov;
    }
    if (m_cutscene)
    {
        CutsceneServices& player = CutsceneServices::Get();
        Math::Vector3f position{0.0f, 0.0f, 0.0f};
        Math::Quaternion orientation;
        float fov = 0.0f;
        m_camera.SetCutscene(m_cutscene.get());
        if (rig)
        {
            if (player.GetStartCameraPlacement(*m_cutscene, position, orientation, fov))
            {
                rig->MoveTo(position, 0.0f, 0);
                rig->RotateTo(orientation, 0.0f, false);
                rig->FovTo(fov, 0.0f, 0);
            }
            rig->StartCutscenePath(&m_camera);
            rig->SetCollisionMode(0, true);
        }
        if (app)
            app->SetWorldPaused(true);
        // The cutscene's actors still animate, fall and show their effects.
        Ydrin::GetAnimation().SetPaused(false);
        Ydrin::IPhysicsManager& physics = Ydrin::GetPhysics();
        if (physics.HasActiveScene())
            physics.SetActiveScenePaused(false);
        Ydrin::GetGraphics().SetEffectTimePaused(false);
        player.StartCutscene(*m_cutscene);
    }
    InitClass();
    SmartData::TokenManager::GetInstance().RegisterRoot(TokenName, this);
    ModeFrontEnd::Get().ShowScreen(ConversationScreen);
    if (CCParty* party = app ? app->GetPlayerParty() : nullptr)
        party->ClearMemberStamps();
    Ydrin::GetInput().SetActiveContext(0, YDString(InputContext));
}

void GameModeCutscene::RestoreCamera()
{
    GameCamera* rig = GetRig();
    if (!rig)
        return;
    rig->RemoveBehaviours(CameraBehaviourKind::CutscenePath, 0);
    rig->MoveTo(m_savedPosition, 0.0f, 0);
    rig->RotateTo(m_savedOrientation, 0.0f, false);
    rig->FovTo(m_savedFov, 0.0f, 0);
}

void GameModeCutscene::UpdateCurrentRoom()
{
    GameCamera* rig = GetRig();
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCArea* area = app && rig ? app->GetAreaByObjectId(app->GetPlayerAreaId()) : nullptr;
    IAreaLayout* layout = area ? area->GetLayout() : nullptr;
    Graphics::ISceneInstance* scene = area ? area->GetSceneInstance() : nullptr;
    if (!layout || !scene)
        return;
    IRoomLayout* room = layout->FindRoomAt(scene, rig->position);
    if (room != scene->GetCurrentRoom())
        area->SetCurrentRoom(room);
}

void GameModeCutscene::Update(float frameSeconds)
{
    if (m_cutscene && !m_finished)
    {
        if (!CutsceneServices::Get().UpdateCutscene(*m_cutscene, frameSeconds))
        {
            RestoreCamera();
            m_finished = true;
        }
        else
        {
            UpdateCurrentRoom();
        }
    }
    GameMode::Update(frameSeconds);
}

void GameModeCutscene::OnExit(int32_t next)
{
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    graphics.DisableAspectLetterbox();
    graphics.EndCutsceneMode();
    RestoreCamera();
    ClearSubtitle(YDString());
    if (m_cutscene)
    {
        const YDString exitScript = CutsceneServices::Get().GetExitScript(*m_cutscene);
        m_camera.SetCutscene(nullptr);
        m_cutscene.reset();
        if (!exitScript.IsEmpty())
            Client::GetModuleServices().RunScript(exitScript, InvalidObjectId, 0, -1);
    }
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (app)
        app->SetWorldPaused(false);
    ModeFrontEnd::Get().HideScreen(ConversationScreen);
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
        tokens->RemoveRoot(SmartData::MemberIdOf(YDString(TokenName)));
    Ydrin::GetInput().ClearActiveContext(0, YDString(InputContext));
    RequestCameraSnap();
    if (GameModeController* controller = CutsceneController())
        controller->ResetSceneFade(true);
    GameMode::OnExit(next);
    if (YDWinApp* frame = YDWinApp::Get(); frame && frame->IsRunCutscene())
        frame->RequestQuit();
}

void GameModeCutscene::SetSubtitle(const YDString& text, bool voiceOver)
{
    if (!voiceOver || Ydrin::GetOptions().GetInt(u"SubtitlesLevel") >= 1)
        m_subtitle.SetValue(text);
    else
        m_subtitle.SetValue(YDString());
}

void GameModeCutscene::ClearSubtitle(const YDString& text)
{
    if (text.IsEmpty() || text == m_subtitle.Value())
        m_subtitle.SetValue(YDString());
}

bool GameModeCutscene::HandleMessage(const SkipCutsceneMessage&)
{
    if (!m_cutscene)
        return true;
    CutsceneServices& player = CutsceneServices::Get();
    if (!m_skipReported)
    {
        m_skipReported = true;
        Ydrin::GetOnline().SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("MTIM"),
                                         YDString::Formatted(u"%f", static_cast<double>(player.GetCurrentTime(*m_cutscene))),
                                         0);
    }
    if (!player.SkipToNextMarker(*m_cutscene))
    {
        player.EndCutscene(*m_cutscene);
        Ydrin::GetAudio().NoteCutsceneSkipped();
    }
    return true;
}
