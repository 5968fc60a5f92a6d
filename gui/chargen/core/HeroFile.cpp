/*
 * Turns a head description and a hero's choices into the bytes of a GFF4 hero file, and reads such
 * bytes back into choices or into the head's struct. One set of struct rules serves both
 * directions: writing registers them as struct definitions, reading checks a file's own
 * definitions against them. Both readers open the bytes through OpenHeroFile, so no field is read
 * until header, root and nested structs have passed. The views point into the caller's bytes. The
 * CharData part keeps the choices as smart attributes, and LoadHeroFileData joins the two by
 * reading a resource and adding its choices to a CharData.
 */
#include "gui/chargen/core/HeroFile.h"

#include "base/binary/LittleEndian.h"
#include "base/log/Log.h"
#include "gui/chargen/core/HeadMorph.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"

#include <algorithm>

namespace GUI
{
namespace
{
// --- the hero file's structs, as the writer defines them and the reader expects them ---

struct HeroFileStructRule;

// A field: a plain value (its type id, with the list flag for a list of them), an embedded struct
// or a list of structs (`element`).
struct HeroFileFieldRule
{
    // The key by which writer, checker and readers find the field; its position in the struct does
    // not matter to them.
    uint32_t label;
    // For an embedded struct or a list of structs this holds the flags alone. The struct index is
    // not known until the element rule is registered, so DefineHeroFileStructs adds it then.
    uint32_t typeAndFlags;
    // Null for plain values and for lists of them. It must point at the rule object itself, not a
    // copy, because HeroFileIndices looks rules up by address.
    const HeroFileStructRule* element = nullptr;
};

// The shape of one struct. A change here alters what is written and what is accepted at once: a
// field added to a rule makes files without that field fail the check.
struct HeroFileStructRule
{
    // Four-character type code. The checker compares it with the code in the file, since struct
    // indices may differ from one file to the next.
    uint32_t structType;
    // Registered in this order when writing. The checker looks for each label and ignores extra
    // fields, so a file may hold more than the rule lists.
    std::vector<HeroFileFieldRule> fields;
};

// These three carry flags without a type. A plain type id is or-ed on for lists of values, a
// struct index for structs.
constexpr uint32_t kHeroFileList = GFF4::ListFlag;
constexpr uint32_t kHeroFileStruct = GFF4::StructFlag;
constexpr uint32_t kHeroFileStructList = GFF4::ListFlag | GFF4::StructFlag;

const HeroFileStructRule kHeroFileTarget{
    YDBase::FourCC("mod "), {{HeroFileLabel::TargetName, GFF4::String}, {HeroFileLabel::TargetWeight, GFF4::Float}}};
const HeroFileStructRule kHeroFileFloatParameter{YDBase::FourCC("mat "),
                                                 {{HeroFileLabel::Material, GFF4::String},
                                                  {HeroFileLabel::Parameter, GFF4::String},
                                                  {HeroFileLabel::Index, GFF4::Int32},
                                                  {HeroFileLabel::FloatValue, GFF4::Float}}};
// The vector and the texture parameters share the label "mat4": only their index tells them apart.
const HeroFileStructRule kHeroFileVectorParameter{YDBase::FourCC("mat4"),
                                                  {{HeroFileLabel::Material, GFF4::String},
                                                   {HeroFileLabel::Parameter, GFF4::String},
                                                   {HeroFileLabel::Index, GFF4::Int32},
                                                   {HeroFileLabel::VectorValue, GFF4::Vector4}}};
// Same struct type as the vector rule, so the type code alone cannot separate the two; the checker
// relies on the field labels and types for that.
const HeroFileStructRule kHeroFileTextureParameter{YDBase::FourCC("mat4"),
                                                   {{HeroFileLabel::TextureMaterial, GFF4::String},
                                                    {HeroFileLabel::TextureParameter, GFF4::String},
                                                    {HeroFileLabel::TextureName, GFF4::String}}};
// Fields with an element name a rule defined above, which also has to come earlier in
// kHeroFileOrder.
const HeroFileStructRule kHeroFileHead{
    YDBase::FourCC("MOP "),
    {{HeroFileLabel::MorphName, GFF4::String},
     {HeroFileLabel::Parts, kHeroFileList | GFF4::String},
     {HeroFileLabel::Tints, kHeroFileList | GFF4::String},
     {HeroFileLabel::Targets, kHeroFileStructList, &kHeroFileTarget},
     {HeroFileLabel::FloatParameters, kHeroFileStructList, &kHeroFileFloatParameter},
     {HeroFileLabel::VectorParameters, kHeroFileStructList, &kHeroFileVectorParameter},
     {HeroFileLabel::TextureParameters, kHeroFileStructList, &kHeroFileTextureParameter}}};
// One attribute id with its points; the choices hold a list of these pairs.
const HeroFileStructRule kHeroFileAttribute{
    YDBase::FourCC("ABLT"), {{HeroFileLabel::Attribute, GFF4::UInt32}, {HeroFileLabel::Points, GFF4::Int32}}};
// Gender is a single byte while race, class and background are 32-bit. The checker compares type
// ids exactly, so a file with a 32-bit gender is refused.
const HeroFileStructRule kHeroFileChoices{YDBase::FourCC("APPR"),
                                          {{HeroFileLabel::Gender, GFF4::UInt8},
                                           {HeroFileLabel::Race, GFF4::Int32},
                                           {HeroFileLabel::Class, GFF4::Int32},
                                           {HeroFileLabel::Background, GFF4::Int32},
                                           {HeroFileLabel::Name, GFF4::String},
                                           {HeroFileLabel::Abilities, kHeroFileList | GFF4::Int32},
                                           {HeroFileLabel::PortraitValues, kHeroFileList | GFF4::Float},
                                           {HeroFileLabel::AttributePoints, kHeroFileStructList, &kHeroFileAttribute}}};
// The base head's name sits here on the root, beside the two embedded structs, although
// HeroFileChoices carries it in memory. Writer and reader therefore both handle it apart from the
// other choices.
const HeroFileStructRule kHeroFileTop{YDBase::FourCC("TOP "),
                                      {{HeroFileLabel::Head, kHeroFileStruct, &kHeroFileHead},
                                       {HeroFileLabel::Choices, kHeroFileStruct, &kHeroFileChoices},
                                       {HeroFileLabel::BaseHead, GFF4::String}}};

// Registered in this order, the top struct last (it takes the root's place, index 0).
const HeroFileStructRule* const kHeroFileOrder[] = {
    &kHeroFileTarget, &kHeroFileFloatParameter, &kHeroFileVectorParameter, &kHeroFileTextureParameter,
    &kHeroFileHead,   &kHeroFileAttribute,      &kHeroFileChoices,         &kHeroFileTop};

// The struct index that each rule was registered under.
struct HeroFileIndices
{
    // Keyed by the rule's address, which is stable because the rules are constants at namespace
    // scope.
    std::map<const HeroFileStructRule*, int32_t> of;
    int32_t operator[](const HeroFileStructRule& rule) const
    {
        // Gives -1 for a rule not registered yet, which is how DefineHeroFileStructs notices a
        // wrong order in kHeroFileOrder.
        const auto found = of.find(&rule);
        return found == of.end() ? -1 : found->second;
    }
};

// Registers the rules one by one and records the index the builder gives each. Returns false as
// soon as an element rule has no index or the builder rejects a definition; the builder is then
// only partly filled and must not be written.
bool DefineHeroFileStructs(GFF4DocumentForBuild& builder, HeroFileIndices& indices)
{
    for (const HeroFileStructRule* rule : kHeroFileOrder)
    {
        GFF4StructDefinition definition(rule->structType);
        for (const HeroFileFieldRule& field : rule->fields)
        {
            uint32_t type = field.typeAndFlags;
            if (field.element)
            {
                // The element has to be registered before its owner. The head, for example, needs
                // the indices of its target and three parameter structs, so those four stand
                // before it in the order.
                const int32_t element = indices[*field.element];
                if (element < 0)
                    return false;
                // The index goes into the type bits beside the flags. If the target struct got
                // index 1, the head's target field would become list flag | struct flag | 1.
                type |= static_cast<uint32_t>(element);
            }
            definition.AddField(field.label, type);
        }
        // The top struct has its own call because the builder keeps a place for the root; adding
        // it like the others would leave that place without the hero file's fields.
        const int32_t index = rule == &kHeroFileTop ? builder.SetRootStructDefinition(definition)
                                                    : builder.AddStructDefinition(definition);
        if (index < 0)
            return false;
        indices.of[rule] = index;
    }
    return true;
}

// --- checking a file against the rules ---

class HeroFileChecker
{
public:
    // Keeps the pointer without copying, so the bytes must outlive the checker, and the views
    // passed to Check must point into these same bytes.
    HeroFileChecker(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Compares the struct's definition with the rule and then the contents of each field, going
    // down into nested structs through CheckField. It stops at the first mismatch. `depth` is the
    // number of further levels it may enter.
    bool Check(const GFF4StructView& view, const HeroFileStructRule& rule, YDBase::YDString& reason, int32_t depth)
    {
        const GFF4StructDef definition = view.GetStructDef();
        if (view.IsEmpty() || definition.GetStructType() != rule.structType)
            return Refuse(reason, u"a struct is not the hero file's");
        for (const HeroFileFieldRule& field : rule.fields)
        {
            const GFF4FieldRef entry = definition.FindField(field.label);
            // The flags must match exactly. The type id is compared for plain values and lists of
            // them alone: for structs it is an index private to the file, so the nested Check
            // compares the struct type instead.
            if (!entry || (entry->typeAndFlags & ~GFF4::TypeMask) != (field.typeAndFlags & ~GFF4::TypeMask) ||
                (!field.element && GFF4::TypeIdOf(entry->typeAndFlags) != GFF4::TypeIdOf(field.typeAndFlags)))
                return Refuse(reason, u"a struct does not have the hero file's fields");
            if (!CheckField(view, *entry, field, reason, depth))
                return false;
        }
        return true;
    }

private:
    // Returns false so that a check can set its reason and fail in one statement.
    bool Refuse(YDBase::YDString& reason, const char16_t* text)
    {
        reason = YDBase::YDString(text);
        return false;
    }

    // A list must lie inside the data with every element its count claims.
    bool ListFits(const GFF4StructView& owner, const GFF4FieldRef& entry, const GFF4ListView& list,
                  YDBase::YDString& reason)
    {
        // The field has no list at all, which is valid and must be told apart from a list whose
        // offset leads nowhere.
        if (owner.ReadFieldWord(entry) == GFF4::NoOffset)
            return true;
        if (list.IsEmpty())
            return Refuse(reason, u"a list lies past the end of the data");
        // Distance of the list from the start of the file. It is held in 64 bits so that adding
        // the 4 bytes of the count cannot wrap.
        const uint64_t at = static_cast<uint64_t>(list.GetAddress() - m_data);
        // The count is loaded only if its four bytes lie inside the data. With 100 bytes and a
        // list at 98, 98 + 4 = 102 is past the end, so nothing is loaded and the next test refuses
        // the list.
        const uint32_t stored = at + 4 <= m_size ? YDBase::LoadLE<uint32_t>(list.GetAddress()) : 0;
        // The count the view reports is compared with the one stored in the file; if they differ,
        // the view does not cover the elements the file claims.
        if (at + 4 > m_size || list.GetCount() != stored)
            return Refuse(reason, u"a list's count runs past the end of the data");
        return true;
    }

    // Checks what a field refers to, after Check has matched its type. Texts, embedded structs and
    // lists have contents elsewhere to verify; other plain values pass without a further test.
    bool CheckField(const GFF4StructView& view, const GFF4FieldEntry& entry, const HeroFileFieldRule& field,
                    YDBase::YDString& reason, int32_t depth)
    {
        const GFF4FieldRef ref(entry);
        if (field.typeAndFlags == GFF4::String)
        {
            if (view.IsStringCut(ref))
                return Refuse(reason, u"a text runs past the end of the data");
            return true;
        }
        if (field.typeAndFlags == kHeroFileStruct)
        {
            // Each level down costs one of `depth`: the top struct is checked with 3, the head
            // with 2 and a morph target with 1. The limit ends the recursion even if a file's
            // structs refer back to themselves.
            const GFF4StructView inner = view.GetFieldView(ref);
            return depth > 0 && Check(inner, *field.element, reason, depth - 1);
        }
        if (!GFF4::IsList(field.typeAndFlags))
            return true;
        const GFF4ListView list = view.GetListByLabel(field.label);
        // Must come before the loop, which trusts the list's count.
        if (!ListFits(view, ref, list, reason))
            return false;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            if (field.element)
            {
                // Struct elements are checked one by one, because each may hold texts or lists
                // that run past the end on their own.
                if (depth <= 0 || !Check(list.GetElement(i), *field.element, reason, depth - 1))
                    return false;
            }
            else if (GFF4::TypeIdOf(field.typeAndFlags) == GFF4::String &&
                     view.IsStringCutAt(list.GetValueView(i).ReadValue<uint32_t>(0, GFF4::NoOffset)))
            {
                // The elements of a text list are offsets, so the list can fit in the data while a
                // text it points to does not.
                return Refuse(reason, u"a text runs past the end of the data");
            }
        }
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
};

// The root of a sound hero file; empty with the reason for any other.
GFF4StructView OpenHeroFile(const uint8_t* data, size_t size, YDBase::YDString& reason)
{
    // Comes first because the tests below read header fields at fixed offsets. The comma
    // expression sets the reason and then returns an empty view.
    if (!data || size <= GFF4::HeaderSize)
        return reason = u"it is not longer than a file header", GFF4StructView();
    if (YDBase::LoadLE<uint32_t>(data + GFF4::HeaderMagic) != GFF4::Magic ||
        YDBase::LoadLE<uint32_t>(data + GFF4::HeaderVersion) != GFF4::Version)
        return reason = u"it is not a GFF V4.0 file", GFF4StructView();
    if (YDBase::LoadLE<uint32_t>(data + GFF4::HeaderFileType) != kHeroFileType ||
        YDBase::LoadLE<uint32_t>(data + GFF4::HeaderFileTypeVersion) != kHeroFileVersion)
        return reason = u"it is not a hero file of version V0.1", GFF4StructView();
    // The root may be fetched only after this test, which covers the layout of the file beyond the
    // header fields read above.
    if (!GFF4StructView::IsReadableFile(data, size) || GFF4StructView::IsRootCut(data, size))
        return reason = u"it is cut short", GFF4StructView();
    const GFF4StructView root = GFF4StructView::GetRootStruct(data, size);
    HeroFileChecker checker(data, size);
    // The rules nest three deep; a deeper walk would only follow a damaged definition.
    if (!checker.Check(root, kHeroFileTop, reason, 3))
        return GFF4StructView();
    return root;
}

// Copies a list of 32-bit integers in file order; a value that cannot be read becomes 0.
std::vector<int32_t> HeroFileInts(const GFF4StructView& view, uint32_t label)
{
    std::vector<int32_t> values;
    const GFF4ListView list = view.GetListByLabel(label);
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        values.push_back(list.GetValueView(i).ReadValue<int32_t>(0, 0));
    return values;
}

// The offset is set even when there are no texts, unlike the abilities in WriteHeroFileChoices,
// which are skipped when empty.
void WriteHeroFileStrings(GFF4DocumentForBuild& builder, GFF4BuildCursor& cursor, uint32_t label,
                          const std::vector<YDBase::YDString>& texts)
{
    cursor.SetOffsetField(cursor.FindField(label),
                          builder.AllocateStringList(static_cast<uint32_t>(texts.size()), texts.data()));
}

// A list of `count` structs of the rule's definition, each element filled by `fill` (element,
// position); nothing is written for no entries.
template <class Fill>
void WriteHeroFileStructList(GFF4DocumentForBuild& builder, GFF4BuildCursor& owner, uint32_t label,
                             const HeroFileStructRule& rule, const HeroFileIndices& indices, size_t count, Fill fill)
{
    // The cast relies on the rule being registered: -1 would turn into a huge index. BuildHeroFile
    // makes sure of it by giving up when DefineHeroFileStructs fails.
    builder.WriteStructListByLabel(owner, label, static_cast<uint32_t>(indices[rule]), count, fill);
}

// `head` is taken by value because the caller passes a temporary cursor, which could not bind to
// the non-const references of the helpers.
void WriteHeroFileHead(GFF4DocumentForBuild& builder, GFF4BuildCursor head, const HeadMorphDescription& from,
                       const HeroFileIndices& indices)
{
    // The morph name is the same in each file written here and does not come from the description.
    builder.WriteStringByLabel(head, HeroFileLabel::MorphName, YDBase::YDString(u"Head_Morph"));
    WriteHeroFileStrings(builder, head, HeroFileLabel::Parts, from.parts);
    WriteHeroFileStrings(builder, head, HeroFileLabel::Tints, from.tints);
    WriteHeroFileStructList(builder, head, HeroFileLabel::Targets, kHeroFileTarget, indices, from.targets.size(),
                            [&](GFF4BuildCursor& element, uint32_t i)
                            {
                                builder.WriteStringByLabel(element, HeroFileLabel::TargetName, from.targets[i].name);
                                element.WriteValueByLabel<float>(HeroFileLabel::TargetWeight, from.targets[i].weight);
                            });
    WriteHeroFileStructList(builder, head, HeroFileLabel::FloatParameters, kHeroFileFloatParameter, indices,
                            from.floatParameters.size(),
                            [&](GFF4BuildCursor& element, uint32_t i)
                            {
                                const MorphFloatParameter& p = from.floatParameters[i];
                                builder.WriteStringByLabel(element, HeroFileLabel::Material, p.material);
                                builder.WriteStringByLabel(element, HeroFileLabel::Parameter, p.parameter);
                                element.WriteValueByLabel<int32_t>(HeroFileLabel::Index, p.index);
                                element.WriteValueByLabel<float>(HeroFileLabel::FloatValue, p.value);
                            });
    WriteHeroFileStructList(builder, head, HeroFileLabel::VectorParameters, kHeroFileVectorParameter, indices,
                            from.vectorParameters.size(),
                            [&](GFF4BuildCursor& element, uint32_t i)
                            {
                                const MorphVectorParameter& p = from.vectorParameters[i];
                                builder.WriteStringByLabel(element, HeroFileLabel::Material, p.material);
                                builder.WriteStringByLabel(element, HeroFileLabel::Parameter, p.parameter);
                                element.WriteValueByLabel<int32_t>(HeroFileLabel::Index, p.index);
                                // Gathers the components into one array in the order x, y, z, w,
                                // as WriteFloats takes a run of floats.
                                const float value[4] = {p.value.x, p.value.y, p.value.z, p.value.w};
                                element.WriteFloats(element.FindField(HeroFileLabel::VectorValue), value, 4);
                            });
    WriteHeroFileStructList(builder, head, HeroFileLabel::TextureParameters, kHeroFileTextureParameter, indices,
                            from.textureParameters.size(),
                            [&](GFF4BuildCursor& element, uint32_t i)
                            {
                                const MorphTextureParameter& p = from.textureParameters[i];
                                builder.WriteStringByLabel(element, HeroFileLabel::TextureMaterial, p.material);
                                builder.WriteStringByLabel(element, HeroFileLabel::TextureParameter, p.parameter);
                                builder.WriteStringByLabel(element, HeroFileLabel::TextureName, p.texture);
                            });
}

// Fills the embedded choices struct. The base head is not written here, since its field belongs to
// the root.
void WriteHeroFileChoices(GFF4DocumentForBuild& builder, GFF4BuildCursor choices, const HeroFileChoices& from,
                          const HeroFileIndices& indices)
{
    choices.WriteValueByLabel<uint8_t>(HeroFileLabel::Gender, from.gender);
    choices.WriteValueByLabel<int32_t>(HeroFileLabel::Race, from.race);
    choices.WriteValueByLabel<int32_t>(HeroFileLabel::Class, from.heroClass);
    choices.WriteValueByLabel<int32_t>(HeroFileLabel::Background, from.background);
    builder.WriteStringByLabel(choices, HeroFileLabel::Name, from.name);
    if (!from.abilities.empty())
        choices.SetOffsetField(
            choices.FindField(HeroFileLabel::Abilities),
            builder.AllocateInt32List(static_cast<uint32_t>(from.abilities.size()), from.abilities.data()));
    // Sorted on a copy, as the caller's choices are const. The sort is stable, so entries with
    // equal ids keep their order and none is merged: (3,1), (1,2), (3,5) is written as (1,2),
    // (3,1), (3,5).
    std::vector<std::pair<uint32_t, int32_t>> sorted = from.attributePoints;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    WriteHeroFileStructList(builder, choices, HeroFileLabel::AttributePoints, kHeroFileAttribute, indices,
                            sorted.size(),
                            [&](GFF4BuildCursor& element, uint32_t i)
                            {
                                element.WriteValueByLabel<uint32_t>(HeroFileLabel::Attribute, sorted[i].first);
                                element.WriteValueByLabel<int32_t>(HeroFileLabel::Points, sorted[i].second);
                            });
    // The written list always has kHeroPortraitValueCount entries: missing values stay 0 and
    // surplus ones are dropped.
    std::array<float, kHeroPortraitValueCount> portrait{};
    for (size_t i = 0; i < portrait.size() && i < from.portraitValues.size(); ++i)
        portrait[i] = from.portraitValues[i];
    choices.SetOffsetField(choices.FindField(HeroFileLabel::PortraitValues),
                           builder.AllocateFloatList(static_cast<uint32_t>(portrait.size()), portrait.data()));
}
}

// --- writing

std::vector<uint8_t> BuildHeroFile(const HeadMorphDescription& head, const HeroFileChoices& choices)
{
    // Definitions first, then the root cursor, then the contents, because the cursors find their
    // fields through the registered definitions. The result is empty if a definition cannot be
    // registered.
    GFF4DocumentForBuild builder(kHeroFileType, kHeroFileVersion);
    HeroFileIndices indices;
    if (!DefineHeroFileStructs(builder, indices))
        return {};
    GFF4BuildCursor root = builder.GetRootCursor();
    WriteHeroFileHead(builder, root.GetFieldCursor(root.FindField(HeroFileLabel::Head)), head, indices);
    WriteHeroFileChoices(builder, root.GetFieldCursor(root.FindField(HeroFileLabel::Choices)), choices, indices);
    builder.WriteStringByLabel(root, HeroFileLabel::BaseHead, choices.baseHead);
    const std::span<const uint8_t> bytes = builder.Write(GFF4::PlatformPC);
    // A span owns nothing, so the bytes are copied out before the local builder is destroyed.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// --- reading

bool ReadHeroFileChoices(const uint8_t* data, size_t size, HeroFileChoices& choices, YDBase::YDString& reason)
{
    // Everything is checked before the first value is read, so a refused file never yields partial
    // choices.
    const GFF4StructView root = OpenHeroFile(data, size, reason);
    if (root.IsEmpty())
        return false;
    // The field is known to exist with the right type, because OpenHeroFile has just matched the
    // root against kHeroFileTop.
    const GFF4StructView from = root.GetFieldView(root.GetStructDef().FindField(HeroFileLabel::Choices));
    HeroFileChoices read;
    read.gender = from.GetUInt8ByLabel(HeroFileLabel::Gender, 0);
    read.race = from.GetInt32ByLabel(HeroFileLabel::Race, 0);
    read.heroClass = from.GetInt32ByLabel(HeroFileLabel::Class, 0);
    read.background = from.GetInt32ByLabel(HeroFileLabel::Background, 0);
    read.name = from.GetStringByLabel(HeroFileLabel::Name, YDBase::YDString());
    read.abilities = HeroFileInts(from, HeroFileLabel::Abilities);
    // Keeps file order and repeated ids.
    const GFF4ListView attributes = from.GetListByLabel(HeroFileLabel::AttributePoints);
    for (uint32_t i = 0; i < attributes.GetCount(); ++i)
    {
        const GFF4StructView element = attributes.GetElement(i);
        read.attributePoints.emplace_back(element.GetUInt32ByLabel(HeroFileLabel::Attribute, 0),
                                          element.GetInt32ByLabel(HeroFileLabel::Points, 0));
    }
    // Takes as many values as the file holds; the fixed count applied when writing is not enforced
    // here.
    const GFF4ListView portrait = from.GetListByLabel(HeroFileLabel::PortraitValues);
    for (uint32_t i = 0; i < portrait.GetCount(); ++i)
        read.portraitValues.push_back(portrait.GetValueView(i).ReadValue<float>(0, 0.0f));
    read.baseHead = root.GetStringByLabel(HeroFileLabel::BaseHead, YDBase::YDString());
    // The caller's object changes only at this point, so after a refusal it still holds its former
    // values.
    choices = std::move(read);
    return true;
}

// Runs the same full check as reading the choices but drops the reason; an empty view stands for
// any refusal. The returned view points into `data`, so those bytes must stay alive while it is
// used.
GFF4StructView HeroFileHeadStruct(const uint8_t* data, size_t size)
{
    YDBase::YDString reason;
    const GFF4StructView root = OpenHeroFile(data, size, reason);
    return root.IsEmpty() ? GFF4StructView() : root.GetFieldView(root.GetStructDef().FindField(HeroFileLabel::Head));
}

// --- the pre-made heroes' records

GUIPaperdoll::CharData::CharData()
{
    DeclareCharDataAttributes();
}

// Copies the plain value of each attribute and then declares this object's own members, as the
// default constructor does. A new member has to be added to this list too, or copies will start
// with its default.
GUIPaperdoll::CharData::CharData(const CharData& other)
    : SmartObject(other),
      m_gender(other.m_gender.Value()),
      m_race(other.m_race.Value()),
      m_class(other.m_class.Value()),
      m_background(other.m_background.Value()),
      m_name(other.m_name.Value()),
      m_attributeIds(other.m_attributeIds.Value()),
      m_attributePoints(other.m_attributePoints.Value()),
      m_abilities(other.m_abilities.Value()),
      m_filename(other.m_filename.Value()),
      m_portraitValues(other.m_portraitValues.Value())
{
    DeclareCharDataAttributes();
}

GUIPaperdoll::CharData::~CharData() = default;

// Gives the members the names they are known by as smart attributes. Both constructors call it,
// since each object has to declare its own members. The portrait values get no name here;
// GetPortraitValues reads them.
void GUIPaperdoll::CharData::DeclareCharDataAttributes()
{
    DeclareAttribute(u"Gender", m_gender);
    DeclareAttribute(u"Race", m_race);
    DeclareAttribute(u"Class", m_class);
    DeclareAttribute(u"Background", m_background);
    DeclareAttribute(u"Name", m_name);
    DeclareAttribute(u"AttributeIDs", m_attributeIds);
    DeclareAttribute(u"AttributePoints", m_attributePoints);
    DeclareAttribute(u"Abilities", m_abilities);
    DeclareAttribute(u"Filename", m_filename);
}

// Unwraps the attributes into plain numbers. Entry i belongs to entry i of GetAttributePoints, as
// AddChoices appends to both lists together.
std::vector<uint32_t> GUIPaperdoll::CharData::GetAttributeIds() const
{
    std::vector<uint32_t> ids;
    for (const SmartData::UIntAttribute& id : m_attributeIds.Value())
        ids.push_back(id.Value());
    return ids;
}

std::vector<int32_t> GUIPaperdoll::CharData::GetAttributePoints() const
{
    std::vector<int32_t> points;
    for (const SmartData::IntAttribute& value : m_attributePoints.Value())
        points.push_back(value.Value());
    return points;
}

std::vector<int32_t> GUIPaperdoll::CharData::GetAbilities() const
{
    std::vector<int32_t> abilities;
    for (const SmartData::IntAttribute& value : m_abilities.Value())
        abilities.push_back(value.Value());
    return abilities;
}

std::vector<float> GUIPaperdoll::CharData::GetPortraitValues() const
{
    std::vector<float> values;
    for (const SmartData::FloatAttribute& value : m_portraitValues.Value())
        values.push_back(value.Value());
    return values;
}

// Replaces the single values but appends to the lists, so entries already held remain. The file
// name is left alone; LoadHeroFileData sets it.
void GUIPaperdoll::CharData::AddChoices(const HeroFileChoices& choices)
{
    m_gender.SetValue(choices.gender);
    m_race.SetValue(choices.race);
    m_class.SetValue(choices.heroClass);
    m_background.SetValue(choices.background);
    m_name.SetValue(choices.name);
    for (const auto& [attribute, points] : choices.attributePoints)
    {
        // Id and points are added in step to keep the two lists parallel. Repeated ids are not
        // filtered, and the change is announced after the loop, when both lists are complete.
        m_attributeIds.MutableValue().Add(SmartData::UIntAttribute(attribute));
        m_attributePoints.MutableValue().Add(SmartData::IntAttribute(points));
    }
    m_attributeIds.NotifyChanged();
    m_attributePoints.NotifyChanged();
    // A plain copy to search in, extended along with the attribute so that repeats within the new
    // choices are caught too. With 5 held and 5, 7, 7 to add, one 7 is appended and the result is
    // 5, 7.
    std::vector<int32_t> abilities = GetAbilities();
    for (const int32_t ability : choices.abilities)
    {
        if (std::find(abilities.begin(), abilities.end(), ability) != abilities.end())
            continue;
        abilities.push_back(ability);
        m_abilities.MutableValue().Add(SmartData::IntAttribute(ability));
    }
    m_abilities.NotifyChanged();
    // Appended in order without a test for repeats, because two portrait values may well be equal.
    for (const float value : choices.portraitValues)
        m_portraitValues.MutableValue().Add(SmartData::FloatAttribute(value));
    m_portraitValues.NotifyChanged();
}

// Returns true once the choices are in `data`. On failure `data` is untouched, since it is changed
// only after the whole file has been read. A missing resource returns false without a log entry, a
// refused file logs the reason.
bool LoadHeroFileData(const YDBase::YDString& name, GUIPaperdoll::CharData& data)
{
    // The handle stays in scope until the end of the function, so the bytes taken from it are
    // still held while they are read.
    const YDResMan::ResourceHandle handle = YDResMan::RequestContentAndWait(name, kHeroFileReadPriority);
    const uint8_t* bytes = handle.GetData();
    if (!bytes)
        return false;
    HeroFileChoices choices;
    YDBase::YDString reason;
    if (!ReadHeroFileChoices(bytes, handle.GetSize(), choices, reason))
    {
        QM_LOG(Error, u"Hero file \"%ls\" refused: %ls", name.c_str(), reason.c_str());
        return false;
    }
    data.AddChoices(choices);
    data.SetFilename(name);
    return true;
}
}
