/*
 * Supplies the millisecond tick and the entry of creatures into an item's user list, which stays
 * on the item itself.
 */
#include "world/objects/creature/CreatureStanceServices.h"

#include "world/items/CCItem.h"

#include <algorithm>
#include <chrono>

uint32_t CreatureStanceServices::GetTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cut to 32 bits wraps after about 49.7 days, so compare ticks by unsigned difference.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

int32_t CreatureStanceServices::AddItemAbilityUser(ObjectId item, ObjectId creature)
{
    // The item keeps the one list of its users; the limit counts creatures, not uses.
    CCItem* found = CCItem::Find(item);
    if (!found)
        return 0;
    const std::vector<ObjectId>& users = found->GetUsers();
    // Tested before the limit, so a listed creature still gets 1 from a full item.
    if (std::find(users.begin(), users.end(), creature) != users.end())
        return 1;
    // A limit of 0 or less means no limit.
    if (found->GetUserLimit() > 0 && static_cast<int32_t>(users.size()) >= found->GetUserLimit())
        return 0;
    found->AddUser(creature);
    return 1;
}
