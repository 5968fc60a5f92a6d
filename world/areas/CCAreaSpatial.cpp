// The area's spatial questions that need no collision scene: the creature KD tree with its room
// masks, the layout's rooms, the reverb preset at a point, stage points and the x order of its
// objects.
#include "world/areas/CCArea.h"

#include "base/app/services/ISceneInstance.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <limits>

// --- creature KD tree -------------------------------------------------------------------------------

RoomSightMask CCArea::GetRoomMask(int32_t roomIndex) const
{
    // The layout works out each room's bit and the rooms it sees as the rooms load.
    const IRoomLayout* room = GetRoom(roomIndex);
    if (!room || !RoomSightMask::InRange(roomIndex))
        return RoomSightMask::ForRoom(roomIndex);
    RoomSightMask mask;
    for (int i = 0; i < 2; ++i)
    {
        mask.own[i] = room->GetRoomBit().bits[i];
        mask.visible[i] = room->GetVisibleMask().bits[i] | room->GetRoomBit().bits[i];
    }
    return mask;
}

void CCArea::RebuildCreatureKDTree()
{
    m_treeInputs.clear();
    // One mask per room index met this frame. There are at most MaxRooms of them and the room
    // reserved for all, so the inputs may hold their addresses while more are added.
    int32_t maskOfRoom[RoomSightMask::MaxRooms];
    std::fill(std::begin(maskOfRoom), std::end(maskOfRoom), -1);
    m_treeRoomMasks.clear();
    m_treeRoomMasks.reserve(RoomSightMask::MaxRooms);
    for (const ObjectId id : m_objects)
    {
        CCObject* object = ResolveListed(id);
        CCCreature* creature = object ? object->AsCreature() : nullptr;
        if (!creature || !creature->GetRoom())
            continue;
        const int32_t room = creature->GetRoomIndex();
        if (!RoomSightMask::InRange(room))
            continue;
        if (maskOfRoom[room] < 0)
        {
            maskOfRoom[room] = static_cast<int32_t>(m_treeRoomMasks.size());
            m_treeRoomMasks.push_back(GetRoomMask(room));
        }
        uint32_t flags = 0;
        if (creature->IsDead())
            flags |= KDCreatureNode::Dead;
        if (creature->IsActive() && !creature->GetDeactivateAfterAnimation())
            flags |= KDCreatureNode::Active;
        m_treeInputs.push_back(
            {creature, creature->GetPositionValue(), flags, &m_treeRoomMasks[static_cast<size_t>(maskOfRoom[room])]});
    }
    m_creatureTree.Rebuild(m_treeInputs);
}

const std::vector<CreatureKDTree::Entry>& CCArea::GatherCreaturesInSphere(const RoomSightMask& mask,
                                                                          const Math::Vector3f& centre, float radius)
{
    return m_creatureTree.Gather(mask, centre, radius);
}

void CCArea::RemoveCreatureFromKDTree(CCCreature* creature)
{
    m_creatureTree.Remove(creature);
}

// --- rooms ----------------------------------------------------------------------------------------

IRoomLayout* CCArea::FindLayoutRoomAt(const Math::Vector3f& point) const
{
    const IAreaLayout* layout = GetLayout();
    return layout ? layout->FindRoomAt(layout->GetScene(), point) : nullptr;
}

int32_t CCArea::GetRoomIndexAt(const Math::Vector3f& point) const
{
    const IRoomLayout* room = FindLayoutRoomAt(point);
    return room ? room->GetTableIndex() : -1;
}

IRoomLayout* CCArea::GetRoom(int32_t index) const
{
    if (index < 0 || index >= GetRoomCount())
        return nullptr;
    return GetLayout()->GetRoom(index);
}

IRoomLayout* CCArea::FindRoomById(int32_t id) const
{
    const IAreaLayout* layout = GetLayout();
    if (!layout)
        return nullptr;
    if (IRoomLayout* areaRoom = layout->GetAreaRoom(); areaRoom && areaRoom->GetId() == id)
        return areaRoom;
    return layout->FindRoomById(id);
}

int32_t CCArea::GetRoomCount() const
{
    const IAreaLayout* layout = GetLayout();
    return layout ? layout->GetRoomCount() : 0;
}

// --- stage points --------------------------------------------------------------------------

const CCArea::Stage& CCArea::FindNearestStagePoint(const YDBase::YDString& tag, const Math::Vector3f& point) const
{
    static const Stage none;
    const Stage* nearest = &none;
    float best = std::numeric_limits<float>::max();
    for (const Stage& stage : m_stages)
    {
        if (stage.tag != tag)
            continue;
        const float dx = stage.position.x - point.x;
        const float dy = stage.position.y - point.y;
        const float distance = dx * dx + dy * dy;
        if (distance < best)
        {
            best = distance;
            nearest = &stage;
        }
    }
    return *nearest;
}

// --- the x order ------------------------------------------------------------------------------------

bool CCArea::FindSortedObjectIndex(size_t& index, float x) const
{
    if (m_objectsByX.empty())
        return false;
    size_t lo = 0;
    size_t hi = m_objectsByX.size();
    while (lo < hi)
    {
        const size_t mid = lo + (hi - lo) / 2;
        const CCObject* object = ResolveListed(m_objectsByX[mid]);
        if (!object)
            return false;
        if (object->GetPositionValue().x < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == m_objectsByX.size())
        return false;
    index = lo;
    return true;
}

size_t CCArea::FindInXOrder(ObjectId id, float previousX) const
{
    // The list was in x order when the object stood at its previous x, so it is found among the
    // entries of that x. Should the order have been broken meanwhile (an object moved unnoticed,
    // an id that no longer resolves), the whole list is searched.
    size_t lo = 0;
    size_t hi = m_objectsByX.size();
    bool ordered = true;
    while (lo < hi)
    {
        const size_t mid = lo + (hi - lo) / 2;
        if (m_objectsByX[mid] == id)
            return mid;
        const CCObject* object = ResolveListed(m_objectsByX[mid]);
        if (!object)
        {
            ordered = false;
            break;
        }
        if (object->GetPositionValue().x < previousX)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (ordered)
    {
        for (size_t i = lo; i < m_objectsByX.size(); ++i)
        {
            if (m_objectsByX[i] == id)
                return i;
            const CCObject* object = ResolveListed(m_objectsByX[i]);
            if (!object || object->GetPositionValue().x != previousX)
                break;
        }
    }
    const auto found = std::find(m_objectsByX.begin(), m_objectsByX.end(), id);
    return static_cast<size_t>(found - m_objectsByX.begin());
}

void CCArea::ResortObject(const CCObject& object, float previousX)
{
    size_t at = FindInXOrder(object.GetId(), previousX);
    if (at == m_objectsByX.size())
        return;
    const float x = object.GetPositionValue().x;
    const auto xAt = [&](size_t i, float& out) {
        const CCObject* other = ResolveListed(m_objectsByX[i]);
        if (!other)
            return false;
        out = other->GetPositionValue().x;
        return true;
    };
    float other = 0.0f;
    bool moved = false;
    while (at + 1 < m_objectsByX.size() && xAt(at + 1, other) && other < x)
    {
        m_objectsByX.Swap(at, at + 1);
        ++at;
        moved = true;
    }
    while (!moved && at > 0 && xAt(at - 1, other) && other > x)
    {
        m_objectsByX.Swap(at, at - 1);
        --at;
    }
}
