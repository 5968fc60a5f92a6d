#pragma once
// CCArea: an area of the running module, as far as the module's area lists drive it. It is an
// object of the registry (type 4) under the id its list asks for (-1: a new one), loads when its
// area resource "<name>.are" exists, and keeps its resource name and tag: the file's "Tag" when
// the resource reads as an area file, else the resource name. Rooms, objects and streaming come
// with the area layer's own work.
//
// Its script events (CCAreaEvents.cpp): the event script, the switched-off event types, the
// listener lists, the event being handled and the timed events that the main AI master delivers.

#include "base/text/YDString.h"
#include "client/module/ModuleServices.h"
#include "script/ai/AIWorld.h"
#include "script/data/ScriptEventList.h"
#include "world/core/CGameObject.h"

#include <memory>
#include <set>
#include <vector>

class CScriptEvent;

class CCArea final : public CGameObject, public Client::IModuleArea, public AI::IAIEventOwner
{
public:
    CCArea(const YDBase::YDString& resourceName, ObjectId id);
    ~CCArea() override;

    CCArea* AsArea() override { return this; }

    // --- Client::IModuleArea ---
    bool Load() override;
    ObjectId GetAreaId() const override { return GetId(); }
    YDBase::YDString GetTag() const override { return m_tag; }
    YDBase::YDString GetResourceName() const override { return m_resourceName; }

    bool IsLoaded() const { return m_loaded; }

    // --- script events (CCAreaEvents.cpp) ---
    const YDBase::YDString& GetEventScript() const { return m_eventScript; }
    void SetEventScript(const YDBase::YDString& script) { m_eventScript = script; }
    bool IsEventSwitchedOff(int32_t eventType) const { return m_switchedOffEvents.count(eventType) != 0; }
    void SetEventEnabled(int32_t eventType, bool enabled);
    // The listeners of one event type, null when none was ever registered.
    const ScriptEventList* FindEventListeners(int32_t eventType) const;
    void AddEventListener(ObjectId listener, int32_t eventType);
    void RemoveEventListener(ObjectId listener, int32_t eventType);
    // Runs the script with the event as the area's current event, unless the event's type is
    // switched off or there is no script; the area takes the event and deletes it.
    void RunEventScript(CScriptEvent* event, const YDBase::YDString& scriptName);
    // The event the area is handling now, or null.
    CScriptEvent* GetCurrentEvent() const { return m_currentEvent; }

    // --- AI::IAIEventOwner ---
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) override;
    void AIFrameStep() override {}
    void HandleForwardedEvent(CScriptEvent* event, CDataArrays* forwarded) override;

private:
    YDBase::YDString m_resourceName;
    YDBase::YDString m_tag;
    bool m_loaded = false;
    YDBase::YDString m_eventScript;
    std::set<int32_t> m_switchedOffEvents;
    std::vector<ScriptEventList> m_eventListeners;
    CScriptEvent* m_currentEvent = nullptr;
};
