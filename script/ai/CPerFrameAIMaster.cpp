/*
 * Runs one frame of a master: due events first, then the objects of the update list, then the
 * registered services. m_updateList holds ids and m_found, index for index, the object last found
 * for each, so both must change together. While a walk is running, additions take effect at once
 * but removals wait in m_deferredRemovals until it has ended. A paused frame leaves the events
 * queued and gives the objects only their refresh and fade.
 */
#include "script/ai/CPerFrameAIMaster.h"

#include "base/time/WorldTimer.h"
#include "script/ai/AIEventPayload.h"
#include "script/ai/AIServices.h"
#include "script/ai/AIWorld.h"
#include "script/vm/CVirtualMachine.h"

#include <algorithm>
#include <memory>

// Every object of the walk overrides its fade step, so a compiler guess that it is the empty
// default only adds a compare and a jump out of line to each object's visit.
#if defined(__GNUC__) && !defined(__clang__)
#define QM_NO_SPECULATIVE_DEVIRTUALIZATION [[gnu::optimize("no-devirtualize-speculatively")]]
#else
#define QM_NO_SPECULATIVE_DEVIRTUALIZATION
#endif

namespace AI
{
namespace
{
constexpr int32_t ClientSituationEvent = 28;
}

CPerFrameAIMaster::CPerFrameAIMaster(IAIWorld& world) : m_world(world) {}

CPerFrameAIMaster::~CPerFrameAIMaster()
{
    // Emptied here because the queue would delete the records but not release their payloads. The
    // release needs m_world, which must therefore outlive the master.
    while (CAIEvent* event = m_queue.PopHead())
    {
        ReleasePayload(event->GetEventId(), event->GetPayload(), m_world);
        delete event;
    }
}

int32_t CPerFrameAIMaster::AddObject(ObjectId id)
{
    if (id == InvalidObjectId)
        return 0;
    // Duplicates are not filtered: an id added twice has two entries, and one removal drops both.
    m_updateList.push_back(id);
    m_found.emplace_back();
    return 1;
}

int32_t CPerFrameAIMaster::AddObject(const IAIObject* object)
{
    return object ? AddObject(object->GetAIObjectId()) : 0;
}

int32_t CPerFrameAIMaster::RemoveObject(ObjectId id)
{
    // Removing at once would shift entries under the walk: with the cursor at 2, dropping entry 1
    // moves entry 3 to place 2, and the next step would skip it. The result is 1 even for an id
    // that is not listed.
    if (m_walking)
        m_deferredRemovals.push_back(id);
    else
        RemoveFromUpdateList(id);
    return 1;
}

int32_t CPerFrameAIMaster::AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target,
                                           int32_t eventId, void* payload)
{
    const YD::WorldTimer* clock = m_world.GetWorldTimer();
    // Without a clock the result is 0 and the payload stays with the caller, as when the queue
    // refuses the delay.
    return clock && m_queue.AddDelayed(*clock, days, ms, caller, target, eventId, payload) ? 1 : 0;
}

uint32_t CPerFrameAIMaster::StepFrameTimer()
{
    const YD::WorldTimer* clock = m_world.GetWorldTimer();
    if (!clock)
        return 0;
    int32_t day = 0;
    int32_t ms = 0;
    clock->GetWorldTime(day, ms);
    int32_t days = 0;
    int32_t elapsedMs = 0;
    uint32_t elapsed = 0;
    // The first call has nothing to compare with and gives 0, as does a difference the clock
    // refuses. One day and 20 ms with a day of 1000 ms gives 1020. The new reading is stored in
    // either case, so the next frame measures from here.
    if (m_timerStarted && clock->DateDifference(day, ms, m_previousDay, m_previousMs, days, elapsedMs) == 0)
        elapsed = static_cast<uint32_t>(int64_t(days) * clock->GetMsPerGameDay() + elapsedMs);
    m_timerStarted = true;
    m_previousDay = day;
    m_previousMs = ms;
    return elapsed;
}

void CPerFrameAIMaster::Update()
{
    // Stepped before the pause test, so time the clock gains during a pause is not handed to the
    // first running frame. 16 ms becomes 0.016 seconds.
    const float seconds = static_cast<float>(StepFrameTimer()) * 0.001f;
    const AIServices& services = GetAIServices();
    if (m_world.IsPaused())
    {
        Walk<true>(0.0f);
        ApplyDeferredRemovals();
        if (services.updateVisualEffects)
            services.updateVisualEffects(0.0f, false);
        return;
    }
    // Comes before the walk, so events that objects post during their update wait for a later
    // frame even with no delay.
    ProcessDueEvents();
    Walk<false>(seconds);
    ApplyDeferredRemovals();
    if (services.updateParty)
        services.updateParty();
    if (services.updatePartyTimers)
        services.updatePartyTimers(seconds);
    if (services.updateVisualEffects)
        services.updateVisualEffects(seconds, false);
    if (services.deleteRetiredAnimations)
        services.deleteRetiredAnimations(1);
    if (services.updateProjectiles)
    {
        // The clock's last frame delta: the time elapsed since this frame's reading is only the
        // few microseconds the frame has run so far.
        const YD::WorldTimer* clock = m_world.GetWorldTimer();
        const float lastFrame = clock ? clock->GetDelta() : 0.0f;
        if (lastFrame > 0.0f)
            services.updateProjectiles(lastFrame);
    }
}

void CPerFrameAIMaster::ProcessDueEvents()
{
    const YD::WorldTimer* clock = m_world.GetWorldTimer();
    if (!clock)
        return;
    int32_t day = 0;
    int32_t ms = 0;
    // Read once, so the whole step works against one moment. An event a handler posts for that
    // moment or earlier is still taken in this step, within the limit.
    clock->GetWorldTime(day, ms);
    StepLimit limit(m_queue.GetCount(), u"Per-frame AI");
    // IsHeadDue is asked first: it is false for an empty queue, so PopHead gives a record here,
    // and a turn is used up only for an event that is due.
    while (m_queue.IsHeadDue(day, ms, *clock) && limit.TakeOne())
        Dispatch(m_queue.PopHead());
}

void CPerFrameAIMaster::Dispatch(CAIEvent* record)
{
    // Frees the record on every return path. The payload goes its own way: to the target object,
    // to the client machine, or to ReleasePayload when neither takes it.
    const std::unique_ptr<CAIEvent> event(record);
    const int32_t id = event->GetEventId();
    void* payload = event->GetPayload();
    if (IAIObject* object = m_world.GetAIObject(event->GetTarget()))
    {
        object->HandleAIEvent(id, event->GetCaller(), payload, event->GetDay(), event->GetMillisecond());
        return;
    }
    if (event->GetTarget() == InvalidObjectId && id == ClientSituationEvent && payload)
    {
        if (CVirtualMachine* machine = m_world.GetClientMachine())
        {
            machine->RunSituation(static_cast<CVirtualMachineScript*>(payload), -1, 0);
            return;
        }
    }
    ReleasePayload(id, payload, m_world);
}

inline IAIObject* CPerFrameAIMaster::ObjectAt(size_t index, const uint64_t& changes)
{
    const FoundObject& found = m_found[index];
    // `changes` refers to the live counter, so a change made by an object earlier in the same walk
    // is noticed: a stamp of 7 against a count of 8 leads to a new lookup. A null object is looked
    // up again even when the stamp matches.
    if (found.object && found.stamp == changes) [[likely]]
        return found.object;
    return FindObjectAt(index, changes);
}

IAIObject* CPerFrameAIMaster::FindObjectAt(size_t index, const uint64_t& changes)
{
    IAIObject* object = m_world.GetAIObject(m_updateList[index]);
    // Read after the lookup: a world may tidy its table while it looks.
    m_found[index] = {object, changes};
    return object;
}

template <bool Paused>
void CPerFrameAIMaster::Walk(float seconds)
{
    m_walking = true;
    // A world without a change count has nothing to keep found objects by: every entry is looked up.
    if (const uint64_t* changes = m_world.GetObjectChangeCounter())
        WalkFrom<Paused>(seconds, [this, changes](size_t cursor) { return ObjectAt(cursor, *changes); });
    else
        WalkFrom<Paused>(seconds, [this](size_t cursor) { return m_world.GetAIObject(m_updateList[cursor]); });
    m_walking = false;
}

template <bool Paused, class Lookup>
QM_NO_SPECULATIVE_DEVIRTUALIZATION void CPerFrameAIMaster::WalkFrom(float seconds, Lookup lookup)
{
    // The size is read anew after every object's update: objects appended during the walk are
    // reached in the same walk.
    for (size_t cursor = 0; cursor < m_updateList.size(); ++cursor)
    {
        IAIObject* object = lookup(cursor);
        if (!object)
            break;
        if constexpr (Paused)
        {
            object->RefreshWhilePaused();
            object->UpdateFade();
        }
        else
        {
            object->UpdateFade();
            object->AIUpdate(seconds);
        }
    }
}

void CPerFrameAIMaster::ApplyDeferredRemovals()
{
    for (const ObjectId id : m_deferredRemovals)
        RemoveFromUpdateList(id);
    // Ids left here would be removed again after the next walk, even if they had been added back
    // in between.
    m_deferredRemovals.clear();
}

void CPerFrameAIMaster::RemoveFromUpdateList(ObjectId id)
{
    // Closes the gaps in place and keeps the order: removing 5 from 5, 7, 5, 9 leaves 7, 9. `kept`
    // never passes `i`, so no entry is overwritten before it is read.
    size_t kept = 0;
    for (size_t i = 0; i < m_updateList.size(); ++i)
    {
        if (m_updateList[i] == id)
            continue;
        m_updateList[kept] = m_updateList[i];
        m_found[kept] = m_found[i];
        ++kept;
    }
    m_updateList.resize(kept);
    m_found.resize(kept);
}
}
