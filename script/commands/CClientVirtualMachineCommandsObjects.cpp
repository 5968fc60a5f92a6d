// The client commands on placed objects and their variables and effects. The variable commands
// and the effect check do the engine commands' work; unlike the engine setters, a client script's
// setter makes a variable the owner's template did not declare.

#include "script/commands/CClientVirtualMachineCommands.h"

#include "client/CClientExoApp.h"
#include "script/commands/ScriptEffectQuery.h"
#include "script/data/ScriptVarTable.h"
#include "world/actions/CGameEffect.h"
#include "world/core/CGameObject.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"

namespace
{
constexpr int32_t GetLocalString = 87;
constexpr int32_t SetLocalString = 88;
constexpr int32_t GetLocalInt = 89;
constexpr int32_t SetLocalInt = 90;
constexpr int32_t GetHasEffect = 74;
constexpr int32_t GetObjectEnabled = 64;
// Served by the area query's handler: both read one object id of a placed object.
constexpr int32_t GetAttackTarget = 112;

ScriptVarType ClientVariableType(int32_t id)
{
    if (id == GetLocalString || id == SetLocalString)
        return SCRIPTVAR_STRING;
    if (id == GetLocalInt || id == SetLocalInt)
        return SCRIPTVAR_INT;
    return SCRIPTVAR_FLOAT;
}

// The effect type of the visual effects that activation builds; parameter 0 names the effect.
constexpr int32_t VisualEffectType = 4;
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetIsObjectValid(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    return Push(ResolveObject(o.id) ? 1 : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetModule(int32_t, int32_t)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return Push(ObjectArg{app && app->GetModule() ? static_cast<int32_t>(app->GetModuleId()) : -1});
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetPosition(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CCObject* placed = ResolvePlacedObject(o.id);
    return Push(placed ? placed->GetPositionValue() : Math::Vector3f());
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetDistanceBetweenObjects(int32_t, int32_t)
{
    ObjectArg a;
    ObjectArg b;
    if (!PopArguments(a, b))
        return ErrorPop;
    const CCObject* first = ResolvePlacedObject(a.id);
    const CCObject* second = ResolvePlacedObject(b.id);
    if (!first || !second)
        return Push(-1.0f);
    return Push((first->GetPositionValue() - second->GetPositionValue()).Length());
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetTag(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CCObject* placed = ResolvePlacedObject(o.id);
    return Push(placed ? placed->GetTag() : YDBase::YDString());
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetArea(int32_t id, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    if (id == GetAttackTarget)
    {
        CCCreature* creature = ResolveCreature(o.id);
        const CombatState* combat = creature ? creature->GetCombatState() : nullptr;
        return Push(ObjectArg{combat ? static_cast<int32_t>(combat->targetId) : -1});
    }
    const CCObject* placed = ResolvePlacedObject(o.id);
    return Push(ObjectArg{placed ? static_cast<int32_t>(placed->GetAreaId()) : -1});
}

int32_t CClientVirtualMachineCommands::ExecuteClientIsObjectEnabled(int32_t id, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(o.id);
    if (!placed)
        return Push(0);
    // One command asks the object, which may refuse for its own reasons (a creature in stealth);
    // the other reads the flag as it was set.
    const bool enabled = id == GetObjectEnabled ? placed->CCObject::IsEnabled() : placed->IsEnabled();
    return Push(enabled ? 1 : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetImmortal(int32_t, int32_t)
{
    ObjectArg o;
    int32_t value = 0;
    if (!PopArguments(o, value))
        return ErrorPop;
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->SetImmortal(static_cast<uint32_t>(value));
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetLocal(int32_t id, int32_t)
{
    return GetLocalOfType(ClientVariableType(id));
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetLocal(int32_t id, int32_t)
{
    return SetLocalOfType(ClientVariableType(id), true);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetEffectId(int32_t, int32_t)
{
    StructureArg effect(*this, 3);
    if (!Pop(effect))
        return ErrorPop;
    const auto* e = static_cast<const CGameEffect*>(effect.Get());
    return Push(e ? e->GetId() : -1);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetEffectVisualEffect(int32_t, int32_t)
{
    StructureArg effect(*this, 3);
    if (!Pop(effect))
        return ErrorPop;
    const auto* e = static_cast<const CGameEffect*>(effect.Get());
    return Push(e && e->GetType() == VisualEffectType ? e->GetInt(0) : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetObjectType(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CGameObject* object = ResolveObject(o.id);
    const auto type = object ? static_cast<int32_t>(object->GetObjectType()) : 0;
    // A mask bit of the object type, as the object search commands take them.
    return Push(type >= 1 && type <= 32 ? static_cast<int32_t>(1u << (type - 1)) : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetTag(int32_t, int32_t)
{
    ObjectArg o;
    YDBase::YDString tag;
    if (!PopArguments(o, tag))
        return ErrorPop;
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->SetTag(tag);
    return 0;
}

namespace
{
// Scripts name animations by 16-bit numbers; the upper half of the int is not part of the id.
int32_t AnimationId(int32_t animation)
{
    return static_cast<int32_t>(static_cast<uint16_t>(animation));
}
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetCurrentAnimation(int32_t, int32_t)
{
    ObjectArg o;
    if (!Pop(o))
        return ErrorPop;
    const CCObject* placed = ResolvePlacedObject(o.id);
    return Push(placed ? static_cast<int32_t>(placed->GetCurrentAnimation()) : 0);
}

int32_t CClientVirtualMachineCommands::ExecuteClientPlayAnimation(int32_t, int32_t)
{
    ObjectArg o;
    int32_t animation = 0;
    if (!PopArguments(o, animation))
        return ErrorPop;
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->PlayAnimation(AnimationId(animation), 1.0f, -2.0f, 1);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientPlayOverlayAnimation(int32_t, int32_t)
{
    ObjectArg o;
    int32_t animation = 0;
    if (!PopArguments(o, animation))
        return ErrorPop;
    if (CCObject* placed = ResolvePlacedObject(o.id))
        placed->PlayOverlayAnimation(static_cast<uint32_t>(AnimationId(animation)), false, 5.0f);
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientSetOrientation(int32_t, int32_t)
{
    ObjectArg o;
    Math::Vector3f direction;
    if (!PopArguments(o, direction))
        return ErrorPop;
    CCObject* placed = ResolvePlacedObject(o.id);
    const float length = direction.Length();
    // A zero vector has no direction: normalising it would store NaNs as the facing.
    if (placed && length > 0.0f)
        placed->SetOrientation(direction * (1.0f / length));
    return 0;
}

int32_t CClientVirtualMachineCommands::ExecuteClientGetEffects(int32_t id, int32_t argumentCount)
{
    ObjectArg o;
    ScriptCommands::EffectQuery query;
    if (!PopArguments(o, query.type, query.ability))
        return ErrorPop;
    ObjectArg creator;
    if (Passed(argumentCount, 3) && !Pop(creator))
        return ErrorPop;
    query.creator = static_cast<ObjectId>(creator.id);
    if (Passed(argumentCount, 4) && !Pop(query.durationType))
        return ErrorPop;
    if (Passed(argumentCount, 5) && !Pop(query.effectId))
        return ErrorPop;
    const std::vector<CGameEffect*> found = ScriptCommands::FindScriptEffects(ResolveObject(o.id), query);
    if (id == GetHasEffect)
        return Push(found.empty() ? 0 : 1);
    return ScriptCommands::PushEffectCopies(GetMachine(), found) ? 0 : ErrorPush;
}
