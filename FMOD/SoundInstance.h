#pragma once
// SoundInstance: one sound of the game. It binds an event path to a sound event content object,
// finds voice-over lines that have no event of their own in the "all_lines_list" of their folder's
// voice category events, reads the cue markers that sound designers write into parameter names
// ("#duck:", "#pause:", "#music:"), runs its duck envelopes, smooths its occlusion, and is tracked
// by its audio director in the list of active sounds (and, for events marked "UseMaxPlaybacksFix",
// in the playback-limited group of its path).
//
// The names the game's objects use (Ydrin::ISoundInstance) map onto the instance's own
// operations so:
//
//   Bind(path)                Init(path, no project, no precache, blocking)
//   Start()                   Start(not paused, no cutscene rules)
//   Stop()                    Stop(not immediately)
//   SetLevel(dB)              SetVolumeDb
//   Set3D(positioned)         a flat instance is put at the listener when its emitter hands over
//   GetEventName              the path given to the last Init
//   GetPlayingResource        GetEventPath while the event plays, else empty
//   IsPlaying                 playing with active channels
//   Release                   Release (once; the destructor runs it when nobody did)
//   the free-standing part:
//   Init(path, n, positional, flags)   Init(path, acquire the project when n > 0, no precache,
//                             non-blocking when flags != 0), then Set3D(positional)
//   GetProperties/SetProperties(0)     the property cache as SoundEventProperties (block 1, the
//                             panned layer, is not kept: false and nothing)
//   SetName                   SetReverbZone
//   SetPosition               the content's 3D position
//   SetOrientation            SetOrientationFromRotation (x, y, z, w)
//   SetOcclusion              the occludable mark
//   GetMaxDistance            the event's maximum distance
//   GetParameterAt/SetParameterAt      the content's parameter by index
//
// The director counts the sounds of the categories it tracks: an instance raises its category's
// count once when it starts and lowers it once when it stops or is released, so restarts and
// repeated stops cannot make the count drift.
//
// Update thread only.

#include "base/app/services/ISoundObjects.h"
#include "base/math/Quaternion.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioDirector;
class SoundEmitter;

namespace YdrinPrivate
{
class CContent;
struct SoundProperties;
}

// One duck of a category while a sound plays: attack down to the gain, hold while the sound plays
// (and its hold time after), release back up. A time of 0 passes to the next state at once.
struct DuckEnvelope
{
    static constexpr int32_t Idle = 0;
    static constexpr int32_t Attack = 1;
    static constexpr int32_t Hold = 2;
    static constexpr int32_t Release = 3;
    static constexpr int32_t Finished = 4;

    YDBase::YDString category;
    float gain = 1.0f;
    float pitch = 0.0f;
    float attack = 0.0f;
    float hold = 0.0f;
    float release = 0.0f;
    float elapsed = 0.0f;
    float volume = 1.0f;
    float currentPitch = 0.0f;
    int32_t state = Idle;
    bool released = false;

    void Trigger();
    void ReleaseDuck() { released = true; }
    void Advance(float dt);
    // Attacking, holding or releasing.
    bool IsActive() const { return state >= Attack && state <= Release; }
};

// The gain of a level in dB: 0 at 0.001 or below, never above 1.
float SoundLevelToGain(float decibels);

class SoundInstance final : public Ydrin::ISoundInstance
{
public:
    // Made for the director (null: AudioDirector::Get()), with a content object from its renderer.
    explicit SoundInstance(AudioDirector* director = nullptr);
    // Made attached to the emitter (and to the emitter's director).
    explicit SoundInstance(SoundEmitter& emitter);
    ~SoundInstance() override;
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    bool Init(const YDBase::YDString& path, bool acquireProject, bool precacheProject, bool nonBlocking);
    bool Start(bool paused, bool applyCutsceneRules);
    // Whether the path names an event, or a voice-over line of its folder's voice events; plays and
    // stops nothing.
    bool HasLine(const YDBase::YDString& path);
    bool Stop(bool immediate);
    // Runs once; the destructor runs it when nobody did.
    void Release() override;
    bool IsReleased() const { return m_released; }
    void SetAutoRelease(bool acquireProject);
    void SetReverbZone(const YDBase::YDString& name);
    void SetVolumeDb(float decibels);
    bool GetEventPath(YDBase::YDString& path) const;
    void GetPosition(Math::Vector3f& out) const;
    void SetOrientationFromRotation(const Math::Quaternion& rotation);
    bool GetProperties(YdrinPrivate::SoundProperties& out, bool authored) const;
    bool SetProperties(const YdrinPrivate::SoundProperties& properties);
    bool ApplyDistanceScale();

    // --- forwarding (false, -1 or nothing without content) ---
    bool IsPlaying(bool requireActiveChannels) const;
    bool IsValid() const;
    bool ReleaseEvent();
    bool GetLength(uint64_t& ms, bool startIfNeeded);
    bool GetAudibility(float& audibility) const;
    bool ApplyLevels();
    bool SetParameter(const YDBase::YDString& name, float value, bool immediate);
    int32_t GetParameterIndex(const YDBase::YDString& name) const;
    bool GetCategoryName(YDBase::YDString& name) const;
    // The category the last Init found (empty before, and for an event of the master category).
    const YDBase::YDString& GetCategory() const { return m_category; }
    bool GetGroupName(YDBase::YDString& name) const;
    bool Set3DPosition(const Math::Vector3f& position);
    bool Set3DOrientation(const Math::Vector3f& forward);
    bool Set3DVelocity(const Math::Vector3f& velocity);
    bool SetPitchOffset(float offset);
    bool Pause();
    bool Resume();
    YdrinPrivate::CContent* GetContent() const { return m_content.get(); }

    // --- the director's frame ---
    // Moves the current occlusion toward its targets (dt <= 0: at once).
    void SmoothOcclusion(float dt);
    void SetOcclusionTargets(float direct, float reverb);
    void AdvanceDucks(float dt);
    // Releases the envelopes and resumes (and forgets) the paused categories.
    void StopCues();
    bool HasUnfinishedDuck() const;

    float GetElapsed() const { return m_elapsed; }
    void SetElapsed(float seconds) { m_elapsed = seconds; }
    float GetChannelTime() const { return m_channelTime; }
    void SetChannelTime(float seconds) { m_channelTime = seconds; }
    uint64_t GetLengthMsValue() const { return m_lengthMs; }
    float GetMaxDistanceValue() const { return m_maxDistance; }
    int32_t GetMaxPlaybacks() const { return m_maxPlaybacks; }
    bool Is3D() const { return m_is3D != 0; }
    bool IsHeadRelative() const { return m_headRelative != 0; }
    int32_t GetTimeParameterIndex() const { return m_timeParameter; }
    float GetDistanceScale() const { return m_distanceScale; }
    void SetDistanceScale(float scale) { m_distanceScale = scale; }
    bool IsOccludable() const { return m_occludable; }
    bool IsAutoRelease() const { return m_autoRelease; }
    bool IsPlaybackLimited() const { return m_playbackLimited; }
    bool IsHeld() const { return m_held; }
    void SetHeld(bool held) { m_held = held; }
    bool IsOcclusionPending() const { return m_occlusionPending; }
    void SetOcclusionPending(bool pending) { m_occlusionPending = pending; }
    float GetListenerDistance() const { return m_listenerDistance; }
    void SetListenerDistance(float distance) { m_listenerDistance = distance; }
    void GetOcclusion(float& direct, float& reverb) const
    {
        direct = m_currentDirect;
        reverb = m_currentReverb;
    }
    void GetOcclusionTargets(float& direct, float& reverb) const
    {
        direct = m_targetDirect;
        reverb = m_targetReverb;
    }
    const std::vector<DuckEnvelope>& GetDucks() const { return m_ducks; }
    const std::vector<YDBase::YDString>& GetPausedCategories() const { return m_pausedCategories; }
    const YDBase::YDString& GetMusicTrack() const { return m_musicTrack; }
    int32_t GetMusicTemporary() const { return m_musicTemporary; }
    float GetMusicDelay() const { return m_musicDelay; }
    const YDBase::YDString& GetProjectName() const { return m_projectName; }
    const YDBase::YDString& GetReverbZone() const { return m_reverbZone; }
    bool IsPositioned() const { return m_positioned; }
    bool IsCounted() const { return m_counted; }
    AudioDirector& GetDirector() const { return *m_director; }

    // --- Ydrin::ISoundInstance ---
    void Set3D(bool positioned) override { m_positioned = positioned; }
    void SetLevel(float level) override { SetVolumeDb(level); }
    void Stop() override { Stop(false); }
    YDBase::YDString GetEventName() const override { return m_eventName; }
    bool Bind(const YDBase::YDString& eventName) override { return Init(eventName, false, false, false); }
    void SetParameter(const YDBase::YDString& name, float value) override { SetParameter(name, value, false); }
    bool Start() override { return Start(false, false); }
    YDBase::YDString GetPlayingResource() const override;
    bool Init(const YDBase::YDString& eventName, int32_t instances, bool positional, int32_t flags) override;
    bool GetProperties(int32_t block, Ydrin::SoundEventProperties& out) const override;
    void SetProperties(int32_t block, const Ydrin::SoundEventProperties& properties) override;
    void SetName(const YDBase::YDString& zone) override { SetReverbZone(zone); }
    void SetPosition(const Math::Vector3f& position) override { Set3DPosition(position); }
    void SetOrientation(const Math::Vector4f& orientation) override;
    void SetOcclusion(bool occludable) override { m_occludable = occludable; }
    float GetMaxDistance() const override { return m_maxDistance; }
    bool IsPlaying() const override { return IsPlaying(true); }
    bool GetParameterAt(int32_t index, Ydrin::SoundEventParameter& out) const override;
    void SetParameterAt(int32_t index, const Ydrin::SoundEventParameter& parameter) override;
    int32_t GetLengthMs() const override;
    bool GetPlayPosition(int64_t& milliseconds) const override;
    bool HasActiveChannels() const override { return IsPlaying(true); }

private:
    void ReadCueMarkers();
    // Without `claimLine` only the token test runs: nothing is stopped and no entry is chosen.
    bool SetupVoiceOverFallback(const YDBase::YDString& path, bool nonBlocking, bool claimLine);
    void RaiseCategoryCount();
    void LowerCategoryCount();
    void LeaveLimitedGroup();

    AudioDirector* m_director;
    uint64_t m_lengthMs = 0;
    float m_elapsed = -1.0f;
    float m_channelTime = -1.0f;
    float m_maxDistance = -1.0f;
    int32_t m_maxPlaybacks = 0;
    int32_t m_is3D = 0;
    int32_t m_headRelative = 0;
    int32_t m_timeParameter = -1;
    float m_targetDirect = 0.0f;
    float m_targetReverb = 0.0f;
    float m_currentDirect = 0.0f;
    float m_currentReverb = 0.0f;
    float m_distanceScale = 1.0f;
    YDBase::YDString m_projectName;
    YDBase::YDString m_reverbZone;
    std::unique_ptr<YdrinPrivate::CContent> m_content;
    std::unique_ptr<YdrinPrivate::SoundProperties> m_cache;
    std::vector<DuckEnvelope> m_ducks;
    std::vector<YDBase::YDString> m_pausedCategories;
    YDBase::YDString m_musicTrack;
    int32_t m_musicTemporary = 0;
    float m_musicDelay = 0.0f;
    bool m_projectAcquired = false;
    bool m_occludable = true;
    bool m_autoRelease = false;
    bool m_playbackLimited = false;
    bool m_held = true;
    bool m_occlusionPending = true;
    float m_listenerDistance = -1.0f;

    YDBase::YDString m_eventName;
    YDBase::YDString m_category;
    // The path of the limited group the instance sits in (empty: none).
    YDBase::YDString m_limitedPath;
    // The category whose count this instance raised (empty: none raised).
    YDBase::YDString m_countedCategory;
    bool m_counted = false;
    bool m_positioned = true;
    bool m_released = false;
};

// A reverb zone with the sounds heard in it; creatures keep their sounds in such lists.
struct SoundList
{
    YDBase::YDString reverbZone;
    std::vector<SoundInstance*> instances;

    void SetReverbZone(const YDBase::YDString& name);
};
