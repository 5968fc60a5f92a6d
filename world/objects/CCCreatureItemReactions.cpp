// The creature's reactions to its equipment: what an item entering or leaving a slot of the active
// weapon set changes (stats, appearance, weapon style, the item's looks, script events), the
// equipment-effect mode and the stealth look of the equipped items; and the script event of an
// ability with the animation set that comes with it.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "base/globals/WeaponStyles.h"
#include "script/ai/AIEventPayload.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/items/CCItem.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureServices.h"

#include <vector>

namespace
{
// The looks an equipped item carries: effects of type 4 (visual), lasting (duration type 4), told
// apart by their ability id.
constexpr int32_t ItemLookEffectType = 4;
constexpr int32_t ItemLookDurationType = 4;
constexpr int32_t EquipmentEffectModeLook = 150004;
constexpr int32_t StealthLook = 100075;

constexpr int32_t ItemEquippedScriptEvent = 11;
constexpr int32_t ItemUnequippedScriptEvent = 12;
constexpr int32_t AbilityScriptEvent = 35;
// Event 35's first integer when an ability reports itself.
constexpr int32_t AbilityEventKind = 25;
// The ability's animation set (rules table 1).
constexpr uint32_t AbilityAnimationSetColumn = 0x70F463FAu;
// The play-animation request that takes an ability's animation set off again.
constexpr int32_t AnimationSetOffAnimation = 137;
constexpr int32_t AnimationSetOffOptionA = 1;
constexpr int32_t AnimationSetOffOptionB = 2;

bool HasItemLook(CCItem& item, int32_t look)
{
    std::vector<CGameEffect*> found;
    item.GetEffectsByParameters(found, ItemLookEffectType, InvalidObjectId, look, -1, ItemLookDurationType);
    return !found.empty();
}

void SetItemLook(CCItem& item, int32_t look, bool on, ObjectId creator)
{
    if (on)
    {
        if (HasItemLook(item, look))
            return;
        auto* effect = new CGameEffect(ItemLookEffectType);
        effect->SetDurationType(ItemLookDurationType);
        effect->SetAbilityId(look);
        effect->SetCreatorId(creator);
        WorldObjectServices::Get().ApplyEffect(item, effect);
        return;
    }
    std::vector<CGameEffect*> found;
    item.GetEffectsByParameters(found, ItemLookEffectType, InvalidObjectId, look, -1, ItemLookDurationType);
    EffectsManager* manager = GetEffectsManager();
    for (CGameEffect* effect : found)
    {
        if (manager)
            manager->RemoveEffect(item, effect);
        else if (EffectList* list = item.GetEffectList())
            list->Erase(effect);
    }
}

void QueueSlotScriptEvent(CCCreature& creature, int32_t type, const CCItem& item, int32_t slot, bool byInterface)
{
    if (!creature.IsEventEnabled(type))
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(type);
    event->SetCreator(creature.GetId());
    event->SetObjectId(0, item.GetId());
    event->SetInt(0, slot);
    if (type == ItemEquippedScriptEvent)
        event->SetInt(1, byInterface ? 1 : 0);
    if (CreatureServices::Get().AddEventDelayed(0, 0, creature.GetId(), creature.GetId(), AI::SignalledScriptEvent,
                                                event) == 0)
        delete event;
}
}

void CCCreature::OnItemEquipped(CCItem* item, int32_t slot)
{
    if (!item)
        return;
    Equipment* equipment = GetEquipment();
    if (equipment)
    {
        // A two-handed weapon and an off-hand item exclude each other.
        if (item->IsSlotZeroOnly())
        {
            if (CCItem* offHand = equipment->GetItemInSlot(Equipment::OffHand); offHand && offHand != item)
                MoveItemToBackpack(*offHand);
        }
        else if (slot == Equipment::OffHand)
        {
            if (CCItem* mainHand = equipment->GetItemInSlot(Equipment::MainHand); mainHand && mainHand->IsSlotZeroOnly())
                MoveItemToBackpack(*mainHand);
        }
    }
    item->SetWielderId(GetId());
    m_equipment.NotifyChanged();
    // A restored save keeps the item's bonuses in the saved values already.
    const bool restoring = equipment && equipment->IsLoading();
    if (m_canChangeEquipment.Value() && !restoring)
        if (CCCreatureStats* stats = GetStats())
            stats->ApplyItemProperties(*item, 1);
    // A restored save brings the property effects back with the creature's own effects.
    if (!restoring)
        item->ApplyAllProperties(*this, *item);
    if (m_appearance)
        DressAppearancePart(*m_appearance, slot, *item);
    // An appearance still building becomes the creature's when it is done: it must not take back
    // what changed meanwhile.
    if (m_pendingAppearance)
        DressAppearancePart(*m_pendingAppearance, slot, *item);
    RefreshWeaponStyle();
    if (!restoring)
        RearmForSlot(slot);
    if (slot >= Equipment::MainHand && slot <= Equipment::Ammunition)
    {
        if (IsInParty() && GetStealthMode() != 0)
            SetItemLook(*item, StealthLook, true, GetId());
        if (m_ghost)
            SetItemLook(*item, EquipmentEffectModeLook, true, GetId());
    }
    else
    {
        ItemInterfaceServices::Get().SetHeldEffects(*item, true);
    }
    // A restored save puts nothing on: the scripts heard of it when it happened.
    if (!IsItemLockedInPlace(*item) && !restoring)
        QueueSlotScriptEvent(*this, ItemEquippedScriptEvent, *item, slot,
                             (ItemTransferFlags::Get() & ItemTransferFlags::FromInterface) != 0);
}

void CCCreature::OnItemUnequipped(CCItem* item, int32_t slot)
{
    if (!item)
        return;
    item->SetWielderId(InvalidObjectId);
    m_equipment.NotifyChanged();
    const Equipment* equipment = GetEquipment();
    const bool restoring = equipment && equipment->IsLoading();
    if (!restoring)
        if (CCCreatureStats* stats = GetStats())
            stats->ApplyItemProperties(*item, -1);
    if (!restoring)
        item->RemoveAllPropertyEffects(*this, InvalidObjectId);
    SetItemLook(*item, StealthLook, false, GetId());
    SetItemLook(*item, EquipmentEffectModeLook, false, GetId());
    if (m_appearance)
        m_appearance->ClearItemSlot(slot, item);
    if (m_pendingAppearance)
        m_pendingAppearance->ClearItemSlot(slot, item);
    RefreshWeaponStyle();
    if (!restoring)
        RearmForSlot(slot);
    if (!IsItemLockedInPlace(*item) && !restoring)
        QueueSlotScriptEvent(*this, ItemUnequippedScriptEvent, *item, slot, false);
}

void CCCreature::RearmForSlot(int32_t slot)
{
    // The weapon slots change only the hands: the body stays, the weapons hang on it anew. A body
    // still building gets them when it shows (OnModelLoadFinished): hung now they would be
    // refused, and the appearance would forget them.
    const IAnimatedModel* model = GetAnimatedModel();
    if (m_appearance && slot >= Equipment::MainHand && slot <= Equipment::Ammunition && (!model || model->IsLoaded()))
        ReattachWeaponParts(*m_appearance);
}

const WeaponStyle* CCCreature::FindChangedWeaponStyle() const
{
    const Equipment* equipment = GetEquipment();
    if (!m_combatState || !equipment)
        return nullptr;
    const WeaponStyle& style = CombatState::ChooseWeaponStyle(*equipment);
    return style.style == m_combatState->GetWeaponStyle().style ? nullptr : &style;
}

void CCCreature::RefreshWeaponStyle()
{
    const WeaponStyle* changed = FindChangedWeaponStyle();
    if (!changed)
        return;
    const WeaponStyle& style = *changed;
    const WeaponStyle& previous = m_combatState->GetWeaponStyle();
    // Drawn weapons play the style's sets in place of the idle banks: the new style's take over.
    IAnimatedModel* model = GetAnimatedModel();
    if (model && m_combatState->AreWeaponsDrawn())
    {
        const YDBase::YDString banks[2][2] = {{YDBase::YDString(previous.baseBank), YDBase::YDString(style.baseBank)},
                                              {YDBase::YDString(previous.overlayBank), YDBase::YDString(style.overlayBank)}};
        for (const auto& bank : banks)
            if (!bank[0].IsEmpty() && !bank[1].IsEmpty())
                model->ReplaceAnimationBank(bank[0], bank[1]);
    }
    m_combatState->SetWeaponStyle(style);
}

void CCCreature::DressAppearancePart(CAppearance& appearance, int32_t slot, const CCItem& item)
{
    appearance.SetItemSlot(slot, item);
}

void CCCreature::SetEquipmentEffectMode(bool on)
{
    if (on != m_ghost)
    {
        if (Equipment* equipment = GetEquipment())
            for (CCItem* item : equipment->GetItems())
                SetItemLook(*item, EquipmentEffectModeLook, on, GetId());
    }
    m_ghost = on;
    // The mode walks through everything: it has no character controller.
    if (on)
        ReleaseCharacterController();
    else if (!GetCharacterController())
        CreateCharacterController();
}

void CCCreature::UpdatePendingStealthLook()
{
    if (!m_stealthLookPending)
        return;
    m_stealthLookPending = false;
    if (!IsInParty())
        return;
    if (Equipment* equipment = GetEquipment())
        for (CCItem* item : equipment->GetItems())
            SetItemLook(*item, StealthLook, GetStealthMode() != 0, GetId());
}

void CCCreature::SignalAbilityScriptEvent(int32_t abilityId)
{
    auto* event = new CScriptEvent();
    event->SetEventType(AbilityScriptEvent);
    event->SetCreator(GetId());
    event->SetInt(0, AbilityEventKind);
    event->SetInt(1, abilityId);
    event->SetObjectId(0, GetId());
    event->SetObjectId(1, GetId());
    SignalEvent(event);
    const YDBase::YDString set = ItemRules::Get().StringOr(ItemRules::AbilityTable, abilityId, AbilityAnimationSetColumn);
    if (set.IsEmpty())
        return;
    // While a command runs the set is taken off with it; the model keeps no list of added sets to
    // take it from yet.
    if (GetCurrentCommand())
        return;
    AddPlayAnimationCommand(AnimationSetOffAnimation, AnimationSetOffOptionA, AnimationSetOffOptionB, 1.0f, set, 0, 0,
                            -1);
}
