#include "world/items/ItemInterfaceServices.h"

#include "world/objects/WorldObjectServices.h"

namespace
{
ItemInterfaceServices* s_installed = nullptr;
}

ItemInterfaceServices& ItemInterfaceServices::Get()
{
    static ItemInterfaceServices none;
    return s_installed ? *s_installed : none;
}

ItemInterfaceServices* ItemInterfaceServices::Install(ItemInterfaceServices* services)
{
    ItemInterfaceServices* previous = s_installed;
    s_installed = services;
    return previous;
}

void ItemInterfaceServices::SetHeldEffects(SEffectsHolder& holder, bool on)
{
    if (on)
        WorldObjectServices::Get().ReapplyEffects(holder, 0);
}
