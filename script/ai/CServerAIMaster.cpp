/*
 * Runs the main AI step of a frame and owns the queue of timed events behind it. Update delivers
 * the due events first, then steps the player's area, the objects of each AI level and last the
 * module. Objects are kept by id and looked up again whenever they are needed, because a handler
 * or an AI step may destroy them. An event taken off the queue is deleted here, while its payload
 * goes to the receiver or, when there is none, to ReleasePayload. The queue is written to and read
 * from a list in the save, one element per event.
 */
#include "script/ai/CServerAIMaster.h"

#include "base/binary/LittleEndian.h"
#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "base/time/WorldTimer.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/ai/AIEventPayload.h"

#include <algorithm>
#include <memory>

namespace AI
{
namespace
{
// The one event id that ClearEvents still delivers instead of releasing.
constexpr int32_t DestroyEvent = 11;
constexpr uint32_t SaveStructType = YDBase::FourCC("AIMS");
constexpr uint64_t EventBudgetBase = 1000;
constexpr uint64_t EventBudgetPerTen = 100;

uint64_t CoreMicroseconds(void*)
{
    return YDBase::GetMicroseconds();
}
}

// --- AILevelList ------------------------------------------------------------------------------

IAIObject* AILevelList::NextObject(IAIWorld& world)
{
    if (m_ids.empty())
        return nullptr;
    // The cursor moves before it is read, so a new list {A, B, C} with the cursor at 0 gives B, C
    // and then A. The wrap below also catches a cursor left beyond the end after removals.
    ++m_cursor;
    if (m_cursor >= static_cast<int32_t>(m_ids.size()))
        m_cursor = 0;
    // The cursor has already moved on, so an id that does not resolve is passed over by the next
    // call.
    return world.GetAIObject(m_ids[static_cast<size_t>(m_cursor)]);
}

bool AILevelList::Add(ObjectId id)
{
    if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end())
        return false;
    m_ids.push_back(id);
    return true;
}

void AILevelList::Remove(ObjectId id)
{
    // The cursor is left as it is; NextObject brings it back to 0 if the list has become too short
    // for it.
    std::erase(m_ids, id);
}

// --- construction -----------------------------------------------------------------------------

CServerAIMaster::CServerAIMaster(IAIWorld& world, MicrosecondClock clock, void* clockContext)
    : m_world(world), m_clock(clock ? clock : &CoreMicroseconds), m_clockContext(clockContext)
{
    // Each maker may be unset or may return null. The member then stays null and is not
    // initialised, which ExecuteCommand and FinishCommand test for.
    const AIServices& services = GetAIServices();
    if (services.effectsManager && (m_effects = services.effectsManager()))
        m_effects->InitTables();
    if (services.commandHandler && (m_commands = services.commandHandler()))
        m_commands->Initialize();
    if (services.subActionHandler && (m_subActions = services.subActionHandler()))
        m_subActions->Initialize();
}

// Unlike ClearEvents, this does not deliver destroy events.
CServerAIMaster::~CServerAIMaster()
{
    // The module's unload has normally emptied the queue; what is left is released unrun.
    while (CAIEvent* event = m_queue.PopHead())
    {
        ReleasePayload(event->GetEventId(), event->GetPayload(), m_world);
        delete event;
    }
}

uint64_t CServerAIMaster::Now() const
{
    return m_clock(m_clockContext);
}

// --- timed events -----------------------------------------------------------------------------

int32_t CServerAIMaster::AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target,
                                         int32_t eventId, void* payload)
{
    // Without a clock the queue is not touched and the result is 0.
    const YD::WorldTimer* clock = m_world.GetWorldTimer();
    return clock && m_queue.AddDelayed(*clock, days, ms, caller, target, eventId, payload) ? 1 : 0;
}

int32_t CServerAIMaster::SendEventNow(ObjectId caller, ObjectId target, int32_t eventId, void* payload)
{
    // The event skips the queue and is handled before this returns, with day and millisecond both
    // 0. The result is 1 even when no target was found and the payload was released.
    Dispatch(new CAIEvent(0, 0, caller, target, eventId, payload));
    return 1;
}

void CServerAIMaster::ProcessDueEvents(bool limited)
{
    const YD::WorldTimer* clock = m_world.GetWorldTimer();
    if (!clock)
        return;
    int32_t day = 0;
    int32_t ms = 0;
    // The time is read once, so time passing during the loop makes no further events due.
    clock->GetWorldTime(day, ms);
    const int32_t queued = m_queue.GetCount();
    const bool unlimited = !limited || queued > UnlimitedEventCount;
    // The division drops the remainder: 57 queued events give 1000 + 100 * 5 = 1500 µs. The
    // largest budget that applies is 6000 µs, at 500 events.
    const uint64_t budget = EventBudgetBase + EventBudgetPerTen * static_cast<uint64_t>(queued / 10);
    const uint64_t start = Now();
    // A handler may queue further events that are due at once, so the loop does not rely on the
    // queue running dry.
    StepLimit limit(queued, u"Main AI");
    bool first = true;
    while (m_queue.IsHeadDue(day, ms, *clock))
    {
        // The budget is checked between events, so one slow handler can overrun it but is not cut
        // short.
        if (!first && !unlimited && Now() - start > budget)
            break;
        if (!limit.TakeOne())
            break;
        first = false;
        // The event leaves the queue before its handler runs, so the handler can add events
        // without disturbing the one in hand.
        Dispatch(m_queue.PopHead());
    }
}

void CServerAIMaster::Dispatch(CAIEvent* record)
{
    // Frees the record on every path, but not the payload, which is passed on separately.
    const std::unique_ptr<CAIEvent> event(record);
    const int32_t id = event->GetEventId();
    const ObjectId caller = event->GetCaller();
    void* payload = event->GetPayload();
    if (IAIObject* object = m_world.GetAIObject(event->GetTarget()))
        object->HandleAIEvent(id, caller, payload, event->GetDay(), event->GetMillisecond());
    else if (IAIEventOwner* owner = m_world.GetEventOwner(event->GetTarget()))
        owner->HandleAIEvent(id, caller, payload, event->GetDay(), event->GetMillisecond());
    else
        ReleasePayload(id, payload, m_world);
}

void CServerAIMaster::ClearEvents()
{
    // Popping until the queue is empty also clears whatever a destroy handler queues meanwhile.
    while (CAIEvent* event = m_queue.PopHead())
    {
        if (event->GetEventId() == DestroyEvent)
        {
            // Dispatch deletes the event, so the release and delete below must be skipped.
            Dispatch(event);
            continue;
        }
        ReleasePayload(event->GetEventId(), event->GetPayload(), m_world);
        delete event;
    }
}

void CServerAIMaster::Update()
{
    if (m_world.IsPaused())
        return;
    const bool loading = m_world.GetGameMode() == LoadingGameMode;
    ProcessDueEvents(!loading);
    if (IAIEventOwner* area = m_world.GetPlayerArea())
        area->AIFrameStep();
    StepLevels(loading);
    if (IAIEventOwner* module = m_world.GetModule())
        module->AIFrameStep();
}

void CServerAIMaster::StepLevels(bool loading)
{
    uint64_t overrun = 0;
    for (int32_t level = LevelCount - 1; level >= 0; --level)
    {
        AILevelList& list = m_levels[level];
        const uint64_t share = LevelBudgets[level];
        const uint64_t start = Now();
        // If level 4 takes 3500 of its 3000 µs, the overrun is 500 and level 3 gets 1200 - 500 =
        // 700. Level 2, with 480, then gets 0 and steps just its first object.
        const uint64_t budget = share > overrun ? share - overrun : 0;
        ObjectId first = InvalidObjectId;
        for (bool isFirst = true;; isFirst = false)
        {
            if (!isFirst && !loading && Now() - start > budget)
                break;
            IAIObject* object = list.NextObject(m_world);
            if (!object)
                break;
            // The id is taken before the step, since the object may be gone after it.
            const ObjectId id = object->GetAIObjectId();
            if (isFirst)
                first = id;
            else if (id == first)
                break;
            // An inactive object misses its AI step but still gets AfterAITick.
            if (object->IsActive())
                object->AITick();
            // The step may have destroyed the object.
            if (IAIObject* still = m_world.GetAIObject(id))
                still->AfterAITick();
        }
        const uint64_t elapsed = Now() - start;
        if (elapsed > share)
            overrun += elapsed - share;
    }
}

void CServerAIMaster::TraceScript(const YDBase::YDString& scriptName)
{
    if (!m_traceEnabled)
        return;
    m_trace += scriptName;
    m_trace += u",";
}

// --- AI levels --------------------------------------------------------------------------------

int32_t CServerAIMaster::SetObjectAILevel(IAIObject* object, int32_t level)
{
    if (!object || object->IsAILevelSet())
        return 0;
    // Tested before -1, so taking out an object that is in no level gives 1, where RemoveObject
    // would give 0.
    if (level == object->GetAILevel())
        return 1;
    if (level == -1)
        return RemoveObject(object);
    if (level < 0 || level >= LevelCount)
        return 0;
    return AddObjectToLevel(object, level);
}

int32_t CServerAIMaster::AddObjectToLevel(IAIObject* object, int32_t level)
{
    if (!object || level < 0 || level >= LevelCount)
        return 0;
    // An object belongs to one level at a time; leaving the old list first keeps it from being
    // stepped in both.
    if (object->GetAILevel() != -1)
        RemoveObject(object);
    m_levels[level].Add(object->GetAIObjectId());
    object->SetAILevel(level);
    return 1;
}

int32_t CServerAIMaster::RemoveObject(IAIObject* object)
{
    if (!object)
        return 0;
    // The level stored in the object tells which list holds its id, so the two must change
    // together.
    const int32_t level = object->GetAILevel();
    if (level < 0 || level >= LevelCount)
        return 0;
    m_levels[level].Remove(object->GetAIObjectId());
    object->SetAILevel(-1);
    return 1;
}

// --- the command layer ------------------------------------------------------------------------

int32_t CServerAIMaster::ExecuteCommand(CCObject* object, CommandNode* node)
{
    return m_commands ? m_commands->ExecuteCommand(object, node) : 0;
}

int32_t CServerAIMaster::FinishCommand(CCObject* object, CommandNode* node, int32_t result, int32_t value)
{
    return m_commands ? m_commands->FinishCommand(object, node, result, value) : 0;
}

// --- save -------------------------------------------------------------------------------------

int32_t CServerAIMaster::DeclareSaveStruct(GFF4Document& document)
{
    if (!CAIEvent::DeclareSaveStructs(document))
        return -1;
    GFF4StructDefinition definition(SaveStructType);
    definition.AddField(EventListField, GFF4::GenericList);
    return document.AddStructDefinition(definition);
}

void CServerAIMaster::SaveEvents(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    GFF4List list = data.GetGenericList(EventListField);
    if (list.IsEmpty())
        return;
    const GFF4Document& document = *data.GetBlock()->GetDocument();
    if (!list.Resize(static_cast<uint32_t>(m_queue.GetCount())))
    {
        QM_LOG(AIManager, u"Main AI: the event queue could not be saved");
        return;
    }
    uint32_t i = 0;
    for (const CAIEvent* event : m_queue.GetEvents())
    {
        // The struct type depends on the event, so its index is looked up for each one.
        const int32_t structIndex = document.FindStructIndex(event->GetGffStructType());
        GFF4Struct element =
            structIndex < 0 ? GFF4Struct() : list.GetElement(i).CreateStruct(static_cast<uint32_t>(structIndex));
        if (element.IsEmpty())
            QM_LOG(AIManager, u"Main AI: a queued event %d could not be saved", event->GetEventId());
        else
            event->SaveToGff(element);
        // Advances after a failure too, which leaves an empty element that LoadEvents skips.
        ++i;
    }
}

int32_t CServerAIMaster::LoadEvents(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return 1;
    const GFF4List list = data.GetGenericList(EventListField);
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetElement(i).GetStruct();
        if (element.IsEmpty())
            continue;
        auto event = std::make_unique<CAIEvent>();
        // The queue takes over a restored event; one that fails to load is freed with the pointer.
        if (event->LoadFromGff(element))
            m_queue.Append(event.release(), m_world.GetWorldTimer());
    }
    return 1;
}
}
