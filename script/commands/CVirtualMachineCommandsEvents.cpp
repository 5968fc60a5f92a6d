// Engine commands that build, read and change script events, send them to objects now or later,
// hand them to event scripts, switch event types off and on and register listeners, and run script
// code later or elsewhere: a stored part of the running script on another object or after a delay,
// and a named script at once, nested in the running one.
//
// Delayed and assigned work becomes a timed event of the main AI master (1 resumes a stored
// situation, 10 delivers a script event); once the master took a payload it owns it, and a payload
// it refused is released here. Events popped from the stack are the handler's own copies.
//
// An empty event cell (an event variable never set) reads as the defaults an out-of-range entry
// gives, and every setter hands the empty cell back unchanged.

#include "script/commands/CVirtualMachineCommands.h"
#include "script/commands/ScriptDelay.h"

#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/module/CCModule.h"
#include "script/ai/AIEventPayload.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/areas/CCArea.h"
#include "world/core/CGameObject.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
// Timed events of the main AI master.
constexpr int32_t ResumeSituationEvent = 1;
// Payload kind for signalled and delayed events: a CScriptEvent. QueueTimedEvent also releases a
// refused payload by this number, so the id and the real type of the payload must stay in step.
constexpr int32_t SignalledScriptEvent = 10;

// Listener registrations refused: the forwarded-listener event itself, and the engine's own types
// from 105 on.
constexpr int32_t ListenerForwardEvent = 21;
// First type that is refused, so 104 can be registered and 105 cannot. The limit is tested when a
// listener is added, not when one is removed.
constexpr int32_t FirstUnlistenableEvent = 105;

// The commands that share a handler.
constexpr int32_t GetEventCreator = 109;
// The setter for the event type has no constant here: ExecuteCommandSetEventField treats an id
// other than this one as a request to set the type.
constexpr int32_t SetEventCreator = 110;
// With GetEventCreator this separates two of the three field getters; an id that matches neither
// reads the target in ExecuteCommandGetEventField.
constexpr int32_t GetEventType = 111;
constexpr int32_t GetEventInteger = 113;
constexpr int32_t SetEventInteger = 114;
constexpr int32_t GetEventFloat = 115;
constexpr int32_t SetEventFloat = 116;
constexpr int32_t GetEventObject = 117;
constexpr int32_t SetEventObject = 118;
constexpr int32_t GetEventString = 119;
constexpr int32_t SetEventString = 120;
// Selects the form of ExecuteCommandHandleEvent that names its script by a resource instead of a
// string.
constexpr int32_t HandleEventResource = 121;
constexpr int32_t RegisterEventListener = 124;
constexpr int32_t GetEventLocation = 131;
constexpr int32_t SetEventLocation = 132;
// The resource pair lies far from the other entry commands but goes through the same two entry
// handlers, where it also shares the default branch.
constexpr int32_t SetEventResource = 734;
constexpr int32_t GetEventResource = 735;

// Gives null for -1, for an id the application does not find and while there is no application, so
// callers need a single null test.
CGameObject* FindGameObject(int32_t id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app && id != -1 ? app->GetGameObject(static_cast<ObjectId>(id)) : nullptr;
}

Client::IAIMaster* MainAIMaster()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetAIMaster() : nullptr;
}

// Hands the payload to the main AI master; whatever it does not take is released here.
void QueueTimedEvent(int32_t days, int32_t ms, int32_t caller, int32_t target, int32_t eventId, void* payload)
{
    // A nonzero answer means that the master took the payload, and the pointer must not be used
    // after that. A missing master is handled like a refusal, so callers can hand over a payload
    // without checking first.
    Client::IAIMaster* master = MainAIMaster();
    if (master && master->AddEventDelayed(days, ms, static_cast<ObjectId>(caller), static_cast<ObjectId>(target),
                                          eventId, payload) != 0)
        return;
    AI::GameLayerAIWorld world;
    // The payload is an untyped pointer, so the event id is what tells ReleasePayload how to
    // dispose of it. Passing an id that does not fit the payload would destroy the wrong type.
    AI::ReleasePayload(eventId, payload, world);
}

// A file name as resources are named: 1 to 32 letters, digits, blanks and "()-_.", with a "." after
// the first character and at most three characters after the last ".".
bool IsValidFileName(const YDBase::YDString& name)
{
    const auto length = name.Length();
    if (length < 1 || length > 32)
        return false;
    for (YDBase::YDString::size_type i = 0; i < length; ++i)
    {
        const char16_t c = name[i];
        // Letters are plain ASCII, so an accented letter makes the name invalid, as do slashes and
        // colons.
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !digit && c != u' ' && c != u'(' && c != u')' && c != u'-' && c != u'_' && c != u'.')
            return false;
    }
    // The last dot decides. "abc.utc" has length 7 and its dot at 3, so 7 - 3 - 1 = 3 passes,
    // while "abc.utcx" leaves 4 and fails. ".utc" fails because its dot is at 0. Testing dot >= 1
    // first keeps a negative "not found" out of the unsigned subtraction.
    const int dot = name.ReverseFind(u'.');
    return dot >= 1 && length - static_cast<YDBase::YDString::size_type>(dot) - 1 <= 3;
}

CScriptEvent* EventOf(void* cell)
{
    return static_cast<CScriptEvent*>(cell);
}

// Takes the popped event out of its argument: the receiver owns it from then on.
CScriptEvent* TakeEvent(void*& slot)
{
    auto* event = static_cast<CScriptEvent*>(slot);
    // Clearing the slot leaves the event with one owner; otherwise the argument and the receiver
    // would both hold it. For an empty cell the result is null, which the setters push back as an
    // empty cell.
    slot = nullptr;
    return event;
}
}

int32_t CVirtualMachineCommands::ExecuteCommandAssignFunction(int32_t, int32_t)
{
    ObjectArg target;
    if (!PopArguments(target))
        return ErrorPop;
    // The situation is the stored part of the running script. Once StoreSituation succeeds this
    // handler owns it, so each way out from here either deletes it or hands it to QueueTimedEvent.
    CVirtualMachineScript* situation = nullptr;
    if (!GetMachine().StoreSituation(situation))
        return ErrorPop;
    if (!FindGameObject(target.id))
    {
        GetMachine().DeleteSituation(situation);
        return 0;
    }
    // No delay is asked for, yet the code does not run inside this command: it waits in the
    // master's queue, with the target as the object it resumes on.
    QueueTimedEvent(0, 0, GetCallerId(), target.id, ResumeSituationEvent, situation);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandDelayFunction(int32_t, int32_t)
{
    float seconds = 0.0f;
    if (!PopArguments(seconds))
        return ErrorPop;
    CVirtualMachineScript* situation = nullptr;
    if (!GetMachine().StoreSituation(situation))
        return ErrorPop;
    // Delayed code resumes on the object that asked for it, so the caller is both source and
    // target of the timed event. If the caller no longer exists, the stored part is deleted and
    // the script goes on.
    const int32_t caller = GetCallerId();
    if (!FindGameObject(caller))
    {
        GetMachine().DeleteSituation(situation);
        return 0;
    }
    int32_t days = 0;
    int32_t ms = 0;
    // The master takes a delay as whole days plus milliseconds, which is why the seconds are split
    // before queueing.
    ScriptCommands::SplitDelay(seconds, days, ms);
    QueueTimedEvent(days, ms, caller, caller, ResumeSituationEvent, situation);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandExecuteScript(int32_t, int32_t)
{
    YDBase::YDString script;
    ObjectArg target;
    if (!PopArguments(script, target))
        return ErrorPop;
    // The nested run's result is its own business; a failure is in the machine's log.
    if (FindGameObject(target.id))
        GetMachine().RunScriptEvent(script, target.id, 1, -1);
    else
        GetMachine().RunScriptEvent(script, -1, 0, -1);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandEvent(int32_t, int32_t)
{
    int32_t type = 0;
    if (!PopArguments(type))
        return ErrorPop;
    // A new event names the calling object as its creator; a script that wants another one sets it
    // afterwards. After the push this handler no longer holds the event.
    auto* event = new CScriptEvent();
    event->SetEventType(type);
    event->SetCreator(static_cast<ObjectId>(GetCallerId()));
    return PushStructure(EventKind, event);
}

int32_t CVirtualMachineCommands::ExecuteCommandIsEventValid(int32_t, int32_t)
{
    StructureArg e(*this, EventKind);
    if (!PopArguments(e))
        return ErrorPop;
    const CScriptEvent* event = EventOf(e.Get());
    // An event of type 0 counts as invalid just like an empty cell, so a script can make an event
    // that this command rejects.
    return Push(event && event->GetEventType() != 0 ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCurrentEvent(int32_t, int32_t)
{
    const CDataArrays* current = nullptr;
    // The caller is asked as a placed object, then as an area, then as a module, because each
    // keeps its current event under its own accessor. With no match, or no event being handled, an
    // empty cell is pushed.
    if (CGameObject* object = FindGameObject(GetCallerId()))
    {
        if (CCObject* placed = object->AsCCObject())
            current = placed->GetCurrentEventData();
        else if (CCArea* area = object->AsArea())
            current = area->GetCurrentEvent();
        else if (CCModule* module = object->AsModule())
            current = module->GetCurrentEvent();
    }
    // Scripts get a copy, so changing it does not disturb the event that is still being handled,
    // and the copy remains usable after that handling ends. dynamic_cast gives null for a null
    // pointer, so "no event" passes both branches.
    CScriptEvent* copy = nullptr;
    // A placed object may be handling plain parameters (a timed event's data) rather than an
    // event; scripts see them as an event with those parameters.
    if (const auto* event = dynamic_cast<const CScriptEvent*>(current))
        copy = new CScriptEvent(*event);
    else if (current)
        copy = new CScriptEvent(*current);
    return PushStructure(EventKind, copy);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetEventField(int32_t id, int32_t)
{
    StructureArg e(*this, EventKind);
    if (!PopArguments(e))
        return ErrorPop;
    const CScriptEvent* event = EventOf(e.Get());
    // The type is pushed as an integer while creator and target are pushed as objects, hence the
    // early return. For an empty event the result keeps ObjectArg's own default.
    if (id == GetEventType)
        return Push(event ? event->GetEventType() : 0);
    ObjectArg result;
    if (event)
        result.id = static_cast<int32_t>(id == GetEventCreator ? event->GetCreator() : event->GetTarget());
    return Push(result);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetEventField(int32_t id, int32_t)
{
    StructureArg e(*this, EventKind);
    if (!PopArguments(e))
        return ErrorPop;
    CScriptEvent* event = EventOf(e.Get());
    // The new value lies below the event on the stack and differs in type by command, so it is
    // popped here in the branch. It is popped for an empty event too, to keep the stack balanced.
    if (id == SetEventCreator)
    {
        ObjectArg creator;
        if (!PopArguments(creator))
            return ErrorPop;
        if (event)
            event->SetCreator(static_cast<ObjectId>(creator.id));
    }
    else
    {
        int32_t type = 0;
        if (!PopArguments(type))
            return ErrorPop;
        if (event)
            event->SetEventType(type);
    }
    return PushStructure(EventKind, TakeEvent(e.Slot()));
}

int32_t CVirtualMachineCommands::ExecuteCommandGetEventEntry(int32_t id, int32_t)
{
    StructureArg e(*this, EventKind);
    int32_t index = 0;
    if (!PopArguments(e, index))
        return ErrorPop;
    const CScriptEvent* event = EventOf(e.Get());
    // A negative index lies beyond every list's end.
    const auto at = static_cast<uint32_t>(index);
    switch (id)
    {
    case GetEventInteger:
        return Push(event ? event->GetInt(at) : -1);
    case GetEventFloat:
        // An empty event gives 0 for a float, whereas the effect parameter getter gives -1.
        return Push(event ? event->GetFloat(at) : 0.0f);
    case GetEventObject:
        return Push(ObjectArg{event ? static_cast<int32_t>(event->GetObjectId(at)) : -1});
    case GetEventString:
        return Push(event ? event->GetString(at) : YDBase::YDString());
    case GetEventLocation:
    {
        // An event entry holds a position and no area, so the location is put together here. Its
        // area is where the event's creator stands at the time of reading; without a placed
        // creator it keeps the value of a fresh location.
        auto* location = static_cast<CScriptLocationValue*>(CreateEngineStructure(LocationKind));
        if (location && event)
        {
            location->position = event->GetVector(at);
            CGameObject* creator = FindGameObject(static_cast<int32_t>(event->GetCreator()));
            if (CCObject* placed = creator ? creator->AsCCObject() : nullptr)
                location->area = placed->GetAreaId();
        }
        return PushStructure(LocationKind, location);
    }
    case GetEventResource:
    default:
    {
        // The name is checked on the way out: one that fails IsValidFileName reaches the script as
        // an empty resource, the same as an entry never set.
        YDBase::YDString name = event ? event->GetResource(at) : YDBase::YDString();
        if (!name.IsEmpty() && !IsValidFileName(name))
            name = YDBase::YDString();
        return GetMachine().StackPushResource(name) ? 0 : ErrorPush;
    }
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandSetEventEntry(int32_t id, int32_t)
{
    StructureArg e(*this, EventKind);
    int32_t index = 0;
    if (!PopArguments(e, index))
        return ErrorPop;
    CScriptEvent* event = EventOf(e.Get());
    const auto at = static_cast<uint32_t>(index);
    // Each case pops the type its command expects before testing the event, so an empty event
    // still uses up its value. All the cases then meet at the push that returns the event to the
    // script.
    switch (id)
    {
    case SetEventInteger:
    {
        int32_t value = 0;
        if (!PopArguments(value))
            return ErrorPop;
        if (event)
            event->SetInt(at, value);
        break;
    }
    case SetEventFloat:
    {
        float value = 0.0f;
        if (!PopArguments(value))
            return ErrorPop;
        if (event)
            event->SetFloat(at, value);
        break;
    }
    case SetEventObject:
    {
        ObjectArg value;
        if (!PopArguments(value))
            return ErrorPop;
        if (event)
            event->SetObjectId(at, static_cast<ObjectId>(value.id));
        break;
    }
    case SetEventString:
    {
        YDBase::YDString value;
        if (!PopArguments(value))
            return ErrorPop;
        if (event)
            event->SetString(at, value);
        break;
    }
    case SetEventLocation:
    {
        // Only the position is kept; an empty location cell stands at the origin.
        StructureArg l(*this, LocationKind);
        if (!PopArguments(l))
            return ErrorPop;
        const auto* location = static_cast<const CScriptLocationValue*>(l.Get());
        if (event)
            event->SetVector(at, location ? location->position : Math::Vector3f(0.0f, 0.0f, 0.0f));
        break;
    }
    case SetEventResource:
    default:
    {
        // The name is stored as the script gave it; ExecuteCommandGetEventEntry applies the file
        // name rule when it is read back.
        ResourceArg value;
        if (!PopArguments(value))
            return ErrorPop;
        if (event)
            event->SetResource(at, value.name);
        break;
    }
    }
    return PushStructure(EventKind, TakeEvent(e.Slot()));
}

int32_t CVirtualMachineCommands::ExecuteCommandSignalEvent(int32_t, int32_t argumentCount)
{
    ObjectArg target;
    StructureArg e(*this, EventKind);
    int32_t immediate = 0;
    // The short circuit matters: the optional flag is popped after the target and the event, and
    // only if the call passed a third argument. Left out, it stays 0 and the event is queued.
    if (!PopArguments(target, e) || (Passed(argumentCount, 2) && !Pop(immediate)))
        return ErrorPop;
    Client::IAIMaster* master = MainAIMaster();
    // These checks come before TakeEvent, so when one fails the event is still held by its
    // argument and needs no release here.
    if (!e.Get() || !master || !FindGameObject(target.id))
        return 0;
    const int32_t caller = GetCallerId();
    if (immediate == 0)
    {
        // A queued signal has zero delay but is delivered by the master later, after this command
        // has returned. QueueTimedEvent deals with a refusal.
        QueueTimedEvent(0, 0, caller, target.id, SignalledScriptEvent, TakeEvent(e.Slot()));
        return 0;
    }
    CScriptEvent* event = TakeEvent(e.Slot());
    // The immediate form bypasses QueueTimedEvent and so must release a refused event itself. The
    // slot was already emptied by TakeEvent, which makes this the single delete.
    if (master->SendEventNow(static_cast<ObjectId>(caller), static_cast<ObjectId>(target.id), SignalledScriptEvent,
                             event) == 0)
        delete event;
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandDelayEvent(int32_t, int32_t argumentCount)
{
    float seconds = 0.0f;
    ObjectArg target;
    StructureArg e(*this, EventKind);
    YDBase::YDString script;
    if (!PopArguments(seconds, target, e) || (Passed(argumentCount, 3) && !Pop(script)))
        return ErrorPop;
    CScriptEvent* event = EventOf(e.Get());
    if (!event || !MainAIMaster() || !FindGameObject(target.id))
        return 0;
    // The name is written while the event is still held here, since after queueing it belongs to
    // the master. Without a script argument the event keeps the script name it already carried.
    if (!script.IsEmpty())
        event->SetScriptName(script);
    int32_t days = 0;
    int32_t ms = 0;
    ScriptCommands::SplitDelay(seconds, days, ms);
    QueueTimedEvent(days, ms, GetCallerId(), target.id, SignalledScriptEvent, TakeEvent(e.Slot()));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandHandleEvent(int32_t id, int32_t)
{
    StructureArg e(*this, EventKind);
    YDBase::YDString script;
    if (id == HandleEventResource)
    {
        ResourceArg resource;
        if (!PopArguments(e, resource))
            return ErrorPop;
        // The resource may be written as a file name, while scripts are run by their bare name, so
        // the extension is cut off. The string form is used as passed.
        script = WithoutExtension(resource.name);
    }
    else if (!PopArguments(e, script))
    {
        return ErrorPop;
    }
    CGameObject* caller = FindGameObject(GetCallerId());
    if (!caller || !e.Get())
        return 0;
    // An empty script name means the caller's own event script. The event is taken inside the
    // matching branch, so for a caller that is none of the three kinds it stays with its argument.
    if (CCObject* placed = caller->AsCCObject())
        placed->RunEventScript(TakeEvent(e.Slot()), script.IsEmpty() ? placed->GetEventScript() : script);
    else if (CCArea* area = caller->AsArea())
        area->RunEventScript(TakeEvent(e.Slot()), script.IsEmpty() ? area->GetEventScript() : script);
    else if (CCModule* module = caller->AsModule())
        module->RunEventScript(TakeEvent(e.Slot()), script.IsEmpty() ? module->GetEventScript() : script, true);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetEventScript(int32_t, int32_t)
{
    ObjectArg o;
    ResourceArg resource;
    if (!PopArguments(o, resource))
        return ErrorPop;
    // Stored without the extension, in the form that ExecuteCommandHandleEvent later hands to
    // RunEventScript when no script is named.
    const YDBase::YDString script = WithoutExtension(resource.name);
    CGameObject* object = FindGameObject(o.id);
    if (!object)
        return 0;
    if (CCObject* placed = object->AsCCObject())
        placed->SetEventScript(script);
    else if (CCArea* area = object->AsArea())
        area->SetEventScript(script);
    else if (CCModule* module = object->AsModule())
        module->SetEventScript(script);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandEnableEvent(int32_t, int32_t)
{
    ObjectArg o;
    int32_t enable = 0;
    int32_t type = 0;
    if (!PopArguments(o, enable, type))
        return ErrorPop;
    CGameObject* object = FindGameObject(o.id);
    if (!object)
        return 0;
    // The switch is kept per object and per event type, and any nonzero value turns the type on.
    // An object that is none of the three kinds is left alone.
    if (CCObject* placed = object->AsCCObject())
        placed->SetEventEnabled(type, enable != 0);
    else if (CCArea* area = object->AsArea())
        area->SetEventEnabled(type, enable != 0);
    else if (CCModule* module = object->AsModule())
        module->SetEventEnabled(type, enable != 0);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandEventListener(int32_t id, int32_t)
{
    ObjectArg listened;
    ObjectArg listener;
    int32_t type = 0;
    if (!PopArguments(listened, listener, type))
        return ErrorPop;
    // The refusal covers registration alone: type 21 and types from 105 up are ignored when
    // adding, but a removal for them still goes through. The script is not told that a
    // registration was ignored.
    const bool add = id == RegisterEventListener;
    if (add && (type == ListenerForwardEvent || type >= FirstUnlistenableEvent))
        return 0;
    CGameObject* object = FindGameObject(listened.id);
    if (!object)
        return 0;
    // Only the object listened to is looked up. The listener is passed on as a bare id, so it need
    // not exist at the time of the call.
    const auto who = static_cast<ObjectId>(listener.id);
    if (CCObject* placed = object->AsCCObject())
        add ? placed->AddEventListener(who, type) : placed->RemoveEventListener(who, type);
    else if (CCArea* area = object->AsArea())
        add ? area->AddEventListener(who, type) : area->RemoveEventListener(who, type);
    else if (CCModule* module = object->AsModule())
        add ? module->RegisterEventListener(who, type) : module->UnregisterEventListener(who, type);
    return 0;
}
