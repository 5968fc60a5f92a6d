#pragma once
// YdrinPrivate::CMusicThemeContent_FMOD: music themes over the sound kit. A theme is a group of an
// event project ("project/group/path"): the tracks "main", "combat", "death" and any other by
// name, a sub-group "stingers" of short transition events, and the "music_state" parameter that
// carries the intensity. One theme plays at a time; a track change waits for a musical sync point
// of the old track and plays a stinger over the seam, and the new track fades in by volume.
//
// Every wait of the machine ends after 12 s of updates: a looping stinger, a track that never
// ends or never loads cannot hold later theme and track changes.
//
// A project the director's registry holds (a bank of the same renderer) is used as it is and never
// released by the theme.
//
// Update thread only.

#include "FMOD/MusicTheme.h"

#include <vector>

namespace FMOD
{
class EventGroup;
class EventProject;
}

namespace YdrinPrivate
{
class CContentRenderer_FMOD;

class CMusicThemeContent_FMOD final : public CMusicThemeContent
{
public:
    enum State : int32_t
    {
        NoTheme = 0,
        ThemeLoaded = 1,
        EndingOldTheme = 2,
        PreparingSwitch = 3,
        AwaitingChannels = 4,
        AwaitingSync = 5,
        AwaitingAdvance = 6,
        AwaitingStinger = 7,
        Playing = 8,
        CountingDown = 9,
    };

    explicit CMusicThemeContent_FMOD(CContentRenderer_FMOD* renderer);
    // Stops every theme event and releases the theme's own project.
    ~CMusicThemeContent_FMOD() override;

    void DetachFromKit() override;

    bool SetTheme(const YDBase::YDString& name, int32_t delayFrames) override;
    bool SetTrack(const YDBase::YDString& name, bool returnToMain, bool cancelReturn) override;
    bool Update(float dt, bool quietSwitch) override;
    bool ReloadTheme() override;
    bool SetPaused(bool paused) override;
    bool SetVolume(float volume) override;
    bool SetIntensity(float value) override;
    bool IsReturnToMainArmed() override { return m_returnToMain; }
    bool StopTheme() override;
    bool IsPlaying(bool requireChannels) override;
    bool IsSilent() override;
    bool Dump(YDBase::YDString& text) override;
    bool GetTrackName(YDBase::YDString& name) override;

    int32_t GetState() const { return m_state; }
    const YDBase::YDString& GetCurrentTheme() const { return m_currentTheme; }
    const YDBase::YDString& GetPreviousTrackName() const { return m_previousName; }
    FMOD::Event* GetCurrentTrack() const { return m_current; }
    FMOD::Event* GetPreviousTrack() const { return m_previous; }
    FMOD::Event* GetCurrentStinger() const { return m_stinger; }
    FMOD::EventProject* GetProject() const { return m_project; }
    uint32_t GetSyncPosition() const { return m_syncPosition; }
    uint32_t GetStartPosition() const { return m_startPosition; }
    float GetFadeProgress() const { return m_fadeProgress; }

private:
    CContentRenderer_FMOD* Renderer() const;
    void StopAllThemeEvents();
    void DropThemeEvents();
    void ReleaseOwnProject();
    bool LoadPendingTheme();
    void SwitchToPendingTrack();
    void ApplyLevels();
    void ApplyIntensity();
    // Adds dt to the state's timer; true once the wait has lasted 12 s (the timer then restarts).
    bool WaitExpired(float dt);
    FMOD::Event* FetchTrack(const YDBase::YDString& name);

    void StepEndingOldTheme(float dt);
    void StepPreparingSwitch(float dt);
    void StepAwaitingChannels(float dt, bool quietSwitch);
    void StepAwaitingSync(float dt, bool quietSwitch);
    void StepAwaitingAdvance(float dt);
    void StepAwaitingStinger(float dt);
    void StepIdle();

    YDBase::YDString m_loadedFile;
    FMOD::EventProject* m_project = nullptr;
    // The project is the registry's: used, never released.
    bool m_projectBorrowed = false;
    FMOD::EventGroup* m_themeGroup = nullptr;
    FMOD::EventGroup* m_stingersGroup = nullptr;
    FMOD::Event* m_main = nullptr;
    FMOD::Event* m_combat = nullptr;
    FMOD::Event* m_death = nullptr;
    FMOD::Event* m_stinger = nullptr;
    FMOD::Event* m_fromMain = nullptr;
    FMOD::Event* m_toMain = nullptr;
    FMOD::Event* m_current = nullptr;
    FMOD::Event* m_previous = nullptr;
    YDBase::YDString m_projectName;
    YDBase::YDString m_groupPath;
    YDBase::YDString m_previousName;
    YDBase::YDString m_currentName;
    YDBase::YDString m_currentTheme;
    YDBase::YDString m_pendingTrack;
    YDBase::YDString m_pendingTheme;
    float m_duckVolume = 1.0f;
    float m_duckPitch = 0.0f;
    float m_volume = 1.0f;
    float m_basePitch = 0.0f;
    int32_t m_countdown = 0;
    float m_intensity = 0.0f;
    int32_t m_state = NoTheme;
    float m_timer = 0.0f;
    uint32_t m_syncPosition = 0;
    uint32_t m_highestPrevious = 0;
    float m_fadeProgress = 1.0f;
    int32_t m_fadeInTime = 0;
    int32_t m_combatFadeIn = 0;
    int32_t m_mainFadeIn = 0;
    uint32_t m_startPosition = 0;
    std::vector<uint32_t> m_syncPoints;
    bool m_returnToMain = false;
    bool m_requestedReturn = false;
};
}
