/*
 * Builds creature properties from a rules table and computes their clamped totals.
 * LoadPropertyTable makes ownerless templates through LoadRows and Create, and Clone copies a
 * property and binds it to an owning set. A total joins the stored base and modifier, where the
 * kind has them, with a bonus that Compute derives from other totals of the same set. Setters mark
 * that set dirty, while loading writes the stored values directly. CommitChanges records the
 * present values for later change checks.
 */
#include "world/objects/creature/CreatureProperty.h"

#include "base/binary/LittleEndian.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "resources/gff4/GFF4Struct.h"
#include "world/items/ItemRules.h"
#include "world/objects/creature/CreaturePropertySet.h"

#include <algorithm>
#include <limits>
#include <new>

const uint32_t CreatureProperty::SimpleStructType = YDBase::FourCC("SMPL");
const uint32_t CreatureProperty::AttributeStructType = YDBase::FourCC("ATTR");
const uint32_t CreatureProperty::DepletableStructType = YDBase::FourCC("DPLT");

namespace
{
constexpr uint32_t TypeColumn = Crc32Wide(u"type");
constexpr uint32_t StatColumn = Crc32Wide(u"stat");
constexpr uint32_t EngineLinkColumn = Crc32Wide(u"enginelink");
constexpr uint32_t MinColumn = Crc32Wide(u"min");
constexpr uint32_t MaxColumn = Crc32Wide(u"max");
constexpr uint32_t NonCombatEffectColumn = Crc32Wide(u"noncombateffect");
constexpr uint32_t CombatEffectColumn = Crc32Wide(u"combateffect");

// The total of own property n; 0 when missing.
float P(const CreaturePropertySet& owner, int32_t n)
{
    return owner.GetPropertyValue(n);
}

// Keeps a low attribute from becoming a penalty: 8 - 10 = -2 turns into 0.
float Positive(float x)
{
    return x > 0.0f ? x : 0.0f;
}

float DerivedFromAttributes12(const CreaturePropertySet& s)
{
    // Each half is held at 0 on its own, so a low value cannot eat into the other: totals 14 and 8
    // give 2 + 0 = 2, not 1.
    return Positive((P(s, 1) - 10.0f) * 0.5f) + Positive((P(s, 2) - 10.0f) * 0.5f);
}
float DerivedFromAttribute2(const CreaturePropertySet& s)
{
    return Positive(P(s, 2) - 10.0f);
}
float DerivedNothing(const CreaturePropertySet&)
{
    return 0.0f;
}
float DerivedFromAttribute5(const CreaturePropertySet& s)
{
    return Positive(P(s, 5) - 10.0f) / 7.0f;
}
float DerivedFromAttribute4(const CreaturePropertySet& s)
{
    return Positive(P(s, 4) - 10.0f);
}
float DerivedFromAttribute6(const CreaturePropertySet& s)
{
    return Positive(P(s, 6) - 10.0f) * 5.0f;
}
float DerivedFromAttribute3(const CreaturePropertySet& s)
{
    return Positive(P(s, 3) - 10.0f) * 5.0f;
}
// The two half-sums may go below 0.
float DerivedHalfSum345(const CreaturePropertySet& s)
{
    // Totals 6, 10 and 12 give (-4 + 0 + 2) * 0.5 = -1.
    return ((P(s, 3) - 10.0f) + (P(s, 4) - 10.0f) + (P(s, 5) - 10.0f)) * 0.5f;
}
float DerivedHalfSum612(const CreaturePropertySet& s)
{
    return ((P(s, 6) - 10.0f) + (P(s, 1) - 10.0f) + (P(s, 2) - 10.0f)) * 0.5f;
}

// The position is the index that a row gives as its enginelink, so reordering entries changes what
// existing rows derive. Link 4, for example, picks DerivedFromAttribute5, which reads property 5.
const DerivedFunctionality::Function DerivedFunctionTable[DerivedFunctionality::FunctionCount] = {
    DerivedNothing,        DerivedFromAttributes12, DerivedFromAttribute2, DerivedNothing,
    DerivedFromAttribute5, DerivedFromAttribute4,   DerivedFromAttribute6, DerivedFromAttribute3,
    DerivedHalfSum345,     DerivedHalfSum612,       nullptr,               nullptr,
};

float ReadPropertyFloat(const GFF4Struct& data, uint32_t field, float present)
{
    return data.GetFloatField(field, present);
}
}

// Upper-cases a to z only, then compares whole words, so "Derived" and "DERIVED" match alike.
// Other text, including an empty one, becomes Simple rather than an error.
int32_t CreaturePropertyKind::FromKeyword(const YDBase::YDString& keyword)
{
    std::u16string upper(keyword.c_str(), keyword.Length());
    for (char16_t& c : upper)
    {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    if (upper == u"ATTRIBUTE")
        return Attribute;
    if (upper == u"DEPLETABLE")
        return Depletable;
    if (upper == u"DERIVED")
        return Derived;
    return Simple;
}

void CreatureProperty::PublishToMirror()
{
    m_mirror.mirror->Publish(m_mirror.index, *this);
}

// --- the base and the derived bonus -------------------------------------------------------------

void CreatureProperty::SetName(const YDBase::YDString& name)
{
    // A longer name is cut; nothing ever reads past the stored length.
    const size_t length = std::min<size_t>(name.Length(), NameCapacity);
    std::copy_n(name.c_str(), length, m_name);
    // The length is kept in one byte, so NameCapacity must not exceed 255. No terminator is
    // written; this length marks the end.
    m_nameLength = static_cast<uint8_t>(length);
}

// The pointer returned is the same one the array receives, so it is not a second object to free.
// When allocation fails the result is null and the array is left as it was.
CreatureProperty* CreatureProperty::Create(const YDBase::YDString& type, const YDBase::YDString& name,
                                           std::vector<CreatureProperty*>& array, CreaturePropertySet* owner,
                                           int32_t derivedIndex)
{
    CreatureProperty* property = nullptr;
    switch (CreaturePropertyKind::FromKeyword(type))
    {
    case CreaturePropertyKind::Attribute: property = new (std::nothrow) CreaturePropertyAttribute(derivedIndex, owner); break;
    case CreaturePropertyKind::Depletable: property = new (std::nothrow) CreaturePropertyDepletable(derivedIndex, owner); break;
    case CreaturePropertyKind::Derived: property = new (std::nothrow) CreaturePropertyDerived(derivedIndex, owner); break;
    default: property = new (std::nothrow) CreaturePropertySimple(derivedIndex, owner); break;
    }
    if (!property)
        return nullptr;
    property->SetName(name);
    array.push_back(property);
    return property;
}

// LoadRows passes the same reported flag for its whole run of rows, so a table lacking a column
// logs one line instead of one per row. If both cells fail, the message names max.
void CreatureProperty::ReadRangeFromTable(int32_t table, int32_t row, bool& reported)
{
    const ItemRules& rules = ItemRules::Get();
    // A bound of 0 for an unreadable cell would hold every total at 0; no bound is the sound reading.
    float upper = std::numeric_limits<float>::max();
    float lower = std::numeric_limits<float>::lowest();
    const bool hasUpper = rules.GetFloat(table, row, MaxColumn, upper);
    const bool hasLower = rules.GetFloat(table, row, MinColumn, lower);
    if ((!hasUpper || !hasLower) && !reported)
    {
        reported = true;
        QM_LOG(Error, u"Creature properties: rules table %d row %d has no readable \"%ls\" cell; that side is left unbounded",
               table, row, hasUpper ? u"min" : u"max");
    }
    // The lower bound comes first here, but ClampToRange takes the upper one first. Both are
    // floats, so a swap would compile unnoticed.
    SetRange(lower, upper);
}

bool CreatureProperty::LoadRows(int32_t table, std::vector<CreatureProperty*>& array, CreaturePropertySet* owner)
{
    const ItemRules& rules = ItemRules::Get();
    if (!rules.HasTable(table))
        return false;
    const int32_t count = rules.GetRowCount(table);
    array.reserve(array.size() + static_cast<size_t>(count));
    bool reported = false;
    for (int32_t r = 0; r < count; ++r)
    {
        const int32_t row = rules.GetRowId(table, r);
        const YDBase::YDString type = rules.StringOr(table, row, TypeColumn);
        const YDBase::YDString stat = rules.StringOr(table, row, StatColumn);
        // A missing link falls back to 0, the DerivedNothing slot, so the property gets no derived
        // bonus.
        const int32_t link = rules.IntOr(table, row, EngineLinkColumn, 0);
        if (CreatureProperty* property = Create(type, stat, array, owner, link))
            property->ReadRangeFromTable(table, row, reported);
    }
    return true;
}

// The vector must come in empty: the loop below uses one index for both templates and table rows,
// so earlier entries would shift the regeneration settings onto other properties.
void CreatureProperty::LoadPropertyTable(std::vector<CreatureProperty*>& templates)
{
    if (!LoadRows(TemplateTable, templates, nullptr))
        return;
    const ItemRules& rules = ItemRules::Get();
    for (size_t r = 0; r < templates.size(); ++r)
    {
        const int32_t row = rules.GetRowId(TemplateTable, static_cast<int32_t>(r));
        const int32_t nonCombat = rules.IntOr(TemplateTable, row, NonCombatEffectColumn, 0);
        const int32_t combat = rules.IntOr(TemplateTable, row, CombatEffectColumn, 0);
        // These cells hold property numbers, not amounts; Regenerate later reads the total of the
        // property they name. A row with both at 0 keeps the settings it was constructed with.
        if (templates[r] && (nonCombat != 0 || combat != 0))
        {
            templates[r]->SetRegenParameter(NonCombatRegeneration, nonCombat);
            templates[r]->SetRegenParameter(CombatRegeneration, combat);
        }
    }
}

float DerivedFunctionality::Compute() const
{
    // An index from the rules outside the table, negative included, names no function.
    if (!m_owner || m_derivedIndex < 0 || m_derivedIndex >= FunctionCount || m_inCompute)
        return 0.0f;
    const Function function = DerivedFunctionTable[m_derivedIndex];
    if (!function)
        return 0.0f;
    // The function reads totals from the owner, and one of them may lead back to this same object.
    // The flag makes that inner call return 0, which ends the recursion. A property 5 with link 4
    // and base 24 sees an inner total of 24, derives 14 / 7 = 2 and ends at 26, if its range
    // allows.
    m_inCompute = true;
    const float value = function(*m_owner);
    m_inCompute = false;
    return value;
}

// Treats an index outside the table, a null slot and DerivedNothing alike, since Compute gives 0
// for them whatever the owner's totals are.
bool DerivedFunctionality::DerivesNothing(int32_t index)
{
    if (index < 0 || index >= FunctionCount)
        return true;
    const Function function = DerivedFunctionTable[index];
    return !function || function == DerivedNothing;
}

const DerivedFunctionality::Function* DerivedFunctionality::GetTable()
{
    return DerivedFunctionTable;
}

void DerivedFunctionality::MarkOwnerDirty() const
{
    if (m_owner)
        m_owner->SetDirty(true);
}

// --- simple ---------------------------------------------------------------------------------------

namespace
{
// Kind must be the caller's own class: a base class here would copy just the base part and lose,
// for instance, a depletable's current value. A null owner skips Rebind, and a failed allocation
// returns null.
template <class Kind>
CreatureProperty* CloneProperty(const Kind& source, CreaturePropertySet* owner)
{
    Kind* copy = new (std::nothrow) Kind(source);
    if (copy && owner)
        copy->Rebind(owner);
    return copy;
}
}

CreatureProperty* CreaturePropertySimple::Clone(CreaturePropertySet* owner) const
{
    return CloneProperty(*this, owner);
}

float CreaturePropertySimple::GetTotal() const
{
    return ClampToRange(Compute() + StoredBase(), GetUpper(), GetLower());
}

void CreaturePropertySimple::SetBase(float value)
{
    StoreBase(value);
    MarkOwnerDirty();
}

void CreaturePropertySimple::SaveToGff(GFF4Struct& data) const
{
    data.SetFloatField(BaseField, StoredBase());
}

void CreaturePropertySimple::LoadFromGff(const GFF4Struct& data)
{
    // Goes through StoreBase because SetBase on a depletable would also clamp its current value in
    // the middle of a load.
    StoreBase(ReadPropertyFloat(data, BaseField, StoredBase()));
}

void CreaturePropertySimple::CommitChanges()
{
    CreatureProperty::CommitChanges();
    m_committedBase = StoredBase();
}

// --- attribute ------------------------------------------------------------------------------------

CreatureProperty* CreaturePropertyAttribute::Clone(CreaturePropertySet* owner) const
{
    return CloneProperty(*this, owner);
}

float CreaturePropertyAttribute::GetTotal() const
{
    // Base 12, bonus 2 and modifier -3 sum to 11, which a range of 0 to 10 cuts to 10. Clamping
    // comes last, so the stored parts keep their full values.
    return ClampToRange(GetBase() + Compute() + StoredModifier(), GetUpper(), GetLower());
}

void CreaturePropertyAttribute::SaveToGff(GFF4Struct& data) const
{
    CreaturePropertySimple::SaveToGff(data);
    data.SetFloatField(ModifierField, StoredModifier());
}

void CreaturePropertyAttribute::LoadFromGff(const GFF4Struct& data)
{
    CreaturePropertySimple::LoadFromGff(data);
    StoreModifier(ReadPropertyFloat(data, ModifierField, StoredModifier()));
}

void CreaturePropertyAttribute::CommitChanges()
{
    CreaturePropertySimple::CommitChanges();
    m_committedModifier = StoredModifier();
}

// --- depletable -----------------------------------------------------------------------------------

CreatureProperty* CreaturePropertyDepletable::Clone(CreaturePropertySet* owner) const
{
    return CloneProperty(*this, owner);
}

void CreaturePropertyDepletable::SetBase(float value)
{
    CreaturePropertyAttribute::SetBase(value);
    // Setting the current value to itself clamps it to the new total. A current value of 80
    // becomes 60 when the total drops from 100 to 60, and raising the total again does not bring
    // the 20 back.
    SetCurrent(m_current);
}

void CreaturePropertyDepletable::AddModifier(float delta)
{
    CreaturePropertyAttribute::AddModifier(delta);
    SetCurrent(m_current);
}

void CreaturePropertyDepletable::SetModifier(float value)
{
    CreaturePropertyAttribute::SetModifier(value);
    SetCurrent(m_current);
}

void CreaturePropertyDepletable::SetCurrent(float value)
{
    // The ceiling is the live total, not GetUpper, so a new base or modifier must be stored before
    // this runs. The floor is m_minimum, not the lower bound of the range.
    m_current = ClampToRange(value, GetTotal(), m_minimum);
    MarkOwnerDirty();
}

void CreaturePropertyDepletable::Regenerate(int32_t kind)
{
    if (!m_owner || m_regenerationDisabled)
        return;
    int32_t rate = 0;
    if (kind == NonCombatRegeneration)
        rate = m_nonCombatRegeneration;
    else if (kind == CombatRegeneration)
        rate = m_combatRegeneration;
    // The rate is a property number: 7 adds the total of property 7. Zero, a negative number or an
    // unknown kind adds nothing, so property 0 cannot serve as a rate.
    if (rate > 0)
        AddCurrent(m_owner->GetPropertyValue(rate));
}

void CreaturePropertyDepletable::SetRegenParameter(int32_t kind, int32_t value)
{
    switch (kind)
    {
    case NonCombatRegeneration: m_nonCombatRegeneration = value; break;
    case CombatRegeneration: m_combatRegeneration = value; break;
    // A nonzero value stops both kinds of regeneration but leaves their rates stored, so passing 0
    // resumes them.
    case RegenerationDisabled: m_regenerationDisabled = value != 0; break;
    default: break;
    }
}

bool CreaturePropertyDepletable::IsChanged() const
{
    return CreaturePropertyAttribute::IsChanged() || m_current != m_committedCurrent ||
           m_nonCombatRegeneration != m_committedNonCombatRegeneration ||
           m_combatRegeneration != m_committedCombatRegeneration;
}

void CreaturePropertyDepletable::SaveToGff(GFF4Struct& data) const
{
    CreaturePropertyAttribute::SaveToGff(data);
    data.SetFloatField(CurrentField, m_current);
    data.SetInt32Field(NonCombatRegenerationField, m_nonCombatRegeneration);
    data.SetInt32Field(CombatRegenerationField, m_combatRegeneration);
}

void CreaturePropertyDepletable::LoadFromGff(const GFF4Struct& data)
{
    // Stored as saved: the base and modifier read just before may not yet give the total the
    // current value was held to, so clamping here would lose it.
    CreaturePropertyAttribute::LoadFromGff(data);
    m_current = ReadPropertyFloat(data, CurrentField, m_current);
    m_nonCombatRegeneration = data.GetInt32Field(NonCombatRegenerationField, m_nonCombatRegeneration);
    m_combatRegeneration = data.GetInt32Field(CombatRegenerationField, m_combatRegeneration);
}

// Brings the committed copies level with the present values, so the comparisons in IsChanged find
// no difference until one of them changes again.
void CreaturePropertyDepletable::CommitChanges()
{
    CreaturePropertyAttribute::CommitChanges();
    m_committedCurrent = m_current;
    m_committedNonCombatRegeneration = m_nonCombatRegeneration;
    m_committedCombatRegeneration = m_combatRegeneration;
}

// --- derived --------------------------------------------------------------------------------------

CreatureProperty* CreaturePropertyDerived::Clone(CreaturePropertySet* owner) const
{
    return CloneProperty(*this, owner);
}

float CreaturePropertyDerived::GetTotal() const
{
    // No base or modifier takes part, so an index without a function gives 0 before clamping; a
    // range of 5 to 50 then yields 5.
    return ClampToRange(Compute(), GetUpper(), GetLower());
}
