// Effect queries: finding and removing effects on objects and items, applying an effect to the
// whole party, the item properties and created items of scripts, and a few commands of their own
// (a cutscene, a world-map location, add-in content, the online options, splitting text).
//
// Queries hand scripts copies of the effects: the holders keep their own, and a script that drops
// its array must never touch them.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/ini/IniSection.h"
#include "base/math/Truncate.h"
#include "client/CClientExoApp.h"
#include "client/CClientOptions.h"
#include "client/GameModeData.h"
#include "client/story/CutsceneServices.h"
#include "client/story/MapLocation.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineArray.h"
#include "script/vm/ScriptCode.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/SEffectsHolder.h"
#include "world/areas/CCArea.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/objects/CCObject.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Every effects holder of the area: its objects in list order, then the area itself.
std::vector<SEffectsHolder*> HoldersOfArea(CGameObject& areaObject)
{
    // An object that is not an area contributes no list, but its own effects holder is still
    // returned if it has one.
    std::vector<SEffectsHolder*> holders;
    if (CCArea* area = areaObject.AsArea())
    {
        for (ObjectId id : area->GetObjectIds())
        {
            // Objects that carry no effects holder are left out, so callers can use the pointers
            // without a null check.
            if (SEffectsHolder* holder = CVirtualMachineCommands::ResolveEffectsHolder(static_cast<int32_t>(id)))
                holders.push_back(holder);
        }
    }
    if (SEffectsHolder* own = areaObject.AsEffectsHolder())
        holders.push_back(own);
    return holders;
}

// A new array of the type whose elements the fill makes from the values, pushed; the stack shares
// the elements, and this copy lets go of them.
template <class Values, class Fill>
bool PushNewArray(CVirtualMachine& machine, int32_t arrayType, const Values& values, Fill fill)
{
    CVirtualMachineArray array;
    array.MakeEmpty(arrayType, &machine);
    // If no store was made the filling is skipped, and the array is pushed as it is.
    if (CVirtualMachineArrayStore* store = array.GetStore())
    {
        for (const auto& value : values)
        {
            // Cleared first because the fill sets a single member of the cell.
            CVirtualMachineCellValue cell{};
            fill(cell, value);
            store->elements.push_back(cell);
        }
    }
    return machine.StackPushArray(array) != 0;
}

// Ids that change what a shared handler does: one returns the effects themselves where its sibling
// only says whether there are any, the other removes a single visual effect instead of all of
// them.
enum : int32_t
{
    GetEffects = 712,
    RemoveItemVfx = 782,
};
}

int32_t CVirtualMachineCommands::PushEffectArray(const std::vector<CGameEffect*>& effects)
{
    // The array type for an engine structure is the first such type plus the kind of structure.
    // Each cell gets its own heap copy, since the pointers passed in still belong to their
    // holders.
    return PushNewArray(m_machine, ScriptCode::TypeArrayEngineStructure0 + EffectKind, effects,
                        [](CVirtualMachineCellValue& cell, const CGameEffect* effect) { cell.p = new CGameEffect(*effect); })
               ? 0
               : ErrorPush;
}

int32_t CVirtualMachineCommands::PushStringArray(const std::vector<YDBase::YDString>& values)
{
    // A cell holds a pointer to its text, so each element needs a string of its own that outlives
    // the list passed in.
    return PushNewArray(m_machine, ScriptCode::TypeArrayString, values,
                        [](CVirtualMachineCellValue& cell, const YDBase::YDString& text) {
                            cell.s = new YDBase::YDString(text);
                        })
               ? 0
               : ErrorPush;
}

// Prepares the popped effect once and then gives each party member a separate copy. The setup has
// to come before the loop, because the copies take their duration, creator and ability from it.
int32_t CVirtualMachineCommands::ExecuteCommandApplyEffectOnParty(int32_t, int32_t)
{
    int32_t durationType = 0;
    StructureArg effectArg(*this, EffectKind);
    float seconds = 0.0f;
    ObjectArg creator;
    int32_t ability = 0;
    int32_t excludeCreator = 0;
    if (!PopArguments(durationType, effectArg, seconds, creator, ability, excludeCreator))
        return ErrorPop;
    auto* effect = static_cast<CGameEffect*>(effectArg.Get());
    if (!effect)
        return 0;
    // A creator that does not resolve leaves the copies without one.
    SetUpAppliedEffect(*effect, durationType, seconds, ResolveObject(creator.id),
                       static_cast<int32_t>(CGameEffect::NoObject), ability);
    for (ObjectId member : CreatureServices::Get().GetPlayerPartyMembers())
    {
        // The comparison is by id alone, so the flag changes nothing when the creator is not in
        // the party.
        if (excludeCreator != 0 && static_cast<int32_t>(member) == creator.id)
            continue;
        CGameObject* object = ResolveObject(static_cast<int32_t>(member));
        CCObject* placed = object ? object->AsCCObject() : nullptr;
        // Ownership of the copy passes to the call, so the prepared effect itself is never handed
        // over and can be copied again for the next member.
        if (placed)
            placed->ApplyEffect(std::make_unique<CGameEffect>(*effect));
    }
    return 0;
}

// Three arguments are required and three optional. The optional ones come in a fixed order, so a
// script that wants to give an effect id must also give a creator and a duration type.
int32_t CVirtualMachineCommands::ExecuteCommandFindEffects(int32_t id, int32_t argumentCount)
{
    ObjectArg object;
    int32_t type = 0;
    int32_t ability = 0;
    if (!PopArguments(object, type, ability))
        return ErrorPop;
    ObjectArg creator;
    int32_t durationType = 0;
    // The starting values are what the search receives for arguments the script leaves out:
    // duration type 0 and effect id -1, the same pair the search by creator passes.
    int32_t effectId = -1;
    if (Passed(argumentCount, 3) && !Pop(creator))
        return ErrorPop;
    if (Passed(argumentCount, 4) && !Pop(durationType))
        return ErrorPop;
    if (Passed(argumentCount, 5) && !Pop(effectId))
        return ErrorPop;
    std::vector<CGameEffect*> found;
    // Abilities -1 and 0 are treated alike, so -1 becomes 0 before the search. An object without
    // an effects holder leaves the list empty, which gives an empty array or a 0.
    if (SEffectsHolder* holder = ResolveEffectsHolder(object.id))
        holder->GetEffectsByParameters(found, type, static_cast<ObjectId>(creator.id), ability == -1 ? 0 : ability,
                                       effectId, durationType);
    if (id == GetEffects)
        return PushEffectArray(found);
    return Push(found.empty() ? 0 : 1);
}

// Looks only through the area the creator is in, not the whole world. The list grows from holder
// to holder and is copied once at the end.
int32_t CVirtualMachineCommands::ExecuteCommandGetEffectsByCreator(int32_t, int32_t argumentCount)
{
    ObjectArg creator;
    int32_t ability = 0;
    if (!PopArguments(creator, ability))
        return ErrorPop;
    int32_t type = 0;
    if (Passed(argumentCount, 2) && !Pop(type))
        return ErrorPop;
    std::vector<CGameEffect*> found;
    CGameObject* object = ResolveObject(creator.id);
    // The area is found through the creator, so a creator that no longer resolves yields an empty
    // array even if its effects are still in place.
    if (CGameObject* area = object ? ResolveAreaOf(*object) : nullptr)
    {
        for (SEffectsHolder* holder : HoldersOfArea(*area))
            holder->GetEffectsByParameters(found, type, static_cast<ObjectId>(creator.id), ability == -1 ? 0 : ability, -1,
                                           0);
    }
    return PushEffectArray(found);
}

// The script holds a copy, so its address says nothing about the effect on the object. The id is
// what links the two, and the removal goes by that.
int32_t CVirtualMachineCommands::ExecuteCommandRemoveEffect(int32_t, int32_t)
{
    ObjectArg object;
    StructureArg effectArg(*this, EffectKind);
    if (!PopArguments(object, effectArg))
        return ErrorPop;
    const auto* effect = static_cast<const CGameEffect*>(effectArg.Get());
    SEffectsHolder* holder = ResolveEffectsHolder(object.id);
    // Effects with an innate or protected duration type cannot be removed this way. The type is
    // read from the script's copy, before the holder is searched.
    if (!holder || !effect || effect->GetDurationType() == EffectsManager::DurationInnate ||
        effect->GetDurationType() == EffectsManager::DurationProtected)
        return 0;
    GetEffectsManager()->RemoveEffects(*holder, {{&EffectHasId, effect->GetId(), false}}, false);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandRemoveEffectsByParameters(int32_t, int32_t)
{
    ObjectArg object;
    int32_t type = 0;
    int32_t ability = 0;
    ObjectArg creator;
    if (!PopArguments(object, type, ability, creator))
        return ErrorPop;
    SEffectsHolder* holder = ResolveEffectsHolder(object.id);
    if (!holder)
        return 0;
    // An argument that is left open adds no filter: type 0, an ability of 0 or less, or creator
    // -1. Type 5 with ability 0 and creator -1 therefore makes a single filter, on the type.
    std::vector<EffectFilter> filters;
    if (type != 0)
        filters.push_back({&EffectHasType, type, false});
    if (ability > 0)
        filters.push_back({&EffectHasAbility, ability, false});
    if (creator.id != -1)
        filters.push_back({&EffectHasCreator, creator.id, false});
    GetEffectsManager()->RemoveEffects(*holder, std::move(filters), false);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandRemoveAllEffects(int32_t, int32_t)
{
    ObjectArg object;
    int32_t keepAbilityEffects = 0;
    int32_t onlyTableZero = 0;
    if (!PopArguments(object, keepAbilityEffects, onlyTableZero))
        return ErrorPop;
    SEffectsHolder* holder = ResolveEffectsHolder(object.id);
    if (!holder)
        return 0;
    // The two flags are independent, so the list can hold no filter, one or both.
    std::vector<EffectFilter> filters;
    if (onlyTableZero != 0)
        filters.push_back({&EffectHasTableValue, 0, false});
    // The third field is true here and false in the other filters of these commands: this one
    // names the effects to spare, not those to remove.
    if (keepAbilityEffects != 0)
        filters.push_back({&EffectHasReservedAbility, 0, true});
    GetEffectsManager()->RemoveEffects(*holder, std::move(filters), false);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandRemoveEffectsByCreator(int32_t, int32_t)
{
    ObjectArg creator;
    int32_t ability = 0;
    if (!PopArguments(creator, ability))
        return ErrorPop;
    CGameObject* object = ResolveObject(creator.id);
    // As with the query by creator, the creator must still resolve, since it leads to the area to
    // be searched. Otherwise nothing is removed.
    CGameObject* area = object ? ResolveAreaOf(*object) : nullptr;
    if (!area)
        return 0;
    std::vector<EffectFilter> filters{{&EffectHasCreator, creator.id, false}};
    if (ability != 0)
        filters.push_back({&EffectHasAbility, ability, false});
    // The filters are passed by copy, unlike in the commands for a single holder, which move them.
    // Moving them here would leave the list unusable for the second holder onwards.
    for (SEffectsHolder* holder : HoldersOfArea(*area))
        GetEffectsManager()->RemoveEffects(*holder, filters, false);
    return 0;
}

// Returns ids and not effect copies; the command that removes one visual effect from an item takes
// such an id.
int32_t CVirtualMachineCommands::ExecuteCommandGetItemVfxs(int32_t, int32_t)
{
    ObjectArg itemArg;
    if (!PopArguments(itemArg))
        return ErrorPop;
    std::vector<int32_t> ids;
    CCItem* item = ResolveItem(itemArg.id);
    // A missing item and an item without an effect list both end in an empty array, so the script
    // still gets a result.
    if (const EffectList* list = item ? item->GetEffectList() : nullptr)
    {
        for (int32_t i = 0; i < list->Count(); ++i)
        {
            if (list->At(i)->GetType() == VisualEffectType)
                ids.push_back(list->At(i)->GetId());
        }
    }
    return PushIntArray(ids);
}

int32_t CVirtualMachineCommands::ExecuteCommandRemoveItemVfx(int32_t id, int32_t)
{
    ObjectArg itemArg;
    if (!Pop(itemArg))
        return ErrorPop;
    int32_t effectId = 0;
    // Only the command for a single effect has a second argument. The other must not pop one.
    if (id == RemoveItemVfx && !Pop(effectId))
        return ErrorPop;
    CCItem* item = ResolveItem(itemArg.id);
    if (!item)
        return 0;
    // The type filter stays in place even when an id is given, so the command is aimed at visual
    // effects whatever id the script passes.
    std::vector<EffectFilter> filters{{&EffectHasType, VisualEffectType, false}};
    if (id == RemoveItemVfx)
        filters.push_back({&EffectHasId, effectId, false});
    // The item is marked for exactly as long as the removal runs. Both calls must stay around it,
    // and a return added between them would leave the mark set.
    item->SetRemovingVisualEffects(true);
    GetEffectsManager()->RemoveEffects(*item, std::move(filters), false);
    item->SetRemovingVisualEffects(false);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetItemProperties(int32_t, int32_t)
{
    ObjectArg itemArg;
    int32_t includeRunes = 0;
    if (!PopArguments(itemArg, includeRunes))
        return ErrorPop;
    std::vector<int32_t> ids;
    // Without an item the list stays empty and an empty array is pushed.
    if (const CCItem* item = ResolveItem(itemArg.id))
        item->CollectPropertyIds(ids, includeRunes != 0);
    return PushIntArray(ids);
}

int32_t CVirtualMachineCommands::ExecuteCommandIsPrcAvailable(int32_t, int32_t)
{
    const Ydrin::IOnlineFeatures* online = Ydrin::GetAppServices().online;
    // Either an installed add-in or an offer is enough, so no add-ins and one offer give 1.
    // Without the online service the answer is 0.
    return Push(online && (online->GetInstalledAddInCount() > 0 || online->GetOfferCount() > 0) ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandReadIniEntry(int32_t, int32_t)
{
    YDBase::YDString section;
    YDBase::YDString key;
    if (!PopArguments(section, key))
        return ErrorPop;
    static const YDBase::YDString Denied(u"Access Denied");
    // Only the online settings are a script's business, and never the stored login token, whatever
    // section a script names it in.
    if (section != YDBase::YDString(u"OnlineOptions") ||
        key.EqualsNoCase(CClientOptions::kTokenKey))
        return Push(Denied);
    YDBase::YDString value;
    const CClientOptions* options = GetLiveClientOptions();
    // Missing options and a failed read both give an empty string. The value is reset so that
    // nothing a failed read may have left in it reaches the script. A refusal remains
    // distinguishable, since it has a text of its own.
    if (!options || !IniSection::ReadString(value, options->GetIniPath(), section, key))
        value = YDBase::YDString();
    return Push(value);
}

int32_t CVirtualMachineCommands::ExecuteCommandSplitString(int32_t, int32_t)
{
    YDBase::YDString text;
    if (!PopArguments(text))
        return ErrorPop;
    std::vector<YDBase::YDString> pieces;
    // The separator is fixed to a comma: "red,blue" gives an array of two strings.
    text.Split(u",", pieces);
    return PushStringArray(pieces);
}

int32_t CVirtualMachineCommands::ExecuteCommandSetWorldMapLocationStatus(int32_t, int32_t argumentCount)
{
    ObjectArg location;
    int32_t state = 0;
    if (!PopArguments(location, state))
        return ErrorPop;
    int32_t noHighlight = 0;
    // When the argument is left out it stays 0, and the location is told that highlighting is not
    // suppressed.
    if (Passed(argumentCount, 2) && !Pop(noHighlight))
        return ErrorPop;
    CGameObject* object = ResolveObject(location.id);
    // An object that is not a map location is passed over without an error.
    if (MapLocation* mapLocation = object ? object->AsMapLocation() : nullptr)
        mapLocation->SetStateFromScript(state, noHighlight != 0);
    return 0;
}

// Loads the cutscene, asks for its game mode and then swaps actors, in that order. A step that
// fails ends the command with 0, so the script is not told.
int32_t CVirtualMachineCommands::ExecuteCommandLoadCutscene(int32_t, int32_t)
{
    ResourceArg cutscene;
    ObjectArg unusedObject;
    int32_t unusedInt = 0;
    CVirtualMachineArray actorNames;
    CVirtualMachineArray replacements;
    int32_t unusedFlag = 0;
    // The unused arguments lie between and behind the needed ones on the stack, so they have to be
    // popped as well.
    if (!PopArguments(cutscene, unusedObject, unusedInt, actorNames, replacements, unusedFlag))
        return ErrorPop;
    CutsceneServices& cutscenes = CutsceneServices::Get();
    YDBase::YDString skipScript;
    if (!cutscenes.Load(cutscene.name, skipScript))
        return 0;
    if (cutscenes.AreCutscenesDisabled())
    {
        // With cutscenes turned off, the skip script that came with the load is run in place of
        // the scene, if there is one.
        if (!skipScript.IsEmpty())
            m_machine.RunScriptEvent(skipScript, -1, 0, -1);
        return 0;
    }
    std::unique_ptr<GameModeCutsceneData> data = cutscenes.CreateModeData(cutscene.name);
    // Ownership of the data goes with the request. Actors are replaced only once the request has
    // been accepted.
    if (!data || !cutscenes.RequestCutsceneMode(std::move(data)))
        return 0;
    // An actor without a replacement keeps its own binding.
    const int32_t bound = std::min(actorNames.GetSize(), replacements.GetSize());
    for (int32_t i = 0; i < bound; ++i)
    {
        YDBase::YDString name;
        int32_t object = -1;
        // A pair whose name or object cannot be read is skipped, and the loop goes on. With three
        // names and two replacements only the first two pairs are looked at.
        if (actorNames.GetString(i, name) && replacements.GetObject(i, object))
            cutscenes.ReplaceActor(name, static_cast<ObjectId>(object), 1);
    }
    return 0;
}
