// The stats' class and race, the property writes the creature hears of, item bonuses, the
// regeneration clock, the interface views, the template and the "CRS1" save.

#include "world/objects/creature/CreatureComponents.h"

#include "base/hash/Crc32.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemSaveValues.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace
{
constexpr uint32_t StatsNameColumn = Crc32Wide(u"namestrref");
constexpr uint32_t StatsRaceNameColumn = Crc32Wide(u"name");
constexpr uint32_t StatsPerceptionRangeColumn = Crc32Wide(u"primaryrange");
constexpr uint32_t StatsMaterialColumn = Crc32Wide(u"material");
constexpr uint32_t StatsCreaturePropColumn = Crc32Wide(u"creatureprop");
constexpr uint32_t StatsLabelColumn = Crc32Wide(u"label");

// The saved ability lists, with the ability type each holds.
constexpr std::pair<uint32_t, int32_t> StatsAbilityLists[] = {
    {CCCreatureStats::TalentListField, AbilitySet::Talent},
    {CCCreatureStats::SpellListField, AbilitySet::Spell},
    {CCCreatureStats::SkillListField, AbilitySet::Skill},
};

// Property values are floats; the cast drops the fraction toward zero, so 2.9 reads as 2.
int32_t TruncatedBase(const CreaturePropertySet& properties, int32_t id)
{
    return static_cast<int32_t>(properties.GetPropertyBaseValue(id));
}

// Turns a row's label into a column hash. The column constants above are hashed from lower-case
// names, so a label such as "Armor" must be lowered to match "armor"; only the letters A to Z are
// changed.
uint32_t LowerCaseColumnHash(const YDBase::YDString& name)
{
    std::u16string lower(name.c_str(), name.Length());
    for (char16_t& c : lower)
    {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return Crc32Wide(lower.c_str(), lower.size());
}
}

// --- class and race -----------------------------------------------------------------------------

void CCCreatureStats::SetClass(int32_t classId)
{
    // The class is kept as the base value of a property; the name and the mana flag are derived
    // from it and have to be refreshed with it.
    m_properties.SetBaseById(ClassProperty, static_cast<float>(classId));
    UpdateClassName(classId);
    UpdateClassHasMana(classId);
}

void CCCreatureStats::UpdateClassName(int32_t classId)
{
    int32_t stringId = 0;
    // When the table has no name for the class, the previous name stays.
    if (ItemRules::Get().GetInt(ClassTable, classId, StatsNameColumn, stringId))
        m_className.SetValue(TlkString(static_cast<uint32_t>(stringId)));
}

void CCCreatureStats::UpdateClassHasMana(int32_t classId)
{
    const ItemRules& rules = ItemRules::Get();
    // Without the class table the flag keeps its value; with the table, a class lacking the entry
    // reads as 0 and so as having no mana.
    if (rules.HasTable(ClassTable))
        m_classHasMana.SetValue(rules.IntOr(ClassTable, classId, ClassHasManaColumn, 0) != 0);
}

void CCCreatureStats::SetRace(int32_t race)
{
    m_race.SetValue(race);
    const ItemRules& rules = ItemRules::Get();
    if (!rules.HasTable(RaceTable))
        return;
    int32_t stringId = 0;
    // Either branch fills the name in place, and the one NotifyChanged call below announces the
    // finished text. Without the race table the method has already returned, with the race set and
    // the old name kept.
    if (rules.GetInt(RaceTable, race, StatsRaceNameColumn, stringId))
        m_raceName.MutableValue() = TlkString(static_cast<uint32_t>(stringId));
    else
        m_raceName.MutableValue() = TlkString(u"Failed race name lookup!");
    m_raceName.NotifyChanged();
}

int32_t CCCreatureStats::GetProperty27Base() const
{
    return TruncatedBase(m_properties, ClassProperty);
}

int32_t CCCreatureStats::GetProperty37Base() const
{
    return TruncatedBase(m_properties, RaceClassCodeProperty);
}

// Packs three numbers into one: race 2, class 3 and a property 37 base of 1 give 2000 + 300 + 1 =
// 2301. Codes stay distinct only while the class is below 10 and the last part below 100.
int32_t CCCreatureStats::GetRaceClassCode() const
{
    return GetRace() * 1000 + GetProperty27Base() * 100 + GetProperty37Base();
}

// --- property writes ----------------------------------------------------------------------------

bool CCCreatureStats::WriteProperty(int32_t id, float value, bool notify,
                                    void (CreaturePropertySet::*write)(int32_t, float))
{
    // Shared path of the four property writers below, which differ only in the member function
    // they pass. The old value has to be read before the write, because the creature's health and
    // mana handlers are given it afterwards.
    const float before = m_properties.GetValue(id);
    const bool exists = m_properties.Find(id) != nullptr;
    (m_properties.*write)(id, value);
    if (exists)
    {
        m_dirty = true;
        if (notify)
            NotifyChanged();
    }
    // Runs even when the property was not found; only the dirty mark and the general notification
    // depend on its existence. The return value tells the caller which case it was.
    NotifyPropertyChanged(id, before, notify);
    return exists;
}

bool CCCreatureStats::SetPropertyBase(int32_t id, float value, bool notify)
{
    return WriteProperty(id, value, notify, &CreaturePropertySet::SetBaseById);
}

bool CCCreatureStats::SetPropertyModifier(int32_t id, float value, bool notify)
{
    return WriteProperty(id, value, notify, &CreaturePropertySet::SetModifierById);
}

bool CCCreatureStats::AddPropertyModifier(int32_t id, float delta, bool notify)
{
    return WriteProperty(id, delta, notify, &CreaturePropertySet::AddModifierById);
}

bool CCCreatureStats::AddPropertyCurrent(int32_t id, float delta, bool notify)
{
    return WriteProperty(id, delta, notify, &CreaturePropertySet::AddCurrentById);
}

// Only the two pools have a handler on the creature. The notify flag reaches the health handler
// alone; the mana or stamina handler is called without it.
void CCCreatureStats::NotifyPropertyChanged(int32_t id, float before, bool notify)
{
    if (id == HealthProperty)
        m_creature.OnHealthChanged(before, notify);
    else if (id == ManaOrStaminaProperty)
        m_creature.OnManaOrStaminaChanged(before);
}

// --- items, the clock, the views ----------------------------------------------------------------

void CCCreatureStats::ApplyItemProperties(const CCItem& item, int32_t sign)
{
    // Adds the item's bonuses with a sign of 1 and takes them away with -1. Nothing is stored
    // about what was added, so removal cancels the bonuses only if the item's base type, its
    // material and the tables are the same as when they were applied.
    const ItemRules& rules = ItemRules::Get();
    // All four tables are checked before the first write, so a missing one leaves the stats
    // untouched instead of half changed.
    for (const int32_t table : {ItemPropertyValueTable, ItemPropertyTable, ItemMaterialTable, MaterialMultiplierTable})
    {
        if (!rules.HasTable(table))
            return;
    }
    // The item's material is not itself the multiplier row: it selects a row of the material
    // table, whose material column names the row to use in the multiplier table.
    const int32_t materialRow = rules.IntOr(ItemMaterialTable, item.GetMaterial(), StatsMaterialColumn, 0);
    const int32_t rows = rules.GetRowCount(ItemPropertyTable);
    for (int32_t r = 0; r < rows; ++r)
    {
        // Rows are counted by position but read by id, and the two need not agree.
        const int32_t row = rules.GetRowId(ItemPropertyTable, r);
        const int32_t property = rules.IntOr(ItemPropertyTable, row, StatsCreaturePropColumn, 0);
        // A row whose creature property is 0 or absent feeds no property.
        if (property == 0)
            continue;
        // The label serves as column name in both the value table and the multiplier table.
        const uint32_t label = LowerCaseColumnHash(rules.StringOr(ItemPropertyTable, row, StatsLabelColumn));
        const float value = rules.FloatOr(ItemPropertyValueTable, item.GetBaseItem(), label, 0.0f);
        float multiplier = rules.FloatOr(MaterialMultiplierTable, materialRow, label, 1.0f);
        // A multiplier of 0 or less counts as 1, so it can neither erase nor reverse a bonus.
        if (multiplier <= 0.0f)
            multiplier = 1.0f;
        // A value of 4 with a multiplier of 1.5 gives 6 when the item is put on and -6 when it is
        // taken off.
        AddPropertyModifier(property, value * multiplier * static_cast<float>(sign), true);
    }
}

void CCCreatureStats::RegenerationTick(int32_t milliseconds, bool inCombat)
{
    // Time left over from earlier ticks stays in the clock, so short frames add up to full
    // intervals. The carried time is measured against whichever interval holds now, even if combat
    // began or ended in between.
    m_regenerationClock += milliseconds;
    // Both pools are read before any round runs, so that the handlers at the end get the values
    // from before the whole tick.
    const float health = m_properties.GetValue(HealthProperty);
    const float manaOrStamina = m_properties.GetValue(ManaOrStaminaProperty);
    const int32_t interval = inCombat ? CombatRegenerationMs : RegenerationMs;
    // The comparison is strict: with an interval of 1000, a clock of 2500 runs two rounds and
    // keeps 500, while a clock of 2000 runs one and keeps 1000.
    while (m_regenerationClock > interval)
    {
        m_regenerationClock -= interval;
        // Health is tested again in each round. At zero health the interval is still used up, so
        // no stored rounds are paid out once the creature has health again.
        if (m_properties.Find(HealthProperty) && m_properties.GetValue(HealthProperty) > 0.0f)
        {
            m_properties.RegenerateAll(inCombat ? CreatureProperty::CombatRegeneration
                                                : CreatureProperty::NonCombatRegeneration);
            m_properties.SetDirty(true);
        }
    }
    // Called once per tick, however many rounds ran, and also when none did.
    NotifyPropertyChanged(HealthProperty, health, true);
    NotifyPropertyChanged(ManaOrStaminaProperty, manaOrStamina, true);
}

void CCCreatureStats::UpdateAttributeViews()
{
    // Copies the properties into the values the interface watches, and only when the set was
    // marked dirty since the last pass.
    if (!m_properties.IsDirty())
        return;
    YDBase::YDDynArray<CCreatureAttribute*>& views = m_creature.GetAttributeViews();
    for (int32_t i = 0; i < views.Size(); ++i)
    {
        CCreatureAttribute* view = views[i];
        if (!view)
            continue;
        // A view's place in the array is the id of the property it shows.
        const CreatureProperty* property = m_properties.Find(i);
        if (i == ClassProperty)
        {
            // The view's total still holds the class shown last, so this comparison must come
            // before the total is written further down; after that write a changed class would go
            // unnoticed.
            const auto classId = static_cast<int32_t>(m_properties.GetPropertyValue(ClassProperty));
            if (static_cast<float>(classId) != view->Total().Value())
            {
                UpdateClassName(classId);
                UpdateClassHasMana(classId);
            }
        }
        if (!property)
            continue;
        const int32_t kind = property->GetKind();
        // Which parts are filled depends on the kind: a depletable property shows current, total
        // and modifier, an attribute shows base, total and modifier, and other kinds show the
        // total alone.
        if (kind == CreaturePropertyKind::Depletable)
            view->Current().SetValue(property->GetCurrent());
        else if (kind == CreaturePropertyKind::Attribute)
            view->Base().SetValue(property->GetBase());
        view->Total().SetValue(property->GetTotal());
        if (kind == CreaturePropertyKind::Depletable || kind == CreaturePropertyKind::Attribute)
            view->Modifier().SetValue(property->GetModifier());
    }
    // The heroic views stand for the second and the shared arrays.
    // Read through the const set: handing out the second array for writing would drop its mirror.
    const std::vector<CreatureProperty*>* arrays[] = {&std::as_const(m_properties).GetSecondProperties(),
                                                      &CreaturePropertySet::GetSharedProperties()};
    // Round 0 fills the creature's own heroic views from the second array, round 1 the party's
    // views from the shared array.
    for (int32_t party = 0; party < 2; ++party)
    {
        const int32_t count = static_cast<int32_t>(arrays[party]->size());
        YDBase::YDDynArray<CCreatureAttribute*>& heroic = m_creature.GetHeroicViews(party == 1, count);
        // Heroic ids start at a separate base for each array, so view i shows the property with id
        // first + i.
        const int32_t first = party == 1 ? HeroicPartyStatsBase : HeroicStatsBase;
        for (int32_t i = 0; i < heroic.Size(); ++i)
        {
            if (CCreatureAttribute* view = heroic[i])
            {
                view->Base().SetValue(m_properties.GetPropertyBaseValue(first + i));
                view->Total().SetValue(m_properties.GetPropertyValue(first + i));
            }
        }
    }
    // Cleared only after both groups of views are filled, as the early return above relies on this
    // mark.
    m_properties.SetDirty(false);
}

void CCCreatureStats::LoadSecondProperties()
{
    if (m_secondPropertiesLoaded)
        return;
    // Set before the load, so the second set is loaded at most once through this method.
    m_secondPropertiesLoaded = true;
    m_properties.LoadSecondSet(IncludesSharedProperties());
}

bool CCCreatureStats::IncludesSharedProperties() const
{
    return m_creature.GetCharType() == 1;
}

// --- template and save ----------------------------------------------------------------------------

bool CCCreatureStats::LoadFromTemplate(const CResGFF& gff, CResStruct data, uint32_t flags)
{
    // The defaults come first because the class is then read back from them. Bit 0 of the flags
    // also commits every property.
    m_properties.ResetToDefaults();
    if ((flags & 1u) != 0)
        m_properties.CommitAll();
    // Writes the class back over itself to bring the class name and the mana flag in line with the
    // reset properties.
    SetClass(GetProperty27Base());
    bool found = false;
    // The present value is passed as the fallback, so a template without the field leaves the
    // starting package alone.
    m_startingPackage = gff.ReadFieldBYTE(data, "StartingPackage", found, m_startingPackage);
    LoadTemplateAbilities(gff, data);
    const uint8_t perception = gff.ReadFieldBYTE(data, "PerceptionClass", found, static_cast<uint8_t>(m_perceptionClass));
    if (found)
    {
        m_perceptionClass = perception;
        float range = 0.0f;
        // The class is taken over even when the table has no range for it; the range then keeps
        // its old value.
        if (ItemRules::Get().GetFloat(PerceptionTable, m_perceptionClass, StatsPerceptionRangeColumn, range))
            m_perceptionRange = range;
    }
    return true;
}

void CCCreatureStats::DeclareGffFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    CreaturePropertySet::DeclareGffFields(definition, document);
    // These element types have to agree with the ones SaveToGff and LoadFromGff pass for the same
    // lists: unsigned for the three ability lists, signed for the active abilities.
    for (const uint32_t field : {SpellListField, TalentListField, SkillListField})
        definition.AddField(field, GFF4::ListFlag | GFF4::UInt32);
    definition.AddField(ActiveAbilitiesField, GFF4::ListFlag | GFF4::Int32);
    AbilitySet::DeclareFields(definition, document);
}

int32_t CCCreatureStats::RegisterGffStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(SaveStructType);
    DeclareGffFields(definition, document);
    return document.AddStructDefinition(definition);
}

void CCCreatureStats::ApplyStylePassives(bool apply)
{
    // Without a weapon style the two calls below would name the same style, so there is nothing to
    // exchange.
    if (m_weaponStyle == NoWeaponStyle)
        return;
    for (int32_t type : {AbilitySet::Talent, AbilitySet::Spell, AbilitySet::Skill, AbilitySet::ItemAbility})
    {
        for (const int32_t id : GetAbilityList(type))
        {
            // Each ability is moved from one style to the other: the first call takes its
            // modifiers out under the old style, the second puts them in under the new one.
            // Applying goes from NoWeaponStyle to the current style, and undoing goes back. Calls
            // must therefore alternate, as in SaveToGff, or modifiers would be counted twice.
            ApplyPassiveModifiers(id, apply ? NoWeaponStyle : m_weaponStyle, false);
            ApplyPassiveModifiers(id, apply ? m_weaponStyle : NoWeaponStyle, true);
        }
    }
}

void CCCreatureStats::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    // Remembered because removing style passives can lower a pool's total. If a passive gives 20
    // of a total of 120 and health is 115, removal may hold health to 100; adding the passive
    // again raises only the total, and the missing 15 comes back through the comparison at the
    // end.
    const float health = m_properties.GetValue(HealthProperty);
    const float manaOrStamina = m_properties.GetValue(ManaOrStaminaProperty);
    // Only the passives that count with any weapons are saved as applied.
    ApplyStylePassives(false);
    m_properties.SaveToGff(data, IncludesSharedProperties());
    for (const auto& [field, type] : StatsAbilityLists)
    {
        ItemSaveValues::WriteIntList(data, field, GetAbilityList(type), GFF4::UInt32);
    }
    // The active list is written only where the struct declares the field.
    if (data.HasField(ActiveAbilitiesField))
        ItemSaveValues::WriteIntList(data, ActiveAbilitiesField, m_activeAbilities);
    if (m_hasAbilitySet)
        m_abilities.SaveToGff(data);
    // Must follow the property save and precede the pool checks: the living creature needs its
    // style passives back, and only then is the total high enough for the remembered values.
    ApplyStylePassives(true);
    // Taking the passives out may have held the pools to a lower total for a moment.
    if (m_properties.GetValue(HealthProperty) != health)
        SetPropertyCurrent(HealthProperty, health, true);
    if (m_properties.GetValue(ManaOrStaminaProperty) != manaOrStamina)
        SetPropertyCurrent(ManaOrStaminaProperty, manaOrStamina, true);
}

void CCCreatureStats::LoadFromGff(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    // Only a creature that kept abilities of its own saved second properties: it has them (and
    // its quickbar) again even when the party takes it back only after this load.
    bool keptAbilities = data.GetGenericList(CreaturePropertySet::SecondListField).GetCount() > 0;
    // Any filled slot list is enough, even when the second property list is empty.
    for (const uint32_t field : AbilitySet::SlotSetFields)
        keptAbilities = keptAbilities || data.GetList(field).GetCount() > 0;
    // Done before anything is read, since the last step loads the ability set only when the
    // creature has one.
    if (keptAbilities)
        CreateAbilitySet();
    m_properties.LoadFromGff(data, IncludesSharedProperties());
    for (const auto& [field, type] : StatsAbilityLists)
    {
        std::vector<int32_t> ids;
        // A list that cannot be read is skipped and the remaining ones are still loaded.
        if (!ItemSaveValues::ReadIntList(data, field, ids, GFF4::UInt32))
            continue;
        for (const int32_t id : ids)
            AddAbility(id, type, InvalidObjectId);
    }
    // Read into a local list first, so the current active abilities are cleared only once the
    // saved ones have been read. This comes after the ability lists, so the creature has its
    // abilities before any of them is switched on.
    std::vector<int32_t> active;
    if (data.HasField(ActiveAbilitiesField) && ItemSaveValues::ReadIntList(data, ActiveAbilitiesField, active))
    {
        m_activeAbilities.clear();
        // Restored quietly: the creature was in these modes when it was saved.
        for (const int32_t ability : active)
            SetAbilityActive(ability, true, true);
    }
    if (m_hasAbilitySet)
        m_abilities.LoadFromGff(data);
}
