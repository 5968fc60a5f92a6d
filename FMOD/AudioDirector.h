#pragma once
// AudioDirector: the audio singleton as the application frame starts and stops it. Initialize
// creates the audio renderer and starts the sound kit through it (the failure switch naming
// "sound" makes the kit's creation fail, and the game goes on without sound); Update runs the
// renderer once per frame and Shutdown deletes every bank and then the renderer.
//
// The director keeps the registry of event projects by name, each bank counting its users, the
// list of projects that rules table 157 declares, and the sound-set variant pools of each bank.
// The calls of the interface map onto the registry so:
//
//   LoadEventProjects                 LoadDeclaredProjects (both walks over table 157)
//   LoadEventGroup(group)             AcquireProject(group, no precache)
//   UnloadEventGroup(group, force)    ReleaseProject(group, force)
//   GetEventGroupUsers(group)         the bank's count (0 when not registered)
//
// Project names come from data (rules rows of add-ins, conversation folders): one that is no
// safe file name component, or begins with a dot, is refused with one log line before any file
// is opened.
//
// The frame: the director keeps the active sound instances (started ones, not owned, except the
// auto-release ones it destroys once they have finished), the playback-limited groups by path,
// the emitters and the count of ambient voice lines heard in the last frame. Update runs the duck
// envelopes, every active instance (occlusion, times, levels; finished auto-release sounds go),
// then the playback limiter, the emitters' hand-over and the renderer. Instances and emitters may
// go while the director walks its lists (a handler destroying one, or the walk itself): a walk
// leaves empty slots behind and the lists are swept after it. The interface's sound objects map
// so:
//
//   CreateEmitter                     a SoundEmitter of this director
//   CreateInstance(emitter)           a SoundInstance attached to the emitter
//   CreateSoundInstance               a free-standing SoundInstance (sound objects, cutscenes)
//   ReleaseWhenDone(instance)         SetAutoRelease (no project), then the director owns it
//   SetCategoryPaused                 PauseCategory (whose answer the interface drops)
//   GetState                          the game mode of the last Update (HeldState: loading)
//
// Start-up, sounds, the listener and the rules tables map so:
//
//   Initialize(stereo, window)        Init(false, stereo, window)
//   ApplyListener                     ApplyListenerPosition
//   SetListenerPosition(p, focus)     SetListenerPosition(p, focus as the previous point): smoothed
//   GetListenerPosition(out)          the renderer's listener; false while none was placed
//   SetReverbPreset(name, fade, p)    SetReverbZone(name, p, fade): the parameter comes second
//   PlaySound(name)                   PlaySound(name, no position, no project, no options)
//   PlaySound(name, at, flags, owner) PlaySound(name, at, bit 0 of flags: acquire the project);
//                                     audio does not read the owner
//   PlayOnEmitter(emitter, name, n)   PlaySoundOnEmitter with n as the PlaySoundOptions flags
//   PlayImpactSound(type, material, at)  PlayTableSound(type, material, at)
//   GetStealthLevel                   the settings' StealthVolumeDb
//   GetEventSounds(type, p, text)     CollectSoundNames with the request EventSoundRequest
//                                     makes of the creature's description p (below)
//   ConnectMoviePlayer                GetOutputHandle to the movie player's sound output
//
// An animation event's sound description (Ydrin::SoundParameters, as the creature builds it) asks
// for these names (tables by number; a label row is a row of table 153, whose trimmed, lower-cased
// label hashes to the column of the table named):
//
//   kind 1, body     (sound-type hash a, sound index b, surface c)   148 at (b, a), 147 at (b, label c)
//   kind 2, surface  (surface a, text hash b)                       151 at (a, b)
//   kind 3, switch   (switch hash a, weapon sound row b)            146 at (b, a)
//   kind 4, impact   (label row a, table b, row c)                  b at (c, label a)
//   kind 5, step     (sound index a, surface b, scuff c)            150 at (a, label b), or with a
//                                                                   scuff 149 at (a, 0xB4498545)
//
// Any other kind names nothing.
//
// The music and the volumes map onto the music controller (FMOD/MusicController.h) so:
//
//   SetVolumeSettings(settings)       ApplyVolumeOptions(settings)
//   SetMusicSystemDisabled(off)       MusicController::Enable(off)
//   SetMusicIntensity(value, delay)   SetMusicIntensityDelayed(delay, value): the orders differ
//   SetMusicState(state, delay)       SetMusicIntensityDelayed(delay, state): likewise
//   NoteCutsceneSkipped               MusicController::ReturnToMainNow
//   ReturnMusicToMain                 MusicController::ReturnToMainNow
//   SetMusicTheme(name, temporary)    MusicController::SetTheme
//   PlayCreditsMusic, PlayMenuMusic   MusicController's own
//   SetCreditsChoice, SetEndOfGame    MusicController's marks
//
// The controller is made and enabled by Init, installed as the areas' Areas::IMusicController
// there and removed and deleted by Shutdown. The pause ducking ("OnGamePause") is the game
// client's, not the director's.

#include "FMOD/ContentRenderer.h"
#include "base/app/services/ISoundObjects.h"
#include "base/app/services/ISystems.h"

#include <map>
#include <memory>
#include <vector>

class SoundEmitter;
class SoundInstance;
namespace YDBase
{
class WStringList;
}
class SoundOcclusionCalculator;
class MusicController;
namespace Areas
{
class IMusicController;
}

namespace YdrinPrivate
{
class CContentBank;
class CContentRenderer;
struct SoundPropertyValue;
}

class AudioDirector final : public Ydrin::IAudioDirector
{
public:
    bool Initialize(bool stereo, Win32::WindowObject* window) override { return Init(false, stereo, window); }
    void LoadEventProjects() override { LoadDeclaredProjects(); }
    void SetMusicSystemDisabled(bool disabled) override;
    void SetOcclusionEnabled(bool enabled) override { m_occlusion = enabled; }
    void ConnectMoviePlayer() override;
    void SetVolumeSettings(const Ydrin::AudioVolumeSettings& settings) override { ApplyVolumeOptions(settings); }
    // The options last applied (volumes 10, nothing muted before the first and after Shutdown).
    const Ydrin::AudioVolumeSettings& GetVolumeSettings() const { return m_volumes; }
    void SetMusicIntensity(float intensity, float transition) override
    {
        SetMusicIntensityDelayed(transition, intensity);
    }
    void SetMusicState(int32_t state, float delaySeconds) override
    {
        SetMusicIntensityDelayed(delaySeconds, float(state));
    }
    void NoteCutsceneSkipped() override { ReturnMusicToMain(); }
    void ReturnMusicToMain() override;
    bool SetMusicTheme(const YDBase::YDString& name, bool temporary) override;
    void PlayCreditsMusic() override;
    void PlayMenuMusic() override;
    void SetCreditsChoice(bool choice) override;
    void SetEndOfGame(bool endOfGame) override;
    bool Shutdown() override;
    void Update(int32_t gameMode, float frameSeconds) override;

    void PlaySound(const YDBase::YDString& path) override { PlaySound(path, nullptr, false, nullptr); }
    void PlaySound(const YDBase::YDString& path, const Math::Vector3f& position, uint32_t flags, ObjectId) override
    {
        PlaySound(path, &position, (flags & 1u) != 0, nullptr);
    }
    void PlayOnEmitter(Ydrin::ISoundEmitter& emitter, const YDBase::YDString& path, int32_t flags) override;
    void PlayImpactSound(int32_t impactType, int32_t material, const Math::Vector3f& position) override
    {
        PlayTableSound(impactType, material, position);
    }
    float GetStealthLevel() const override { return m_settings.StealthVolumeDb; }
    void SetReverbPreset(const YDBase::YDString& name, float fadeSeconds, float parameter) override
    {
        SetReverbZone(name, int32_t(parameter), fadeSeconds);
    }
    void SetListenerPosition(const Math::Vector3f& position, const Math::Vector3f* focus) override
    {
        SetListenerPositionSmoothed(position, focus);
    }
    void SetListenerOrientation(const Math::Quaternion& rotation) override;
    bool GetListenerPosition(Math::Vector3f& out) const override;
    void ApplyListener() override { ApplyListenerPosition(); }

    // --- start-up ---
    // The settings from rules tables 273 (floats) and 274 (integers), rows by index, column
    // "value"; a missing cell keeps what stands.
    static void ReadSettings(AudioInitSettings& settings);
    // True at once when initialised. A failed renderer start drops the renderer and keeps this
    // object: every later request answers quietly.
    bool Init(bool initFlag, bool forceStereo, Win32::WindowObject* window);
    bool IsInitialised() const { return m_initialised; }

    // --- sounds ---
    // A fire-and-forget sound, destroyed by the frame once it has finished; a sound that does not
    // start is destroyed at once. Option values that are no finite number are ignored.
    bool PlaySound(const YDBase::YDString& path, const Math::Vector3f* position, bool acquireProject,
                   const Ydrin::PlaySoundOptions* options);
    bool PlaySoundOnEmitter(const YDBase::YDString& path, SoundEmitter& emitter,
                            const Ydrin::PlaySoundOptions* options);
    // Whether the path can be played: its own event, or a voice-over line of its folder. Plays
    // and stops nothing.
    bool HasVoiceOverLine(const YDBase::YDString& path);

    // --- reverb ---
    bool SetReverbZone(const YDBase::YDString& presetName, int32_t reserved, float fade);
    void SetAreaReverbs(const std::vector<YDBase::YDString>& presets);
    const YDBase::YDString& GetReverbZone() const { return m_reverbZone; }

    // --- the listener ---
    // With a previous point the listener moves from it towards the position by ListenerSmoothing.
    // False when the point is unchanged.
    bool SetListenerPositionSmoothed(const Math::Vector3f& position, const Math::Vector3f* previous);
    // Passes the listener to the renderer when it moved; false when it did not.
    bool ApplyListenerPosition();
    const Math::Vector4f& GetStoredListener() const { return m_listener; }

    // --- sound names in rules tables ---
    bool GetTableString(int32_t table, int32_t row, uint32_t columnHash, YDBase::YDString& out) const;
    // The hash of the row's label, trimmed and lower-cased ("unknown" for an empty or missing one).
    uint32_t GetLabelHash(int32_t table, int32_t row) const;
    struct SoundNameRequest
    {
        int32_t kind = 0;
        int32_t table = 0;
        int32_t row = 0;
        uint32_t column = 0;
        int32_t labelRow = 0;
        uint8_t flags = 0;
    };
    bool CollectSoundNames(YDBase::WStringList& list, const SoundNameRequest& request) const;
    // The request an animation event's sound description makes (the table above); false for a
    // kind that names nothing.
    bool EventSoundRequest(const Ydrin::SoundParameters& parameters, SoundNameRequest& out) const;
    void GetEventSounds(int32_t eventType, const Ydrin::SoundParameters& parameters, const YDBase::YDString& eventText,
                        std::vector<YDBase::YDString>& out) override;
    // The impact sound of a row on a surface: table 156's surface label picks table 154's column.
    bool PlayTableSound(int32_t row, int32_t surfaceRow, const Math::Vector3f& position);

    // --- engine figures (false, zero or -1 without a renderer) ---
    bool GetCPUUsage(float* dsp, float* stream, float* update, float* total) const;
    void GetMemoryStats(int32_t* current, int32_t* maximum) const;
    bool GetSpeakerModeName(YDBase::YDString& name) const override;
    void* GetOutputHandle() const;

    std::unique_ptr<Ydrin::ISoundEmitter> CreateEmitter() override;
    std::unique_ptr<Ydrin::ISoundInstance> CreateInstance(Ydrin::ISoundEmitter& emitter) override;
    std::unique_ptr<Ydrin::ISoundInstance> CreateSoundInstance() override;
    void ReleaseWhenDone(std::unique_ptr<Ydrin::ISoundInstance> instance) override;
    int32_t GetState() const override { return m_gameMode; }
    bool StopEventFromAudioThread(const YDBase::YDString& path) override;
    void StopSoundsByName(const YDBase::YDString& path) override;
    void SetCategoryPaused(const YDBase::YDString& category, bool paused) override { PauseCategory(category, paused); }

    // --- the frame's lists ---
    // "ambient", "vfxamb_combat" and the "VO..." categories pause their active instances too;
    // the renderer's answer. False without a renderer.
    bool PauseCategory(const YDBase::YDString& category, bool paused);
    void StopAllEmitterSounds();
    // Out of the active list and every emitter.
    void UnregisterInstance(SoundInstance* instance);
    void AddActive(SoundInstance* instance);
    bool IsActive(const SoundInstance* instance) const;
    void AddEmitter(SoundEmitter* emitter);
    void RemoveEmitter(SoundEmitter* emitter);
    void AddLimited(const YDBase::YDString& path, SoundInstance* instance);
    // Removes the group when it becomes empty.
    void RemoveLimited(const YDBase::YDString& path, SoundInstance* instance);
    // The limited instances of the path (empty slots included while a walk runs); null for none.
    const std::vector<SoundInstance*>* FindLimitedGroup(const YDBase::YDString& path) const;
    size_t GetActiveCount() const;
    size_t GetEmitterCount() const;
    int32_t GetAmbientVoiceCount() const { return m_ambientVoices; }
    int32_t GetPreviousGameMode() const { return m_previousGameMode; }
    const AudioInitSettings& GetSettings() const { return m_settings; }
    AudioInitSettings& Settings() { return m_settings; }
    bool IsOcclusionEnabled() const { return m_occlusion; }

    // The sounds counted per category, with the ducking sound each count drives. Only categories
    // entered here are counted; a sound of any other category counts nothing.
    void AddCountedCategory(const YDBase::YDString& category, SoundInstance* duckingSound);
    // -1 for a category not counted.
    int32_t GetCategoryCount(const YDBase::YDString& category) const;
    bool RaiseCategoryCount(const YDBase::YDString& category);
    // Never below 0.
    bool LowerCategoryCount(const YDBase::YDString& category);

    // --- music and volumes ---
    // Null before Init and after Shutdown.
    MusicController* GetMusicController() const { return m_music.get(); }
    // The controller's answer (always false, see MusicController); false without a controller.
    bool SetMusicIntensityDelayed(float delaySeconds, float value);
    // Levels of a volume option from 0 to 10 in 3 dB steps, 10 and above 0 dB, 0 (and anything
    // that is no number) -60 dB; a muted group is at -60 dB. Only the groups that changed since
    // the last call are applied; without a renderer nothing is, nor taken as applied.
    void ApplyVolumeOptions(const Ydrin::AudioVolumeSettings& options);
    static float VolumeOptionDb(float volume, bool muted);
    static float VolumeOptionGain(float volume, bool muted);
    // One ducking sound per category that an "audio_categories" event ".../CategoryDucking/<name>"
    // names; the category counts its playing sounds from then on. Categories the renderer does not
    // know are skipped.
    void SetupCategoryDucking();

    // The frame's steps, also run alone by tests.
    // The mode's ducking events as the game mode changes, the music ducking events as the track
    // changes, the category ducking sounds by their counts; then the categories' duck levels are
    // reset and every active instance advances its envelopes and asks for its categories' levels.
    void UpdateModeDucking(float dt);
    void RunPlaybackLimiter();
    // The limiter on the group of one path alone.
    void RunPlaybackLimiter(const YDBase::YDString& path);
    void PassOnEmitterChanges();
    // The instance's occlusion targets from the world between it and the listener.
    void ComputeOcclusion(SoundInstance& instance, bool distanceTest);
    SoundOcclusionCalculator& GetOcclusionCalculator() { return *m_occlusionCalculator; }

    bool LoadEventGroup(const YDBase::YDString& group) override;
    bool UnloadEventGroup(const YDBase::YDString& group, bool force) override;
    int32_t GetEventGroupUsers(const YDBase::YDString& group) const;

    // --- the registry of event projects ---
    // Raises the count of a registered project, else loads and registers it (precaching its
    // samples when asked: the answer is then the precache's, and the project stays registered
    // either way). "music" belongs to the music system unless the renderer started with its
    // Init flag.
    bool AcquireProject(const YDBase::YDString& name, bool precache);
    // Lowers the count; the last user (or `force`) deletes the bank and releases its project.
    bool ReleaseProject(const YDBase::YDString& name, bool force);
    // Follows rules table 157: declared projects no row names any more are released, rows not
    // declared yet are acquired. 0 when the rules or the table are missing (nothing changes).
    int32_t LoadDeclaredProjects();
    struct DeclaredProject
    {
        YDBase::YDString name;
        YDBase::YDString fileName;
    };
    const std::vector<DeclaredProject>& GetDeclaredProjects() const { return m_declared; }
    // The bank of a registered project; null otherwise.
    YdrinPrivate::CContentBank* FindProject(const YDBase::YDString& name) const;
    // A user property of a group of a registered project.
    bool GetProjectGroupProperty(const YDBase::YDString& project, const YDBase::YDString& group,
                                 const YDBase::YDString& property, YdrinPrivate::SoundPropertyValue& out) const;

    // --- sound-set variant pools, per project and entry key ---
    // Draws a variant not played yet (YDBase::CrtRandom modulo the pool size); -1 for an unknown
    // project or key, and for an empty pool, which goes.
    int32_t NextVariant(const YDBase::YDString& project, int32_t entryKey);
    // A new pool of the variants, without the one the key played last (unless it is all there
    // is); false for an unknown project or a pool that exists.
    bool RefillVariants(const YDBase::YDString& project, int32_t entryKey, const std::vector<int32_t>& variants);

    // Whether the renderer's Init succeeded.
    bool IsStarted() const { return m_started; }
    // The renderer while the director runs; null before Initialize and after Shutdown.
    YdrinPrivate::CContentRenderer* GetRenderer() const { return m_renderer.get(); }

    AudioDirector();
    ~AudioDirector() override;

    static AudioDirector& Get();

private:
    struct CountedCategory
    {
        SoundInstance* duckingSound = nullptr;
        int32_t count = 0;
    };
    // Empty slots left by a walk go.
    void SweepLists();
    void LimitGroup(std::vector<SoundInstance*>& group);
    // Destroys the auto-release instances (the director's own) and forgets the rest.
    void DropInstances();
    void DropCategoryDucking();
    void UpdateMusicDucking();

    // A sound just made: started, or released and destroyed.
    bool StartOwnSound(std::unique_ptr<SoundInstance> instance, const Ydrin::PlaySoundOptions* options,
                       SoundEmitter* emitter);

    Math::Vector4f m_listener;
    bool m_listenerPlaced = false;
    std::unique_ptr<YdrinPrivate::CContentRenderer> m_renderer;
    AudioInitSettings m_settings;
    bool m_initialised = false;
    bool m_initFlag = false;
    YDBase::YDString m_reverbZone;
    int32_t m_ambientVoices = 0;
    int32_t m_gameMode = -1;
    int32_t m_previousGameMode = -1;
    std::vector<SoundInstance*> m_active;
    std::map<YDBase::YDString, std::vector<SoundInstance*>> m_limited;
    std::vector<SoundEmitter*> m_emitters;
    std::map<YDBase::YDString, CountedCategory> m_countedCategories;
    std::unique_ptr<SoundOcclusionCalculator> m_occlusionCalculator;
    // The limiter's sorted copy of a group, kept from frame to frame.
    std::vector<SoundInstance*> m_limiterScratch;
    // Walks running over the lists; removals then leave empty slots.
    int32_t m_walking = 0;
    bool m_swept = true;
    bool m_started = false;
    bool m_stereo = false;
    bool m_musicDisabled = false;
    bool m_occlusion = true;
    Ydrin::AudioVolumeSettings m_volumes{false, false, false, 10.0f, 10.0f, 10.0f};
    std::unique_ptr<MusicController> m_music;
    Areas::IMusicController* m_previousMusic = nullptr;
    // The category ducking sounds SetupCategoryDucking made; the director's own.
    std::vector<std::unique_ptr<SoundInstance>> m_duckingSounds;
    std::map<YDBase::YDString, std::unique_ptr<YdrinPrivate::CContentBank>> m_banks;
    std::vector<DeclaredProject> m_declared;
};
