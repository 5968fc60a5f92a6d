#pragma once
// The neighbours a playing cutscene calls, recorded: the streamer (busy for as many pumps as the
// test says, or for good), the level-of-detail manager, the screens, the audio listener and event
// groups, the area's cutscene mode, the movie hand-over and the clean-up's switches all write to
// `journal`; rooms split the world at x = 10; the ground is a set of flat planes under a scene
// whose ray query finds them.

#include "tests/story/CutsceneWorld.h"
#include "world/IPhysicsScene.h"

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace CutsceneTestWorld
{
// Horizontal planes at the given heights; a plane with flags 0x1000000 is no ground.
struct GroundPhysics final : Physics::IPhysicsScene
{
    std::vector<std::pair<float, uint32_t>> planes;
    std::vector<uint32_t> queryFlags;

    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const Math::Vector3f&, const Math::Vector3f&, float, uint32_t, const std::vector<ObjectId>&) override
    {
        return false;
    }
    void RaycastAll(const Math::Vector3f& start, const Math::Vector3f&, uint32_t mask,
                    std::vector<Physics::RayHit>& hits) override
    {
        queryFlags.push_back(mask);
        for (const auto& [height, flags] : planes)
            if (height <= start.z)
            {
                Physics::RayHit hit;
                hit.point = Math::Vector3f(start.x, start.y, height);
                hit.flags = flags;
                hits.push_back(hit);
            }
    }
};

struct GroundScene final : Graphics::ISceneInstance
{
    GroundPhysics physics;
    int32_t relights = 0;
    Physics::IPhysicsScene* GetPhysicsScene() override { return &physics; }
    void RequestInstantRelight() override { ++relights; }
};

struct PlaybackWorld : World
{
    std::vector<std::string> journal;
    GroundScene ground;
    bool capture = false;
    bool streamingReady = true;
    // Loading states the preloads report in turn (2 loaded, 3 failed); loaded once used up.
    std::deque<int32_t> preloadStates;
    bool waitSucceeds = true;
    bool streamer = true;
    int32_t busyPumps = 0;
    bool busyForever = false;
    int32_t pumps = 0;
    bool lodPending = false;
    Math::Vector3f focus{0.0f, 0.0f, 0.0f};
    Math::Vector3f listener{0.0f, 0.0f, 0.0f};
    std::map<ObjectId, float> heights;
    // The party leader's height; 0: no leader.
    float leaderHeight = 0.0f;

    Graphics::ISceneInstance* GetScene() override { return hasScene ? &ground : nullptr; }
    bool IsCaptureMode() override { return capture; }
    bool IsStreamingReady() override { return streamingReady; }
    int32_t GetPreloadState(const YDResMan::ResourceHandle&) override
    {
        if (preloadStates.empty())
            return 2;
        const int32_t state = preloadStates.front();
        preloadStates.pop_front();
        return state;
    }
    bool WaitForPreload(YDResMan::ResourceHandle&) override
    {
        journal.push_back("wait preload");
        return waitSucceeds;
    }
    bool GetActiveCameraPosition(Math::Vector3f&) override { return false; }
    void SetListenerPosition(const Math::Vector3f& position) override { listener = position; }
    bool LoadEventGroup(const YDBase::YDString& group) override { return !group.IsEmpty(); }
    void UnloadEventGroup(const YDBase::YDString& group) override { journal.push_back("unload " + Narrow(group)); }
    void MusicToMainCue() override { journal.push_back("music main"); }
    bool HasStreamer() override { return streamer; }
    void SetStreamerFocusSwitches(bool first, bool second) override
    {
        journal.push_back(std::string("focus switches ") + (first ? "1" : "0") + (second ? "1" : "0"));
    }
    void SetStreamerFocus(const Math::Vector3f& point, const Math::Vector3f&) override { focus = point; }
    void PumpStreamer() override
    {
        ++pumps;
        if (busyPumps > 0)
            --busyPumps;
    }
    int32_t GetStreamerBusyUnits() override { return busyForever || busyPumps > 0 ? 1 : 0; }
    bool IsLodPending() override { return lodPending; }
    void UpdateLod(float) override {}
    void SetAreaCutsceneMode(bool on) override { journal.push_back(on ? "area cutscene mode" : "area leaves cutscene mode"); }
    void SetFrontEndCutsceneFlag(bool on) override { journal.push_back(on ? "front end flag set" : "front end flag cleared"); }
    void RemoveProjectiles() override { journal.push_back("projectiles removed"); }
    void SetObjectEnabled(ObjectId object, bool) override { journal.push_back("enable " + std::to_string(object)); }
    void SetEmitterRunSwitch(bool on) override { journal.push_back(std::string("emitters ") + (on ? "run" : "stop")); }
    void ClearFogOverride() override { journal.push_back("fog override cleared"); }
    void SetFogOverride(const Math::Vector3f&, const float (&parameters)[3]) override
    {
        // Printed, not made an integer: a damaged file's fog value may be any float.
        char value[32];
        std::snprintf(value, sizeof(value), "%g", static_cast<double>(parameters[0]));
        journal.push_back(std::string("fog override ") + value);
    }
    // Gore and visibility of bound objects: every object is a creature with a record.
    std::map<ObjectId, float> gore;
    std::map<ObjectId, bool> visible;
    bool SetCreatureGore(ObjectId object, float level) override
    {
        gore[object] = level;
        return true;
    }
    // The movie player and sound events by name.
    void PreloadMovie(const YDBase::YDString& movie) override { journal.push_back("preload " + Narrow(movie)); }
    void PlayMovie(const YDBase::YDString& movie) override { journal.push_back("play " + Narrow(movie)); }
    void StopMovie() override { journal.push_back("stop movie"); }
    void CloseMovies() override { journal.push_back("close movies"); }
    void PlaySoundEvent(const YDBase::YDString& event) override { journal.push_back("sound " + Narrow(event)); }
    void StopSoundEvent(const YDBase::YDString& event) override { journal.push_back("stop sound " + Narrow(event)); }
    bool IsObjectVisible(ObjectId object) override { return !visible.contains(object) || visible[object]; }
    void SetObjectVisible(ObjectId object, bool shown) override
    {
        journal.push_back((shown ? "show object " : "hide object ") + std::to_string(object));
        visible[object] = shown;
    }
    bool SetFrameBufferEffectSwitch(bool on) override
    {
        journal.push_back(std::string("effects ") + (on ? "on" : "off"));
        return true;
    }
    void QueueMovie(const YDBase::YDString& movie) override { journal.push_back("movie " + Narrow(movie)); }
    void ShowScreen(int32_t screen) override { journal.push_back("show " + std::to_string(screen)); }
    void HideScreen(int32_t screen) override { journal.push_back("hide " + std::to_string(screen)); }
    int32_t FindRoom(const Math::Vector3f& point) override { return point.x < 10.0f ? 1 : 2; }
    void SetModelRoom(IAnimatedModel*, ObjectId, int32_t room) override { journal.push_back("room " + std::to_string(room)); }
    float GetAppearanceHeight(ObjectId object) override
    {
        const auto found = heights.find(object);
        return found == heights.end() ? 0.0f : found->second;
    }
    bool GetPartyLeaderHeight(float& height) override
    {
        height = leaderHeight;
        return leaderHeight > 0.0f;
    }

    size_t Count(const std::string& line) const
    {
        size_t n = 0;
        for (const std::string& entry : journal)
            n += entry == line ? 1 : 0;
        return n;
    }
    bool Has(const std::string& line) const { return Count(line) != 0; }
};

// An action that records its runs (with the local time) and stops; a media action skips the
// steps that run without media.
struct RecordingAction final : YD::Cutscene::Actor::Action
{
    std::vector<std::string>* log;
    bool media;
    RecordingAction(YD::Cutscene::Actor* owner, float from, float to, std::vector<std::string>* log, bool media = false)
        : Action(GFF4StructView(), owner), log(log), media(media)
    {
        start = from;
        end = to;
    }
    void Run(float, float localTime) override { log->push_back("run " + std::to_string(start + localTime)); }
    void Stop() override { log->push_back("stop"); }
    bool IsMedia() const override { return media; }
};
}
