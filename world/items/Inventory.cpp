#include "world/items/Inventory.h"

#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"

ItemPossessor* Inventory::GetPossessor() const
{
    CGameObject* owner = nullptr;
    if (!ObjectRegistry::IsAvailable() || ObjectRegistry::Lookup(m_ownerId, owner) != 0 || !owner)
        return nullptr;
    return owner->AsItemPossessor();
}
