/*
 * Plays a theme's tracks as kit events and moves between them with a state machine that takes at
 * most one step per Update. SetTheme and SetTrack only record a request. A theme request goes
 * through CountingDown and EndingOldTheme to LoadPendingTheme, which ends in ThemeLoaded. From
 * there or from Playing, StepIdle takes up a track request and leads it through PreparingSwitch,
 * AwaitingChannels, AwaitingSync, AwaitingAdvance and AwaitingStinger back to Playing. The waiting
 * states share m_timer, so each one starts it from 0.
 */
#include "FMOD/MusicTheme_FMOD.h"

#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/Content_FMOD.h"

#include "base/files/PathCategories.h"
#include "base/log/Log.h"

#include <cmath>
#include <string>

// __VA_OPT__ drops the comma when a message has no arguments.
#define QM_THEME_LOG(format, ...) \
    ::YDBase::LogMessage("FMODInterface", __LINE__, ::YDBase::LogKind::Audio, format __VA_OPT__(, ) __VA_ARGS__)

namespace YdrinPrivate
{
namespace
{
// Every wait of the machine ends after this long.
constexpr float kThemeWaitSeconds = 12.0f;
// A new track starts this far past the old one's position, or at the first sync point after that
// within kThemeSyncWindowMs.
constexpr uint32_t kThemeSyncLeadMs = 400;
// Measured from the old track's position; a sync point this far away or further is not waited for.
constexpr uint32_t kThemeSyncWindowMs = 15000;
constexpr float kThemeReverbWet = -60.0f;
// Must stay above 0: Update moves the fade only while it lies strictly between 0 and 1, so a fade
// started at 0 would never rise.
constexpr float kThemeFadeStart = 0.0001f;
// More sync points than any track has: the rest of a damaged list is not read.
constexpr int32_t kThemeMaxSyncPoints = 4096;
constexpr const char* kThemeIntensityParameter = "music_state";

// A missing event or a failed query gives 0, so the three tests below answer false for it and
// callers need no null check.
uint32_t ThemeEventState(FMOD::Event* event)
{
    uint32_t state = 0;
    if (!event || event->getState(&state) != FMOD::kOk)
        return 0;
    return state;
}

bool ThemeIsPlaying(FMOD::Event* event) { return (ThemeEventState(event) & FMOD::kStatePlaying) != 0; }
bool ThemeIsLoading(FMOD::Event* event) { return (ThemeEventState(event) & FMOD::kStateLoading) != 0; }
bool ThemeHasChannels(FMOD::Event* event) { return (ThemeEventState(event) & FMOD::kStateChannelsActive) != 0; }

void ThemeStop(FMOD::Event* event, bool immediate)
{
    if (event)
        event->stop(immediate);
}

// A paused event does not advance, so it is unpaused first; the stop that is not immediate can
// then play out its ending.
void ThemeUnpauseAndStop(FMOD::Event* event)
{
    if (!event)
        return;
    event->setPaused(false);
    event->stop(false);
}

void ThemeSetVolume(FMOD::Event* event, float volume)
{
    float current = 0.0f;
    // The setter is called only when the value differs; a value that cannot be read counts as
    // different.
    if (event && (event->getVolume(&current) != FMOD::kOk || current != volume))
        event->setVolume(volume);
}

void ThemeSetPitch(FMOD::Event* event, float pitch)
{
    float current = 0.0f;
    if (event && (event->getPitch(&current) != FMOD::kOk || current != pitch))
        event->setPitch(pitch);
}

// Does nothing when the event is missing or has no parameter of that name, so tracks need not all
// carry it.
void ThemeSetParameter(FMOD::Event* event, const char* name, float value)
{
    FMOD::EventParameter* parameter = nullptr;
    if (event && event->getParameter(name, &parameter) == FMOD::kOk && parameter)
        parameter->setValue(value);
}

bool ThemeGetParameter(FMOD::Event* event, const char* name, float& value)
{
    FMOD::EventParameter* parameter = nullptr;
    return event && event->getParameter(name, &parameter) == FMOD::kOk && parameter &&
           parameter->getValue(&value) == FMOD::kOk;
}

// The last argument limits the change to this instance of the event.
void ThemeSetReverbWet(FMOD::Event* event)
{
    if (event)
        event->setPropertyByIndex(FMOD::kPropReverbWetLevel, &kThemeReverbWet, true);
}

// The first channel of the event's channel-group tree, depth first.
FMOD::Channel* ThemeFirstChannelIn(FMOD::ChannelGroup* group, int32_t depth)
{
    // The group passed in has depth 0, so at most nine levels are searched.
    if (!group || depth > 8)
        return nullptr;
    int32_t count = 0;
    FMOD::Channel* channel = nullptr;
    // A group's own channel wins over those of its child groups.
    if (group->getNumChannels(&count) == FMOD::kOk && count > 0 && group->getChannel(0, &channel) == FMOD::kOk && channel)
        return channel;
    if (group->getNumGroups(&count) != FMOD::kOk)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        FMOD::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == FMOD::kOk)
            if (FMOD::Channel* found = ThemeFirstChannelIn(child, depth + 1))
                return found;
    }
    return nullptr;
}

FMOD::Channel* ThemeFirstChannel(FMOD::Event* event)
{
    FMOD::ChannelGroup* group = nullptr;
    if (!event || event->getChannelGroup(&group) != FMOD::kOk)
        return nullptr;
    return ThemeFirstChannelIn(group, 0);
}

// The value in ms may be used only when the answer is true.
bool ThemePosition(FMOD::Event* event, uint32_t& ms)
{
    FMOD::Channel* channel = ThemeFirstChannel(event);
    return channel && channel->getPosition(&ms, FMOD::kTimeUnitMs) == FMOD::kOk;
}

void ThemeSetPosition(FMOD::Event* event, uint32_t ms)
{
    if (FMOD::Channel* channel = ThemeFirstChannel(event))
        channel->setPosition(ms, FMOD::kTimeUnitMs);
}

// Reads from the sound on the event's first channel, so the list stays empty until the event has
// one. An offset that cannot be read is skipped.
void ThemeReadSyncPoints(FMOD::Event* event, std::vector<uint32_t>& points)
{
    points.clear();
    FMOD::Channel* channel = ThemeFirstChannel(event);
    FMOD::Sound* sound = nullptr;
    int32_t count = 0;
    if (!channel || channel->getCurrentSound(&sound) != FMOD::kOk || !sound || sound->getNumSyncPoints(&count) != FMOD::kOk)
        return;
    for (int32_t i = 0; i < count && i < kThemeMaxSyncPoints; ++i)
    {
        uint32_t offset = 0;
        if (sound->getSyncPointOffset(i, &offset, FMOD::kTimeUnitMs) == FMOD::kOk)
            points.push_back(offset);
    }
}

// The non-blocking mode can hand back an event that is still loading, which is why the switch
// states test ThemeIsLoading before they go on.
FMOD::Event* ThemeFetch(FMOD::EventGroup* group, const char* name)
{
    FMOD::Event* event = nullptr;
    if (!group || group->getEvent(name, FMOD::kModeNonBlocking, &event) != FMOD::kOk)
        return nullptr;
    return event;
}

FMOD::EventGroup* ThemeSubGroup(FMOD::EventGroup* group, const char* name, bool cacheEvents)
{
    FMOD::EventGroup* child = nullptr;
    if (!group || group->getGroup(name, cacheEvents, &child) != FMOD::kOk)
        return nullptr;
    return child;
}

// A stinger prepared over the seam: wet level, paused, started; a start the kit refuses drops it.
FMOD::Event* ThemePrepareStinger(FMOD::Event* stinger)
{
    if (!stinger)
        return nullptr;
    ThemeSetReverbWet(stinger);
    // Paused before the start, so that it stays silent until StepAwaitingSync lets it go at the
    // seam.
    stinger->setPaused(true);
    return stinger->start() == FMOD::kOk ? stinger : nullptr;
}

// Only a change between these two tracks is lined up by position; see StepAwaitingChannels.
bool ThemeIsMainOrCombat(const YDBase::YDString& name) { return name == u"main" || name == u"combat"; }
}

CMusicThemeContent_FMOD::CMusicThemeContent_FMOD(CContentRenderer_FMOD* renderer) : CMusicThemeContent(renderer) {}

CMusicThemeContent_FMOD::~CMusicThemeContent_FMOD()
{
    // The events come from the project, so they are stopped before it is released.
    StopAllThemeEvents();
    m_themeGroup = nullptr;
    ReleaseOwnProject();
}

CContentRenderer_FMOD* CMusicThemeContent_FMOD::Renderer() const
{
    // The cast holds because the constructor accepts no other kind of renderer.
    return static_cast<CContentRenderer_FMOD*>(GetRenderer());
}

void CMusicThemeContent_FMOD::DetachFromKit()
{
    // The pointers are forgotten without a release, unlike in ReleaseOwnProject. The emptied
    // m_loadedFile makes a later ReloadTheme load the project again.
    DropThemeEvents();
    m_project = nullptr;
    m_projectBorrowed = false;
    m_loadedFile.clear();
    CMusicThemeContent::DetachFromKit();
}

// Stops nothing by itself. LoadPendingTheme fetches main and combat only while their pointers are
// null, so without this step a new theme would keep the old theme's tracks.
void CMusicThemeContent_FMOD::DropThemeEvents()
{
    m_themeGroup = nullptr;
    m_stingersGroup = nullptr;
    m_main = m_combat = m_death = nullptr;
    m_stinger = m_fromMain = m_toMain = nullptr;
    m_current = m_previous = nullptr;
}

void CMusicThemeContent_FMOD::ReleaseOwnProject()
{
    // A borrowed project belongs to the sound registry, so only the pointer is given up.
    if (m_project && !m_projectBorrowed)
        m_project->release();
    m_project = nullptr;
    m_projectBorrowed = false;
    m_loadedFile.clear();
}

void CMusicThemeContent_FMOD::StopAllThemeEvents()
{
    // m_current is listed because it may be a track other than main, combat and death. An event
    // that appears twice just gets the same calls again.
    for (FMOD::Event* event : {m_current, m_main, m_combat, m_stinger, m_death, m_fromMain, m_toMain})
        ThemeUnpauseAndStop(event);
}

// Adds up the time spent in the present state and answers true once it reaches 12 seconds, then
// starts again from 0. With a dt of 0.5 the 24th call is the first to answer true. A dt of 0 adds
// nothing.
bool CMusicThemeContent_FMOD::WaitExpired(float dt)
{
    m_timer += dt;
    if (m_timer < kThemeWaitSeconds)
        return false;
    m_timer = 0.0f;
    return true;
}

FMOD::Event* CMusicThemeContent_FMOD::FetchTrack(const YDBase::YDString& name)
{
    std::string narrow;
    if (!KitNarrowName(name, narrow))
        return nullptr;
    FMOD::Event* event = ThemeFetch(m_themeGroup, narrow.c_str());
    if (event)
    {
        ThemeSetReverbWet(event);
        // ApplyIntensity reaches only main, combat and death, so any other track gets its
        // intensity here.
        ThemeSetParameter(event, kThemeIntensityParameter, m_intensity);
    }
    return event;
}

bool CMusicThemeContent_FMOD::SetTheme(const YDBase::YDString& name, int32_t delayFrames)
{
    // Backslashes are turned round before the comparisons, so both spellings of a name count as
    // the same theme.
    YDBase::YDString theme = name;
    for (char16_t& unit : theme)
        if (unit == u'\\')
            unit = u'/';
    if (theme == m_pendingTheme)
        return true;
    // ThemeLoaded also follows StopTheme, so in that state the same name is not turned away and
    // starts the theme again.
    if (theme == m_currentTheme && m_state != ThemeLoaded)
        return true;
    const int slash = theme.Find(u'/');
    if (slash < 0)
        return false;
    // Split at the first slash: "music/a/b" gives project "music" and group "a/b", and the project
    // is later loaded from "music.fev".
    const YDBase::YDString project = theme.Left(static_cast<YDBase::YDString::size_type>(slash));
    const YDBase::YDString group = theme.Mid(static_cast<YDBase::YDString::size_type>(slash) + 1);
    // The project part becomes a file name.
    if (group.IsEmpty() || !YDFileAccess::IsSafePathComponent(project) || project[0] == u'.')
    {
        QM_THEME_LOG(u"Music theme '%ls' refused: its project is not a plain file name or it names no group",
                     theme.c_str());
        return false;
    }
    // Stored only after the checks, so a refused name leaves the present theme and its requests
    // untouched.
    m_projectName = project;
    m_groupPath = group;
    m_pendingTrack.clear();
    m_pendingTheme = theme;
    if (delayFrames < 1)
    {
        StopAllThemeEvents();
        m_state = EndingOldTheme;
        m_timer = 0.0f;
    }
    else
    {
        // With 5, the fifth Update brings the counter to 0 and stops the old events; the wait for
        // them to end begins with the sixth.
        m_countdown = delayFrames;
        m_state = CountingDown;
    }
    return true;
}

bool CMusicThemeContent_FMOD::SetTrack(const YDBase::YDString& name, bool returnToMain, bool cancelReturn)
{
    // Nothing to do only when no other track is waiting; otherwise the request must replace the
    // waiting one.
    if (m_pendingTrack.IsEmpty() && m_currentName == name && m_state == Playing)
        return true;
    if (cancelReturn || name == u"death")
        m_returnToMain = false;
    // Only the latest request is kept. StepIdle picks it up, so one made during a switch waits
    // until that switch is over.
    m_pendingTrack = name;
    m_requestedReturn = returnToMain;
    return true;
}

// Finds or loads the project, then fetches the group and its standing events. Each failure clears
// m_pendingTheme and leaves the ThemeLoaded state its caller has set, so a theme that cannot be
// loaded is not tried again every frame.
bool CMusicThemeContent_FMOD::LoadPendingTheme()
{
    CContentRenderer_FMOD* renderer = Renderer();
    const YDBase::YDString file = m_projectName + u".fev";
    std::string name;
    std::string fileName;
    if (!renderer || !renderer->IsEventSystemInitialised() || !KitNarrowName(m_projectName, name) ||
        !KitNarrowName(file, fileName))
    {
        m_pendingTheme.clear();
        return false;
    }
    FMOD::EventSystem* system = renderer->GetEventSystem();
    FMOD::EventProject* existing = nullptr;
    if (system->getProject(name.c_str(), &existing) != FMOD::kOk)
        existing = nullptr;
    // The kit already has a project of this name that is not ours: it is borrowed if the registry
    // holds it, and otherwise released so that it can be loaded afresh below.
    if (existing && existing != m_project)
    {
        ReleaseOwnProject();
        if (renderer->HasBankFor(m_projectName))
        {
            // The director's registry holds it for other sounds: used as it is, never released here.
            QM_THEME_LOG(u"Music theme project '%ls' is held by the sound registry; the theme uses it as loaded",
                         m_projectName.c_str());
            m_project = existing;
            m_projectBorrowed = true;
            m_loadedFile = file;
        }
        else
            existing->release();
    }
    else if (m_project && m_loadedFile != file)
        ReleaseOwnProject();

    if (!m_project)
    {
        FMOD::EventProject* loaded = nullptr;
        // Looked up again because the release above may have changed the answer. Loading is tried
        // only if the name is free now.
        if ((system->getProject(name.c_str(), &existing) == FMOD::kOk && existing) ||
            LoadSoundProject(*system, fileName.c_str(), &loaded) != FMOD::kOk || !loaded)
        {
            m_pendingTheme.clear();
            return false;
        }
        m_project = loaded;
        m_projectBorrowed = false;
        m_loadedFile = file;
        FMOD::EventGroup* precache = nullptr;
        // The blocking mode makes this call wait for the samples. It runs only after a fresh load,
        // not for a borrowed or kept project.
        if (m_project->getGroup("_stingerprecache", false, &precache) == FMOD::kOk && precache)
            precache->loadEventData(FMOD::kResourceSamples, FMOD::kModeBlocking);
    }

    // With the old name left in place, SwitchToPendingTrack would take a track of the same name in
    // the new theme for one already playing.
    m_currentName.clear();
    std::string groupPath;
    FMOD::EventGroup* group = nullptr;
    if (!KitNarrowName(m_groupPath, groupPath) || m_project->getGroup(groupPath.c_str(), false, &group) != FMOD::kOk ||
        !group)
    {
        m_pendingTheme.clear();
        return false;
    }
    m_themeGroup = group;
    m_currentTheme = m_pendingTheme;
    m_pendingTheme.clear();
    m_state = ThemeLoaded;

    // The tracks fade in by volume under this object's control: their own fade-ins are kept and
    // taken off the instances.
    const int32_t noFade = 0;
    if (!m_main && (m_main = ThemeFetch(m_themeGroup, "main")) != nullptr)
    {
        ThemeSetReverbWet(m_main);
        // ApplyLevels adds the ducking pitch to this value; 0 is used when it cannot be read.
        if (m_main->getPropertyByIndex(FMOD::kPropPitch, &m_basePitch, false) != FMOD::kOk)
            m_basePitch = 0.0f;
        // Read before the property is overwritten with 0 below. The value is in milliseconds and
        // later sets the length of the volume fade.
        if (m_main->getPropertyByIndex(FMOD::kPropFadeIn, &m_mainFadeIn, true) != FMOD::kOk)
            m_mainFadeIn = 0;
        m_main->setPropertyByIndex(FMOD::kPropFadeIn, &noFade, true);
    }
    if (!m_combat && (m_combat = ThemeFetch(m_themeGroup, "combat")) != nullptr)
    {
        ThemeSetReverbWet(m_combat);
        if (m_combat->getPropertyByIndex(FMOD::kPropFadeIn, &m_combatFadeIn, true) != FMOD::kOk)
            m_combatFadeIn = 0;
        m_combat->setPropertyByIndex(FMOD::kPropFadeIn, &noFade, true);
    }
    m_stingersGroup = ThemeSubGroup(m_themeGroup, "stingers", true);
    // Both are made ready with the theme, so that a change between main and combat need not fetch
    // them first.
    m_fromMain = ThemePrepareStinger(ThemeFetch(m_stingersGroup, "from_main"));
    m_toMain = ThemePrepareStinger(ThemeFetch(m_stingersGroup, "to_main"));
    // Brings in an intensity that SetIntensity only stored while the old theme was ending.
    ApplyIntensity();
    m_startPosition = 0;
    m_returnToMain = false;
    return true;
}

void CMusicThemeContent_FMOD::SwitchToPendingTrack()
{
    const YDBase::YDString name = m_pendingTrack;
    // Asking for the current track changes nothing; StepIdle still clears the request.
    if (name == m_currentName)
        return;
    FMOD::Event* next = nullptr;
    bool wantStinger = false;
    if (name == u"death")
    {
        // Fetched at the first death in this theme and kept for later ones.
        if (!m_death)
            m_death = FetchTrack(name);
        next = m_death;
        wantStinger = true;
    }
    else if (name == u"combat")
    {
        next = m_combat;
        m_fadeInTime = m_combatFadeIn;
        wantStinger = true;
    }
    else if (name == u"main")
    {
        next = m_main;
        m_fadeInTime = m_mainFadeIn;
        // Coming back to main has a stinger only after combat, not after death or a named track.
        wantStinger = m_currentName == u"combat";
    }
    else if ((next = FetchTrack(name)) != nullptr)
    {
        // Only a named track can arm the return; for main, combat and death the requested flag has
        // no effect.
        m_returnToMain = m_requestedReturn;
        m_fadeInTime = m_mainFadeIn;
    }
    // The theme has no such track, so the present one plays on with its state unchanged.
    if (!next)
        return;
    m_previous = m_current;
    m_current = next;
    m_previousName = m_currentName;
    m_currentName = name;

    if (!m_stingersGroup && ThemeIsPlaying(m_previous))
        m_stingersGroup = ThemeSubGroup(m_themeGroup, "stingers", true);
    if (wantStinger && m_previous)
    {
        // The last stinger is cut at once, because the same event may be prepared again just
        // below.
        ThemeStop(m_stinger, true);
        FMOD::Event* stinger = name == u"combat" ? m_fromMain
                             : name == u"main"   ? m_toMain
                                                 : ThemeFetch(m_stingersGroup, "to_death");
        m_stinger = ThemePrepareStinger(stinger);
        if (m_stinger)
            SilenceReverbSends(m_stinger);
    }
    // The track is started while paused, so it can get its channels in silence; StepAwaitingSync
    // lets it be heard.
    m_current->setPaused(true);
    // At 1 the fade rests through the waiting states. StepAwaitingSync starts it when the track is
    // let go.
    m_fadeProgress = 1.0f;
    m_state = PreparingSwitch;
    m_timer = 0.0f;
}

void CMusicThemeContent_FMOD::ApplyIntensity()
{
    for (FMOD::Event* event : {m_main, m_combat, m_death})
        ThemeSetParameter(event, kThemeIntensityParameter, m_intensity);
}

void CMusicThemeContent_FMOD::ApplyLevels()
{
    // Setting the stored volume again brings the present ducking and fade into the events.
    SetVolume(m_volume);
    for (FMOD::Event* event : {m_main, m_combat, m_death})
        ThemeSetPitch(event, m_basePitch + m_duckPitch);
}

bool CMusicThemeContent_FMOD::Update(float dt, bool quietSwitch)
{
    CContentRenderer_FMOD* renderer = Renderer();
    if (!renderer)
        return false;
    // Negative, infinite and not-a-number steps count as 0, so they cannot upset the timer or the
    // fade.
    if (!(dt > 0.0f) || !std::isfinite(dt))
        dt = 0.0f;
    const CategoryLevels* music = renderer->FindCategory(u"music");
    // Without a music category the levels are neutral: volume times 1, pitch plus 0.
    m_duckVolume = music ? music->duckVolume : 1.0f;
    m_duckPitch = music ? music->duckPitch : 0.0f;
    ApplyLevels();
    // The fade is linear: with a fade-in of 2000 ms and a dt of 0.016 it gains 0.008 per update,
    // so it takes about 125. The new value is heard from the next ApplyLevels.
    if (m_fadeProgress > 0.0f && m_fadeProgress < 1.0f)
    {
        // An authored fade-in of 0 or less is no fade-in at all.
        if (m_fadeInTime <= 0)
            m_fadeProgress = 1.0f;
        else
            m_fadeProgress = std::min(1.0f, m_fadeProgress + dt / (static_cast<float>(m_fadeInTime) * 0.001f));
    }
    switch (m_state)
    {
    case EndingOldTheme:
        StepEndingOldTheme(dt);
        break;
    case PreparingSwitch:
        StepPreparingSwitch(dt);
        break;
    case AwaitingChannels:
        StepAwaitingChannels(dt, quietSwitch);
        break;
    case AwaitingSync:
        StepAwaitingSync(dt, quietSwitch);
        break;
    case AwaitingAdvance:
        StepAwaitingAdvance(dt);
        break;
    case AwaitingStinger:
        StepAwaitingStinger(dt);
        break;
    case CountingDown:
        if (--m_countdown <= 0)
        {
            StopAllThemeEvents();
            m_state = EndingOldTheme;
            m_timer = 0.0f;
        }
        break;
    case ThemeLoaded:
    case Playing:
        StepIdle();
        break;
    default:
        break;
    }
    return true;
}

void CMusicThemeContent_FMOD::StepEndingOldTheme(float dt)
{
    // The events were asked to stop earlier; this waits for their endings to play out before the
    // theme is dropped.
    if (ThemeIsPlaying(m_stinger) || ThemeIsPlaying(m_current) || ThemeIsPlaying(m_previous))
    {
        if (!WaitExpired(dt))
            return;
        // Still playing after the bound: a loop or a track that never ends goes now.
        for (FMOD::Event* event : {m_stinger, m_current, m_previous})
            ThemeStop(event, true);
    }
    if (m_themeGroup)
        DropThemeEvents();
    m_currentTheme.clear();
    // Set before loading, so a failed load leaves the machine idle and ready for another theme.
    m_state = ThemeLoaded;
    // Loading comes last, after the old events are dropped, because it may release the project
    // they came from.
    LoadPendingTheme();
}

void CMusicThemeContent_FMOD::StepPreparingSwitch(float dt)
{
    if (ThemeIsLoading(m_stinger))
    {
        if (!WaitExpired(dt))
            return;
        // A stinger that never loads is left out of the switch.
        ThemeStop(m_stinger, true);
        m_stinger = nullptr;
    }
    // Still paused from SwitchToPendingTrack, so the start only gets it ready.
    if (m_current)
        m_current->start();
    m_timer = 0.0f;
    // The new state is acted on from the next update, which gives the kit time to provide
    // channels.
    m_state = AwaitingChannels;
}

void CMusicThemeContent_FMOD::StepAwaitingChannels(float dt, bool quietSwitch)
{
    if (ThemeIsLoading(m_current) && !WaitExpired(dt))
        return;
    if (!ThemeHasChannels(m_current))
    {
        // Something else has been asked for meanwhile, so the stuck track is given up. The request
        // stays in m_pendingTrack, and StepIdle takes it up from the Playing state set here.
        if (!m_pendingTrack.IsEmpty() && m_pendingTrack != m_currentName)
        {
            // The new track never got channels: back to the one that played.
            for (FMOD::Event* event : {m_current, m_stinger})
                if (event)
                {
                    event->setPaused(false);
                    event->stop(true);
                }
            m_current = m_previous;
            m_currentName = m_previousName;
            m_previous = nullptr;
            m_previousName.clear();
            m_stinger = nullptr;
            m_state = Playing;
            return;
        }
        // The waiting request names the track already being switched to, so it is met by this
        // switch.
        if (!m_pendingTrack.IsEmpty())
            m_pendingTrack.clear();
        if (!WaitExpired(dt))
            return;
        // After the full wait the switch goes on without its stinger.
        ThemeStop(m_stinger, false);
    }
    // 0 means that the new track starts at its beginning with no seam to wait for. That holds for
    // all changes but those between main and combat, and for leaving combat in a quiet switch.
    m_syncPosition = 0;
    if (ThemeIsMainOrCombat(m_currentName) && ThemeIsMainOrCombat(m_previousName) &&
        !(quietSwitch && m_previousName == u"combat"))
    {
        uint32_t position = 0;
        if (ThemeIsPlaying(m_previous) && ThemePosition(m_previous, position))
        {
            // With the old track at 10000 ms the earliest start is 10400. A first later sync point
            // at 12000 is 2000 ms away and is taken; one at 26000 is 16000 away, beyond the
            // window, so 10400 stands.
            const uint32_t earliest = position + kThemeSyncLeadMs;
            m_syncPosition = earliest;
            ThemeReadSyncPoints(m_current, m_syncPoints);
            for (const uint32_t point : m_syncPoints)
                if (point > earliest)
                {
                    if (point - position < kThemeSyncWindowMs)
                        m_syncPosition = point;
                    // Only the first point past the earliest start is looked at, so the choice
                    // relies on the sound listing its points in rising order.
                    break;
                }
        }
    }
    // Done while the track is still paused, so the jump is not heard.
    ThemeSetPosition(m_current, m_syncPosition);
    m_timer = 0.0f;
    m_highestPrevious = 0;
    m_startPosition = 0;
    m_state = AwaitingSync;
}

void CMusicThemeContent_FMOD::StepAwaitingSync(float dt, bool quietSwitch)
{
    if (ThemeIsLoading(m_current) && !WaitExpired(dt))
        return;
    if (m_previous && m_syncPosition != 0)
    {
        uint32_t position = 0;
        // The wait lasts only while the old track moves forward towards the seam. If its position
        // stands still, jumps back as in a loop, or reaches m_syncPosition, the switch happens
        // now.
        if (ThemePosition(m_previous, position) && position > m_highestPrevious && position < m_syncPosition &&
            m_syncPosition - position < kThemeSyncWindowMs)
        {
            m_highestPrevious = position;
            if (!WaitExpired(dt))
                return;
        }
    }
    // The stinger covers the change from a track that can still be heard; if the old one has
    // already ended, the stinger is stopped instead.
    if (ThemeIsPlaying(m_previous))
    {
        if (m_stinger)
        {
            SilenceReverbSends(m_stinger);
            m_stinger->setPaused(false);
            // In a quiet switch the stinger is released and asked to stop at once, so only its
            // ending is left to sound.
            if (quietSwitch)
                m_stinger->stop(false);
        }
    }
    else if (m_previous)
        ThemeStop(m_stinger, false);
    // The volume is lowered before the track is unpaused; the other way round, it could be heard
    // at full level for a moment.
    m_fadeProgress = kThemeFadeStart;
    ApplyLevels();
    if (m_current)
    {
        SilenceReverbSends(m_current);
        m_current->setPaused(false);
    }
    // StepAwaitingAdvance compares with this position to tell whether the track really moves.
    if (!ThemePosition(m_current, m_startPosition))
        m_startPosition = 0;
    m_timer = 0.0f;
    m_state = AwaitingAdvance;
}

void CMusicThemeContent_FMOD::StepAwaitingAdvance(float dt)
{
    // Held at the start until the track moves, or part of the fade would pass before anything is
    // heard.
    m_fadeProgress = kThemeFadeStart;
    ApplyLevels();
    uint32_t position = 0;
    const bool advanced = ThemePosition(m_current, position) && position > m_startPosition;
    if (!advanced && !WaitExpired(dt))
        return;
    // The old track is stopped only now, once the new one runs or the wait is over, so that a slow
    // start leaves no gap.
    ThemeStop(m_previous, false);
    m_timer = 0.0f;
    m_state = AwaitingStinger;
}

void CMusicThemeContent_FMOD::StepAwaitingStinger(float dt)
{
    if (ThemeIsPlaying(m_stinger))
    {
        if (!WaitExpired(dt))
            return;
        // A looping stinger would hold every later change.
        ThemeStop(m_stinger, true);
    }
    ThemeStop(m_stinger, false);
    // Only this pointer is cleared; m_fromMain and m_toMain still hold their events for the next
    // switch.
    m_stinger = nullptr;
    m_state = Playing;
}

void CMusicThemeContent_FMOD::StepIdle()
{
    // A track with an armed return has ended once it no longer plays or has lost its channels.
    if (m_returnToMain && !(ThemeIsPlaying(m_current) && ThemeHasChannels(m_current)))
    {
        // A track asked for meanwhile takes the place of main.
        if (m_pendingTrack.IsEmpty())
            m_pendingTrack = u"main";
        m_returnToMain = false;
        ThemeStop(m_current, false);
        // With no current track the switch has no previous one, so it uses neither a stinger nor a
        // seam.
        m_current = nullptr;
    }
    // While the return is armed, requests wait for the temporary track to end. A request for
    // "combat" during such a track starts only after it, unless SetTrack cancels the return.
    if (!m_pendingTrack.IsEmpty() && !m_returnToMain)
    {
        SwitchToPendingTrack();
        // Cleared even if the track could not be fetched, so a missing name is tried once and not
        // every frame.
        m_pendingTrack.clear();
        m_requestedReturn = false;
    }
}

bool CMusicThemeContent_FMOD::ReloadTheme()
{
    // The project in use is already the wanted one, so there is nothing to reload. The names
    // differ after DetachFromKit, or when a theme from another project has been asked for but not
    // loaded yet.
    if (m_projectName + u".fev" == m_loadedFile)
        return false;
    m_pendingTrack.clear();
    m_pendingTheme = m_projectName + u"/" + m_groupPath;
    StopAllThemeEvents();
    m_state = EndingOldTheme;
    m_timer = 0.0f;
    // A countdown that was still running is cut short; the old theme ends now.
    m_countdown = 0;
    // Asks for the track again once the theme is back. LoadPendingTheme clears m_currentName, so
    // the request is not taken for one already met.
    m_pendingTrack = m_currentName;
    m_requestedReturn = false;
    return true;
}

bool CMusicThemeContent_FMOD::SetPaused(bool paused)
{
    for (FMOD::Event* event : {m_main, m_combat, m_death, m_stinger})
        if (event)
            event->setPaused(paused);
    return true;
}

bool CMusicThemeContent_FMOD::SetVolume(float volume)
{
    // Stored without ducking or fade, so repeated calls from ApplyLevels do not lower it further.
    m_volume = volume;
    // With a volume of 0.8 and ducking of 0.5 the level is 0.4; a main track a quarter through its
    // fade then gets 0.1.
    const float level = volume * m_duckVolume;
    ThemeSetVolume(m_current, level * m_fadeProgress);
    for (FMOD::Event* event : {m_previous, m_death, m_stinger, m_fromMain, m_toMain})
        ThemeSetVolume(event, level);
    return true;
}

bool CMusicThemeContent_FMOD::SetIntensity(float value)
{
    m_intensity = value;
    // While the old theme is ending, its tracks keep their intensity; the new theme gets the
    // stored value when it loads.
    if (m_state != EndingOldTheme && m_state != CountingDown)
        ApplyIntensity();
    return true;
}

bool CMusicThemeContent_FMOD::StopTheme()
{
    StopAllThemeEvents();
    // Drops whatever switch was under way. The project and the group stay loaded.
    m_state = ThemeLoaded;
    m_pendingTrack.clear();
    m_countdown = 0;
    return true;
}

bool CMusicThemeContent_FMOD::IsPlaying(bool requireChannels)
{
    // After a stop or a fresh load the answer is false, even if an old event is still playing out
    // its ending.
    if (m_state == ThemeLoaded)
        return false;
    for (FMOD::Event* event : {m_current, m_previous})
    {
        const uint32_t state = ThemeEventState(event);
        const bool playing = (state & FMOD::kStatePlaying) != 0;
        const bool channels = (state & FMOD::kStateChannelsActive) != 0;
        // The strict form needs an event that both plays and has channels; the loose form accepts
        // either, so a track still waiting for its channels counts.
        if (requireChannels ? (playing && channels) : (playing || channels))
            return true;
    }
    return false;
}

bool CMusicThemeContent_FMOD::IsSilent()
{
    // Limited to Playing, so that a gap during a theme or track change is not taken for the end of
    // the music.
    return m_state == Playing && !ThemeHasChannels(m_current) && !ThemeHasChannels(m_previous);
}

bool CMusicThemeContent_FMOD::GetTrackName(YDBase::YDString& name)
{
    // The name changes when a switch begins, so it can run ahead of what is heard.
    name = m_currentName;
    return true;
}

bool CMusicThemeContent_FMOD::Dump(YDBase::YDString& text)
{
    // Adds to the caller's text and does not clear it first.
    YDBase::YDString part;
    part.Format(u"Music theme= '%ls', track= '%ls' ", m_currentTheme.c_str(), m_currentName.c_str());
    text += part;
    if (!m_pendingTrack.IsEmpty())
    {
        part.Format(u"sw to track= '%ls'", m_pendingTrack.c_str());
        text += part;
    }
    if (!m_pendingTheme.IsEmpty())
    {
        part.Format(u"sw to theme= '%ls'", m_pendingTheme.c_str());
        text += part;
    }
    part.Format(u"(int = %d)", m_state);
    text += part;
    // The labels are fixed text: "main" marks the current event and "combat" the previous one,
    // whichever tracks they are. A fade of -1 means that the event has no readable "volume"
    // parameter.
    const auto describe = [&](FMOD::Event* event, const char16_t* format) {
        if (!ThemeIsPlaying(event))
            return;
        float fade = -1.0f;
        if (!ThemeGetParameter(event, "volume", fade))
            fade = -1.0f;
        part.Format(format, static_cast<double>(fade));
        text += part;
        bool paused = false;
        if (event->getPaused(&paused) == FMOD::kOk && paused)
            text += u" (paused) ";
    };
    describe(m_current, u" main fdin=%2.2f ");
    describe(m_previous, u" combat fdin=%2.2f ");
    if (ThemeIsPlaying(m_stinger))
        text += u" playin sting main ";
    // -2 in the output marks an intensity that could not be read, and likewise a position of 1
    // stands for none.
    float intensity = -2.0f;
    if (!ThemeGetParameter(m_current, kThemeIntensityParameter, intensity))
        intensity = -2.0f;
    const uint32_t state = ThemeEventState(m_current);
    uint32_t position = 0;
    if (!ThemePosition(m_current, position))
        position = 1;
    part.Format((state & FMOD::kStateStarving) != 0
                    ? u" : STARVING! : music state= %2.1f, pPlaying = %d active = %d  pos = %d"
                    : u" : music state= %2.1f, pPlaying = %d active = %d  pos = %d",
                static_cast<double>(intensity), (state & FMOD::kStatePlaying) != 0 ? 1 : 0,
                (state & FMOD::kStateChannelsActive) != 0 ? 1 : 0, static_cast<int32_t>(position));
    text += part;
    return true;
}
}
