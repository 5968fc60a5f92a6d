/*
 * Turns one row of the visual-effect table into a ready-to-read entry, so that users of an effect
 * need not look its columns up again. The entry's key is the row number; Load first resets the
 * entry, then fills it through ItemRules, with the three sounds going through a shared helper. The
 * priority lookup stands apart and works without an entry.
 */
#include "world/items/VisualEffectCache.h"

#include "world/items/ItemRules.h"

namespace
{
// The name, and its volume and pitch only when there is a name.
void ReadVisualEffectSound(const ItemRules& rules, int32_t row, uint32_t name, uint32_t volume, uint32_t pitch,
                           VisualEffectSound& out)
{
    rules.GetString(VisualEffectCache::Table, row, name, out.name);
    // Volume and pitch then stay as the caller left them, which for Load is the 0 of its reset.
    if (out.name.empty())
        return;
    rules.GetFloat(VisualEffectCache::Table, row, volume, out.volume);
    rules.GetFloat(VisualEffectCache::Table, row, pitch, out.pitch);
}
}

VisualEffectCache& VisualEffectCache::Get()
{
    static VisualEffectCache cache;
    return cache;
}

// Reads the table directly, so asking for a priority neither loads an entry nor takes up one of
// the cache's places.
int32_t VisualEffectCache::GetPriority(int32_t row)
{
    return ItemRules::Get().IntOr(Table, row, VisualEffectColumn::Priority, 0);
}

int32_t VisualEffectCache::VisualEffectEntry::GetModelCount() const
{
    int32_t count = 0;
    // The bound is tested before the index, so three filled names end the loop at 3. Counting
    // stops at the first gap: "a", "", "c" gives 1, and the third name is not counted.
    while (count < static_cast<int32_t>(models.size()) && !models[static_cast<size_t>(count)].empty())
        ++count;
    return count;
}

void VisualEffectCache::VisualEffectEntry::Load()
{
    // A recycled entry starts over; a missing table leaves it empty.
    hasExtra = modelFlag = crust = fixedOrientation = updatesWhilePaused = attachToOwnerModel = false;
    blendTree.clear();
    tint.clear();
    animationSet.clear();
    // Fresh sounds also clear volume and pitch, which the helper does not touch for a sound
    // without a name.
    impact = duration = cessation = VisualEffectSound{};
    for (auto& model : models)
        model.clear();
    sizes = {};

    const ItemRules& rules = ItemRules::Get();
    if (!rules.HasTable(Table))
        return;
    const int32_t row = GetKey();
    // One column above 0 is enough; a missing, zero or negative value does not count.
    for (const uint32_t column : {VisualEffectColumn::Light, VisualEffectColumn::Decal, VisualEffectColumn::Distortion})
        hasExtra = hasExtra || rules.IntOr(Table, row, column, 0) > 0;
    rules.GetBool(Table, row, VisualEffectColumn::AlwaysRender, modelFlag);
    rules.GetBool(Table, row, VisualEffectColumn::CrustEffect, crust);
    rules.GetBool(Table, row, VisualEffectColumn::FixedOrientation, fixedOrientation);
    rules.GetBool(Table, row, VisualEffectColumn::UpdateWhenPaused, updatesWhilePaused);
    rules.GetBool(Table, row, VisualEffectColumn::AttachToModel, attachToOwnerModel);
    rules.GetString(Table, row, VisualEffectColumn::BlendTreeName, blendTree);
    rules.GetString(Table, row, VisualEffectColumn::Tint, tint);
    rules.GetString(Table, row, VisualEffectColumn::AnimationSet, animationSet);
    ReadVisualEffectSound(rules, row, VisualEffectColumn::SoundImpact, VisualEffectColumn::SoundImpactVolume,
                          VisualEffectColumn::SoundImpactPitch, impact);
    ReadVisualEffectSound(rules, row, VisualEffectColumn::SoundDuration, VisualEffectColumn::SoundDurationVolume,
                          VisualEffectColumn::SoundDurationPitch, duration);
    ReadVisualEffectSound(rules, row, VisualEffectColumn::SoundCessation, VisualEffectColumn::SoundCessationVolume,
                          VisualEffectColumn::SoundCessationPitch, cessation);
    rules.GetString(Table, row, VisualEffectColumn::ModelName1, models[0]);
    // This size decides whether the other two models are read. At 0 or below they keep the reset's
    // empty names and zero sizes, so GetModelCount gives at most 1 even if the row names three.
    rules.GetFloat(Table, row, VisualEffectColumn::Size1, sizes[0]);
    // Only a row that sizes its first model offers others.
    if (sizes[0] > 0.0f)
    {
        rules.GetString(Table, row, VisualEffectColumn::ModelName2, models[1]);
        rules.GetFloat(Table, row, VisualEffectColumn::Size2, sizes[1]);
        rules.GetString(Table, row, VisualEffectColumn::ModelName3, models[2]);
        rules.GetFloat(Table, row, VisualEffectColumn::Size3, sizes[2]);
    }
}
