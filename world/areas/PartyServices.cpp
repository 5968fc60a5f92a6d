/*
 * Answers questions about creatures, the player's party and tactics for callers that hold only
 * object ids. Creature queries resolve the id through the registry on each call and keep no
 * pointer, so an id whose object is gone yields a fallback value. Party queries start from the
 * client and cope with a missing client or party.
 */
#include "world/areas/PartyServices.h"

#include "client/CClientExoApp.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"

namespace
{
// Null for the invalid id, a failed lookup (any result but 0) or an empty object, so callers have
// a single case to test.
CCCreature* Creature(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCreature();
}
}

PartyFollowers* PartyServices::GetPlayerParty()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party ? &party->GetFollowers() : nullptr;
}

ObjectId PartyServices::GetPlayerCreature()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerCreatureId() : InvalidObjectId;
}

int32_t PartyServices::GetCharType(ObjectId creature)
{
    const CCCreature* found = Creature(creature);
    return found ? found->GetCharType() : 0;
}

bool PartyServices::IsDead(ObjectId creature)
{
    CCCreature* found = Creature(creature);
    // A creature that cannot be found counts as dead, so false means it exists and is alive.
    return !found || found->IsDead();
}

int32_t PartyServices::GetGender(ObjectId creature)
{
    const CCCreature* found = Creature(creature);
    return found ? found->GetGender() : 0;
}

Math::Vector3f PartyServices::GetFacing(ObjectId creature)
{
    CCCreature* found = Creature(creature);
    if (!found)
        return {};
    // Only x, y and z are passed on; w is dropped. An unknown creature gets a default vector,
    // which callers should not take for a real direction.
    const Math::Vector4f& f = found->GetFacing();
    return {f.x, f.y, f.z};
}

ObjectId PartyServices::GetArea(ObjectId creature)
{
    CCCreature* found = Creature(creature);
    return found ? found->GetAreaId() : InvalidObjectId;
}

void PartyServices::ForgetStoredItem(ObjectId item)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (CCParty* party = app ? app->GetPlayerParty() : nullptr)
        party->ForgetStoredItem(item);
}

bool PartyServices::IsPlaceableNearParty(CCPlaceable& placeable)
{
    const PartyFollowers* party = GetPlayerParty();
    return party && IsPlaceableNearMembers(party->GetActiveParty(), placeable);
}

// Near means sharing a room: one member in the placeable's own room or in either of its two linked
// rooms is enough. Distance plays no part, and an empty member list gives false.
bool PartyServices::IsPlaceableNearMembers(const std::vector<ObjectId>& members, CCPlaceable& placeable)
{
    for (const ObjectId id : members)
    {
        const CCCreature* member = Creature(id);
        const int32_t room = member ? member->GetRoomIndex() : -1;
        // -1 stands for a missing member or one without a room. It is ruled out first, since it
        // could otherwise equal a -1 on the placeable's side.
        if (room != -1 && (room == placeable.GetRoomIndex() || room == placeable.GetLinkedRoomId(0) ||
                           room == placeable.GetLinkedRoomId(1)))
            return true;
    }
    return false;
}

// --- tactics ---

bool PartyServices::GetTacticsEnabled(ObjectId creature, bool& enabled)
{
    // On false, enabled is left unwritten, so the return value has to be checked before it is
    // read.
    const PartyTactics* tactics = PartyTactics::GetForCreature(creature);
    if (!tactics)
        return false;
    enabled = tactics->IsEnabled();
    return true;
}

PartyServices::TacticEntry* PartyServices::GetTacticEntry(ObjectId creature, int32_t index)
{
    return PartyTactics::GetEntryOfCreature(creature, index);
}

// The parameter is handed on twice, once as the command's parameter and once as an item id.
bool PartyServices::IsTacticAllowed(ObjectId creature, int32_t targetType, int32_t conditionClass, int32_t command,
                                    int32_t parameter)
{
    // A script's use-item row names its item by the parameter (-1 none).
    return PartyTactics::ValidateCommand(creature, targetType, conditionClass, command, parameter,
                                         static_cast<ObjectId>(parameter));
}
