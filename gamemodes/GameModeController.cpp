/*
 * Decides which game mode runs and steps it each frame. Requests come in through SetGameMode: a
 * base mode overwrites the single pending request, while an overlay joins a queue.
 * ApplyPendingGameMode, called at the start of Update, prefers the oldest queued request to the
 * pending one, exits the old mode and enters the new. The pending request is kept after use, so
 * the base mode comes back when an overlay ends. Messages are passed on to the GUI, the running
 * mode or the save system. Initialize must run before the first Update, because it creates the rig
 * and the modes.
 */
#include "gamemodes/GameModeController.h"

#include "gamemodes/GameModeDialog.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/globals/ShapeChangeForms.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/SaveGameGff.h"
#include "client/SaveLoadProxy.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/GameModeCharGen.h"
#include "gamemodes/GameModeCombat.h"
#include "gamemodes/GameModeDead.h"
#include "gamemodes/GameModeFixed.h"
#include "gamemodes/GameModeFlyCam.h"
#include "gamemodes/GameModeCutscene.h"
#include "gamemodes/GameModeMovie.h"
#include "gamemodes/GameModePartyPicker.h"
#include "gamemodes/GameModeGUI.h"
#include "gamemodes/GameModeLoading.h"
#include "gamemodes/GameModePregame.h"
#include "gamemodes/GameModes.h"
#include "gamemodes/OnScreenTests.h"
#include "gamemodes/PlayerInteractionCommands.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "gamemodes/camera/GameCamera.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/MovementMessages.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/manager/ResourceManager.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/PartyServices.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr const char16_t* kRootName = u"GameModeController";
constexpr const char16_t* kCurrentGameModeName = u"CurrentGameMode";
constexpr int32_t kModeChangedEvent = 60;

// The talk-table texts that name the screenshot types.
constexpr uint32_t kStoryTypeTexts[] = {398835, 400316};
constexpr uint32_t kAchievementTypeTexts[] = {398834, 400315};
// Written as the type in the picture's metadata when the message names none.
constexpr uint32_t kUntypedText = 398836;
constexpr uint32_t kStatusText = 383269;

CClientExoApp* ControllerApp()
{
    return CClientExoApp::GetInstance();
}

YDBase::YDString TalkText(uint32_t id)
{
    CClientExoApp* app = ControllerApp();
    return app ? app->GetTalkTableString(id) : YDBase::YDString();
}

bool MatchesTalkText(const YDBase::YDString& text, const uint32_t (&ids)[2])
{
    // An empty talk-table text never matches. Otherwise a text that comes back empty, as without
    // an application, would match a screenshot that has no type.
    return std::any_of(std::begin(ids), std::end(ids), [&text](uint32_t id) {
        const YDBase::YDString known = TalkText(id);
        return !known.IsEmpty() && known == text;
    });
}

// A decimal number without sign; 0 when the text is empty or not all digits or too large.
uint32_t ParseAchievementId(const YDBase::YDString& text)
{
    // 64 bits leave room for one digit beyond the limit, and the check after each digit stops
    // there, so the value cannot wrap. "42" gives 42; "4294967296" and "-5" give 0.
    uint64_t value = 0;
    if (text.IsEmpty())
        return 0;
    for (const char16_t c : text)
    {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<uint32_t>(value);
}
}

QM_DEFINE_RECEIVER_TYPE(GameModeController, SmartData::SmartObject)

void GameModeController::RegisterMessageHandlers()
{
    using Self = GameModeController;
    Messages::RegisterMemberHandler<Self, Messages::GameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ShutDownToStartMenuMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SetGameModeMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, TakeScreenshotMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, OpenConsoleMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, PauseMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UnpauseMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UserTogglePauseMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SaveGameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, LoadGameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectNextCharacterMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectPreviousCharacterMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, RawInputMessage>(&Self::HandleMessage);
}

GameModeController::GameModeController()
{
    DeclareAttribute(kCurrentGameModeName, m_currentGameMode);
    m_playerInteraction = std::make_unique<PlayerInteractionCommands>(this);
    // The interface installed before is kept, so that the destructor can put it back.
    m_previousInteraction = PlayerInteraction::Install(m_playerInteraction.get());
}

// The earlier interface is put back only while this controller's own is still the installed one; a
// later installation is left alone. Shutdown may already have been called; it then finds no mode
// to leave.
GameModeController::~GameModeController()
{
    // The orders go first: nothing may reach the modes through them while those are taken down.
    if (&PlayerInteraction::Get() == m_playerInteraction.get())
        PlayerInteraction::Install(m_previousInteraction);
    m_playerInteraction.reset();
    Shutdown();
}

// Builds the rig, the explore camera and the modes and makes the first two requests. No mode is
// entered here; that happens at the next Update.
void GameModeController::Initialize(int32_t startMode)
{
    // Which creature forms and summons the installed data can show.
    Globals::FormsTable& forms = Globals::GetFormsTable();
    // A form counts as present when its archive is registered at this moment, so the archives have
    // to be registered before this call.
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    for (int32_t i = 0; i < Globals::FormCount; ++i)
    {
        const Globals::FormRow& row = forms.GetRow(i);
        forms.SetPresent(row.id, resources.IsRIMRegistered(YDBase::YDString(row.moduleArchive)));
    }
    MessageCatalogue::RegisterGameMessages();
    Ydrin::GetInput().RegisterGameInput();

    // An existing rig is reset and not replaced, because the explore camera and the modes hold on
    // to it.
    if (!m_rig)
        m_rig = std::make_unique<GameCamera>();
    m_rig->Reset();
    if (!m_exploreCamera)
        m_exploreCamera = std::make_unique<CameraControllerExplore>(*m_rig, this);
    m_rig->SetBlockedReceiver(m_exploreCamera.get());

    // The modes must exist before the requests below: SetGameMode asks the target whether it is a
    // base mode, and without a target an overlay would land in the pending slot.
    CreateModes();

    // Explore is asked for first, to be the base. If startMode is an overlay, it is queued and
    // runs first, with explore to follow. If it is a base mode, it overwrites explore before that
    // is entered.
    SetGameMode(GameModeNumber::Explore, 0, nullptr);
    SetGameMode(startMode, 0, nullptr);

    InitClass();
    SmartData::TokenManager::GetInstance().RegisterRoot(kRootName, this);
    m_registered = true;
    // Input is directed here last, when the modes exist and the controller is registered.
    Ydrin::GetInput().SetMessageReceiver(this);
}

// A filled explore slot stands for the full set, so a second Initialize keeps the modes. Shutdown
// empties the slots, and the next Initialize builds them anew. The modes share one rig, which must
// outlive them.
void GameModeController::CreateModes()
{
    if (m_modes[GameModeNumber::Explore])
        return;
    GameCamera* rig = m_rig.get();
    m_modes[GameModeNumber::Explore] = std::make_unique<GameModeExplore>(rig);
    m_modes[GameModeNumber::Combat] = std::make_unique<GameModeCombat>(rig);
    m_modes[GameModeNumber::Dead] = std::make_unique<GameModeDead>(rig);
    m_modes[GameModeNumber::Dialog] = MakeDialogMode(rig);
    m_modes[GameModeNumber::Cutscene] = std::make_unique<GameModeCutscene>(rig);
    m_modes[GameModeNumber::FlyCam] = std::make_unique<GameModeFlyCam>(rig);
    m_modes[GameModeNumber::Fixed] = std::make_unique<GameModeFixed>(rig);
    m_modes[GameModeNumber::GUI] = std::make_unique<GameModeGUI>(rig);
    m_modes[GameModeNumber::Pregame] = std::make_unique<GameModePregame>(rig);
    m_modes[GameModeNumber::Loading] = std::make_unique<GameModeLoading>(rig);
    m_modes[GameModeNumber::Movie] = std::make_unique<GameModeMovie>(rig);
    m_modes[GameModeNumber::CharGen] = std::make_unique<GameModeCharGen>(rig);
    m_modes[GameModeNumber::PartyPicker] = std::make_unique<GameModePartyPicker>(rig);
}

// Records a request; the switch itself waits for ApplyPendingGameMode. It takes ownership of
// `data` in every case, also when the number is refused. A value of 0 asks for the mode unless it
// is already running; any other value forces a new entry.
void GameModeController::SetGameMode(int32_t mode, int32_t value, GameModeData* data)
{
    Request request;
    request.mode = mode;
    // The mode running when the request is made, not when it is carried out. The loading mode gets
    // it as the mode to return to.
    request.requestedFrom = m_currentIndex;
    request.value = value;
    request.data.reset(data);
    // Scripts and message texts can name any number; the modes are an array.
    if (mode < GameModeNumber::None || mode >= GameModeNumber::Count)
    {
        QM_LOG(General, u"GameModeController: no game mode %d", mode);
        return;
    }
    // None has no mode object, so its target is null and it goes to the pending request below,
    // like a base mode.
    GameMode* target = GetMode(mode);
    if (target && !target->IsBaseMode())
    {
        GameModeLoadingData* loading = request.data ? request.data->AsLoadingData() : nullptr;
        if (mode == GameModeNumber::Loading && loading && loading->IsAreaMove())
        {
            // At most one area move waits in the queue: a newer one takes the place of the older.
            // With a movie and then a move to area A waiting, a move to area B leaves the movie
            // and B, in that order.
            for (Request& queued : m_queue)
            {
                GameModeLoadingData* other = queued.data ? queued.data->AsLoadingData() : nullptr;
                if (queued.mode == GameModeNumber::Loading && other && other->IsAreaMove())
                {
                    queued.data->Release();
                    queued = std::move(request);
                    return;
                }
            }
        }
        // Requests go in at the front and are taken from the back, so the oldest runs first.
        m_queue.insert(m_queue.begin(), std::move(request));
        return;
    }
    // The pending request carries no data. TakeNextRequest copies only its numbers, so a payload
    // kept here would not reach the mode.
    if (request.data)
    {
        request.data->Release();
        request.data.reset();
    }
    if (m_pending.data)
        m_pending.data->Release();
    // There is one slot, so the last base request wins: after requests for combat and then dead in
    // the same frame, only dead can be entered.
    m_pending = std::move(request);
    // Saving stops at once when the mode asked for forbids it, not only once it is entered.
    if (target && target->DisablesSaving())
    {
        CClientExoApp* app = ControllerApp();
        if (SaveLoadProxy* saveLoad = app ? app->GetSaveLoadProxy() : nullptr)
        {
            saveLoad->SetSavingAllowedByMode(false);
            saveLoad->UpdateSavingEnabled();
        }
    }
}

// An unfinished overlay keeps its place. One that yields gives way to a queued request but not to
// the pending base mode: an unfinished character creation stays while the queue is empty and is
// left early once a movie is queued. Without the test for an empty queue, the base mode would push
// it out at the next frame.
bool GameModeController::IsBlocked() const
{
    return !m_leavingHeldMode && m_currentMode && !m_currentMode->IsBaseMode() && !m_currentMode->IsFinished() &&
           (!m_currentMode->YieldsToQueuedMode() || m_queue.empty());
}

// Picks the next mode to enter; false means that no switch happens now. A target that is sent data
// takes it here, through SetData, and so before the old mode's OnExit runs.
bool GameModeController::TakeNextRequest(Request& candidate, bool& fromQueue)
{
    for (;;)
    {
        fromQueue = false;
        // Tested on every pass, because a dropped request can empty the queue. If an unfinished
        // character creation has one queued request, for itself and with value 0, the first pass
        // drops it and the second finds the mode blocked.
        if (IsBlocked())
            return false;
        fromQueue = !m_queue.empty();
        if (fromQueue)
        {
            candidate = std::move(m_queue.back());
            m_queue.pop_back();
        }
        else
        {
            // Copied and not moved: the pending base mode has to remain for the time when a later
            // overlay ends.
            candidate.mode = m_pending.mode;
            candidate.requestedFrom = m_pending.requestedFrom;
            candidate.value = m_pending.value;
            candidate.data.reset();
        }
        // A request for the running mode changes nothing unless its value forces a new entry. For
        // the pending request this is the ordinary frame without a switch; a queued one is thrown
        // away and the search goes on.
        if (candidate.value == 0 && candidate.mode == m_currentIndex)
        {
            if (!fromQueue)
                return false;
            if (candidate.data)
                candidate.data->Release();
            candidate.data.reset();
            continue;
        }
        if (candidate.mode == GameModeNumber::None)
        {
            if (candidate.data)
                candidate.data->Release();
            candidate.data.reset();
            return true;
        }
        GameMode* target = GetMode(candidate.mode);
        bool accepted = true;
        if (target->NeedsData())
        {
            if (!candidate.data)
            {
                // A queued request has already left the queue, so its loss is logged. The pending
                // one stays in its slot and comes up again at the next call, where a log line
                // would repeat each frame.
                if (fromQueue)
                    QM_LOG(General, u"GameModeController: game mode %d needs data; the request is dropped", candidate.mode);
                return false;
            }
            accepted = target->SetData(*candidate.data) || !fromQueue;
        }
        else if (candidate.data)
        {
            accepted = target->SetData(*candidate.data);
        }
        // What the mode needed is its own now; the emptied payload goes.
        candidate.data.reset();
        // A refused request does not end the search; the next pass tries the one behind it.
        if (accepted)
            return true;
        QM_LOG(General, u"GameModeController: game mode %d refused its data; the request is dropped", candidate.mode);
    }
}

// Makes at most one switch per call. The old mode exits while m_currentIndex still names it; then
// the numbers and the published value change, the new mode enters, and the scripts are told last.
void GameModeController::ApplyPendingGameMode()
{
    Request candidate;
    bool fromQueue = false;
    if (!TakeNextRequest(candidate, fromQueue))
        return;
    if (m_currentMode)
    {
        m_previousIndex = m_currentIndex;
        m_currentMode->OnExit(candidate.mode);
        // The old mode's OnExit may have queued an overlay. Taken at once, it is entered directly;
        // otherwise the base mode would be entered now and left again at the next frame. If this
        // second search finds nothing, the first candidate stands.
        if (!fromQueue && !m_queue.empty())
        {
            Request second;
            bool secondFromQueue = false;
            if (TakeNextRequest(second, secondFromQueue))
            {
                if (candidate.data)
                    candidate.data->Release();
                candidate = std::move(second);
                fromQueue = secondFromQueue;
            }
        }
    }
    else
    {
        m_previousIndex = GameModeNumber::None;
    }

    m_currentIndex = candidate.mode;
    m_currentRequestedFrom = candidate.requestedFrom;
    m_currentValue = candidate.value;
    // Published before OnEnter, so whatever reads CurrentGameMode during the entry sees the new
    // number.
    m_currentGameMode.SetValue(candidate.mode);
    if (candidate.mode == GameModeNumber::None)
    {
        if (candidate.data)
            candidate.data->Release();
        candidate.data.reset();
        m_currentMode = nullptr;
    }
    else
    {
        m_currentMode = GetMode(candidate.mode);
        // Must come before OnEnter, or it would undo the camera settings that a mode makes on
        // entry, such as the collision mode of character creation.
        m_rig->Reset();
        if (candidate.mode == GameModeNumber::Loading)
        {
            // A load asked for while loading was running gets no return mode, since it would
            // otherwise be told to return to itself.
            if (auto* loading = dynamic_cast<GameModeLoading*>(m_currentMode))
                loading->SetReturnMode(m_currentRequestedFrom == GameModeNumber::Loading ? GameModeNumber::None
                                                                                         : m_currentRequestedFrom);
        }
        m_currentMode->OnEnter();
        // Entering the pregame mode, or loading for anything but a save, drops the overlays that
        // still wait. This follows OnEnter, so requests queued by the entry itself go as well. The
        // pending base mode is not touched.
        if (candidate.mode == GameModeNumber::Pregame ||
            (candidate.mode == GameModeNumber::Loading && m_currentMode->GetSubState() != GameModeLoadingData::Save))
            ClearRequestQueue();
    }
    // A forced entry happens once: if the value stayed at 1, the mode would be entered again at
    // every frame. After a queued request it is kept, because the pending request has not been
    // used yet.
    if (!fromQueue)
        m_pending.value = 0;

    CClientExoApp* app = ControllerApp();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->RefreshHeadsUpScreens(m_currentIndex);
    QueueModeChangedEvent();
}

void GameModeController::QueueModeChangedEvent()
{
    CClientExoApp* app = ControllerApp();
    if (!app || app->GetModuleId() == InvalidObjectId)
        return;
    Client::IAIMaster* master = app->GetAIMaster();
    if (!master)
        return;
    const ObjectId module = app->GetModuleId();
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(kModeChangedEvent);
    event->SetCreator(module);
    event->SetObjectId(0, module);
    // The new mode comes first, then the one before it: going from combat (1) to character
    // creation (11) sends 11 and 1.
    event->SetInt(0, m_currentIndex);
    event->SetInt(1, m_previousIndex);
    master->QueueScriptEventNow(std::move(event), module, module);
}

// The payloads are released one by one, because destroying the requests alone would skip their
// Release call.
void GameModeController::ClearRequestQueue()
{
    for (Request& request : m_queue)
    {
        if (request.data)
            request.data->Release();
    }
    m_queue.clear();
}

// The switch comes first, so the world step and the mode's own step belong to the same mode. The
// pose is taken last, after the mode has moved the rig, and GetActiveCamera hands out that result
// until the next frame.
void GameModeController::Update(float frameSeconds)
{
    ApplyPendingGameMode();
    if (m_currentMode && m_currentMode->WantsWorldUpdate())
    {
        if (CClientExoApp* app = ControllerApp())
        {
            if (Client::IPerFrameAI* perFrame = app->GetPerFrameAI())
                perFrame->Update();
            if (Client::IAIMaster* master = app->GetAIMaster())
                master->Update();
        }
    }
    if (m_currentMode)
        m_currentMode->Update(frameSeconds);
    m_sceneFade.Advance(frameSeconds);
    m_sceneFadeLevel = m_sceneFade.current;
    m_rig->FillPose(m_pose);
}

// Sets the target and the duration; the level itself moves in Update.
void GameModeController::StartSceneFade(bool toZero, float seconds, bool changed)
{
    m_sceneFade.Start(toZero ? 0.0f : 1.0f, seconds);
    m_sceneFadeChanged = changed;
}

// Called with false, it keeps the current level and goes to 1; called with true, it goes back to
// the kept level. At 0.3 the first call saves 0.3 and sets 1.0, and the second sets 0.3 again.
// m_sceneFadeLevel follows at the next Update.
void GameModeController::ResetSceneFade(bool restore)
{
    if (!restore)
        m_sceneFade.saved = m_sceneFade.current;
    m_sceneFade.Set(restore ? m_sceneFade.saved : 1.0f);
    // Doors show whole while a conversation or cutscene plays and take their faded look again
    // when it gives the scene back.
    const bool restoringScene =
        restore && (m_currentIndex == GameModeNumber::Dialog || m_currentIndex == GameModeNumber::Cutscene);
    CClientExoApp* app = ControllerApp();
    const CCArea* area = app ? AreaDirectory::FindAreaObject(app->GetPlayerAreaId()) : nullptr;
    // Without an application there is no area either, so the loop below can use `app` untested.
    if (!area)
        return;
    for (const ObjectId id : area->GetObjectIdsByX())
    {
        if (CCPlaceable* placeable = app->GetPlaceableByObjectId(id))
            placeable->ApplyDoorVisibility(restoringScene);
    }
}

void GameModeController::NotifyPauseChanged(bool paused)
{
    if (m_currentMode)
        m_currentMode->OnPauseChanged(paused);
}

// The pointer leads to a member that Update fills anew each frame; a caller that needs this
// frame's pose later has to copy it.
const CameraPose* GameModeController::GetActiveCamera() const
{
    return m_currentMode ? &m_pose : nullptr;
}

void GameModeController::ShakeCamera(float seconds, float a, float b, float c, float d)
{
    // The duration moves from first place to last on the way to the rig.
    if (m_currentMode && m_rig)
        m_rig->StartShake(a, b, c, d, seconds);
}

void GameModeController::AddCameraKeptInView(uint32_t objectId)
{
    if (m_rig)
        m_rig->AddKeptInView(static_cast<ObjectId>(objectId));
}

void GameModeController::RemoveCameraKeptInView(uint32_t objectId)
{
    if (m_rig)
        m_rig->RemoveKeptInView(static_cast<ObjectId>(objectId));
}

void GameModeController::RequestCameraFollowEase(float seconds)
{
    if (!m_rig)
        return;
    // A negative time switches the delay off, also in combat. Otherwise a delay starts only
    // outside combat and when none is running, so repeated calls do not prolong it.
    if (seconds < 0.0f)
        m_rig->yawFollowDelay = -1.0f;
    else if (GetCurrentGameMode() != GameModeNumber::Combat && !m_rig->IsYawFollowDelayRunning())
        m_rig->yawFollowDelay = seconds;
}

// Looks at the requests without taking one. It can therefore answer yes for a request that
// TakeNextRequest then drops, such as a queued one for the running mode with value 0.
bool GameModeController::HasPendingSwitch() const
{
    if (IsBlocked())
        return false;
    if (!m_queue.empty())
        return true;
    return m_pending.value != 0 || m_pending.mode != m_currentIndex;
}

// Unlike HasPendingSwitch, this also counts requests that an unfinished overlay is still holding
// back.
bool GameModeController::HasPendingSwitchTo(int32_t mode) const
{
    if (std::any_of(m_queue.begin(), m_queue.end(), [mode](const Request& request) { return request.mode == mode; }))
        return true;
    return m_pending.mode == mode && (m_pending.value != 0 || m_currentIndex != mode);
}

bool GameModeController::IsLoadingQueued() const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [](const Request& request) { return request.mode == GameModeNumber::Loading; });
}

bool GameModeController::IsLoadingFinished() const
{
    // The cast gives null for an empty slot and for a mode of another class put there by
    // ReplaceMode. With no loading mode the answer is "finished", so that a caller does not wait
    // for a load that cannot run.
    const auto* loading = dynamic_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    return !loading || loading->IsFinished();
}

int32_t GameModeController::GetLoadingErrorCode() const
{
    const auto* loading = dynamic_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    return loading ? loading->GetErrorCode() : 0;
}

// Gives -1 without a loading mode, 0 when its work has ended, and otherwise the kind of the
// operation.
int32_t GameModeController::GetLoadingOperationKind() const
{
    const auto* loading = dynamic_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    if (!loading)
        return -1;
    // Work that has ended is no current operation, though the mode has not handed back yet.
    return loading->IsFinished() ? 0 : loading->GetOperationKind();
}

GameModeLoadingData* GameModeController::GetLoadingData() const
{
    const auto* loading = dynamic_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    // Answers only while loading is the current mode; the two queries below do not depend on that.
    return loading && m_currentIndex == GameModeNumber::Loading ? loading->GetCurrentData() : nullptr;
}

const ModuleEntryPoint* GameModeController::GetLoadingEntry() const
{
    const auto* loading = dynamic_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    return loading ? loading->GetLoadingEntry() : nullptr;
}

bool GameModeController::IsLoadingFromSave() const
{
    const auto* loading = dynamic_cast<const GameModeLoading*>(GetMode(GameModeNumber::Loading));
    return loading && loading->GetProgress().fromSave;
}

void GameModeController::LeaveCurrentMode()
{
    ExitAllModes();
}

// Loading is left out, so LeaveHeldMode does not break off a load. The queue is not looked at:
// true means that the mode would hold requests back, even if none is waiting.
bool GameModeController::HoldsQueuedModes() const
{
    return m_currentMode && m_currentIndex != GameModeNumber::Loading && !m_currentMode->IsBaseMode() &&
           !m_currentMode->IsFinished() && !m_currentMode->YieldsToQueuedMode();
}

void GameModeController::LeaveHeldMode()
{
    if (!HoldsQueuedModes())
        return;
    // The flag lifts the block in IsBlocked for this one call. A queued request goes first; with
    // an empty queue the pending base mode takes over.
    m_leavingHeldMode = true;
    ApplyPendingGameMode();
    m_leavingHeldMode = false;
}

void GameModeController::SendPlayTimeTelemetry()
{
    GameMode::ReportModeTimes();
}

bool GameModeController::IsOnScreen(const Math::Vector3f& point) const
{
    return OnScreen::IsPointOnScreen(point, 0, 0);
}

bool GameModeController::ShowsPartyOffscreenIndicators() const
{
    return m_currentMode && m_currentMode->ShowsPartyOffscreenIndicators();
}

float GameModeController::DistanceFromCameraPivot(const Math::Vector3f& point) const
{
    return OnScreen::DistanceFromCameraPivot(point);
}

void GameModeController::ForgetPausedOnEntry()
{
    if (m_currentIndex != GameModeNumber::PartyPicker)
    {
        if (GameMode* mode = GetMode(m_currentIndex))
            mode->ForgetPausedOnEntry();
        return;
    }
    // The picker's screen keeps the pause it found when it opened and puts it back on closing.
    CClientExoApp* app = ControllerApp();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->SetScreenFlag(GameModePartyPicker::PickerScreen, YDBase::YDString(u"PausedOnShow"), false);
}

void GameModeController::SettleCamera()
{
    if (!m_exploreCamera)
        return;
    // A time step far beyond any frame: every ease, spring and transition lands.
    constexpr float SettleSeconds = 65505.0f;
    // The explore camera is stepped before the rig it was built on, so the rig settles from what
    // the camera has just set. The followed creature is set first, because the snap goes behind
    // it.
    CameraControllerExplore& camera = *m_exploreCamera;
    camera.SetFollowedCreature(PartyServices::Get().GetPlayerCreature());
    camera.SnapBehindFollowed();
    camera.Activate();
    camera.Update(SettleSeconds);
    m_rig->Update(SettleSeconds);
}

// Unlike a switch to None, this ignores whether the running mode is blocked, and it queues no
// mode-changed event for the scripts.
void GameModeController::ExitAllModes()
{
    // The running mode is told once, and no mode runs afterwards whatever its state: a second
    // OnExit would count its time twice, and an unfinished overlay would otherwise stay current.
    if (m_currentMode)
    {
        m_previousIndex = m_currentIndex;
        // Comes before the clearing below, so that requests made during the exit are dropped with
        // the rest.
        m_currentMode->OnExit(GameModeNumber::None);
    }
    ClearRequestQueue();
    if (m_pending.data)
        m_pending.data->Release();
    m_pending = Request{};
    m_currentMode = nullptr;
    m_currentIndex = GameModeNumber::None;
    m_currentRequestedFrom = GameModeNumber::None;
    m_currentValue = 0;
    m_currentGameMode.SetValue(GameModeNumber::None);
}

// The modes are destroyed only after ExitAllModes, because m_currentMode points at one of them.
// The m_registered flag keeps a second call from taking the input receiver away from whoever has
// set it since.
void GameModeController::Shutdown()
{
    ExitAllModes();
    if (m_registered)
    {
        if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
            tokens->RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(kRootName)));
        Ydrin::GetInput().SetMessageReceiver(nullptr);
        m_registered = false;
    }
    for (std::unique_ptr<GameMode>& mode : m_modes)
        mode.reset();
}

// The running mode cannot be replaced, because m_currentMode would be left pointing at a destroyed
// object. When the answer is false, the mode passed in is destroyed with the parameter.
bool GameModeController::ReplaceMode(int32_t number, std::unique_ptr<GameMode> mode)
{
    if (number < 0 || number >= GameModeNumber::Count || !mode || m_currentIndex == number)
        return false;
    m_modes[number] = std::move(mode);
    return true;
}

bool GameModeController::IsObjectInScene(ObjectId objectId) const
{
    const auto* dialogue = m_currentIndex == GameModeNumber::Dialog ? dynamic_cast<const GameModeDialog*>(m_currentMode)
                                                                    : nullptr;
    return dialogue && dialogue->IsObjectInDialogue(objectId);
}

GameMode* GameModeController::GetMode(int32_t number) const
{
    // None is below 0, so it gives null like a number that is too large.
    return number >= 0 && number < GameModeNumber::Count ? m_modes[number].get() : nullptr;
}

// --- messages ---

bool GameModeController::HandleMessage(const Messages::GameMessage& message)
{
    bool handled = false;
    CClientExoApp* app = ControllerApp();
    // The GUI is asked first, and the running mode gets the message only if the GUI did not handle
    // it. OfferToModeThenGUI uses the opposite order for character selection.
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        handled = gui->OfferMessage(message);
    if (!handled && m_currentMode)
        handled = Messages::Send(message, m_currentMode);
    return handled;
}

bool GameModeController::HandleMessage(const ShutDownToStartMenuMessage&)
{
    if (CClientExoApp* app = ControllerApp())
        app->StartMainMenuOrNewGame(false);
    return true;
}

bool GameModeController::HandleMessage(const SetGameModeMessage& message)
{
    // No data goes along, so a mode that needs some cannot be entered by this message. With value
    // 0 a request for the running mode does nothing.
    SetGameMode(message.mode, 0, nullptr);
    return true;
}

bool GameModeController::HandleMessage(const TakeScreenshotMessage& message)
{
    return HandleTakeScreenshot(message);
}

bool GameModeController::HandleMessage(const OpenConsoleMessage&)
{
    YDWinApp* app = YDWinApp::Get();
    // The message counts as handled even when the console is disabled.
    if (!app || !app->IsDeveloperConsoleEnabled())
        return true;
    Ydrin::GetInput().ActivateConsoleContext();
    app->SetConsoleOpen(true);
    Ydrin::GetConsole().OnChar(u'`');
    return true;
}

bool GameModeController::HandleMessage(const PauseMessage&)
{
    if (CClientExoApp* app = ControllerApp())
        app->SetPaused(true, false);
    return true;
}

bool GameModeController::HandleMessage(const UnpauseMessage&)
{
    if (CClientExoApp* app = ControllerApp())
        app->SetPaused(false, false);
    return true;
}

bool GameModeController::HandleMessage(const UserTogglePauseMessage&)
{
    // This handler passes true as the second argument, where the plain pause and unpause messages
    // pass false.
    if (CClientExoApp* app = ControllerApp())
        app->SetPaused(!app->IsPaused(), true);
    return true;
}

bool GameModeController::OfferToSaveLoad(const Messages::GameMessage& message)
{
    CClientExoApp* app = ControllerApp();
    // Without a save and load proxy the answer is false, so the message stays unhandled.
    SaveLoadProxy* saveLoad = app ? app->GetSaveLoadProxy() : nullptr;
    return saveLoad && Messages::Send(message, saveLoad);
}

bool GameModeController::HandleMessage(const SaveGameMessage& message)
{
    return OfferToSaveLoad(message);
}

bool GameModeController::HandleMessage(const LoadGameMessage& message)
{
    return OfferToSaveLoad(message);
}

bool GameModeController::OfferToModeThenGUI(const Messages::GameMessage& message)
{
    // Without a running mode the GUI is not asked either.
    if (!m_currentMode)
        return false;
    if (Messages::Send(message, m_currentMode))
        return true;
    CClientExoApp* app = ControllerApp();
    IGUISystem* gui = app ? app->GetGUISystem() : nullptr;
    return gui && gui->OfferMessage(message);
}

bool GameModeController::HandleMessage(const SelectNextCharacterMessage& message)
{
    return OfferToModeThenGUI(message);
}

bool GameModeController::HandleMessage(const SelectPreviousCharacterMessage& message)
{
    return OfferToModeThenGUI(message);
}

bool GameModeController::HandleMessage(const RawInputMessage& message)
{
    Ydrin::GetInput().OnRawInput(message.input);
    return true;
}

// --- screenshots ---

bool GameModeController::HandleTakeScreenshot(const TakeScreenshotMessage& message)
{
    // The type text chooses the folder. A text that matches neither the story nor the achievement
    // names, or an empty one, leaves the user folder.
    const YDBase::YDString& type = message.kind;
    const char16_t* category = u"SCREENSHOTS_USER";
    if (MatchesTalkText(type, kStoryTypeTexts))
        category = u"SCREENSHOTS_STORY";
    else if (MatchesTalkText(type, kAchievementTypeTexts))
        category = u"SCREENSHOTS_ACHIEVEMENT";
    PathCategories* categories = YDBase::GetPathCategories();
    const YDBase::YDString folder = categories ? categories->GetFolder(YDBase::YDString(category)) : YDBase::YDString();
    // Without a folder no picture is taken, but the message still counts as handled.
    if (folder.IsEmpty())
    {
        QM_LOG(Error, u"Screenshot: the folder category %ls is not known", category);
        return true;
    }
    YDFileAccess::CreateDirectoryPath(folder, true);

    YDBase::YDString prefix(u"Screenshot");
    // Stays as it is when there is no party or no save-game object.
    YDBase::YDString hero(u"---");
    YDBase::YDString heroClass;
    YDBase::YDString heroFolder;
    CClientExoApp* app = ControllerApp();
    SaveGameGff* saves = app ? app->GetSaveGameGff() : nullptr;
    if (CCParty* party = app ? app->GetPlayerParty() : nullptr; party && saves)
    {
        const ObjectId focus = party->GetFocusCreatureId();
        hero = GetObjectDisplayName(focus);
        if (const CCCreature* creature = app->GetCreatureByObjectId(focus); creature && creature->GetStats())
            heroClass.Format(u"%d", creature->GetStats()->GetProperty27Base());
        heroFolder = saves->GetHeroFolderName();
    }
    // 0 stands for "no achievement", so an empty or malformed number leads to an ordinary picture
    // name.
    const uint32_t achievement = ParseAchievementId(message.number);
    // The hero folder becomes part of a file name: only a plain name may.
    if (achievement != 0 && YDFileAccess::IsSafePathComponent(heroFolder))
        prefix = heroFolder;

    const Client::LocalTime now = Client::GetLocalTime();
    YDBase::YDString fileName;
    // An achievement picture has a fixed name such as Screenshot_12.jpg, so the same achievement
    // gives the same name again. Other pictures get 17 digits, from the year down to the
    // millisecond, filled with zeros so that the names sort by time.
    if (achievement != 0)
        fileName.Format(u"%ls_%u%ls", prefix.c_str(), achievement, u".jpg");
    else
        fileName.Format(u"%ls%04d%02d%02d%02d%02d%02d%03d%ls", prefix.c_str(), now.year, now.month, now.day, now.hour,
                        now.minute, now.second, now.millisecond, u".jpg");

    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    Ydrin::ScreenshotRequest request;
    request.path = folder + fileName;
    YDBase::YDString date;
    date.Format(u"%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour, now.minute, now.second);
    YDBase::YDString aspect;
    // Six significant digits are written: a 16:9 scene gives 1.77778.
    aspect.Format(u"%g", static_cast<double>(graphics.GetMainSceneAspect()));
    request.metadata = {
        {YDBase::YDString(u"Hero"), hero},
        {YDBase::YDString(u"Date"), date},
        {YDBase::YDString(u"Type"), type.IsEmpty() ? TalkText(kUntypedText) : type},
        {YDBase::YDString(u"Status"), TalkText(kStatusText)},
        {YDBase::YDString(u"Description"), message.description},
        {YDBase::YDString(u"Title"), message.title},
        {YDBase::YDString(u"HeroClassID"), heroClass},
        {YDBase::YDString(u"Aspect"), aspect},
    };
    request.typed = !type.IsEmpty();
    request.deferFirst = message.flag;
    request.deferSecond = message.flag;
    graphics.RequestScreenshot(request);

    // The file name is recorded without its folder, and only after the picture has been requested.
    if (achievement != 0 && saves)
        saves->RecordAchievementScreenshot(achievement, fileName);
    return true;
}

YDBase::YDString GetObjectDisplayName(ObjectId object)
{
    // An unknown object, or a missing application, gives an empty name and no error.
    CClientExoApp* app = ControllerApp();
    const CCObject* found = app ? app->GetCCObjectByObjectId(object) : nullptr;
    return found ? found->GetName().GetText() : YDBase::YDString();
}
