/*
 * Plays one sound event through a content object made by the director's renderer, and adds the
 * rules around it: project use, playback limits, category counts, occlusion and cues. Init sets up
 * the event, or a voice-over line inside a category event, and reads its properties and its cue
 * markers; Start fires the cues and enters the instance in the director's active list; Stop lets
 * the cues go. Ducks and occlusion move on only when AdvanceDucks and SmoothOcclusion are given
 * time. Release undoes every registration with the director and can be called repeatedly. Without
 * a content object the forwarding calls answer false or a neutral value.
 */
#include "FMOD/SoundInstance.h"

#include "FMOD/AudioDirector.h"
#include "FMOD/Content.h"
#include "FMOD/MusicController.h"
#include "FMOD/SoundEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
// Sound designers write fade-ins of a few milliseconds; a 3D sound needs this much not to click
// when the limiter brings it back.
constexpr int32_t kInstanceMinFadeInMs = 100;
// Voice-over lines are named at most this long in a category event's list of lines.
constexpr size_t kInstanceLineTokenLength = 15;
// Occlusion units per second: a full change from 0 to 1 takes about 0.83 s.
constexpr float kInstanceOcclusionRate = 1.2f;

// SetupVoiceOverFallback tries these in order, and the first event that lists the line wins.
const char16_t* const kInstanceVoiceCategories[] = {u"VOconversation", u"VOambient", u"VOambient_ss", u"VOnarration"};

// The part before the first slash: "a/b/c" gives "a", and a path without a slash is its own
// project.
YDBase::YDString InstanceProjectOf(const YDBase::YDString& path)
{
    const int slash = path.Find(u'/');
    return slash < 0 ? path : path.Left(static_cast<size_t>(slash));
}

std::string InstanceWithoutSpaces(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

// A whole number or decimal, spaces around it allowed; false for anything else.
bool InstanceNumber(std::string_view text, double& out)
{
    // Copied because strtod needs a terminated string, which a view into a longer text does not
    // give.
    std::string trimmed(text);
    const size_t first = trimmed.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    trimmed = trimmed.substr(first, trimmed.find_last_not_of(" \t") - first + 1);
    char* end = nullptr;
    out = std::strtod(trimmed.c_str(), &end);
    // The end check refuses "12x", and the finite check refuses "inf" and "nan", which strtod
    // itself accepts. The out value may have been written even when the answer is false.
    return end && *end == '\0' && std::isfinite(out);
}

// Empty parts are kept, so "a,,b" gives three, and an empty text gives one empty part; callers may
// therefore read parts[0] unchecked. The parts point into the text and must not outlive it.
std::vector<std::string_view> InstanceSplit(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

YDBase::YDString InstanceWide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}
}

float SoundLevelToGain(float decibels)
{
    // -20 dB gives 0.1 and -6 dB about 0.5. From about -60 dB down the result is plain silence,
    // and anything above 0 dB is held at 1.
    const float gain = std::pow(10.0f, decibels / 20.0f);
    // Written as a negation so that a NaN also ends as silence.
    if (!(gain > 0.001f))
        return 0.0f;
    return gain > 1.0f ? 1.0f : gain;
}

// --- duck envelopes ------------------------------------------------------------------------------

void DuckEnvelope::Trigger()
{
    released = false;
    // A trigger during the attack lets it run on; during the hold it only restarts the hold time,
    // and the volume stays down.
    if (state != Attack)
        elapsed = 0.0f;
    if (state == Idle || state == Release || state == Finished)
        state = Attack;
}

// Moves the envelope by dt seconds. With attack 0.5, gain 0.25 and 0.25 s elapsed, the volume is 1
// - 0.25 * 0.75 / 0.5 = 0.625; the release runs the same line back up to 1.
void DuckEnvelope::Advance(float dt)
{
    switch (state)
    {
    case Attack:
        elapsed += dt;
        if (attack > 0.0f)
        {
            volume = 1.0f - elapsed * (1.0f - gain) / attack;
            currentPitch = elapsed * pitch / attack;
        }
        // A zero attack goes straight to the hold without dividing by it, and an overshoot of the
        // ramp is replaced by the exact gain and pitch.
        if (!(attack > 0.0f) || elapsed > attack)
        {
            state = Hold;
            volume = gain;
            currentPitch = pitch;
            elapsed = 0.0f;
        }
        break;
    case Hold:
        // The hold time counts only after the duck was released, so the category stays lowered for
        // as long as the sound keeps it. A release during the attack takes effect here, once the
        // attack has finished.
        if (!released)
            break;
        elapsed += dt;
        if (elapsed >= hold)
        {
            state = Release;
            elapsed = 0.0f;
        }
        break;
    case Release:
        elapsed += dt;
        if (release > 0.0f)
        {
            volume = gain + elapsed * (1.0f - gain) / release;
            currentPitch = pitch * (1.0f - elapsed / release);
        }
        if (!(release > 0.0f) || elapsed > release)
        {
            // The finished state keeps neutral levels, so AdvanceDucks can go on writing them
            // without effect on the ramp.
            state = Finished;
            volume = 1.0f;
            currentPitch = 0.0f;
        }
        break;
    default:
        break;
    }
}

// --- construction and release ----------------------------------------------------------------------

SoundInstance::SoundInstance(AudioDirector* director) : m_director(director ? director : &AudioDirector::Get())
{
    // With no renderer the content stays null; Init then fails, and the other methods test for it.
    if (YdrinPrivate::CContentRenderer* renderer = m_director->GetRenderer())
        m_content.reset(renderer->CreateContent());
}

SoundInstance::SoundInstance(SoundEmitter& emitter) : SoundInstance(&emitter.GetDirector())
{
    // The delegated constructor has made the content by now, so the emitter's place has somewhere
    // to go.
    emitter.AttachSound(this);
}

SoundInstance::~SoundInstance()
{
    // Whoever deletes an instance without releasing it would leave it in the director's lists.
    Release();
}

void SoundInstance::Release()
{
    if (m_released)
        return;
    // Set before anything else runs, so a handler that calls Release again from inside Stop
    // returns at once.
    m_released = true;
    m_ducks.clear();
    Stop(false);
    // Stop returns early when there is no content, so the count is lowered here as well; a second
    // call does nothing.
    LowerCategoryCount();
    LeaveLimitedGroup();
    m_director->UnregisterInstance(this);
    m_cache.reset();
    // The content goes before the project is given back, so it does not outlast the hold on its
    // own project.
    m_content.reset();
    if (m_projectAcquired)
        m_director->ReleaseProject(m_projectName, false);
    m_projectAcquired = false;
    m_projectName.clear();
    m_reverbZone.clear();
    m_pausedCategories.clear();
    m_musicTrack.clear();
    m_eventName.clear();
    m_category.clear();
}

void SoundInstance::LeaveLimitedGroup()
{
    // A non-empty path means that this instance stands in the director's limited list under that
    // path.
    if (m_limitedPath.IsEmpty())
        return;
    m_director->RemoveLimited(m_limitedPath, this);
    m_limitedPath.clear();
}

void SoundInstance::RaiseCategoryCount()
{
    if (m_counted)
        return;
    YDBase::YDString category;
    if (GetCategoryName(category) && m_director->RaiseCategoryCount(category))
    {
        m_counted = true;
        // The category is remembered by name, because a later Init may move the instance to an
        // event of another category while the old count is still to be lowered.
        m_countedCategory = category;
    }
}

void SoundInstance::LowerCategoryCount()
{
    if (!m_counted)
        return;
    m_counted = false;
    m_director->LowerCategoryCount(m_countedCategory);
    m_countedCategory.clear();
}

// --- Init ----------------------------------------------------------------------------------------

bool SoundInstance::Init(const YDBase::YDString& path, bool acquireProject, bool precacheProject, bool nonBlocking)
{
    // False can come after part of the work is done: a project acquired here stays held until
    // Release or the next acquiring Init.
    if (path.IsEmpty())
        return false;
    // -1 stands for "not started"; Start relies on it for its answer.
    m_elapsed = -1.0f;
    m_channelTime = -1.0f;
    if (!m_content)
        return false;
    m_eventName = path;
    m_category.clear();
    if (acquireProject)
    {
        // A second Init of the same instance holds one project, not two.
        if (m_projectAcquired)
            m_director->ReleaseProject(m_projectName, false);
        m_projectName = InstanceProjectOf(path);
        m_projectAcquired = m_director->AcquireProject(m_projectName, precacheProject);
    }
    // A negative limit means no limit, and 0 refuses every ambient line. With a limit of 4, the
    // fifth is refused while four are counted.
    const int32_t maxLines = m_director->GetSettings().MaxAmbientVoiceLines;
    if (maxLines >= 0 && m_content->IsAmbientVoiceEvent(path) && m_director->GetAmbientVoiceCount() >= maxLines)
        return false;
    // Forgets a voice line claimed by an earlier Init; otherwise GetEventPath would still answer
    // with that line's name.
    m_content->SetVoiceEntry(-1, YDBase::YDString());
    if (!m_content->Setup(path, nonBlocking, false) && !SetupVoiceOverFallback(path, nonBlocking, true))
        return false;

    YdrinPrivate::SoundPropertyValue fix;
    m_playbackLimited = m_content->GetUserProperty(YDBase::YDString(u"UseMaxPlaybacksFix"), fix) && fix.type == 0 &&
                        fix.integer == 1;
    YdrinPrivate::SoundProperties properties;
    const bool read = m_content->GetProperties(properties, true);
    if (read)
    {
        m_maxDistance = properties.maxDistance;
        m_is3D = properties.is3D;
        m_headRelative = properties.headRelative;
    }
    m_timeParameter = m_content->GetParameterIndex(YDBase::YDString(u"time"));
    // An instance set up again for another event leaves its former group before it can join the
    // new one.
    if (m_limitedPath != path)
        LeaveLimitedGroup();
    if (m_playbackLimited)
    {
        // An empty path means not yet listed, so a repeated Init for the same event does not add
        // the instance twice.
        if (m_limitedPath.IsEmpty())
            m_director->AddLimited(path, this);
        m_limitedPath = path;
        if (read)
        {
            m_maxPlaybacks = properties.maxPlaybacks;
            if (m_is3D && !m_headRelative && properties.fadeInMs < kInstanceMinFadeInMs)
            {
                // Goes through SetProperties so that the longer fade-in lands in the cache and
                // Start applies it again. An authored 20 ms becomes 100 ms; 150 ms is left alone.
                YdrinPrivate::SoundProperties raised = properties.Kept();
                raised.fadeInMs = kInstanceMinFadeInMs;
                SetProperties(raised);
            }
        }
    }
    else
        LeaveLimitedGroup();
    m_content->GetLength(m_lengthMs, false);
    // Cues are parameters of the event, so they can be read only after Setup has succeeded.
    ReadCueMarkers();
    // A reference to the member, so GetCategoryName also fills m_category.
    YDBase::YDString& category = m_category;
    if (GetCategoryName(category) && (category == u"VOnarration" || category == u"VOconversation"))
        m_occludable = false;
    YDBase::YDString group;
    // A music event is refused unless its group is "cutscene". This comes last, so the instance is
    // already fully set up when false is returned.
    if (category == u"music" && !(GetGroupName(group) && group == u"cutscene"))
        return false;
    return true;
}

// Finds a line that has no event of its own. For "Proj/vo/npc/LINE01" it sets up
// "proj/vo/npc/VOconversation" and the other categories in turn, and looks for "LINE01" in each
// one's list. Only the folder is lowered; the line's name must match in case.
bool SoundInstance::SetupVoiceOverFallback(const YDBase::YDString& path, bool nonBlocking, bool claimLine)
{
    const int slash = path.ReverseFind(u'/');
    if (slash < 0)
        return false;
    const YDBase::YDString folder = path.Left(static_cast<size_t>(slash) + 1).ToLower();
    const std::string leaf = path.Mid(static_cast<size_t>(slash) + 1).ToNarrow().c_str();
    // The search starts at index 1, so a project name has to stand before "/vo/".
    if (folder.Find(u"/vo/", 1) < 1)
        return false;
    for (const char16_t* category : kInstanceVoiceCategories)
    {
        if (!m_content->Setup(folder + category, nonBlocking, true))
            continue;
        YdrinPrivate::SoundPropertyValue lines;
        // An event that exists but has no text property with the list is passed over like a
        // missing one.
        if (!m_content->GetUserProperty(YDBase::YDString(u"all_lines_list"), lines) || lines.type != 2)
            continue;
        const std::string list = lines.text.ToNarrow().c_str();
        int32_t number = 0;
        for (std::string_view token : InstanceSplit(list, ';'))
        {
            // Whatever follows the first 15 characters of a list entry is ignored in the
            // comparison.
            if (token.substr(0, kInstanceLineTokenLength) == leaf)
            {
                // A question about the line plays nothing and leaves the line's copies playing.
                if (!claimLine)
                    return true;
                // Copies of the line that already play are stopped before this instance claims it.
                m_director->StopSoundsByName(path);
                m_content->SetVoiceEntry(number, InstanceWide(leaf));
                return true;
            }
            // The number is the entry's position in the list, with empty entries counted too: in
            // "a;b;c" the line "c" is number 2.
            ++number;
        }
    }
    return false;
}

// The question is answered by setting up this instance's own content, so afterwards it points at
// the event last tried rather than at the one from Init.
bool SoundInstance::HasLine(const YDBase::YDString& path)
{
    if (path.IsEmpty() || !m_content)
        return false;
    return m_content->Setup(path, false, false) || SetupVoiceOverFallback(path, false, false);
}

void SoundInstance::ReadCueMarkers()
{
    // Emptied first, so that a second Init does not add its cues to those of the former event.
    m_ducks.clear();
    m_pausedCategories.clear();
    m_musicTrack.clear();
    m_musicTemporary = 0;
    m_musicDelay = 0.0f;
    YdrinPrivate::SoundParameterInfo info;
    for (int32_t index = 0; m_content->GetParameterByIndex(index, info); ++index)
    {
        // A parameter without a name is read as an empty one and matches no marker.
        const std::string_view name = info.name ? std::string_view(info.name) : std::string_view();
        if (const size_t at = name.find("#duck:"); at != std::string_view::npos)
        {
            // "#duck:music,200,500,1000,-20" lowers "music" to gain 0.1 over 0.2 s, holds it 0.5 s
            // after the release and brings it back over 1 s. The sixth value, the pitch, may be
            // left out.
            const std::vector<std::string_view> values = InstanceSplit(name.substr(at + 6), ',');
            double times[3] = {};
            double level = 0.0;
            double pitch = 0.0;
            // Fewer than five values, or one that is no number, makes no envelope.
            if (values.size() < 5 || !InstanceNumber(values[1], times[0]) || !InstanceNumber(values[2], times[1]) ||
                !InstanceNumber(values[3], times[2]) || !InstanceNumber(values[4], level) ||
                (values.size() > 5 && !InstanceNumber(values[5], pitch)))
                continue;
            // Zero times are allowed and make a step; a negative one drops the whole marker.
            if (times[0] < 0.0 || times[1] < 0.0 || times[2] < 0.0)
                continue;
            DuckEnvelope duck;
            duck.category = InstanceWide(InstanceWithoutSpaces(values[0]));
            duck.attack = static_cast<float>(times[0] * 0.001);
            duck.hold = static_cast<float>(times[1] * 0.001);
            duck.release = static_cast<float>(times[2] * 0.001);
            duck.gain = SoundLevelToGain(static_cast<float>(level));
            duck.pitch = static_cast<float>(pitch);
            m_ducks.push_back(duck);
        }
        else if (const size_t at = name.find("#pause:"); at != std::string_view::npos)
        {
            std::string_view rest = name.substr(at + 7);
            rest = rest.substr(0, rest.find(','));
            const YDBase::YDString category = InstanceWide(InstanceWithoutSpaces(rest));
            // A category named by two markers is listed once, so each pause is matched by one
            // resume.
            if (std::find(m_pausedCategories.begin(), m_pausedCategories.end(), category) == m_pausedCategories.end())
                m_pausedCategories.push_back(category);
        }
        else if (const size_t at = name.find("#music:"); at != std::string_view::npos)
        {
            // "#music:death,1,1500" asks for the track "death" as a temporary one after 1.5 s. The
            // tracks "combat" and "main" are not made temporary, whatever the second value says.
            const std::vector<std::string_view> values = InstanceSplit(name.substr(at + 7), ',');
            const std::string track = InstanceWithoutSpaces(values[0]);
            m_musicTrack = InstanceWide(track);
            double value = 0.0;
            m_musicTemporary = values.size() > 1 && InstanceNumber(values[1], value) && value >= 1.0 &&
                                       track != "combat" && track != "main"
                                   ? 1
                                   : 0;
            if (values.size() > 2 && InstanceNumber(values[2], value))
                m_musicDelay = static_cast<float>(value * 0.001);
        }
    }
}

// --- Start and Stop ------------------------------------------------------------------------------

bool SoundInstance::Start(bool paused, bool applyCutsceneRules)
{
    if (!m_content)
        return false;
    // The cues go out before the event is fetched, so they take effect even if the event then
    // cannot be started; StopCues ends the ducks and the pauses.
    for (DuckEnvelope& duck : m_ducks)
        duck.Trigger();
    for (const YDBase::YDString& category : m_pausedCategories)
        m_director->PauseCategory(category, true);
    if (!m_musicTrack.IsEmpty())
        if (MusicController* music = m_director->GetMusicController())
            music->QueueCue(m_musicTrack, m_musicTemporary != 0, m_musicDelay);
    if (!m_content->EnsureEvent())
        return false;
    // Values set through SetProperties are put on the event before it sounds.
    if (m_cache)
        m_content->SetProperties(*m_cache);
    const int32_t mode = m_director->GetState();
    if (applyCutsceneRules && (mode == 4 || mode == 5))
    {
        YDBase::YDString category;
        GetCategoryName(category);
        // Voice categories and the three named ones keep their distance. The test for 1 leaves
        // alone a scale that was already set; with a scale of 2, a maximum distance of 30 becomes
        // 60.
        if (category.Find(u"VO") < 0 && m_distanceScale == 1.0f && category != u"CRambient_ss" &&
            category != u"dog_main" && category != u"dog_ambient")
        {
            m_distanceScale = m_director->GetSettings().CutsceneDistanceScale;
            ApplyDistanceScale();
        }
        m_content->SetParameter(YDBase::YDString(u"cutscene"), 1.0f, false);
    }
    m_director->ComputeOcclusion(*this, true);
    if (m_content->Start(paused))
    {
        m_held = false;
        m_director->AddActive(this);
        m_elapsed = 0.0f;
        RaiseCategoryCount();
        // An event can have started without a channel yet; the channel time then stays at -1, and
        // the length from Init is kept.
        if (m_content->IsPlaying(true))
        {
            m_channelTime = 0.0f;
            m_content->GetLength(m_lengthMs, false);
        }
    }
    // Init left the time at -1, so this is true once a start has succeeded since then.
    return m_elapsed >= 0.0f;
}

bool SoundInstance::Stop(bool immediate)
{
    if (!m_content)
        return false;
    if (m_autoRelease)
    {
        m_elapsed = 9999.0f;
        m_channelTime = 9999.0f;
    }
    StopCues();
    // Does nothing when the count was not raised, so stopping twice lowers it once.
    LowerCategoryCount();
    m_held = true;
    return m_content->Stop(immediate);
}

void SoundInstance::StopCues()
{
    // This only begins the way back: the envelopes stay in the list, and AdvanceDucks has to keep
    // running after the stop until they finish, or the category stays lowered.
    for (DuckEnvelope& duck : m_ducks)
        duck.ReleaseDuck();
    // Resumed from a copy: resuming may run handlers that reach this instance.
    const std::vector<YDBase::YDString> paused = std::move(m_pausedCategories);
    // A moved-from vector has no promised content, so it is emptied explicitly; a second stop then
    // resumes nothing. ReadCueMarkers fills it again at the next Init.
    m_pausedCategories.clear();
    for (const YDBase::YDString& category : paused)
        m_director->PauseCategory(category, false);
}

bool SoundInstance::HasUnfinishedDuck() const
{
    return std::any_of(m_ducks.begin(), m_ducks.end(), [](const DuckEnvelope& duck) { return duck.IsActive(); });
}

void SoundInstance::AdvanceDucks(float dt)
{
    YdrinPrivate::CContentRenderer* renderer = m_director->GetRenderer();
    for (DuckEnvelope& duck : m_ducks)
    {
        duck.Advance(dt);
        if (renderer)
            renderer->SetCategoryLevels(duck.category, &duck.volume, nullptr, &duck.currentPitch);
    }
}

void SoundInstance::SetAutoRelease(bool acquireProject)
{
    // Takes the project only if Init did not, and only on the first call. The name comes from the
    // event path, so Init has to come first; Release gives the project back.
    if (!m_autoRelease && !m_projectAcquired && acquireProject)
    {
        m_projectName = InstanceProjectOf(m_eventName);
        m_projectAcquired = m_director->AcquireProject(m_projectName, false);
    }
    m_autoRelease = true;
}

// --- settings ------------------------------------------------------------------------------------

void SoundInstance::SetReverbZone(const YDBase::YDString& name)
{
    m_reverbZone = name;
    if (m_content)
        m_content->SetReverbZoneName(name);
}

void SoundInstance::SetVolumeDb(float decibels)
{
    // An infinite or NaN level is ignored, and the former volume stays.
    if (m_content && std::isfinite(decibels))
        m_content->SetVolumeFactor(SoundLevelToGain(decibels));
}

bool SoundInstance::GetEventPath(YDBase::YDString& path) const
{
    if (!m_content)
        return false;
    path = m_content->GetPath();
    int32_t index = -1;
    YDBase::YDString entry;
    m_content->GetVoiceEntry(index, entry);
    // A claimed voice line plays inside its category's event, so the last part of the path is
    // replaced: "proj/vo/npc/VOambient" with the entry "LINE01" reads "proj/vo/npc/LINE01".
    if (index >= 0)
    {
        const int slash = path.ReverseFind(u'/');
        path = (slash < 0 ? YDBase::YDString() : path.Left(static_cast<size_t>(slash) + 1)) + entry;
    }
    return true;
}

void SoundInstance::GetPosition(Math::Vector3f& out) const
{
    if (!m_content)
    {
        out = Math::Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    const Math::Vector4f& at = m_content->GetPosition();
    out = Math::Vector3f(at.x, at.y, at.z);
}

void SoundInstance::SetOrientationFromRotation(const Math::Quaternion& rotation)
{
    // Uses the same +Y forward axis as SoundEmitter::SetFacing, so both ways of turning a sound
    // agree.
    Set3DOrientation(Math::QuaternionRotate(rotation, Math::Vector3f(0.0f, 1.0f, 0.0f)));
}

void SoundInstance::SetOrientation(const Math::Vector4f& orientation)
{
    SetOrientationFromRotation(Math::Quaternion(orientation.x, orientation.y, orientation.z, orientation.w));
}

bool SoundInstance::GetProperties(YdrinPrivate::SoundProperties& out, bool authored) const
{
    // Values set on this instance win over the event's; the authored form passes the cache by.
    if (!authored && m_cache)
    {
        out = *m_cache;
        return true;
    }
    return m_content && m_content->GetProperties(out, !authored);
}

bool SoundInstance::SetProperties(const YdrinPrivate::SoundProperties& properties)
{
    // The cache is filled even when there is no content and the answer is false; from then on it
    // is what GetProperties reports.
    if (!m_cache)
        m_cache = std::make_unique<YdrinPrivate::SoundProperties>();
    *m_cache = properties.Kept();
    m_is3D = m_cache->is3D;
    m_maxDistance = m_cache->maxDistance;
    return m_content && m_content->SetProperties(*m_cache);
}

bool SoundInstance::ApplyDistanceScale()
{
    // m_maxDistance stays unscaled, so calling this repeatedly does not multiply the scale into
    // itself.
    return m_content && m_content->SetMaxDistance(m_distanceScale * m_maxDistance);
}

bool SoundInstance::GetProperties(int32_t block, Ydrin::SoundEventProperties& out) const
{
    YdrinPrivate::SoundProperties properties;
    // Block 0 is the only one answered; for another block the output is left untouched.
    if (block != 0 || !GetProperties(properties, false))
        return false;
    out.volume = properties.volume;
    out.pitch = properties.pitch;
    out.fadeIn = properties.fadeInMs;
    out.fadeOut = properties.fadeOutMs;
    out.afterFadeOut = 0;
    out.minDistance = properties.minDistance;
    out.maxDistance = properties.maxDistance;
    out.coneInside = properties.coneInsideAngle;
    out.coneOutside = properties.coneOutsideAngle;
    out.coneOutsideVolume = properties.coneOutsideVolume;
    return true;
}

void SoundInstance::SetProperties(int32_t block, const Ydrin::SoundEventProperties& in)
{
    YdrinPrivate::SoundProperties properties;
    // The current values are read first, so that properties the interface's structure does not
    // carry survive the write below.
    if (block != 0 || !GetProperties(properties, false))
        return;
    properties.volume = in.volume;
    properties.pitch = in.pitch;
    properties.fadeInMs = in.fadeIn;
    properties.fadeOutMs = in.fadeOut;
    properties.minDistance = in.minDistance;
    properties.maxDistance = in.maxDistance;
    properties.coneInsideAngle = in.coneInside;
    properties.coneOutsideAngle = in.coneOutside;
    properties.coneOutsideVolume = in.coneOutsideVolume;
    SetProperties(properties);
}

// --- the interface's forms -------------------------------------------------------------------------

bool SoundInstance::Init(const YDBase::YDString& eventName, int32_t instances, bool positional, int32_t flags)
{
    // Read by SoundEmitter::PassOnChanges, which places a sound that is not positional at the
    // listener.
    m_positioned = positional;
    return Init(eventName, instances > 0, false, flags != 0);
}

YDBase::YDString SoundInstance::GetPlayingResource() const
{
    YDBase::YDString path;
    if (!IsPlaying(false) || !GetEventPath(path))
        return {};
    return path;
}

bool SoundInstance::GetParameterAt(int32_t index, Ydrin::SoundEventParameter& out) const
{
    YdrinPrivate::SoundParameterInfo info;
    if (!m_content || !m_content->GetParameterByIndex(index, info))
        return false;
    out.name = info.name ? InstanceWide(info.name) : YDBase::YDString();
    out.value = info.value;
    out.minimum = info.minimum;
    out.maximum = info.maximum;
    out.seekSpeed = info.seekSpeed;
    out.velocity = info.velocity;
    return true;
}

void SoundInstance::SetParameterAt(int32_t index, const Ydrin::SoundEventParameter& parameter)
{
    if (!m_content)
        return;
    YdrinPrivate::SoundParameterInfo info;
    info.value = parameter.value;
    info.minimum = parameter.minimum;
    info.maximum = parameter.maximum;
    info.seekSpeed = parameter.seekSpeed;
    info.velocity = parameter.velocity;
    m_content->SetParameterByIndex(index, info);
}

int32_t SoundInstance::GetLengthMs() const
{
    // Held at the largest 32-bit value, about 24.8 days, instead of wrapping to a negative length.
    return m_lengthMs > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(m_lengthMs);
}

bool SoundInstance::GetPlayPosition(int64_t& milliseconds) const
{
    // Read into a local, so the caller's value is unchanged when the answer is false.
    uint64_t at = 0;
    if (!m_content || !m_content->IsPlaying(false) || !m_content->GetPlayPosition(at))
        return false;
    milliseconds = static_cast<int64_t>(at);
    return true;
}

// --- occlusion -----------------------------------------------------------------------------------

void SoundInstance::SetOcclusionTargets(float direct, float reverb)
{
    // Only the targets move here; the sound hears them through SmoothOcclusion.
    m_targetDirect = direct;
    m_targetReverb = reverb;
}

void SoundInstance::SmoothOcclusion(float dt)
{
    if (m_currentDirect == m_targetDirect)
        return;
    // A zero or negative step jumps straight to the target, which sets the value without a glide.
    if (dt <= 0.0f)
        m_currentDirect = m_targetDirect;
    else
    {
        // A dt of 0.1 moves the value by 0.12. From 0.95 towards 1 the limit stops it at exactly
        // 1, which the equality test above needs to end the movement.
        const float step = dt * kInstanceOcclusionRate;
        if (m_currentDirect < m_targetDirect)
            m_currentDirect = std::min(m_currentDirect + step, m_targetDirect);
        else
            m_currentDirect = std::max(m_currentDirect - step, m_targetDirect);
    }
    // The reverb part is not smoothed; it takes its target in one step.
    m_currentReverb = m_targetReverb;
    if (m_content)
        m_content->Set3DOcclusion(m_currentDirect, m_currentReverb);
}

// --- forwarding ----------------------------------------------------------------------------------

bool SoundInstance::IsPlaying(bool requireActiveChannels) const
{
    return m_content && m_content->IsPlaying(requireActiveChannels);
}

bool SoundInstance::IsValid() const
{
    return m_content && m_content->IsValid();
}

bool SoundInstance::ReleaseEvent()
{
    return m_content && m_content->ReleaseEvent();
}

bool SoundInstance::GetLength(uint64_t& ms, bool startIfNeeded)
{
    return m_content && m_content->GetLength(ms, startIfNeeded);
}

bool SoundInstance::GetAudibility(float& audibility) const
{
    // Cleared first, so a caller that ignores the answer reads silence when there is no content.
    audibility = 0.0f;
    return m_content && m_content->GetAudibility(audibility, nullptr, nullptr);
}

bool SoundInstance::ApplyLevels()
{
    return m_content && m_content->ApplyLevels();
}

bool SoundInstance::SetParameter(const YDBase::YDString& name, float value, bool immediate)
{
    return m_content && m_content->SetParameter(name, value, immediate);
}

int32_t SoundInstance::GetParameterIndex(const YDBase::YDString& name) const
{
    return m_content ? m_content->GetParameterIndex(name) : -1;
}

bool SoundInstance::GetCategoryName(YDBase::YDString& name) const
{
    name.clear();
    // True whenever there is content, even if the name came back empty; callers have to look at
    // the name itself.
    return m_content && (m_content->GetCategoryName(name), true);
}

bool SoundInstance::GetGroupName(YDBase::YDString& name) const
{
    return m_content && m_content->GetGroupName(name);
}

bool SoundInstance::Set3DPosition(const Math::Vector3f& position)
{
    return m_content && m_content->Set3DPosition(position);
}

bool SoundInstance::Set3DOrientation(const Math::Vector3f& forward)
{
    return m_content && m_content->Set3DOrientation(forward);
}

bool SoundInstance::Set3DVelocity(const Math::Vector3f& velocity)
{
    return m_content && m_content->Set3DVelocity(velocity);
}

bool SoundInstance::SetPitchOffset(float offset)
{
    return m_content && m_content->SetPitchOffset(offset);
}

bool SoundInstance::Pause()
{
    // Marks the wish to be silent, whether or not the content could pause. Stop sets it too;
    // Resume and a successful Start clear it.
    m_held = true;
    return m_content && m_content->Pause();
}

bool SoundInstance::Resume()
{
    m_held = false;
    return m_content && m_content->Resume();
}

// --- SoundList -----------------------------------------------------------------------------------

void SoundList::SetReverbZone(const YDBase::YDString& name)
{
    // Null entries are allowed in the list and skipped.
    for (SoundInstance* instance : instances)
        if (instance)
            instance->SetReverbZone(name);
    reverbZone = name;
}
