#include "world/items/ItemInterfaceServices.h"

#include "world/actions/SEffectsHolder.h"
#include "world/objects/WorldObjectServices.h"

void ItemInterfaceServices::SetHeldEffects(SEffectsHolder& holder, bool on)
{
    if (on)
        WorldObjectServices::Get().ReapplyEffects(holder, 0);
    else
        holder.SuspendEffects();
}
