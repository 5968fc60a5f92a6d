/*
 * Plays and queries one FMOD event on behalf of a content object. Setup keeps the path, and Fetch
 * turns it into the held event; Start then pushes callback, levels, placement and reverb routing
 * into the kit. Two flags qualify the held pointer: m_startedHeld marks an event that was started
 * and must be stopped before it is let go, m_infoHeld marks an information record that cannot be
 * played. Volume and pitch meet in ApplyLevels, which joins the renderer's category levels with
 * this object's own factors, so a new factor waits for the next ApplyLevels or Start.
 * DetachFromKit forgets the kit's pointers without calling the kit.
 */
#include "FMOD/Content_FMOD.h"

#include "FMOD/ContentRenderer_FMOD.h"

#include <cmath>
#include <string>

namespace YdrinPrivate
{
namespace
{
// Below this a fade-out clicks: the authored value is raised to it.
constexpr int32_t kContentFadeOutFloorMs = 34;
// Taking kContentReverbInstances out of this mask leaves 0x07, the bits SendReverb keeps beside
// the one instance it opens.
constexpr uint32_t kContentReverbAll = 0xF7;
constexpr uint32_t kContentReverbInstances = 0xF0;

// With thisInstance true the kit answers the value of this event instance, with false the authored
// value shared by its instances. T must be the type the kit holds for that index, since the call
// takes a bare pointer. Most callers put a default in `out` beforehand and go on when the read
// fails.
template <class T>
bool ContentProperty(FMOD::Event* event, int32_t index, T& out, bool thisInstance)
{
    return event->getPropertyByIndex(index, &out, thisInstance) == FMOD::kOk;
}

// Writes to this instance alone, so other instances of the same event keep their values. T has to
// match the property: an integer property given a float would be read as the wrong bits.
template <class T>
bool ContentSetProperty(FMOD::Event* event, int32_t index, T value)
{
    return event->setPropertyByIndex(index, &value, true) == FMOD::kOk;
}

// The first channel of the group tree, depth first, that answers `call`.
template <class F>
bool ContentSearchChannels(FMOD::ChannelGroup* group, F&& call)
{
    int32_t count = 0;
    // A channel that cannot be fetched, or for which `call` answers false, is passed over and the
    // search goes on. Since the first true ends it, a `call` that changes something takes effect
    // on one channel at most.
    if (group->getNumChannels(&count) == FMOD::kOk)
        for (int32_t i = 0; i < count; ++i)
        {
            FMOD::Channel* channel = nullptr;
            if (group->getChannel(i, &channel) == FMOD::kOk && channel && call(channel))
                return true;
        }
    // The group's own channels are done by now, so `count` is reused for its child groups.
    if (group->getNumGroups(&count) != FMOD::kOk)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        FMOD::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == FMOD::kOk && child && ContentSearchChannels(child, call))
            return true;
    }
    return false;
}

// Answers the length of the sound on the first channel that can tell one. An event that has no
// channels yet gives false and leaves ms as it was.
bool ContentFindLength(FMOD::Event* event, uint64_t& ms)
{
    FMOD::ChannelGroup* group = nullptr;
    if (event->getChannelGroup(&group) != FMOD::kOk || !group)
        return false;
    return ContentSearchChannels(group, [&](FMOD::Channel* channel) {
        FMOD::Sound* sound = nullptr;
        uint32_t length = 0;
        if (channel->getCurrentSound(&sound) != FMOD::kOk || !sound ||
            sound->getLength(&length, FMOD::kTimeUnitMs) != FMOD::kOk)
            return false;
        ms = length;
        return true;
    });
}
}

CContent_FMOD::CContent_FMOD(CContentRenderer_FMOD* renderer) : CContent(renderer) {}

CContent_FMOD::~CContent_FMOD()
{
    if (m_event)
    {
        // The callback carries `this` as its user data, so it is taken off before the object goes;
        // the event itself may live on in the kit.
        m_event->setCallback(nullptr, nullptr);
        // Passing false lets the authored fade-out run instead of cutting the sound.
        if (m_startedHeld)
            m_event->stop(false);
    }
}

// Drops each kit pointer without a call on it. Afterwards the destructor finds no event and leaves
// the kit alone. m_levels goes too, because it points into the renderer's records.
void CContent_FMOD::DetachFromKit()
{
    m_event = nullptr;
    m_startedHeld = false;
    m_infoHeld = false;
    m_levels = nullptr;
    CContent::DetachFromKit();
}

CContentRenderer_FMOD* CContent_FMOD::Renderer() const
{
    // Only CContentRenderer_FMOD makes this class.
    return static_cast<CContentRenderer_FMOD*>(GetRenderer());
}

bool CContent_FMOD::KitReady() const
{
    const CContentRenderer_FMOD* renderer = Renderer();
    return renderer && renderer->IsEventSystemInitialised();
}

// Gets the event for m_path and makes it the held one. Information mode replaces the held pointer
// with the record, or with null when refused. The other modes clear pointer and flags on refusal.
// m_path must be set beforehand; category, levels and authored pitch are not read again here.
bool CContent_FMOD::Fetch(uint32_t mode)
{
    std::string path;
    if (!KitReady() || !KitNarrowName(m_path, path))
        return false;
    FMOD::Event* event = nullptr;
    const FMOD::Result result = Renderer()->GetEventSystem()->getEvent(path.c_str(), mode, &event);
    if (mode == FMOD::kModeInfoOnly)
    {
        m_event = result == FMOD::kOk ? event : nullptr;
        m_startedHeld = false;
        m_infoHeld = m_event != nullptr;
        return m_event != nullptr;
    }
    if (result != FMOD::kOk || !event)
    {
        m_event = nullptr;
        m_startedHeld = false;
        m_infoHeld = false;
        return false;
    }
    // The kit may hand back the very event already held, and stopping that would stop the one just
    // fetched. A different one that was started is stopped here, as its pointer is about to be
    // overwritten.
    if (m_event && m_event != event && m_startedHeld)
        m_event->stop(false);
    m_event = event;
    m_startedHeld = false;
    m_infoHeld = false;
    return true;
}

// Needs a held event. True means the category's name was read, not that levels were found:
// m_levels is null when the renderer's map lacks the name, and ApplyLevels then uses neutral
// levels.
bool CContent_FMOD::ReadCategory()
{
    FMOD::EventCategory* category = nullptr;
    const char* name = nullptr;
    // Cleared before the reads, so a failed one cannot leave the previous category's levels in
    // force.
    m_levels = nullptr;
    if (m_event->getCategory(&category) != FMOD::kOk || !category ||
        category->getInfo(nullptr, &name) != FMOD::kOk || !name)
        return false;
    m_categoryName = KitWideName(name);
    m_levels = Renderer()->FindCategory(m_categoryName);
    return true;
}

// Prepares the object for a new path. False can also mean that the category was unreadable; the
// event and its path are kept in that case, while a refused fetch clears the path.
bool CContent_FMOD::Setup(const YDBase::YDString& path, bool nonBlocking, bool entryCallback)
{
    if (!KitReady())
        return false;
    // The entry chosen for an earlier event must not carry over to the new one.
    m_voiceEntryIndex = -1;
    m_path = path;
    if (!Fetch(nonBlocking ? FMOD::kModeNonBlocking : FMOD::kModeBlocking))
    {
        m_path.clear();
        return false;
    }
    m_entryCallback = entryCallback;
    int32_t fadeOut = 0;
    // Both the read and the write use the authored value, so the floor holds for the event's
    // instances in common: 10 becomes 34, while 50 stays.
    if (ContentProperty(m_event, FMOD::kPropFadeOut, fadeOut, false) && fadeOut < kContentFadeOutFloorMs)
    {
        fadeOut = kContentFadeOutFloorMs;
        m_event->setPropertyByIndex(FMOD::kPropFadeOut, &fadeOut, false);
    }
    // Kept apart from the event's current pitch because ApplyLevels adds the duck and the offset
    // to it each time. Adding to the current pitch would pile the offsets up.
    if (!ContentProperty(m_event, FMOD::kPropPitch, m_authoredPitch, false))
        m_authoredPitch = 0.0f;
    m_categoryName.clear();
    return ReadCategory();
}

// A held event in good state is kept; otherwise it is fetched again from m_path, waiting for the
// load. This is how an object recovers after a failed Start.
bool CContent_FMOD::EnsureEvent()
{
    return IsValid() || Fetch(FMOD::kModeBlocking);
}

// When the kit asks which entry of a sound definition to play, the answer is written through
// parameter2. The index is atomic, so SetVoiceEntry may store a new one while this reads it;
// relaxed order is enough because no other data is read along with it.
int32_t CContent_FMOD::EntryCallback(FMOD::Event*, int32_t type, void*, void* parameter2, void* userData)
{
    if (type == FMOD::kCallbackSoundDefSelectIndex && parameter2 && userData)
        *static_cast<int32_t*>(parameter2) =
            static_cast<const CContent_FMOD*>(userData)->m_voiceEntryIndex.load(std::memory_order_relaxed);
    return 0;
}

// The order matters: callback, levels, placement and pause go in before the kit's start, so the
// first sound already has them. With `paused` false an event paused earlier is not resumed here.
bool CContent_FMOD::Start(bool paused)
{
    if (!KitReady() || !m_event)
        return false;
    // The null branch also removes a callback left by an earlier Start on the same event.
    if (m_entryCallback)
        m_event->setCallback(&CContent_FMOD::EntryCallback, this);
    else
        m_event->setCallback(nullptr, nullptr);
    ApplyLevels();
    const FMOD::Vector position{m_position.x, m_position.y, m_position.z};
    const FMOD::Vector velocity{m_velocity.x, m_velocity.y, m_velocity.z};
    const FMOD::Vector forward{m_forward.x, m_forward.y, m_forward.z};
    m_event->set3DAttributes(&position, &velocity, &forward);
    if (paused)
        m_event->setPaused(true);
    // Has to be settled before ApplyReverbRouting, which reads it. Events directly in these three
    // groups get no reverb; an unreadable group name leaves the reverb on.
    m_noReverb = false;
    YDBase::YDString group;
    if (GetGroupName(group))
        m_noReverb = group == u"gui" || group == u"music" || group == u"master";
    if (m_event->start() != FMOD::kOk)
    {
        // The next EnsureEvent fetches a fresh one.
        m_event = nullptr;
        m_startedHeld = false;
        m_infoHeld = false;
        return false;
    }
    m_startedHeld = true;
    // Its result is dropped: an event that started counts as started even when the routing was
    // refused.
    ApplyReverbRouting();
    return true;
}

bool CContent_FMOD::IsValid()
{
    if (!m_event)
        return false;
    uint32_t state = 0;
    if (m_event->getState(&state) != FMOD::kOk)
        return false;
    return !(state & FMOD::kStateError);
}

bool CContent_FMOD::IsPlaying(bool requireActiveChannels)
{
    uint32_t state = 0;
    if (!m_event || m_event->getState(&state) != FMOD::kOk || (state & FMOD::kStateError))
        return false;
    if (!(state & FMOD::kStatePlaying))
        return false;
    // The kit can report an event as playing while none of its channels is active, so callers that
    // need actual sound ask for both.
    return !requireActiveChannels || (state & FMOD::kStateChannelsActive);
}

bool CContent_FMOD::IsReady()
{
    uint32_t state = 0;
    if (!m_event || m_event->getState(&state) != FMOD::kOk)
        return false;
    // After a non-blocking Setup the event is held before its data has arrived; this turns true
    // once loading has ended without an error.
    return (state & FMOD::kStateReady) && !(state & (FMOD::kStateLoading | FMOD::kStateError));
}

// Stops the event and frees its data through the parent group, where the kit keeps that call.
// Nothing held counts as released. When the kit refuses, the pointer stays, so the call can be
// repeated.
bool CContent_FMOD::ReleaseEvent()
{
    if (!m_event)
        return true;
    if (m_infoHeld)
    {
        // The kit's shared record of the event: nothing of it is this object's to free.
        m_event = nullptr;
        m_infoHeld = false;
        return true;
    }
    m_event->stop(false);
    FMOD::EventGroup* parent = nullptr;
    if (m_event->getParentGroup(&parent) != FMOD::kOk || !parent ||
        parent->freeEventData(m_event, true) != FMOD::kOk)
        return false;
    m_event = nullptr;
    m_startedHeld = false;
    return true;
}

bool CContent_FMOD::Pause()
{
    return IsValid() && m_event->setPaused(true) == FMOD::kOk;
}

bool CContent_FMOD::Resume()
{
    return IsValid() && m_event->setPaused(false) == FMOD::kOk;
}

// Moves the first channel that accepts the position; further channels of the event stay where they
// are. An event without channels answers false.
bool CContent_FMOD::SetPlayPosition(uint64_t ms)
{
    FMOD::ChannelGroup* group = nullptr;
    // The kit takes 32 bits: without this check 4294967296 ms would be cast to 0 and jump to the
    // start.
    if (!m_event || ms > UINT32_MAX || m_event->getChannelGroup(&group) != FMOD::kOk || !group)
        return false;
    return ContentSearchChannels(group, [&](FMOD::Channel* channel) {
        return channel->setPosition(uint32_t(ms), FMOD::kTimeUnitMs) == FMOD::kOk;
    });
}

bool CContent_FMOD::GetPlayPosition(uint64_t& ms)
{
    ms = 0;
    FMOD::ChannelGroup* group = nullptr;
    if (!m_event || m_event->getChannelGroup(&group) != FMOD::kOk || !group)
        return false;
    return ContentSearchChannels(group, [&](FMOD::Channel* channel) {
        uint32_t position = 0;
        if (channel->getPosition(&position, FMOD::kTimeUnitMs) != FMOD::kOk)
            return false;
        ms = position;
        return true;
    });
}

// Takes the position from the event's information record, whereas GetPlayPosition asks a channel.
bool CContent_FMOD::GetInfoPosition(uint32_t& ms)
{
    ms = 0;
    FMOD::EventInfo info;
    if (!m_event || m_event->getInfo(nullptr, nullptr, &info) != FMOD::kOk)
        return false;
    ms = info.positionMs;
    return true;
}

// Tries three sources in turn: the channels the event already has, a silent start if allowed, then
// the information record. The silent start swaps the held event, so a caller must not keep the old
// pointer, and nothing is held if the new fetch is refused.
bool CContent_FMOD::GetLength(uint64_t& ms, bool startIfNeeded)
{
    ms = 0;
    if (!m_event)
        return false;
    if (ContentFindLength(m_event, ms))
        return true;
    // The pause comes before the start and is a condition of it: if it were refused, the probe
    // would be heard. An information record is left out since it cannot be started.
    if (startIfNeeded && KitReady() && !m_infoHeld && m_event->setPaused(true) == FMOD::kOk)
    {
        if (m_event->start() != FMOD::kOk)
        {
            // The start drops nothing here: the event is the caller's still.
            m_event->setPaused(false);
            return GetInfoLength(ms);
        }
        // A silent start gives the event its channels for one update; then a fresh event takes
        // its place, so what the caller starts later begins at the start.
        m_startedHeld = true;
        Renderer()->GetSystem()->update();
        const bool found = ContentFindLength(m_event, ms);
        // Stopped at once, because a paused event has no use for a fade-out. A probe that found no
        // length answers false without turning to the information record.
        m_event->stop(true);
        m_event->setPaused(false);
        Fetch(FMOD::kModeBlocking);
        return found;
    }
    return GetInfoLength(ms);
}

// True with 0 ms means the event was read but has no finite length; false means it could not be
// read.
bool CContent_FMOD::GetInfoLength(uint64_t& ms)
{
    ms = 0;
    FMOD::EventInfo info;
    if (!m_event || m_event->getInfo(nullptr, nullptr, &info) != FMOD::kOk)
        return false;
    // A looping entry answers -1: it has no end.
    ms = info.lengthMs > 0 ? uint64_t(info.lengthMs) : 0;
    return true;
}

// Without readable event information the base class gives the answer. The two counts are optional
// and may be null.
bool CContent_FMOD::GetAudibility(float& audibility, int32_t* instances, int32_t* activeInstances)
{
    FMOD::EventInfo info;
    if (!m_event || m_event->getInfo(nullptr, nullptr, &info) != FMOD::kOk)
        return CContent::GetAudibility(audibility, instances, activeInstances);
    audibility = info.audibility;
    if (instances)
        *instances = info.instances;
    if (activeInstances)
        *activeInstances = info.instancesActive;
    return true;
}

// The event stays held, so it can be started again without a fetch.
bool CContent_FMOD::Stop(bool immediate)
{
    return m_event && m_event->stop(immediate) == FMOD::kOk;
}

// Stored for ApplyLevels. An infinite or NaN factor is refused and the former one stays, as it
// would spoil the whole product.
bool CContent_FMOD::SetVolumeFactor(float factor)
{
    if (!std::isfinite(factor))
        return false;
    m_volumeFactor = factor;
    return true;
}

bool CContent_FMOD::SetPitchOffset(float offset)
{
    if (!std::isfinite(offset))
        return false;
    m_pitchOffset = offset;
    return true;
}

bool CContent_FMOD::Set3DOcclusion(float direct, float reverb)
{
    // The base class goes first, so values it refuses never reach the kit. Without an event the
    // answer is false even when the base accepted them.
    return CContent::Set3DOcclusion(direct, reverb) && m_event &&
           m_event->set3DOcclusion(direct, reverb) == FMOD::kOk;
}

bool CContent_FMOD::SetPanLevel(float level)
{
    return CContent::SetPanLevel(level) && m_event && ContentSetProperty(m_event, FMOD::kPropPanLevel, level);
}

bool CContent_FMOD::Set3DPosition(const Math::Vector3f& position)
{
    if (!CContent::Set3DPosition(position) || !m_event)
        return false;
    const FMOD::Vector at{position.x, position.y, position.z};
    // The null arguments leave velocity and facing as the kit has them; the two setters below do
    // the same for their own vector.
    return m_event->set3DAttributes(&at, nullptr, nullptr) == FMOD::kOk;
}

bool CContent_FMOD::Set3DOrientation(const Math::Vector3f& forward)
{
    if (!CContent::Set3DOrientation(forward) || !m_event)
        return false;
    // Sends the m_forward member, as Start does, rather than the argument.
    const FMOD::Vector facing{m_forward.x, m_forward.y, m_forward.z};
    return m_event->set3DAttributes(nullptr, nullptr, &facing) == FMOD::kOk;
}

bool CContent_FMOD::Set3DVelocity(const Math::Vector3f& velocity)
{
    if (!CContent::Set3DVelocity(velocity) || !m_event)
        return false;
    const FMOD::Vector moving{velocity.x, velocity.y, velocity.z};
    return m_event->set3DAttributes(nullptr, &moving, nullptr) == FMOD::kOk;
}

// Works for custom rolloff curves alone; other events answer false and are not changed. For a
// custom curve the instance property is written as a scale of the authored distance: authored 50
// and wanted 100 writes 2.
bool CContent_FMOD::SetMaxDistance(float distance)
{
    int32_t rolloff = 0;
    float authored = 0.0f;
    if (!m_event || !std::isfinite(distance) || !ContentProperty(m_event, FMOD::kPropRolloff, rolloff, true) ||
        !(rolloff & FMOD::kRolloffCustom) || !ContentProperty(m_event, FMOD::kPropMaxDistance, authored, false))
        return false;
    // A custom curve is authored over its maximum distance; an event authored without one has
    // no scale to give.
    if (!(authored > 0.0f))
        return false;
    return ContentSetProperty(m_event, FMOD::kPropMaxDistance, distance / authored);
}

bool CContent_FMOD::GetParameterByIndex(int32_t index, SoundParameterInfo& out)
{
    FMOD::EventParameter* parameter = nullptr;
    int32_t count = 0;
    if (!m_event || m_event->getNumParameters(&count) != FMOD::kOk || index < 0 || index >= count ||
        m_event->getParameterByIndex(index, &parameter) != FMOD::kOk || !parameter)
        return false;
    SoundParameterInfo info;
    // The comma expression copies into `out` after the last read has succeeded, so a partial
    // answer never reaches the caller.
    return parameter->getInfo(nullptr, &info.name) == FMOD::kOk && parameter->getValue(&info.value) == FMOD::kOk &&
           parameter->getRange(&info.minimum, &info.maximum) == FMOD::kOk &&
           parameter->getSeekSpeed(&info.seekSpeed) == FMOD::kOk &&
           parameter->getVelocity(&info.velocity) == FMOD::kOk && (out = info, true);
}

bool CContent_FMOD::SetParameterByIndex(int32_t index, const SoundParameterInfo& info)
{
    FMOD::EventParameter* parameter = nullptr;
    int32_t count = 0;
    if (!m_event || m_event->getNumParameters(&count) != FMOD::kOk || index < 0 || index >= count ||
        m_event->getParameterByIndex(index, &parameter) != FMOD::kOk || !parameter)
        return false;
    // Seek speed and velocity go in before the value because they govern how the parameter moves
    // towards it. A refusal ends the chain, and what was written before it stays.
    return parameter->setSeekSpeed(info.seekSpeed) == FMOD::kOk && parameter->setVelocity(info.velocity) == FMOD::kOk &&
           parameter->setValue(info.value) == FMOD::kOk;
}

bool CContent_FMOD::SetParameter(const YDBase::YDString& name, float value, bool immediate)
{
    std::string narrow;
    FMOD::EventParameter* parameter = nullptr;
    if (!m_event || !std::isfinite(value) || !KitNarrowName(name, narrow) ||
        m_event->getParameter(narrow.c_str(), &parameter) != FMOD::kOk || !parameter)
        return false;
    // Here the parameter travels to the value at its own seek speed.
    if (!immediate)
        return parameter->setValue(value) == FMOD::kOk;
    float seekSpeed = 0.0f;
    // If the speed cannot be read it could not be put back, so nothing is changed.
    if (parameter->getSeekSpeed(&seekSpeed) != FMOD::kOk)
        return false;
    // A seek speed of 0 makes the value jump. The old speed returns right after, also when the
    // value was refused, so later calls glide as authored.
    parameter->setSeekSpeed(0.0f);
    const bool set = parameter->setValue(value) == FMOD::kOk;
    parameter->setSeekSpeed(seekSpeed);
    return set;
}

// Answers -1 for each failure, which GetParameterByIndex and SetParameterByIndex refuse in turn.
int32_t CContent_FMOD::GetParameterIndex(const YDBase::YDString& name)
{
    std::string narrow;
    FMOD::EventParameter* parameter = nullptr;
    int32_t index = -1;
    if (!m_event || !KitNarrowName(name, narrow) || m_event->getParameter(narrow.c_str(), &parameter) != FMOD::kOk ||
        !parameter || parameter->getInfo(&index, nullptr) != FMOD::kOk)
        return -1;
    return index;
}

bool CContent_FMOD::GetUserProperty(const YDBase::YDString& name, SoundPropertyValue& out)
{
    std::string narrow;
    FMOD::PropertyValue value;
    if (!m_event || !KitNarrowName(name, narrow) || m_event->getProperty(narrow.c_str(), &value, true) != FMOD::kOk)
        return false;
    out = CopyKitProperty(value);
    return true;
}

// Sets the same low room level on the flagged instances in one call. A null event answers false.
bool SilenceReverbSends(FMOD::Event* event)
{
    FMOD::ChannelReverbProperties sends;
    sends.room = -10000;
    sends.flags = kContentReverbAll;
    return event && event->setReverbProperties(&sends) == FMOD::kOk;
}

// Closes the sends first and then opens one; without that first step an instance opened for an
// earlier zone would stay open. A negative instance stops after the closing. For 0 and above the
// caller must have checked m_event, as ApplyReverbRouting does through IsValid.
bool CContent_FMOD::SendReverb(int32_t instance)
{
    const bool silenced = SilenceReverbSends(m_event);
    if (instance < 0)
        return silenced;
    FMOD::ChannelReverbProperties sends;
    sends.flags = kContentReverbAll & ~kContentReverbInstances;
    sends.room = 0;
    // For instance 2 the flags are 0x07 together with kChannelReverbInstance0 shifted left by 2.
    sends.flags |= FMOD::kChannelReverbInstance0 << instance;
    return m_event->setReverbProperties(&sends) == FMOD::kOk;
}

bool CContent_FMOD::ApplyReverbRouting()
{
    if (!IsValid() || !Renderer())
        return false;
    // Events with this text anywhere in their path keep the sends they have, and that counts as
    // success.
    if (m_path.Find(YDBase::YDString(u"audio_cat")) >= 0)
        return true;
    if (m_noReverb)
        return SendReverb(-1);
    // Node 1 serves when no zone is set or no node bears its name. Node 0 is never a match; it has
    // no instance, as nodes count from 1 and instances from 0, so node 3 goes to instance 2.
    int32_t node = 1;
    if (!m_reverbZone.IsEmpty())
        for (const ReverbNode& candidate : Renderer()->GetReverbNodes())
            if (candidate.index >= 1 && candidate.name == m_reverbZone)
            {
                node = candidate.index;
                break;
            }
    return SendReverb(node - 1);
}

// Fills a local copy and hands it over at the end, so `out` is untouched when the property count
// cannot be read. A single property that fails does not fail the call.
bool CContent_FMOD::GetProperties(SoundProperties& out, bool thisInstance)
{
    int32_t count = 0;
    if (!m_event || m_event->getNumProperties(&count) != FMOD::kOk)
        return false;
    // An event may expose fewer properties than the kit's highest index; those beyond its count
    // are not asked for.
    auto has = [&](int32_t index) { return index < count; };
    auto read = [&](int32_t index, auto& field) {
        if (has(index))
            ContentProperty(m_event, index, field, thisInstance);
    };
    SoundProperties properties;
    if (has(FMOD::kPropName))
        ContentProperty(m_event, FMOD::kPropName, properties.name, thisInstance);
    read(FMOD::kPropVolume, properties.volume);
    read(FMOD::kPropPitch, properties.pitch);
    read(FMOD::kPropPriority, properties.priority);
    if (has(FMOD::kPropMaxPlaybacks))
        ContentProperty(m_event, FMOD::kPropMaxPlaybacks, properties.maxPlaybacks, false);
    int32_t flags = 0;
    if (has(FMOD::kPropMode) && ContentProperty(m_event, FMOD::kPropMode, flags, thisInstance))
        properties.is3D = (flags & FMOD::kMode3D) ? 1 : 0;
    if (has(FMOD::kPropRolloff) && ContentProperty(m_event, FMOD::kPropRolloff, flags, thisInstance))
        properties.rolloff = (flags & FMOD::kRolloffInverse) ? 1 : (flags & FMOD::kRolloffLinear) ? 0 : 2;
    read(FMOD::kPropMinDistance, properties.minDistance);
    read(FMOD::kPropMaxDistance, properties.maxDistance);
    if (has(FMOD::kPropPositionMode) && ContentProperty(m_event, FMOD::kPropPositionMode, flags, thisInstance))
        properties.headRelative = flags == FMOD::kPositionHeadRelative ? 1 : 0;
    read(FMOD::kPropConeInsideAngle, properties.coneInsideAngle);
    read(FMOD::kPropConeOutsideAngle, properties.coneOutsideAngle);
    read(FMOD::kPropConeOutsideVolume, properties.coneOutsideVolume);
    read(FMOD::kPropPanLevel, properties.panLevel);
    read(27, properties.property27);
    read(FMOD::kPropReverbWetLevel, properties.reverbWetLevel);
    read(38, properties.property38);
    read(FMOD::kPropFadeIn, properties.fadeInMs);
    read(FMOD::kPropFadeOut, properties.fadeOutMs);
    read(FMOD::kPropSpawnIntensity, properties.property43);
    out = properties;
    return true;
}

// Applies what it can: once the property count is read the answer is true, even if single writes
// are refused. Depending on the fades it may stop the event, so a caller who wants it heard starts
// it again.
bool CContent_FMOD::SetProperties(const SoundProperties& properties)
{
    int32_t count = 0;
    if (!m_event || m_event->getNumProperties(&count) != FMOD::kOk)
        return false;
    auto has = [&](int32_t index) { return index < count; };
    if (has(FMOD::kPropVolume))
    {
        float current = -1.0f;
        ContentProperty(m_event, FMOD::kPropVolume, current, true);
        // The starting -1 makes an unreadable volume differ from an ordinary one, so it is written
        // then too.
        if (current != properties.volume)
            ContentSetProperty(m_event, FMOD::kPropVolume, properties.volume);
    }
    // The stored pitch follows a successful write; otherwise the next ApplyLevels would bring the
    // old pitch back.
    if (has(FMOD::kPropPitch) && ContentSetProperty(m_event, FMOD::kPropPitch, properties.pitch))
        m_authoredPitch = properties.pitch;
    if (has(FMOD::kPropPriority))
        ContentSetProperty(m_event, FMOD::kPropPriority, properties.priority);
    // A negative minimum distance leaves the event's own value in place.
    if (has(FMOD::kPropMinDistance) && properties.minDistance >= 0.0f)
        ContentSetProperty(m_event, FMOD::kPropMinDistance, properties.minDistance);
    if (has(FMOD::kPropMaxDistance))
    {
        int32_t rolloff = 0;
        float authored = 0.0f;
        if (ContentProperty(m_event, FMOD::kPropRolloff, rolloff, true) && (rolloff & FMOD::kRolloffCustom))
        {
            // A custom curve without an authored maximum distance has no scale: left as it is.
            if (ContentProperty(m_event, FMOD::kPropMaxDistance, authored, false) && authored > 0.0f)
                ContentSetProperty(m_event, FMOD::kPropMaxDistance, properties.maxDistance / authored);
        }
        else
            ContentSetProperty(m_event, FMOD::kPropMaxDistance, properties.maxDistance);
    }
    if (has(FMOD::kPropPositionMode))
        ContentSetProperty(m_event, FMOD::kPropPositionMode,
                           properties.headRelative == 1 ? FMOD::kPositionHeadRelative : FMOD::kPositionWorldRelative);
    if (has(FMOD::kPropConeInsideAngle))
        ContentSetProperty(m_event, FMOD::kPropConeInsideAngle, properties.coneInsideAngle);
    if (has(FMOD::kPropConeOutsideAngle))
        ContentSetProperty(m_event, FMOD::kPropConeOutsideAngle, properties.coneOutsideAngle);
    if (has(FMOD::kPropConeOutsideVolume))
        ContentSetProperty(m_event, FMOD::kPropConeOutsideVolume, properties.coneOutsideVolume);
    if (has(FMOD::kPropPanLevel))
        ContentSetProperty(m_event, FMOD::kPropPanLevel, properties.panLevel);
    // A fade the kit is already running cannot change its length: the event stops first.
    const std::pair<int32_t, int32_t> fades[] = {{FMOD::kPropFadeIn, properties.fadeInMs},
                                                 {FMOD::kPropFadeOut, properties.fadeOutMs}};
    for (const auto& [index, value] : fades)
    {
        int32_t current = 0;
        // An equal fade is skipped before the stop, so writing back unchanged properties does not
        // cut a playing event.
        if (!has(index) || (ContentProperty(m_event, index, current, true) && current == value))
            continue;
        m_event->stop(true);
        ContentSetProperty(m_event, index, value);
    }
    return true;
}

// Gives the name of the direct parent group, not the full path; Start compares it with its three
// group names.
bool CContent_FMOD::GetGroupName(YDBase::YDString& name)
{
    FMOD::EventGroup* group = nullptr;
    const char* text = nullptr;
    if (!m_event || m_event->getParentGroup(&group) != FMOD::kOk || !group ||
        group->getInfo(nullptr, &text) != FMOD::kOk || !text)
        return false;
    name = KitWideName(text);
    return true;
}

// Answers from the name cached by ReadCategory, so it works even while no event is held. False
// means no name was read.
bool CContent_FMOD::GetCategoryName(YDBase::YDString& name)
{
    name = m_categoryName;
    return !m_categoryName.IsEmpty();
}

// Volumes multiply and pitches add: user 0.8, duck 0.5 and factor 1 give 0.4; authored pitch 1,
// duck -0.5 and offset 0 give 0.5. The levels are read through m_levels at each call, so a change
// in the renderer arrives with the next one.
bool CContent_FMOD::ApplyLevels()
{
    if (!IsValid())
        return false;
    const float userVolume = m_levels ? m_levels->userVolume : 1.0f;
    const float duckVolume = m_levels ? m_levels->duckVolume : 1.0f;
    const float duckPitch = m_levels ? m_levels->duckPitch : 0.0f;
    const float volume = userVolume * duckVolume * m_volumeFactor;
    const float pitch = m_authoredPitch + duckPitch + m_pitchOffset;
    bool applied = true;
    float current = 0.0f;
    // The kit is written to when the value differs or cannot be read. A product that is not finite
    // is skipped and does not count as a failure.
    if (std::isfinite(volume) && (m_event->getVolume(&current) != FMOD::kOk || current != volume))
        applied = m_event->setVolume(volume) == FMOD::kOk;
    // The set stands before `&& applied`, so the pitch is still tried after a refused volume.
    if (std::isfinite(pitch) && (m_event->getPitch(&current) != FMOD::kOk || current != pitch))
        applied = m_event->setPitch(pitch) == FMOD::kOk && applied;
    return applied;
}

// The atomic index is what EntryCallback reads. The name is a plain string the callback does not
// touch, kept for GetVoiceEntry.
void CContent_FMOD::SetVoiceEntry(int32_t index, const YDBase::YDString& name)
{
    m_voiceEntryIndex.store(index, std::memory_order_relaxed);
    m_voiceEntryName = name;
}

void CContent_FMOD::GetVoiceEntry(int32_t& index, YDBase::YDString& name) const
{
    index = m_voiceEntryIndex.load(std::memory_order_relaxed);
    name = m_voiceEntryName;
}

// Asks by category whether a path is an ambient voice event. It is not a pure query: path and held
// event are replaced by the information record, even when the answer is false after the fetch. The
// cached category name and levels stay as they were.
bool CContent_FMOD::IsAmbientVoiceEvent(const YDBase::YDString& path)
{
    // The match must lie past the start: "proj/VO/line" finds it at 4 and passes, "/VO/line" finds
    // it at 0 and is refused.
    if (!KitReady() || path.Find(YDBase::YDString(u"/VO/")) <= 0)
        return false;
    // The information handle replaces the held event: one that plays is stopped, not lost.
    if (m_event && m_startedHeld && IsPlaying(false))
        m_event->stop(false);
    m_path = path;
    if (!Fetch(FMOD::kModeInfoOnly))
        return false;
    FMOD::EventCategory* category = nullptr;
    const char* name = nullptr;
    if (m_event->getCategory(&category) != FMOD::kOk || !category || category->getInfo(nullptr, &name) != FMOD::kOk ||
        !name)
        return false;
    const std::string_view kind(name);
    // The names are compared whole and with their case.
    return kind == "CRambient_ss" || kind == "VOambient_ss" || kind == "VOambient";
}
}
