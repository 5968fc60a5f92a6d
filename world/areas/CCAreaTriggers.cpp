// The area's zones: its areas of effect and triggers (both also in the zone list), its reverb zones
// and audio volumes, the reverb zones the listener entered, its sound objects, and the creatures in
// x order that the areas of effect sweep over.
#include "world/areas/CCArea.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"
#include "world/areas/AreaMinimap.h"

#include "world/areas/AreaSoundServices.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCTrigger.h"
#include "world/objects/CCObject.h"

#include <algorithm>

namespace
{
// Keeps the lists free of the invalid id and of duplicates, so adding a zone twice has no further
// effect.
void AddAreaListId(std::vector<ObjectId>& list, ObjectId id)
{
    if (id != InvalidObjectId && std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

// Erases all copies of the id and does nothing when it is absent, so removal may be repeated.
void RemoveAreaListId(std::vector<ObjectId>& list, ObjectId id)
{
    std::erase(list, id);
}
}

// The object starts with the invalid id, so it cannot be found by id until it is given a real one.
// A kind without a class of its own becomes a plain trigger rather than an error.
std::unique_ptr<CCTrigger> CCArea::CreateTrigger(int32_t kind)
{
    switch (kind)
    {
    case CCTrigger::AreaTransitionKind:
        return std::make_unique<CCTriggerAreaTransition>(InvalidObjectId);
    case CCTrigger::TrapKind:
        return std::make_unique<CCTriggerTrap>(InvalidObjectId);
    case CCTrigger::AudioReverbKind:
        return std::make_unique<CCTriggerAudioReverb>(InvalidObjectId);
    case CCTrigger::AudioVolumeKind:
        return std::make_unique<CCTriggerAudioVolume>(InvalidObjectId);
    case CCTrigger::AudioMusicVolumeKind:
        return std::make_unique<CCTriggerAudioMusicVolume>(InvalidObjectId);
    default:
        return std::make_unique<CCTrigger>(InvalidObjectId);
    }
}

YDBase::YDString AreaSoundServices::GetSoundEnvironment(ObjectId areaId, const Math::Vector3f& point)
{
    CGameObject* object = nullptr;
    // An id that names no area yields an empty preset.
    if (areaId == InvalidObjectId || ObjectRegistry::Lookup(areaId, object) != 0 || !object || !object->AsArea())
        return {};
    return object->AsArea()->GetReverbPresetAt(point);
}

// Where reverb zones overlap the smallest one wins, so a small zone inside a big one keeps its own
// sound. Outside them all the area's own preset applies.
YDBase::YDString CCArea::GetReverbPresetAt(const Math::Vector3f& point) const
{
    const CCTriggerAudioReverb* best = nullptr;
    // Also the upper limit: a zone whose bounds cover this much or more is not chosen.
    float bestExtent = 9999999.0f;
    for (const ObjectId id : m_reverbTriggers)
    {
        CCTrigger* trigger = CCTrigger::Find(id);
        CCTriggerAudioReverb* reverb = trigger ? trigger->AsAudioReverb() : nullptr;
        if (!reverb || !reverb->IsPointInside(point.x, point.y))
            continue;
        float minX = 0.0f;
        float minY = 0.0f;
        float maxX = 0.0f;
        float maxY = 0.0f;
        reverb->GetBounds(minX, minY, maxX, maxY);
        // The size is that of the bounding box, not of the zone's outline. A 10 by 10 zone counts
        // 100 and a 4 by 5 zone 20, so the second is taken; of two equal ones the earlier in the
        // list stays.
        const float extent = (maxX - minX) * (maxY - minY);
        if (extent < bestExtent)
        {
            best = reverb;
            bestExtent = extent;
        }
    }
    return best ? best->GetReverbPreset() : m_reverbPreset;
}

void CCArea::UpdateAudioVolumes(const Math::Vector3f& listener)
{
    UpdateAudioTriggers(listener);
}

bool CCArea::IsListenerInVolume(ObjectId id) const
{
    return std::find(m_listenerVolumes.begin(), m_listenerVolumes.end(), id) != m_listenerVolumes.end();
}

// Brings the area's position tables up to date after a move. The old position is needed because
// the x order is still sorted by it when ResortObject looks for the entry.
void CCArea::OnObjectMoved(ObjectId id, const Math::Vector3f& previous)
{
    CGameObject* object = nullptr;
    const bool found = ObjectRegistry::Lookup(id, object) == 0 && object;
    const CCObject* placed = found ? object->AsCCObject() : nullptr;
    if (placed)
        ResortObject(*placed, previous.x);
    // Zones move every frame over a crowd that stands still: their moves keep the order.
    if (!found || object->AsCreature())
        m_creatureOrderStale = true;
    if (placed)
        m_objectGrid.Move(id, placed->GetPositionValue(), IsObjectGridFiled(*placed));
    // A current spot table is patched in place at the creature's slot. A stale one is left alone,
    // since GetCreatureSpots refills it from the object list anyway.
    if (placed && !m_creatureSpotsStale && object->AsCreature())
    {
        if (const auto slot = m_creatureSlots.find(id); slot != m_creatureSlots.end())
        {
            const Math::Vector3f& at = placed->GetPositionValue();
            m_creatureSpots.xs[slot->second] = at.x;
            m_creatureSpots.ys[slot->second] = at.y;
            m_creatureSpots.zs[slot->second] = at.z;
        }
    }
    // The player's steps explore the minimap.
    if (m_minimap && object && object->AsCreature() && id == WorldObjectServices::Get().GetPlayerCreatureId())
        m_minimap->MarkExplored(object->AsCreature()->GetPositionValue());
}

void CCArea::ListCreaturesInXRange(float minX, float maxX, std::vector<ObjectId>& out)
{
    out.clear();
    const std::vector<CreatureByX>& sorted = CreaturesByX();
    // Both ends count: over x values 1, 4, 4, 9 a range of 4 to 8 starts at the first 4 and yields
    // two ids.
    auto it = std::lower_bound(sorted.begin(), sorted.end(), minX,
                               [](const CreatureByX& entry, float x) { return entry.x < x; });
    for (; it != sorted.end() && it->x <= maxX; ++it)
        out.push_back(it->id);
}

// Rebuilt only when stale. The ids and the three coordinate lists run parallel, and
// m_creatureSlots maps an id to its index in them so that OnObjectMoved can update one entry.
const CCArea::CreatureSpots& CCArea::GetCreatureSpots()
{
    if (!m_creatureSpotsStale)
        return m_creatureSpots;
    CreatureSpots& spots = m_creatureSpots;
    spots.ids.clear();
    spots.xs.clear();
    spots.ys.clear();
    spots.zs.clear();
    m_creatureSlots.clear();
    for (const ObjectId id : m_objects)
    {
        CCObject* object = ResolveListed(id);
        if (!object || !object->AsCreature())
            continue;
        const Math::Vector3f& at = object->GetPositionValue();
        // The slot is the size before the id is pushed, which is the index the next four pushes
        // fill.
        m_creatureSlots.emplace(id, static_cast<uint32_t>(spots.ids.size()));
        spots.ids.push_back(id);
        spots.xs.push_back(at.x);
        spots.ys.push_back(at.y);
        spots.zs.push_back(at.z);
    }
    m_creatureSpotsStale = false;
    return spots;
}

void CCArea::AddAreaOfEffect(ObjectId id)
{
    AddAreaListId(m_areasOfEffect, id);
    AddZone(id);
}

void CCArea::RemoveAreaOfEffect(ObjectId id)
{
    RemoveAreaListId(m_areasOfEffect, id);
    RemoveZone(id);
}

void CCArea::AddTrigger(ObjectId id)
{
    AddAreaListId(m_triggers, id);
    AddZone(id);
}

void CCArea::RemoveTrigger(ObjectId id)
{
    RemoveAreaListId(m_triggers, id);
    RemoveZone(id);
}

void CCArea::AddReverbTrigger(ObjectId id)
{
    AddAreaListId(m_reverbTriggers, id);
}

// A zone that goes away must also leave the list of entered ones, or it would stay there as a dead
// id.
void CCArea::RemoveReverbTrigger(ObjectId id)
{
    RemoveAreaListId(m_reverbTriggers, id);
    RemoveEnteredReverb(id);
}

// Unlike the other lists this one takes repeats, in order of entry; RemoveEnteredReverb drops all
// copies at once.
void CCArea::PushEnteredReverb(ObjectId id)
{
    if (id != InvalidObjectId)
        m_enteredReverbs.push_back(id);
}

void CCArea::RemoveEnteredReverb(ObjectId id)
{
    RemoveAreaListId(m_enteredReverbs, id);
}

void CCArea::AddAudioVolume(ObjectId id)
{
    AddAreaListId(m_audioVolumes, id);
}

void CCArea::RemoveAudioVolume(ObjectId id)
{
    RemoveAreaListId(m_audioVolumes, id);
    // The listener can no longer be inside a volume that is gone, so IsListenerInVolume must stop
    // reporting it.
    RemoveAreaListId(m_listenerVolumes, id);
}

void CCArea::AddSoundObject(ObjectId id)
{
    AddAreaListId(m_soundObjects, id);
}

void CCArea::RemoveSoundObject(ObjectId id)
{
    RemoveAreaListId(m_soundObjects, id);
}
