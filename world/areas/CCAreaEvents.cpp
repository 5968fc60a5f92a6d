// The script events of an area: the event types switched off for it, the objects listening to
// its events, its own event script, and the cutscene stage that freezes it for a cutscene.
#include "world/areas/CCArea.h"

#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/CCParty.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/objects/CCObject.h"

#include <algorithm>

// Routes script events to the area and switches the area in and out of cutscene mode. HandleEvent
// passes kind 1 to the AI handler and gives other kinds, when they carry a payload, to the area's
// own script, which is also the path SignalPartyEntered takes. Listener lists and switched-off
// types are separate state: changing one leaves the other alone. EnterCutsceneStage hides the
// rooms and turns visibility off, and LeaveCutsceneStage must follow it to bring them back.
void CCArea::SetEventEnabled(int32_t eventType, bool enabled)
{
    if (enabled)
        m_switchedOffEvents.erase(eventType);
    else
        m_switchedOffEvents.insert(eventType);
}

// The result points into m_eventListeners itself, so don't hold it while listener lists are being
// added. Null means the type has no list.
const ScriptEventList* CCArea::FindEventListeners(int32_t eventType) const
{
    const auto found = std::find_if(m_eventListeners.begin(), m_eventListeners.end(),
                                    [&](const ScriptEventList& list) { return list.GetEventType() == eventType; });
    return found == m_eventListeners.end() ? nullptr : &*found;
}

void CCArea::AddEventListener(ObjectId listener, int32_t eventType)
{
    // Kept in ascending event type, as the placed objects keep theirs.
    auto at = std::find_if(m_eventListeners.begin(), m_eventListeners.end(),
                           [&](const ScriptEventList& list) { return list.GetEventType() >= eventType; });
    // With lists for types 5 and 9, adding 7 stops at 9 and inserts before it, while adding 9
    // reuses the list found. The end test comes first because the second test dereferences the
    // iterator.
    if (at == m_eventListeners.end() || at->GetEventType() != eventType)
        at = m_eventListeners.insert(at, ScriptEventList(eventType));
    at->AddObject(listener);
}

void CCArea::RemoveEventListener(ObjectId listener, int32_t eventType)
{
    for (ScriptEventList& list : m_eventListeners)
    {
        if (list.GetEventType() == eventType)
        {
            // The list stays even when its last listener leaves, so a non-null FindEventListeners
            // result does not promise a listener.
            list.RemoveObject(listener);
            return;
        }
    }
}

void CCArea::RunOwnEventScript(CScriptEvent* event)
{
    RunEventScript(event, m_eventScript);
}

void CCArea::HandleEvent(int32_t kind, ObjectId caller, void* payload)
{
    if (kind == 1)
    {
        HandleAIEvent(kind, caller, payload, 0, 0);
        return;
    }
    // The cast is unchecked: for kinds other than 1 the caller must pass a CScriptEvent or null,
    // and null does nothing.
    if (payload)
        RunOwnEventScript(static_cast<CScriptEvent*>(payload));
}

void CCArea::SignalPartyEntered(const CCPlayer* player, bool fromSave)
{
    if (!player)
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(fromSave ? PartyEnteredFromSaveEvent : PartyEnteredEvent);
    if (const CCObject* creature = player->GetPlayerObject())
        event->SetCreator(creature->GetId());
    HandleEvent(10, InvalidObjectId, event);
}

ScriptEventList* CCArea::FindEventListener(int32_t eventType)
{
    const auto found = std::find_if(m_eventListeners.begin(), m_eventListeners.end(),
                                    [&](const ScriptEventList& list) { return list.GetEventType() == eventType; });
    return found == m_eventListeners.end() ? nullptr : &*found;
}

// --- cutscene stage ---------------------------------------------------------------------------------

void CCArea::EnterCutsceneStage(bool enableOthers)
{
    m_cutsceneStage = true;
    if (IAreaLayout* layout = GetLayout())
    {
        // The stage shows only what the cutscene puts on it: every room goes out at once.
        for (int32_t i = 0; i < layout->GetRoomCount(); ++i)
        {
            if (IRoomLayout* room = layout->GetRoom(i))
            {
                room->SetFadeTarget(1, true);
                room->SetShown(false);
                room->UpdateFade(0.0f);
            }
        }
    }
    SetVisibilityEnabled(false);
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    for (const ObjectId id : m_objectsByX)
    {
        CCObject* object = ResolveListed(id);
        if (!object)
            continue;
        // Active party members are disabled whatever enableOthers says. Without an app or a party
        // nobody counts as a member, so every listed object follows enableOthers.
        const bool member = party && party->IsActiveMember(id);
        object->SetEnabled(!member && enableOthers);
    }
}

void CCArea::LeaveCutsceneStage()
{
    m_cutsceneStage = false;
    SetVisibilityEnabled(true);
    MarkRoomLinksChanged();
    if (IAreaLayout* layout = GetLayout())
    {
        for (int32_t i = 0; i < layout->GetRoomCount(); ++i)
        {
            if (IRoomLayout* room = layout->GetRoom(i))
                room->SetShown(true);
        }
    }
    for (const ObjectId id : m_objectsByX)
    {
        // Earlier enabled states are not remembered, so this enables every listed object that
        // still resolves.
        if (CCObject* object = ResolveListed(id))
            object->SetEnabled(true);
    }
}
