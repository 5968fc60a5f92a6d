/*
 * Collects pointers to the effects in an object's holder that match a query, and hands a script
 * copies of such effects as one array value. The pointers still belong to the holder, so they
 * should be copied before the holder changes.
 */
#include "script/commands/ScriptEffectQuery.h"

#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineArray.h"
#include "script/vm/ScriptCode.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/SEffectsHolder.h"
#include "world/core/CGameObject.h"

#include <memory>

namespace ScriptCommands
{
namespace
{
constexpr int32_t EffectArrayType = ScriptCode::TypeArrayEngineStructure0 + 3;
}

std::vector<CGameEffect*> FindScriptEffects(CGameObject* object, const EffectQuery& query)
{
    std::vector<CGameEffect*> found;
    if (SEffectsHolder* holder = object ? object->AsEffectsHolder() : nullptr)
        holder->GetEffectsByParameters(found, query.type, query.creator, query.ability, query.effectId, query.durationType);
    return found;
}

bool PushEffectCopies(CVirtualMachine& machine, const std::vector<CGameEffect*>& effects)
{
    CVirtualMachineArray array;
    // Made before the first copy, so that a failure here leaves no effect to free.
    if (!array.MakeEmpty(EffectArrayType, &machine))
        return false;
    for (const CGameEffect* effect : effects)
    {
        CVirtualMachineCellValue cell{};
        cell.p = new CGameEffect(*effect);
        array.GetStore()->elements.push_back(cell);
    }
    return machine.StackPushArray(array) != 0;
}
}
