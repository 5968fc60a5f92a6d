#pragma once
// The effect query of the scripts' get-effects commands: the valid effects of an object's effects
// holder that match a type, an ability, a creator, a duration type and an effect id (0 or -1 match
// any), handed to the script as copies.

#include "base/objects/ObjectId.h"

#include <cstdint>
#include <vector>

class CGameEffect;
class CGameObject;
class CVirtualMachine;

namespace ScriptCommands
{
struct EffectQuery
{
    int32_t type = 0;
    int32_t ability = 0;
    ObjectId creator = InvalidObjectId;
    int32_t durationType = 0;
    int32_t effectId = -1;
};

// The matching effects of the object's holder; none for no object or one without holder.
std::vector<CGameEffect*> FindScriptEffects(CGameObject* object, const EffectQuery& query);
// Pushes an effect array of copies of the effects, each keeping its effect id: the holder's own
// effects may expire while the script holds the array, and releasing the array releases only what
// it owns. False when the stack refused it.
bool PushEffectCopies(CVirtualMachine& machine, const std::vector<CGameEffect*>& effects);
}
