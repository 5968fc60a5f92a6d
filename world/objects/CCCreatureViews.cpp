// The creature's views for the interface: class ranks, the effect list, the level-up flag, the
// portrait and the folded ability headers.

#include "world/objects/CCCreature.h"

#include "resources/gff4/GFF4Struct.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/objects/PortraitRenderer.h"
#include "world/objects/creature/CreatureServices.h"

#include <new>
#include <vector>

namespace
{
// Null until a factory is installed; as long as it is, CreatePortraitRenderer gives back null.
PortraitRendererFactory g_portraitRendererFactory = nullptr;

// The effects that count, in the order they were applied.
std::vector<const CGameEffect*> CollectEffects(EffectList* list)
{
    std::vector<const CGameEffect*> effects;
    if (!list)
        return effects;
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        const CGameEffect* effect = list->At(i);
        // Null entries and effects marked invalid are left out. The result borrows its pointers
        // from the list, so it must not outlive the effects.
        if (effect && !effect->IsMarkedInvalid())
            effects.push_back(effect);
    }
    return effects;
}

// True when an earlier entry has the same ability. With abilities 7, 9, 7 only index 2 counts as
// seen, so the effect applied first stands for its ability.
bool SeenBefore(const std::vector<const CGameEffect*>& effects, size_t index)
{
    for (size_t i = 0; i < index; ++i)
    {
        if (effects[i]->GetAbilityId() == effects[index]->GetAbilityId())
            return true;
    }
    return false;
}

float PropertyTotal(const CCCreatureStats* stats, int32_t id)
{
    return stats ? stats->GetProperties().GetPropertyValue(id) : 0.0f;
}

// The points waiting to be spent; a missing property counts 0.
float UnspentPoints(const CCCreatureStats* stats)
{
    float sum = 0.0f;
    for (int32_t id : CCCreature::PointsProperties)
        sum += PropertyTotal(stats, id);
    return sum;
}
}

// The replaced factory is returned, so a caller can put it back later. Passing null turns portrait
// creation off.
PortraitRendererFactory InstallPortraitRendererFactory(PortraitRendererFactory factory)
{
    PortraitRendererFactory previous = g_portraitRendererFactory;
    g_portraitRendererFactory = factory;
    return previous;
}

std::unique_ptr<IPortraitRenderer> CreatePortraitRenderer(CCCreature& creature)
{
    return g_portraitRendererFactory ? g_portraitRendererFactory(creature) : nullptr;
}

// Sets, adds or removes one class entry: rank 0 removes it, and a class not in the array is added
// only with a nonzero rank. Observers are notified on every call, even when nothing changed.
void CCCreature::SetClassRank(uint32_t classId, uint32_t rank)
{
    YDBase::YDDynArray<ClassRank*>& ranks = m_classRanks.MutableValue();
    int32_t found = -1;
    for (int32_t i = 0; i < ranks.Size(); ++i)
    {
        if (ranks[i] && ranks[i]->GetClassId() == classId)
        {
            found = i;
            break;
        }
    }
    if (found >= 0 && rank != 0)
    {
        ranks[found]->SetRank(rank);
    }
    else if (found >= 0)
    {
        // The array holds plain pointers, so the entry is freed here, while its slot still gives
        // the address.
        delete ranks[found];
        ranks.RemoveAt(found);
    }
    else if (rank != 0)
    {
        // If the allocation fails the class is simply not added, and GetClassRank goes on
        // returning 0 for it.
        if (auto* entry = new (std::nothrow) ClassRank(classId, rank))
            ranks.Add(entry);
    }
    m_classRanks.NotifyChanged();
}

uint32_t CCCreature::GetClassRank(uint32_t classId) const
{
    // A copy: an observer told of a rank may change the array while the scan runs.
    const YDBase::YDDynArray<ClassRank*> ranks = m_classRanks.Value();
    for (const ClassRank* entry : ranks)
    {
        if (entry && entry->GetClassId() == classId)
            return entry->GetRank();
    }
    return 0;
}

// The result is borrowed from the array. RebuildEffectList deletes every view, so don't keep the
// pointer across a rebuild.
EffectGUIInfo* CCCreature::FindEffectView(uint32_t abilityId, const YDBase::YDDynArray<EffectGUIInfo*>& views)
{
    for (EffectGUIInfo* view : views)
    {
        if (view && view->GetAbilityId() == abilityId)
            return view;
    }
    return nullptr;
}

// Replaces the whole list with fresh views, one for each ability. RefreshPartyInterfaceData runs
// it only after the effects have changed; UpdateEffectList keeps the times current in between.
void CCCreature::RebuildEffectList()
{
    const std::vector<const CGameEffect*> effects = CollectEffects(GetEffectList());
    CreatureServices& services = CreatureServices::Get();
    YDBase::YDDynArray<EffectGUIInfo*>& views = m_effectList.MutableValue();
    // The list owns its views, so they are freed before Clear drops the pointers.
    for (EffectGUIInfo* view : views)
        delete view;
    views.Clear();
    for (size_t i = 0; i < effects.size(); ++i)
    {
        if (SeenBefore(effects, i))
            continue;
        const CGameEffect& effect = *effects[i];
        auto* view = new (std::nothrow) EffectGUIInfo();
        if (!view)
            continue;
        // Duration, elapsed time and hostility come from the first effect of the ability; later
        // effects sharing it don't show.
        view->Fill(static_cast<uint32_t>(effect.GetAbilityId()), effect.GetDuration(),
                   services.GetEffectElapsed(effect), services.IsEffectConsideredHostile(effect));
        views.Add(view);
    }
    m_effectList.NotifyChanged();
}

// Refreshes the times in the existing views without adding or deleting any. An effect that has no
// view yet is passed over until the next rebuild. Duplicates are skipped as in the rebuild, so
// both read the same effect.
void CCCreature::UpdateEffectList()
{
    const std::vector<const CGameEffect*> effects = CollectEffects(GetEffectList());
    CreatureServices& services = CreatureServices::Get();
    for (size_t i = 0; i < effects.size(); ++i)
    {
        if (SeenBefore(effects, i))
            continue;
        const CGameEffect& effect = *effects[i];
        if (EffectGUIInfo* view = FindEffectView(static_cast<uint32_t>(effect.GetAbilityId()), m_effectList.Value()))
            view->FillTiming(effect.GetDuration(), services.GetEffectElapsed(effect));
    }
}

ObjectId CCCreature::GetSummonerId()
{
    // RefreshPartyInterfaceData sets this flag only for a single summon effect whose first object
    // is another creature, so a summoner gets the invalid id here.
    if (!m_isSummonedCreature.Value())
        return InvalidObjectId;
    const CGameEffect* summon = nullptr;
    for (const CGameEffect* effect : CollectEffects(GetEffectList()))
    {
        if (effect->GetType() != SummonEffectType)
            continue;
        // The effects may have changed since the flag was set; with two summon effects the answer
        // is ambiguous, so none is given.
        if (summon)
            return InvalidObjectId;
        summon = effect;
    }
    return summon ? static_cast<ObjectId>(summon->GetObjectId(0)) : InvalidObjectId;
}

void CCCreature::UpdateCanLevelUp()
{
    const bool canLevelUp = UnspentPoints(m_stats.Value()) > 0.0f;
    // Observers and the party service hear only about changes.
    if (canLevelUp == m_canLevelUp.Value())
        return;
    CreatureServices& services = CreatureServices::Get();
    // For a creature outside the party the service is told false, even when the creature's own
    // flag becomes true.
    services.SetPartyCanLevelUp(GetId(), canLevelUp && services.IsInPlayerParty(GetId()));
    m_canLevelUp.SetValue(canLevelUp);
}

// Ordinary unspent points are enough by themselves. Specialization points count only if the table
// has a row for the creature's class whose ability it lacks and whose achievement is unlocked.
bool CCCreature::HasPointsToSpend() const
{
    const CCCreatureStats* stats = m_stats.Value();
    if (UnspentPoints(stats) > 0.0f)
        return true;

    const CRules* rules = CRules::GetInstance();
    const M2DA* table = rules && rules->GetManager() ? rules->GetManager()->GetTable(SpecializationTable) : nullptr;
    if (!stats || PropertyTotal(stats, SpecializationPointsProperty) <= 0.0f || !table)
        return false;
    const int32_t classId = static_cast<int32_t>(stats->GetProperties().GetPropertyBaseValue(ClassProperty));
    CreatureServices& services = CreatureServices::Get();
    bool unlocked = false;
    // Every row is looked at, even after an unlocked one.
    for (int32_t row = 0; row < table->GetRowCount(); ++row)
    {
        int32_t rowClass = 0;
        // Rows without a class, or with class 0, never match, not even for a creature whose own
        // class value is 0.
        if (!table->GetIntAtRow(row, 0x37760e31u, rowClass) || rowClass == 0 || rowClass != classId)
            continue;
        int32_t ability = 0;
        if (!table->GetIntAtRow(row, 0x4d8c23abu, ability) || stats->HasAbility(ability))
            continue;
        YDBase::YDString achievement;
        if (table->GetStringAtRow(row, 0x1e6721d3u, achievement) && services.IsAchievementUnlocked(achievement))
            unlocked = true;
    }
    return unlocked;
}

void CCCreature::LoadPortraitProperties()
{
    PortraitProperties* portrait = m_portraitProperties.Value();
    if (!portrait || m_charType != 1)
        return;
    const GFF4Struct* header = CreatureServices::Get().GetCurrentSaveHeader();
    if (!header)
        return;
    // A field missing from the header leaves the stored value as it was, instead of overwriting it
    // with 0.
    const auto read = [header](uint32_t field, auto&& store) {
        if (header->HasField(field))
            store(header->GetFloatField(field, 0.0f));
    };
    // Framing values 1 to 5, then the tint and the pose value.
    const uint32_t framingFields[PortraitProperties::FramingValueCount] = {16332, 16333, 16336, 16337, 16338};
    // The field numbers are not consecutive: index 1 reads 16333 but index 2 reads 16336, because
    // 16334 and 16335 hold the tint and the pose value.
    for (int32_t i = 0; i < PortraitProperties::FramingValueCount; ++i)
        read(framingFields[i], [portrait, i](float value) { portrait->SetFramingValue(i, value); });
    read(16334, [portrait](float value) { portrait->SetTint(value); });
    read(16335, [portrait](float value) { portrait->SetPoseValue(value); });
}

bool CCCreature::GetPortraitRenderer()
{
    // The renderer is made on first use and kept. If none could be made, the next call tries
    // again.
    if (!m_portraitRenderer)
        m_portraitRenderer = CreatePortraitRenderer(*this);
    LoadPortraitProperties();
    if (m_portraitRenderer)
        m_portraitRenderer->Refresh(true, true, true);
    return true;
}

// The current action comes from the running command, the pending one from the front of the queue.
// Without a command the empty values replace the old name and icon, so a finished action doesn't
// stay on display.
void CCCreature::UpdateActionViews()
{
    const CommandQueue& queue = GetCommandQueue();
    const CommandNode* current = GetCurrentCommand();
    const CommandNode* pending = queue.Front();
    m_currentAction.SetValue(current ? current->GetDisplayName() : TlkString());
    m_currentActionIcon.SetValue(current ? current->GetIconName() : YDBase::YDString());
    m_pendingAction.SetValue(pending ? pending->GetDisplayName() : TlkString());
    m_pendingActionIcon.SetValue(pending ? pending->GetIconName() : YDBase::YDString());
}
