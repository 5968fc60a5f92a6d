// Engine commands that find objects: the nearest-object searches, the shape filters around a
// location, the centre of a cluster of enemies, what a creature perceives and stands in, the
// objects of an area and a team, and a creature's threat table.
//
// A list result is always a new object array, empty when an argument does not resolve.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/hash/Crc32.h"
#include "client/CClientExoApp.h"
#include "world/areas/CCParty.h"
#include "base/random/Random.h"
#include "base/core/CoreServices.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineArray.h"
#include "script/vm/ScriptCode.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCAreaSearch.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/CCObject.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <vector>

namespace
{
// These ids tell shared handlers which command is running. The first three also decide which
// arguments GetNearestObject pops, so a wrong id would misread the stack.
constexpr int32_t CommandNearestByTag = 435;
constexpr int32_t CommandNearestByGroup = 436;
constexpr int32_t CommandNearestByHostility = 127;
constexpr int32_t CommandIsInAreaOfEffect = 336;
}

// The object type a one-bit mask names. Taken from the highest set bit so that a mask of several
// bits still names one type; 0 for a mask of 0 or below, which names none.
int32_t CVirtualMachineCommands::ObjectTypeOfMask(int32_t mask)
{
    if (mask <= 0)
        return 0;
    int32_t bit = 0;
    // Counts the shifts needed to bring the highest bit down to 1. Mask 1 needs none and gives
    // type 1; mask 4 goes 4, 2, 1 and gives 3; mask 6 goes 6, 3, 1 and also gives 3, its lower bit
    // being ignored.
    for (uint32_t m = static_cast<uint32_t>(mask); m > 1u; m >>= 1)
        ++bit;
    return bit + 1;
}

// Common exit of the list commands. Ids keep the order they come in and duplicates are not
// removed. An empty vector still pushes an array, so the script always has a list to read.
int32_t CVirtualMachineCommands::PushObjectArray(const std::vector<ObjectId>& ids)
{
    CVirtualMachineArray array;
    // The element store is used only after this succeeds, so a failure returns before GetStore is
    // touched.
    if (!array.MakeEmpty(ScriptCode::TypeArrayObject, &GetMachine()))
        return ErrorPush;
    std::vector<CVirtualMachineCellValue>& elements = array.GetStore()->elements;
    elements.reserve(ids.size());
    for (ObjectId id : ids)
    {
        // Zeroed first, because only the integer member of the cell value is written.
        CVirtualMachineCellValue value{};
        value.i = static_cast<int32_t>(id);
        elements.push_back(value);
    }
    return GetMachine().StackPushArray(array) ? 0 : ErrorPush;
}

// --- nearest objects --------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGetNearestObject(int32_t id, int32_t argumentCount)
{
    ObjectArg origin;
    CCArea::NearestFilter filter;
    int32_t selector = 0;
    YDBase::YDString tag;
    int32_t count = 0;
    int32_t living = 0;
    int32_t perceived = 0;
    bool popped = false;
    // The argument lists differ only at the start: a tag string, an integer selector, or nothing
    // after the origin. The common arguments are popped afterwards in one place.
    switch (id)
    {
    case CommandNearestByTag: popped = PopArguments(origin, tag); break;
    case CommandNearestByGroup:
    case CommandNearestByHostility: popped = PopArguments(origin, selector); break;
    default: popped = Pop(origin); break;
    }
    if (!popped || !PopArguments(filter.typeMask, count, living, perceived))
        return ErrorPop;
    // The plain search has no selector before the type mask.
    const int32_t selfPosition = id == CommandNearestByTag || id == CommandNearestByGroup ||
                                         id == CommandNearestByHostility
                                     ? 6
                                     : 5;
    int32_t includeSelf = 0;
    if (Passed(argumentCount, selfPosition) && !Pop(includeSelf))
        return ErrorPop;
    filter.tag = tag;
    // The integer selector means a group for one command and a yes or no for the other, so each id
    // fills only its own field. A hostility search with selector 0 ends up with the same filter as
    // the plain search.
    filter.group = id == CommandNearestByGroup ? selector : -1;
    filter.hostile = id == CommandNearestByHostility && selector != 0;
    filter.living = living != 0;
    filter.perceived = perceived != 0;
    filter.includeSelf = includeSelf != 0;

    std::vector<ObjectId> found;
    // The search needs the origin object and its area. If either is missing, found stays empty and
    // the script gets an empty list.
    CCObject* self = ResolvePlacedObject(origin.id);
    if (CCArea* area = self ? self->GetAreaObject() : nullptr)
        area->FindNearestObjects(*self, filter, count, found);
    return PushObjectArray(found);
}

// Pushes a single object id instead of a list, with -1 when nothing matches. Living, perceived,
// type and group keep the filter's defaults, since this command takes no arguments for them.
int32_t CVirtualMachineCommands::ExecuteCommandGetSingleNearestObjectByTag(int32_t, int32_t)
{
    ObjectArg origin;
    YDBase::YDString tag;
    int32_t includeSelf = 0;
    if (!PopArguments(origin, tag, includeSelf))
        return ErrorPop;
    CCArea::NearestFilter filter;
    filter.tag = tag;
    filter.includeSelf = includeSelf != 0;
    std::vector<ObjectId> found;
    CCObject* self = ResolvePlacedObject(origin.id);
    if (CCArea* area = self ? self->GetAreaObject() : nullptr)
        area->FindNearestObjects(*self, filter, 1, found);
    return Push(ObjectArg{found.empty() ? -1 : static_cast<int32_t>(found.front())});
}

// Searches from a point, so no origin object is needed and there is no self to leave out. A
// location whose area does not resolve gives an empty list.
int32_t CVirtualMachineCommands::ExecuteCommandGetNearestObjectToLocation(int32_t, int32_t)
{
    StructureArg where(*this, LocationKind);
    int32_t typeMask = 0;
    int32_t count = 0;
    if (!PopArguments(where, typeMask, count))
        return ErrorPop;
    const CScriptLocationValue location = LocationOf(where.Get());
    std::vector<ObjectId> found;
    if (CCArea* area = ResolveArea(static_cast<int32_t>(location.area)))
        area->FindNearestObjectsToPosition(location.position, typeMask, count, found);
    return PushObjectArray(found);
}

// --- shapes -----------------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandObjectsInShape(int32_t id, int32_t argumentCount)
{
    constexpr int32_t CommandFilterObjectsInShape = 197;
    // One command filters an array the script supplies, the other scans the objects of the
    // location's area. When filtering, that area is not looked up; candidates are judged by their
    // coordinates alone.
    const bool filtering = id == CommandFilterObjectsInShape;
    CVirtualMachineArray input;
    // The array is the first argument, so it has to be popped before the ones both commands share.
    if (filtering && !Pop(input))
        return ErrorPop;
    int32_t typeMask = 0;
    int32_t shape = 0;
    StructureArg where(*this, LocationKind);
    float p1 = 0.0f;
    float p2 = 0.0f;
    float p3 = 0.0f;
    if (!PopArguments(typeMask, shape, where, p1, p2, p3))
        return ErrorPop;
    int32_t livingOnly = 0;
    // Six shared arguments fill positions 0 to 5, which puts this optional one at 6. The leading
    // array of the filtering command shifts it to 7.
    if (Passed(argumentCount, filtering ? 7 : 6) && !Pop(livingOnly))
        return ErrorPop;

    const CScriptLocationValue location = LocationOf(where.Get());
    std::vector<ObjectId> candidates;
    if (filtering)
    {
        for (int32_t i = 0; i < input.GetSize(); ++i)
        {
            int32_t candidate = -1;
            // Elements that cannot be read as objects are skipped, so one bad entry does not fail
            // the whole command.
            if (input.GetObject(i, candidate))
                candidates.push_back(static_cast<ObjectId>(candidate));
        }
    }
    else if (CCArea* area = ResolveArea(static_cast<int32_t>(location.area)))
    {
        candidates = area->GetObjectIds();
    }
    // The candidate ids have been copied out by now, so the input array is no longer needed.
    input.Reset();

    std::vector<ObjectId> kept;
    for (ObjectId candidate : candidates)
    {
        CCObject* object = ResolvePlacedObject(static_cast<int32_t>(candidate));
        // Drops ids that no longer resolve, then objects that are inactive, about to be destroyed
        // or of another type. Dead objects are dropped only when the script asked for living ones.
        if (!object || !object->IsActive() || object->IsDestroyScheduled() ||
            !object->IsOfTypeMask(static_cast<uint32_t>(typeMask)) || (livingOnly != 0 && object->IsDead()))
            continue;
        // The object's radius goes into the test along with its position. Kept ids stay in
        // candidate order.
        if (AreaSearch::InShape(shape, object->GetPositionValue(), object->GetRadius(), location.position,
                                location.orientation, p1, p2))
            kept.push_back(candidate);
    }
    return PushObjectArray(kept);
}

// --- cluster centre ---------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGetClusterCenter(int32_t, int32_t)
{
    ObjectArg caster;
    int32_t ability = 0;
    int32_t minHostiles = 0;
    int32_t friendlyPenalty = 0;
    int32_t ignored = 0;
    if (!PopArguments(caster, ability, minHostiles, friendlyPenalty, ignored))
        return ErrorPop;

    // Allocated only after the pop has succeeded, so the early return above has nothing to free.
    // From here each path must reach PushStructure at the end; a return in between would leak it.
    CScriptLocationValue* result = new CScriptLocationValue();
    CCCreature* self = ResolveCreature(caster.id);
    CCArea* area = self ? self->GetAreaObject() : nullptr;
    if (area)
    {
        // The ability's area of effect: its own radius, or the radius of the shape it names; some
        // abilities reach twice as far.
        constexpr int32_t AbilityTable = 1;
        constexpr int32_t ShapeTable = 96;
        constexpr uint32_t ShapeColumn = 0x5D3E0787u;
        constexpr uint32_t RadiusColumn = 0x5E269FD0u;
        constexpr uint32_t DoubledColumn = 0x2EB7565Cu;
        static const uint32_t ShapeRadiusColumn = Crc32Wide(u"radius");
        const ItemRules& rules = ItemRules::Get();
        int32_t shapeRow = 0;
        float radius = 0.0f;
        rules.GetInt(AbilityTable, ability, ShapeColumn, shapeRow);
        // A shape value of 0 means the ability carries its own radius.
        if (shapeRow == 0)
            rules.GetFloat(AbilityTable, ability, RadiusColumn, radius);
        else
            rules.GetFloat(ShapeTable, ability, ShapeRadiusColumn, radius);
        int32_t doubled = 0;
        // The radius is doubled only when the entry is found and is exactly 1; a radius of 4 then
        // becomes 8.
        if (rules.GetInt(AbilityTable, ability, DoubledColumn, doubled) && doubled == 1)
            radius *= 2.0f;

        std::vector<ObjectId> nearby;
        // The search is centred on the caster and limited to the perception range, so clusters
        // beyond that range are not considered.
        area->ListObjectsInSphere(self->GetPositionValue(), CCCreature::PerceptionRange, nearby);
        std::vector<AreaSearch::ClusterCandidate> candidates;
        for (ObjectId id : nearby)
        {
            CCCreature* creature = ResolveCreature(static_cast<int32_t>(id));
            // The caster is left out so that it does not count as a friendly in its own cluster.
            if (!creature || creature == self)
                continue;
            // Dead creatures are passed on with a flag instead of being dropped, leaving
            // FindClusterCentre to decide about them.
            candidates.push_back({creature->GetPositionValue(), self->IsHostileTo(id), creature->IsDead()});
        }
        // Random numbers come in through a callable, which answers 0 when no generator exists, so
        // the search still runs.
        const auto draw = [] {
            YDBase::Random* random = YDBase::GetRandom();
            return random ? random->Next() : 0u;
        };
        Math::Vector3f centre;
        // The result is filled only on success. Otherwise the new location goes out as it was
        // created, and IsLocationValid answers 0 for it.
        if (AreaSearch::FindClusterCentre(candidates, radius, minHostiles, friendlyPenalty, draw, centre))
        {
            result->position = centre;
            result->area = static_cast<uint32_t>(area->GetId());
        }
    }
    return PushStructure(LocationKind, result);
}

// --- perception and volumes -------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGetPerceivedCreatureList(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t hostileOnly = 0;
    if (!PopArguments(creature, hostileOnly))
        return ErrorPop;
    std::vector<ObjectId> found;
    // A creature that does not resolve gives an empty list, the same answer as one that perceives
    // nobody.
    if (CCCreature* self = ResolveCreature(creature.id))
        self->ListPerceived(found, hostileOnly);
    return PushObjectArray(found);
}

int32_t CVirtualMachineCommands::ExecuteCommandIsPerceiving(int32_t, int32_t)
{
    ObjectArg creature;
    ObjectArg target;
    if (!PopArguments(creature, target))
        return ErrorPop;
    CCCreature* self = ResolveCreature(creature.id);
    // Only the perceiving creature is resolved. The target is looked up by id in its perceived
    // set, so an unknown target simply answers 0.
    return Push(self && self->GetPerceivedCreatures().count(static_cast<ObjectId>(target.id)) != 0 ? 1 : 0);
}

// Answers from the creature's own overlap list, with no geometry test here. It is therefore as
// current as that list.
int32_t CVirtualMachineCommands::ExecuteCommandIsInVolume(int32_t id, int32_t)
{
    ObjectArg creature;
    ObjectArg volume;
    if (!PopArguments(creature, volume))
        return ErrorPop;
    CCCreature* self = ResolveCreature(creature.id);
    if (!self)
        return Push(0);
    // The area-of-effect command also checks the volume's type, so overlapping some other kind of
    // volume answers 0. Other ids skip this check and rely on the overlap list alone.
    if (id == CommandIsInAreaOfEffect)
    {
        CGameObject* object = ResolveObject(volume.id);
        if (!object || object->GetObjectType() != GameObjectType::AreaOfEffect)
            return Push(0);
    }
    const std::vector<ObjectId>& overlaps = self->GetOverlaps();
    return Push(std::find(overlaps.begin(), overlaps.end(), static_cast<ObjectId>(volume.id)) != overlaps.end() ? 1
                                                                                                                   : 0);
}

// The reverse of IsInVolume. Overlaps are read from the creatures, so the command walks every
// object in the effect's area and keeps the creatures whose list holds the effect's id.
int32_t CVirtualMachineCommands::ExecuteCommandGetCreaturesInAreaOfEffect(int32_t, int32_t)
{
    ObjectArg volume;
    if (!Pop(volume))
        return ErrorPop;
    std::vector<ObjectId> found;
    CCObject* effectArea = ResolvePlacedObject(volume.id);
    // An object of another type is treated like a missing one: area stays null and the list is
    // empty.
    CCArea* area = effectArea && effectArea->GetObjectType() == GameObjectType::AreaOfEffect
                       ? effectArea->GetAreaObject()
                       : nullptr;
    if (area)
    {
        for (ObjectId id : area->GetObjectIds())
        {
            CCCreature* creature = ResolveCreature(static_cast<int32_t>(id));
            if (!creature)
                continue;
            const std::vector<ObjectId>& overlaps = creature->GetOverlaps();
            if (std::find(overlaps.begin(), overlaps.end(), effectArea->GetId()) != overlaps.end())
                found.push_back(id);
        }
    }
    return PushObjectArray(found);
}

// --- areas and teams --------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGetObjectsInArea(int32_t, int32_t argumentCount)
{
    ObjectArg areaArg;
    if (!Pop(areaArg))
        return ErrorPop;
    YDBase::YDString tag;
    // The tag is optional and stays empty when it is not passed.
    if (Passed(argumentCount, 1) && !Pop(tag))
        return ErrorPop;
    std::vector<ObjectId> found;
    if (CCArea* area = ResolveArea(areaArg.id))
    {
        for (ObjectId id : area->GetObjectIds())
        {
            CCObject* object = ResolvePlacedObject(static_cast<int32_t>(id));
            // An empty tag matches every placed object, so passing an empty string does the same
            // as leaving the argument out.
            if (object && (tag.IsEmpty() || object->GetTag() == tag))
                found.push_back(id);
        }
    }
    return PushObjectArray(found);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetTeam(int32_t, int32_t argumentCount)
{
    int32_t team = 0;
    if (!Pop(team))
        return ErrorPop;
    // Without a mask the command lists creatures only.
    int32_t type = static_cast<int32_t>(GameObjectType::Creature);
    if (Passed(argumentCount, 1))
    {
        int32_t typeMask = 0;
        if (!Pop(typeMask))
            return ErrorPop;
        // A list holds one object type. Mask 5 has bits 4 and 1, so it selects type 3 from the
        // higher bit and leaves type 1 out.
        type = ObjectTypeOfMask(typeMask);
    }
    std::vector<ObjectId> found;
    // Team members are looked for only in the player's current area. Type 0, from a mask of 0 or
    // below, skips the lookup and gives an empty list.
    CCArea* area = type != 0 ? PlayerAreaOfGame() : nullptr;
    if (area)
    {
        for (ObjectId id : area->GetTeam(team))
        {
            CGameObject* object = ResolveObject(static_cast<int32_t>(id));
            if (object && static_cast<int32_t>(object->GetObjectType()) == type)
                found.push_back(id);
        }
    }
    return PushObjectArray(found);
}

// --- threat table -----------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGetThreatTableSize(int32_t, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    const CombatState* combat = ResolveCombatState(creature.id);
    // 0 stands both for an empty table and for an id without a combat state.
    return Push(combat ? combat->threats.GetSize() : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandClearThreatTable(int32_t, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    // Pushes nothing, as the command has no result. An id without a combat state is ignored and
    // the command still succeeds.
    if (CombatState* combat = ResolveCombatState(creature.id))
        combat->threats.Clear();
    return 0;
}

// --- the party --------------------------------------------------------------------------------

int32_t CVirtualMachineCommands::ExecuteCommandGetPartyList(int32_t, int32_t)
{
    // The object argument is kept for old scripts; there is one party.
    ObjectArg ignored;
    // Popped although its value is not used, because leaving it would put the script's stack out
    // of step.
    if (!Pop(ignored))
        return ErrorPop;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    // Before the client or its party exists the script gets an empty list, so it can loop over the
    // result without a check.
    return PushObjectArray(party ? party->GetMemberIds() : std::vector<ObjectId>());
}
