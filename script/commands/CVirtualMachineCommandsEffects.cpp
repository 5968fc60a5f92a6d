// Effects: making effects, reading and changing their header and parameters, applying them to an
// object or at a location, and the impact event of an area of effect.
//
// An effect cell may hold no effect (an empty effect): the getters then give their empty defaults
// and the setters push the empty effect back unchanged. An effect that is handed to an effects
// holder belongs to it; one that cannot be applied is dropped.

#include "script/commands/CVirtualMachineCommands.h"

#include "base/math/CrtRandom.h"
#include "base/math/Truncate.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineScript.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/SEffectsHolder.h"
#include "world/core/CGameObject.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <memory>

namespace
{
// The effect type that kills: it must reach an immortal target too.
constexpr int32_t EffectTypeDeath = 7;
// Type stored inside the script event, for the script that handles the impact. It is separate from
// the number below, which tells the AI master what kind of timed event carries that script event.
constexpr int32_t ImpactEventType = 1066;
// Event id handed to the AI master with the payload; the payload queued under it here is a
// CScriptEvent.
constexpr int32_t ImpactAIEvent = 29;
// Impacts of one area of effect are spread over this many milliseconds.
constexpr int32_t ImpactSpreadMs = 150;
}

// Fills in the header of an effect just before it goes to its holder; both apply commands share
// it. The effect is changed in place, so callers take it out of its stack argument first.
void CVirtualMachineCommands::SetUpAppliedEffect(CGameEffect& effect, int32_t durationType, float seconds,
                                                 CGameObject* creator, int32_t creatorId, int32_t ability)
{
    // The listed duration types are kept as given, and other values fall back to permanent: 5 or 0
    // from a script gives a lasting effect instead of a failed command.
    switch (durationType)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
        effect.SetDurationType(durationType);
        break;
    default:
        effect.SetDurationType(PermanentDuration);
        break;
    }
    // The test reads the argument and not the effect, and the other duration types leave the
    // effect's stored duration as it was. Seconds become milliseconds in double precision: 1.5
    // gives 1500.
    if (durationType == TemporaryDuration)
        effect.SetDuration(Math::TruncateToInt(static_cast<double>(seconds) * 1000.0));
    // A resolved creator is recorded from the object itself. When it did not resolve, the raw id
    // is kept, so -1 is stored as 0xFFFFFFFF and a vanished creator's number still stays on the
    // effect.
    if (creator)
        effect.SetCreatorFromObject(creator);
    else
        effect.SetCreatorId(static_cast<uint32_t>(creatorId));
    effect.SetAbilityId(ability);
}

int32_t CVirtualMachineCommands::ExecuteCommandEffect(int32_t, int32_t)
{
    int32_t type = 0;
    if (!Pop(type))
        return ErrorPop;
    // The creator is filled in before the push, because this handler keeps no hold on the effect
    // afterwards. A caller that does not resolve leaves the creator as the constructor set it.
    auto* effect = new CGameEffect(type);
    if (CGameObject* caller = ResolveObject(GetCallerId()))
        effect->SetCreatorFromObject(caller);
    return PushStructure(EffectKind, effect);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetEffectValid(int32_t, int32_t)
{
    StructureArg effect(*this, EffectKind);
    if (!Pop(effect))
        return ErrorPop;
    const auto* e = static_cast<const CGameEffect*>(effect.Get());
    // Three things must hold: the cell has an effect, its type is not 0, and it is not marked
    // invalid. Type 0 therefore counts as no effect, even though the object exists.
    return Push(e && e->GetType() != 0 && !e->IsMarkedInvalid() ? 1 : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetEffectHeader(int32_t id, int32_t)
{
    StructureArg effect(*this, EffectKind);
    if (!Pop(effect))
        return ErrorPop;
    const auto* e = static_cast<const CGameEffect*>(effect.Get());
    // One handler serves a family of getters and the command id picks the field; an id without a
    // case reads the ability. An empty effect gives -1, which a script cannot tell from a stored
    // -1.
    switch (id)
    {
    case 604:
        return Push(e ? e->GetType() : -1);
    case 605:
        return Push(e ? e->GetFlags() : -1);
    case 607:
        return Push(e ? e->GetAnimation() : -1);
    case 608:
        return Push(e ? e->GetDurationType() : -1);
    case 612:
        // The id is wrapped in ObjectArg so that it is pushed as an object and not as a plain
        // integer, which the script would receive as a different type.
        return Push(ObjectArg{e ? static_cast<int32_t>(e->GetCreatorId()) : -1});
    case 614:
        return Push(e ? e->GetId() : -1);
    default:
        return Push(e ? e->GetAbilityId() : -1);
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandSetEffectHeader(int32_t id, int32_t)
{
    StructureArg effect(*this, EffectKind);
    if (!Pop(effect))
        return ErrorPop;
    int32_t value = 0;
    // Command 613 takes an object argument where its siblings take an integer. The value is popped
    // before the effect is tested for being empty, since leaving it there would shift what the
    // next command reads from the stack.
    if (id == 613)
    {
        ObjectArg creator;
        if (!Pop(creator))
            return ErrorPop;
        value = creator.id;
    }
    else if (!Pop(value))
        return ErrorPop;
    if (auto* e = static_cast<CGameEffect*>(effect.Get()))
    {
        switch (id)
        {
        case 609:
            e->SetFlags(value);
            break;
        case 611:
            e->SetAnimation(value);
            break;
        case 613:
            e->SetCreatorId(static_cast<uint32_t>(value));
            break;
        default:
            e->SetAbilityId(value);
            break;
        }
    }
    // Take hands over the pointer that the argument holds, so the same effect, now changed, goes
    // back on the stack without a copy. An empty cell passes through as null.
    return PushStructure(EffectKind, effect.Take());
}

int32_t CVirtualMachineCommands::ExecuteCommandGetEffectParameter(int32_t id, int32_t)
{
    StructureArg effect(*this, EffectKind);
    int32_t index = 0;
    if (!PopArguments(effect, index))
        return ErrorPop;
    const auto* e = static_cast<const CGameEffect*>(effect.Get());
    // The index is passed on as unsigned, so a script's -1 becomes 4294967295. No range check is
    // made here; what an absent entry gives is up to the effect's own getters.
    const auto at = static_cast<uint32_t>(index);
    switch (id)
    {
    case 683:
        return Push(e ? e->GetInt(at) : -1);
    case 685:
        return Push(e ? e->GetFloat(at) : -1.0f);
    case 687:
        return Push(ObjectArg{e ? static_cast<int32_t>(e->GetObjectId(at)) : -1});
    default:
        return Push(e ? e->GetString(at) : YDBase::YDString());
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandSetEffectParameter(int32_t id, int32_t)
{
    StructureArg effect(*this, EffectKind);
    int32_t index = 0;
    if (!PopArguments(effect, index))
        return ErrorPop;
    auto* e = static_cast<CGameEffect*>(effect.Get());
    const auto at = static_cast<uint32_t>(index);
    // Each case pops a value of its own type and does so before it looks at the effect. With an
    // empty effect the value is discarded and the stack still ends up balanced.
    switch (id)
    {
    case 684:
    {
        int32_t value = 0;
        if (!Pop(value))
            return ErrorPop;
        if (e)
            e->SetInt(at, value);
        break;
    }
    case 686:
    {
        float value = 0.0f;
        if (!Pop(value))
            return ErrorPop;
        if (e)
            e->SetFloat(at, value);
        break;
    }
    case 688:
    {
        ObjectArg value;
        if (!Pop(value))
            return ErrorPop;
        if (e)
            e->SetObjectId(at, static_cast<uint32_t>(value.id));
        break;
    }
    default:
    {
        YDBase::YDString value;
        if (!Pop(value))
            return ErrorPop;
        if (e)
            e->SetString(at, value);
        break;
    }
    }
    return PushStructure(EffectKind, effect.Take());
}

int32_t CVirtualMachineCommands::ExecuteCommandApplyEffectAtLocation(int32_t, int32_t argumentCount)
{
    int32_t durationType = 0;
    StructureArg effect(*this, EffectKind);
    StructureArg location(*this, LocationKind);
    float seconds = 0.0f;
    ObjectArg creatorArg;
    if (!PopArguments(durationType, effect, location, seconds, creatorArg))
        return ErrorPop;
    int32_t ability = 0;
    // The ability is the optional sixth argument, after the five popped above, and stays 0 when
    // the call left it out. Popping without asking Passed would take a value that belongs to the
    // calling script.
    if (Passed(argumentCount, 5) && !Pop(ability))
        return ErrorPop;

    // From here on the arguments are off the stack, so a request that cannot be met returns 0 and
    // the script goes on. Until Take is called the effect stays with its argument.
    const auto* where = static_cast<const CScriptLocationValue*>(location.Get());
    if (!effect.Get() || !where)
        return 0;
    // The location names its area by id, and that id may no longer resolve or may belong to
    // another kind of object. Both cases end the command without applying anything.
    CGameObject* area = ResolveObject(static_cast<int32_t>(where->area));
    if (!area || area->GetObjectType() != GameObjectType::Area)
        return 0;
    // The creator must be the area itself (-1 stands for it) or stand in it.
    CGameObject* creator = area;
    if (creatorArg.id != -1)
    {
        creator = ResolveObject(creatorArg.id);
        // A creator other than the area must be a placed object whose area id equals this area's.
        // One standing in a different area, or an id that no longer resolves, makes the command do
        // nothing.
        const CCObject* placed = creator ? creator->AsCCObject() : nullptr;
        if (!creator || (creator != area && !(placed && placed->GetAreaId() == area->GetId())))
            return 0;
    }
    // Until an area keeps effects of its own there is nothing to apply them to.
    SEffectsHolder* holder = area->AsEffectsHolder();
    if (!holder)
        return 0;
    // Ownership moves to the unique_ptr once the last check has passed, so no early return has to
    // deal with a half-prepared effect.
    std::unique_ptr<CGameEffect> applied(static_cast<CGameEffect*>(effect.Take()));
    SetUpAppliedEffect(*applied, durationType, seconds, creator, creatorArg.id, ability);
    // The place travels inside the effect: vector 0 holds the position and vector 1 the
    // orientation. They must be set before the move below, which leaves the pointer empty.
    applied->SetVector(0, where->position);
    applied->SetVector(1, where->orientation);
    holder->ApplyEffect(std::move(applied));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandApplyEffectOnObject(int32_t, int32_t argumentCount)
{
    int32_t durationType = 0;
    StructureArg effect(*this, EffectKind);
    ObjectArg targetArg;
    float seconds = 0.0f;
    ObjectArg creatorArg;
    if (!PopArguments(durationType, effect, targetArg, seconds, creatorArg))
        return ErrorPop;
    int32_t ability = 0;
    if (Passed(argumentCount, 5) && !Pop(ability))
        return ErrorPop;

    if (!effect.Get())
        return 0;
    CGameObject* target = ResolveObject(targetArg.id);
    if (!target)
        return 0;
    // Four kinds of object accept effects through this command. For other kinds it ends quietly,
    // before the effect is taken from its argument.
    switch (target->GetObjectType())
    {
    case GameObjectType::Area:
    case GameObjectType::Creature:
    case GameObjectType::Placeable:
    case GameObjectType::AreaOfEffect:
        break;
    default:
        return 0;
    }
    SEffectsHolder* holder = target->AsEffectsHolder();
    if (!holder)
        return 0;
    std::unique_ptr<CGameEffect> applied(static_cast<CGameEffect*>(effect.Take()));
    // Unlike the command for locations, this one accepts a creator that does not resolve:
    // SetUpAppliedEffect then stores the bare id.
    SetUpAppliedEffect(*applied, durationType, seconds, ResolveObject(creatorArg.id), creatorArg.id, ability);
    // The type is read before the move below empties the pointer, and immortality is lifted before
    // the holder sees the effect. Nothing here turns it on again afterwards.
    if (CCObject* placed = target->AsCCObject(); placed && applied->GetType() == EffectTypeDeath && placed->IsImmortal())
        placed->SetImmortal(0);
    holder->ApplyEffect(std::move(applied));
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandSetIndividualImpactAOEEvent(int32_t, int32_t argumentCount)
{
    ObjectArg first;
    ObjectArg second;
    int32_t value = 0;
    StructureArg location(*this, LocationKind);
    if (!PopArguments(first, second, value, location))
        return ErrorPop;
    int32_t delayMs = 0;
    if (Passed(argumentCount, 4) && !Pop(delayMs))
        return ErrorPop;

    const int32_t caller = GetCallerId();
    // The event carries the impact's data by position: integer 0 is the value, objects 0 and 1 are
    // the two arguments, object 2 is the area and floats 0 to 2 are the point. A script that reads
    // it depends on these positions.
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(ImpactEventType);
    event->SetCreator(static_cast<uint32_t>(caller));
    event->SetInt(0, value);
    event->SetObjectId(0, static_cast<uint32_t>(first.id));
    event->SetObjectId(1, static_cast<uint32_t>(second.id));
    // An empty location leaves object 2 and the three floats unset; the event is sent all the
    // same.
    if (const auto* where = static_cast<const CScriptLocationValue*>(location.Get()))
    {
        event->SetObjectId(2, where->area);
        event->SetFloat(0, where->position.x);
        event->SetFloat(1, where->position.y);
        event->SetFloat(2, where->position.z);
    }
    // The impact runs the same script again, as the caller's current event.
    if (m_machine.GetCurrentLevel() >= 0)
        event->SetString(0, m_machine.GetLevel(m_machine.GetCurrentLevel()).name);

    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    if (!master)
        return 0;
    // A negative delay counts as none; the master clamps what its clock cannot hold.
    const int64_t delay = static_cast<int64_t>(YDBase::CrtRandom::Next() % ImpactSpreadMs) + std::max(delayMs, 0);
    // The sum is made in 64 bits so that a huge delay cannot overflow. A delay of 2147483647 plus
    // a spread of 149 is 2147483796 and is cut back to 2147483647, while 1000 becomes at most
    // 1149.
    const int32_t ms = static_cast<int32_t>(std::min<int64_t>(delay, INT32_MAX));
    // The master takes the event when it queues it (1); otherwise it stays here and goes.
    if (master->AddEventDelayed(0, ms, caller, caller, ImpactAIEvent, event.get()))
        event.release();
    return 0;
}
