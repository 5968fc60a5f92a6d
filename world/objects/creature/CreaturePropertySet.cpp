/*
 * Keeps a creature's properties in two arrays of its own and one shared by the live sets. The
 * first live set loads the templates, each set clones them, and the last set to go deletes
 * templates and shared rows. Reads by id come from a mirror of floats; a read the mirror can't
 * answer rebuilds it if its size is off, and binds the properties so that they publish later
 * totals themselves. Writes by id go to the property's virtual methods. Saving matches list
 * elements to array slots by a stored index, and loading applies them to properties that must
 * already exist.
 */
#include "world/objects/creature/CreaturePropertySet.h"

#include "base/log/Log.h"
#include "world/objects/CCCreature.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

#include <algorithm>

namespace
{
int32_t s_liveSets = 0;

// Empty slots are fine here, since deleting null does nothing. Clearing afterwards leaves no
// dangling pointers, so the array can be filled again.
void DeleteProperties(std::vector<CreatureProperty*>& array)
{
    for (CreatureProperty* property : array)
        delete property;
    array.clear();
}

// Stands for "no index": the value read when an element lacks the field. Saving therefore stops
// below slot 65535.
constexpr uint16_t NoSavedIndex = 0xFFFF;

void LoadPropertyList(const GFF4Struct& data, uint32_t listField, const std::vector<CreatureProperty*>& array)
{
    const GFF4List list = data.GetGenericList(listField);
    bool reported = false;
    for (uint32_t i = 0, count = list.GetCount(); i < count; ++i)
    {
        const GFF4Struct element = list.GetElement(i).GetStruct();
        if (element.IsEmpty())
            continue;
        // An element without the field yields 65535, which the range check below then turns away
        // like any other index past the array.
        const uint16_t index = element.GetUInt16Field(CreatureProperty::IndexField, NoSavedIndex);
        if (index >= array.size())
        {
            if (!reported)
                QM_LOG(Error, u"Creature properties: saved list %u names property %u of %u; skipped", listField,
                       static_cast<uint32_t>(index), static_cast<uint32_t>(array.size()));
            reported = true;
            continue;
        }
        if (CreatureProperty* property = array[index])
            property->LoadFromGff(element);
    }
}
}

std::vector<CreatureProperty*>& CreaturePropertySet::GetTemplates()
{
    // Built at the first call, so a set made during static initialisation can already use it.
    static std::vector<CreatureProperty*> templates;
    return templates;
}

int32_t CreaturePropertySet::GetLiveSetCount()
{
    return s_liveSets;
}

CreaturePropertySet::CreaturePropertySet()
{
    // Must be tested before the count goes up. If the table gave no rows, loading is tried again
    // only once no set is alive.
    if (s_liveSets == 0 && GetTemplates().empty())
    {
        CreatureProperty::LoadPropertyTable(GetTemplates());
        // A creature shows the interface one view of each row of the table (its "Attributes"):
        // the number is the table's as it was loaded.
        if (!GetTemplates().empty())
            CCCreature::SetPropertyViewCount(static_cast<int32_t>(GetTemplates().size()));
    }
    ++s_liveSets;
    CloneTemplates();
}

CreaturePropertySet::~CreaturePropertySet()
{
    DeleteProperties(m_own);
    DeleteProperties(m_second);
    if (--s_liveSets == 0)
    {
        // Runs only after this set's own properties are gone. Fetching the shared array also
        // empties its mirror, so no value of a deleted property can still be read there.
        DeleteProperties(GetTemplates());
        DeleteProperties(GetSharedProperties());
    }
}

void CreaturePropertySet::CloneTemplates()
{
    const std::vector<CreatureProperty*>& templates = GetTemplates();
    m_own.reserve(m_own.size() + templates.size());
    // Null templates are copied as null, because the slot number is the property's id: dropping
    // one would shift every id after it.
    for (const CreatureProperty* property : templates)
        m_own.push_back(property ? property->Clone(this) : nullptr);
}

void CreaturePropertySet::LoadSecondSet(bool includeShared)
{
    // Rows are appended, so a second call without ClearSecondSet puts another copy behind the
    // first. Shared rows get no owner and thus derive nothing.
    CreatureProperty::LoadRows(CreatureProperty::SecondTable, m_second, this);
    // Every creature with abilities asks for the shared rows; they are the same rows each time.
    if (includeShared && GetSharedProperties().empty())
        CreatureProperty::LoadRows(CreatureProperty::SharedTable, GetSharedProperties(), nullptr);
}

void CreaturePropertySet::ClearSecondSet()
{
    // GetPropertyValue checks only the mirror's count, so without this an id such as 1003 would
    // keep reading its old total after the properties are deleted.
    m_secondMirror.Clear();
    DeleteProperties(m_second);
}

// --- the mirrors --------------------------------------------------------------------------------

void CreaturePropertyMirror::Rebuild()
{
    // Zeros make empty slots read 0. With 1200 own properties only 1000 are mirrored, since id
    // 1000 already belongs to the second array. The count has to be set before the loop, as
    // Publish ignores an index at or beyond it.
    values.assign(std::min<size_t>(array->size(), rangeSize), 0.0f);
    data = values.data();
    count = static_cast<uint32_t>(values.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (CreatureProperty* property = (*array)[i])
            property->MirrorAt(this, static_cast<uint32_t>(i));
    }
}

// Properties stay bound after Clear, so a late write can arrive when there are no values; the
// count is 0 then and the first test stops it.
void CreaturePropertyMirror::Publish(uint32_t index, const CreatureProperty& property)
{
    // A property that has left its slot writes nothing: the slot is its successor's.
    if (index < count && index < array->size() && (*array)[index] == &property)
        values[index] = property.MirroredTotal();
}

// Reached for a negative id, an id past its mirror, or a NaN slot. Id 2005, for example, becomes
// index 5 of the shared mirror.
float CreaturePropertySet::ReadWithoutMirror(int32_t id) const
{
    if (id < 0)
        return 0.0f;
    CreaturePropertyMirror* mirror = &m_ownMirror;
    int32_t index = id;
    if (id >= SharedRangeStart)
    {
        mirror = &s_sharedMirror;
        index = id - SharedRangeStart;
    }
    else if (id >= SecondRangeStart)
    {
        mirror = &m_secondMirror;
        index = id - SecondRangeStart;
    }
    // A missing id in an up-to-date mirror costs no rebuild; only a difference in size does.
    if (mirror->count != std::min<size_t>(mirror->array->size(), mirror->rangeSize))
        mirror->Rebuild();
    CreatureProperty* property = Find(id);
    if (!property)
        return 0.0f;
    // Binding it again takes in a property put into its slot since the mirror was built.
    property->MirrorAt(mirror, static_cast<uint32_t>(index));
    return property->ReadTotal();
}

float CreaturePropertySet::GetPropertyModifier(int32_t id) const
{
    const CreatureProperty* property = Find(id);
    return property ? property->GetModifier() : 0.0f;
}

int32_t CreaturePropertySet::GetKindById(int32_t id) const
{
    const CreatureProperty* property = Find(id);
    return property ? property->GetKind() : 0;
}

void CreaturePropertySet::SetBaseById(int32_t id, float value)
{
    if (CreatureProperty* property = Find(id))
        property->SetBase(value);
    else
        m_dirty = true;
}

// A kind without a current value ignores the write, yet the set is still marked dirty.
void CreaturePropertySet::SetCurrentById(int32_t id, float value)
{
    if (CreatureProperty* property = Find(id))
        property->SetCurrent(value);
    m_dirty = true;
}

void CreaturePropertySet::AddCurrentById(int32_t id, float delta)
{
    if (CreatureProperty* property = Find(id))
        property->AddCurrent(delta);
    m_dirty = true;
}

void CreaturePropertySet::SetModifierById(int32_t id, float value)
{
    if (CreatureProperty* property = Find(id))
        property->SetModifier(value);
    m_dirty = true;
}

// Adds to the modifier where SetModifierById replaces it, so an effect is undone by adding the
// opposite delta. Kinds without a modifier ignore both.
void CreaturePropertySet::AddModifierById(int32_t id, float delta)
{
    if (CreatureProperty* property = Find(id))
        property->AddModifier(delta);
    m_dirty = true;
}

void CreaturePropertySet::ResetToDefaults()
{
    for (CreatureProperty* property : m_own)
    {
        if (!property)
            continue;
        // A range of -10 to 100 gives 0, 1 to 100 gives 1, and -50 to -5 gives -5, because the
        // upper bound wins over the floor of 0.
        const float floor = std::max(property->GetLower(), 0.0f);
        const float value = property->GetUpper() > floor ? floor : property->GetUpper();
        // The base goes first: the current value is held to the total, which depends on the base.
        // Modifiers are left as they are.
        property->SetBase(value);
        property->SetCurrent(value);
    }
}

void CreaturePropertySet::CommitAll()
{
    // Afterwards these properties no longer count as changed, so a save adds no new elements for
    // them until they change again.
    for (CreatureProperty* property : m_own)
    {
        if (property)
            property->CommitChanges();
    }
}

void CreaturePropertySet::RegenerateAll(int32_t kind)
{
    for (CreatureProperty* property : m_own)
    {
        if (property)
            property->Regenerate(kind);
    }
}

// --- the save -----------------------------------------------------------------------------------

void CreaturePropertySet::DeclareGffFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    GFF4StructDefinition simple(CreatureProperty::SimpleStructType);
    simple.AddField(CreatureProperty::IndexField, GFF4::UInt16);
    simple.AddField(CreatureProperty::BaseField, GFF4::Float);
    GFF4StructDefinition attribute(CreatureProperty::AttributeStructType);
    attribute.AddField(CreatureProperty::IndexField, GFF4::UInt16);
    attribute.AddField(CreatureProperty::BaseField, GFF4::Float);
    attribute.AddField(CreatureProperty::ModifierField, GFF4::Float);
    GFF4StructDefinition depletable(CreatureProperty::DepletableStructType);
    depletable.AddField(CreatureProperty::IndexField, GFF4::UInt16);
    depletable.AddField(CreatureProperty::BaseField, GFF4::Float);
    depletable.AddField(CreatureProperty::ModifierField, GFF4::Float);
    depletable.AddField(CreatureProperty::CurrentField, GFF4::Float);
    depletable.AddField(CreatureProperty::CombatRegenerationField, GFF4::Int32);
    depletable.AddField(CreatureProperty::NonCombatRegenerationField, GFF4::Int32);
    // The lists are declared only if all three element structs were accepted. Derived properties
    // need none, as their struct type is 0.
    if (document.AddStructDefinition(simple) < 0 || document.AddStructDefinition(attribute) < 0 ||
        document.AddStructDefinition(depletable) < 0)
        return;
    for (const uint32_t field : {OwnListField, SecondListField, SharedListField})
        definition.AddField(field, GFF4::GenericList);
}

void CreaturePropertySet::SavePropertyList(const GFF4Struct& data, uint32_t listField,
                                           const std::vector<CreatureProperty*>& array)
{
    GFF4List list = data.GetGenericList(listField);
    if (list.IsEmpty())
        return;
    const uint32_t existing = list.GetCount();
    std::vector<uint16_t> added;
    // The first pass updates existing elements and collects the missing ones, so that the list
    // grows only once.
    for (size_t c = 0; c < array.size() && c < NoSavedIndex; ++c)
    {
        const CreatureProperty* property = array[c];
        if (!property)
            continue;
        bool written = false;
        for (uint32_t i = 0; i < existing && !written; ++i)
        {
            GFF4Struct element = list.GetElement(i).GetStruct();
            if (!element.IsEmpty() && element.GetUInt16Field(CreatureProperty::IndexField, NoSavedIndex) == c)
            {
                // Written even if the property is unchanged. If the list holds a base of 12 and
                // the property is back at its committed 10, skipping it would bring 12 back on
                // load.
                property->SaveToGff(element);
                written = true;
            }
        }
        if (!written && property->GetGffStructType() != 0 && property->IsChanged())
            added.push_back(static_cast<uint16_t>(c));
    }
    if (added.empty())
        return;
    // With 3 elements and 2 additions the list grows to 5, and the new ones take positions 3 and
    // 4. Updates made above stay even if this fails.
    if (!list.Resize(existing + static_cast<uint32_t>(added.size())))
    {
        QM_LOG(Error, u"Creature properties: save list %u could not grow; %u changed properties not saved", listField,
               static_cast<uint32_t>(added.size()));
        return;
    }
    const GFF4Document& document = *data.GetBlock()->GetDocument();
    for (size_t k = 0; k < added.size(); ++k)
    {
        const CreatureProperty& property = *array[added[k]];
        // CreateStruct wants the definition's position in the document, not its type number; a
        // negative result means the type isn't declared there.
        const int32_t structIndex = document.FindStructIndex(property.GetGffStructType());
        GFF4Struct element = structIndex < 0 ? GFF4Struct()
                                             : list.GetElement(existing + static_cast<uint32_t>(k))
                                                   .CreateStruct(static_cast<uint32_t>(structIndex));
        if (element.IsEmpty())
        {
            QM_LOG(Error, u"Creature properties: property %u could not be saved in list %u",
                   static_cast<uint32_t>(added[k]), listField);
            continue;
        }
        // List position and array slot differ (element 3 may hold property 40), so loading depends
        // on this index.
        element.SetUInt16Field(CreatureProperty::IndexField, added[k]);
        property.SaveToGff(element);
    }
}

void CreaturePropertySet::SaveToGff(const GFF4Struct& data, bool includeShared) const
{
    if (data.IsEmpty())
        return;
    SavePropertyList(data, OwnListField, m_own);
    if (data.HasField(SecondListField))
        SavePropertyList(data, SecondListField, m_second);
    if (includeShared && data.HasField(SharedListField))
        SavePropertyList(data, SharedListField, GetSharedProperties());
}

// Fill the second array before calling this, or its saved elements are skipped as out of range.
// Properties without an element keep their values.
void CreaturePropertySet::LoadFromGff(const GFF4Struct& data, bool includeShared)
{
    if (data.IsEmpty())
        return;
    LoadPropertyList(data, OwnListField, m_own);
    if (data.HasField(SecondListField))
        LoadPropertyList(data, SecondListField, m_second);
    // These objects belong to all live sets, so loading them changes what every creature reads.
    if (includeShared && data.HasField(SharedListField))
        LoadPropertyList(data, SharedListField, GetSharedProperties());
}
