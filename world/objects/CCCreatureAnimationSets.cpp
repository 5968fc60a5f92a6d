// The animation sets a creature layers on its model: those it adds and removes by name (some
// remembered, to be removed together), those of the items and the weapon style in its hands, and
// the base set that an animation-copy effect borrows from another creature.

#include "world/objects/CCCreature.h"

#include "base/globals/WeaponStyles.h"
#include "world/actions/CGameEffect.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/ItemRules.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureComponents.h"

#include <algorithm>

namespace
{
constexpr uint32_t AnimationSetPriority = 15;
// The two sets of a base item; an item that fits slot 4 keeps its second one.
constexpr uint32_t ItemSetColumns[2] = {0x8BF8FC78u, 0x543CC507u};
constexpr int32_t KeepsSecondSetSlotBit = 0x10;
// Effect integers of an animation copy: 0 applied, 1 the borrowed set, 2 the controller held,
// 3 play through the object link.
constexpr uint32_t CopyAppliedInt = 0;
constexpr uint32_t CopySetInt = 1;
constexpr uint32_t CopyControllerInt = 2;
constexpr uint32_t CopyThroughLinkInt = 3;
constexpr int32_t AnimationSetIdle = 1;
// The rules table of paired animations whose row (the animation) scales the link's node offset.
constexpr int32_t PairedAnimationTable = 101;

// The set name without its ".anb", as the model names the set its animation came from.
YDBase::YDString SetStem(const YDBase::YDString& name)
{
    static const char16_t extension[] = u".anb";
    if (name.Length() >= 4 && name.TailEqualsNoCase(extension, 4))
        return name.Left(name.Length() - 4);
    return name;
}
}

void CCCreature::ApplyAnimationSet(int32_t kind, const YDBase::YDString& name, bool remember)
{
    if (name.IsEmpty())
        return;
    IAnimatedModel* model = GetAnimatedModel();
    if (kind == AddAnimationSetKind || kind == BaseAnimationSetKind)
    {
        if (model)
            model->AddAnimationSet(name, AnimationSetPriority, kind == BaseAnimationSetKind);
        if (remember)
            m_rememberedAnimationSets.push_back(name);
    }
    else if (kind == RemoveAnimationSetKind && model)
    {
        model->RemoveAnimationSet(name, AnimationSetPriority);
        // An animation of the removed set cannot go on: the same one again when the model still
        // has it from another set, else the idle.
        if (model->GetCurrentAnimationSetName().EqualsNoCase(SetStem(name)))
        {
            const uint32_t current = model->GetCurrentAnimation();
            PlayAnimation(static_cast<int32_t>(model->CanPlay(current) ? current : AnimationSetIdle), 1.0f, -2.0f, 0);
        }
    }
    // The head's parts may have come or gone with the set.
    if (HeadTrackingController* tracking = FindHeadTrackingController())
        tracking->ResetParts();
}

void CCCreature::StartWeaponSetBlend()
{
    SetModelLayerWeight(0, false, 0.0f, WeaponSetBlendSeconds);
}

void CCCreature::RemoveRememberedAnimationSets()
{
    std::vector<YDBase::YDString> sets;
    sets.swap(m_rememberedAnimationSets);
    for (const YDBase::YDString& name : sets)
        ApplyAnimationSet(RemoveAnimationSetKind, name);
}

void CCCreature::ApplyItemAnimationSets(const CCItem& item, int32_t kind)
{
    const ItemRules& rules = ItemRules::Get();
    ApplyAnimationSet(kind, rules.StringOr(ItemRules::BaseItemTable, item.GetBaseItem(), ItemSetColumns[0]));
    if ((item.GetBaseItemColumn(BaseItemColumn::EquippableSlots, 0) & KeepsSecondSetSlotBit) != 0)
    {
        StartWeaponSetBlend();
        return;
    }
    ApplyAnimationSet(kind, rules.StringOr(ItemRules::BaseItemTable, item.GetBaseItem(), ItemSetColumns[1]));
}

void CCCreature::RefreshWeaponAnimationSets()
{
    const WeaponStyle* changed = FindChangedWeaponStyle();
    if (!changed)
        return;
    const WeaponStyle& style = *changed;
    const WeaponStyle& previous = m_combatState->GetWeaponStyle();
    m_combatState->SetWeaponStyle(style);
    ApplyAnimationSet(RemoveAnimationSetKind, YDBase::YDString(previous.baseBank));
    ApplyAnimationSet(RemoveAnimationSetKind, YDBase::YDString(previous.overlayBank));
    ApplyAnimationSet(AddAnimationSetKind, YDBase::YDString(style.baseBank));
    ApplyAnimationSet(AddAnimationSetKind, YDBase::YDString(style.overlayBank));
}

void CCCreature::ApplyWeaponAnimationSets(int32_t kind)
{
    const Equipment* equipment = GetEquipment();
    if (const CCItem* mainHand = equipment ? equipment->GetItemInSlot(Equipment::MainHand) : nullptr)
        ApplyItemAnimationSets(*mainHand, kind);
    if (!m_combatState)
        return;
    const WeaponStyle& style = m_combatState->GetWeaponStyle();
    ApplyAnimationSet(kind, YDBase::YDString(style.baseBank));
    ApplyAnimationSet(kind, YDBase::YDString(style.overlayBank));
}

// --- animation copy ---

void CCCreature::OnEffectApplied(CGameEffect& effect)
{
    CCCreature* other = CCCreature::Find(effect.GetObjectId(0));
    if (other && other != this)
        OnAnimationCopyEffectApplied(effect);
}

void CCCreature::OnEffectRemoved(CGameEffect& effect)
{
    if (effect.GetInt(CopyAppliedInt) != 0)
        OnAnimationCopyEffectRemoved(effect);
}

void CCCreature::OnAnimationCopyEffectApplied(CGameEffect& effect)
{
    const CCCreature* other = CCCreature::Find(effect.GetObjectId(0));
    const CAppearance* look = other && other != this ? other->GetAppearance() : nullptr;
    if (look && !look->GetTypeRecord().animationSet.IsEmpty())
    {
        // Kept here too: the other creature may be gone when the effect ends.
        m_copiedAnimationSet = look->GetTypeRecord().animationSet;
        ApplyAnimationSet(BaseAnimationSetKind, m_copiedAnimationSet);
        effect.SetInt(CopySetInt, 1);
    }
    IAnimatedModel* model = GetAnimatedModel();
    if (model)
        model->ClearAnimationState();
    if (effect.GetInt(CopyThroughLinkInt) != 0)
    {
        // The creature is carried by the other: its model aligns to the other's node while the
        // effect's animation plays.
        m_objectLink.targetId = effect.GetObjectId(0);
        if (m_objectLink.Attach(false))
        {
            m_objectLink.SetScaleFromTable(PairedAnimationTable, effect.GetAnimation(), GetId());
            m_objectLink.SetRate(1.0f);
        }
        PlayAnimation(effect.GetAnimation(), 1.0f, -2.0f, 0);
    }
    else
    {
        CCObject::OnEffectApplied(effect);
    }
    effect.SetInt(CopyAppliedInt, 1);
    effect.SetInt(CopyControllerInt, 1);
    SetCharacterControllerHold(0);
    SetRootMotionFlag();
}

void CCCreature::OnAnimationCopyEffectRemoved(CGameEffect& effect)
{
    if (effect.GetInt(CopySetInt) != 0)
    {
        ApplyAnimationSet(RemoveAnimationSetKind, m_copiedAnimationSet);
        m_copiedAnimationSet.clear();
        effect.SetInt(CopySetInt, 0);
    }
    if (effect.GetInt(CopyControllerInt) != 0)
    {
        SetCharacterControllerHold(1);
        ClearRootMotionFlag();
        effect.SetInt(CopyControllerInt, 0);
    }
    effect.SetInt(CopyAppliedInt, 0);
    PlayAnimation(AnimationSetIdle, 1.0f, -2.0f, 0);
}
