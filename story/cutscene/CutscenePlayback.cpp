// Playing a loaded cutscene: the per-frame state machine (preloads, actor preparation and the
// streaming wait, the start, the timeline with its frame quantisation and event sub-steps), skip
// markers, the end and the clean-up that puts the world back.

#include "story/cutscene/Cutscene.h"

#include "base/log/Log.h"
#include "resources/manager/Resource.h"
#include "story/conversation/CConversation.h"
#include "story/cutscene/CutsceneAction.h"
#include "story/cutscene/CutsceneActor.h"
#include "story/cutscene/CutsceneCurve.h"

#include <algorithm>
#include <map>

namespace YD
{
namespace
{
// Positions closer than this count as unmoved for the room re-attachment.
constexpr float RoomMoveTolerance = 0.001f;
// An event time this close to the current time is the current time.
constexpr float EventTimeTolerance = 0.0001f;

bool HasHenchmanTag(const Cutscene::Actor& actor)
{
    const YDBase::YDString& tag = actor.GetTag();
    return tag.Length() >= 9 && tag.HeadEquals(u"HENCHMAN ", 9);
}

// The character after "HENCHMAN "; 0 for a tag that ends there.
char16_t HenchmanKey(const Cutscene::Actor& actor)
{
    const YDBase::YDString& tag = actor.GetTag();
    return tag.Length() > 9 ? tag.c_str()[9] : u'\0';
}

// Moves the actors that match to the end, keeping the order within both groups; the number moved.
template <typename Matches>
size_t MoveToEnd(std::vector<Cutscene::Actor*>& actors, Matches matches)
{
    const auto split = std::stable_partition(actors.begin(), actors.end(),
                                             [&](Cutscene::Actor* actor) { return !matches(*actor); });
    return static_cast<size_t>(actors.end() - split);
}
}

// --- the state machine ---

bool Cutscene::Update(float frameTime)
{
    Environment& env = *m_env;
    const bool capture = env.IsCaptureMode();
    if (!m_cameraActor)
    {
        Math::Vector3f listener;
        if (env.GetActiveCameraPosition(listener))
            env.SetListenerPosition(listener);
    }
    if (m_state == Prepare && ArePreloadsReady())
    {
        SortHenchmanActors();
        MoveAttachedActorsLast();
        m_state = WaitForActors;
    }
    if (m_state == WaitForActors && !UpdateWaitForActors(capture))
    {
        if (m_preparationScreen)
            env.ShowScreen(PreparationScreen);
        return true;
    }
    if (m_state == Starting)
        UpdateStarting(capture);
    if (m_state == Playing)
    {
        if (env.IsStreamingReady())
        {
            m_pendingFrameTime = frameTime;
            UpdatePlaying();
        }
        if (env.HasStreamer())
            env.PumpStreamer();
    }
    if (m_state == Failed || m_state == Ended)
    {
        env.HideScreen(PreparationScreen);
        return false;
    }
    if (m_state <= Starting && m_preparationScreen)
        env.ShowScreen(PreparationScreen);
    return true;
}

bool Cutscene::ArePreloadsReady()
{
    for (size_t i = 0; i < m_preloads.size();)
    {
        const int32_t state = m_env->GetPreloadState(m_preloads[i]);
        if (state == YDResMan::Resource::StateLoaded)
        {
            ++i;
            continue;
        }
        bool failed = false;
        if ((m_flags & BlockingLoadBit) == 0)
        {
            // A preload that failed never loads: waiting for it would hold the cutscene for good.
            if (state != YDResMan::Resource::StateErrorOnLoad)
                return false;
            failed = true;
        }
        else
        {
            failed = !m_env->WaitForPreload(m_preloads[i]);
        }
        if (failed)
        {
            QM_LOG(Warning, u"Cutscene \"%ls\": a preload failed to load", m_name.c_str());
            m_preloads.erase(m_preloads.begin() + static_cast<std::ptrdiff_t>(i));
            m_state = Failed;
            return false;
        }
        ++i;
    }
    return true;
}

bool Cutscene::UpdateWaitForActors(bool capture)
{
    Environment& env = *m_env;
    const bool streamer = env.HasStreamer();
    if (streamer)
    {
        env.SetStreamerFocusSwitches(false, true);
        m_streamerFocused = true;
    }
    for (size_t i = 0; i < m_actors.size(); ++i)
    {
        Actor* actor = m_actors[i];
        if (actor->GetBinding())
            continue;
        // One actor per frame keeps a frame short; a line's cutscene and movie capture take all.
        if (actor->Prepare() && m_waitsPerFrame && !capture)
            return false;
    }
    UpdateStreamingFocus(0.0f);
    if (streamer)
        env.PumpStreamer();
    env.UpdateLod(LodSettleSeconds);
    for (int32_t pass = 0;; ++pass)
    {
        const bool lodPending = env.IsLodPending();
        const bool busy = streamer && env.GetStreamerBusyUnits() > 0;
        if (!lodPending && !busy)
            break;
        if (busy)
            env.PumpStreamer();
        if (lodPending)
            env.UpdateLod(LodSettleSeconds);
        if (pass > MaxStreamingPasses)
        {
            if (!capture)
                return false;
            // Capture waits for streaming within its frame, but not for a streamer that never rests.
            QM_LOG(Warning, u"Cutscene \"%ls\": streaming still busy after %d passes; the cutscene starts",
                   m_name.c_str(), pass + 1);
            break;
        }
        if (m_waitsPerFrame && !capture)
            return false;
    }
    OrderActors();
    m_state = Starting;
    return true;
}

void Cutscene::UpdateStarting(bool capture)
{
    Environment& env = *m_env;
    if ((m_flags & PlayRequestedBit) != 0 && env.IsStreamingReady())
    {
        m_started = true;
        if (m_hasArea)
            env.SetAreaCutsceneMode(true);
        env.SetFrontEndCutsceneFlag(true);
        if (m_scene)
            env.ResolveVisibility();
        env.RemoveProjectiles();
        for (const auto& binding : m_bindings)
            env.SetObjectEnabled(binding->objectId, true);
        for (Actor* actor : m_actors)
        {
            if (!actor->GetBinding())
                continue;
            actor->Prepare();
            if (!m_lineCutscene && actor->GetPlaceable() != InvalidObjectId)
                env.UpdatePlaceable(actor->GetPlaceable());
        }
        if (m_lineCutscene && m_conversation)
            m_conversation->PurgeMarkedParticipants();
        if (m_cameraActor)
            CopyCameraActor();
        m_state = Playing;
        if (!m_movieName.IsEmpty() && env.HasClient() && !capture)
        {
            m_state = Ended;
            YDBase::YDString movie = m_movieName;
            movie += u".bik";
            env.QueueMovie(movie);
        }
    }
    if (m_scene)
        env.SetEmitterRunSwitch(m_roomTracking);
}

void Cutscene::UpdatePlaying()
{
    float step = m_pendingFrameTime;
    bool media = true;
    if (m_subState == 0)
    {
        m_subState = 1;
        step = 0.0f;
        m_env->HideScreen(PreparationScreen);
        media = false;
    }
    else
    {
        if (m_subState == 1)
        {
            m_subState = 2;
            step = 0.0f;
        }
        m_runningTime += step;
        if (m_skipTarget > m_runningTime)
        {
            m_runningTime = m_skipTarget;
            for (Actor* actor : m_actors)
                actor->StopActions();
            m_pendingWork = 0;
            media = false;
        }
        m_skipTarget = 0.0f;
        // Compared before it is made an integer: a skip marker far past the end (damaged data)
        // would not fit one.
        const double exactFrame = static_cast<double>(m_runningTime * m_frameRate + 0.5f);
        int32_t frame = exactFrame < static_cast<double>(m_frameCount) ? static_cast<int32_t>(exactFrame)
                                                                        : m_frameCount;
        if (frame >= m_frameCount)
        {
            // The end holds: a line's cutscene that runs on stays at its last frame.
            frame = m_frameCount;
            m_reachedEnd = true;
        }
        const float current = static_cast<float>(frame) / m_frameRate;
        step = current - m_currentTime;
        m_currentTime = current;
    }
    AdvanceTimeline(step, media);
    if (m_reachedEnd && !m_lineCutscene)
        Stop();
}

void Cutscene::CopyCameraActor()
{
    m_cameraPosition = m_cameraActor->GetPosition();
    m_cameraRotation = m_cameraActor->GetRotation();
    m_cameraFieldOfView = m_cameraActor->GetFieldOfView();
}

// --- requests ---

bool Cutscene::Play()
{
    m_flags |= PlayRequestedBit;
    m_endedAtEnd = false;
    return m_state == Starting;
}

void Cutscene::Stop()
{
    m_flags &= static_cast<uint8_t>(~PlayRequestedBit);
    m_state = Ended;
    if (!(m_duration > m_currentTime))
        m_endedAtEnd = true;
}

bool Cutscene::IsFinished() const
{
    if (m_state == Failed)
        return true;
    if (m_pendingWorkSwitch)
        return m_reachedEnd && m_pendingWork == 0;
    return m_reachedEnd;
}

bool Cutscene::SkipToNextMarker()
{
    const auto next = std::upper_bound(m_skipMarkers.begin(), m_skipMarkers.end(), m_runningTime);
    if (next != m_skipMarkers.end())
    {
        m_skipTarget = *next;
        return true;
    }
    m_env->MusicToMainCue();
    return false;
}

void Cutscene::SetBlockingLoad(bool blocking)
{
    if (blocking)
        m_flags |= BlockingLoadBit;
    else
        m_flags &= static_cast<uint8_t>(~BlockingLoadBit);
}

void Cutscene::SetLineCutscene(bool line)
{
    m_lineCutscene = line;
    m_waitsPerFrame = !line;
}

void Cutscene::SetCamera(const Math::Vector3f& position, const Math::Quaternion& rotation, float fieldOfView)
{
    m_cameraPosition = position;
    m_cameraRotation = rotation;
    m_cameraFieldOfView = fieldOfView;
}

void Cutscene::GetCamera(Math::Vector3f& position, Math::Quaternion& rotation, float& fieldOfView) const
{
    position = m_cameraPosition;
    rotation = m_cameraRotation;
    const float scale = m_env->GetCameraFieldOfViewScale();
    fieldOfView = scale != 0.0f ? m_cameraFieldOfView / scale : m_cameraFieldOfView;
}

bool Cutscene::LoadEventGroup(const YDBase::YDString& name)
{
    if (!m_env->LoadEventGroup(name))
        return false;
    m_eventGroups.push_back(name);
    return true;
}

// --- actor order ---

void Cutscene::SortHenchmanActors()
{
    const size_t moved = MoveToEnd(m_actors, HasHenchmanTag);
    std::stable_sort(m_actors.end() - static_cast<std::ptrdiff_t>(moved), m_actors.end(),
                     [](const Actor* a, const Actor* b) { return HenchmanKey(*a) < HenchmanKey(*b); });
}

void Cutscene::MoveAttachedActorsLast()
{
    MoveToEnd(m_actors, [](const Actor& actor) { return actor.GetAttachToId() != -1; });
}

void Cutscene::OrderActors()
{
    // The remaining actors in the order of their ids (array order among equal ids), each with the
    // actors it waits for.
    std::vector<std::pair<Actor*, std::vector<Actor*>>> remaining;
    remaining.reserve(m_actors.size());
    for (Actor* actor : m_actors)
    {
        std::vector<Actor*> dependencies;
        actor->CollectDependencies(dependencies);
        remaining.emplace_back(actor, std::move(dependencies));
    }
    std::stable_sort(remaining.begin(), remaining.end(),
                     [](const auto& a, const auto& b) { return a.first->GetId() < b.first->GetId(); });
    std::vector<Actor*> ordered;
    ordered.reserve(m_actors.size());
    while (!remaining.empty())
    {
        auto pick = std::find_if(remaining.begin(), remaining.end(), [](const auto& entry) { return entry.second.empty(); });
        // A cycle: the first one goes, and its dependants no longer wait for it.
        if (pick == remaining.end())
            pick = remaining.begin();
        Actor* actor = pick->first;
        remaining.erase(pick);
        ordered.push_back(actor);
        for (auto& entry : remaining)
            entry.second.erase(std::remove(entry.second.begin(), entry.second.end(), actor), entry.second.end());
    }
    const auto camera = std::find_if(ordered.begin(), ordered.end(), [](const Actor* a) { return a->IsCamera(); });
    if (camera != ordered.end())
        std::rotate(ordered.begin(), camera, camera + 1);
    m_actors = std::move(ordered);
}

// --- the timeline ---

void Cutscene::CollectEventTimes(float step, std::vector<float>& times) const
{
    times.clear();
    for (const Actor* actor : m_actors)
        actor->CollectEventTimes(m_currentTime - step, m_currentTime, times);
    std::stable_sort(times.begin(), times.end());
    if (times.empty() || m_currentTime > times.back() + EventTimeTolerance)
        times.push_back(m_currentTime);
}

void Cutscene::AdvanceTimeline(float step, bool media)
{
    for (Actor* actor : m_actors)
        actor->BeginTimelineStep();
    CollectEventTimes(step, m_eventTimes);
    float previous = m_currentTime - step;
    for (const float time : m_eventTimes)
    {
        for (Actor* actor : m_actors)
            actor->UpdateActions(time - previous, time, media);
        previous = time;
    }
    if (m_cameraActor)
    {
        CopyCameraActor();
        m_env->SetListenerPosition(m_cameraPosition);
        m_env->SetListenerOrientation(m_cameraRotation);
    }
    for (Actor* actor : m_actors)
    {
        if (actor->GetRoomId() == -1)
        {
            actor->AttachToArea();
            continue;
        }
        // A move along any one axis may cross a room border.
        const Math::Vector3f moved = actor->GetPosition() - actor->GetStepStartPosition();
        if (std::abs(moved.x) > RoomMoveTolerance || std::abs(moved.y) > RoomMoveTolerance ||
            std::abs(moved.z) > RoomMoveTolerance)
            actor->AttachToArea();
    }
    UpdateStreamingFocus(m_currentTime);
}

Math::Vector3f Cutscene::EvaluateStreamingPath(float time) const
{
    if (m_curves.size() != 3)
        return m_basePosition;
    Math::Vector3f p(m_curves[0]->Evaluate(time), m_curves[1]->Evaluate(time), m_curves[2]->Evaluate(time));
    p = m_streamingOffset + Math::QuaternionRotate(m_streamingRotation, p);
    return m_basePosition + Math::QuaternionRotate(m_baseRotation, p);
}

void Cutscene::UpdateStreamingFocus(float time)
{
    if (!m_hasArea || !m_env->HasStreamer())
        return;
    m_env->SetStreamerFocus(EvaluateStreamingPath(time), EvaluateStreamingPath(std::min(time + 1.0f, m_duration)));
}

// --- the clean-up ---

Cutscene::~Cutscene()
{
    m_state = Ended;
    for (Actor* actor : m_actors)
        actor->Reset();
    // Last first; an actor stays in the array while it is destroyed, so that it and the actors
    // before it are still found when it lets go of its attachments.
    while (!m_actors.empty())
    {
        delete m_actors.back();
        m_actors.pop_back();
    }
    for (Curve* curve : m_curves)
        delete curve;
    m_curves.clear();
    for (const YDBase::YDString& group : m_eventGroups)
        m_env->UnloadEventGroup(group);
    m_eventGroups.clear();
    if (m_env->HasClient())
        PutBackObjects();
    if (m_scene)
        m_env->SetEmitterRunSwitch(true);
    // What only a cutscene that started (or prepared) switched is switched back: leaving the area's
    // cutscene mode enables every object of the area, and another cutscene may hold the flag and
    // the streamer's focus.
    if (m_hasArea)
    {
        if (m_started)
            m_env->SetAreaCutsceneMode(false);
        if (m_streamerFocused && m_env->HasStreamer())
            m_env->SetStreamerFocusSwitches(true, false);
    }
    m_env->HideScreen(PreparationScreen);
    m_env->SetFrameBufferEffectSwitch(true);
    m_env->ClearFogOverride();
    m_env->SetRendererDistance(m_savedRendererDistance);
    if (m_started)
        m_env->SetFrontEndCutsceneFlag(false);
}
}
