// The area of effect's data: its row of rules table 96, the labelled instance data of an area
// (GFF V3.2) and the save struct "AOE1" (GFF V4.0).
#include "world/items/CCAreaOfEffectObject.h"

#include "base/hash/Crc32.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/ItemRules.h"

namespace
{
// Stored low byte first, the value reads as its own text: 0x41 is A, 0x4F is O, 0x45 is E and 0x31
// is 1.
constexpr uint32_t AreaOfEffectStructType = 0x31454F41u; // "AOE1"
}

// Takes the tag from the label column of the row in m_areaEffectId, so that field must be set
// before the call. A row without a label returns false and leaves tag and display name as they
// were.
bool CCAreaOfEffectObject::ApplyRowLabel()
{
    const ItemRules& rules = ItemRules::Get();
    YDBase::YDString label;
    if (!rules.GetString(AreaEffectTable, m_areaEffectId, Crc32Wide(u"label"), label))
        return false;
    // The order matters: the tag is set first, then entered in the module, then read back for the
    // display name. An object with id 12 and the tag fire gets the name (12)fire.
    SetTag(label.ToIdentifier());
    EnterTagInModule();
    m_displayName = YDBase::YDString::Formatted(u"(%u)%ls", static_cast<unsigned>(GetId()), GetTag().c_str());
    return true;
}

// Switches to another table row and takes its shape and sizes. A row with no shape text, or one
// other than C or R, keeps the shape and sizes held before.
void CCAreaOfEffectObject::SetAreaEffectId(int32_t row)
{
    // Cleared first because ApplyRowLabel sets the name only when the row has a label; otherwise
    // the previous row's name would stay.
    m_displayName = YDBase::YDString();
    m_areaEffectId = row;
    const ItemRules& rules = ItemRules::Get();
    YDBase::YDString shape;
    if (rules.GetString(AreaEffectTable, row, Crc32Wide(u"shape"), shape))
    {
        float radius = 0.0f;
        float width = 0.0f;
        float length = 0.0f;
        rules.GetFloat(AreaEffectTable, row, Crc32Wide(u"radius"), radius);
        rules.GetFloat(AreaEffectTable, row, Crc32Wide(u"width"), width);
        rules.GetFloat(AreaEffectTable, row, Crc32Wide(u"length"), length);
        if (shape == YDBase::YDString(u"C"))
            SetShape(CircleShape, radius, 0.0f);
        else if (shape == YDBase::YDString(u"R"))
            SetShape(RectangleShape, width, length);
    }
    ApplyRowLabel();
}

int32_t CCAreaOfEffectObject::DeclareGffStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(AreaOfEffectStructType);
    DeclareSaveFields(definition, document);
    return document.AddStructDefinition(definition);
}

// The types declared here pair with the setters in SaveToGff and the getters in LoadFromGff, so a
// new field needs a line in all three.
void CCAreaOfEffectObject::DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    DeclareBaseFields(definition);
    DeclareTemplateField(definition);
    DeclareOrientationField(definition);
    DeclareActiveField(definition);
    DeclareEventScriptField(definition);
    DeclareVarTableField(definition, document);
    DeclareEffectsField(definition, document);
    definition.AddField(AreaEffectIdField, GFF4::Int32);
    definition.AddField(ShapeField, GFF4::UInt8);
    definition.AddField(RadiusField, GFF4::Float);
    definition.AddField(WidthField, GFF4::Float);
    definition.AddField(LengthField, GFF4::Float);
    definition.AddField(CreatorField, GFF4::Int32);
    definition.AddField(DurationField, GFF4::UInt32);
    definition.AddField(DurationTypeField, GFF4::UInt8);
    definition.AddField(AttachPendingField, GFF4::UInt8);
    definition.AddField(AbilityField, GFF4::Int32);
    definition.AddField(SecondValueField, GFF4::Int32);
    definition.AddField(PathGridStampField, GFF4::UInt8);
}

void CCAreaOfEffectObject::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCObject::SaveToGff(data);
    data.SetInt32Field(AreaEffectIdField, m_areaEffectId);
    data.SetByteField(ShapeField, m_shape);
    data.SetFloatField(RadiusField, m_radius);
    data.SetFloatField(WidthField, m_width);
    data.SetFloatField(LengthField, m_length);
    // The id passes through a signed field and is cast back on loading.
    data.SetInt32Field(CreatorField, static_cast<int32_t>(m_creator));
    data.SetUInt32Field(DurationField, m_duration);
    data.SetByteField(DurationTypeField, m_durationType);
    data.SetByteField(AttachPendingField, m_attachPending ? 1 : 0);
    data.SetInt32Field(AbilityField, m_ability);
    data.SetInt32Field(SecondValueField, m_secondValue);
    // Written only where the struct declares the field; LoadFromGff makes the same test and
    // otherwise keeps the current flag.
    if (data.HasField(PathGridStampField))
        data.SetByteField(PathGridStampField, m_pathGridStamp ? 1 : 0);
}

int32_t CCAreaOfEffectObject::LoadFromSaveGff(const GFF4Struct& data)
{
    return LoadFromGff(nullptr, nullptr, &data) ? 1 : 0;
}

// Reads the labelled data first and lays the saved data over it. Each saved field read here has
// the current value as its default, so a field the save lacks keeps what was there. Returns false
// when neither source is usable.
bool CCAreaOfEffectObject::LoadFromGff(const CResGFF* gff, const CResStruct* labelled, const GFF4Struct* saved)
{
    const bool hasLabelled = gff && labelled && gff->IsLoaded();
    const bool hasSaved = saved && !saved->IsEmpty();
    if (!hasLabelled && !hasSaved)
        return false;
    if (hasLabelled)
    {
        const CResStruct data = *labelled;
        CCObject::LoadFromGffStruct(*gff, data, 2);
        // The readers fill this in, but it is not consulted: an absent label simply yields the
        // default passed as the last argument.
        bool found = false;
        // Must come before the stored shape is applied, since it sets the shape from the table
        // row. A stored circle or rectangle then replaces it; another value leaves the row's shape
        // standing.
        SetAreaEffectId(gff->ReadFieldINT(data, "AreaEffectId", found, 0));
        const uint8_t shape = gff->ReadFieldBYTE(data, "Shape", found, 0);
        const float radius = gff->ReadFieldFLOAT(data, "Radius", found, 0.0f);
        const float width = gff->ReadFieldFLOAT(data, "Width", found, 0.0f);
        const float length = gff->ReadFieldFLOAT(data, "Length", found, 0.0f);
        if (shape == CircleShape)
            SetShape(CircleShape, radius, 0.0f);
        else if (shape == RectangleShape)
            SetShape(RectangleShape, width, length);
        // The label is spelled so in the area data.
        m_spellLevel = gff->ReadFieldINT(data, "SpellLeve", found, 0);
        m_linkedObject = gff->ReadFieldDWORD(data, "LinkedToObject", found, 0);
        m_creator = gff->ReadFieldDWORD(data, "CreatorId", found, 0);
        m_lastEntered = gff->ReadFieldDWORD(data, "LastEntered", found, 0);
        m_lastLeft = gff->ReadFieldDWORD(data, "LastLeft", found, 0);
        m_duration = gff->ReadFieldDWORD(data, "Duration", found, 0);
        m_durationType = gff->ReadFieldBYTE(data, "DurationType", found, 0);
    }
    if (hasSaved)
    {
        const GFF4Struct& data = *saved;
        // The CCObject qualifier is needed: this class's own LoadFromSaveGff calls back into
        // LoadFromGff and would recurse without end. A failed base load ends the work only when no
        // labelled data was read before it.
        if (CCObject::LoadFromSaveGff(data) == 0 && !hasLabelled)
            return false;
        // Assigned directly, not through SetAreaEffectId, which would bring in the table's shape
        // and sizes.
        m_areaEffectId = data.GetInt32Field(AreaEffectIdField, m_areaEffectId);
        m_shape = data.GetByteField(ShapeField, m_shape);
        m_radius = data.GetFloatField(RadiusField, m_radius);
        m_width = data.GetFloatField(WidthField, m_width);
        m_length = data.GetFloatField(LengthField, m_length);
        m_creator = static_cast<ObjectId>(data.GetInt32Field(CreatorField, static_cast<int32_t>(m_creator)));
        m_duration = data.GetUInt32Field(DurationField, m_duration);
        m_durationType = data.GetByteField(DurationTypeField, m_durationType);
        m_attachPending = data.GetByteField(AttachPendingField, m_attachPending ? 1 : 0) != 0;
        m_ability = data.GetInt32Field(AbilityField, m_ability);
        m_secondValue = data.GetInt32Field(SecondValueField, m_secondValue);
        if (data.HasField(PathGridStampField))
            m_pathGridStamp = data.GetByteField(PathGridStampField, m_pathGridStamp ? 1 : 0) != 0;
        // The raw fields alone leave the corners stale, so the shape is set again. For a rectangle
        // this also replaces the loaded radius with half the diagonal: width 3 and length 4 give
        // the root of 2.25 + 4, which is 2.5. Outside an area the corners stay at zero until
        // AddToArea places them.
        if (m_shape == RectangleShape)
            SetShape(RectangleShape, m_width, m_length);
        else if (m_shape == CircleShape)
            SetShape(CircleShape, m_radius, 0.0f);
        // A restored area of effect was created long ago.
        m_creationEventPending = false;
    }
    // With labelled data SetAreaEffectId has already applied the label. The result is ignored, so
    // a row without a label does not fail the load.
    if (!hasLabelled)
        ApplyRowLabel();
    return true;
}
