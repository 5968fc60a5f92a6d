#pragma once
// MusicController: the game's policy over its one music theme. It picks the track for the game
// mode (combat, death, character generation, the rest "main"), takes the music cues of sounds,
// the intensity that scripts, areas and music zones ask for, temporary themes that give way to
// the saved one once they fall silent, and the menu and credits music. The director owns it,
// updates it after its sound instances and installs it as the areas' Areas::IMusicController:
//
//   PlayTheme(theme, flag)      SetTheme(theme, flag)
//   SetLevels(first, second)    SetIntensityDelayed(first, second): the delay comes first
//   SkipToMainCue               ReturnToMainNow
//
// The theme object is made by the renderer on the first SetTheme. A refused theme (controller not
// enabled, music system off, empty name) stops what plays and forgets the current name, so that
// the same theme asked for again starts anew.
//
// Update thread only.

#include "world/areas/AreaMusic.h"

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

class AudioDirector;

namespace YdrinPrivate
{
class CMusicThemeContent;
}

// The theme as the controller calls it: every call goes to the theme, and without one does
// nothing and answers false.
class MusicThemeHolder
{
public:
    MusicThemeHolder();
    ~MusicThemeHolder();
    MusicThemeHolder(const MusicThemeHolder&) = delete;
    MusicThemeHolder& operator=(const MusicThemeHolder&) = delete;

    bool IsEmpty() const { return !m_theme; }
    void Reset(YdrinPrivate::CMusicThemeContent* theme);
    YdrinPrivate::CMusicThemeContent* Get() const { return m_theme.get(); }

    bool SetTheme(const YDBase::YDString& name, int32_t delayFrames);
    bool SetTrack(const YDBase::YDString& name, bool returnToMain, bool cancelReturn);
    bool Update(float dt, bool quietSwitch);
    bool ReloadTheme();
    bool SetVolume(float volume);
    bool SetIntensity(float value);
    bool IsReturnToMainArmed();
    bool StopTheme();
    bool IsPlaying(bool requireChannels);
    bool IsSilent();
    bool GetTrackName(YDBase::YDString& name);

private:
    std::unique_ptr<YdrinPrivate::CMusicThemeContent> m_theme;
};

class MusicController final : public Areas::IMusicController
{
public:
    // A theme change lets the old theme play on for this many updates.
    static constexpr int32_t kThemeDelayFrames = 5;
    // Entering combat from a conversation, a cutscene or the interface waits this long.
    static constexpr float kCombatDelaySeconds = 6.0f;

    explicit MusicController(AudioDirector& director);
    ~MusicController() override;
    MusicController(const MusicController&) = delete;
    MusicController& operator=(const MusicController&) = delete;

    void Enable(bool musicSystemDisabled);
    bool SetTheme(const YDBase::YDString& theme, bool temporary);
    // False without a theme. With a delay of 0 or less the track is asked for at once.
    bool QueueCue(const YDBase::YDString& track, bool temporary, float delaySeconds);
    // Always false, also when the intensity was taken: scripts read the answer as it always was.
    // A delay or value that is no finite number is ignored.
    bool SetIntensityDelayed(float delaySeconds, float value);
    void ReturnToMainNow();
    void PlayCreditsMusic();
    void PlayMenuMusic();
    void SetVolume(float volume);
    void SetOptionGain(float gain) { m_optionGain = gain; }
    void Update(float dt);

    void SetEndOfGame(bool endOfGame) { m_afterEndOfGame = endOfGame; }
    void SetCreditsChoice(bool choice) { m_creditsChoice = choice; }

    // Areas::IMusicController
    bool PlayTheme(const YDBase::YDString& theme, bool flag) override { return SetTheme(theme, flag); }
    void SetLevels(float first, float second) override { SetIntensityDelayed(first, second); }
    void SkipToMainCue() override { ReturnToMainNow(); }

    // What the director's music ducking compares from frame to frame.
    const YDBase::YDString& GetLastTrack() const { return m_lastTrack; }
    bool GetLastPlaying() const { return m_lastPlaying; }
    void SetLastTrackState(const YDBase::YDString& track, bool playing)
    {
        m_lastTrack = track;
        m_lastPlaying = playing;
    }

    MusicThemeHolder& Theme() { return m_theme; }
    const YDBase::YDString& GetCurrentTheme() const { return m_currentTheme; }
    const YDBase::YDString& GetSavedTheme() const { return m_savedTheme; }
    int32_t GetMode() const { return m_mode; }
    const YDBase::YDString& GetPendingTrack() const { return m_pendingTrack; }
    float GetPendingDelay() const { return m_pendingDelay; }
    float GetIntensityDelay() const { return m_intensityDelay; }
    float GetIntensityValue() const { return m_intensityValue; }
    float GetOptionGain() const { return m_optionGain; }
    float GetVolume() const { return m_volume; }
    bool IsEnabled() const { return m_enabled; }
    bool IsMusicSystemDisabled() const { return m_musicSystemDisabled; }
    bool IsTemporaryActive() const { return m_temporaryActive; }
    bool IsAfterEndOfGame() const { return m_afterEndOfGame; }
    bool GetCreditsChoice() const { return m_creditsChoice; }

private:
    void RequestTrack(const char16_t* track) { m_theme.SetTrack(YDBase::YDString(track), false, false); }
    void ChooseTrackForMode(int32_t previous, int32_t mode);

    AudioDirector& m_director;
    YDBase::YDString m_lastTrack;
    bool m_lastPlaying = false;
    YDBase::YDString m_currentTheme;
    YDBase::YDString m_savedTheme;
    int32_t m_mode = -1;
    MusicThemeHolder m_theme;
    YDBase::YDString m_pendingTrack;
    bool m_pendingTemporary = false;
    float m_pendingDelay = -1.0f;
    float m_volume = 1.0f;
    float m_optionGain = 1.0f;
    float m_intensityDelay = -1.0f;
    float m_intensityValue = 0.0f;
    bool m_enabled = false;
    bool m_musicSystemDisabled = false;
    bool m_temporaryActive = false;
    bool m_afterEndOfGame = false;
    bool m_creditsChoice = true;
};
