// Engine commands on a creature's tactics and its look: the number of tactic slots, the
// appearance type and the gore level.
#include "script/commands/CVirtualMachineCommands.h"

#include "world/areas/PartyNotifications.h"
#include "world/core/CGameObject.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include <algorithm>

namespace
{
// Asks for the appearance's base type back.
constexpr int32_t BaseAppearance = -1;

// Puts a default-made part in each slot, so that parts chosen for the previous type are not
// carried over to a new one.
void ClearParts(CAppearance& appearance)
{
    for (int32_t part = 0; part < CAppearance::PartCount; ++part)
        *appearance.GetPart(part) = AppearancePart();
}
}

int32_t CVirtualMachineCommands::ExecuteCommandGetNumTactics(int32_t, int32_t)
{
    // Tactics that are switched off count as 0 slots, even if a number is set.
    // ExecuteCommandSetNumTactics does not look at that switch.
    return PushForCreature<int32_t>(0, [](CCCreature& c) {
        const PartyTactics* tactics = c.GetTactics();
        return tactics && tactics->IsEnabled() ? tactics->GetNumTactics() : 0;
    });
}

int32_t CVirtualMachineCommands::ExecuteCommandSetNumTactics(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t count = 0;
    if (!PopArguments(creature, count))
        return ErrorPop;
    int32_t alert = 0;
    // The optional argument comes off the stack after the two required ones. When it is left out,
    // alert stays 0 and no notification is raised.
    if (Passed(argumentCount, 2) && !Pop(alert))
        return ErrorPop;
    const CCCreature* found = ResolveCreature(creature.id);
    PartyTactics* tactics = found ? found->GetTactics() : nullptr;
    // A negative count would have every list resized to billions of slots.
    if (!tactics || count < 0)
        return 0;
    // Read before the change, because the alert reports only the slots gained: going from 3 to 5
    // announces 2, and going from 5 to 3 announces nothing.
    const int32_t old = tactics->GetNumTactics();
    tactics->SetNumTactics(count);
    if (count > old && alert != 0)
        Notifications::Get().AddTacticsAlert(found->GetId(), count - old);
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetAppearanceType(int32_t, int32_t)
{
    ObjectArg object;
    if (!Pop(object))
        return ErrorPop;
    CGameObject* found = ResolveObject(object.id);
    if (!found)
        return Push(-1);
    // A creature answers from its own appearance, with -1 if it has none. Any other object is
    // passed to the placeable lookup.
    if (const CCCreature* creature = found->AsCreature())
        return Push(creature->GetAppearance() ? creature->GetAppearance()->GetAppearanceType() : -1);
    return Push(CreatureStatsServices::Get().GetPlaceableAppearance(*found));
}

int32_t CVirtualMachineCommands::ExecuteCommandSetAppearanceType(int32_t, int32_t argumentCount)
{
    ObjectArg creature;
    int32_t type = 0;
    if (!PopArguments(creature, type))
        return ErrorPop;
    int32_t setBase = 0;
    if (Passed(argumentCount, 2) && !Pop(setBase))
        return ErrorPop;
    // The arguments are already off the stack, so an unusable type, 0 or below -1, is ignored
    // without an error.
    if (type <= 0 && type != BaseAppearance)
        return 0;
    CCCreature* found = ResolveCreature(creature.id);
    CAppearance* appearance = found ? found->GetAppearance() : nullptr;
    if (!appearance)
        return 0;
    // Stored ahead of the checks below, so the new base stays even if the type is already worn or
    // is then refused. A request for the base type never changes the base.
    if (setBase != 0 && type > 0)
        appearance->SetBaseType(type);
    if (appearance->GetAppearanceType() == type)
        return 0;

    // The change is tried on a copy, so that the restriction can be tested against the result; a
    // refusal leaves the type and parts the creature has now.
    CAppearance changed = *appearance;
    if (type == BaseAppearance)
        changed.SetAppearanceType(appearance->GetBaseType());
    else
    {
        changed.SetAppearanceType(type);
        ClearParts(changed);
    }

    CreatureStatsServices& services = CreatureStatsServices::Get();
    uint8_t restriction = 0;
    // The restriction is a bit mask, and the new model's code must share a bit with it: mask 6
    // accepts code 2 and refuses code 1. When the service reports no restriction, the test is
    // skipped.
    if (services.GetAppearanceRestriction(*found, restriction) &&
        (restriction & services.GetModelTypeCode(changed)) == 0)
        return 0;

    if (services.IsModelBuilt(*found))
        services.ApplyAppearance(*found, changed);
    else
    {
        // Without a model there is nothing to rebuild; the model is made from the new type later.
        appearance->SetAppearanceType(changed.GetAppearanceType());
        ClearParts(*appearance);
    }
    return 0;
}

int32_t CVirtualMachineCommands::ExecuteCommandGetCreatureGoreLevel(int32_t, int32_t)
{
    // A creature without an appearance reports no gore.
    return PushForCreature<float>(0.0f, [](CCCreature& c) {
        return c.GetAppearance() ? CCCreature::GetShownGoreLevel(*c.GetAppearance()) : 0.0f;
    });
}

// Stores the level limited to 0 to 1, then updates the model: 1.7 becomes 1 and -0.2 becomes 0.
int32_t CVirtualMachineCommands::ExecuteCommandSetCreatureGoreLevel(int32_t, int32_t)
{
    ObjectArg creature;
    float level = 0.0f;
    if (!PopArguments(creature, level))
        return ErrorPop;
    CCCreature* found = ResolveCreature(creature.id);
    CAppearance* appearance = found ? found->GetAppearance() : nullptr;
    if (!appearance)
        return 0;
    // One level serves every body part; a level that is no number shows no gore.
    appearance->SetGoreLevel(level > 0.0f ? std::min(level, 1.0f) : 0.0f);
    // Reads the level back after it is stored, so the model gets the limited value and not the
    // script's raw one.
    CCCreature::ApplyGoreThreshold(found->GetAnimatedModel(), appearance->GetGoreLevel());
    return 0;
}
