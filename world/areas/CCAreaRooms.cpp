// Which rooms of an interior area are shown: the rooms the party stands in, the rooms those see
// through open portals (a portal is open unless every door registered on it blocks), and the
// rooms seen before, half shown. Also the per-frame pass over the reverb zones and audio volumes
// that hold the listener.
#include "world/areas/CCArea.h"
#include "base/log/Log.h"
#include "world/ICharacterController.h"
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

// Interior rooms fade: 0 hidden, 1 shown, 2 seen before.
constexpr int32_t kRoomHidden = 0;
constexpr int32_t kRoomShown = 1;
constexpr int32_t kRoomVisited = 2;
}

void CCArea::RegisterPortalPlaceable(ObjectId placeable, int32_t room1, int32_t room2)
{
    std::vector<ObjectId>& doors = m_portalPlaceables[{std::min(room1, room2), std::max(room1, room2)}];
    if (!TriggerListHas(doors, placeable))
        doors.push_back(placeable);
    m_roomsDirty = true;
}

void CCArea::GetPortalPlaceables(int32_t room1, int32_t room2, std::vector<ObjectId>& out) const
{
    const auto found = m_portalPlaceables.find({std::min(room1, room2), std::max(room1, room2)});
    if (found == m_portalPlaceables.end())
        return;
    for (const ObjectId id : found->second)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) == 0 && object && object->AsPlaceable())
            out.push_back(id);
    }
}

bool CCArea::IsPortalOpen(int32_t room1, int32_t room2, std::vector<ObjectId>& doors) const
{
    // A portal without doors is open, and so is one with any door that does not block the view.
    doors.clear();
    GetPortalPlaceables(room1, room2, doors);
    if (doors.empty())
        return true;
    for (const ObjectId id : doors)
    {
        CGameObject* object = nullptr;
        ObjectRegistry::Lookup(id, object);
        CCPlaceable* door = object ? object->AsPlaceable() : nullptr;
        if (door && !door->IsStateBlockingVisibility())
            return true;
    }
    return false;
}

IRoomLayout* CCArea::FindLayoutRoom(int32_t id) const
{
    const auto found = m_roomsById.find(id);
    return found == m_roomsById.end() ? nullptr : found->second;
}

bool CCArea::SearchPortals(IRoomLayout* room, IRoomLayout* start, int32_t target)
{
    if (!room || !start)
        return false;
    m_searchScratch.push_back(room->GetId());
    m_searchEntered.insert(room->GetId());
    if (room != start && !start->IsVisibleFrom(room->GetId()))
        return false;
    std::vector<ObjectId> doors;
    for (const int32_t next : room->GetSecondIdList())
    {
        if (m_searchEntered.count(next) != 0)
            continue;
        if (!IsPortalOpen(room->GetId(), next, doors))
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

void CCArea::CollectPortalReach(IRoomLayout* start, std::unordered_set<int32_t>& reached)
{
    // What a portal search from `start` enters does not depend on the room it looks for, so one
    // walk answers every target at once: a target is found when an entered room has an open
    // portal to it.
    reached.clear();
    m_searchEntered.clear();
    m_searchEntered.insert(start->GetId());
    m_searchQueue.assign(1, start);
    std::vector<ObjectId> doors;
    for (size_t at = 0; at < m_searchQueue.size(); ++at)
    {
        IRoomLayout* room = m_searchQueue[at];
        for (const int32_t next : room->GetSecondIdList())
        {
            if (m_searchEntered.count(next) != 0)
                continue;
            if (!IsPortalOpen(room->GetId(), next, doors))
                continue;
            reached.insert(next);
            m_searchEntered.insert(next);
            IRoomLayout* neighbour = FindLayoutRoom(next);
            if (neighbour && start->IsVisibleFrom(next))
                m_searchQueue.push_back(neighbour);
        }
    }
}

void CCArea::UpdateRoomVisibility(const std::vector<int32_t>& occupied)
{
    if (!m_layout || m_layout->GetRoomCount() == 0)
        return;
    m_roomsDirty = false;
    std::vector<int32_t> seen;
    std::unordered_set<int32_t> reached;
    for (const int32_t id : occupied)
    {
        IRoomLayout* room = FindLayoutRoom(id);
        if (!room)
            continue;
        if (!RoomListHas(seen, id))
            seen.push_back(id);
        CollectPortalReach(room, reached);
        for (const int32_t visible : room->GetVisibleRooms())
        {
            // As IsRoomVisibleFrom answers for each pair.
            const IRoomLayout* other = FindLayoutRoom(visible);
            const bool shown = other && ((other->GetSecondIdList().empty() && room->IsVisibleFrom(visible)) ||
                                         reached.count(visible) != 0);
            if (shown && !RoomListHas(seen, visible))
                seen.push_back(visible);
        }
    }
    for (const int32_t id : seen)
    {
        if (!RoomListHas(m_visitedRooms, id))
            m_visitedRooms.push_back(id);
    }
    for (int32_t i = 0; i < m_layout->GetRoomCount(); ++i)
    {
        IRoomLayout* room = m_layout->GetRoom(i);
        if (!room)
            continue;
        const bool shown = RoomListHas(seen, room->GetId());
        const bool visited = !shown && RoomListHas(m_visitedRooms, room->GetId());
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
    m_roomsById.clear();
    for (int32_t i = 0; i < m_layout->GetRoomCount(); ++i)
    {
        if (IRoomLayout* room = m_layout->GetRoom(i))
        {
            room->SetFadeTarget(kRoomHidden, false);
            m_roomsById.emplace(room->GetId(), room);
        }
    }
    if (saved && !saved->IsEmpty() && saved->HasField(SavedVisitedRoomsField))
    {
        const GFF4List rooms = ScriptDataGff4::ValueList(*saved, SavedVisitedRoomsField, GFF4::Int32);
        for (uint32_t i = 0, n = ScriptDataGff4::ValueCount(rooms); i < n; ++i)
        {
            const int32_t id = static_cast<int32_t>(rooms.GetDWordAt(i));
            if (!RoomListHas(m_visitedRooms, id))
                m_visitedRooms.push_back(id);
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
