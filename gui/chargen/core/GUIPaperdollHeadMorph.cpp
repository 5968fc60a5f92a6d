// The paperdoll's head morph: the description, the fifty appearance values and their conversions,
// reset, head selection, head files, the bake and both compositions.

#include "base/app/services/IGraphicsStructures.h"
#include "base/binary/ByteReader.h"
#include "base/log/Log.h"
#include "graphics/models/MorphBuilderXML.h"
#include "graphics/scene/Morph.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeadMorphNames.h"
#include "gui/chargen/core/MorphConfig.h"
#include "gui/chargen/core/PaperdollCommands.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/manager/ResourceHandle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GUI
{
namespace
{
// Turns a character's appearance values into weighted morph targets, tints, textures and
// parameters, and composes a head morph from them. Choosing a head resets the description, reads
// its file, derives the values from it, then snapshots what remains once the sliders are taken
// out, in that order. A bake takes its targets from that snapshot again, applies the current
// values and enforces the beard and gender rules. The baked copy is composed at once for the
// creature shown, by a task, or when the head is stored. Setters such as SetBeard write both
// m_values and m_headMorph.
constexpr uint32_t kHeadFileReadPriority = 3;
// A head file holds at least its header.
constexpr uint32_t kHeadFileMinimumBytes = 29;
constexpr char16_t kSynchronousMorphName[] = u"Head_Morph";
constexpr char16_t kWorkerMorphPrefix[] = u"Head_Morph";

// Appearance values.
constexpr int32_t kValueEyeColour = 7;
constexpr int32_t kValueEyeMakeupColour = 8;
constexpr int32_t kValueEyeMakeupIntensity = 9;
// Values 10 and 30 are not slider positions but choices counted from 1, with 0 for none.
// ApplyValuesToMorph applies them right after sliders 6 and 29.
constexpr int32_t kValueShape10 = 10;
constexpr int32_t kValueInvertedSlider = 13;
constexpr int32_t kValueShape30 = 30;
constexpr int32_t kValueUnipolarSlider = 32;
constexpr int32_t kValueTattoo = 34;
constexpr int32_t kValueTattooColour = 35;
constexpr int32_t kValueTattooIntensity = 36;
// Holds the first of the channels 0 to 3 that is set, or -1 when none is.
constexpr int32_t kValueFacialHairWeight = 37;
// A four-bit mask kept as a float: bit t stands for channel 4 + t of the facial hair weights.
constexpr int32_t kValueFacialHairPattern = 38;
constexpr int32_t kValueBrowStubbleColour = 39;
// SyncValuesFromMorph does not derive this one, so SelectHead has to store it itself.
constexpr int32_t kValueHead = 40;
constexpr int32_t kValueHair = 41;
constexpr int32_t kValueBeard = 42;
constexpr int32_t kValueHairColour = 43;
constexpr int32_t kValueSkin = 44;
constexpr int32_t kValueSkinColour = 45;
constexpr int32_t kValueBlushColour = 46;
constexpr int32_t kValueBlushIntensity = 47;
constexpr int32_t kValueLipColour = 48;
constexpr int32_t kValueLipIntensity = 49;

// The sliders a chosen beard sets back to position 0 at a bake: the mouth, cheek and jaw.
constexpr int32_t kBeardHiddenSliders[] = {0, 1, 2, 3, 11, 12, 13, 14, 15, 18, 19, 20, 21};

// Reading and writing a slider position both ask this and MorphSliderIsBipolar, so that the two
// conversions work with the same flags.
bool MorphSliderIsInverted(int32_t slider)
{
    return slider == kValueInvertedSlider;
}

bool MorphSliderIsBipolar(int32_t slider)
{
    return slider != kValueUnipolarSlider;
}

// A name the list lacks gives 0, the same as its first entry, so callers cannot tell the two
// apart. In a list of three, the last name gives 2 and an unknown one 0.
int32_t PositionInList(const std::vector<YDBase::YDString>& list, const YDBase::YDString& name)
{
    const auto found = std::find(list.begin(), list.end(), name);
    return found == list.end() ? 0 : static_cast<int32_t>(found - list.begin());
}

// Checks a head morph struct before anything of it is taken, so that a refused one changes
// nothing. Each check gives the reason it failed.
class HeadMorphStructCheck
{
public:
    // Keeps a reference, not a copy: the root view must outlive the check. In ReadMorphDescription
    // the check is a temporary, so it does.
    explicit HeadMorphStructCheck(const GFF4StructView& root) : m_root(root) {}

    // Gives null when the struct can be read, otherwise the text of the first failed check, worded
    // to fit into the log line of ReadMorphDescription. The tables below pair each field label
    // with the type expected of it.
    const char16_t* Check() const
    {
        if (const char16_t* reason = CheckStringList(HeadMorphField::Parts))
            return reason;
        if (const char16_t* reason = CheckStringList(HeadMorphField::Tints))
            return reason;
        const uint32_t targetFields[][2] = {{HeadMorphField::TargetName, GFF4::String}, {HeadMorphField::TargetWeight, GFF4::Float}};
        if (const char16_t* reason = CheckStructList(HeadMorphField::Targets, targetFields))
            return reason;
        const uint32_t floatFields[][2] = {{HeadMorphField::Material, GFF4::String},
                                           {HeadMorphField::Parameter, GFF4::String},
                                           {HeadMorphField::Index, kIndexType},
                                           {HeadMorphField::FloatValue, GFF4::Float}};
        if (const char16_t* reason = CheckStructList(HeadMorphField::FloatParameters, floatFields))
            return reason;
        const uint32_t vectorFields[][2] = {{HeadMorphField::Material, GFF4::String},
                                            {HeadMorphField::Parameter, GFF4::String},
                                            {HeadMorphField::Index, kIndexType},
                                            {HeadMorphField::VectorValue, GFF4::Vector4}};
        if (const char16_t* reason = CheckStructList(HeadMorphField::VectorParameters, vectorFields))
            return reason;
        const uint32_t textureFields[][2] = {{HeadMorphField::TextureMaterial, GFF4::String},
                                             {HeadMorphField::TextureParameter, GFF4::String},
                                             {HeadMorphField::TextureName, GFF4::String}};
        return CheckStructList(HeadMorphField::TextureParameters, textureFields);
    }

    // A 32-bit index is read signed or unsigned alike.
    static constexpr uint32_t kIndexType = 0xFFFFFFFFu;

private:
    static bool TypeMatches(uint32_t stored, uint32_t expected)
    {
        // kIndexType is a marker for the tables in Check, standing for either 32-bit integer; the
        // other types must match exactly.
        if (expected == kIndexType)
            return stored == GFF4::Int32 || stored == GFF4::UInt32;
        return stored == expected;
    }

    // The list's stored count, when its block lies in the bytes; a count the bytes do not hold
    // whole is a damaged file, not a shorter list.
    // The list starts inside the bytes, but its count word may not: it is read only when its four
    // bytes are there.
    bool StoredCountFits(const GFF4ListView& list) const
    {
        // An empty list passes before its address is used to work out an offset.
        if (list.IsEmpty())
            return true;
        uint32_t stored = 0;
        const YDBase::ByteReader bytes(m_root.GetBuffer(), m_root.GetLength());
        if (!bytes.TryReadAt(static_cast<uint64_t>(list.GetAddress() - m_root.GetBuffer()), stored))
            return false;
        // A stored count of 10 against a reported 4 refuses the list, rather than letting four
        // entries through.
        return stored == list.GetCount();
    }

    // Missing (or unset) lists are empty; a present one must be of the kind the reader takes.
    const char16_t* ListField(uint32_t label, uint32_t expectedType, GFF4ListView& out) const
    {
        // For a missing field out is not touched, so callers pass in a default list, which then
        // has no elements to check.
        const GFF4FieldRef field = m_root.GetStructDef().FindField(label);
        if (!field)
            return nullptr;
        // Simple types must equal the list flag joined with the type. A struct list is only asked
        // whether it holds structs, since CheckStructList looks at the fields of its elements one
        // by one.
        if (!GFF4::IsList(field->typeAndFlags) ||
            (expectedType != GFF4::StructFlag && field->typeAndFlags != (GFF4::ListFlag | expectedType)) ||
            (expectedType == GFF4::StructFlag && !GFF4::IsStruct(field->typeAndFlags)))
            return u"a list of an unknown kind";
        // This test has to come before StoredCountFits, which counts on a list that starts inside
        // the bytes.
        if (m_root.IsListPastEnd(label))
            return u"a list past the end of the file";
        out = m_root.GetListByLabel(label);
        if (!StoredCountFits(out))
            return u"a count past its data";
        return nullptr;
    }

    // Each element is a 32-bit string offset, so the element size is settled before any offset is
    // read.
    const char16_t* CheckStringList(uint32_t label) const
    {
        GFF4ListView list;
        if (const char16_t* reason = ListField(label, GFF4::String, list))
            return reason;
        if (list.GetCount() > 0 && list.GetElementSize() != 4)
            return u"a list of an unknown kind";
        // The offsets are read just as ReadHeadMorphStrings reads them, with the same default, so
        // those tested here are those followed later.
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            if (m_root.IsStringCutAt(list.GetValueView(i).ReadValue<uint32_t>(0, GFF4::NoOffset)))
                return u"a name past the end of the file";
        return nullptr;
    }

    // N follows from the table passed in, so tables of three and of four fields share this code.
    template <size_t N>
    const char16_t* CheckStructList(uint32_t label, const uint32_t (&fields)[N][2]) const
    {
        GFF4ListView list;
        if (const char16_t* reason = ListField(label, GFF4::StructFlag, list))
            return reason;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            const GFF4StructView element = list.GetElement(i);
            if (element.IsEmpty())
                return u"an entry past the end of the file";
            const GFF4StructDef definition = element.GetStructDef();
            for (const auto& [fieldLabel, type] : fields)
            {
                const GFF4FieldRef field = definition.FindField(fieldLabel);
                // A field the definition lacks is accepted, because the readers have a default for
                // it: an index of 0 or a weight of 0.0, for example.
                if (!field)
                    continue;
                if (!TypeMatches(field->typeAndFlags, type))
                    return u"a parameter of an unknown kind";
                // The type is tested before this, so only a field known to be a string is followed
                // to its text.
                if (type == GFF4::String && element.IsStringCut(field))
                    return u"a name past the end of the file";
            }
        }
        return nullptr;
    }

    const GFF4StructView& m_root;
};

// Follows the offsets without tests of its own and so relies on CheckStringList having passed. The
// order is kept, since a position in the list is the part or tint slot it fills.
std::vector<YDBase::YDString> ReadHeadMorphStrings(const GFF4StructView& root, uint32_t label)
{
    std::vector<YDBase::YDString> names;
    const GFF4ListView list = root.GetListByLabel(label);
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(root.GetStringChars(list.GetValueView(i).ReadValue<uint32_t>(0, GFF4::NoOffset)));
    return names;
}

// A missing index counts as 0. The cast keeps a negative index: the bits 0xFFFFFFFF come out as
// -1.
int32_t ReadHeadMorphIndex(const GFF4StructView& element)
{
    return static_cast<int32_t>(element.GetUInt32ByLabel(HeadMorphField::Index, 0));
}
}

// --- the creature shown

int32_t GUIPaperdoll::SourceRacialType() const
{
    // With no creature the type is -1, which matches neither of the race types 1 and 2 tested in
    // this code.
    return m_source ? m_world.GetRacialType(*m_source) : -1;
}

int32_t GUIPaperdoll::SourceGender() const
{
    // With no creature this gives 0, which sends BakeHeadMorph down its branch for genders other
    // than 1.
    return m_source ? m_world.GetGender(*m_source) : 0;
}

int32_t GUIPaperdoll::GetRaceGenderIndex() const
{
    // The result picks the set of heads, hairs, beards, shapes and slider extents; without a
    // creature, set 0 serves.
    return m_source ? RaceGenderIndexOf(SourceRacialType(), SourceGender()) : 0;
}

// Turns a choice value into its list entry, or into an empty string when it names none. With three
// entries, 2.0 gives the last one, while 3.0 and -1.0 give an empty string.
YDBase::YDString GUIPaperdoll::EntryAt(const std::vector<YDBase::YDString>& list, float position)
{
    int32_t index = 0;
    // The sign is tested before the cast to size_t, where a negative index would become a huge
    // one.
    if (!TruncateChoice(position, index) || index < 0 || static_cast<size_t>(index) >= list.size())
        return {};
    return list[static_cast<size_t>(index)];
}

// --- targets and parameters

int32_t GUIPaperdoll::FindTarget(const YDBase::YDString& name) const
{
    // The result is a position in targets, negative when the name is absent. It holds only until
    // the next SetTargetWeight, which may erase an entry and shift those behind it.
    return FindMorphTarget(*m_headMorph, name);
}

float GUIPaperdoll::GetTargetWeight(const YDBase::YDString& name) const
{
    const int32_t index = FindTarget(name);
    // No entry and weight 0 mean the same, in line with SetTargetWeight, which drops entries below
    // the threshold.
    return index < 0 ? 0.0f : m_headMorph->targets[static_cast<size_t>(index)].weight;
}

// Sets a weight or adds to it, creating and erasing the entry as needed. An entry at 0.5 that is
// given -0.5 with add reaches 0 and leaves the list.
void GUIPaperdoll::SetTargetWeight(const YDBase::YDString& name, float value, bool add)
{
    if (name.IsEmpty())
        return;
    std::vector<MorphTargetEntry>& targets = m_headMorph->targets;
    int32_t index = FindTarget(name);
    if (index < 0)
    {
        // A weight that would leave no entry needs no morph: loading one only to drop it would
        // read its file again on every bake, since nothing else keeps it.
        if (!std::isfinite(value) || std::fabs(value) < kMorphWeightThreshold)
            return;
        // Target names come from head and hero files: they must not lead the loader elsewhere.
        if (!IsSafeMorphTargetName(name))
        {
            QM_LOG(Warning, u"Paperdoll: the morph target \"%s\" names no resource of its own; skipped", name);
            return;
        }
        GraphicsStructures::MorphReference morph = GraphicsStructures::GetGraphicsStructuresManager().GetMorph(name);
        if (!morph)
            return;
        // The new entry starts at 0, so setting and adding come to the same below.
        targets.push_back({name, std::move(morph), 0.0f});
        index = static_cast<int32_t>(targets.size()) - 1;
    }
    // The reference must not be used after the erase at the end, which invalidates it.
    MorphTargetEntry& entry = targets[static_cast<size_t>(index)];
    entry.weight = add ? entry.weight + value : value;
    // A weight that is no number would spoil every vertex of the head: it counts as none.
    if (!std::isfinite(entry.weight) || std::fabs(entry.weight) < kMorphWeightThreshold)
        targets.erase(targets.begin() + index);
}

// Moves weight between a target and its base head so that their sum stays the same. With the
// target at 0.3 and the base at 0.7, a value of 0.5 first gives 0.3 back, making the base 1.0,
// then takes 0.5 from it: both end at 0.5.
void GUIPaperdoll::SetPairedTarget(const YDBase::YDString& name, float value, bool positiveSide, int32_t baseType,
                                   bool skipGiveBack)
{
    // One slider value serves both sides: -0.4 gives 0 on the positive side and 0.4 on the other.
    const float weight = positiveSide ? std::max(value, 0.0f) : std::max(-value, 0.0f);
    // When the base type has no base head, the target changes alone.
    if (const char16_t* base = HeadMorphBaseHead(baseType))
    {
        const YDBase::YDString baseName(base);
        // The give-back reads the target's old weight, so it has to run before the last line
        // overwrites that weight.
        if (!skipGiveBack)
            SetTargetWeight(baseName, GetTargetWeight(name), true);
        SetTargetWeight(baseName, -weight, true);
    }
    SetTargetWeight(name, weight, false);
}

int32_t GUIPaperdoll::FindFloatParameter(const YDBase::YDString& material, const YDBase::YDString& parameter,
                                         int32_t index) const
{
    // The index is part of the key, so the channels of one parameter are separate entries.
    return FindMorphFloatParameter(*m_headMorph, material, parameter, index);
}

int32_t GUIPaperdoll::FindVectorParameter(const YDBase::YDString& material, const YDBase::YDString& parameter,
                                          int32_t index) const
{
    return FindMorphVectorParameter(*m_headMorph, material, parameter, index);
}

int32_t GUIPaperdoll::FindTextureParameter(const YDBase::YDString& material, const YDBase::YDString& parameter) const
{
    return FindMorphTextureParameter(*m_headMorph, material, parameter);
}

// An entry with the same key is overwritten in place, so setting a parameter again neither moves
// it nor adds a second one.
void GUIPaperdoll::SetFloatParameter(const YDBase::YDString& material, const YDBase::YDString& parameter,
                                     int32_t index, float value)
{
    const int32_t found = FindFloatParameter(material, parameter, index);
    if (found >= 0)
        m_headMorph->floatParameters[static_cast<size_t>(found)].value = value;
    else
        m_headMorph->floatParameters.push_back({material, parameter, index, value});
}

void GUIPaperdoll::SetVectorParameter(const YDBase::YDString& material, const YDBase::YDString& parameter,
                                      int32_t index, const Math::Vector4f& value)
{
    const int32_t found = FindVectorParameter(material, parameter, index);
    if (found >= 0)
        m_headMorph->vectorParameters[static_cast<size_t>(found)].value = value;
    else
        m_headMorph->vectorParameters.push_back({material, parameter, index, value});
}

void GUIPaperdoll::SetTextureParameter(const YDBase::YDString& material, const YDBase::YDString& parameter,
                                       const YDBase::YDString& texture)
{
    // A texture has no index: material and parameter alone are its key.
    const int32_t found = FindTextureParameter(material, parameter);
    if (found >= 0)
        m_headMorph->textureParameters[static_cast<size_t>(found)].texture = texture;
    else
        m_headMorph->textureParameters.push_back({material, parameter, texture});
}

// --- sliders and values

MorphSliderExtents GUIPaperdoll::GetMorphExtents(int32_t slider) const
{
    MorphSliderExtents extents{1.0f, 1.0f};
    // A failed lookup returns a fresh pair, so nothing it may have written to extents is used.
    if (!FindHeadMorphSliderExtents(slider, GetRaceGenderIndex(), extents))
        return {1.0f, 1.0f};
    return extents;
}

float GUIPaperdoll::SliderFromStoredValue(int32_t slider, float stored, bool inverted, bool bipolar) const
{
    // The GUI:: is needed: inside the class the plain name would find this member instead of the
    // free function.
    return GUI::SliderFromStoredValue(stored, GetMorphExtents(slider), inverted, bipolar);
}

float GUIPaperdoll::StoredValueFromSlider(int32_t slider, float position, bool inverted, bool bipolar) const
{
    return GUI::StoredValueFromSlider(position, GetMorphExtents(slider), inverted, bipolar);
}

float GUIPaperdoll::GetMorphSliderPosition(int32_t slider) const
{
    return SliderFromStoredValue(slider, GetAppearanceValue(slider), MorphSliderIsInverted(slider),
                                 MorphSliderIsBipolar(slider));
}

void GUIPaperdoll::SetMorphSliderPosition(int32_t slider, float position)
{
    // Only the value changes here; the target weights follow when ApplyValuesToMorph next runs.
    SetAppearanceValue(slider, StoredValueFromSlider(slider, position, MorphSliderIsInverted(slider),
                                                     MorphSliderIsBipolar(slider)));
    RequestMorphRebuild();
}

// An index out of range reads as 0 rather than touching memory outside the array.
float GUIPaperdoll::GetAppearanceValue(int32_t index) const
{
    return index >= 0 && index < kAppearanceValueCount ? m_values[static_cast<size_t>(index)] : 0.0f;
}

// Asks for no rebuild and leaves the description alone, which is up to the caller. An index out of
// range is ignored.
void GUIPaperdoll::SetAppearanceValue(int32_t index, float value)
{
    if (index >= 0 && index < kAppearanceValueCount)
        m_values[static_cast<size_t>(index)] = value;
}

// --- the description from the values and back

void GUIPaperdoll::ApplyValuesToMorph(std::span<const float, kAppearanceValueCount> values, bool fromSnapshot)
{
    // The values may be the paperdoll's own, which the setters below do not touch.
    if (fromSnapshot)
        m_headMorph->targets = m_morphBase;
    // Restored from the snapshot, the sliders' targets stand at 0, so the rows below have nothing
    // to give back. Without it, weights from before are still in the list and must first be
    // returned to their base heads.
    const int32_t set = GetRaceGenderIndex();
    const std::span<const MorphSliderTarget> rows = HeadMorphSliderTargets();
    // The table has to keep the rows of one slider side by side: the choices are applied after the
    // last row of their slider, and SyncValuesFromMorph groups the rows in the same way.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const MorphSliderTarget& row = rows[i];
        SetPairedTarget(YDBase::YDString(row.name), values[static_cast<size_t>(row.slider)], row.positive,
                        row.baseType, fromSnapshot);
        // The end of the table is tested first, so the row after the last one is never read.
        const bool lastOfSlider = i + 1 == rows.size() || rows[i + 1].slider != row.slider;
        if (!lastOfSlider)
            continue;
        int32_t choice = 0;
        if (row.slider == 6)
        {
            // The shapes are cleared with give-back even at a bake, because the snapshot can hold
            // one: SnapshotMorphBase zeroes the sliders but keeps the chosen shape. A shape at 0.6
            // then returns 0.6 to its base head before the current choice is applied.
            for (int32_t c = 1; c <= kShapeChoice10Count; ++c)
                if (const ShapeChoice10* shape = FindShapeChoice10(set, c))
                {
                    SetPairedTarget(YDBase::YDString(shape->baseType0), 0.0f, true, 0, false);
                    SetPairedTarget(YDBase::YDString(shape->baseType2), 0.0f, true, 2, false);
                }
            // The choice comes from m_values and not from the values passed in, so it counts even
            // while SnapshotMorphBase passes zeros.
            if (TruncateChoice(m_values[kValueShape10], choice) && choice != 0)
                if (const ShapeChoice10* shape = FindShapeChoice10(set, choice))
                {
                    // One choice sets two targets of equal weight, one against base head 0 and one
                    // against base head 2.
                    SetPairedTarget(YDBase::YDString(shape->baseType0), shape->weight, true, 0, fromSnapshot);
                    SetPairedTarget(YDBase::YDString(shape->baseType2), shape->weight, true, 2, fromSnapshot);
                }
        }
        else if (row.slider == 29)
        {
            // Here the number of choices depends on the set, and a shape has a single target,
            // against base head 0.
            for (int32_t c = 1; c <= ShapeChoice30Count(set); ++c)
                if (const ShapeChoice30* shape = FindShapeChoice30(set, c))
                    SetPairedTarget(YDBase::YDString(shape->name), 0.0f, true, 0, false);
            if (TruncateChoice(m_values[kValueShape30], choice) && choice != 0)
                if (const ShapeChoice30* shape = FindShapeChoice30(set, choice))
                    SetPairedTarget(YDBase::YDString(shape->name), shape->weight, true, 0, fromSnapshot);
        }
    }
}

// Applying zeros hands the sliders' weights back to the base heads: a target at 0.4 with its base
// at 0.6 leaves the base alone at 1.0. What is left is the start of every bake.
void GUIPaperdoll::SnapshotMorphBase()
{
    const std::array<float, kAppearanceValueCount> zeros{};
    ApplyValuesToMorph(zeros, false);
    m_morphBase = m_headMorph->targets;
}

// The reverse of ApplyValuesToMorph: works the values out from the description. In SelectHead it
// follows ResetHeadMorph, whose defaults stay wherever nothing below writes a value.
void GUIPaperdoll::SyncValuesFromMorph()
{
    const HeadMorphDescription& head = *m_headMorph;
    const MorphConfig& config = LoadMorphConfig();
    const int32_t set = GetRaceGenderIndex();
    // The fallback is for a parameter with no entry at all; an entry that holds 0 gives 0.
    const auto floatOr = [&](const char16_t* material, const char16_t* parameter, int32_t index, float fallback) {
        const int32_t found = FindFloatParameter(YDBase::YDString(material), YDBase::YDString(parameter), index);
        return found < 0 ? fallback : head.floatParameters[static_cast<size_t>(found)].value;
    };
    const auto isSet = [&](const char16_t* material, const char16_t* parameter, int32_t index) {
        return floatOr(material, parameter, index, 0.0f) > kMorphParameterSetThreshold;
    };
    // A tint that is not in the list reads as position 0.
    const auto tintIn = [&](int32_t tint, MorphConfigList list) {
        return static_cast<float>(PositionInList(config.GetList(list), head.tints[static_cast<size_t>(tint)]));
    };

    // The morph sliders: each from its base-type-0 targets.
    const std::span<const MorphSliderTarget> rows = HeadMorphSliderTargets();
    // Each pass takes the run of rows that share a slider. The inner loop moves past at least the
    // first of them, so the outer loop is sure to advance.
    for (size_t first = 0; first < rows.size();)
    {
        const int32_t slider = rows[first].slider;
        float value = 0.0f;
        int32_t count = 0;
        const MorphSliderTarget* single = nullptr;
        size_t next = first;
        for (; next < rows.size() && rows[next].slider == slider; ++next)
        {
            // Rows against the other base heads are set from the same slider value, so adding them
            // in would count it more than once.
            if (rows[next].baseType != 0)
                continue;
            const float weight = GetTargetWeight(YDBase::YDString(rows[next].name));
            // Both sides make one signed value: 0 on the positive side and 0.3 on the other give
            // -0.3.
            value += rows[next].positive ? weight : -weight;
            single = &rows[next];
            ++count;
        }
        // A lone target gives its weight as it is, without the sign of its side.
        if (count == 1)
            value = GetTargetWeight(YDBase::YDString(single->name));
        m_values[static_cast<size_t>(slider)] = value;
        first = next;
    }

    m_values[kValueEyeColour] = tintIn(HeadMorphNames::kTintEye, MorphConfigList::EyesColors);
    m_values[kValueEyeMakeupColour] = tintIn(HeadMorphNames::kTintEyeMakeup, MorphConfigList::EyesMakeupColors);
    // A head without this entry counts as full intensity. The makeup shares one parameter: channel
    // 0 is for the lips, 1 for the eyes and 2 for the blush.
    m_values[kValueEyeMakeupIntensity] = floatOr(HeadMorphNames::kFaceMaterial, HeadMorphNames::kTintMaskColours, 1, 1.0f);

    m_values[kValueShape10] = 0.0f;
    // The first choice with weight wins. Its target against base head 0 is enough to tell, since
    // both targets are set with one weight.
    for (int32_t c = 1; c <= kShapeChoice10Count; ++c)
        if (const ShapeChoice10* shape = FindShapeChoice10(set, c);
            shape && GetTargetWeight(YDBase::YDString(shape->baseType0)) > kMorphWeightThreshold)
        {
            m_values[kValueShape10] = static_cast<float>(c);
            break;
        }
    m_values[kValueShape30] = 0.0f;
    for (int32_t c = 1; c <= ShapeChoice30Count(set); ++c)
        if (const ShapeChoice30* shape = FindShapeChoice30(set, c);
            shape && GetTargetWeight(YDBase::YDString(shape->name)) > kMorphWeightThreshold)
        {
            m_values[kValueShape30] = static_cast<float>(c);
            break;
        }

    // The tattoo: the last choice with the mask's texture on the channel that carries weight.
    int32_t channel = 0;
    m_values[kValueTattoo] = 0.0f;
    const int32_t mask = FindTextureParameter(YDBase::YDString(HeadMorphNames::kFaceMaterial), YDBase::YDString(HeadMorphNames::kTattooMask));
    if (mask >= 0)
    {
        // When no channel carries weight, channel stays 0, and both the search below and the
        // intensity go by that.
        for (int32_t u = 0; u < 4; ++u)
            if (isSet(HeadMorphNames::kFaceMaterial, HeadMorphNames::kTattooParameters, u))
            {
                channel = u;
                break;
            }
        const YDBase::YDString& texture = head.textureParameters[static_cast<size_t>(mask)].texture;
        for (size_t i = 0; i < m_tattooChoices.size(); ++i)
            if (m_tattooChoices[i].texture == texture && m_tattooChoices[i].channel == channel)
                m_values[kValueTattoo] = static_cast<float>(i);
    }
    m_values[kValueTattooColour] = tintIn(HeadMorphNames::kTintFirstTattoo, MorphConfigList::TattooColors);
    m_values[kValueTattooIntensity] = floatOr(HeadMorphNames::kFaceMaterial, HeadMorphNames::kTattooParameters, channel, 1.0f);

    m_values[kValueFacialHairWeight] = -1.0f;
    for (int32_t d = 0; d < 4; ++d)
        if (isSet(HeadMorphNames::kFaceMaterial, HeadMorphNames::kFacialHairWeights, d))
        {
            m_values[kValueFacialHairWeight] = static_cast<float>(d);
            break;
        }
    int32_t pattern = 0;
    // Channels 4 and 6 set give 1 | 4 = 5, which SetFacialHairPattern splits into the same two
    // channels again.
    for (int32_t t = 0; t < 4; ++t)
        if (isSet(HeadMorphNames::kFaceMaterial, HeadMorphNames::kFacialHairWeights, 4 + t))
            pattern |= 1 << t;
    m_values[kValueFacialHairPattern] = static_cast<float>(pattern);
    m_values[kValueBrowStubbleColour] = tintIn(HeadMorphNames::kTintBrowStubble, MorphConfigList::BrowStubbleColors);

    int32_t cut = 0;
    // The cut counts from 1, with 0 for none: weight on channel 5 means g = 1 and cut 2. Here any
    // weight above 0 counts, without the threshold used for the face.
    for (int32_t g = 0; g < 4; ++g)
        if (floatOr(HeadMorphNames::kHairMaterial, HeadMorphNames::kFacialHairWeights, 4 + g, 0.0f) > 0.0f)
        {
            cut = g + 1;
            break;
        }
    const std::vector<YDBase::YDString>& hairs = config.GetHairs(set);
    const std::vector<int32_t>& cuts = config.GetHairCuts(set);
    // The part's name alone does not settle the hair; the cut listed at the same position must
    // match too. The loop stops at the shorter list, and without a match the value stays as it
    // was.
    for (size_t j = 0; j < hairs.size() && j < cuts.size(); ++j)
        if (hairs[j] == head.parts[kHeadMorphHairPart] && cuts[j] == cut)
        {
            m_values[kValueHair] = static_cast<float>(j);
            break;
        }
    m_values[kValueBeard] = static_cast<float>(PositionInList(config.GetBeards(set), head.parts[kHeadMorphBeardPart]));
    m_values[kValueHairColour] = tintIn(HeadMorphNames::kTintHair, MorphConfigList::HairColors);
    // A head without a diffuse texture and one whose texture is not in the list both end at
    // position 0.
    m_values[kValueSkin] = 0.0f;
    if (const int32_t skin = FindTextureParameter(YDBase::YDString(HeadMorphNames::kFaceMaterial), YDBase::YDString(HeadMorphNames::kDiffuse));
        skin >= 0)
        m_values[kValueSkin] = static_cast<float>(
            PositionInList(config.GetList(MorphConfigList::Skins), head.textureParameters[static_cast<size_t>(skin)].texture));
    m_values[kValueSkinColour] = tintIn(HeadMorphNames::kTintSkin, MorphConfigList::SkinColors);
    m_values[kValueBlushColour] = tintIn(HeadMorphNames::kTintBlush, MorphConfigList::BlushMakeupColors);
    m_values[kValueBlushIntensity] = floatOr(HeadMorphNames::kFaceMaterial, HeadMorphNames::kTintMaskColours, 2, 1.0f);
    m_values[kValueLipColour] = tintIn(HeadMorphNames::kTintLip, MorphConfigList::LipMakeupColors);
    m_values[kValueLipIntensity] = floatOr(HeadMorphNames::kFaceMaterial, HeadMorphNames::kTintMaskColours, 0, 1.0f);
}

// --- reset, heads and head files

void GUIPaperdoll::ResetHeadMorph()
{
    // The old description goes away here, with any reference into it. m_morphBase still holds the
    // previous head's targets, so SnapshotMorphBase must run before the next bake, or that bake
    // would bring them back.
    m_headMorph = std::make_unique<HeadMorphDescription>();
    m_values.fill(0.0f);
    // The intensities start at 1 because the colour setters write them as channel weights; at 0, a
    // newly chosen colour would carry no weight.
    m_values[kValueEyeMakeupIntensity] = 1.0f;
    m_values[kValueBlushIntensity] = 1.0f;
    m_values[kValueLipIntensity] = 1.0f;
    m_values[kValueTattooIntensity] = 1.0f;
    // -1 means none here, while the 0 from the fill above would mean channel 0.
    m_values[kValueFacialHairWeight] = -1.0f;
    m_values[kValueBrowStubbleColour] = -1.0f;
    // SetTattooColour ends in a rebuild request, and ComposeHeadMorph does nothing while this flag
    // is up, so a half-reset head is not composed. The old value is put back because a caller may
    // have raised the flag already.
    const bool busy = m_composeBusy;
    m_composeBusy = true;
    SetTattooColour(0.0f);
    m_composeBusy = busy;
    // The base heads at weight 0: none keeps an entry (nor needs loading until a slider moves).
    for (int32_t type : {1, 2, 0})
        SetTargetWeight(YDBase::YDString(HeadMorphBaseHead(type)), 0.0f, false);
    // These are vector entries; the tattoo weights that SetTattoo writes are float entries under
    // the same parameter name, kept in a list of their own.
    for (int32_t index = 1; index <= 4; ++index)
        SetVectorParameter(YDBase::YDString(HeadMorphNames::kFaceMaterial), YDBase::YDString(HeadMorphNames::kTattooParameters), index,
                           Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    SetVectorParameter(YDBase::YDString(HeadMorphNames::kFaceMaterial), YDBase::YDString(HeadMorphNames::kFacialHairColour), 0,
                       Math::Vector4f(0.08f, 0.04f, 0.05f, 1.0f));
    SetFloatParameter(YDBase::YDString(HeadMorphNames::kFaceMaterial), YDBase::YDString(HeadMorphNames::kFacialHairWeights), 4, 0.0f);
}

void GUIPaperdoll::SelectHead(float index, bool rebuild, bool queued)
{
    // Only the immediate path takes the worn morph off first; a queued rebuild leaves it on here.
    if (rebuild && !queued && m_shown)
        m_shown->DropHeadMorph();
    ResetHeadMorph();
    // Stored after the reset, which zeroes the values. EntryAt below still gets the raw index, so
    // a value that is no number is kept as 0 without loading head 0.
    m_values[kValueHead] = std::isfinite(index) ? index : 0.0f;
    // A position that is no number, or lies outside the list, names no head: the reset stays.
    YDBase::YDString head = EntryAt(LoadMorphConfig().GetHeads(GetRaceGenderIndex()), index);
    // The result can be ignored: a refused file leaves the reset description, and the steps below
    // work on that just as well.
    if (!head.IsEmpty())
        LoadHeadFile(head);
    // The values have to be read first, because the snapshot takes the sliders' weights out of the
    // targets they are read from.
    SyncValuesFromMorph();
    SnapshotMorphBase();
    if (rebuild)
    {
        if (queued)
            RequestMorphRebuild();
        else
            ComposeHeadMorph();
    }
    if (m_lister)
        m_lister->AppearanceValuesChanged();
}

bool GUIPaperdoll::LoadHeadFile(const YDBase::YDString& resourceName)
{
    if (resourceName.IsEmpty())
        return false;
    YDResMan::ResourceHandle resource = YDResMan::RequestContentAndWait(resourceName, kHeadFileReadPriority);
    if (resource.IsEmpty())
    {
        QM_LOG(Warning, u"Paperdoll: no head file \"%s\"; the head stays the base head", resourceName);
        return false;
    }
    // The span points into the resource's data, so the handle has to live until ReadHeadFile
    // returns.
    return ReadHeadFile(std::span<const uint8_t>(static_cast<const uint8_t*>(resource.GetData()), resource.GetSize()),
                        resourceName);
}

bool GUIPaperdoll::ReadHeadFile(std::span<const uint8_t> bytes, const YDBase::YDString& name)
{
    // The length is tested first, which keeps the eight signature bytes inside the data.
    if (bytes.size() < kHeadFileMinimumBytes || std::memcmp(bytes.data(), "GFF V4.0", 8) != 0)
    {
        QM_LOG(Warning, u"Paperdoll: the head file \"%s\" is not a GFF V4.0 file; the head stays the base head", name);
        return false;
    }
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    if (root.IsEmpty() || GFF4StructView::IsRootCut(bytes.data(), bytes.size()))
    {
        QM_LOG(Warning, u"Paperdoll: the head file \"%s\" is cut short; the head stays the base head", name);
        return false;
    }
    if (!ReadMorphDescription(root, true))
    {
        QM_LOG(Warning, u"Paperdoll: the head file \"%s\" was refused", name);
        return false;
    }
    return true;
}

// Lays the struct over the current description instead of starting a new one: what the struct
// lacks keeps its value. That is why SelectHead resets before it loads.
bool GUIPaperdoll::ReadMorphDescription(const GFF4StructView& root, bool applyOriginTattoo)
{
    if (root.IsEmpty())
        return false;
    if (const char16_t* reason = HeadMorphStructCheck(root).Check())
    {
        QM_LOG(Warning, u"Paperdoll: a head morph with %s is refused", reason);
        return false;
    }
    HeadMorphDescription& head = *m_headMorph;
    const std::vector<YDBase::YDString> parts = ReadHeadMorphStrings(root, HeadMorphField::Parts);
    // Surplus names are dropped, and slots without a name in the file stay as they are. An empty
    // part name is taken over, whereas an empty tint below leaves the tint alone.
    for (size_t i = 0; i < parts.size() && i < head.parts.size(); ++i)
        head.parts[i] = parts[i];
    const std::vector<YDBase::YDString> tints = ReadHeadMorphStrings(root, HeadMorphField::Tints);
    for (size_t i = 0; i < tints.size() && i < head.tints.size(); ++i)
        if (!tints[i].IsEmpty())
            head.tints[i] = tints[i];

    const GFF4ListView targets = root.GetListByLabel(HeadMorphField::Targets);
    for (uint32_t i = 0; i < targets.GetCount(); ++i)
    {
        const GFF4StructView element = targets.GetElement(i);
        // Going through SetTargetWeight applies its rules: an entry without a name is passed over,
        // a tiny weight leaves no entry, and a repeated name replaces the earlier weight.
        SetTargetWeight(element.GetStringByLabel(HeadMorphField::TargetName, {}), element.GetFloatByLabel(HeadMorphField::TargetWeight, 0.0f),
                        false);
    }
    const GFF4ListView floats = root.GetListByLabel(HeadMorphField::FloatParameters);
    for (uint32_t i = 0; i < floats.GetCount(); ++i)
    {
        const GFF4StructView element = floats.GetElement(i);
        head.floatParameters.push_back({element.GetStringByLabel(HeadMorphField::Material, {}),
                                        element.GetStringByLabel(HeadMorphField::Parameter, {}), ReadHeadMorphIndex(element),
                                        element.GetFloatByLabel(HeadMorphField::FloatValue, 0.0f)});
    }
    const GFF4ListView vectors = root.GetListByLabel(HeadMorphField::VectorParameters);
    for (uint32_t i = 0; i < vectors.GetCount(); ++i)
    {
        const GFF4StructView element = vectors.GetElement(i);
        head.vectorParameters.push_back(
            {element.GetStringByLabel(HeadMorphField::Material, {}), element.GetStringByLabel(HeadMorphField::Parameter, {}),
             ReadHeadMorphIndex(element),
             element.GetVector4ByLabel(HeadMorphField::VectorValue, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f))});
    }
    const GFF4ListView textures = root.GetListByLabel(HeadMorphField::TextureParameters);
    for (uint32_t i = 0; i < textures.GetCount(); ++i)
    {
        const GFF4StructView element = textures.GetElement(i);
        head.textureParameters.push_back({element.GetStringByLabel(HeadMorphField::TextureMaterial, {}),
                                          element.GetStringByLabel(HeadMorphField::TextureParameter, {}),
                                          element.GetStringByLabel(HeadMorphField::TextureName, {})});
    }

    // Must come before SetTattoo, which looks its argument up in these choices and merely stores
    // the number when there are none.
    RebuildTattooChoices();
    if (applyOriginTattoo && m_source)
    {
        const int32_t origin = m_world.GetOrigin(*m_source);
        const int32_t racialType = SourceRacialType();
        // These two pairs of origin and race get tattoo choice 1 in place of what the file names;
        // others keep the file's.
        if ((origin == 1 && racialType == 2) || (origin == 2 && racialType == 1))
        {
            // The flag is raised around the setter and put back for the same reason as in
            // ResetHeadMorph.
            const bool busy = m_composeBusy;
            m_composeBusy = true;
            SetTattoo(1.0f);
            m_composeBusy = busy;
        }
    }
    return true;
}

// --- the setters the composer calls

void GUIPaperdoll::SetEyeMakeupColour(float choice)
{
    m_values[kValueEyeMakeupColour] = choice;
    YDBase::YDString& tint = m_headMorph->tints[HeadMorphNames::kTintEyeMakeup];
    tint = EntryAt(LoadMorphConfig().GetList(MorphConfigList::EyesMakeupColors), choice);
    // A choice without a colour turns the channel off but keeps the intensity value. With 0.6
    // stored, the channel goes to 0 and returns to 0.6 at the next real colour.
    SetFloatParameter(YDBase::YDString(HeadMorphNames::kFaceMaterial), YDBase::YDString(HeadMorphNames::kTintMaskColours), 1,
                      tint.IsEmpty() ? 0.0f : m_values[kValueEyeMakeupIntensity]);
    RequestMorphRebuild();
}

void GUIPaperdoll::SetBlushColour(float choice)
{
    m_values[kValueBlushColour] = choice;
    YDBase::YDString& tint = m_headMorph->tints[HeadMorphNames::kTintBlush];
    tint = EntryAt(LoadMorphConfig().GetList(MorphConfigList::BlushMakeupColors), choice);
    // Channel 2 has to agree with the one SyncValuesFromMorph reads the blush intensity from.
    SetFloatParameter(YDBase::YDString(HeadMorphNames::kFaceMaterial), YDBase::YDString(HeadMorphNames::kTintMaskColours), 2,
                      tint.IsEmpty() ? 0.0f : m_values[kValueBlushIntensity]);
    RequestMorphRebuild();
}

void GUIPaperdoll::SetLipColour(float choice)
{
    m_values[kValueLipColour] = choice;
    YDBase::YDString& tint = m_headMorph->tints[HeadMorphNames::kTintLip];
    tint = EntryAt(LoadMorphConfig().GetList(MorphConfigList::LipMakeupColors), choice);
    // Channel 0 keeps the lips apart from the eyes and the blush within the same parameter.
    SetFloatParameter(YDBase::YDString(HeadMorphNames::kFaceMaterial), YDBase::YDString(HeadMorphNames::kTintMaskColours), 0,
                      tint.IsEmpty() ? 0.0f : m_values[kValueLipIntensity]);
    RequestMorphRebuild();
}

void GUIPaperdoll::SetTattoo(float choice)
{
    // Set before the early return, so it follows the choice even when there is no list to apply it
    // from.
    m_hasTattoo.SetValue(choice != 0.0f);
    // With no choices known, only the number is kept: the description does not change and no
    // rebuild is asked for.
    if (m_tattooChoices.empty())
    {
        m_values[kValueTattoo] = choice;
        return;
    }
    // A position that names no choice gives a default TattooChoice, so the code below needs no
    // separate error path.
    const auto choiceAt = [&](float position) {
        int32_t index = 0;
        if (!TruncateChoice(position, index) || index < 0 || static_cast<size_t>(index) >= m_tattooChoices.size())
            return TattooChoice{};
        return m_tattooChoices[static_cast<size_t>(index)];
    };
    const YDBase::YDString face(HeadMorphNames::kFaceMaterial);
    const YDBase::YDString weights(HeadMorphNames::kTattooParameters);
    // The old choice's channel is cleared while m_values still names it; one line later it could
    // not be found. Going from channel 1 to channel 2 leaves 1 at 0 and puts the intensity on 2.
    SetFloatParameter(face, weights, choiceAt(m_values[kValueTattoo]).channel, 0.0f);
    m_values[kValueTattoo] = choice;
    const TattooChoice chosen = choiceAt(choice);
    // The texture is written even when it is empty, so the old mask does not stay behind; only a
    // real texture is given weight.
    SetTextureParameter(face, YDBase::YDString(HeadMorphNames::kTattooMask), chosen.texture);
    if (!chosen.texture.IsEmpty())
        SetFloatParameter(face, weights, chosen.channel, m_values[kValueTattooIntensity]);
    RequestMorphRebuild();
}

void GUIPaperdoll::SetTattooColour(float choice)
{
    m_values[kValueTattooColour] = choice;
    const YDBase::YDString colour = EntryAt(LoadMorphConfig().GetList(MorphConfigList::TattooColors), choice);
    // The tattoo tints all get one colour, which is why SyncValuesFromMorph can read it from the
    // first alone.
    for (int32_t i = 0; i < HeadMorphNames::kTintTattooCount; ++i)
        m_headMorph->tints[static_cast<size_t>(HeadMorphNames::kTintFirstTattoo + i)] = colour;
    RequestMorphRebuild();
}

void GUIPaperdoll::SetFacialHairPattern(float bits)
{
    m_values[kValueFacialHairPattern] = bits;
    int32_t pattern = 0;
    // A value that cannot be converted counts as no pattern, whatever the failed conversion left
    // in the variable.
    if (!TruncateChoice(bits, pattern))
        pattern = 0;
    // The bits that are off are written too, which clears what an earlier pattern set: 5 gives 1,
    // 0, 1, 0 on channels 4 to 7. Higher bits are ignored.
    for (int32_t bit = 0; bit < 4; ++bit)
        SetFloatParameter(YDBase::YDString(HeadMorphNames::kFaceMaterial), YDBase::YDString(HeadMorphNames::kFacialHairWeights), 4 + bit,
                          (pattern >> bit) & 1 ? 1.0f : 0.0f);
    RequestMorphRebuild();
}

void GUIPaperdoll::SetBeard(float choice)
{
    m_values[kValueBeard] = choice;
    // A choice outside the list leaves the part empty, which BakeHeadMorph takes as no beard.
    m_headMorph->parts[kHeadMorphBeardPart] = EntryAt(LoadMorphConfig().GetBeards(GetRaceGenderIndex()), choice);
    RequestMorphRebuild();
}

void GUIPaperdoll::RebuildTattooChoices()
{
    // The choices depend on the creature's race and origin, so ReadMorphDescription builds them
    // anew for each description it accepts. Without a creature the origin is passed as 0.
    m_tattooChoices = BuildTattooChoices(m_source != nullptr, SourceRacialType(),
                                         m_source ? m_world.GetOrigin(*m_source) : 0,
                                         LoadMorphConfig().GetList(MorphConfigList::Tattoos));
}

// --- baking and composing

void GUIPaperdoll::BakeHeadMorph(HeadMorphDescription& out)
{
    // Starting from the snapshot keeps bakes from piling up on each other. The rules that follow
    // change the paperdoll's own values and description too, not just the copy handed out.
    ApplyValuesToMorph(m_values, true);
    if (!m_headMorph->parts[kHeadMorphBeardPart].IsEmpty())
    {
        // The beard hides the mouth, cheeks and jaw: their sliders go back to the middle (seen from
        // the next bake on) and the shapes under the beard lose their weight now.
        for (int32_t slider : kBeardHiddenSliders)
            SetMorphSliderPosition(slider, 0.0f);
        for (const BeardNeutralisedTarget& target : BeardNeutralisedTargets())
        {
            const YDBase::YDString name(target.name);
            // Setting 0 with give-back returns the weight: a target at 0.3 leaves its base head
            // 0.3 heavier. Targets without weight are passed over.
            if (std::fabs(GetTargetWeight(name)) >= kMorphWeightThreshold)
                SetPairedTarget(name, 0.0f, true, target.baseType, false);
        }
    }
    // Gender 1 has its makeup colours put back to position 0, and for race type 2 its facial hair
    // pattern cleared; otherwise the beard goes to position 0 and the pattern is cleared. The
    // setters write m_values as well, so the earlier choices are not kept.
    if (SourceGender() == 1)
    {
        SetBlushColour(0.0f);
        SetEyeMakeupColour(0.0f);
        SetLipColour(0.0f);
        if (SourceRacialType() == 2)
            SetFacialHairPattern(0.0f);
    }
    else
    {
        SetBeard(0.0f);
        SetFacialHairPattern(0.0f);
    }
    // Copied last, so that the beard and gender rules are in the copy.
    out = *m_headMorph;
}

void GUIPaperdoll::PrepareMorphTask(ComposeMorphTask& task)
{
    // Bakes straight into the task's own description. ComposeMorphTask::Compose then works from
    // the task's members and does not read the paperdoll's.
    BakeHeadMorph(task.GetDescription());
}

void GUIPaperdoll::CommandCreateMorph::Complete()
{
    // An idle command has nothing to finish and returns without waiting. A busy one blocks the
    // caller until its task is done, and only then runs Execute.
    if (!m_busy)
        return;
    WaitForTask();
    Execute();
}

HeadMorphPointer ComposeMorphTask::Compose()
{
    if (!m_head)
        return nullptr;
    // A task's morph gets a number after the prefix, unlike the synchronous morph, which has the
    // bare name.
    const YDBase::YDString name = YDBase::YDString(kWorkerMorphPrefix) + YDBase::YDString(NextHeadMorphNumber());
    GraphicsStructures::MorphReference morph = ComposeHeadMorphOnto(*m_head, m_description, name);
    if (!morph)
        return nullptr;
    return std::make_shared<ComposedHeadMorph>(std::move(morph));
}

void GUIPaperdoll::ComposeHeadMorph()
{
    // Without a creature on show there is nobody to wear the morph. The flag stops a nested call,
    // since the setters used by the bake ask for a rebuild themselves.
    if (!m_shown || m_composeBusy)
        return;
    HeadMorphDescription baked;
    m_composeBusy = true;
    BakeHeadMorph(baked);
    // Going straight to false is right here, since the test above let only false through; the
    // other places restore the value they found.
    m_composeBusy = false;
    GraphicsStructures::MorphReference morph =
        ComposeHeadMorphOnto(m_mergedHead, baked, YDBase::YDString(kSynchronousMorphName));
    // When nothing could be composed, null is passed on, and the creature is placed on the stage
    // all the same.
    m_shown->ApplyHeadMorph(morph ? std::make_shared<ComposedHeadMorph>(std::move(morph)) : nullptr);
    // The creature keeps the morph; the merged head is only the composer's.
    if (m_mergedHead.object)
        m_mergedHead.object->RemoveMorph();
    PlaceOnStage();
}

void GUIPaperdoll::StoreHeadMorphInGameState()
{
    StoreHeadMorphInGameState(FindGameStateCharacterStruct());
}

void GUIPaperdoll::StoreHeadMorphInGameState(const GFF4Struct& character)
{
    // With no creature the head is neither stored nor confirmed.
    if (!m_source)
        return;
    // Whatever is queued is done now: the confirmed head is the newest one.
    RunQueueOut();

    GraphicsStructures::MorphReference morph;
    // The morph already worn is preferred, so the stored head is the one seen and no second
    // composition is needed.
    if (m_shown)
        morph = m_shown->GetHeadMorph();
    if (!morph)
    {
        // No display creature wears the head (a world that stages none, or whose creatures do not
        // say what they wear): the description is the head, composed here as it would be worn.
        HeadMorphDescription baked;
        // Saved and restored, because unlike ComposeHeadMorph this method does not test the flag
        // on entry.
        const bool busy = m_composeBusy;
        m_composeBusy = true;
        BakeHeadMorph(baked);
        m_composeBusy = busy;
        morph = ComposeHeadMorphOnto(m_mergedHead, baked, YDBase::YDString(kSynchronousMorphName));
    }
    HeadMorphPointer confirmed;
    if (morph)
    {
        // A morph composed by a task arrives with a numbered name; it is stored under the plain
        // one.
        morph->SetName(YDBase::YDString(kSynchronousMorphName));
        std::vector<uint8_t> bytes;
        // The steps are chained, so nothing is stored unless the bytes could be written. A failure
        // is only logged, and the appearance is still confirmed below.
        if (!GraphicsStructures::WriteMorphGFFBytes(*morph, morph->GetDriver(), GFF4::PlatformPC, bytes))
            QM_LOG(Error, u"Paperdoll: the hero's head could not be written; the game keeps the head it had");
        else if (!StoreHeadMorphBytes(character, bytes))
            QM_LOG(GUI, u"Paperdoll: no character struct in the game state; the hero's head is not stored");
        else
            QM_LOG(GUI, u"Paperdoll: the hero's head is stored (%u bytes)", static_cast<uint32_t>(bytes.size()));
        confirmed = std::make_shared<ComposedHeadMorph>(morph);
    }
    // Runs with a null morph too, when neither the creature nor the composition gave one.
    m_world.ConfirmAppearance(*m_source, confirmed);
}
}
