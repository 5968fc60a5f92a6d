/*
 * Shows a character as a display creature on a stage, with its head composed in the background.
 * SetCreature and RequestMorphRebuild append commands to a queue, and Update gives the front one a
 * single step each frame until it is no longer busy. Commands hand a composed head on through the
 * static PendingHeadMorph, so the composing command has to stand before the one that uses it.
 * Request numbers let a command notice that a newer request has overtaken it. PlaceCreature
 * bypasses the queue and shows a creature immediately, built on the spot or borrowed from the
 * preloaded list.
 */
#include "gui/chargen/core/GUIPaperdoll.h"

#include "base/log/Log.h"
#include "base/math/Angles.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "base/time/ITimer.h"
#include "gui/chargen/core/PaperdollCommands.h"
#include "gui/chargen/core/SeededCharacters.h"
#include "gui/framework/GUIMessages.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/TokenManager.h"
#include "messages/smartdata/TokenStringObserver.h"

#include <algorithm>

QM_DEFINE_GAME_MESSAGES(QM_PAPERDOLL_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIPaperdoll, SmartData::SmartObject)

namespace
{
constexpr const char16_t* kPaperdollRoot = u"Paperdoll";
constexpr const char16_t* kEquipmentToken = u"GUI.SelectedChar.Equipment";
constexpr uint32_t kIdleAnimation = 1;
constexpr uint32_t kFirstFidget = 640;
constexpr uint32_t kFidgetCount = 5;
// How long the load wait gives the background build between looks, and as many looks as fill the
// limit, so that a clock that stands still (no core services) cannot hold the wait either.
constexpr uint32_t kPaperdollLoadPollMs = 10;
constexpr int32_t kPaperdollLoadPolls = 1000;

float PaperdollIdleDelay(IPaperdollWorld& world)
{
    // The remainder is 0 to 39, so the delay lies between 10 and 49 seconds; a random 85 gives 10
    // + 5 = 15.
    return 10.0f + static_cast<float>(world.NextRandom() % 40u);
}
}

// --- the generator's choices

void CharGenState::AssignAttribute(uint32_t attribute, int32_t points)
{
    // Points add up: 2 and then 1 make 3, and a following -3 brings the sum to 0 and removes the
    // entry, so an attribute taken back completely leaves no trace in the map.
    const auto found = attributePoints.find(attribute);
    if (found == attributePoints.end())
    {
        attributePoints.emplace(attribute, points);
        return;
    }
    found->second += points;
    if (found->second == 0)
        attributePoints.erase(found);
}

// The sign chooses the direction: 7 adds ability 7 unless it is already listed, and -7 takes it
// out. Taking out one that is not listed changes nothing.
void CharGenState::AssignAbility(int32_t ability)
{
    if (ability < 0)
    {
        // The most negative id has no positive counterpart to take back.
        if (ability == INT32_MIN)
            return;
        std::erase(abilities, -ability);
        return;
    }
    if (std::find(abilities.begin(), abilities.end(), ability) == abilities.end())
        abilities.push_back(ability);
}

void CharGenState::Clear()
{
    attributePoints.clear();
    abilities.clear();
}

// --- the head composition

Multithreading::TaskResult ComposeMorphTask::Run(float)
{
    // The outcome is held here, not through the task: once the record reads 3 the task may go,
    // and whoever wakes on the event finds the record written.
    const std::shared_ptr<Outcome> outcome = m_outcome;
    // The morph is written before the state and the state before the event. TaskReported reads
    // only the state, so swapping the first two would let the update thread collect a head that is
    // not there yet.
    outcome->morph = Compose();
    outcome->status.SetState(Multithreading::TaskStatus::StateSucceeded);
    outcome->done.Set();
    return Multithreading::TaskResultSucceeded;
}

// --- construction

GUIPaperdoll::GUIPaperdoll(int32_t renderWidth, int32_t renderHeight, IPaperdollWorld& world)
    : m_world(world),
      m_renderWidth(renderWidth),
      m_renderHeight(renderHeight),
      m_orientation(Math::QuaternionFromEulerDegrees(30.0f, 0.0f, 0.0f))
{
    m_idleTimer = PaperdollIdleDelay(m_world);
    DeclarePaperdollAttributes();
    InitClass();
}

// The head description gets an allocation of its own, so edits to one paperdoll's head do not
// reach the other.
GUIPaperdoll::GUIPaperdoll(const GUIPaperdoll& other)
    : SmartObject(other),
      m_world(other.m_world),
      m_paperCreature(nullptr),
      m_cameraMode(other.m_cameraMode.Value()),
      m_hasTattoo(other.m_hasTattoo.Value()),
      m_source(other.m_source),
      m_renderWidth(other.m_renderWidth),
      m_renderHeight(other.m_renderHeight),
      m_sceneMode(other.m_sceneMode),
      m_orientation(other.m_orientation),
      m_stagePosition(other.m_stagePosition),
      m_pitch(other.m_pitch),
      m_idleTimer(other.m_idleTimer),
      m_charGen(other.m_charGen),
      m_generation(other.m_generation),
      m_applyCounter(other.m_applyCounter),
      m_morphTaskFactory(other.m_morphTaskFactory),
      m_loadClock(other.m_loadClock),
      m_headMorph(std::make_unique<HeadMorphDescription>(*other.m_headMorph)),
      m_morphBase(other.m_morphBase),
      m_values(other.m_values),
      m_tattooChoices(other.m_tattooChoices)
{
    // A copy shares no stage, display creature or queue: those belong to the screen's paperdoll.
    DeclarePaperdollAttributes();
}

GUIPaperdoll::~GUIPaperdoll()
{
    // Only the front command can be under way, since RunQueueStep touches no other; those behind
    // it are dropped unrun. It is finished here while the members it works on are still intact.
    if (!m_queue.empty())
        m_queue.front()->Finish();
    // Points into the queue, so it is cleared before the commands are deleted.
    m_lastMorph = nullptr;
    m_queue.clear();
    TearDownScene();
    if (m_hasTexture)
        m_world.ReleaseRenderTexture();
    m_paperCreature.SetValue(nullptr);
    ClearSeededCharacters();
    // A screen that goes without hiding first must not leave its root behind.
    Unregister();
}

// Declares this object's own members under their names, so both constructors have to call it.
void GUIPaperdoll::DeclarePaperdollAttributes()
{
    DeclareAttribute(u"PaperCreature", m_paperCreature);
    DeclareAttribute(u"CameraMode", m_cameraMode);
    DeclareAttribute(u"HasTattoo", m_hasTattoo);
    DeclareAttribute(u"SeededCharacters", m_seededCharacters);
}

void GUIPaperdoll::RegisterMessageHandlers()
{
    using Self = GUIPaperdoll;
    Messages::RegisterMemberHandler<Self, EquipmentChangedMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, RotatePaperdollLeftMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, RotatePaperdollRightMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SetCameraPresetMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, LoadSeededCharactersMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UpdatePaperDollFromSeededCharacterMessage>(&Self::HandleMessage);
}

void GUIPaperdoll::RegisterPaperdollMessages()
{
    MessageCatalogue::GetInterfaceCatalogue().Register<SetCameraPresetMessage>();
    Messages::MessageManager::GetInstance().AssignMessageTypeId(SetCameraPresetMessage::StaticTypeRecord());
    Messages::MessageManager::GetInstance().AssignMessageTypeId(EquipmentChangedMessage::StaticTypeRecord());
    Messages::MessageManager::GetInstance().AssignMessageTypeId(LoadSeededCharactersMessage::StaticTypeRecord());
    Messages::MessageManager::GetInstance().AssignMessageTypeId(
        UpdatePaperDollFromSeededCharacterMessage::StaticTypeRecord());
}

void GUIPaperdoll::RegisterAttributes()
{
    RegisterPaperdollMessages();
    SmartData::TokenManager::GetInstance().RegisterRoot(kPaperdollRoot, this);
}

void GUIPaperdoll::Unregister()
{
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
    {
        const uint32_t id = Crc32Wide(kPaperdollRoot);
        // Another paperdoll may have registered under the same name since; its root must stay, so
        // only an entry that still points here is removed.
        if (tokens->GetRootObject(id) == this)
            tokens->RemoveRoot(id);
    }
}

void GUIPaperdoll::RebindEquipmentObserver()
{
    if (!m_equipmentObserver)
        m_equipmentObserver = std::make_unique<SmartData::TokenStringNotifier>(
            YDBase::YDString(kEquipmentToken), new EquipmentChangedMessage(), this);
    m_equipmentObserver->Rebind();
}

// --- the stage

void GUIPaperdoll::SetSceneMode(int32_t mode)
{
    m_sceneMode = mode;
    SetUpScene();
}

void GUIPaperdoll::SetUpScene()
{
    // This also removes the shown creature and clears the generator's choices, so neither survives
    // a change of scene mode.
    TearDownScene();
    if (m_sceneMode == 1)
    {
        Math::Vector3f angles{0.0f, 0.0f, 0.0f};
        Math::Vector3f position = m_stagePosition;
        m_stageSet = m_world.SetUpSharedStage(position, angles);
        // Angles and position are passed as copies and taken over only if the stage was set up and
        // the angles are finite. Otherwise the previous orientation and position stay, as a NaN
        // angle would spoil the quaternion and every placement made from it.
        if (m_stageSet && std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z))
        {
            m_orientation = Math::QuaternionFromEulerDegrees(angles.x, angles.y, angles.z);
            m_stagePosition = position;
        }
    }
    else
    {
        // The own scene needs a bound texture, so BindRenderTarget has to have succeeded first;
        // without one the stage stays unset.
        m_stageSet = m_hasTexture && m_world.SetUpOwnScene();
    }
    ApplyCameraPreset(kPresetBody);
}

void GUIPaperdoll::TearDownScene()
{
    ReleaseScreenshotPaperdoll();
    // Runs while m_stageSet is still true, because RemoveShownCreature uses that flag to decide
    // whether the creature has to leave the stage.
    RemoveShownCreature();
    if (m_stageSet)
        m_world.TearDownStage(m_sceneMode);
    m_stageSet = false;
    m_charGen.Clear();
}

void GUIPaperdoll::BindRenderTarget(const YDBase::YDString& movie)
{
    // The own scene draws into the texture that goes: the scene, and the creature standing in it,
    // go first.
    if (m_sceneMode == 0 && m_stageSet)
        TearDownScene();
    if (m_hasTexture)
        m_world.ReleaseRenderTexture();
    m_hasTexture = false;
    m_textureWidth = m_textureHeight = 0;
    if (movie.IsEmpty())
        return;
    int32_t width = m_renderWidth;
    int32_t height = m_renderHeight;
    if (m_world.BindRenderTexture(movie, width, height))
    {
        m_hasTexture = true;
        m_textureWidth = width;
        m_textureHeight = height;
    }
}

// --- creatures

void GUIPaperdoll::SetCreature(CCCreature* creature, bool resetMorph, bool freshPose)
{
    // Raised for null as well, so commands still queued from an earlier call find themselves
    // overtaken when they ask IsCurrent.
    ++m_generation;
    m_source = creature;
    if (!creature)
        return;
    if (m_world.GetGameMode() == kCharGenMode)
        m_world.SetAppearanceUpdates(*creature, false);
    QM_LOG(GUI, u"Paperdoll: display creature requested (request %d)", m_generation);
    // The composition is queued ahead of the build because the build takes its head from
    // PendingHeadMorph. Without resetMorph the build leaves the head of the copied appearance
    // alone.
    if (resetMorph)
        m_queue.push_back(std::make_unique<CommandCreateMorph>(*this, m_generation, creature));
    m_queue.push_back(std::make_unique<CommandCreateCreature>(*this, m_generation, *creature, resetMorph, freshPose));
}

void GUIPaperdoll::RequestMorphRebuild()
{
    // Set while PrepareMorphTask runs; a request raised from inside that preparation is dropped,
    // or one composition could queue the next.
    if (m_composeBusy)
        return;
    // A composition that has not started yet will read the newest head when it does.
    if (m_lastMorph && !m_lastMorph->IsBusy() && m_lastMorph->GetSource() == m_source)
        return;
    auto morph = std::make_unique<CommandCreateMorph>(*this, m_generation, m_source);
    // The plain pointer is taken before the move empties the unique_ptr.
    m_lastMorph = morph.get();
    m_queue.push_back(std::move(morph));
    // Head rebuilds are numbered apart from m_generation, so a rebuild does not overtake a
    // creature build already queued.
    ++m_applyCounter;
    m_queue.push_back(std::make_unique<CommandApplyMorph>(*this, m_applyCounter));
    QM_LOG(GUI, u"Paperdoll: head morph rebuild requested (request %d)", m_applyCounter);
}

void GUIPaperdoll::RemoveShownCreature()
{
    if (m_shown)
    {
        if (m_stageSet)
            m_world.RemoveFromStage(*m_shown);
        // A borrowed creature belongs to someone else: its pointer is released first, so that the
        // reset below has nothing to delete.
        if (!m_shownOwned)
            (void)m_shown.release();
        m_shown.reset();
    }
    m_shownOwned = true;
    m_paperCreature.SetValue(nullptr);
}

// The creature is not put on the stage, even if one is set. Its lender has to have it taken off,
// by a call with null or by showing something else, before deleting it.
void GUIPaperdoll::ShowBorrowedCreature(IPaperdollCreature* creature, CCCreature* source)
{
    RemoveShownCreature();
    m_source = creature ? source : nullptr;
    if (!creature)
        return;
    m_shown.reset(creature);
    m_shownOwned = false;
    m_paperCreature.SetValue(m_shown->GetCreatureObject());
}

// Expects a creature, not null, and the previous one already taken off through
// RemoveShownCreature: assigning over a borrowed creature would delete it. The callers set
// m_shownOwned afterwards.
void GUIPaperdoll::ShowCreature(std::unique_ptr<IPaperdollCreature> creature)
{
    m_shown = std::move(creature);
    m_paperCreature.SetValue(m_shown->GetCreatureObject());
    if (m_stageSet)
        m_world.AddToStage(*m_shown);
    PlaceOnStage();
}

void GUIPaperdoll::PlaceOnStage()
{
    if (m_shown && m_sceneMode == 1)
        m_shown->SetPlacement(m_stagePosition, m_orientation);
}

void GUIPaperdoll::PlaceCreature(CCCreature* creature, bool /*selectHead*/, bool usePreloaded, int32_t depth)
{
    PendingHeadMorph().reset();
    m_source = creature;
    if (!creature || !m_stageSet)
    {
        RemoveShownCreature();
        return;
    }
    if (!usePreloaded)
    {
        m_preloadedDepth = depth;
        RemoveShownCreature();
        std::unique_ptr<IPaperdollCreature> made = m_world.CreateDisplayCreatureNow(*creature);
        if (!made)
            return;
        QM_LOG(GUI, u"Paperdoll: display creature placed at once");
        ShowCreature(std::move(made));
        m_shownOwned = true;
    }
    else
    {
        // Depth 3 sticks: after a search at 3, a request for 0 is searched at 3 too and stores 3
        // again. A request for 1 or 2 replaces it.
        if (depth == 0 && m_preloadedDepth == 3)
            depth = 3;
        m_preloadedDepth = depth;
        IPaperdollCreature* match = nullptr;
        // The first match in list order wins, so the order in which the preload added the
        // creatures counts when several fit.
        for (IPaperdollCreature* candidate : PreloadedCreatureList())
        {
            if (candidate && m_world.MatchesPreloaded(*creature, *candidate, depth))
            {
                match = candidate;
                break;
            }
        }
        if (!match)
        {
            RemoveShownCreature();
            return;
        }
        if (match != m_shown.get())
        {
            RemoveShownCreature();
            ShowCreature(std::unique_ptr<IPaperdollCreature>(match));
            // The unique_ptr only carries the creature; the preloaded list remains the owner, so
            // the flag has to be false before the creature is next removed.
            m_shownOwned = false;
        }
        // Restores the preloaded head if another was applied while the creature was shown earlier;
        // the comparison skips the work when it already wears the right one.
        const auto cached = PreloadedMorphCache().find(match);
        if (cached != PreloadedMorphCache().end() && cached->second &&
            match->GetComposedHeadMorph() != cached->second)
            m_shown->ApplyHeadMorph(cached->second);
    }
    m_shown->FinishDisplay(*creature, m_orientation);
    PlaceOnStage();
    ApplyCameraPreset(kPresetBody);
    OnShownCreatureChanged();
}

// Blocks the calling thread until loading ends. True says only that the model is no longer
// loading; false means the limit was passed, and the callers then drop the creature.
bool GUIPaperdoll::WaitForModel(IPaperdollCreature& creature)
{
    if (!creature.IsModelLoading())
        return true;
    YD::ITimer ownClock;
    YD::ITimer& clock = m_loadClock ? *m_loadClock : ownClock;
    clock.Update(0.0f);
    for (int32_t polls = 0; creature.IsModelLoading(); ++polls)
    {
        const float waited = clock.GetElapsed();
        if (!(waited < kModelLoadLimitSeconds) || polls >= kPaperdollLoadPolls)
        {
            QM_LOG(Error, u"Paperdoll: the display creature's model did not load within %d seconds; dropped",
                   static_cast<int32_t>(kModelLoadLimitSeconds));
            return false;
        }
        Multithreading::Sleep(kPaperdollLoadPollMs);
        m_world.UpdateDetail(0.0f);
    }
    return true;
}

// --- the frame

void GUIPaperdoll::Update(float seconds)
{
    // The frame time reaches here from the game and the movies alike; a broken one stops nothing.
    if (!std::isfinite(seconds) || seconds < 0.0f)
        seconds = 0.0f;
    // Kept for the rotate messages, which turn the creature by the length of the latest frame.
    m_frameSeconds = seconds;
    // The fidget timer stands still in the head view, so no fidget starts there.
    if (m_cameraMode.Value() != kPresetHead)
    {
        m_idleTimer -= seconds;
        if (m_idleTimer <= 0.0f)
        {
            if (m_shown)
                m_shown->PlayAnimation(kFirstFidget + m_world.NextRandom() % kFidgetCount, 1.0f, -2.0f, 1);
            // Adding keeps the overshoot: a timer at 0.01 and a frame of 0.05 leave -0.04, and a
            // delay of 25 then gives 24.96.
            m_idleTimer += PaperdollIdleDelay(m_world);
        }
    }
    if (m_shown)
        m_shown->ProcessAnimationEvents();
    if (m_sceneMode == 1)
    {
        StartCameraMove(seconds);
        m_world.UpdateArea(seconds);
    }
    m_world.UpdateEffectsAndDetail(seconds);
    // A composition begun in this frame is collected in the next at the earliest, and the command
    // behind it runs in the frame after that.
    RunQueueStep();
}

void GUIPaperdoll::RunQueueStep()
{
    if (m_queue.empty())
        return;
    Command& head = *m_queue.front();
    head.Execute();
    // A busy command keeps its place and holds back those behind it, which preserves the order of
    // head and creature.
    if (head.IsBusy())
        return;
    // Cleared before the command is destroyed; RequestMorphRebuild would otherwise read a deleted
    // one.
    if (m_lastMorph == &head)
        m_lastMorph = nullptr;
    m_queue.pop_front();
}

void GUIPaperdoll::RunQueueOut()
{
    // Goes through in queue order, so a build finds the head its composition left. A command
    // already under way is not started twice; Finish then waits for what Execute began.
    for (std::unique_ptr<Command>& command : m_queue)
    {
        if (!command->IsBusy())
            command->Execute();
        // A composition is awaited, not taken back: its head is the one to keep.
        if (auto* create = dynamic_cast<CommandCreateMorph*>(command.get()))
            create->Complete();
        command->Finish();
    }
    m_queue.clear();
    m_lastMorph = nullptr;
}

void GUIPaperdoll::Finish()
{
    // Counted first, as RunQueueOut empties the queue. The portraits are saved after it, once the
    // pending changes have been carried out.
    const size_t queued = m_queue.size();
    RunQueueOut();
    QM_LOG(GUI, u"Paperdoll: finished with %u queued commands carried out", static_cast<uint32_t>(queued));
    SavePortraitImages();
}

// A single slot for all paperdolls, not one each. A command that stores a head here relies on the
// next one using it before anything else writes, and users empty it afterwards.
HeadMorphPointer& GUIPaperdoll::PendingHeadMorph()
{
    static HeadMorphPointer pending;
    return pending;
}

std::vector<IPaperdollCreature*>& GUIPaperdoll::PreloadedCreatureList()
{
    static std::vector<IPaperdollCreature*> list;
    return list;
}

std::map<const IPaperdollCreature*, HeadMorphPointer>& GUIPaperdoll::PreloadedMorphCache()
{
    static std::map<const IPaperdollCreature*, HeadMorphPointer> cache;
    return cache;
}

// --- handlers

bool GUIPaperdoll::HandleMessage(const EquipmentChangedMessage&)
{
    // A change of equipment composes no new head, and the new creature carries on the pose of the
    // old one.
    if (CCCreature* selected = m_world.GetSelectedCharacter())
        SetCreature(selected, false, false);
    return true;
}

bool GUIPaperdoll::HandleMessage(const SetCameraPresetMessage& message)
{
    // Movies send any number; only the two presets frame anything.
    if (message.preset != kPresetBody && message.preset != kPresetHead)
        return true;
    QM_LOG(GUI, u"Paperdoll: camera preset %d", message.preset);
    ApplyCameraPreset(message.preset);
    return true;
}

bool GUIPaperdoll::HandleMessage(const RotatePaperdollLeftMessage&)
{
    RotateCreature(1.0f, m_frameSeconds);
    return true;
}

bool GUIPaperdoll::HandleMessage(const RotatePaperdollRightMessage&)
{
    RotateCreature(-1.0f, m_frameSeconds);
    return true;
}

// --- commands

GUIPaperdoll::CommandCreateMorph::~CommandCreateMorph()
{
    // The task may not be destroyed while a worker runs it, so one that cannot be withdrawn is
    // waited for. If it has already reported, the wait returns at once.
    if (m_task && !Withdraw())
        WaitForTask();
}

// True only when the manager gave the task back, in which case it is freed here. False leaves it
// in place, finished or still with a worker.
bool GUIPaperdoll::CommandCreateMorph::Withdraw()
{
    if (!m_task || TaskReported())
        return false;
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (!manager || !manager->RemoveTask(m_task.get()))
        return false;
    m_task.reset();
    return true;
}

bool GUIPaperdoll::CommandCreateMorph::TaskReported() const
{
    // Reads m_outcome, so it may be called only after Execute has made a task.
    const int32_t state = m_outcome->status.GetState();
    return state == Multithreading::TaskStatus::StateSucceeded ||
           state == Multithreading::TaskStatus::StateAbandoned;
}

void GUIPaperdoll::CommandCreateMorph::WaitForTask()
{
    // The event tells a task that ran; the record also tells one the manager dropped unrun.
    while (!TaskReported())
        m_outcome->done.Wait(100);
}

void GUIPaperdoll::CommandCreateMorph::Execute()
{
    GUIPaperdoll& paperdoll = m_paperdoll;
    const bool current = paperdoll.IsCurrent(m_source, m_generation);
    if (current && !m_busy)
    {
        PendingHeadMorph().reset();
        m_task = paperdoll.m_morphTaskFactory ? paperdoll.m_morphTaskFactory()
                                              : std::make_unique<ComposeMorphTask>(paperdoll.m_workerHead);
        m_outcome = m_task->GetOutcome();
        paperdoll.m_composeBusy = true;
        paperdoll.PrepareMorphTask(*m_task);
        paperdoll.m_composeBusy = false;
        // Reset before queueing: afterwards it could wipe out the signal of a worker that had
        // already finished.
        m_outcome->done.Reset();
        Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
        if (!manager || !manager->QueueTask(m_task.get(), &m_outcome->status))
        {
            // Without workers the head is composed here and now.
            m_task->Run(0.0f);
        }
        // Set even when the head was composed just above, so that the next Execute collects it the
        // same way as a worker's.
        m_busy = true;
        return;
    }
    if (m_busy)
    {
        // An overtaken composition is waited out too, since the command owns the task; its head is
        // thrown away only then.
        if (!TaskReported())
            return;
        m_busy = false;
        if (current)
        {
            PendingHeadMorph() = m_outcome->morph;
            return;
        }
    }
    // Reached when the request was overtaken: the slot is emptied so that a later build cannot
    // pick up a head meant for another.
    PendingHeadMorph().reset();
}

void GUIPaperdoll::CommandCreateMorph::Finish()
{
    // Only a composition under way is finished: the paperdoll is going, so none is started.
    if (!m_busy)
        return;
    // A task no worker has begun is taken back; otherwise it is awaited, and Execute then stores
    // or discards its head.
    if (Withdraw())
    {
        m_busy = false;
        return;
    }
    WaitForTask();
    Execute();
}

// The appearance is taken when the command is queued, not when it runs, so the build starts from
// the character as it was at the request.
GUIPaperdoll::CommandCreateCreature::CommandCreateCreature(GUIPaperdoll& paperdoll, int32_t generation,
                                                           CCCreature& source, bool resetMorph, bool freshPose)
    : m_generation(generation),
      m_appearance(paperdoll.m_world.CopyAppearance(source)),
      m_source(&source),
      m_paperdoll(paperdoll),
      m_resetMorph(resetMorph),
      m_freshPose(freshPose)
{
}

GUIPaperdoll::CommandCreateCreature::~CommandCreateCreature()
{
    DropCreature();
}

void GUIPaperdoll::CommandCreateCreature::DropCreature()
{
    if (!m_creature)
        return;
    m_creature->CancelBuild();
    m_creature.reset();
}

void GUIPaperdoll::CommandCreateCreature::Execute()
{
    GUIPaperdoll& paperdoll = m_paperdoll;
    if (!paperdoll.IsCurrent(m_source, m_generation))
    {
        if (!m_busy)
            QM_LOG(GUI, u"Paperdoll: overtaken, nothing built (request %d)", m_generation);
        // An overtaken build may still have its model loading; it is waited for before the
        // creature is dropped, which can hold up the frame until the load limit.
        if (m_busy && m_creature)
            paperdoll.WaitForModel(*m_creature);
        DropCreature();
        m_busy = false;
        return;
    }
    if (!m_busy)
    {
        // Returning without being busy makes the queue drop the command, both here and when no
        // creature could be created below; the creature on show then stays.
        if (!m_appearance)
            return;
        if (m_resetMorph)
        {
            m_appearance->SetHeadMorph(PendingHeadMorph());
            PendingHeadMorph().reset();
        }
        m_creature = paperdoll.m_world.CreateDisplayCreature(*m_appearance);
        m_busy = m_creature != nullptr;
        return;
    }
    if (m_creature->IsModelLoading())
        return;
    Complete();
}

void GUIPaperdoll::CommandCreateCreature::Finish()
{
    if (!m_busy || !m_creature)
        return;
    if (!m_paperdoll.WaitForModel(*m_creature))
    {
        DropCreature();
        m_busy = false;
        return;
    }
    // With loading over, Execute either completes the creature or, if overtaken, drops it.
    Execute();
}

void GUIPaperdoll::CommandCreateCreature::Complete()
{
    GUIPaperdoll& paperdoll = m_paperdoll;
    std::unique_ptr<IPaperdollCreature> made = std::move(m_creature);
    QM_LOG(GUI, u"Paperdoll: display creature built (request %d)", m_generation);
    made->FinishDisplay(*m_source, paperdoll.m_orientation);
    if (paperdoll.m_shown)
    {
        uint32_t animation = 0;
        float seconds = 0.0f;
        // The animation and its time are read before the old creature is removed, so the new one
        // carries on in mid-movement instead of starting over. freshPose skips this.
        if (!m_freshPose && paperdoll.m_shown->GetAnimation(animation, seconds))
        {
            made->PlayAnimation(animation, 1.0f, -1.0f, 1);
            made->SetAnimationTime(seconds);
        }
        paperdoll.RemoveShownCreature();
    }
    paperdoll.ShowCreature(std::move(made));
    paperdoll.m_shownOwned = true;
    // In the generator the camera stays where it is, except that the head view is applied again
    // for the new creature. Elsewhere a new creature brings the body view back.
    if (paperdoll.m_world.GetGameMode() == kCharGenMode)
    {
        if (paperdoll.m_cameraMode.Value() == kPresetHead)
            paperdoll.ApplyCameraPreset(kPresetHead);
    }
    else
    {
        paperdoll.ApplyCameraPreset(kPresetBody);
    }
    m_busy = false;
    paperdoll.OnShownCreatureChanged();
    paperdoll.m_shown->CopyPaperdollEffects(*m_source);
}

void GUIPaperdoll::CommandApplyMorph::Execute()
{
    GUIPaperdoll& paperdoll = m_paperdoll;
    // Done in one step, so the queue drops this command in the same frame.
    m_busy = false;
    if (paperdoll.m_shown)
    {
        paperdoll.m_shown->ApplyHeadMorph(PendingHeadMorph());
        paperdoll.m_shown->RefreshModel();
        if (paperdoll.m_cameraMode.Value() == kPresetHead)
            paperdoll.m_shown->SetEffectLayersVisible(false);
        paperdoll.PlaceOnStage();
    }
    // Emptied even when nothing is shown, so the head does not reach a creature built later.
    PendingHeadMorph().reset();
    // Only the newest rebuild reports the change: with the counter at 5, command 4 still applies
    // its head but leaves the notification to command 5.
    if (m_id == paperdoll.m_applyCounter)
        paperdoll.OnShownCreatureChanged();
}
}
