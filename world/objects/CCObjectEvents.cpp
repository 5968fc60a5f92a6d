// The events of a placed object: switched-off event types, listener lists, script events with the
// scripts chosen for them and their forwarding to listeners, the timed game events that the AI
// masters deliver, delayed destruction, conversation start and the search by tag.
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "resources/rules/CRules.h"
#include "script/ai/AIEventPayload.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr int32_t EventScriptTable = 114;
constexpr int32_t ListenerForwardEvent = 21;
constexpr int32_t ResourceSourceEvent = 1008;
constexpr int32_t SignalledScriptEvent = 10;
constexpr int32_t DestroyEvent = 11;
constexpr int32_t DialogGameMode = 4;
constexpr uint8_t EffectReactionCommand = 32;
// The effect duration type of a reaction that carries its values along.
constexpr int32_t ReactionDurationType = 1;
// Callers of scripts that run for a placed object.
constexpr int32_t ObjectCallerKind = 1;

// A callback may be unset, so each use below tests it first.
CCObject::EventServices g_eventServices;
// How many listener forwards are running inside one another right now (update thread only).
int32_t g_forwardDepth = 0;

uint32_t ScriptColumn()
{
    static const uint32_t hash = Crc32Wide(u"script");
    return hash;
}

CGameObject* FindObject(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGameObject(id) : nullptr;
}

void ReleaseUntaken(int32_t eventId, void* payload)
{
    // What the pointer refers to depends on the event id, so the payload cannot be freed without
    // it.
    AI::GameLayerAIWorld world;
    AI::ReleasePayload(eventId, payload, world);
}
}

// Makes data the current event data for a scope, and puts back what was there before. Event 29
// may replace the kept data during the scope; the replaced data is gone then, so the scope puts
// back the data kept now rather than a pointer to freed data.
class CurrentEventScope
{
public:
    CurrentEventScope(CCObject& object, CDataArrays* data)
        : m_object(object), m_previous(object.m_currentEvent),
          m_previousWasKept(m_previous && m_previous == object.m_currentEventData.get())
    {
        object.m_currentEvent = data;
    }
    ~CurrentEventScope()
    {
        m_object.m_currentEvent = m_previousWasKept ? m_object.m_currentEventData.get() : m_previous;
    }
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    CCObject& m_object;
    // The constructor initialises m_previousWasKept from m_previous, so m_previous has to stay
    // declared before it.
    CDataArrays* m_previous;
    bool m_previousWasKept;
};

void CCObject::InstallEventServices(const EventServices& services)
{
    g_eventServices = services;
}

// --- switched-off types and listeners ---------------------------------------------------------

void CCObject::SetEventEnabled(int32_t eventType, bool enabled)
{
    // Switching off is not counted: one enabling call undoes any number of disabling ones.
    if (enabled)
        m_switchedOffEvents.erase(eventType);
    else
        m_switchedOffEvents.insert(eventType);
}

ScriptEventList* CCObject::FindEventListeners(int32_t eventType) const
{
    for (const auto& record : m_eventListeners)
    {
        if (record->GetEventType() == eventType)
            return record.get();
    }
    return nullptr;
}

void CCObject::AddEventListener(ObjectId listener, int32_t eventType)
{
    ScriptEventList* record = FindEventListeners(eventType);
    if (!record)
    {
        // The list stays sorted by type, with one record for each type. With 5 and 21 present,
        // type 10 goes in between.
        auto at = m_eventListeners.begin();
        while (at != m_eventListeners.end() && (*at)->GetEventType() < eventType)
            ++at;
        record = m_eventListeners.insert(at, std::make_unique<ScriptEventList>(eventType))->get();
    }
    record->AddObject(listener);
}

void CCObject::RemoveEventListener(ObjectId listener, int32_t eventType)
{
    // A record that loses its last listener stays in the list; RunEventScript treats an empty one
    // as no listeners.
    if (ScriptEventList* record = FindEventListeners(eventType))
        record->RemoveObject(listener);
}

// --- script events ----------------------------------------------------------------------------

void CCObject::SignalEvent(CScriptEvent* event)
{
    if (!event)
        return;
    YDBase::YDString script;
    const CRules* rules = CRules::GetInstance();
    // The table's script for the event type wins, then the name the event brings along, then the
    // object's own event script.
    if (!rules || !rules->Get2DAString(EventScriptTable, event->GetEventType(), ScriptColumn(), script) ||
        script.IsEmpty())
        script = event->GetScriptName().IsEmpty() ? m_eventScript : event->GetScriptName();
    RunEventScript(event, script);
}

int32_t CCObject::SignalEventForAnswer(CScriptEvent* event)
{
    // Cleared first, so the caller gets 0 when the event is switched off or its script gives no
    // answer, not the answer of an earlier event.
    m_lastEventAnswer = 0;
    SignalEvent(event);
    return m_lastEventAnswer;
}

void CCObject::RunEventScript(CScriptEvent* event, const YDBase::YDString& scriptName)
{
    if (!event)
        return;
    // The event belongs to this call from here on, so the early returns free it too. It has to
    // live until the listeners are done, because they are lent a pointer to it.
    const std::unique_ptr<CScriptEvent> owned(event);
    const int32_t type = event->GetEventType();
    if (IsEventSwitchedOff(type) || scriptName.IsEmpty())
        return;
    const ObjectId self = GetId();
    {
        // The inner block ends this scope before the forwarding starts, so the previous event data
        // is current again when the listeners run.
        CurrentEventScope scope(*this, event);
        // Just an unset target is filled in. A forwarded event already has its sender as the
        // target and keeps it.
        if (event->GetTarget() == InvalidObjectId)
            event->SetTarget(self);
        if (CVirtualMachine* machine = CClientExoApp::GetVirtualMachine())
        {
            int32_t answerType = 0;
            int32_t answer = 0;
            if (machine->RunScriptEvent(scriptName, static_cast<int32_t>(self), ObjectCallerKind, type) == 1 &&
                machine->GetReturnValue(answerType, answer) == 1)
                m_lastEventAnswer = answer;
        }
        if (type == ResourceSourceEvent)
        {
            // Scripts build these events themselves, so the number is checked before a source
            // loses a reference it never had.
            const int32_t source = event->GetInt(0);
            if (source >= 0 && source < OptionalResourceSources && g_eventServices.releaseResourceSource)
                g_eventServices.releaseResourceSource(source);
        }
    }

    const ScriptEventList* record = FindEventListeners(type);
    if (!record || record->GetObjects().Size() == 0)
        return;
    // The counter is global, not a member, because the nesting passes through different objects.
    if (g_forwardDepth >= MaxForwardDepth)
    {
        // Listeners can point at each other through their templates; past this depth they would
        // forward for ever.
        QM_LOG(Script, u"Event %d of object %u: listener forwarding nested too deep; not forwarded", type, self);
        return;
    }
    // A listener's script may change this object's lists, or destroy this object.
    const YDBase::YDDynArray<uint32_t> listeners = record->GetObjects();
    ++g_forwardDepth;
    for (int32_t i = 0; i < listeners.Size(); ++i)
    {
        CGameObject* self_ = FindObject(self);
        // The pointer comparison comes first, so no member is read once the id no longer leads to
        // this object. Switching off event 21 here in mid-loop also spares the remaining
        // listeners.
        if (self_ != this || IsEventSwitchedOff(ListenerForwardEvent))
            break;
        CGameObject* listener = FindObject(listeners[i]);
        if (!listener)
            continue;
        // A new event is made for each listener, since SignalEvent frees what it is given. Its
        // target names this object; a placed listener reaches the original event through
        // m_forwardedEventData.
        auto* forward = new CScriptEvent();
        forward->SetEventType(ListenerForwardEvent);
        forward->SetTarget(self);
        if (CCObject* placed = listener->AsCCObject())
        {
            // The id is saved because the listener may be destroyed while its script runs. If the
            // same object is still there afterwards, its pointer is cleared, as the original event
            // is freed when this method returns.
            const ObjectId listenerId = placed->GetId();
            placed->m_forwardedEventData = event;
            placed->SignalEvent(forward);
            if (CGameObject* still = FindObject(listenerId); still && still->AsCCObject() == placed)
                placed->m_forwardedEventData = nullptr;
        }
        else if (auto* owner = dynamic_cast<AI::IAIEventOwner*>(listener);
                 owner && (listener->GetObjectType() == GameObjectType::Area ||
                           listener->GetObjectType() == GameObjectType::Module))
        {
            owner->HandleForwardedEvent(forward, event);
        }
        else
        {
            // Nothing has taken the forward event on this branch, so it is freed here.
            delete forward;
        }
    }
    --g_forwardDepth;
}

int32_t CCObject::RunScriptWithEvent(CDataArrays* data, const YDBase::YDString& scriptName)
{
    CVirtualMachine* machine = CClientExoApp::GetVirtualMachine();
    if (!machine)
        return 0;
    const auto* event = dynamic_cast<const CScriptEvent*>(data);
    // Data that is not a CScriptEvent, null included, runs with type -1. The data stays with the
    // caller, and unlike RunEventScript there is no switched-off test, no stored answer and no
    // forwarding.
    const int32_t type = event ? event->GetEventType() : -1;
    CurrentEventScope scope(*this, data);
    return machine->RunScriptEvent(scriptName, static_cast<int32_t>(GetId()), ObjectCallerKind, type);
}

void CCObject::SignalEventWithObject(bool flag, ObjectId creator, ObjectId target, int32_t value, bool immediate)
{
    const int32_t type = flag ? 8 : 9;
    // Tested before the event is built. RunEventScript tests again, so a type switched off while a
    // delayed event waits is dropped on delivery.
    if (IsEventSwitchedOff(type))
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(type);
    event->SetCreator(creator);
    event->SetTarget(target);
    event->SetInt(0, value);
    event->SetObjectId(0, GetId());
    if (immediate)
    {
        // Takes the same event 10 path as a delayed delivery, but the event has been handled and
        // freed when this call returns.
        HandleAIEvent(SignalledScriptEvent, target, event, 0, 0);
        return;
    }
    SignalEventLater(event, target);
}

void CCObject::SignalEventLater(CScriptEvent* event, ObjectId caller)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    // A master that accepts the event takes it over. With no master, or when the event is refused,
    // it is freed here.
    if (!master || !master->AddEventDelayed(0, 0, caller, GetId(), SignalledScriptEvent, event))
        delete event;
}

// --- timed game events ------------------------------------------------------------------------

void CCObject::HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t, uint32_t)
{
    const int32_t self = static_cast<int32_t>(GetId());
    // The event id decides what the payload is and who owns it, so each case has its own cast and
    // its own way to dispose of it. A new id that carries data needs both settled.
    switch (eventId)
    {
    case 1:
    case 28:
    {
        CVirtualMachine* machine =
            eventId == 1 ? CClientExoApp::GetVirtualMachine() : CClientExoApp::GetClientVirtualMachine();
        // Event 1 runs on the machine from GetVirtualMachine, event 28 on the client one. If that
        // machine is missing, the payload has no taker and is released by its event id.
        if (payload && machine)
            machine->RunSituation(static_cast<CVirtualMachineScript*>(payload), self, ObjectCallerKind);
        else
            ReleaseUntaken(eventId, payload);
        return;
    }
    case 2:
        RemoveFromArea();
        return;
    case 3:
        // The pointer value itself is the animation number, so it must be neither followed nor
        // freed.
        PlayAnimation(static_cast<int32_t>(reinterpret_cast<intptr_t>(payload)), 1.0f, -2.0f, 1);
        return;
    case 4:
        if (payload)
            HandleAnimationEvent(*static_cast<const AnimationEvent*>(payload), false);
        return;
    case 5:
        if (payload)
            ApplyEffect(std::unique_ptr<CGameEffect>(static_cast<CGameEffect*>(payload)));
        return;
    case 8:
    case 19:
    {
        // Both outcomes consume the data: it was made for this one delivery.
        const std::unique_ptr<CDataArrays> data(static_cast<CDataArrays*>(payload));
        // The script runs only if the object id stored in the data equals the caller. Unlike event
        // 29, this leaves the current event data as it was.
        if (data && data->GetObjectId(0) == caller)
        {
            if (CVirtualMachine* machine = CClientExoApp::GetVirtualMachine())
                machine->RunScriptEvent(data->GetString(0), self, ObjectCallerKind, -1);
        }
        return;
    }
    case SignalledScriptEvent:
        SignalEvent(static_cast<CScriptEvent*>(payload));
        return;
    case DestroyEvent:
        if (!m_destroyable)
            return;
        // The area is left first, while the object is still whole. After the delete no member may
        // be touched, so the case returns at once.
        RemoveFromArea();
        delete this;
        return;
    case 14:
    {
        if (!payload)
            return;
        auto* request = static_cast<CGameEffect*>(payload);
        // The request may be one of the object's own effects, which the list keeps owning.
        bool listed = false;
        if (EffectList* effects = GetEffectList())
        {
            for (int32_t i = 0; i < effects->Count() && !listed; ++i)
                listed = effects->At(i) == request;
        }
        // The id is read before the request can be deleted. Removal then goes by id, so it works
        // the same for a separate request and for a listed effect.
        const int32_t effectId = request->GetId();
        if (!listed)
            delete request;
        GetEffectsManager()->RemoveEffectById(*this, effectId);
        return;
    }
    case 29:
    {
        if (!payload)
            return;
        // The object keeps this data as its current event data; the data it replaces is freed.
        auto* data = static_cast<CDataArrays*>(payload);
        // The reset may free the data m_currentEvent points at, so that pointer is moved to the
        // new data before the script runs. It stays set afterwards, unlike with CurrentEventScope.
        m_currentEventData.reset(data);
        m_currentEvent = data;
        if (CVirtualMachine* machine = CClientExoApp::GetVirtualMachine())
            machine->RunScriptEvent(data->GetString(0), self, ObjectCallerKind, -1);
        return;
    }
    default:
        ReleaseUntaken(eventId, payload);
        return;
    }
}

void CCObject::ScheduleDestroy(float delay)
{
    // The first call wins: a later one with a shorter delay changes nothing.
    if (m_destroyScheduled)
        return;
    m_destroyScheduled = true;
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr)
    {
        // NaN, infinite, zero and negative delays become 0, and fractions are cut off, so 1500.7
        // gives 1500. The test comes before the cast because converting NaN or infinity to an
        // integer is undefined.
        const int32_t ms = std::isfinite(delay) && delay > 0.0f ? static_cast<int32_t>(delay) : 0;
        master->AddEventDelayed(0, ms, GetId(), GetId(), DestroyEvent, nullptr);
    }
}

void CCObject::RefreshWhilePaused()
{
    if (GetObjectType() == GameObjectType::Placeable)
        ApplyFade(false);
}

// --- conversations and search -----------------------------------------------------------------

bool CCObject::StartConversation(ObjectId listener, const YDBase::YDString& conversation)
{
    if (!IsActive() || IsDead())
        return false;
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (!app || !g_eventServices.createConversationData)
        return false;
    // An empty name falls back to the object's own conversation.
    const YDBase::YDString name = conversation.IsEmpty() ? m_conversation.ToString() : conversation;
    GameModeData* data = g_eventServices.createConversationData(GetId(), listener, name, false);
    if (!data)
        return false;
    app->RequestGameMode(DialogGameMode, 1, data);
    // True says that the dialog mode was requested, not that it has begun. On the exits above, no
    // request was made.
    return true;
}

ObjectId CCObject::FindNearestTaggedObject(const YDBase::YDString& tag, bool includeInactive, float maxDistance,
                                           bool& limited)
{
    if (m_areaId == InvalidObjectId || tag.IsEmpty())
        return InvalidObjectId;
    limited = false;
    if (!g_eventServices.areaObjects)
        return InvalidObjectId;
    std::vector<ObjectId> ids;
    g_eventServices.areaObjects(m_areaId, ids);
    float best = maxDistance;
    // A maxDistance of 0 means no limit until the first match, whose distance then becomes the
    // bound. A negative value lets no match through.
    bool limit = maxDistance != 0.0f;
    ObjectId result = InvalidObjectId;
    for (const ObjectId id : ids)
    {
        CGameObject* object = FindObject(id);
        CCObject* placed = object ? object->AsCCObject() : nullptr;
        if (!placed)
            continue;
        const bool awake = placed->IsEffectsActive();
        // The area id is compared again, so a listed object that is no longer in this area is
        // passed over. Objects without active effects count just when includeInactive is set.
        if ((!awake && !includeInactive) || placed->m_areaId != m_areaId || placed->GetTag() != tag)
            continue;
        const Math::Vector3f& a = m_position;
        const Math::Vector3f& b = placed->m_position;
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (limit)
        {
            limited = true;
            // With maxDistance 10 and matches at 8, 5 and 7, the bound goes from 10 to 8 to 5, and
            // 7 is turned down. An equal distance passes, so of two equally near objects the later
            // one wins.
            if (d > best)
                continue;
        }
        result = id;
        best = d;
        limit = true;
    }
    return result;
}

// --- effects ------------------------------------------------------------------------------------

void CCObject::SignalEventForEffects(CScriptEvent& event)
{
    // SignalEvent frees the event it is given, while this one belongs to the caller, so a heap
    // copy is sent. The script name is set explicitly because SignalEvent falls back on it when
    // the table names no script.
    auto* copy = new CScriptEvent(event);
    copy->SetScriptName(event.GetScriptName());
    SignalEvent(copy);
}

void CCObject::OnEffectAnimation(CGameEffect& effect)
{
    EffectList* effects = GetEffectList();
    if (!effects || effect.GetPriority() <= 0)
        return;
    const CGameEffect* top = effects->GetTopEffect();
    // A tie is enough: with a top priority of 5, an effect of duration type 1 and priority 5
    // outranks, and one of priority 4 does not.
    const bool outranks =
        effect.GetDurationType() == ReactionDurationType && (!top || effect.GetPriority() >= top->GetPriority());
    // With no reaction running or waiting, an effect of positive priority queues one whatever its
    // duration type. Otherwise it must outrank, which keeps lesser effects from piling up
    // reactions.
    if (!HasCommandOfType(EffectReactionCommand) || outranks)
        QueueEffectReaction(effect);
}

bool CCObject::HasCommandOfType(uint8_t type) const
{
    // ExecuteNextCommand takes a command off the queue before starting it, so the current one has
    // to be tested apart from the loop.
    if (const CommandNode* current = m_actionState.GetCurrentCommand(); current && current->GetCommandType() == type)
        return true;
    for (int32_t i = 0; i < m_commands.Count(); ++i)
    {
        if (m_commands.At(i)->GetCommandType() == type)
            return true;
    }
    return false;
}

bool CCObject::QueueEffectReaction(const CGameEffect& effect)
{
    ICommandNodeSource* source = GetCommandNodeSource();
    CommandNode* node = source ? source->NewCommandNode() : nullptr;
    if (!node)
        return false;
    node->SetCommandType(EffectReactionCommand);
    // Static, so that clearing with allowStatic 0, as the add behaviours do, leaves the reaction
    // in place.
    node->SetStatic(1);
    // Reactions of other duration types are queued without any values copied from the effect.
    if (effect.GetDurationType() == ReactionDurationType)
    {
        CDataArrays& parameters = node->EnsureParameters();
        parameters.SetInt(0, effect.GetInt(0));
        parameters.SetInt(1, effect.GetInt(1));
        parameters.SetObjectId(0, effect.GetObjectId(0));
    }
    // The add behaviour of the command table decides what happens to the queue.
    return AddCommandNode(node, 1, -1) != 0;
}
