/*
 * Decodes one row of the projectile table into a cache entry, so that later readers use plain
 * members instead of table lookups. The cache base supplies the entry and its key, and the key is
 * the row number that Load reads through the installed ItemRules.
 */
#include "world/items/ProjectileCache.h"

#include "world/items/ItemRules.h"

ProjectileCache& ProjectileCache::Get()
{
    static ProjectileCache cache;
    return cache;
}

void ProjectileCache::ProjectileEntry::Load()
{
    // A recycled entry starts over: a cell missing from the new row reads its default.
    modelName.clear();
    acceleration = minSpeed = topSpeed = lingerTime = 0.0f;
    worldCollision = passThrough = ballistic = fadeOut = false;
    const ItemRules& rules = ItemRules::Get();
    const int32_t row = GetKey();
    // The results of these reads go unchecked: a failed read leaves its output alone, so the value
    // reset above stands.
    rules.GetString(Table, row, ProjectileColumn::ModelName, modelName);
    rules.GetFloat(Table, row, ProjectileColumn::Acceleration, acceleration);
    rules.GetFloat(Table, row, ProjectileColumn::MinSpeed, minSpeed);
    rules.GetFloat(Table, row, ProjectileColumn::TopSpeed, topSpeed);
    rules.GetFloat(Table, row, ProjectileColumn::LingerTime, lingerTime);
    rules.GetBool(Table, row, ProjectileColumn::WorldCollision, worldCollision);
    rules.GetBool(Table, row, ProjectileColumn::PassThrough, passThrough);
    rules.GetBool(Table, row, ProjectileColumn::Ballistic, ballistic);
    rules.GetBool(Table, row, ProjectileColumn::FadeOut, fadeOut);
}
