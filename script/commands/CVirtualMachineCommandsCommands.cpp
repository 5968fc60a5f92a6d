// Commands: building command nodes for an object's queue, reading and changing their parameters,
// and adding them to and removing them from a placed object's queue.
//
// Every node comes from the command handler's pool: a built command is pushed (the stack keeps a
// copy) and the handler's own node goes back at once; a popped command is the handler's copy and
// goes back when it is done, unless the object's queue takes it. Without a command handler no
// node exists and the constructors push an empty command.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/math/Truncate.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineArray.h"
#include "script/vm/CVirtualMachineScript.h"
#include "script/vm/ScriptCode.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The degree factor of the facing commands: the single-precision 0.01745328, widened.
constexpr double RadiansPerDegree = 0.017453279346227646;

// The command ids whose commands are built here, with the command type they build.
enum BuiltCommand : int32_t
{
    CommandDeathBlow = 246,
    CommandSheatheWeapons = 158,
    CommandUnsheatheWeapons = 159,
    CommandSwitchWeaponSet = 162,
    CommandTurn = 327,
    CommandMoveToLocation = 559,
    CommandMoveToObject = 560,
    CommandMoveAwayFromObject = 561,
    CommandEquipItem = 562,
    CommandUnequipItem = 563,
    CommandAttack = 566,
    CommandPlayAnimation = 569,
    CommandWait = 578,
    CommandStartConversation = 579,
    CommandJumpToObject = 580,
    CommandJumpToLocation = 581,
    CommandUseAbility = 582,
    CommandDoFunction = 585,
    CommandUseObject = 586,
    CommandMoveToMultiLocations = 644,
    CommandDoEvent = 721,
    CommandFly = 811,
};

// Gives the cases of the builder a location they can read without a null test. The reference is
// either to the script's location or to the shared empty one, so it must not outlive the argument
// that owns the location.
const CScriptLocationValue& LocationOrNone(const void* location)
{
    // An empty location reads as the place nowhere: zero vectors and no area.
    static const CScriptLocationValue None;
    return location ? *static_cast<const CScriptLocationValue*>(location) : None;
}

uint32_t AsObject(int32_t id)
{
    // Keeps the bits, so the script's -1 becomes 4294967295 as an unsigned object id.
    return static_cast<uint32_t>(id);
}
}

// Works in two passes over the id: the first pops the arguments, the second fills the node. All
// pops come before a node is requested, so a failed pop cannot leave a node behind and a missing
// handler cannot leave arguments on the stack.
int32_t CVirtualMachineCommands::ExecuteCommandBuildCommand(int32_t id, int32_t argumentCount)
{
    // The arguments of every constructor, popped in script order below.
    ObjectArg target;
    ObjectArg third;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    // Starts at 1 because only CommandPlayAnimation reads it and treats 0 specially; an omitted
    // argument must not look like 0.
    int32_t d = 1;
    float f1 = 0.0f;
    float f2 = 0.0f;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    YDBase::YDString text;
    ResourceArg resource;
    StructureArg location(*this, LocationKind);
    CVirtualMachineArray locations;

    bool popped = true;
    // Passed guards the optional trailing arguments by zero-based position. Its test stands before
    // the pop it protects, and the short circuit skips the pop when the argument was not given.
    switch (id)
    {
    case CommandAttack:
        popped = Pop(target) && (!Passed(argumentCount, 1) || Pop(a));
        break;
    case CommandDeathBlow:
        popped = PopArguments(target, a) && (!Passed(argumentCount, 2) || Pop(third));
        break;
    case CommandTurn:
    case CommandWait:
        popped = Pop(f1);
        break;
    case CommandMoveToLocation:
        popped = PopArguments(location, a) && (!Passed(argumentCount, 2) || Pop(b));
        break;
    case CommandMoveToObject:
        // The client's form of the command passes one distance, which then stands for both.
        popped = PopArguments(target, a, f1, b) && (!Passed(argumentCount, 4) || Pop(f2));
        if (!Passed(argumentCount, 4))
            f2 = f1;
        break;
    case CommandMoveAwayFromObject:
        popped = PopArguments(target, f1, a);
        break;
    case CommandMoveToMultiLocations:
        popped = PopArguments(locations, a, b, c);
        break;
    case CommandFly:
        popped = Pop(location) && (!Passed(argumentCount, 1) || Pop(a));
        break;
    case CommandJumpToObject:
    case CommandUnequipItem:
        popped = Pop(target);
        break;
    case CommandJumpToLocation:
        popped = Pop(location);
        break;
    case CommandUseObject:
        popped = PopArguments(target, a);
        break;
    case CommandEquipItem:
        popped = PopArguments(target, a, b);
        break;
    case CommandSwitchWeaponSet:
        popped = Pop(a);
        break;
    case CommandPlayAnimation:
        popped = Pop(a) && (!Passed(argumentCount, 1) || Pop(b)) && (!Passed(argumentCount, 2) || Pop(c)) &&
                 (!Passed(argumentCount, 3) || Pop(d));
        break;
    case CommandUseAbility:
        popped = PopArguments(a, target, position, f1, text);
        break;
    case CommandStartConversation:
        popped = Pop(target) && (!Passed(argumentCount, 1) || Pop(resource));
        break;
    case CommandDoFunction:
    {
        // The built command does not carry the action, so the captured situation goes at once.
        CVirtualMachineScript* action = nullptr;
        // The action has to be captured even though it is not used, because the call takes the
        // stored situation out of the machine.
        popped = m_machine.StoreSituation(action) != 0;
        m_machine.DeleteSituation(action);
        break;
    }
    case CommandDoEvent:
    {
        // The event is not carried either: the handler's copy goes at once.
        StructureArg event(*this, EventKind);
        popped = Pop(event);
        break;
    }
    // The sheathe and unsheathe commands arrive here: they take no arguments, so nothing is popped
    // and popped stays true.
    default:
        break;
    }
    if (!popped)
        return ErrorPop;

    // The locations of the array go now, whatever else happens: the script's own array shares this
    // element storage and is empty afterwards.
    int32_t locationCount = 0;
    std::vector<Math::Vector3f> waypoints;
    std::vector<bool> present;
    if (id == CommandMoveToMultiLocations)
    {
        CVirtualMachineArrayStore* store = locations.GetStore();
        // Only an array whose elements are locations is opened. For any other type the pointers in
        // the cells would be misread, so the count stays 0.
        if (store && CVirtualMachineArray::ElementType(locations.GetType()) == ScriptCode::TypeEngineStructure0 + LocationKind)
        {
            locationCount = static_cast<int32_t>(store->elements.size());
            for (CVirtualMachineCellValue& element : store->elements)
            {
                // Both vectors grow together, one entry per element, so that index i means the
                // same location in each. An empty element gets a zero position that is never
                // written to the command.
                present.push_back(element.p != nullptr);
                waypoints.push_back(element.p ? static_cast<const CScriptLocationValue*>(element.p)->position
                                              : Math::Vector3f{0.0f, 0.0f, 0.0f});
                // The position was copied just above, so the structure can go. The pointer is
                // cleared at once so that the cell does not refer to a destroyed location while
                // the list is emptied.
                DestroyEngineStructure(LocationKind, element.p);
                element.p = nullptr;
            }
            store->elements.clear();
        }
    }

    ICommandNodeSource* source = GetCommandNodeSource();
    CommandNode* node = source ? source->NewCommandNode() : nullptr;
    // The script still receives a command, an empty one, so its stack holds what it expects.
    if (!node)
        return PushStructure(CommandKind, nullptr);

    // For a caller of another kind the node goes out before a type or any parameter is set. The
    // arguments were already popped, so the stack is still balanced.
    if (id == CommandStartConversation && GetCallerKind() != 1)
        return PushStructure(CommandKind, node);

    // Creates the parameter lists if the node has none, so each case can write without a test. The
    // indexes used below are a contract with the code that runs the command.
    CDataArrays& p = node->EnsureParameters();
    const CScriptLocationValue& where = LocationOrNone(location.Get());
    switch (id)
    {
    case CommandAttack:
        node->SetCommandType(1);
        p.SetObjectId(0, AsObject(target.id));
        p.SetInt(2, a);
        break;
    case CommandDeathBlow:
        node->SetCommandType(38);
        node->SetStatic(1);
        p.SetInt(0, a);
        // The optional third argument replaces the first as the object of the command. It wins
        // whenever it is passed, even if it holds an invalid id.
        p.SetObjectId(0, AsObject(Passed(argumentCount, 2) ? third.id : target.id));
        break;
    case CommandTurn:
    {
        // Turns degrees into a direction: 0 gives (0, -1, 0), 90 gives (-1, 0, 0) and 180 gives
        // (0, 1, 0), apart from rounding.
        const double x = -(static_cast<double>(f1) * RadiansPerDegree);
        node->SetCommandType(41);
        node->SetStatic(0);
        p.SetVector(0, Math::Vector3f{static_cast<float>(std::sin(x)), -static_cast<float>(std::cos(x)), 0.0f});
        break;
    }
    case CommandMoveToLocation:
        node->SetCommandType(20);
        p.SetBool(1, a);
        p.SetBool(10, b);
        p.SetVector(0, where.position);
        p.SetVector(1, where.orientation);
        break;
    case CommandMoveToObject:
        node->SetCommandType(21);
        p.SetObjectId(0, AsObject(target.id));
        p.SetBool(1, a);
        // Float 0 never falls below float 1. Distances 2 and 5 give 5 and 2; 5 and 2 give 5 and 5;
        // a single distance of 3 gives 3 and 3.
        p.SetFloat(0, std::max(f1, f2));
        p.SetFloat(1, f1);
        p.SetBool(5, b);
        break;
    case CommandMoveAwayFromObject:
        // The same command type as moving to an object. What sets it apart is float 4, which holds
        // the distance to keep and which the other case leaves unset.
        node->SetCommandType(21);
        p.SetObjectId(0, AsObject(target.id));
        p.SetBool(1, a);
        p.SetFloat(0, 0.5f);
        p.SetFloat(1, 0.0f);
        p.SetFloat(4, f1);
        p.SetBool(5, 1);
        break;
    case CommandMoveToMultiLocations:
    {
        node->SetCommandType(22);
        // Waypoints start at vector 5, so three locations fill vectors 5, 6 and 7. A missing one
        // leaves its slot unset but still counts, which keeps the later ones in place.
        for (int32_t i = 0; i < locationCount; ++i)
        {
            if (present[static_cast<size_t>(i)])
                p.SetVector(static_cast<uint32_t>(i + 5), waypoints[static_cast<size_t>(i)]);
        }
        // A start past the end falls back to the last waypoint: with three locations, 7 becomes 2.
        const int32_t start = b >= locationCount ? locationCount - 1 : b;
        p.SetInt(4, locationCount);
        p.SetInt(5, start);
        p.SetInt(6, start);
        p.SetBool(1, a);
        p.SetBool(15, c);
        break;
    }
    case CommandFly:
        node->SetCommandType(42);
        node->SetStatic(1);
        p.SetVector(0, where.position);
        p.SetVector(1, where.orientation);
        p.SetBool(0, a != 0 ? 1 : 0);
        break;
    case CommandJumpToObject:
        node->SetCommandType(9);
        p.SetObjectId(0, AsObject(target.id));
        break;
    case CommandJumpToLocation:
        node->SetCommandType(10);
        p.SetVector(0, where.position);
        p.SetVector(1, where.orientation);
        p.SetBool(0, 1);
        // Of the commands that take a location, only this one also passes on its area; the others
        // use position and orientation alone.
        p.SetObjectId(0, where.area);
        break;
    case CommandUseObject:
        node->SetCommandType(31);
        p.SetObjectId(0, AsObject(target.id));
        p.SetInt(0, a);
        break;
    case CommandEquipItem:
        node->SetCommandType(29);
        p.SetObjectId(0, AsObject(target.id));
        p.SetInt(0, a);
        p.SetInt(1, b);
        break;
    case CommandUnequipItem:
        node->SetCommandType(30);
        p.SetObjectId(0, AsObject(target.id));
        break;
    case CommandSwitchWeaponSet:
        node->SetCommandType(40);
        p.SetInt(0, a);
        break;
    case CommandSheatheWeapons:
    case CommandUnsheatheWeapons:
        node->SetCommandType(39);
        // Both commands share one type, and int 0 tells them apart: 1 draws the weapons, 0 puts
        // them away.
        p.SetInt(0, id == CommandUnsheatheWeapons ? 1 : 0);
        break;
    case CommandPlayAnimation:
        node->SetCommandType(14);
        p.SetInt(0, a);
        p.SetInt(2, b);
        // Only an explicit 0 as the fourth argument gives 2 here. Any other value, or leaving it
        // out, gives 0.
        p.SetInt(7, d == 0 ? 2 : 0);
        p.SetBool(4, c);
        break;
    case CommandWait:
        node->SetCommandType(13);
        // Seconds become whole milliseconds: 1.5 gives 1500, and a negative time counts as 0.
        p.SetInt(0, Math::TruncateToInt(static_cast<double>(f1 < 0.0f ? 0.0f : f1) * 1000.0));
        break;
    case CommandUseAbility:
        node->SetCommandType(25);
        p.SetInt(0, a);
        p.SetObjectId(0, AsObject(target.id));
        p.SetVector(0, position);
        p.SetFloat(0, f1);
        // The second object is set to the invalid id outright. ExecuteCommandSetAbilityResult
        // reads this same slot as the second object of its record.
        p.SetObjectId(1, AsObject(-1));
        p.SetString(0, text);
        break;
    case CommandStartConversation:
        node->SetCommandType(18);
        p.SetObjectId(0, AsObject(target.id));
        p.SetString(0, resource.name);
        break;
    case CommandDoFunction:
        node->SetCommandType(6);
        break;
    case CommandDoEvent:
        node->SetCommandType(36);
        break;
    default:
        break;
    }
    // Reached for an id without a case too; such a command carries parameter lists but no type set
    // here.
    return PushStructure(CommandKind, node);
}

// Puts a popped command into an object's queue and pushes what the queue answers, or 0 when the
// object or the command is missing.
int32_t CVirtualMachineCommands::ExecuteCommandAddCommand(int32_t, int32_t argumentCount)
{
    ObjectArg owner;
    StructureArg command(*this, CommandKind);
    int32_t addToFront = 0;
    int32_t isStatic = 0;
    if (!PopArguments(owner, command, addToFront, isStatic))
        return ErrorPop;
    // -1 stands for a mode the script did not pass.
    int32_t mode = -1;
    if (Passed(argumentCount, 4) && !Pop(mode))
        return ErrorPop;

    CCObject* object = ResolvePlacedObject(owner.id);
    // Has to come before Take. As long as the argument owns the node it is released on this exit;
    // after Take nobody here would return it to the pool.
    if (!object || !command.Get())
        return Push(0);
    auto* node = static_cast<CommandNode*>(command.Take());
    // Overrides whatever the constructor set, so a death blow built as static stays so only if the
    // script asks for it. It is set before the node is handed over, since the node belongs to the
    // object afterwards.
    node->SetStatic(static_cast<uint8_t>(isStatic));
    return Push(object->AddCommandNode(node, addToFront, mode));
}

int32_t CVirtualMachineCommands::ExecuteCommandRemoveCommand(int32_t, int32_t)
{
    ObjectArg owner;
    StructureArg command(*this, CommandKind);
    if (!PopArguments(owner, command))
        return ErrorPop;
    CCObject* object = ResolvePlacedObject(owner.id);
    // The popped command is a copy and not the node in the queue, so the two are matched by id. A
    // pointer comparison would never find it.
    if (object && command.Get())
        object->RemoveCommand(static_cast<const CommandNode*>(command.Get())->GetId());
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCommandQueueSize(int32_t, int32_t)
{
    ObjectArg owner;
    if (!Pop(owner))
        return ErrorPop;
    CCObject* object = ResolvePlacedObject(owner.id);
    // An object that does not resolve counts as an empty queue.
    return Push(object ? object->GetCommandQueue().Count() : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCommandType(int32_t, int32_t)
{
    StructureArg command(*this, CommandKind);
    if (!Pop(command))
        return ErrorPop;
    const auto* node = static_cast<const CommandNode*>(command.Get());
    // An empty command gives type 0.
    return Push(node ? static_cast<int32_t>(node->GetCommandType()) : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCommandPriority(int32_t, int32_t)
{
    StructureArg command(*this, CommandKind);
    if (!Pop(command))
        return ErrorPop;
    // The answer is 0 for every command. The command is still popped, because it would otherwise
    // stay on the stack below the result.
    return Push(0);
}

// Reads one parameter; the id selects the typed list: 544 integers, 546 floats, anything else
// object ids. Index 0 therefore names a different value in each.
int32_t CVirtualMachineCommands::ExecuteCommandGetCommandParameter(int32_t id, int32_t)
{
    StructureArg command(*this, CommandKind);
    int32_t index = 0;
    if (!PopArguments(command, index))
        return ErrorPop;
    const auto* node = static_cast<const CommandNode*>(command.Get());
    // A command without parameters is answered like an empty one, with 0, 0.0 or the invalid
    // object.
    const CDataArrays* p = node ? node->GetParameters() : nullptr;
    const auto at = static_cast<uint32_t>(index);
    switch (id)
    {
    case 544:
        return Push(p ? p->GetInt(at) : 0);
    case 546:
        return Push(p ? p->GetFloat(at) : 0.0f);
    default:
        return Push(ObjectArg{p ? static_cast<int32_t>(p->GetObjectId(at)) : -1});
    }
}

// Here the value comes before the index, and its type depends on the id, so only the command can
// be popped before the switch.
int32_t CVirtualMachineCommands::ExecuteCommandSetCommandParameter(int32_t id, int32_t)
{
    StructureArg command(*this, CommandKind);
    if (!Pop(command))
        return ErrorPop;
    auto* node = static_cast<CommandNode*>(command.Get());
    CDataArrays* p = node ? node->GetParameters() : nullptr;
    int32_t index = 0;
    switch (id)
    {
    case 545:
    {
        // The value goes into the handler's own copy, which is released unpushed: no command that
        // the script holds changes.
        int32_t value = 0;
        if (!PopArguments(value, index))
            return ErrorPop;
        if (p)
            p->SetInt(static_cast<uint32_t>(index), value);
        return 0;
    }
    case 547:
    {
        float value = 0.0f;
        if (!PopArguments(value, index))
            return ErrorPop;
        if (p)
            p->SetFloat(static_cast<uint32_t>(index), value);
        break;
    }
    default:
    {
        ObjectArg value;
        if (!PopArguments(value, index))
            return ErrorPop;
        // The index goes in as the script gave it. Only the value is converted, so -1 is stored as
        // the invalid object.
        if (p)
            p->SetObjectId(static_cast<uint32_t>(index), AsObject(value.id));
        break;
    }
    }
    // Returns the changed copy for the float and object forms. The script has to go on with this
    // command, as the one it passed in keeps its old parameters.
    return PushStructure(CommandKind, command.Take());
}
