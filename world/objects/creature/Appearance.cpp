/*
 * Holds a creature's looks and turns them into model names and tint colours by way of the rules
 * tables. Values come in from a template, a save struct, another appearance or equipped items, and
 * are kept per item slot and per body part as base items and variations. The name builders look
 * these up when asked, so a changed slot shows in the next call without a rebuild step. A head
 * morph, loaded on first use, takes precedence over the tables for body part names. Tint records
 * start with default colours and are overlaid with the contents of tint files.
 */
#include "world/objects/creature/Appearance.h"

#include "base/globals/AppearanceNames.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/Gff4Values.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/IModelBuilder.h"
#include "world/objects/creature/AppearanceCache.h"
#include "world/objects/creature/AppearanceServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Save fields of "APC1", "APL1" and "APP1".
constexpr uint32_t AppearanceTypeField = 16321;
constexpr uint32_t GenderField = 16322;
constexpr uint32_t OpacityField = 16324;
constexpr uint32_t SavedFlagField = 16325;
constexpr uint32_t AppearanceHeraldryField = 16326;
constexpr uint32_t SecondaryTypeField = 16327;
constexpr uint32_t HeadMorphNameField = 16328;

constexpr int32_t RaceTable = 5;
constexpr int32_t BaseItemTable = 6;
constexpr int32_t SlotVariationTable = 80;
constexpr int32_t TattooTable = 81;
constexpr int32_t BodyTintTable = 82;
constexpr int32_t GenderTable = 92;
// The columns from here on are given by their 32-bit key instead of a name passed through
// Crc32Wide.
constexpr uint32_t MaskFileColumn = 0xE7B466A0u;
constexpr uint32_t PartGenderColumn = 0x7B02EB1Au;
constexpr uint32_t HeadExtraColumn = 0xDC9C928Du;
constexpr uint32_t HelmetVariantColumn = 0xEA1105A5u;
constexpr uint32_t SlotValueColumn = 0x35DB27AAu;
// The variation tables of body parts 0 to 3 in a head model's row; parts 4 and 5 have none.
constexpr uint32_t BodyPartTableColumns[4] = {0x72A9CF04u, 0x08A324C1u, 0x513675A5u, 0x74296F4Fu};
// Base items that cover more of the body: a robe hides gloves and boots, a long coat the boots.
constexpr int32_t RobeBaseItem = 38;
constexpr int32_t CoatBaseItem = 22;

// Tint file fields of c0 to c9.
constexpr uint32_t TintFields[TintRecord::ColourCount] = {14008, 14009, 14006, 14000, 14001,
                                                          14002, 14007, 14003, 14004, 14005};
// Data must be longer than this to be parsed: 28 bytes are refused, 29 go on to the signature
// test.
constexpr size_t TintHeaderSize = 28;

// A morph name equal to this text is not written to a save.
constexpr char16_t HeadMorphPlaceholder[] = u"Head_Morph";

const ItemRules& Rules()
{
    return ItemRules::Get();
}

YDBase::YDString StringCell(int32_t table, int32_t row, uint32_t column)
{
    return Rules().StringOr(table, row, column);
}

// Hashes the column name on each call and then reads as the overload above does.
YDBase::YDString StringCell(int32_t table, int32_t row, const char16_t* column)
{
    return Rules().StringOr(table, row, Crc32Wide(column));
}

// Folds A to Z to lower case so that model types compare whatever their case: "Part" gives 'p'. An
// empty cell gives 0, which matches none of the model kinds.
char16_t FirstLetter(const YDBase::YDString& text)
{
    if (text.IsEmpty())
        return 0;
    const char16_t c = text[0];
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The stored form of a head morph name: the text before the first "." unless it starts with one.
YDBase::YDString HeadMorphStem(const YDBase::YDString& name)
{
    // "face.mor" becomes "face"; ".mor" has its dot at position 0 and stays whole.
    const int dot = name.Find(u'.');
    return dot > 0 ? name.Left(static_cast<size_t>(dot)) : name;
}

// A morph's part names end in a level suffix that the model names do not carry.
void CopyAll(const TintRecord& from, TintRecord& to)
{
    // The target keeps its own name; the colours alone are replaced.
    to.colours = from.colours;
}

// Takes the skin's share of a tint file: the w of colours 0 and 1 and the whole of colours 2 and
// 6. CopyTattoo takes exactly the rest, so skin and tattoo can be laid over one record in either
// order without touching each other.
void CopySkin(const TintRecord& from, TintRecord& to)
{
    to.colours[0].w = from.colours[0].w;
    to.colours[1].w = from.colours[1].w;
    to.colours[2] = from.colours[2];
    to.colours[6] = from.colours[6];
}

// The counterpart of CopySkin: x, y and z of colours 0 and 1, and the whole of 3, 4, 5, 7, 8 and
// 9. The w of the first two must stay, because it belongs to the skin.
void CopyTattoo(const TintRecord& from, TintRecord& to)
{
    for (size_t i : {size_t{0}, size_t{1}})
    {
        to.colours[i].x = from.colours[i].x;
        to.colours[i].y = from.colours[i].y;
        to.colours[i].z = from.colours[i].z;
    }
    for (size_t i : {size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{8}, size_t{9}})
        to.colours[i] = from.colours[i];
}
}

CAppearance::CAppearance()
{
    // The diagonal of a box two radii wide and one height tall. Radius 1.5 and height 4 give the
    // root of 9 + 16, which is 5. It is stored, so whatever changes radius or height has to renew
    // it.
    m_diagonal = std::sqrt(4.0f * m_radius * m_radius + m_height * m_height);
}

CAppearance::~CAppearance()
{
    m_headMorph.reset();
    m_loaded = false;
}

// Member by member, so a copy made this way also takes the fades and the effect scale as they are,
// which CopyFrom handles differently.
CAppearance::CAppearance(const CAppearance& other) = default;
CAppearance& CAppearance::operator=(const CAppearance& other) = default;

// --- type, gender and size ---

void CAppearance::SetAppearanceType(int32_t type)
{
    m_appearanceType = type;
    float radius = DefaultRadius;
    float height = DefaultHeight;
    Rules().GetFloat(AppearanceTable, type, Crc32Wide(u"perspace"), radius);
    // Gender 2 reads its own height column; 1 and 3 share the other. SetGender does not read the
    // size again, so a new gender reaches the height with the next call of this method.
    Rules().GetFloat(AppearanceTable, type, Crc32Wide(m_gender == 2 ? u"height_f" : u"height"), height);
    SetRadius(radius);
    SetHeight(height);
    // The record keeps what the creature set by hand beyond the cached row.
    const AppearanceTypeRecord& cached = AppearanceCache::Instance().GetRecord(type);
    const float effectScale = m_typeRecord.effectScale;
    m_typeRecord = cached;
    m_typeRecord.effectScale = effectScale;
}

void CAppearance::SetRadius(float radius)
{
    m_radius = radius;
    m_diagonal = std::sqrt(4.0f * m_radius * m_radius + m_height * m_height);
}

void CAppearance::SetHeight(float height)
{
    m_height = height;
    m_diagonal = std::sqrt(4.0f * m_radius * m_radius + m_height * m_height);
}

void CAppearance::SetGender(int32_t gender)
{
    // Gender stays within 1 to 3, whatever the data holds: 0, 4 and negative numbers become 1.
    m_gender = static_cast<uint8_t>(gender >= 1 && gender <= 3 ? gender : 1);
}

int32_t CAppearance::GetModelTypeCode(bool secondary) const
{
    const int32_t type = secondary ? m_secondaryType : m_appearanceType;
    // Type 0 is answered without asking the table.
    if (type == 0)
        return SimpleModel;
    switch (FirstLetter(StringCell(AppearanceTable, type, u"modeltype")))
    {
    case u'h': return HeadModel;
    case u'p': return PartModel;
    case u's': return SimpleModel;
    case u'w': return WholeModel;
    default: return NoModel;
    }
}

int32_t CAppearance::GetModelTypeMask() const
{
    return AppearanceCache::Instance().GetRecord(m_appearanceType).modelTypeMask;
}

// --- opacity ---

void CAppearance::SetOpacity(float opacity)
{
    // NaN reads as fully faded rather than poisoning every fade.
    const float clamped = opacity >= 0.0f ? std::min(opacity, 1.0f) : 0.0f;
    // The opacity is written into each slot and body part instead of being kept once: 1.7 stores 1
    // in all of them, -0.2 stores 0.
    for (AppearancePart& part : m_parts)
        part.fade = clamped;
    for (AppearanceBodyPart& part : m_bodyParts)
        part.fade = clamped;
}

float CAppearance::GetOpacity() const
{
    // Part 0 speaks for all, since SetOpacity writes the same fade everywhere. While the service
    // says that opacity is not shown the answer is 0, whatever the parts hold.
    return AppearanceServices::Get().IsOpacityShown() ? m_parts[0].fade : 0.0f;
}

// --- item slots ---

AppearancePart* CAppearance::GetPart(int32_t index)
{
    // The one range check for item slots. The accessors below rely on the null for an index
    // outside the range and then give their fallback value or do nothing.
    return index >= 0 && index < PartCount ? &m_parts[static_cast<size_t>(index)] : nullptr;
}

const AppearancePart* CAppearance::GetPart(int32_t index) const
{
    return index >= 0 && index < PartCount ? &m_parts[static_cast<size_t>(index)] : nullptr;
}

void CAppearance::ForgetPartItem(int32_t index)
{
    if (AppearancePart* part = GetPart(index))
    {
        // The fade belongs to the creature, not to the item: one that is half faded keeps 0.5 in
        // this slot when the rest goes back to defaults.
        const float fade = part->fade;
        *part = AppearancePart();
        part->fade = fade;
    }
}

void CAppearance::SetItemSlot(int32_t equipmentSlot, const CCItem& item)
{
    AppearancePart* part = GetPart(ItemSlotFromEquipmentSlot(equipmentSlot));
    if (!part)
        return;
    part->hasItem = true;
    part->baseItem = item.GetBaseItem();
    part->variation = item.GetModelVariation();
    part->heraldry = item.GetHeraldry();
    part->material = item.GetMaterial();
    part->tintIndex = item.GetTint();
    // A mask of 0 means that the item does not colour the body, and the tint in force stays.
    if (item.GetBodyTintMask() != 0)
    {
        m_bodyTint = item.GetBodyTint();
        m_bodyTintMask = item.GetBodyTintMask();
    }
}

void CAppearance::ClearItemSlot(int32_t equipmentSlot, const CCItem* item)
{
    ForgetPartItem(ItemSlotFromEquipmentSlot(equipmentSlot));
    // The item taken off tells whether it had coloured the body, so pass it whenever it is known;
    // with null the slot is emptied but the body tint stays. The values put back are the ones that
    // LoadFromTemplate set aside.
    if (item && item->GetBodyTintMask() != 0)
    {
        m_bodyTint = m_defaultBodyTint;
        m_bodyTintMask = m_defaultBodyTintMask;
    }
}

int32_t CAppearance::GetItemSlotBase(int32_t slot) const
{
    const AppearancePart* part = GetPart(slot);
    return part ? part->baseItem : AppearancePart::NoBaseItem;
}

int32_t CAppearance::GetItemSlotVariation(int32_t slot) const
{
    const AppearancePart* part = GetPart(slot);
    return part ? part->variation : AppearancePart::NoVariation;
}

uint8_t CAppearance::GetItemSlotHeraldry(int32_t slot) const
{
    const AppearancePart* part = GetPart(slot);
    // 255 is also what LoadFromGff gives the slots that a saved list does not reach.
    return part ? part->heraldry : 255;
}

int32_t CAppearance::GetItemSlotMaterial(int32_t slot) const
{
    const AppearancePart* part = GetPart(slot);
    return part ? part->material : 255;
}

int32_t CAppearance::GetItemSlotTintOverride(int32_t slot) const
{
    const AppearancePart* part = GetPart(slot);
    return part ? part->tintIndex : 0;
}

float CAppearance::GetItemSlotFade(int32_t slot) const
{
    const AppearancePart* part = GetPart(slot);
    return part ? part->fade : 0.0f;
}

void CAppearance::SetItemSlotHeraldry(int32_t slot, uint8_t heraldry)
{
    if (AppearancePart* part = GetPart(slot))
        part->heraldry = heraldry;
}

// --- body parts ---

int32_t CAppearance::GetBodyPartId(int32_t part) const
{
    // The stored ids are 16 bits wide; a part outside the range answers with the largest of them,
    // 65535.
    return part >= 0 && part < BodyPartCount ? m_bodyParts[static_cast<size_t>(part)].id : 0xFFFF;
}

int32_t CAppearance::GetBodyPartVariation(int32_t part) const
{
    return part >= 0 && part < BodyPartCount ? m_bodyParts[static_cast<size_t>(part)].variation : 255;
}

float CAppearance::GetBodyPartFade(int32_t part) const
{
    return part >= 0 && part < BodyPartCount ? m_bodyParts[static_cast<size_t>(part)].fade : 0.0f;
}

void CAppearance::SetBodyPart(int32_t part, uint16_t id, uint8_t variation)
{
    // A part outside the range is ignored without a message. The fade of a valid part is left as
    // it is.
    if (part < 0 || part >= BodyPartCount)
        return;
    m_bodyParts[static_cast<size_t>(part)].id = id;
    m_bodyParts[static_cast<size_t>(part)].variation = variation;
}

// --- head morph ---

void CAppearance::SetHeadMorphName(const YDBase::YDString& name)
{
    // The loaded morph belongs to the old name. Without this reset GetHeadMorph would go on
    // returning it, because it loads only while nothing is held.
    m_headMorph.reset();
    m_headMorphName = HeadMorphStem(name);
}

IHeadMorph* CAppearance::GetHeadMorph(bool asynchronous)
{
    // Loads on first use and keeps the result. While the builder is absent or gives nothing, the
    // pointer stays null and the next call tries again, so callers must expect null even when a
    // name is set.
    if (!m_headMorph && !m_headMorphName.IsEmpty())
    {
        if (IModelBuilder* builder = IModelBuilder::Get())
            m_headMorph = builder->LoadHeadMorph(m_headMorphName, asynchronous);
    }
    return m_headMorph.get();
}

// --- copying and comparing ---

void CAppearance::CopyFrom(const CAppearance& other)
{
    // This has to come first: it fills the size and the type record from the tables, and the
    // assignments further down then put the other's own size in place of the table's.
    SetAppearanceType(other.m_appearanceType);
    m_secondaryType = other.m_secondaryType;
    m_gender = other.m_gender;
    m_race = other.m_race;
    SetOpacity(other.GetOpacity());
    m_bodyTintMask = other.m_bodyTintMask;
    m_bodyTint = other.m_bodyTint;
    m_skinTint = other.m_skinTint;
    m_tattooTint = other.m_tattooTint;
    m_hairColour = other.m_hairColour;
    m_eyesColour = other.m_eyesColour;
    m_tattoo = other.m_tattoo;
    m_headMorphName = other.m_headMorphName;
    m_savedFlag = other.m_savedFlag;
    // The size as the other holds it, whatever the table says now.
    m_height = other.m_height;
    m_radius = other.m_radius;
    m_diagonal = other.m_diagonal;
    m_extraWord = other.m_extraWord;
    m_tintColours = other.m_tintColours;
    m_helmetVariant = other.m_helmetVariant;
    // Whole slots are copied except for the fade, which SetOpacity above has already set; taking
    // the other's would undo that.
    for (size_t i = 0; i < m_parts.size(); ++i)
    {
        const float fade = m_parts[i].fade;
        m_parts[i] = other.m_parts[i];
        m_parts[i].fade = fade;
    }
    for (size_t i = 0; i < m_bodyParts.size(); ++i)
        m_bodyParts[i].variation = other.m_bodyParts[i].variation;
    // Comes along with the name copied above. If the other has not loaded its morph yet this is
    // empty, and GetHeadMorph loads it here by that name.
    m_headMorph = other.m_headMorph;
    m_loaded = true;
}

// Compares types, gender, tints, hair and eye colours, item slots and body parts. Size, race,
// tattoo, heraldry and the head morph take no part in the answer.
bool CAppearance::Differs(const CAppearance& other) const
{
    if (m_appearanceType != other.m_appearanceType || m_secondaryType != other.m_secondaryType ||
        m_gender != other.m_gender || m_bodyTintMask != other.m_bodyTintMask || m_bodyTint != other.m_bodyTint ||
        m_skinTint != other.m_skinTint || m_tattooTint != other.m_tattooTint || m_hairColour != other.m_hairColour ||
        m_eyesColour != other.m_eyesColour)
        return true;
    for (size_t i = 0; i < m_parts.size(); ++i)
    {
        const AppearancePart& a = m_parts[i];
        const AppearancePart& b = other.m_parts[i];
        // Fades are compared exactly, so two appearances differ as soon as one of them is a step
        // further in a fade.
        if (a.variation != b.variation || a.baseItem != b.baseItem || a.fade != b.fade || a.material != b.material ||
            a.tintIndex != b.tintIndex)
            return true;
    }
    for (size_t i = 0; i < m_bodyParts.size(); ++i)
    {
        const AppearanceBodyPart& a = m_bodyParts[i];
        const AppearanceBodyPart& b = other.m_bodyParts[i];
        if (a.variation != b.variation || a.id != b.id || a.fade != b.fade)
            return true;
    }
    return false;
}

// --- template and saves ---

bool CAppearance::LoadFromTemplate(const CResGFF& gff, CResStruct top, const char* label)
{
    CResStruct data;
    // Older templates keep the labels in the top struct.
    const bool own = gff.GetStruct(&data, top, label ? label : "Appearance Data");
    if (!own)
        data = top;
    // Each read below overwrites this flag, so it speaks for the latest one only. The reads pass
    // the current value as the default, which lets a template without a label leave that member
    // alone.
    bool found = false;
    // Gender goes before the type, because SetAppearanceType chooses the height column by it.
    SetGender(gff.ReadFieldBYTE(data, "Gender", found, m_gender));
    int32_t type = gff.ReadFieldINT(data, "Appearance_Type", found, m_appearanceType);
    // Some tools write the type unsigned.
    if (!found)
        type = static_cast<int32_t>(
            gff.ReadFieldDWORD(data, "Appearance_Type", found, static_cast<uint32_t>(m_appearanceType)));
    SetAppearanceType(type);
    m_secondaryType = type;
    // True when either the signed or the unsigned read found the type. The base type therefore
    // never takes a value that was merely the default.
    if (found)
        m_baseType = type;
    // The template's tint is stored twice: as the one in force, which items may replace, and as
    // the one ClearItemSlot goes back to.
    m_bodyTintMask = m_defaultBodyTintMask = gff.ReadFieldINT(data, "BodyTintMask", found, m_bodyTintMask);
    m_bodyTint = m_defaultBodyTint = gff.ReadFieldINT(data, "BodyTint", found, m_bodyTint);
    m_skinTint = gff.ReadFieldINT(data, "SkinTint", found, m_skinTint);
    m_tattooTint = gff.ReadFieldINT(data, "TattooTint", found, m_tattooTint);
    m_eyesColour = gff.ReadFieldINT(data, "EyesColor", found, m_eyesColour);
    m_hairColour = gff.ReadFieldINT(data, "HairColor", found, m_hairColour);
    m_tattoo = gff.ReadFieldBYTE(data, "Tattoo", found, m_tattoo);
    const YDBase::YDString morph = gff.ReadFieldString(data, "HeadMorph", found, m_headMorphName);
    // Asked first because SetHeadMorphName also drops a loaded morph, which a template without the
    // label should not cause.
    if (found)
        SetHeadMorphName(morph);

    CResList parts;
    if (gff.GetList(&parts, data, "PartList"))
    {
        // At most BodyPartCount elements are read, however long the list is. The part comes from
        // the element's struct type and not from its position, so the order is free, and of two
        // elements for one part the later wins.
        const uint32_t count = std::min<uint32_t>(gff.GetListCount(parts), BodyPartCount);
        for (uint32_t i = 0; i < count; ++i)
        {
            CResStruct element;
            if (!gff.GetListElement(&element, parts, i))
                continue;
            // The struct type names the body part; data may name one that does not exist.
            const int32_t part = gff.GetStructType(element);
            if (part < 0 || part >= BodyPartCount)
            {
                QM_LOG(Error, u"Appearance: \"PartList\" element %u names body part %d, ignored", i, part);
                continue;
            }
            AppearanceBodyPart& body = m_bodyParts[static_cast<size_t>(part)];
            body.variation = gff.ReadFieldBYTE(element, "PartVariation", found, body.variation);
        }
    }
    m_loaded = true;
    return true;
}

int32_t CAppearance::DeclareGffStruct(GFF4Document& document, uint32_t structType)
{
    return document.AddStructDefinition(DefineGffStruct(structType));
}

GFF4StructDefinition CAppearance::DefineGffStruct(uint32_t structType)
{
    // One base layout with additions: opacity, flag and heraldry are in all of them, the types and
    // gender in the creature's and the player's, the morph name in the player's alone. SaveToGff
    // and LoadFromGff ask HasField instead of the struct type, so a field added here needs its own
    // branch in both.
    GFF4StructDefinition definition(structType);
    definition.AddField(OpacityField, GFF4::Float);
    definition.AddField(SavedFlagField, GFF4::UInt8);
    definition.AddField(AppearanceHeraldryField, GFF4::ListFlag | GFF4::UInt8);
    if (structType == CreatureStructType || structType == PlayerStructType)
    {
        definition.AddField(AppearanceTypeField, GFF4::UInt16);
        definition.AddField(SecondaryTypeField, GFF4::UInt16);
        definition.AddField(GenderField, GFF4::UInt8);
    }
    if (structType == PlayerStructType)
        definition.AddField(HeadMorphNameField, GFF4::String);
    return definition;
}

void CAppearance::SaveToGff(GFF4Struct& data) const
{
    if (data.IsEmpty())
        return;
    // The field has 16 bits, so a type has to lie within 0 to 65535 to survive a save.
    if (data.HasField(AppearanceTypeField))
        data.SetUInt16Field(AppearanceTypeField, static_cast<uint16_t>(m_appearanceType));
    if (data.HasField(SecondaryTypeField))
        data.SetUInt16Field(SecondaryTypeField, static_cast<uint16_t>(m_secondaryType));
    if (data.HasField(GenderField))
        data.SetByteField(GenderField, m_gender);
    if (data.HasField(OpacityField))
        data.SetFloatField(OpacityField, GetOpacity());
    if (data.HasField(SavedFlagField))
        data.SetByteField(SavedFlagField, m_savedFlag ? 1 : 0);
    const GFF4List heraldry = ScriptDataGff4::ValueList(data, AppearanceHeraldryField, GFF4::UInt8);
    // The list gets one value per item slot, with the slot as the index; nothing is written if it
    // cannot be given that size.
    if (ScriptDataGff4::ResizeValues(heraldry, ItemSlotCount))
    {
        for (uint32_t i = 0; i < ItemSlotCount; ++i)
            *ScriptDataGff4::ValueAt(heraldry, i) = m_parts[i].heraldry;
    }
    // The placeholder is no real morph, so the field is left unset for it.
    if (data.HasField(HeadMorphNameField) && m_headMorphName != YDBase::YDString(HeadMorphPlaceholder))
        data.SetStringField(HeadMorphNameField, m_headMorphName);
}

void CAppearance::LoadFromGff(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    if (data.HasField(AppearanceTypeField))
    {
        SetAppearanceType(data.GetUInt16Field(AppearanceTypeField, static_cast<uint16_t>(m_appearanceType)));
        // First choice for the secondary type is the race's appearance, and the main type stands
        // in when that is 0. The race is not among the fields read here, so it has to be set
        // before the load.
        int32_t secondary = 0;
        Rules().GetInt(RaceTable, m_race, Crc32Wide(u"appearance"), secondary);
        m_secondaryType = secondary != 0 ? secondary : m_appearanceType;
    }
    if (data.HasField(SecondaryTypeField))
    {
        const uint16_t secondary = data.GetUInt16Field(SecondaryTypeField, 0);
        // A saved 0 counts as no value. With main type 12 and a race appearance of 0, a saved 0
        // leaves 12, while a saved 7 gives 7.
        if (secondary != 0)
            m_secondaryType = secondary;
    }
    if (data.HasField(GenderField))
        SetGender(data.GetByteField(GenderField, m_gender));
    if (data.HasField(OpacityField))
        SetOpacity(data.GetFloatField(OpacityField, GetOpacity()));
    if (data.HasField(SavedFlagField))
        m_savedFlag = data.GetByteField(SavedFlagField, 0) != 0;
    const GFF4List heraldry = ScriptDataGff4::ValueList(data, AppearanceHeraldryField, GFF4::UInt8);
    if (!heraldry.IsEmpty())
    {
        // Cleared first so that a list shorter than the slots does not leave old heraldry in the
        // rest. An empty list never gets here and changes nothing.
        for (AppearancePart& part : m_parts)
            part.heraldry = 255;
        const uint32_t count = std::min<uint32_t>(ScriptDataGff4::ValueCount(heraldry), ItemSlotCount);
        for (uint32_t i = 0; i < count; ++i)
            m_parts[i].heraldry = *ScriptDataGff4::ValueAt(heraldry, i);
    }
    if (data.HasField(HeadMorphNameField))
    {
        const YDBase::YDString name = data.ReadStringField(HeadMorphNameField, YDBase::YDString());
        // An empty name keeps the current morph instead of clearing it.
        if (!name.IsEmpty())
            SetHeadMorphName(name);
    }
}

// --- names ---

YDBase::YDString CAppearance::GetItemSlotName(int32_t slot)
{
    return Globals::GetEquipmentPartName(slot);
}

YDBase::YDString CAppearance::WithoutLevelSuffix(const YDBase::YDString& name)
{
    // One suffix at most is removed, as the first match returns: "hed_1" becomes "hed", "hed_1_2"
    // becomes "hed_1", and "hed_4" stays.
    for (const char16_t* suffix : {u"_0", u"_1", u"_2", u"_3"})
    {
        if (name.Length() >= 2 && name.TailEqualsNoCase(suffix, 2))
            return name.Left(name.Length() - 2);
    }
    return name;
}

YDBase::YDString CAppearance::GetBodyPartName(int32_t part)
{
    YDBase::YDString name;
    Globals::GetHeadPartName(part, name);
    return name;
}

char16_t CAppearance::GetGenderLetter() const
{
    const YDBase::YDString gender = StringCell(GenderTable, m_gender, u"gender");
    // Falls back to 'm' so that the model prefix always has a gender letter.
    return gender.IsEmpty() ? u'm' : gender[0];
}

YDBase::YDString CAppearance::ModelNamePrefix() const
{
    // The race letter, then the type's gender letter or the gender's own, then "_".
    const YDBase::YDString race = StringCell(AppearanceTable, m_appearanceType, u"modelrace");
    const YDBase::YDString gender = StringCell(AppearanceTable, m_appearanceType, PartGenderColumn);
    YDBase::YDString prefix;
    // Only the first letter counts: race "human" and gender letter 'm' give "hm_". Without a race
    // the prefix is just "m_".
    if (!race.IsEmpty())
        prefix += race[0];
    prefix += gender.IsEmpty() ? GetGenderLetter() : gender[0];
    prefix += u"_";
    return prefix;
}

YDBase::YDString CAppearance::BuildPartModelName(int32_t table, int32_t row) const
{
    // Type "arm", subtype "mas" and variation "b" join to "arm_masb", and a prefix of "hm_" makes
    // it "hm_arm_masb". Without a subtype the underscore goes too: "hm_armb".
    YDBase::YDString name = StringCell(table, row, u"modeltype");
    const YDBase::YDString subtype = StringCell(table, row, u"modelsubtype");
    if (!subtype.IsEmpty())
    {
        name += u"_";
        name += subtype;
    }
    name += StringCell(table, row, u"modelvariation");
    // Leaves before the prefix is added; otherwise a missing row would yield a bare "hm_", and the
    // callers' tests for an empty name would let it through.
    if (name.IsEmpty())
        return name;
    return ModelNamePrefix() + name;
}

int32_t CAppearance::GetItemSlotTable(int32_t slot) const
{
    // An empty slot has no base item to name a table, so it uses the shared one, whose rows
    // GetPartModelName picks by slot number.
    if (GetItemSlotVariation(slot) == AppearancePart::NoVariation || GetItemSlotBase(slot) == AppearancePart::NoBaseItem)
        return SlotVariationTable;
    int32_t table = -1;
    // An item whose base item names no table gives -1, which callers must test before using it as
    // a table number.
    if (!Rules().GetInt(BaseItemTable, GetItemSlotBase(slot), BaseItemColumn::VariationTable, table))
        return -1;
    return table;
}

YDBase::YDString CAppearance::GetPartModelName(int32_t index, bool bodyPart, bool asynchronous)
{
    if (bodyPart)
    {
        // The morph's own name for the part wins over the tables. Without a morph, or with an
        // index beyond its names, the search goes on below.
        if (const IHeadMorph* morph = GetHeadMorph(asynchronous))
        {
            const auto& names = morph->GetPartNames();
            if (index >= 0 && static_cast<size_t>(index) < names.size())
                return WithoutLevelSuffix(names[static_cast<size_t>(index)]);
        }
    }
    const char16_t kind = FirstLetter(StringCell(AppearanceTable, m_appearanceType, u"modeltype"));
    // Body parts 0 to 3 have a column in the type's row that names their table, and the part's
    // variation is the row in it. Other parts get an empty name, so for them the morph is the only
    // source.
    const auto bodyPartName = [&]() -> YDBase::YDString {
        if (index < 0 || index >= 4)
            return {};
        int32_t table = 0;
        if (!Rules().GetInt(AppearanceTable, m_appearanceType, BodyPartTableColumns[index], table))
            return {};
        return BuildPartModelName(table, GetBodyPartVariation(index));
    };
    switch (kind)
    {
    // A head model has separate body parts but a single body, so everything except body parts
    // falls through to the one model name. The two kinds below use that name for any index, body
    // parts included.
    case u'h':
        if (bodyPart)
            return bodyPartName();
        [[fallthrough]];
    case u's':
    case u'w':
        return StringCell(AppearanceTable, m_appearanceType, u"modelname");
    case u'p':
    {
        if (index == NoPart)
            return {};
        if (bodyPart)
            return bodyPartName();
        const int32_t table = GetItemSlotTable(index);
        if (table < 0)
            return {};
        const int32_t variation = GetItemSlotVariation(index);
        // An empty slot still shows something: its own number is the row, so slot 2 without an
        // item reads row 2 of the shared table.
        return BuildPartModelName(table, variation == AppearancePart::NoVariation ? index : variation);
    }
    default:
        return {};
    }
}

void CAppearance::GetItemSlotModelNames(std::vector<YDBase::YDString>& names, std::vector<TintRecord>& tints)
{
    const int32_t chest = GetItemSlotBase(0);
    // The chest item decides how many slots are visible: a robe leaves slot 0, a coat slots 0 and
    // 1, anything else all three.
    const int32_t count = chest == RobeBaseItem ? 1 : chest == CoatBaseItem ? 2 : 3;
    // The record carries the slot's part name, and the item's material and tint override are laid
    // over its default colours.
    const auto slotTint = [&](int32_t slot) {
        TintRecord tint = MakeTintSet(GetItemSlotName(slot));
        ApplyItemSlotTints(slot, tint);
        return tint;
    };
    for (int32_t slot = 0; slot < count; ++slot)
    {
        const YDBase::YDString name = GetPartModelName(slot, false, true);
        // Skips name and tint together, which keeps the two lists in step for slots 0 to 2.
        if (name.IsEmpty())
            continue;
        names.push_back(name);
        tints.push_back(slotTint(slot));
    }
    // These slots add a tint without a name. With lists that start empty, `tints` may end up
    // longer than `names`; the surplus at its end belongs to slots 4 and 5.
    for (int32_t slot : {4, 5})
    {
        if (!GetPartModelName(slot, false, true).IsEmpty())
            tints.push_back(slotTint(slot));
    }
}

void CAppearance::GetHeadModelNames(std::vector<YDBase::YDString>& names, bool asynchronous, bool fixedPositions)
{
    // In this mode the index is the body part, and a part without a model leaves an empty string.
    // Otherwise the list is packed and its order alone tells the pieces apart.
    if (fixedPositions)
        names.assign(BodyPartCount, YDBase::YDString());
    // Empty names are dropped here, so the calls below need no test of their own. `first` matters
    // only to the packed list.
    const auto put = [&](int32_t position, const YDBase::YDString& name, bool first = false) {
        if (name.IsEmpty())
            return;
        if (fixedPositions)
            names[static_cast<size_t>(position)] = name;
        else if (first)
            names.insert(names.begin(), name);
        else
            names.push_back(name);
    };

    const YDBase::YDString extra = StringCell(AppearanceTable, m_appearanceType, HeadExtraColumn);
    if (!extra.IsEmpty())
    {
        put(4, ModelNamePrefix() + extra);
    }

    bool helmetAdded = false;
    // Worked out anew on each call, so taking the helmet off clears it the next time the names are
    // gathered.
    m_helmetVariant = false;
    const bool partModel = FirstLetter(StringCell(AppearanceTable, m_appearanceType, u"modeltype")) == u'p';
    if (partModel && GetItemSlotBase(HelmetSlot) != AppearancePart::NoBaseItem &&
        GetItemSlotVariation(HelmetSlot) != AppearancePart::NoVariation)
    {
        const YDBase::YDString helmet = GetPartModelName(HelmetSlot, false, asynchronous);
        if (!helmet.IsEmpty())
        {
            // Appended directly instead of through `put`, so with fixed positions the helmet
            // stands behind them and position 2 stays empty.
            names.push_back(helmet);
            helmetAdded = true;
        }
        int32_t variant = 0;
        const int32_t table = GetItemSlotTable(HelmetSlot);
        if (table >= 0 && Rules().GetInt(table, GetItemSlotVariation(HelmetSlot), HelmetVariantColumn, variant))
            m_helmetVariant = variant != 0;
    }

    if (m_helmetVariant)
    {
        // The helmet's own head variant: "2" before the name's last character. An empty name has
        // no last character and stays empty.
        YDBase::YDString head = GetPartModelName(1, true, asynchronous);
        if (!head.IsEmpty())
            head.Insert(head.Length() - 1, u"2");
        // A head "hed01" is by now "hed021". The return leaves out parts 0, 2, 3 and 5; the helmet
        // and the extra piece added above remain.
        put(1, head);
        return;
    }
    put(1, GetPartModelName(1, true, asynchronous));
    // Placed in front of the packed list. With every piece present and no helmet, a list that
    // started empty reads: part 0, the extra piece, then parts 1, 3, 2 and 5.
    put(0, GetPartModelName(0, true, asynchronous), true);
    put(3, GetPartModelName(3, true, asynchronous));
    // Part 2 gives way to a helmet that has a model; one without a model name leaves it in place.
    if (!helmetAdded)
        put(2, GetPartModelName(2, true, asynchronous));
    put(5, GetPartModelName(5, true, asynchronous));
}

YDBase::YDString CAppearance::GetTattooName() const
{
    // Tattoo 0 means none and is answered without reading row 0.
    return m_tattoo == 0 ? YDBase::YDString() : StringCell(TattooTable, m_tattoo, MaskFileColumn);
}

YDBase::YDString CAppearance::GetBodyTintName() const
{
    return m_bodyTintMask == 0 ? YDBase::YDString() : StringCell(BodyTintTable, m_bodyTintMask, MaskFileColumn);
}

YDBase::YDString CAppearance::GetTintFile(int32_t value, int32_t table)
{
    return StringCell(table, value, u"tintfile");
}

int32_t CAppearance::GetItemSlotValue(int32_t slot) const
{
    const int32_t table = GetItemSlotTable(slot);
    int32_t value = -1;
    // Only a positive value counts: a missing table, a missing cell, 0 and negative numbers all
    // become -1.
    if (table < 0 || !Rules().GetInt(table, GetItemSlotVariation(slot), SlotValueColumn, value) || value <= 0)
        return -1;
    return value;
}

// --- tints ---

TintRecord CAppearance::MakeTintSet(const YDBase::YDString& name)
{
    TintRecord tint;
    tint.name = name;
    return tint;
}

bool CAppearance::ReadTintFile(const uint8_t* data, size_t size, TintRecord& out)
{
    // The length test has to stand before the comparison, which reads 8 bytes of the data.
    if (!data || size <= TintHeaderSize || std::memcmp(data, "GFF V4.0", 8) != 0)
        return false;
    GFF4Document document;
    if (!document.Load(data, size))
        return false;
    const GFF4Struct root = document.GetRootStruct();
    if (root.IsEmpty())
        return false;
    // Supplies the default for each colour the file does not hold. `out` is written only from here
    // on, so a refused file leaves it unchanged, and its name is never touched.
    const TintRecord initial;
    for (size_t i = 0; i < TintRecord::ColourCount; ++i)
        out.colours[i] = root.GetVector4Field(TintFields[i], initial.colours[i]);
    return true;
}

bool CAppearance::LoadTintFile(const YDBase::YDString& name, TintRecord& out)
{
    if (name.IsEmpty())
        return false;
    std::vector<uint8_t> bytes;
    const YDBase::YDString file = name + u".tnt";
    // A file that cannot be read fails quietly, while one that is read but does not parse is
    // logged below.
    if (!AppearanceServices::Get().ReadResource(file, bytes))
        return false;
    if (!ReadTintFile(bytes.data(), bytes.size(), out))
    {
        QM_LOG(Error, u"Appearance: \"%ls\" is no tint file", file.c_str());
        return false;
    }
    return true;
}

// The rules table whose rows name the tint files of a kind; GetTintFile takes the result as its
// table.
int32_t CAppearance::GetTintTable(TintKind kind)
{
    switch (kind)
    {
    case TintKind::Eyes: return 83;
    case TintKind::Hair: return 84;
    case TintKind::Skin: return 85;
    case TintKind::Tattoo: return 86;
    case TintKind::TintOverride: return 87;
    case TintKind::Body: return 88;
    case TintKind::Material: return 89;
    }
    return -1;
}

bool CAppearance::ApplyTint(TintKind kind, int32_t value, TintRecord& target)
{
    // These values mean that no tint is wanted, which is a success with the target unchanged: skin
    // 0 or below, material 0 and override 0. The other kinds look up their row even for 0.
    if ((kind == TintKind::Skin && value < 1) ||
        ((kind == TintKind::Material || kind == TintKind::TintOverride) && value == 0))
        return true;
    // Loaded into a record of its own, so a failed load leaves the target as it was and the copy
    // below can pick just the share of this kind.
    TintRecord file;
    if (!LoadTintFile(GetTintFile(value, GetTintTable(kind)), file))
        return false;
    switch (kind)
    {
    case TintKind::Skin: CopySkin(file, target); break;
    case TintKind::Tattoo: CopyTattoo(file, target); break;
    default: CopyAll(file, target); break;
    }
    return true;
}

void CAppearance::ApplySkinToTintSets(std::vector<TintRecord>& sets, const TintRecord& skin)
{
    // Run this after material and override tints: those replace all the colours and would wipe out
    // the skin's share.
    for (TintRecord& set : sets)
        CopySkin(skin, set);
}

bool CAppearance::ApplyItemSlotTints(int32_t slot, TintRecord& target) const
{
    // The order decides the result: both replace all colours, so the override wins over the
    // material when both are set. Each is tried even if the other fails, and false means that at
    // least one tint file did not load.
    const bool material = ApplyTint(TintKind::Material, GetItemSlotMaterial(slot), target);
    const bool tint = ApplyTint(TintKind::TintOverride, GetItemSlotTintOverride(slot), target);
    return material && tint;
}
