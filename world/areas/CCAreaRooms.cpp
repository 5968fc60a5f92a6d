// Which rooms of an interior area are shown: the rooms the party stands in, the rooms those see
// through open portals (a portal is open unless every door registered on it blocks), and the
// rooms seen before, half shown. Also the per-frame pass over the reverb zones and audio volumes
// that hold the listener.
#include "world/areas/CCArea.h"
#include "base/log/Log.h"
#include "world/IPhysicsScene.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceHandle.h"

#include "client/CClientExoApp.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructView.h"
#include "script/data/Gff4Values.h"
#include "world/areas/CCParty.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"
#include "world/items/CCTrigger.h"

#include <algorithm>

namespace
{
bool RoomListHas(const std::vector<int32_t>& list, int32_t id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

bool TriggerListHas(const std::vector<ObjectId>& list, ObjectId id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The portal between two rooms, whichever side it is named from.
uint64_t PortalKey(int32_t room1, int32_t room2)
{
    return (uint64_t(uint32_t(std::min(room1, room2))) << 32) | uint32_t(std::max(room1, room2));
}

// A table by id is kept when the layout's ids span at most this many per room (plus a little).
constexpr int64_t kRoomIdSpreadPerRoom = 4;

// Interior rooms fade: 0 hidden, 1 shown, 2 seen before.
constexpr int32_t kRoomHidden = 0;
constexpr int32_t kRoomShown = 1;
constexpr int32_t kRoomVisited = 2;
}

void CCArea::RegisterPortalPlaceable(ObjectId placeable, int32_t room1, int32_t room2)
{
    std::vector<ObjectId>& doors = m_portalPlaceables[PortalKey(room1, room2)];
    if (!TriggerListHas(doors, placeable))
        doors.push_back(placeable);
    m_roomsDirty = true;
    // A portal may have gained its first door: the portals the walks keep are read again.
    ++m_portalDoorsVersion;
}

void CCArea::GetPortalPlaceables(int32_t room1, int32_t room2, std::vector<ObjectId>& out) const
{
    const auto found = m_portalPlaceables.find(PortalKey(room1, room2));
    if (found == m_portalPlaceables.end())
        return;
    for (const ObjectId id : found->second)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) == 0 && object && object->AsPlaceable())
            out.push_back(id);
    }
}

bool CCArea::DoorsLetThrough(const std::vector<ObjectId>* doors)
{
    // A portal without doors is open, and so is one with any door that does not block the view;
    // an id that no longer names a placeable is no door.
    if (!doors)
        return true;
    bool anyDoor = false;
    for (const ObjectId id : *doors)
    {
        CGameObject* object = nullptr;
        CCPlaceable* door = ObjectRegistry::Lookup(id, object) == 0 && object ? object->AsPlaceable() : nullptr;
        if (!door)
            continue;
        if (!door->IsStateBlockingVisibility())
            return true;
        anyDoor = true;
    }
    return !anyDoor;
}

bool CCArea::IsPortalOpen(int32_t room1, int32_t room2) const
{
    const auto found = m_portalPlaceables.find(PortalKey(room1, room2));
    return DoorsLetThrough(found == m_portalPlaceables.end() ? nullptr : &found->second);
}

bool CCArea::FindRoomSlotById(int32_t id, uint32_t& slot) const
{
    const auto found = m_roomSlotsById.find(id);
    if (found == m_roomSlotsById.end())
        return false;
    slot = found->second;
    return true;
}

IRoomLayout* CCArea::FindLayoutRoom(int32_t id) const
{
    uint32_t slot = 0;
    return FindRoomSlot(id, slot) ? m_roomSlots[slot] : nullptr;
}

void CCArea::NoteVisitedRoom(int32_t id)
{
    uint32_t slot = 0;
    if (FindRoomSlot(id, slot))
    {
        if (m_roomSlotVisited[slot])
            return;
        m_roomSlotVisited[slot] = 1;
    }
    else if (RoomListHas(m_visitedRooms, id))
    {
        // A room the layout does not have (an older save's) is rare: its list is searched.
        return;
    }
    m_visitedRooms.push_back(id);
}

bool CCArea::SearchPortals(IRoomLayout* room, IRoomLayout* start, int32_t target)
{
    if (!room || !start)
        return false;
    m_searchScratch.push_back(room->GetId());
    m_searchEntered.insert(room->GetId());
    if (room != start && !start->IsVisibleFrom(room->GetId()))
        return false;
    for (const int32_t next : room->GetSecondIdList())
    {
        if (m_searchEntered.count(next) != 0)
            continue;
        if (!IsPortalOpen(room->GetId(), next))
            continue;
        if (next == target)
            return true;
        if (IRoomLayout* neighbour = FindLayoutRoom(next); neighbour && SearchPortals(neighbour, start, target))
            return true;
    }
    return false;
}

bool CCArea::IsRoomVisibleFrom(IRoomLayout* from, int32_t id)
{
    IRoomLayout* room = FindLayoutRoom(id);
    if (!from || !room)
        return false;
    if (room->GetSecondIdList().empty() && from->IsVisibleFrom(id))
        return true;
    m_searchScratch.clear();
    m_searchEntered.clear();
    return SearchPortals(from, from, id);
}

const std::vector<CCArea::RoomPortal>& CCArea::RoomPortalsOf(uint32_t slot)
{
    // Opened once a pass: several walks of one pass cross the same portals, and no door changes
    // during a pass. Which portals lead where and which doors stand in them is kept between
    // passes, until the room's portal list or the registered doors change.
    std::vector<RoomPortal>& portals = m_roomPortals[slot];
    if (!m_roomPortalsRead.Mark(slot))
        return portals;
    const IRoomLayout* room = m_roomSlots[slot];
    const std::vector<int32_t>& list = room->GetSecondIdList();
    RoomPortalsKept& kept = m_roomPortalsKept[slot];
    if (kept.list != list.data() || kept.size != list.size() || kept.doorsVersion != m_portalDoorsVersion)
    {
        portals.clear();
        const int32_t id = room->GetId();
        for (const int32_t next : list)
        {
            // An id without a room is never walked from, so it needs no mark.
            uint32_t nextSlot = 0;
            if (!FindRoomSlot(next, nextSlot))
                continue;
            const auto found = m_portalPlaceables.find(PortalKey(id, next));
            portals.push_back({nextSlot, false, found == m_portalPlaceables.end() ? nullptr : &found->second});
        }
        kept = {list.data(), list.size(), m_portalDoorsVersion};
    }
    for (RoomPortal& portal : portals)
        portal.open = DoorsLetThrough(portal.doors);
    return portals;
}

void CCArea::CollectPortalReach(IRoomLayout* start, uint32_t startSlot)
{
    // What a portal search from `start` enters does not depend on the room it looks for, so one
    // walk answers every target at once: a target is found when an entered room has an open
    // portal to it.
    m_roomsEntered.Begin(m_roomSlots.size());
    m_roomsEntered.Mark(startSlot);
    // Whether the start sees a room is asked of each room entered: a listed visibility is marked
    // once, so that each answer is one load rather than a search of the list.
    const bool listed = start->IsVisibilityListed();
    if (listed)
    {
        m_roomsSeenFromStart.Begin(m_roomSlots.size());
        m_roomsSeenFromStart.Mark(startSlot);
        for (const int32_t id : start->GetVisibleRooms())
        {
            uint32_t slot = 0;
            if (FindRoomSlot(id, slot))
                m_roomsSeenFromStart.Mark(slot);
        }
    }
    m_searchQueue.assign(1, startSlot);
    for (size_t at = 0; at < m_searchQueue.size(); ++at)
    {
        for (const RoomPortal& portal : RoomPortalsOf(m_searchQueue[at]))
        {
            if (!portal.open || m_roomsEntered.Has(portal.slot))
                continue;
            m_roomsEntered.Mark(portal.slot);
            const bool seen = listed ? m_roomsSeenFromStart.Has(portal.slot)
                                     : start->IsVisibleFrom(m_roomSlots[portal.slot]->GetId());
            if (seen)
                m_searchQueue.push_back(portal.slot);
        }
    }
}

void CCArea::UpdateRoomVisibility(const std::vector<int32_t>& occupied)
{
    if (!m_layout || m_layout->GetRoomCount() == 0)
        return;
    m_roomsDirty = false;
    // The rooms shown, in the order they are first seen (the order they join the visited list).
    std::vector<int32_t> seen;
    m_roomsShown.Begin(m_roomSlots.size());
    m_roomPortals.resize(m_roomSlots.size());
    m_roomPortalsKept.resize(m_roomSlots.size());
    m_roomPortalsRead.Begin(m_roomSlots.size());
    for (const int32_t id : occupied)
    {
        uint32_t startSlot = 0;
        if (!FindRoomSlot(id, startSlot))
            continue;
        IRoomLayout* room = m_roomSlots[startSlot];
        if (m_roomsShown.Mark(startSlot))
            seen.push_back(id);
        CollectPortalReach(room, startSlot);
        for (const int32_t visible : room->GetVisibleRooms())
        {
            // As IsRoomVisibleFrom answers for each pair; the walk's own start is found only by
            // the first rule.
            uint32_t slot = 0;
            if (!FindRoomSlot(visible, slot))
                continue;
            const IRoomLayout* other = m_roomSlots[slot];
            const bool reached = slot != startSlot && m_roomsEntered.Has(slot);
            // A listed room sees what it lists.
            const bool shown = reached || (other->GetSecondIdList().empty() &&
                                           (room->IsVisibilityListed() || room->IsVisibleFrom(visible)));
            if (shown && m_roomsShown.Mark(slot))
                seen.push_back(visible);
        }
    }
    for (const int32_t id : seen)
        NoteVisitedRoom(id);
    for (int32_t i = 0; i < m_layout->GetRoomCount(); ++i)
    {
        IRoomLayout* room = m_layout->GetRoom(i);
        if (!room)
            continue;
        uint32_t slot = 0;
        const bool known = FindRoomSlot(room->GetId(), slot);
        const bool shown = known && m_roomsShown.Has(slot);
        const bool visited = !shown && (known ? m_roomSlotVisited[slot] != 0 : RoomListHas(m_visitedRooms, room->GetId()));
        room->SetFadeTarget(shown ? kRoomShown : visited ? kRoomVisited : kRoomHidden, false);
        room->SetModelsTranslucent(shown || visited);
    }
}

void CCArea::ApplyLayoutPass(const GFF4Struct* saved)
{
    if (!m_layout)
        return;
    // The rooms come into being as the layout is attached. The area has no scene of its own yet,
    // so the layout is attached without one; its content waits for the scene.
    m_layout->Attach(static_cast<Graphics::ISceneInstance*>(GetScene()));
    m_roomSlotsById.clear();
    m_roomSlots.clear();
    ++m_portalDoorsVersion;
    for (int32_t i = 0; i < m_layout->GetRoomCount(); ++i)
    {
        if (IRoomLayout* room = m_layout->GetRoom(i))
        {
            room->SetFadeTarget(kRoomHidden, false);
            if (m_roomSlotsById.emplace(room->GetId(), static_cast<uint32_t>(m_roomSlots.size())).second)
                m_roomSlots.push_back(room);
        }
    }
    m_roomSlotsByOffset.clear();
    if (!m_roomSlots.empty())
    {
        const auto [low, high] = std::minmax_element(m_roomSlotsById.begin(), m_roomSlotsById.end(),
                                                     [](const auto& a, const auto& b) { return a.first < b.first; });
        const int64_t span = int64_t(high->first) - low->first + 1;
        if (span <= int64_t(m_roomSlots.size()) * kRoomIdSpreadPerRoom + 64)
        {
            m_roomSlotIdBase = low->first;
            m_roomSlotsByOffset.assign(size_t(span), -1);
            for (const auto& [id, slot] : m_roomSlotsById)
                m_roomSlotsByOffset[size_t(int64_t(id) - m_roomSlotIdBase)] = int32_t(slot);
        }
    }
    // The visited marks mirror the visited list, which may hold rooms of this layout already.
    m_roomSlotVisited.assign(m_roomSlots.size(), 0);
    for (const int32_t id : m_visitedRooms)
    {
        uint32_t slot = 0;
        if (FindRoomSlot(id, slot))
            m_roomSlotVisited[slot] = 1;
    }
    if (saved && !saved->IsEmpty() && saved->HasField(SavedVisitedRoomsField))
    {
        const GFF4List rooms = ScriptDataGff4::ValueList(*saved, SavedVisitedRoomsField, GFF4::Int32);
        for (uint32_t i = 0, n = ScriptDataGff4::ValueCount(rooms); i < n; ++i)
        {
            const int32_t id = static_cast<int32_t>(rooms.GetDWordAt(i));
            NoteVisitedRoom(id);
            if (IRoomLayout* room = FindLayoutRoom(id))
                room->SetFadeTarget(kRoomVisited, false);
        }
    }
    m_searchScratch.reserve(static_cast<size_t>(m_layout->GetRoomCount()));
    const YDResMan::ResourceHandle& document = m_layout->GetDocument();
    ApplyColourGrading(GFF4StructView::GetRootStruct(document.GetData(), document.GetSize()));
}

void CCArea::FrameUpdate(float frameSeconds)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (m_visibilityEnabled && party)
    {
        m_newPartyRooms.clear();
        party->CollectMemberRooms(m_newPartyRooms, false);
        if (m_newPartyRooms != m_partyRooms)
        {
            m_roomsDirty = true;
            m_partyRooms = m_newPartyRooms;
        }
        if (m_roomsDirty)
            UpdateRoomVisibility(m_partyRooms);
    }
    if (m_layout && m_layout->GetKind() == IAreaLayout::KindInterior)
    {
        for (int32_t i = 0; i < m_layout->GetRoomCount(); ++i)
        {
            if (IRoomLayout* room = m_layout->GetRoom(i))
                room->UpdateFade(frameSeconds);
        }
    }
    // The layout keeps its own frame time from the tick count.
    if (m_layout)
        m_layout->Update();
}

void CCArea::UpdateAudioTriggers(const Math::Vector3f& listener)
{
    m_listenerVolumes.clear();
    for (const ObjectId id : m_audioVolumes)
    {
        const CCTrigger* volume = CCTrigger::Find(id);
        if (volume && volume->IsPointInside(listener.x, listener.y))
            m_listenerVolumes.push_back(id);
    }
    std::vector<ObjectId>& current = m_listenerTriggers[0];
    std::vector<ObjectId>& previous = m_listenerTriggers[1];
    previous.clear();
    current.swap(previous);
    for (const ObjectId id : m_reverbTriggers)
    {
        if (IsListenerInVolume(id))
        {
            current.push_back(id);
            continue;
        }
        const CCTrigger* trigger = CCTrigger::Find(id);
        if (trigger && trigger->IsPointInside(listener.x, listener.y))
            current.push_back(id);
    }
    for (const ObjectId id : current)
    {
        if (!TriggerListHas(previous, id))
        {
            if (CCTrigger* trigger = CCTrigger::Find(id))
                trigger->OnEnter(true);
        }
    }
    for (const ObjectId id : previous)
    {
        if (!TriggerListHas(current, id))
        {
            if (CCTrigger* trigger = CCTrigger::Find(id))
                trigger->OnExit(true);
        }
    }
}

void CCArea::StartLayout(const Math::Vector3f& focus)
{
    if (Physics::IPhysicsScene* physics = m_layout ? GetPhysicsScene() : nullptr)
        LoadLayoutState(*physics);
    if (m_layout)
        m_layout->Start(Math::Vector4f(focus.x, focus.y, focus.z, 1.0f));
}

bool CCArea::LoadLayoutState(Physics::IPhysicsScene& physics)
{
    // "<layout>.bin": a 32-bit byte count, then that many bytes of physics state. A layout without
    // one has nothing stored.
    const YDBase::YDString name = m_layoutName + u".bin";
    if (m_layoutName.IsEmpty() || !YDResMan::ResourceManager::Instance().ResourceExists(name))
        return false;
    const YDResMan::ResourceHandle file = YDResMan::RequestResourceAndWait(name, LayoutStatePriority);
    const uint8_t* data = file.GetData();
    const uint32_t size = data ? file.GetSize() : 0;
    uint32_t count = 0;
    if (size >= 4)
        count = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    if (size < 4 || count > size - 4)
    {
        QM_LOG(Error, u"Areas: the physics state \"%ls\" is cut short (%u bytes for a count of %u); it is skipped",
               name.c_str(), size, count);
        return false;
    }
    return physics.LoadState(data + 4, count, 0);
}
