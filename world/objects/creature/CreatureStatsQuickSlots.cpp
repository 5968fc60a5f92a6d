// The stats' ability set: made present for party members and absent again, its attributes, the
// quickbar pages and slots, the one-slot-a-frame check of the quickbar, and the copying of a set's
// lists between creatures.

#include "world/objects/creature/CreatureComponents.h"

#include "base/hash/Crc32.h"
#include "story/StoryServices.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/AbilityCooldowns.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/CCCreature.h"

namespace
{
// Abilities of this use type never sit on the quickbar.
constexpr int32_t NeverOnQuickbarUseType = 3;
// A skill without a slot of its own goes after the first nine.
constexpr int32_t FirstSkillSlot = 9;
// The training step of an item ability placed on the quickbar.
constexpr int32_t QuickSlotItemTrainingStep = 1064;
}

// --- the ability set ------------------------------------------------------------------------------

void CCCreatureStats::PublishAbilitySetAttributes()
{
    m_abilities.PublishMembers(*this);
}

// Does nothing when the set is already present, so it may be called again freely. The flag goes up
// before the set is filled, so a nested call returns at once and the methods that test the flag
// already reach the set.
void CCCreatureStats::CreateAbilitySet()
{
    if (m_hasAbilitySet)
        return;
    m_hasAbilitySet = true;
    PublishAbilitySetAttributes();
    for (const int32_t type : {AbilitySet::Talent, AbilitySet::Spell, AbilitySet::Skill, AbilitySet::ItemAbility})
    {
        for (const int32_t id : GetAbilityList(type))
        {
            // A cooldown record that already exists for the ability is reused, so a cooldown known
            // before the set was made carries on in it.
            AbilityCooldown* cooldown = GetCooldowns().Find(id, YDBase::YDString());
            if (!cooldown)
                cooldown = GetCooldowns().GetOrCreate(id, YDBase::YDString());
            m_abilities.AddAbility(static_cast<uint32_t>(id), type, InvalidObjectId, cooldown);
        }
    }
    LoadSecondProperties();
    NotifyChanged();
}

// Undoes CreateAbilitySet. The published attributes are withdrawn before the set behind them is
// emptied.
void CCCreatureStats::ReleaseAbilitySet()
{
    if (!m_hasAbilitySet)
        return;
    m_hasAbilitySet = false;
    AbilitySet::WithdrawMembers(*this);
    m_abilities.Reset();
    m_properties.ClearSecondSet();
    // Goes down together with the clearing above, so the flag does not claim properties that are
    // gone.
    m_secondPropertiesLoaded = false;
    // The next set begins its slot check at slot 0 again.
    m_quickSlotCursor = 0;
    NotifyChanged();
}

int32_t CCCreatureStats::GetAutoLevelUp() const
{
    // The cast is there because the set's accessor is not const; the value is only read. Without a
    // set the answer is 0.
    return m_hasAbilitySet ? const_cast<AbilitySet&>(m_abilities).GetAutoLevelUp().Value() : 0;
}

void CCCreatureStats::SetAutoLevelUp(int32_t value)
{
    if (m_hasAbilitySet)
        m_abilities.GetAutoLevelUp().SetValue(value);
}

void CCCreatureStats::SetQuickbarLocked(bool locked)
{
    if (m_hasAbilitySet)
        m_abilities.SetValue(locked);
}

void CCCreatureStats::SetQuickbarPage(int32_t page)
{
    // A page outside 0 to SlotSetCount - 1 is ignored, and so is the current page, which spares
    // the set a switch that changes nothing.
    if (m_hasAbilitySet && page != m_abilities.GetCurrentSlotSet() && page >= 0 && page < AbilitySet::SlotSetCount)
        m_abilities.SetCurrentSlotSet(page);
}

void CCCreatureStats::RefreshAbilitySet()
{
    if (m_hasAbilitySet)
        m_abilities.RebuildQuickSlots();
}

AbilityInstance* CCCreatureStats::GetAbilityInstance(int32_t abilityId, const YDBase::YDString& tag)
{
    return m_hasAbilitySet ? m_abilities.FindInstanceById(static_cast<uint32_t>(abilityId), tag) : nullptr;
}

// Gives -1 when there is no set or no untagged instance of the ability, so callers can tell
// absence from a status of 0.
int32_t CCCreatureStats::GetAbilityStatus(int32_t abilityId)
{
    const AbilityInstance* instance = GetAbilityInstance(abilityId, YDBase::YDString());
    return instance ? static_cast<int32_t>(instance->status.Value()) : -1;
}

// Writes the same status field that GetAbilityStatus reads, and does nothing when the instance is
// absent.
void CCCreatureStats::SetAbilityActiveMark(int32_t abilityId, int32_t value)
{
    if (AbilityInstance* instance = GetAbilityInstance(abilityId, YDBase::YDString()))
        instance->status.SetValue(static_cast<uint32_t>(value));
}

// Tells the other creature's stats to add each ability of the type in this set. The creature
// itself is refused as a target, since it would be adding to the list being walked.
void CCCreatureStats::CopyAbilitiesTo(int32_t type, CCCreature& creature)
{
    CCCreatureStats* other = creature.GetStats();
    if (&creature == &m_creature || !other || !m_hasAbilitySet)
        return;
    m_abilities.ForEachAbility(type, *other, AbilitySet::Tell::Add);
}

// The creature test is the reverse of the one in CopyAbilitiesTo: only the owner of these stats is
// accepted, and the removals go to the stats themselves.
void CCCreatureStats::RemoveAbilitySetList(int32_t type, CCCreature& creature)
{
    if (&creature != &m_creature || !m_hasAbilitySet)
        return;
    m_abilities.ForEachAbility(type, *this, AbilitySet::Tell::Remove);
}

// --- quick slots ----------------------------------------------------------------------------------

void CCCreatureStats::SetQuickSlot(int32_t slot, int32_t abilityId, const YDBase::YDString& tag,
                                   bool takeSourceFromItem, ObjectId sourceItem)
{
    if (!m_hasAbilitySet)
        return;
    if (abilityId == 0)
    {
        m_abilities.ClearQuickSlot(slot);
        return;
    }
    if (takeSourceFromItem && !CCItem::Find(sourceItem))
    {
        // With no live source item, the creature's item with this tag stands in, but only if it
        // grants this very ability. Otherwise the slot is left as it was.
        const CCItem* item = m_creature.FindItemByTag(tag);
        sourceItem = item && item->GetAbilityId() == static_cast<uint32_t>(abilityId) ? item->GetId() : InvalidObjectId;
        if (sourceItem == InvalidObjectId)
            return;
    }
    // An ability without a use type in the table reads as 0 and is let through.
    if (ItemRules::Get().IntOr(AbilitySet::AbilityTable, abilityId, Crc32Wide(u"usetype"), 0) == NeverOnQuickbarUseType)
        return;
    const int32_t type = GetAbilityType(abilityId, 0);
    const auto id = static_cast<uint32_t>(abilityId);
    // Slot -1 asks for a free place. An ability already on the quickbar with the same tag stays
    // where it is; otherwise the search starts at slot 9 for a skill and at 0 for other types.
    if (slot == -1)
    {
        if (m_abilities.IsOnQuickbar(id, tag))
            return;
        slot = m_abilities.FindFreeSlot(type == AbilitySet::Skill ? FirstSkillSlot : 0);
    }
    // Covers both a slot given by the caller and the result of the free slot search.
    if (slot < 0 || slot >= AbilitySet::QuickSlotCount)
        return;
    // Signalled only once every refusal above is passed, so a rejected placement does not advance
    // the training.
    if (takeSourceFromItem)
        StoryServices::Get().SignalTrainingStep(QuickSlotItemTrainingStep, abilityId);
    AbilitySet::Entry* previous = m_abilities.FindEntry(slot);
    // Id and tag are copied out before SetEntry overwrites the slot; the clean-up at the end needs
    // the old values. If ability 500 gives way to 200, it is 500 that is tested and perhaps
    // removed.
    const uint32_t oldAbility = previous ? previous->abilityId : 0;
    const YDBase::YDString oldTag = previous ? previous->tag : YDBase::YDString();
    const CCItem* item = CCItem::Find(sourceItem);
    m_abilities.SetEntry(slot, id, tag, item ? item->GetTemplateName() : YDBase::YDString());
    // Looked up afresh, because the slot may have had no entry before SetEntry and `previous`
    // would then be null.
    if (AbilitySet::Entry* entry = m_abilities.FindEntry(slot))
        entry->itemId = sourceItem;
    // An item ability whose item is gone lived on only for its slot.
    if (oldAbility != 0 && GetAbilityType(static_cast<int32_t>(oldAbility), 0) == AbilitySet::ItemAbility &&
        !HasAbility(static_cast<int32_t>(oldAbility), oldTag, InvalidObjectId))
        RemoveAbility(static_cast<int32_t>(oldAbility), AbilitySet::ItemAbility, oldTag, RefreshOnly);
}

const AbilitySet::Entry* CCCreatureStats::GetQuickSlotRecord(int32_t slot) const
{
    return m_hasAbilitySet ? const_cast<AbilitySet&>(m_abilities).FindEntry(slot) : nullptr;
}

// Works out the slot's error code and returns true only when it differs from the stored one. It
// does not test for the ability set itself, so callers must do that first, as UpdateQuickSlots and
// RefreshQuickSlotErrors do.
bool CCCreatureStats::ValidateQuickSlot(int32_t slot)
{
    AbilitySet::Entry* entry = m_abilities.FindEntry(slot);
    if (!entry)
        return false;
    int32_t code = Usable;
    if (!CanActivateAbility(static_cast<int32_t>(entry->abilityId), &code, entry->tag))
    {
        // A failure without text still shows as one.
        if (code == Usable)
            code = NoReason;
    }
    else
        code = Usable;
    // An unchanged code leaves errorChanged alone, so a mark set by an earlier check lasts until
    // RefreshQuickSlotErrors clears it.
    if (code == entry->errorCode)
        return false;
    entry->errorCode = code;
    entry->errorChanged = true;
    return true;
}

void CCCreatureStats::UpdateQuickSlots()
{
    if (!m_hasAbilitySet)
        return;
    PartyServices& party = PartyServices::Get();
    const ObjectId self = m_creature.GetId();
    const PartyFollowers* followers = party.GetPlayerParty();
    // Only the player's creature or the leader of the player party is checked; other creatures
    // with a set stop here.
    if (self != party.GetPlayerCreature() && !(followers && followers->GetLeader() == self))
        return;
    // The result can be dropped, since errorChanged on the entry keeps the news until the round
    // ends.
    ValidateQuickSlot(m_quickSlotCursor);
    // One slot is checked per call. After the last slot the cursor returns to 0 and the errors
    // found during the round are passed on.
    if (++m_quickSlotCursor < AbilitySet::QuickSlotCount)
        return;
    m_quickSlotCursor = 0;
    RefreshQuickSlotErrors();
}

void CCCreatureStats::RefreshQuickSlotErrors()
{
    if (!m_hasAbilitySet)
        return;
    const AbilitySet::SlotSet& page = m_abilities.GetSlotSet(m_abilities.GetCurrentSlotSet());
    bool changed = false;
    for (const auto& [slot, entry] : page)
        changed = changed || entry->errorChanged;
    if (!changed)
        return;
    // The marks may be almost a whole round old, so every slot is checked again and the codes
    // passed on belong to the same moment.
    for (int32_t slot = 0; slot < AbilitySet::QuickSlotCount; ++slot)
        ValidateQuickSlot(slot);
    for (const auto& [slot, entry] : page)
    {
        // Once one entry has changed, every entry of the current page passes its code to its
        // ability instance, not just the changed one.
        m_abilities.SetInstanceError(entry->abilityId, entry->errorCode, entry->tag);
        entry->errorChanged = false;
    }
}
