/*
 * Works out how a creature's weapons bear on its passive abilities and its combat stance, and
 * answers what ability chains ask about it. On a weapon change `UpdateWeaponStyle` derives a style
 * bit from both hands and moves each known ability's modifiers from the old style to the new
 * through `ApplyPassiveModifiers`, which writes the property set. `CombatState` keeps a separate
 * style record, drawn flags, a target id and a short queue of attack effects; its style is chosen
 * from the equipment first and stored by a second call.
 */
#include "world/objects/creature/CreatureComponents.h"

#include "base/hash/Crc32.h"
#include "resources/rules/CRules.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityCooldowns.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureStatsServices.h"

#include <algorithm>

namespace
{
uint32_t ColumnHash(const char16_t* name)
{
    return Crc32Wide(name);
}

// Passive modifiers: their row in table 117 comes from the ability's row of table 1.
constexpr int32_t PassiveModifierTable = 117;
constexpr int32_t PassiveModifierCount = 3;

// Base-item types of table 6 that make a style.
constexpr int32_t MeleeWeaponType = 2;
constexpr int32_t ShieldType = 3;
constexpr int32_t FirstLauncherType = 5;
constexpr int32_t SecondLauncherType = 6;

// An empty hand gives 0, which the style tests below read as no weapon.
int32_t ItemType(const CCItem* item)
{
    static const uint32_t typeColumn = ColumnHash(u"type");
    return item ? item->GetBaseItemColumn(typeColumn, 0) : 0;
}

// The whole slot mask must equal the main-hand bit; an item that also fits another slot fails.
bool FitsMainHandOnly(const CCItem& item)
{
    static const uint32_t slotsColumn = ColumnHash(u"equippableslots");
    return item.GetBaseItemColumn(slotsColumn, 0) == (1 << Equipment::MainHand);
}
}


const uint32_t CCCreatureStats::SaveStructType = YDBase::FourCC("CRS1");

CCCreatureStats::CCCreatureStats(CCCreature& creature) : m_creature(creature)
{
    DeclareAttribute(u"ClassHasMana", m_classHasMana);
    DeclareAttribute(u"ClassName", m_className);
    DeclareAttribute(u"RaceName", m_raceName);
    DeclareAttribute(u"Race", m_race);
}

CCCreatureStats::~CCCreatureStats() = default;

// The stats pass themselves as the subject, so the chains can call back into the three query
// overrides below.
void CCCreatureStats::RebuildAbilityChains(int32_t type, uint32_t flags)
{
    m_abilities.RebuildChains(type, flags, *this);
}

bool CCCreatureStats::KnowsAbility(uint32_t abilityId) const
{
    return HasAbility(static_cast<int32_t>(abilityId));
}

bool CCCreatureStats::CanLearnAbility(uint32_t abilityId) const
{
    // Of the prerequisites only the required ability is held against the creature: the level,
    // attribute and combat-training tests need the level and attribute rules, which the stats do
    // not hold yet, so they pass.
    const Ability* record = GetAbilityRecord(abilityId);
    if (!record)
        return false;
    // Zero or a negative id means that no ability is required.
    const int32_t prerequisite = record->prereqAbilityId.Value();
    return prerequisite <= 0 || HasAbility(prerequisite);
}

bool CCCreatureStats::HasRequiredState() const
{
    // No state of the stats is asked of a creature yet, so no GUI type hides its abilities for
    // the lack of one.
    return true;
}

// A melee weapon (2) with a shield (3) gives style 2. A shield alone leaves the main type 0 and
// gives `NoWeaponStyle`. A launcher gives 16 whatever the off hand holds.
int32_t CCCreatureStats::ComputeWeaponStyle() const
{
    const Equipment* equipment = m_creature.GetEquipment();
    const CCItem* mainHand = equipment ? equipment->GetItemInSlot(Equipment::MainHand) : nullptr;
    const CCItem* offHand = equipment ? equipment->GetItemInSlot(Equipment::OffHand) : nullptr;
    const int32_t main = ItemType(mainHand);
    const int32_t off = ItemType(offHand);
    // `mainHand` can be dereferenced here, since a type other than 0 comes only from an existing
    // item.
    if (main == MeleeWeaponType && off == 0)
        return FitsMainHandOnly(*mainHand) ? 4 : 1;
    if (main == MeleeWeaponType && off == MeleeWeaponType)
        return 8;
    if (main == MeleeWeaponType && off == ShieldType)
        return 2;
    if (main == FirstLauncherType || main == SecondLauncherType)
        return 16;
    return NoWeaponStyle;
}

void CCCreatureStats::UpdateWeaponStyle()
{
    const int32_t style = ComputeWeaponStyle();
    // Without a change of style the properties already carry the right modifiers.
    if (style == m_weaponStyle)
        return;
    for (int32_t type : {AbilitySet::Talent, AbilitySet::Spell, AbilitySet::Skill, AbilitySet::ItemAbility})
    {
        for (const int32_t id : GetAbilityList(type))
        {
            // The old style's share must be taken back under the same style it was added with. An
            // unconditional passive is subtracted and added again, so its modifier comes out even.
            ApplyPassiveModifiers(id, m_weaponStyle, false);
            ApplyPassiveModifiers(id, style, true);
        }
    }
    // Stored last, because the loop still needs the old style for its removals.
    m_weaponStyle = style;
}

void CCCreatureStats::ApplyPassiveModifiers(int32_t abilityId, int32_t style, bool apply)
{
    static const uint32_t passiveColumn = ColumnHash(u"passive_id");
    static const uint32_t conditionalColumn = ColumnHash(u"conditional");
    static const uint32_t propertyColumns[PassiveModifierCount] = {ColumnHash(u"prop1"), ColumnHash(u"prop2"),
                                                                   ColumnHash(u"prop3")};
    static const uint32_t modifierColumns[PassiveModifierCount] = {
        ColumnHash(u"modifier1"), ColumnHash(u"modifier2"), ColumnHash(u"modifier3")};

    const ItemRules& rules = ItemRules::Get();
    // Row 0 stands for an ability without passive modifiers.
    const int32_t row = rules.IntOr(AbilitySet::AbilityTable, abilityId, passiveColumn, 0);
    if (row == 0 || !rules.HasTable(PassiveModifierTable))
        return;
    // An unconditional passive counts with any weapons; a conditional one only with the styles its
    // mask names, and never without a style.
    const int32_t conditional = rules.IntOr(PassiveModifierTable, row, conditionalColumn, 0);
    float factor = 1.0f;
    if (conditional != 0)
    {
        // The style must be exactly one bit. `NoWeaponStyle` is 255 and would overlap any mask in
        // the low eight bits: with mask 5, styles 1 and 4 count, style 2 does not, and 255 is
        // turned away here although 255 & 5 is 5.
        const bool styleBit = style == 1 || style == 2 || style == 4 || style == 8 || style == 16;
        if (!styleBit || (conditional & style) == 0)
            return;
    }
    if (!apply)
        factor = -factor;

    for (int32_t i = 0; i < PassiveModifierCount; ++i)
    {
        int32_t property = 0;
        float modifier = 0.0f;
        // The first empty or unreadable pair ends the list, so pairs must be filled from the
        // front: with `prop1` empty, `prop2` is not looked at.
        if (!rules.GetInt(PassiveModifierTable, row, propertyColumns[i], property) || property == 0 ||
            !rules.GetFloat(PassiveModifierTable, row, modifierColumns[i], modifier))
            break;
        // Read before the write, because the full-health test needs the old maximum. With maximum
        // and current at 100 and a modifier of 20, the maximum becomes 120 and the current value
        // follows to 120. The test drops the fraction of the current value.
        const float maximumBefore = m_properties.GetPropertyValue(HealthProperty);
        AddPropertyModifier(property, modifier * factor, true);
        // A creature at full health stays at full health when a passive raises its maximum.
        if (apply && property == HealthProperty && m_properties.GetPropertyValue(HealthProperty) != maximumBefore &&
            static_cast<float>(static_cast<int32_t>(m_properties.GetPropertyCurrent(HealthProperty))) == maximumBefore)
            SetPropertyCurrent(HealthProperty, m_properties.GetPropertyCurrent(HealthProperty) + modifier, false);
    }
}

bool CCCreatureStats::SetPropertyCurrent(int32_t id, float value, bool notify)
{
    return WriteProperty(id, value, notify, &CreaturePropertySet::SetCurrentById);
}

void ActionProgress::SetProgress(float value)
{
    // Clamping comes before the flag test, so 1.7 counts as the end value 1 and leaves the flag as
    // it was.
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    if (clamped > 0.0f && clamped < 1.0f)
        m_flag = false;
    m_value.SetValue(clamped);
}

// --- combat state ----------------------------------------------------------------------------------

void CombatState::SetWeaponsDrawn(bool drawn, int32_t which)
{
    if (which == 0 || which == 1)
        m_mainHandDrawn = drawn;
    if (which == 0 || which == 2)
        m_offHandDrawn = drawn;
}

bool CombatState::AreWeaponsDrawn() const
{
    // These ids are numbered apart from the style bits of `ComputeWeaponStyle`: 2 here asks for
    // the main hand alone, while 2 there means weapon and shield.
    switch (GetWeaponStyleId())
    {
    case -1:
    case 0:
    case 2:
        return m_mainHandDrawn;
    case 1:
    case 3:
        return m_mainHandDrawn && m_offHandDrawn;
    default:
        return false;
    }
}

void CombatState::ValidateTarget()
{
    if (targetId == InvalidObjectId)
        return;
    CGameObject* object = nullptr;
    // A lookup result of 0 means success. An unavailable registry, a failed lookup or an object
    // that is no `CCObject` all clear the target, just as death does.
    CCObject* target = ObjectRegistry::IsAvailable() && ObjectRegistry::Lookup(targetId, object) == 0 && object
                                 ? object->AsCCObject()
                                 : nullptr;
    if (!target || target->IsDead())
        targetId = InvalidObjectId;
}

// Only chooses; the combat state changes when the result is passed to `SetWeaponStyle`.
const WeaponStyle& CombatState::ChooseWeaponStyle(const Equipment& equipment)
{
    const CCItem* mainHand = equipment.GetItemInSlot(Equipment::MainHand);
    const CCItem* offHand = equipment.GetItemInSlot(Equipment::OffHand);
    Globals::EquippedWeapons weapons;
    weapons.hasMainHand = mainHand != nullptr;
    weapons.mainHandKind = mainHand ? mainHand->GetBaseItemColumn(BaseItemColumn::Type, 0) : 0;
    weapons.mainHandPassesStyleTest = mainHand && mainHand->IsSlotZeroOnly();
    weapons.hasOffHand = offHand != nullptr;
    weapons.offHandKind = offHand ? offHand->GetBaseItemColumn(BaseItemColumn::Type, 0) : 0;
    return Globals::GetWeaponStyleBanks(Globals::SelectWeaponStyle(weapons));
}

void CombatState::SetWeaponStyle(const WeaponStyle& style)
{
    // Looks the record up again by its id instead of keeping the argument's address, so the
    // caller's object need not outlive the call.
    m_style = &Globals::GetWeaponStyleBanks(style.style);
    kind = m_style->kind;
}

float CombatState::GetWeaponStanceFactor(const Equipment& equipment) const
{
    // Sheathed weapons give no push, whatever their type.
    if (!AreWeaponsDrawn())
        return 0.0f;
    const CCItem* mainHand = equipment.GetItemInSlot(Equipment::MainHand);
    const int32_t type = mainHand ? mainHand->GetBaseItemColumn(BaseItemColumn::Type, 0) : 0;
    return type == SecondLauncherType ? 0.35f : type == FirstLauncherType ? 0.5f : 0.0f;
}

void CombatState::AddAttackResult(std::unique_ptr<CGameEffect> effect)
{
    if (!effect)
        return;
    m_attackResults.push_back(std::move(effect));
    // Trimmed after the push, so the newest effect always stays. Dropping the oldest destroys it,
    // and pointers obtained from the lookups below to that effect become invalid.
    if (m_attackResults.size() > AttackResultCapacity)
        m_attackResults.pop_front();
}

const CGameEffect* CombatState::FindAttackResult(int32_t effectId) const
{
    // Searches from the oldest, so of two effects with the same id the earlier one is returned.
    for (const auto& effect : m_attackResults)
        if (effect->GetId() == effectId)
            return effect.get();
    return nullptr;
}
