/*
 * Answers a creature's questions about its surroundings from the game layer that is already
 * running. Party calls fetch the client application's party afresh, and without one they return
 * false, 0, an empty list or the invalid id, or do nothing. Several methods build on other virtual
 * methods of the class: the perception and distance tests walk GetPlayerPartyMembers, and the
 * hostility test combines IsInPlayerParty, IsInPartyPool and GetPartyRelation, so an override of
 * one of these changes them too. AI level calls pass straight on to WorldObjectServices.
 */
#include "world/objects/creature/CreatureServices.h"

#include "client/CClientExoApp.h"
#include "world/actions/CGameEffect.h"
#include "world/objects/WorldObjectServices.h"
#include "world/areas/CCParty.h"
#include "world/areas/PartyNotifications.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/objects/CCCreature.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"
#include "world/items/ItemLocation.h"

namespace
{
CCParty* PlayerParty()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerParty() : nullptr;
}
}

bool CreatureServices::HasPlayerParty()
{
    return PlayerParty() != nullptr;
}

std::vector<ObjectId> CreatureServices::GetPlayerPartyMembers()
{
    const CCParty* party = PlayerParty();
    return party ? party->GetMemberIds() : std::vector<ObjectId>();
}

bool CreatureServices::IsPartyPerceivingHostile()
{
    // The member list is returned by value, so the loop walks its own list of ids; an id that no
    // longer finds a creature is passed over.
    for (const ObjectId member : GetPlayerPartyMembers())
    {
        const CCCreature* creature = CCCreature::Find(member);
        if (creature && creature->HasHostilePerceived())
            return true;
    }
    return false;
}

ObjectId CreatureServices::FindPartyMemberNear(const Math::Vector3f& point, float rangeSquared)
{
    for (const ObjectId member : GetPlayerPartyMembers())
    {
        const CCCreature* creature = CCCreature::Find(member);
        if (!creature)
            continue;
        const Math::Vector3f& at = creature->GetPositionValue();
        // Height is left out and the limit itself counts as near: offsets of 3 and 4 give 25,
        // which a rangeSquared of 25 accepts whatever the difference in z.
        const float dx = at.x - point.x;
        const float dy = at.y - point.y;
        if (dx * dx + dy * dy <= rangeSquared)
            return member;
    }
    return InvalidObjectId;
}

void CreatureServices::NotifyPartyMemberChanged(ObjectId creature)
{
    if (CCParty* party = PlayerParty())
        party->OnMemberChanged(creature);
}

bool CreatureServices::IsInPlayerParty(ObjectId creature)
{
    const CCParty* party = PlayerParty();
    return party && party->IsActiveMember(creature);
}

int32_t CreatureServices::GetFormationOrder(ObjectId creature, ObjectId leader)
{
    const CCParty* party = PlayerParty();
    if (!party || !party->IsActiveMember(creature) || !party->IsActiveMember(leader) || creature == leader)
        return 0;
    // Counts the members listed before the creature, leaving out the leader. With the list A,
    // leader, C, member A gets 1, and C gets 2 because only A is counted before it.
    int32_t order = 1;
    for (const ObjectId member : party->GetMemberIds())
    {
        if (member != leader && party->IndexOfActiveMember(member) < party->IndexOfActiveMember(creature))
            ++order;
    }
    return order;
}

void CreatureServices::RemoveFromParty(ObjectId creature)
{
    if (CCParty* party = PlayerParty())
        party->ForgetMember(creature);
}

void CreatureServices::AnnounceToParty(ObjectId creature, int32_t event)
{
    CCParty* party = PlayerParty();
    // Events other than 1, and creatures that are already active members, leave the party bar as
    // it is.
    if (party && event == 1 && !party->IsActiveMember(creature))
        party->RefreshPartyBar();
}

void CreatureServices::RemoveFromAILevels(AI::IAIObject& object)
{
    WorldObjectServices::Get().RemoveFromAILevels(object);
}

int32_t CreatureServices::AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target,
                                          int32_t eventId, void* payload)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    // Without an application or AI master nothing is queued, and the 0 tells the caller that the
    // payload was not taken.
    return master ? master->AddEventDelayed(days, ms, caller, target, eventId, payload) : 0;
}

void CreatureServices::SetAILevel(AI::IAIObject& object, int32_t level)
{
    WorldObjectServices::Get().SetAILevel(object, level);
}

int32_t CreatureServices::GetPartyRelation(int32_t)
{
    // Without the program's services there is no party to relate to; they answer from the
    // faction table.
    return 0;
}

void CreatureServices::DestroyTemporaryContainer(ObjectId)
{
}

void CreatureServices::SetPartyCanLevelUp(ObjectId creature, bool canLevelUp)
{
    Notifications::Get().UpdatePointsAlert(creature, canLevelUp);
}

bool CreatureServices::IsAchievementUnlocked(const YDBase::YDString&)
{
    return false;
}

const GFF4Struct* CreatureServices::GetCurrentSaveHeader()
{
    return nullptr;
}

int32_t CreatureServices::GetEffectElapsed(const CGameEffect& effect)
{
    return effect.GetTime();
}

bool CreatureServices::IsEffectConsideredHostile(const CGameEffect& effect)
{
    const auto creator = static_cast<ObjectId>(effect.GetCreatorId());
    // Effects without a creator, or made by a party or pool member, are settled here, before any
    // object is looked up.
    if (creator == InvalidObjectId || IsInPlayerParty(creator) || IsInPartyPool(creator))
        return false;
    CGameObject* object = nullptr;
    // The registry must be available before Lookup is called, and Lookup reports success with 0. A
    // creator that is gone or is no CCObject has no group to compare, so its effect counts as not
    // hostile.
    if (!ObjectRegistry::IsAvailable() || ObjectRegistry::Lookup(creator, object) != 0 || !object ||
        !object->AsCCObject())
        return false;
    // With the default GetPartyRelation, which returns 0, this is false for every group.
    return GetPartyRelation(object->AsCCObject()->GetGroupId()) == 1;
}

void CreatureServices::MoveAreaOfEffect(ObjectId effectArea, ObjectId area, const Math::Vector3f& point)
{
    if (CCAreaOfEffectObject* carried = CCAreaOfEffectObject::Find(effectArea))
        carried->FollowLinkedObject(area, point);
}

bool CreatureServices::GetBodyBagState(ObjectId bag, bool& usable, bool& hasItems)
{
    CGameObject* object = ObjectRegistry::Find(bag);
    CCPlaceable* placeable = object ? object->AsPlaceable() : nullptr;
    if (!placeable)
        return false;
    // The two outputs are written only once the placeable is found; on a false return they keep
    // the caller's values.
    usable = placeable->IsUsable();
    const ItemLocation* items = placeable->GetDefaultItemLocation();
    hasItems = items && items->GetItemCount() > 0;
    return true;
}
