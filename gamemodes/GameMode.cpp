/*
 * Runs the steps that the game modes share on entry, on exit and in each frame, and keeps the
 * table of time spent per mode. OnEnter publishes the mode under its token name, sets the
 * level-of-detail bands and the saving permission, and notes the tick that OnExit later subtracts,
 * so the two must be called in pairs. Update moves the camera first and the module last, through
 * virtual steps that a derived mode can replace. The table is one static object shared by the
 * modes: OnExit adds to it, and ReportModeTimes sends part of it and clears it.
 */
#include "gamemodes/GameMode.h"

#include "base/app/IPlatform.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/ILodRecycler.h"
#include "client/SaveLoadProxy.h"
#include "client/module/CCModule.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "gamemodes/camera/GameCamera.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "world/objects/WorldObjectServices.h"

namespace
{
// OnEnter registers the root and OnExit removes it under this same name, so one mode at a time can
// own it.
constexpr const char16_t* kModeTokenName = u"GameMode";
constexpr const char16_t* kCursorOverGUIContext = u"CursorOverGUI";
constexpr int32_t kCursorOverGUISlot = 2;

// Null without an application and also when the application has no GUI system, so callers test one
// pointer.
IGUISystem* ModeGUI()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGUISystem() : nullptr;
}
}

QM_DEFINE_RECEIVER_TYPE(GameMode, SmartData::SmartObject)

void GameMode::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GameMode, NextPageMessage>(&GameMode::HandleMessage);
    Messages::RegisterMemberHandler<GameMode, PrevPageMessage>(&GameMode::HandleMessage);
}

GameMode::GameMode(int32_t number, GameCamera* rig, bool disablesSaving, bool enablesSaving)
    : m_rig(rig), m_number(number), m_disablesSaving(disablesSaving), m_enablesSaving(enablesSaving)
{
}

// The base has no use for a payload, so it frees what the payload holds and accepts. A false from
// an override makes the controller log and drop a queued request.
bool GameMode::SetData(GameModeData& data)
{
    data.Release();
    return true;
}

void GameMode::OnEnter()
{
    // A mode entered while mouse-look held the cursor would leave the player without one.
    if (Ydrin::IPlatform* platform = Ydrin::IPlatform::Get())
        platform->UnlockCursor();
    InitClass();
    SmartData::TokenManager::GetInstance().RegisterRoot(kModeTokenName, this);
    ApplyLodSettings();
    // A mode sees the scene its own way: the levels are decided again at the next frame.
    ILodRecycler::Get().RequestEvaluation();
    CClientExoApp* app = CClientExoApp::GetInstance();
    // With both flags false the permission stays as it was before. Otherwise it becomes the
    // opposite of m_disablesSaving, so a mode with both flags set forbids saving.
    if (SaveLoadProxy* saveLoad = app ? app->GetSaveLoadProxy() : nullptr; saveLoad && (m_disablesSaving || m_enablesSaving))
    {
        saveLoad->SetSavingAllowedByMode(!m_disablesSaving);
        saveLoad->UpdateSavingEnabled();
    }
    // Starts at the limit, so the first still frame already passes it: 3.0 plus 0.016 is greater
    // than 3.0.
    m_idleCursorTime = IdleCursorSeconds;
    m_enterTick = Client::GetTickCount();
    Ydrin::GetInput().GetActionPoint(Ydrin::IInputSystem::CursorPositionAction, m_lastCursorX, m_lastCursorY);
}

void GameMode::OnExit(int32_t /*next*/)
{
    // The stay is added only here, as the difference from the entry tick: entering at 5000 and
    // leaving at 12500 adds 7500. The range check keeps a number outside the 13 slots from writing
    // past the array.
    if (m_number >= 0 && m_number < GameModeTimeTable::Count)
        GetTimeTable().milliseconds[m_number] += Client::GetTickCount() - m_enterTick;
    // The root is removed by name, not by object, so the old mode must exit before the next one
    // enters; the other way round, this would remove the new mode's root.
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
        tokens->RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(kModeTokenName)));
}

void GameMode::Update(float frameSeconds)
{
    UpdateCamera(frameSeconds);
    if (UpdatesLevelOfDetail())
        ILodRecycler::Get().Update(frameSeconds);
    UpdateCursorOverGUIContext();
    UpdateCursor(frameSeconds);
    WorldObjectServices::Get().UpdateAmbientDialogs(frameSeconds);
    // Leaves out the module step and nothing else; the steps above run for such a mode too.
    if (!UpdatesModule())
        return;
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (CCModule* module = app ? app->GetModule() : nullptr)
        module->Update(frameSeconds);
}

void GameMode::ApplyLodSettings()
{
    ApplyLodBands(NormalLodBands);
}

void GameMode::ApplyLodBands(const LodBands& bands)
{
    ILodRecycler& manager = ILodRecycler::Get();
    for (int32_t level = 0; level < LodBands::Count; ++level)
        manager.SetLevel(level, bands.threshold[level], bands.budget[level]);
    manager.SetRawDistances(false);
}

void GameMode::OnPauseChanged(bool paused)
{
    // Only the end of a pause matters here.
    if (paused)
        return;
    if (Client::ITrainingState* training = Client::GetTrainingState())
        training->ClearTutorialPause();
}

void GameMode::UpdateCamera(float frameSeconds)
{
    if (m_rig)
        m_rig->Update(frameSeconds);
}

void GameMode::UpdateCursor(float /*frameSeconds*/)
{
    static const YDBase::YDString interfaceCursor;
    if (IGUISystem* gui = ModeGUI())
        gui->SetCursor(interfaceCursor);
}

void GameMode::UpdateCursorOverGUIContext()
{
    IGUISystem* gui = ModeGUI();
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    static const YDBase::YDString context(kCursorOverGUIContext);
    // Decided anew on each call. With no GUI system the context is cleared, so it does not stay
    // active from an earlier frame.
    if (gui && gui->IsCursorOverInterface())
        input.SetActiveContext(kCursorOverGUISlot, context);
    else
        input.ClearActiveContext(kCursorOverGUISlot, context);
}

void GameMode::UpdateIdleCursor(float frameSeconds)
{
    int32_t x = 0;
    int32_t y = 0;
    Ydrin::GetInput().GetActionPoint(Ydrin::IInputSystem::CursorPositionAction, x, y);
    Ydrin::IPlatform* platform = Ydrin::IPlatform::Get();
    if (x == m_lastCursorX && y == m_lastCursorY)
    {
        // Still frames add up and a movement starts again from 0, so after a move the cursor hides
        // once the sum exceeds 3.0. Without a platform the time and the position are still kept
        // current.
        m_idleCursorTime += frameSeconds;
        static const YDBase::YDString hidden(u"hidden_cursor");
        if (m_idleCursorTime > IdleCursorSeconds && platform)
            platform->SetCursorByName(hidden);
    }
    else
    {
        static const YDBase::YDString standard(u"standard");
        m_idleCursorTime = 0.0f;
        if (platform)
            platform->SetCursorByName(standard);
    }
    m_lastCursorX = x;
    m_lastCursorY = y;
}

void GameMode::RequestCameraSnap()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // The application hands out the controller by its interface. If it is of another class, there
    // is no explore camera to reach and the request is dropped.
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    if (controller)
        controller->GetExploreCameraController().RequestSnap();
}

GameModeTimeTable& GameMode::GetTimeTable()
{
    static GameModeTimeTable table;
    return table;
}

void GameMode::ReportModeTimes()
{
    struct Reported
    {
        int32_t mode;
        const char16_t* format;
    };
    static constexpr Reported kReported[] = {
        {GameModeNumber::Explore, u"Explore_%u"},   {GameModeNumber::Combat, u"Combat_%u"},
        {GameModeNumber::Dialog, u"Dialog_%u"},     {GameModeNumber::Cutscene, u"Cutscene_%u"},
        {GameModeNumber::CharGen, u"Chargen_%u"},   {GameModeNumber::PartyPicker, u"PartyPick_%u"},
    };
    GameModeTimeTable& table = GetTimeTable();
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    for (const Reported& entry : kReported)
    {
        YDBase::YDString text;
        // Whole seconds: 59999 ms is sent as 59, and the clearing below drops the rest. The
        // running mode's present stay is not in the table until its OnExit, so it counts towards a
        // later report.
        text.Format(entry.format, table.milliseconds[entry.mode] / 1000u);
        online.SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("TIDL"), text, 0);
    }
    table.milliseconds.fill(0);
}
