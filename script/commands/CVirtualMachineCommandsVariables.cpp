// Local variables: the named, typed script variables of the module, an area or a placed object.
// The owner's template declares them; these commands read and change values but never create a
// variable, and every change is marked so that the next save game keeps it.
//
// Names are case-sensitive and interned before the lookup; the same name under two types names two
// variables. Reading a variable that does not exist gives the type's missing value; an owner id
// that resolves to nothing that keeps variables gives the command's default instead.

#include "script/commands/CVirtualMachineCommands.h"

#include "script/data/CScriptEvent.h"
#include "script/data/EngineStructures.h"
#include "script/data/ScriptVarTable.h"
#include "script/vm/CVirtualMachine.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/CommandNode.h"
#include "world/core/CGameObject.h"

namespace
{
// The variable type that a local variable command reads or writes.
ScriptVarType VariableType(int32_t id)
{
    switch (id)
    {
    case 63:
    case 64:
        return SCRIPTVAR_INT;
    case 66:
    case 67:
        return SCRIPTVAR_FLOAT;
    case 69:
    case 70:
        return SCRIPTVAR_STRING;
    case 72:
    case 73:
        return SCRIPTVAR_OBJECT;
    case 75:
    case 76:
        return SCRIPTVAR_LOCATION;
    case 78:
    case 79:
        return SCRIPTVAR_PLAYER;
    case 84:
    case 85:
        return SCRIPTVAR_EVENT;
    case 87:
    case 88:
        return SCRIPTVAR_COMMAND;
    case 90:
    case 91:
        return SCRIPTVAR_EFFECT;
    default:
        return SCRIPTVAR_RESOURCE;
    }
}

int32_t KindOf(ScriptVarType type)
{
    switch (type)
    {
    case SCRIPTVAR_LOCATION:
        return static_cast<int32_t>(EngineStructureKind::Location);
    case SCRIPTVAR_PLAYER:
        return static_cast<int32_t>(EngineStructureKind::Player);
    case SCRIPTVAR_EVENT:
        return static_cast<int32_t>(EngineStructureKind::Event);
    case SCRIPTVAR_COMMAND:
        return static_cast<int32_t>(EngineStructureKind::Command);
    default:
        return static_cast<int32_t>(EngineStructureKind::Effect);
    }
}

// The variables of the object the id names: the module's, an area's or a placed object's.
ScriptVarTable* VariablesOf(CGameObject* owner)
{
    return owner ? owner->GetScriptVariables() : nullptr;
}
}

int32_t CVirtualMachineCommands::ExecuteCommandGetLocal(int32_t id, int32_t)
{
    return GetLocalOfType(VariableType(id));
}

int32_t CVirtualMachineCommands::ExecuteCommandSetLocal(int32_t id, int32_t)
{
    // A variable the template did not declare is never made here.
    return SetLocalOfType(VariableType(id), false);
}

int32_t CVirtualMachineCommands::GetLocalOfType(int32_t variableType)
{
    ObjectArg owner;
    YDBase::YDString name;
    if (!PopArguments(owner, name))
        return ErrorPop;
    const auto type = static_cast<ScriptVarType>(variableType);
    const ScriptVarTable* table = VariablesOf(ResolveObject(owner.id));
    const YDBase::NameRef key = table ? ScriptVarTable::Name(name) : YDBase::NameRef();
    switch (type)
    {
    case SCRIPTVAR_INT:
        return Push(table ? table->GetInt(key) : 0);
    case SCRIPTVAR_FLOAT:
        return Push(table ? table->GetFloat(key) : 0.0f);
    case SCRIPTVAR_STRING:
        return Push(table ? table->GetString(key) : YDBase::YDString());
    case SCRIPTVAR_OBJECT:
        return Push(ObjectArg{table ? static_cast<int32_t>(table->GetObject(key)) : -1});
    case SCRIPTVAR_RESOURCE:
        return m_machine.StackPushResource(table ? table->GetResource(key) : YDBase::YDString()) ? 0 : ErrorPush;
    case SCRIPTVAR_PLAYER:
        return m_machine.StackPushEngineStructure(KindOf(type), PlayerToEngineStructure(table ? table->GetPlayer(key) : 0))
                   ? 0
                   : ErrorPush;
    case SCRIPTVAR_LOCATION:
        return PushStructure(KindOf(type), table ? table->GetLocation(key).release() : nullptr);
    case SCRIPTVAR_EVENT:
        return PushStructure(KindOf(type), table ? table->GetEvent(key).release() : nullptr);
    case SCRIPTVAR_COMMAND:
        return PushStructure(KindOf(type), table ? table->GetCommand(key).release() : nullptr);
    default:
        return PushStructure(KindOf(type), table ? table->GetEffect(key).release() : nullptr);
    }
}

int32_t CVirtualMachineCommands::SetLocalOfType(int32_t variableType, bool create)
{
    ObjectArg owner;
    YDBase::YDString name;
    if (!PopArguments(owner, name))
        return ErrorPop;
    const auto type = static_cast<ScriptVarType>(variableType);
    ScriptVarTable* table = VariablesOf(ResolveObject(owner.id));
    // Changes are kept by saves.
    const bool Create = create;
    constexpr bool Mark = true;
    switch (type)
    {
    case SCRIPTVAR_INT:
    {
        int32_t value = 0;
        if (!Pop(value))
            return ErrorPop;
        if (table)
            table->SetInt(ScriptVarTable::Name(name), value, Create, Mark);
        return 0;
    }
    case SCRIPTVAR_FLOAT:
    {
        float value = 0.0f;
        if (!Pop(value))
            return ErrorPop;
        if (table)
            table->SetFloat(ScriptVarTable::Name(name), value, Create, Mark);
        return 0;
    }
    case SCRIPTVAR_STRING:
    {
        YDBase::YDString value;
        if (!Pop(value))
            return ErrorPop;
        if (table)
            table->SetString(ScriptVarTable::Name(name), value, Create, Mark);
        return 0;
    }
    case SCRIPTVAR_OBJECT:
    {
        ObjectArg value;
        if (!Pop(value))
            return ErrorPop;
        if (table)
            table->SetObject(ScriptVarTable::Name(name), static_cast<uint32_t>(value.id), Create, Mark);
        return 0;
    }
    case SCRIPTVAR_RESOURCE:
    {
        ResourceArg value;
        if (!Pop(value))
            return ErrorPop;
        if (table)
            table->SetResource(ScriptVarTable::Name(name), value.name, Create, Mark);
        return 0;
    }
    default:
        break;
    }

    // Engine structures: the popped value is the handler's copy and goes when it is done. An empty
    // value (a cell that holds none) changes nothing.
    StructureArg value(*this, KindOf(type));
    if (!Pop(value))
        return ErrorPop;
    if (!table)
        return 0;
    const YDBase::NameRef key = ScriptVarTable::Name(name);
    if (type == SCRIPTVAR_PLAYER)
    {
        table->SetPlayer(key, PlayerFromEngineStructure(value.Get()), Create, Mark);
        return 0;
    }
    if (!value.Get())
        return 0;
    switch (type)
    {
    case SCRIPTVAR_LOCATION:
        table->SetLocation(key, *static_cast<const CScriptLocationValue*>(value.Get()), Create, Mark);
        break;
    case SCRIPTVAR_EVENT:
        table->SetEvent(key, *static_cast<const CScriptEvent*>(value.Get()), Create, Mark);
        break;
    case SCRIPTVAR_COMMAND:
        table->SetCommand(key, *static_cast<const CommandNode*>(value.Get()), Create, Mark);
        break;
    default:
        table->SetEffect(key, *static_cast<const CGameEffect*>(value.Get()), Create, Mark);
        break;
    }
    return 0;
}
