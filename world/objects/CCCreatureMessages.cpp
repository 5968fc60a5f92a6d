// The creature's message handlers. Each answers false (not handled) until its behaviour is built;
// it is then filled in here, in place, so that the registration order stays the same.

#include "world/objects/CCCreature.h"

bool CCCreature::HandleMessage(const AcquireItemMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const AcquireAllItemsMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const DropItemMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const EquipItemMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const UnequipItemMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const SwitchWeaponSetMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const SwitchWeaponSetNowMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const DisplayFloatyMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const SetQuickslotMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const SetSoundSetMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const PlaySoundSetEntryMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const HideAbilityHeaderMessage&)
{
    return false;
}

bool CCCreature::HandleMessage(const ShowAbilityHeaderMessage&)
{
    return false;
}
