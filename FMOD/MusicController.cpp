/*
 * Turns the game mode and outside requests into calls on one music theme, reached through a holder
 * that copes with there being none. Update compares the director's state with m_mode: a change
 * drops the waiting cue and picks a track, while an unchanged mode counts that cue down. SetTheme
 * puts m_mode back to -1, so the next Update picks a track for the new theme. The theme itself is
 * updated last, so whatever was asked for earlier in the same update reaches it at once.
 */
#include "FMOD/MusicController.h"

#include "FMOD/AudioDirector.h"
#include "FMOD/MusicTheme.h"

#include <cmath>

namespace
{
// The game modes the music follows.
constexpr int32_t kMusicExplore = 0;
constexpr int32_t kMusicCombat = 1;
constexpr int32_t kMusicDead = 2;
constexpr int32_t kMusicGui = 3;
constexpr int32_t kMusicDialog = 4;
constexpr int32_t kMusicCutscene = 5;
constexpr int32_t kMusicPregame = 8;
constexpr int32_t kMusicLoading = 9;
constexpr int32_t kMusicCharGen = 11;
}

// --- the holder ----------------------------------------------------------------------------------

MusicThemeHolder::MusicThemeHolder() = default;
MusicThemeHolder::~MusicThemeHolder() = default;

void MusicThemeHolder::Reset(YdrinPrivate::CMusicThemeContent* theme)
{
    // Takes ownership of the pointer; the theme held before is destroyed.
    m_theme.reset(theme);
}

bool MusicThemeHolder::SetTheme(const YDBase::YDString& name, int32_t delayFrames)
{
    return m_theme && m_theme->SetTheme(name, delayFrames);
}

bool MusicThemeHolder::SetTrack(const YDBase::YDString& name, bool returnToMain, bool cancelReturn)
{
    return m_theme && m_theme->SetTrack(name, returnToMain, cancelReturn);
}

bool MusicThemeHolder::Update(float dt, bool quietSwitch)
{
    return m_theme && m_theme->Update(dt, quietSwitch);
}

bool MusicThemeHolder::ReloadTheme()
{
    return m_theme && m_theme->ReloadTheme();
}

bool MusicThemeHolder::SetVolume(float volume)
{
    return m_theme && m_theme->SetVolume(volume);
}

bool MusicThemeHolder::SetIntensity(float value)
{
    return m_theme && m_theme->SetIntensity(value);
}

bool MusicThemeHolder::IsReturnToMainArmed()
{
    return m_theme && m_theme->IsReturnToMainArmed();
}

bool MusicThemeHolder::StopTheme()
{
    return m_theme && m_theme->StopTheme();
}

bool MusicThemeHolder::IsPlaying(bool requireChannels)
{
    return m_theme && m_theme->IsPlaying(requireChannels);
}

bool MusicThemeHolder::IsSilent()
{
    return m_theme && m_theme->IsSilent();
}

bool MusicThemeHolder::GetTrackName(YDBase::YDString& name)
{
    return m_theme && m_theme->GetTrackName(name);
}

// --- the controller ------------------------------------------------------------------------------

MusicController::MusicController(AudioDirector& director) : m_director(director) {}

MusicController::~MusicController()
{
    m_theme.Reset(nullptr);
    m_currentTheme.clear();
    m_savedTheme.clear();
    m_intensityDelay = -1.0f;
    m_mode = -1;
}

void MusicController::Enable(bool musicSystemDisabled)
{
    m_musicSystemDisabled = musicSystemDisabled;
    m_enabled = true;
}

bool MusicController::SetTheme(const YDBase::YDString& theme, bool temporary)
{
    if (!m_enabled || m_musicSystemDisabled || theme.IsEmpty())
    {
        m_theme.StopTheme();
        // Nothing plays now: the same name asked for later must start it again.
        m_currentTheme.clear();
        // Left set, this would let Update take the silence for the end of a temporary theme and
        // bring the saved one back.
        m_temporaryActive = false;
        return false;
    }
    if (m_theme.IsEmpty())
        if (YdrinPrivate::CContentRenderer* renderer = m_director.GetRenderer())
            m_theme.Reset(renderer->CreateMusicTheme());
    // The early answer leaves m_mode, the saved name and the temporary flag as they are, so a
    // repeated request does not restart the track.
    if (theme == m_currentTheme)
        return true;
    if (m_theme.SetTheme(theme, kThemeDelayFrames))
    {
        m_theme.SetVolume(m_volume * m_optionGain);
        m_currentTheme = theme;
        m_temporaryActive = temporary;
        // A temporary theme leaves m_savedTheme alone, since that is the name Update goes back to.
        if (!temporary)
            m_savedTheme = theme;
    }
    // The next update picks the track for the game mode in the new theme.
    m_mode = -1;
    return true;
}

bool MusicController::QueueCue(const YDBase::YDString& track, bool temporary, float delaySeconds)
{
    if (m_theme.IsEmpty())
        return false;
    // The negated comparison also sends a delay that is no number through at once.
    if (!(delaySeconds > 0.0f))
    {
        m_theme.SetTrack(track, temporary, false);
        return true;
    }
    // There is one waiting slot: a later delayed cue replaces an earlier one, and a change of mode
    // drops it.
    m_pendingTrack = track;
    m_pendingTemporary = temporary;
    // Only an infinite delay is replaced here. It becomes 0, so the cue goes out at the next
    // update that finds the mode unchanged.
    m_pendingDelay = std::isfinite(delaySeconds) ? delaySeconds : 0.0f;
    return true;
}

bool MusicController::SetIntensityDelayed(float delaySeconds, float value)
{
    // A delay that is no number would never run out, and would hold the intensity for good.
    if (!std::isfinite(delaySeconds) || !std::isfinite(value))
        return false;
    // Below 0 means that nothing is waiting, so a negative delay is raised to 0 and runs out at
    // the next update outside loading.
    m_intensityDelay = delaySeconds > 0.0f ? delaySeconds : 0.0f;
    m_intensityValue = value;
    return false;
}

void MusicController::ReturnToMainNow()
{
    // The last argument cancels the armed return, which would otherwise hold the request back
    // until the temporary track had ended.
    if (m_theme.IsReturnToMainArmed())
        m_theme.SetTrack(YDBase::YDString(u"main"), false, true);
}

void MusicController::PlayCreditsMusic()
{
    if (m_afterEndOfGame)
        SetTheme(YDBase::YDString(u"music/_EndOfGameCredits"), false);
    else
        RequestTrack(m_creditsChoice ? u"chargen" : u"credits_df");
}

void MusicController::PlayMenuMusic()
{
    if (m_afterEndOfGame)
    {
        SetTheme(YDBase::YDString(u"music/_menu"), false);
        // The flag is used up here and not by the credits, so credits played before the menu still
        // see it.
        m_afterEndOfGame = false;
    }
    else
        RequestTrack(u"main");
}

void MusicController::SetVolume(float volume)
{
    // Kept for themes set later. A gain given to SetOptionGain is only stored, and is heard from
    // the next call here or the next accepted theme.
    m_volume = volume;
    m_theme.SetVolume(m_volume * m_optionGain);
}

void MusicController::ChooseTrackForMode(int32_t previous, int32_t mode)
{
    // Modes without a case, such as loading and the interface, leave the current track playing.
    switch (mode)
    {
    case kMusicCombat:
        if (previous == kMusicCutscene || previous == kMusicDialog || previous == kMusicGui)
        {
            // Going from dialog (4) to combat (1) makes the cue wait 6 seconds. If the mode
            // changes again after 4, Update drops it and the combat track is never asked for.
            m_pendingTrack = u"combat";
            m_pendingTemporary = false;
            m_pendingDelay = kCombatDelaySeconds;
        }
        else
            RequestTrack(u"combat");
        break;
    case kMusicCutscene:
        // A conversation that leads into a cutscene keeps its music, and the reverse.
        if (previous != kMusicDialog)
            RequestTrack(u"main");
        break;
    case kMusicDialog:
        if (previous != kMusicCutscene)
            RequestTrack(u"main");
        break;
    case kMusicExplore:
    case kMusicPregame:
        RequestTrack(u"main");
        break;
    case kMusicDead:
        RequestTrack(u"death");
        break;
    case kMusicCharGen:
        RequestTrack(u"chargen");
        break;
    default:
        break;
    }
}

void MusicController::Update(float dt)
{
    if (m_theme.IsEmpty())
        return;
    const int32_t mode = m_director.GetState();
    // Loading holds the intensity back until the area is there to hear it.
    if (mode != kMusicLoading && m_intensityDelay >= 0.0f)
    {
        m_intensityDelay -= dt;
        if (m_intensityDelay <= 0.0f)
        {
            m_intensityDelay = -1.0f;
            m_theme.SetIntensity(m_intensityValue);
        }
    }
    if (mode == m_mode)
    {
        // A delay of 0 still counts as waiting; -1 marks the slot as free.
        if (m_pendingDelay >= 0.0f)
        {
            m_pendingDelay -= dt;
            if (m_pendingDelay <= 0.0f)
            {
                m_pendingDelay = -1.0f;
                if (!m_pendingTrack.IsEmpty())
                    m_theme.SetTrack(m_pendingTrack, m_pendingTemporary, false);
                m_pendingTrack.clear();
            }
        }
    }
    else
    {
        // Reloading may queue the earlier track again, so it comes before the mode's own choice,
        // which then replaces it.
        if (m_mode == kMusicLoading)
            m_theme.ReloadTheme();
        // Cleared before the choice, because ChooseTrackForMode may fill this same slot with the
        // delayed combat cue.
        m_pendingTrack.clear();
        m_pendingDelay = -1.0f;
        ChooseTrackForMode(m_mode, mode);
        m_mode = mode;
    }
    if (m_temporaryActive && m_theme.IsSilent())
    {
        // A copy is passed because SetTheme assigns m_savedTheme from its argument.
        SetTheme(YDBase::YDString(m_savedTheme), false);
        // SetTheme leaves the flag alone when the saved name is already current, so it is cleared
        // here as well.
        m_temporaryActive = false;
    }
    m_theme.Update(dt, mode == kMusicDialog || mode == kMusicCutscene);
}
