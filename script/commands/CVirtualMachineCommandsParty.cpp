// Engine commands on the player's party: members and follower states, approval, leader, hero and
// control, non-party followers, the party picker, stored inventories, roaming and the tactics
// entries (scripts count them from 1).
#include "script/commands/CVirtualMachineCommands.h"

#include "client/CClientExoApp.h"
#include "gamemodes/InterfaceServices.h"
#include "script/commands/RulesTableCells.h"
#include "story/StoryServices.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/core/CGameObject.h"
#include "world/items/ItemRules.h"

#include <algorithm>

namespace
{
// Rules tables that say which tactics the interface offers.
constexpr int32_t TacticConditionTable = 137;
// The second step of the condition check in ExecuteCommandSetTacticEntry: a condition row names a
// row here, and the id in that row is the condition class.
constexpr int32_t TacticConditionBaseTable = 139;
constexpr int32_t TacticTargetTypeTable = 140;
constexpr int32_t TacticCommandTable = 141;
// Read from all four tables with 0 as the default. A 0 therefore stands for a row that is not on
// offer, and the entry is refused.
constexpr uint32_t TacticIdColumn = 0x2A1AF533u;
constexpr uint32_t ConditionBaseColumn = 0x56BB2EC7u;

// The result can be null. The commands here test it first and then either do nothing or push a
// neutral value such as 0 or NoObject. They fetch it again on each call and do not keep it.
PartyFollowers* Party()
{
    return PartyServices::Get().GetPlayerParty();
}

// The rules table's id for a table name; -1 when no table has that name.
int32_t FindRulesTable(const YDBase::YDString& name)
{
    return StoryServices::Get().FindRulesTable(name);
}
}

// False both for an id that resolves to nothing and for an object of another type, so callers need
// no null check of their own before they hand the id to the party or the services.
bool CVirtualMachineCommands::IsCreatureId(int32_t objectId)
{
    CGameObject* object = ResolveObject(objectId);
    return object && object->GetObjectType() == GameObjectType::Creature;
}

// Command 396 puts the creature in follower state 1 and the other id puts it in state 0. Both use
// the same party call as ExecuteCommandSetFollowerState, but send no telemetry.
int32_t CVirtualMachineCommands::ExecuteCommandPartyMembership(int32_t id, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    // Joining takes a second object that nothing uses.
    ObjectArg ignored;
    // The unused object still has to come off the stack, or whatever pops next would take it for
    // its own argument.
    if (id == 396 && !Pop(ignored))
        return ErrorPop;
    PartyFollowers* party = Party();
    // An id that is not a creature is passed over without an error, because 0 is also the result
    // of a successful change.
    if (party && IsCreatureId(creature.id))
        party->SetFollowerState(ObjectIdOf(creature.id), id == 396 ? 1 : 0);
    return 0;
}

// The object argument is popped to clear it from the stack and has no influence on the count. The
// size is that of the active party, so a follower who is not in that list does not add to it.
int32_t CVirtualMachineCommands::ExecuteCommandGetPartySize(int32_t, int32_t)
{
    ObjectArg ignored;
    if (!Pop(ignored))
        return ErrorPop;
    const PartyFollowers* party = Party();
    return Push(party ? static_cast<int32_t>(party->GetActiveParty().size()) : 0);
}

// Each id reads one field of the creature's follower record. Without a record the answer is 0,
// except for 768, which has its own default and is therefore handled before the null check.
int32_t CVirtualMachineCommands::ExecuteCommandGetFollowerStatus(int32_t id, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    PartyFollowers* party = Party();
    const PartyFollowers::PartyFollowerRecord* status = party ? party->FindStatus(ObjectIdOf(creature.id)) : nullptr;
    if (id == 768)
    {
        // A creature that never followed would follow the leader.
        if (!party)
            return Push(0);
        // Gives 1 when the creature has no record or the party holds no entries at all. Otherwise
        // the stored flag decides, so a recorded follower told to stay behind gives 0.
        return Push(!status || !party->HasStatusEntries() || status->followLeader ? 1 : 0);
    }
    if (!status)
        return Push(0);
    switch (id)
    {
    case 399:
        return Push(status->state);
    case 400:
        return Push(status->subState);
    default:
        return Push(status->locked ? 1 : 0);
    }
}

// Writes through the pointer that FindStatus returns, so no further party call is needed to store
// the change. A creature without a record is left alone; none is created for it here.
int32_t CVirtualMachineCommands::ExecuteCommandSetFollowerStatus(int32_t id, int32_t)
{
    ObjectArg creature;
    int32_t value = 0;
    if (!PopArguments(creature, value))
        return ErrorPop;
    PartyFollowers* party = Party();
    PartyFollowers::PartyFollowerRecord* status = party ? party->FindStatus(ObjectIdOf(creature.id)) : nullptr;
    if (!status)
        return 0;
    // The sub-state is stored as the script gave it. The lock and the follow flag take any nonzero
    // value as true, so -1 sets them just as 1 does.
    if (id == 144)
        status->subState = value;
    else if (id == 147)
        status->locked = value != 0;
    else
        status->followLeader = value != 0;
    return 0;
}

// Compares the membership before the change with the wanted state to see whether the creature
// joins or leaves, reports that, and then sets the state. IsFollower has to be asked before
// SetFollowerState, since the comparison needs the old membership.
int32_t CVirtualMachineCommands::ExecuteCommandSetFollowerState(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t state = 0;
    if (!PopArguments(creature, state))
        return ErrorPop;
    PartyFollowers* party = Party();
    if (!party)
        return 0;
    const ObjectId who = ObjectIdOf(creature.id);
    const bool follower = party->IsFollower(who);
    // Stays 0 when membership does not change: a follower who goes from state 1 to state 2 neither
    // joins nor leaves. A 0 skips the description and the table search below.
    uint32_t code = 0;
    if (state != 0 && !follower)
        code = CClientExoApp::TelemetryCode("FJON");
    else if (state == 0 && follower)
        code = CClientExoApp::TelemetryCode("FLEV");

    ScriptObjectDescription described;
    if (code != 0 && DescribeObject(creature.id, described) && !described.tag.IsEmpty() &&
        described.tag != u"player")
    {
        // The party picker's table serves as the list of tags worth reporting. A creature whose
        // tag is not in it still changes state, but no event is sent.
        const int32_t table = FindRulesTable(StoryServices::Get().GetPartyPickerName());
        const ItemRules& rules = ItemRules::Get();
        const uint32_t tagColumn = ScriptCommands::RulesColumnHash(u"tag");
        // A table that was not found has id -1 and counts as having no rows, so the loop does not
        // run and the state is still set afterwards.
        const int32_t rows = table >= 0 ? rules.GetRowCount(table) : 0;
        // Looks for the row with the creature's tag. A tag of twelve characters is then sent as
        // its last four, and one of eight or fewer as an empty string.
        for (int32_t row = 0; row < rows; ++row)
        {
            if (rules.StringOr(table, row, tagColumn) != described.tag)
                continue;
            // Follower tags carry an eight-character prefix that the statistics leave out.
            InterfaceServices::Get().SendTelemetry(CClientExoApp::TelemetryCode("GAME"), code,
                                                   described.tag.Length() > 8 ? described.tag.Mid(8) : YDBase::YDString());
            // One matching row is enough; going on could send the same event again if the tag were
            // listed twice.
            break;
        }
    }
    // Does not depend on the telemetry above: the state is set whether or not an event was sent,
    // as long as the id is a creature.
    if (IsCreatureId(creature.id))
        party->SetFollowerState(who, state);
    return 0;
}

// The creature test comes first, so the character type is asked for creatures alone. Type 1 is the
// one that counts as a hero; anything else gives 0.
int32_t CVirtualMachineCommands::ExecuteCommandIsHero(int32_t, int32_t)
{
    ObjectArg object;
    if (!Pop(object))
        return ErrorPop;
    return Push(IsCreatureId(object.id) && PartyServices::Get().GetCharType(ObjectIdOf(object.id)) == 1 ? 1 : 0);
}

// None of these ids pops an argument. The hero and the leader come from the party, so they are
// NoObject without one; the remaining ids ask PartyServices for the player's creature and need no
// party.
int32_t CVirtualMachineCommands::ExecuteCommandGetPartyCreature(int32_t id, int32_t)
{
    const PartyFollowers* party = Party();
    ObjectArg result{NoObject};
    switch (id)
    {
    case 502:
        result.id = party ? static_cast<int32_t>(party->GetHero()) : NoObject;
        break;
    case 624:
        result.id = party ? static_cast<int32_t>(party->GetLeader()) : NoObject;
        break;
    case 438:
        // Only a script that runs for an object has someone to speak to.
        if (GetCallerId() != -1)
            result.id = static_cast<int32_t>(PartyServices::Get().GetPlayerCreature());
        break;
    default:
        result.id = static_cast<int32_t>(PartyServices::Get().GetPlayerCreature());
        break;
    }
    return Push(result);
}

// Command 714 asks whether the creature can be controlled, the other id whether it is an active
// member. These are separate lists of facts: an active member need not be controllable.
int32_t CVirtualMachineCommands::ExecuteCommandIsInPartyList(int32_t id, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    const PartyFollowers* party = Party();
    if (!party)
        return Push(0);
    const ObjectId who = ObjectIdOf(creature.id);
    return Push((id == 714 ? party->IsControllable(who) : party->IsActiveMember(who)) ? 1 : 0);
}

// Besides setting the flag, this makes sure that taking control away does not needlessly leave the
// player without a creature: if nobody is controlled afterwards, another active member takes over.
int32_t CVirtualMachineCommands::ExecuteCommandSetControllable(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t controllable = 0;
    if (!PopArguments(creature, controllable))
        return ErrorPop;
    PartyFollowers* party = Party();
    if (!party || !IsCreatureId(creature.id))
        return 0;
    party->SetControllable(ObjectIdOf(creature.id), controllable != 0);
    PartyServices& services = PartyServices::Get();
    // The search for a replacement is needed just when control was withdrawn and the player has no
    // creature left. Withdrawing it from a member who was not being controlled ends here.
    if (controllable != 0 || services.GetPlayerCreature() != InvalidObjectId)
        return 0;
    // The first living, controllable member in party order takes over. If there is none, the
    // player stays without a controlled creature.
    for (ObjectId member : party->GetActiveParty())
    {
        if (party->IsControllable(member) && !services.IsDead(member))
        {
            services.SetControlled(member);
            break;
        }
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetPrimaryControlled(int32_t, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    PartyFollowers* party = Party();
    if (!party)
        return 0;
    // The flag is set before control is handed over, so that the creature already counts as
    // controllable when SetControlled runs. A dead creature gets the flag but not the control.
    party->SetControllable(ObjectIdOf(creature.id), true);
    if (IsCreatureId(creature.id) && !PartyServices::Get().IsDead(ObjectIdOf(creature.id)))
        PartyServices::Get().SetControlled(ObjectIdOf(creature.id));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandAdjustFollowerApproval(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t delta = 0;
    if (!PopArguments(creature, delta))
        return ErrorPop;
    int32_t notify = 0;
    // Passed numbers the arguments from 0, so 2 means the third one. It may be left out, and
    // popping it regardless would take a value that does not belong to this command.
    if (Passed(argumentCount, 2) && !Pop(notify))
        return ErrorPop;
    PartyFollowers* party = Party();
    // Without an approval record there is nothing to adjust, so the notice below is skipped as
    // well.
    if (!party || !party->FindApproval(ObjectIdOf(creature.id)))
        return 0;
    party->AdjustApproval(ObjectIdOf(creature.id), delta);
    // The record can be adjusted for a creature that is not a follower, but the player is told
    // about current followers alone. The notice carries the requested delta: a delta of 5 is
    // announced as 5, whatever the total becomes.
    if (notify != 0 && party->IsFollower(ObjectIdOf(creature.id)))
        PartyServices::Get().NotifyApprovalChange(ObjectIdOf(creature.id), delta);
    return 0;
}

// With no party the answer is 0, which a script cannot tell apart from an approval of 0.
int32_t CVirtualMachineCommands::ExecuteCommandGetFollowerApproval(int32_t, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    const PartyFollowers* party = Party();
    return Push(party ? party->GetApproval(ObjectIdOf(creature.id)) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetFollowerApprovalRecord(int32_t id, int32_t)
{
    ObjectArg creature;
    int32_t value = 0;
    if (!PopArguments(creature, value))
        return ErrorPop;
    PartyFollowers* party = Party();
    if (!party || !IsCreatureId(creature.id))
        return 0;
    // The value has two meanings: for 382 it is a switch, and for the other id it is a talk table
    // string id, whose text is looked up now and stored as the description.
    if (id == 382)
        party->SetApprovalEnabled(ObjectIdOf(creature.id), value != 0);
    else
        party->SetApprovalDescription(ObjectIdOf(creature.id), TlkString(static_cast<uint32_t>(value)));
    return 0;
}

// Stores the leader, reloads the talk tables to match, and then moves the leader to the front of
// the active party. The gender is asked for creatures alone; for any other id the tables are
// reloaded with false.
int32_t CVirtualMachineCommands::ExecuteCommandSetPartyLeader(int32_t, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    PartyFollowers* party = Party();
    if (!party)
        return 0;
    const ObjectId who = ObjectIdOf(creature.id);
    PartyServices& services = PartyServices::Get();
    party->SetLeader(who);
    // Spoken lines address the leader in the grammar of the leader's gender.
    services.ReloadTalkTables(IsCreatureId(creature.id) && services.GetGender(who) == 2);
    const auto& active = party->GetActiveParty();
    // The refresh is skipped when nothing moved: with an empty party, with a leader who is already
    // in front, or when MoveToFront returns false.
    if (!active.empty() && active.front() != who && party->MoveToFront(who))
        services.RefreshPartyOrder();
    return 0;
}

// Command 351 adds the creature and pushes 1 or 0. The other id removes it and pushes nothing, so
// the two leave the stack in different states.
int32_t CVirtualMachineCommands::ExecuteCommandNonPartyFollower(int32_t id, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    PartyFollowers* party = Party();
    const bool creatureFound = party && IsCreatureId(creature.id);
    if (id == 351)
        return Push(creatureFound && party->AddNonPartyFollower(ObjectIdOf(creature.id)) ? 1 : 0);
    // The reset depends on a successful removal, so a creature that was not on the list is not
    // disturbed.
    if (creatureFound && party->RemoveNonPartyFollower(ObjectIdOf(creature.id)))
        PartyServices::Get().ResetNonPartyFollower(ObjectIdOf(creature.id));
    return 0;
}

// Command 318 selects one of the two packages through the flag passed to GetPackage. Anything that
// is not a creature gives 0.
int32_t CVirtualMachineCommands::ExecuteCommandGetPackage(int32_t id, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    if (!IsCreatureId(creature.id))
        return Push(0);
    return Push(PartyServices::Get().GetPackage(ObjectIdOf(creature.id), id == 318));
}

int32_t CVirtualMachineCommands::ExecuteCommandGetTactic(int32_t id, int32_t)
{
    ObjectArg creature;
    int32_t entry = 0;
    if (!PopArguments(creature, entry))
        return ErrorPop;
    // Scripts count entries from 1 and the services from 0, so entry 3 is read at index 2. The
    // pointer is null for anything that is not a creature, and each case below then pushes the
    // neutral value of its own type.
    const PartyServices::TacticEntry* tactic =
        IsCreatureId(creature.id) ? PartyServices::Get().GetTacticEntry(ObjectIdOf(creature.id), entry - 1) : nullptr;
    switch (id)
    {
    case 374:
        return Push(tactic ? tactic->GetItemTag() : YDBase::YDString());
    case 372:
        return Push(ObjectArg{tactic ? static_cast<int32_t>(tactic->GetTargetId()) : NoObject});
    case 373:
        return Push(ObjectArg{tactic ? static_cast<int32_t>(tactic->GetConditionId()) : NoObject});
    // An entry counts as enabled when it is switched on and also filled in. One that is switched
    // on but has command 0 gives 0.
    case 774:
        return Push(tactic && tactic->IsEnabled() && tactic->GetCondition() != 0 && tactic->GetCommand() != 0 &&
                            tactic->GetTargetType() != 0
                        ? 1
                        : 0);
    case 775:
        return Push(tactic ? tactic->GetTargetType() : 0);
    case 776:
        return Push(tactic ? tactic->GetCondition() : 0);
    case 777:
        return Push(tactic ? tactic->GetCommand() : 0);
    default:
        return Push(tactic ? tactic->GetCommandParameter() : 0);
    }
}

// Pops all seven arguments, checks them against the rules and writes at the very end, so a refused
// entry keeps its old contents as a whole. The script is not told of a refusal, since the result
// is 0 either way.
int32_t CVirtualMachineCommands::ExecuteCommandSetTacticEntry(int32_t, int32_t)
{
    ObjectArg creature;
    int32_t entry = 0, enabled = 0, targetType = 0, condition = 0, command = 0, parameter = 0;
    if (!PopArguments(creature, entry, enabled, targetType, condition, command, parameter))
        return ErrorPop;
    if (!IsCreatureId(creature.id))
        return 0;
    // Only what the tactics screen itself could offer is written: a known condition, its class,
    // target type and command, and a command the creature may use there.
    const ItemRules& rules = ItemRules::Get();
    // The script's numbers are used as rows, and the id found in each row shows whether the row is
    // on offer.
    const int32_t conditionId = rules.IntOr(TacticConditionTable, condition, TacticIdColumn, 0);
    const int32_t conditionBase = rules.IntOr(TacticConditionTable, condition, ConditionBaseColumn, 0);
    // The class takes two lookups: a condition whose base is 3 gets its class from row 3 of the
    // base table. A negative base gives class 0 and so a refusal, while base 0 is looked up like
    // any other row.
    const int32_t conditionClass =
        conditionBase >= 0 ? rules.IntOr(TacticConditionBaseTable, conditionBase, TacticIdColumn, 0) : 0;
    const int32_t targetId = rules.IntOr(TacticTargetTypeTable, targetType, TacticIdColumn, 0);
    const int32_t commandId = rules.IntOr(TacticCommandTable, command, TacticIdColumn, 0);
    if (conditionId == 0 || conditionClass == 0 || targetId == 0 || commandId == 0)
        return 0;
    PartyServices& services = PartyServices::Get();
    const ObjectId who = ObjectIdOf(creature.id);
    // The condition is passed as its looked-up class, but target type and command go in as the
    // script's own row numbers, not as the ids read above.
    if (!services.IsTacticAllowed(who, targetType, conditionClass, command, parameter))
        return 0;
    PartyServices::TacticEntry* tactic = services.GetTacticEntry(who, entry - 1);
    if (!tactic)
        return 0;
    tactic->Assign(enabled != 0, targetType, condition, command, parameter);
    return 0;
}

// GetTacticsEnabled returns whether it has an answer and puts the answer itself into enabled. Both
// must be true for a 1, and enabled has to be tested last because the call fills it.
int32_t CVirtualMachineCommands::ExecuteCommandIsPartyAIEnabled(int32_t, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    bool enabled = false;
    return Push(IsCreatureId(creature.id) && PartyServices::Get().GetTacticsEnabled(ObjectIdOf(creature.id), enabled) && enabled
                    ? 1
                    : 0);
}

// Command 794 shows the picker and 311 stores its status; neither pushes a value. Command 312 and
// the remaining id take no argument and push one, with 0 standing in when there is no party.
int32_t CVirtualMachineCommands::ExecuteCommandPartyPicker(int32_t id, int32_t)
{
    if (id == 794)
    {
        InterfaceServices::Get().ShowPartyPicker();
        return 0;
    }
    PartyFollowers* party = Party();
    if (id == 311)
    {
        int32_t status = 0;
        if (!Pop(status))
            return ErrorPop;
        if (party)
            party->SetPartyPickerStatus(status);
        return 0;
    }
    if (id == 312)
        return Push(party ? party->GetPartyPickerStatus() : 0);
    return Push(party && party->GetAutoLevelDefault() ? 1 : 0);
}

// Moves items between a placeable and either the party inventory or one follower's equipment.
// Commands 345 and 346 put them into the placeable and the others take them back, so 346 and 348
// are the two directions for a follower.
int32_t CVirtualMachineCommands::ExecuteCommandPartyInventory(int32_t id, int32_t)
{
    using Place = PartyServices::ItemPlace;
    ObjectArg creature;
    // The follower forms name the creature first.
    if ((id == 346 || id == 348) && !Pop(creature))
        return ErrorPop;
    ObjectArg placeable;
    if (!Pop(placeable))
        return ErrorPop;
    CGameObject* store = ResolveObject(placeable.id);
    // The arguments are already popped here, so leaving early does not strand one on the stack.
    // The party itself is not used further; it just has to exist.
    if (!Party() || !store || store->GetObjectType() != GameObjectType::Placeable)
        return 0;
    const bool follower = id == 346 || id == 348;
    if (follower && !IsCreatureId(creature.id))
        return 0;
    // The party inventory belongs to no single creature, so its owner is InvalidObjectId;
    // equipment needs the follower's id.
    const Place own = follower ? Place::Equipment : Place::PartyInventory;
    const ObjectId owner = follower ? ObjectIdOf(creature.id) : InvalidObjectId;
    if (id == 345 || id == 346)
        PartyServices::Get().MoveItems(own, owner, Place::Placeable, ObjectIdOf(placeable.id));
    else
        PartyServices::Get().MoveItems(Place::Placeable, ObjectIdOf(placeable.id), own, owner);
    return 0;
}

// Joins the follower's own would-be position with the area and facing of the player's creature.
// When no position can be had, the location is pushed as it was constructed, so the script still
// receives a location value.
int32_t CVirtualMachineCommands::ExecuteCommandGetFollowerWouldBeLocation(int32_t, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    CScriptLocationValue location;
    PartyServices& services = PartyServices::Get();
    Math::Vector3f position;
    if (Party() && IsCreatureId(creature.id) && services.GetWouldBePosition(ObjectIdOf(creature.id), position))
    {
        const ObjectId player = services.GetPlayerCreature();
        location.area = services.GetArea(player);
        location.position = position;
        location.orientation = services.GetFacing(player);
    }
    return PushLocation(location);
}

// The creature comes first for all three forms. The argument after it differs in type, so each
// branch pops its own: 826 reads the roam position and takes none, 825 takes a radius, and the
// remaining id takes a location.
int32_t CVirtualMachineCommands::ExecuteCommandRoam(int32_t id, int32_t)
{
    ObjectArg creature;
    if (!Pop(creature))
        return ErrorPop;
    PartyServices& services = PartyServices::Get();
    const bool found = IsCreatureId(creature.id);
    if (id == 826)
    {
        CScriptLocationValue location;
        Math::Vector3f position;
        // GetRoam supplies just a position, so the area is the one the creature is in now and the
        // orientation keeps its initial value.
        if (found && services.GetRoam(ObjectIdOf(creature.id), position))
        {
            location.area = services.GetArea(ObjectIdOf(creature.id));
            location.position = position;
        }
        return PushLocation(location);
    }
    if (id == 825)
    {
        float radius = 0.0f;
        // Popped even when the creature was not found, so that the radius does not stay on the
        // stack.
        if (!Pop(radius))
            return ErrorPop;
        if (found)
            services.SetRoamRadius(ObjectIdOf(creature.id), radius);
        return 0;
    }
    StructureArg location(*this, LocationKind);
    if (!Pop(location))
        return ErrorPop;
    // Get can return null, so it is tested before the cast. The cast relies on the argument having
    // been requested as LocationKind. Just the position is used; the area and orientation of the
    // location are ignored.
    if (found && location.Get())
        services.SetRoamPosition(ObjectIdOf(creature.id), static_cast<const CScriptLocationValue*>(location.Get())->position);
    return 0;
}
