// The creature's perceived set and its perception events, the volumes it stands in with their
// enter and exit events, whether it can be targeted, and the looping status effect that marks
// party members and hostile creatures.

#include "world/objects/CCCreature.h"

#include "script/data/CScriptEvent.h"
#include "world/areas/IPlacementArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreaturePropertySet.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>

namespace
{
constexpr int32_t PerceptionSignalEventId = 10;
constexpr int32_t CombatMode = 1;
constexpr int32_t InCombatState = 1;

bool ContainsObject(const std::vector<ObjectId>& list, ObjectId id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// A nonzero lookup result counts as failure and gives null, as does an empty pointer. Volumes are
// kept as ids, not pointers, so callers resolve them anew and test for null.
CCObject* FindPlaced(ObjectId id)
{
    CGameObject* object = nullptr;
    if (ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}

// An id that no longer resolves counts as not being an effect area.
bool IsEffectArea(ObjectId id)
{
    const CCObject* object = FindPlaced(id);
    return object && object->GetObjectType() == GameObjectType::AreaOfEffect;
}

// Hands a script event to the main AI master as game event 10 from and to the creature; the
// event is freed when the master does not take it.
void QueueOnSelf(ObjectId self, CScriptEvent* event)
{
    // The raw pointer changes hands here. Callers must not touch the event afterwards, because a
    // result of 0 means that it has just been deleted.
    if (CreatureServices::Get().AddEventDelayed(0, 0, self, self, PerceptionSignalEventId, event) == 0)
        delete event;
}
}

bool CCCreature::IsHostileTo(ObjectId other) const
{
    return CreatureServices::Get().AreHostile(GetId(), other);
}

// --- perception ----------------------------------------------------------------------------------

int32_t CCCreature::TriggerPerception(ObjectId other, bool flag, ObjectId area, bool roomVisible,
                                      const Math::Vector3f& point)
{
    // A creature that is already perceived gives 0 and no second event. The 1 returned below means
    // that AddPerceived ran, even for a hidden target that is not kept.
    if (other == GetId() || m_perceived.count(other) != 0 || !CanSee(other, flag, area, roomVisible, point))
        return 0;
    CCCreature* target = Find(other);
    if (!target)
        return 0;
    // Stealth alone does not hide: a sneaking creature that is not hostile is perceived and kept
    // like any other.
    const bool hidden = target->GetStealthMode() != 0 && target->IsHostileTo(GetId());
    AddPerceived(*target, hidden);
    return 1;
}

// A hidden creature is signalled and, when the observer is in the player's party, shown, but it
// stays out of m_perceived. It cannot be lost later either, since the loss pass walks only that
// set.
void CCCreature::AddPerceived(CCCreature& other, bool hidden)
{
    if (!hidden)
        m_perceived.insert(other.GetId());
    SignalPerception(other, 0, 0);
    if (CreatureServices::Get().IsInPlayerParty(GetId()))
        other.SetShown(true);
}

// Integer 2 tells the cases apart: AddPerceived passes a = 0 for a new sighting, UpdatePerception
// passes a = 1 for a creature already perceived that is judged again. An m_combatant of 1 on
// either side is enough to suppress the event, unless the other creature is in the player's party.
void CCCreature::SignalPerception(CCCreature& other, uint8_t a, uint8_t b)
{
    // Scripted bystanders that must not react to each other; the player's party is always seen.
    if (!CreatureServices::Get().IsInPlayerParty(other.GetId()) && (m_combatant == 1 || other.GetCombatant() == 1))
        return;
    if (!IsEventEnabled(PerceptionEventType))
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(PerceptionEventType);
    event->SetTarget(other.GetId());
    // Hostility and stealth are stored as they stand when the event is made, so a later change
    // does not alter an event already queued.
    event->SetInt(0, IsHostileTo(other.GetId()) ? 1 : 0);
    event->SetInt(1, other.GetStealthMode());
    event->SetInt(2, a);
    event->SetInt(3, b);
    event->SetObjectId(0, other.GetId());
    QueueOnSelf(GetId(), event);
}

bool CCCreature::HasHostilePerceived() const
{
    return std::any_of(m_perceived.begin(), m_perceived.end(), [this](ObjectId id) { return IsHostileTo(id); });
}

// The list is cleared before the filter is checked, so a value other than 0 or 1 yields an empty
// list and not the caller's old entries. 0 lists everyone, 1 only the hostile.
void CCCreature::ListPerceived(std::vector<ObjectId>& out, int32_t hostileOnly) const
{
    out.clear();
    if (hostileOnly != 0 && hostileOnly != 1)
        return;
    for (const ObjectId id : m_perceived)
    {
        if (hostileOnly == 0 || IsHostileTo(id))
            out.push_back(id);
    }
}

// --- perception refresh ---------------------------------------------------------------------------

void CCCreature::AddToChangedList(ObjectId other)
{
    // This only queues; the judgement waits for the next UpdatePerception. The duplicate test
    // keeps a creature that was changed twice from being signalled twice in that pass.
    if (other != GetId() && !ContainsObject(m_changedPerception, other))
        m_changedPerception.push_back(other);
}

void CCCreature::ClearPerception()
{
    // Both lists go without OnPerceptionLost, so no lost event is queued and no threat entry is
    // removed for the creatures dropped here.
    m_perceived.clear();
    m_changedPerception.clear();
}

void CCCreature::UpdatePerception(int32_t frameMs)
{
    // An early return also leaves the timer and the queued changes alone, so they wait for the
    // first update that gets past this test.
    if (GetAreaId() == InvalidObjectId || IsDead() || !IsEffectsActive())
        return;
    m_perceptionTimerMs -= frameMs;
    const bool due = m_perceptionTimerMs <= 0;
    const ObjectId area = GetAreaId();

    // A changed creature is judged again: gone, it is lost; still seen, its hostility is signalled
    // anew; unseen, it may be perceived now.
    std::vector<ObjectId> changed;
    // The swap empties the member first. An id queued while the loop runs lands in the member for
    // the next update and cannot disturb this iteration.
    changed.swap(m_changedPerception);
    for (const ObjectId id : changed)
    {
        CCCreature* other = Find(id);
        const bool sees = other && CanSee(id, true, area, true, GetPositionValue());
        // A perceived creature that is no longer seen gets nothing in this pass. The loss pass
        // below makes the same CanSee test and removes it.
        if (m_perceived.count(id) != 0)
        {
            if (sees)
                SignalPerception(*other, 1, 0);
        }
        else if (sees && (!IsHostileTo(id) || HasClearSightLine(*other, true)))
        {
            // A creature that is not hostile needs only CanSee to get here; a hostile one also
            // needs a clear sight line, as in ScanPerception.
            AddPerceived(*other, other->GetStealthMode() != 0 && IsHostileTo(id));
        }
    }

    // The lost ids are collected first, because erasing from m_perceived inside the loop would
    // invalidate its iterator. Creatures added by the pass above are tested here as well.
    std::vector<ObjectId> lost;
    for (const ObjectId id : m_perceived)
    {
        if (!CanSee(id, true, area, true, GetPositionValue()))
            lost.push_back(id);
    }
    for (const ObjectId id : lost)
    {
        // The id is erased before the notice, so whatever OnPerceptionLost sets off already finds
        // the creature unperceived.
        m_perceived.erase(id);
        OnPerceptionLost(id);
    }

    if (due && !ScanPerception())
        m_perceptionTimerMs = 0;
}

// The threat entry is removed before the event checks, so a hostile creature leaves the threat
// list even when the event is disabled or held back. The target may be null here: the event is
// then still sent, naming it by id.
void CCCreature::OnPerceptionLost(ObjectId other)
{
    const CCCreature* target = Find(other);
    const bool hostile = IsHostileTo(other);
    if (hostile && m_combatState)
        m_combatState->threats.Remove(other);
    if (!IsEventEnabled(LostPerceptionEventType))
        return;
    // A creature gone inactive, or a scripted bystander outside combatant creatures, leaves quietly.
    if (target && (!target->IsActive() || (m_combatant == 0 && target->GetCombatant() == 1)))
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(LostPerceptionEventType);
    event->SetCreator(GetId());
    event->SetObjectId(0, other);
    event->SetInt(0, hostile ? 1 : 0);
    QueueOnSelf(GetId(), event);
}

bool CCCreature::ScanPerception()
{
    IPlacementArea* area = GetArea();
    if (!area)
        return false;
    CreatureServices& services = CreatureServices::Get();
    const float ownRange = PerceptionRange;
    const float partyRadius = WorldObjectServices::Get().GetPlayerCreatureId() == GetId()
                                  ? services.GetPartyPerceptionRadius()
                                  : 0.0f;
    // The player's creature can search wider than it perceives. With an own range of 20 and a
    // party radius of 50, a creature 30 away is a candidate, but 900 <= 400 fails below, so it is
    // only noted with NoteKnownCreature.
    const float sphere = partyRadius > 0.0f ? partyRadius : ownRange;
    std::vector<ObjectId> candidates;
    area->ListObjectsInSphere(GetPositionValue(), sphere, candidates);

    bool changed = false;
    for (const ObjectId id : candidates)
    {
        if (id == GetId() || m_perceived.count(id) != 0)
            continue;
        CCCreature* other = Find(id);
        if (!other || other->IsDead() || !other->IsActive())
            continue;
        const Math::Vector3f offset = other->GetPositionValue() - GetPositionValue();
        const bool inRange =
            offset.x * offset.x + offset.y * offset.y + offset.z * offset.z <= ownRange * ownRange;
        if (!inRange)
        {
            services.NoteKnownCreature(id);
            continue;
        }
        const bool hostile = IsHostileTo(id);
        if (hostile && !HasClearSightLine(*other, true))
            continue;
        // A hidden enemy in sight is signalled but not kept: the next scan meets it again.
        AddPerceived(*other, hostile && other->GetStealthMode() != 0);
        // This is set for a hidden enemy too, so the scan reports a change whenever it meets that
        // enemy again.
        changed = true;
    }
    return changed;
}

void CCCreature::SetGroupId(int32_t group)
{
    // The old group must be read before the base class stores the new one. Read afterwards, both
    // would be equal and PropagateGroupChange would queue nothing.
    const int32_t old = GetGroupId();
    CCObject::SetGroupId(group);
    PropagateGroupChange(old, group);
}

// Perception need not be mutual, so both directions are handled: creatures perceived here go on
// this creature's changed list, and this creature goes on the list of each one in the area that
// perceives it. A group that was neutral to the old group and is hostile to the new one counts;
// one hostile to both does not.
void CCCreature::PropagateGroupChange(int32_t oldGroup, int32_t newGroup)
{
    CreatureServices& services = CreatureServices::Get();
    // This is refreshed before the equal-group return, so setting the same group again still picks
    // up the party's current relation to it.
    m_isHostile.SetValue(services.HasPlayerParty() && services.GetPartyRelation(newGroup) == 1);
    if (oldGroup == newGroup)
        return;
    // Whether hostility towards a creature differs between the two groups.
    const auto relationDiffers = [&services, oldGroup, newGroup](const CCCreature& other) {
        return services.AreGroupsHostile(oldGroup, other.GetGroupId()) !=
               services.AreGroupsHostile(newGroup, other.GetGroupId());
    };
    for (const ObjectId id : m_perceived)
    {
        if (const CCCreature* other = Find(id); other && relationDiffers(*other))
            AddToChangedList(id);
    }
    const IPlacementArea* area = GetArea();
    if (!area)
        return;
    std::vector<ObjectId> objects;
    area->ListObjects(objects);
    for (const ObjectId id : objects)
    {
        CCCreature* other = id != GetId() ? Find(id) : nullptr;
        if (other && other->m_perceived.count(GetId()) != 0 && relationDiffers(*other))
            other->AddToChangedList(GetId());
    }
}

// Unlike PropagateGroupChange, this queues every perceived member of the group without comparing
// relations, and it fills only this creature's list. Members that perceive this creature are not
// told.
void CCCreature::RequeueGroupPerception(int32_t group)
{
    for (const ObjectId id : m_perceived)
    {
        if (const CCCreature* other = Find(id); other && other->GetGroupId() == group)
            AddToChangedList(id);
    }
    CreatureServices& services = CreatureServices::Get();
    m_isHostile.SetValue(services.HasPlayerParty() && services.GetPartyRelation(GetGroupId()) == 1);
}

// --- volume overlaps -----------------------------------------------------------------------------

namespace
{
// The zones of the area that hold the point, in the area's order.
void GatherZonesAt(ObjectId areaId, const Math::Vector3f& point, std::vector<ObjectId>& found)
{
    if (const IPlacementArea* area = FindPlacementArea(areaId))
        area->GatherZonesContainingPoint(point, found);
}
}

// A dead creature, or one without active effects, commits an empty list and so leaves every volume
// it stood in. An invalid area returns earlier and keeps m_overlaps as it is.
int32_t CCCreature::UpdateOverlapsAt(const Math::Vector3f& point)
{
    if (GetAreaId() == InvalidObjectId)
        return 0;
    std::vector<ObjectId> found;
    if (IsEffectsActive() && !IsDead())
        GatherZonesAt(GetAreaId(), point, found);
    return CommitOverlaps(found);
}

int32_t CCCreature::UpdateOverlapsInArea(const Math::Vector3f& point, ObjectId area)
{
    if (area == InvalidObjectId)
        return 0;
    CreatureServices& services = CreatureServices::Get();
    std::vector<ObjectId> found;
    if (IsEffectsActive() && !IsDead())
        GatherZonesAt(area, point, found);
    // The effects a creature carries stay where it stood while it talks.
    if (!IsInActiveConversation())
    {
        for (const ObjectId carried : m_carriedEffectAreas)
        {
            // The zones were gathered before this move, so the query may have missed the carried
            // effect at the new point. Adding its id by hand keeps it listed.
            services.MoveAreaOfEffect(carried, area, point);
            if (!ContainsObject(found, carried))
                found.push_back(carried);
        }
    }
    // The movement controller has no path agent of its own yet, so there is no plan to renew.
    return CommitOverlaps(found);
}

// The caller's vector is filtered and moved from, so it must not be used afterwards. With
// m_overlaps {A, B} and found {B, C}, A gets an exit event, C gets an enter event and
// OnListedByCreature, and B hears nothing.
int32_t CCCreature::CommitOverlaps(std::vector<ObjectId>& found)
{
    if (m_overlaps.empty() && found.empty())
        return 0;
    // This must run before m_overlaps is replaced, since entries and exits come from comparing the
    // two lists. When no event was sent, the old list stays.
    if (!UpdateTriggerContacts(found))
        return 0;
    // An area of effect entered during a conversation stays out of the list, so that the first
    // update after the conversation sends its enter event; keeping it would swallow that event
    // whenever another volume changed in the same update.
    if (IsInActiveConversation())
    {
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [this](ObjectId id) { return !ContainsObject(m_overlaps, id) && IsEffectArea(id); }),
                    found.end());
    }
    // The zones newly listed hear of it: a zone judges the creatures that may list it.
    for (const ObjectId id : found)
    {
        if (ContainsObject(m_overlaps, id))
            continue;
        if (CCObject* zone = FindPlaced(id))
            zone->OnListedByCreature(GetId());
    }
    m_overlaps = std::move(found);
    return 1;
}

// No enter event is sent here, and the next update sends none either, because the id is already
// listed. If that update does not find the creature in the volume, it sends the exit event.
void CCCreature::AddOverlap(ObjectId id)
{
    if (HasOverlap(id))
        return;
    m_overlaps.push_back(id);
    if (CCObject* zone = FindPlaced(id))
        zone->OnListedByCreature(GetId());
}

// Only ids that still resolve to an object count as sent. Exit events go out during a conversation
// too; only the entering of effect areas is held back.
bool CCCreature::UpdateTriggerContacts(const std::vector<ObjectId>& newList)
{
    bool sent = false;
    for (const ObjectId id : m_overlaps)
    {
        if (ContainsObject(newList, id))
            continue;
        if (CCObject* volume = FindPlaced(id))
        {
            // The first argument gives the direction: false for leaving, true in the loop below
            // for entering.
            volume->SignalEventWithObject(false, GetId(), GetId(), 0, false);
            sent = true;
        }
    }
    const bool talking = IsInActiveConversation();
    for (const ObjectId id : newList)
    {
        if (ContainsObject(m_overlaps, id))
            continue;
        CCObject* volume = FindPlaced(id);
        if (!volume || (talking && IsEffectArea(id)))
            continue;
        volume->SignalEventWithObject(true, GetId(), GetId(), 0, false);
        sent = true;
    }
    return sent;
}

void CCCreature::RemoveCarriedEffectArea(ObjectId id)
{
    // An id that is not carried changes nothing. m_overlaps may still hold the id; the next update
    // drops it with an exit event unless the creature stands in the area.
    m_carriedEffectAreas.erase(std::remove(m_carriedEffectAreas.begin(), m_carriedEffectAreas.end(), id),
                               m_carriedEffectAreas.end());
}

// --- targeting -----------------------------------------------------------------------------------

bool CCCreature::IsTargetable()
{
    if (!CCObject::IsTargetable())
        return false;
    if (IsDead())
        return IsLootableBody();
    // These three are accepted before the combat test, so in combat mode they can be targeted
    // without being in combat themselves. Any other living creature then needs a combat state
    // equal to InCombatState, and a missing one counts as no.
    if (WorldObjectServices::Get().GetPlayerCreatureId() == GetId() || IsHostile() || IsInParty())
        return true;
    if (WorldObjectServices::Get().GetGameMode() == CombatMode)
        return m_combatState && m_combatState->state == InCombatState;
    return true;
}

bool CCCreature::IsLootableBody()
{
    if (!IsDead() || m_lootContainerId == InvalidObjectId)
        return false;
    CreatureServices& services = CreatureServices::Get();
    bool usable = false;
    bool hasItems = false;
    // A failed query ends the test just like an unusable container. After that, loot on the
    // creature or items in the container are enough.
    if (!services.GetBodyBagState(m_lootContainerId, usable, hasItems) || !usable)
        return false;
    return services.HasLoot(GetId()) || hasItems;
}

// --- status effect -------------------------------------------------------------------------------

void CCCreature::UpdateStatusEffect(bool force)
{
    CreatureServices& services = CreatureServices::Get();
    // StatusEffectNone also goes through SetLoopingEffect at the end, so a creature that stops
    // meeting the conditions passes through the same call as one that gains a marker.
    int32_t effect = StatusEffectNone;
    if (services.DoesGameModeShowStatusEffects() && !IsDead() && IsEffectsActive() &&
        !GetDeactivateAfterAnimation())
    {
        if (IsInParty())
        {
            effect = services.IsInPlayerParty(GetId()) ? StatusEffectPartyMember : StatusEffectPartyCreature;
        }
        else if (IsShown() && m_selectable)
        {
            if (IsHostile())
            {
                // A variant of 0 picks the effect one below StatusEffectHostile, any other value
                // picks StatusEffectHostile itself. The player's ability then shifts either one by
                // the same offset, so the two stay distinct.
                effect = StatusEffectHostile - (m_statusEffectVariant != 0 ? 0 : 1);
                const CCCreature* player = Find(WorldObjectServices::Get().GetPlayerCreatureId());
                if (player && player->GetStats() && player->GetStats()->HasAbility(HostileMarkerAbility))
                    effect += StatusEffectMarkerSetOffset;
            }
            else if (IsInCombat())
            {
                effect = StatusEffectInCombat;
            }
        }
    }
    SetLoopingEffect(effect, force);
}

void CCCreature::SetStatusEffectVariant(uint8_t value)
{
    m_statusEffectVariant = value;
    UpdateStatusEffect(false);
}

// --- property 8 ----------------------------------------------------------------------------------

void CCCreature::OnManaOrStaminaChanged(float before)
{
    const CCCreatureStats* stats = GetStats();
    if (!stats)
        return;
    const float current = stats->GetProperties().GetValue(SpendableProperty);
    // Only the step from above zero to zero or below sends the event: 5 to 0 does, 5 to 2 and 0 to
    // 0 do not.
    if (before <= 0.0f || current > 0.0f || !IsEventEnabled(Property8SpentEventType))
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(Property8SpentEventType);
    event->SetCreator(GetId());
    QueueOnSelf(GetId(), event);
}

