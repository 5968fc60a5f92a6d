/*
 * Works on the value description of a head: finds entries in its lists, converts between slider
 * positions and stored values, and turns the description into the morph a merged head object
 * wears. ComposeHeadMorphOnto is the path to the model: it merges the parts if needed, translates
 * the description, applies it under a name and fetches the resulting morph by that same name. The
 * functions at the end keep a head's bytes in the game state; clearing, testing and reading look
 * the character struct up afresh on each call, while StoreHeadMorphBytes takes it from its caller.
 */
#include "gui/chargen/core/HeadMorph.h"

#include "base/app/services/IGraphicsStructures.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "graphics/scene/Morph.h"
#include "script/data/Gff4Values.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4Types.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace GUI
{
void HeadMorphDescription::Reset()
{
    // Parts and tints are addressed by position, so they are refilled to their fixed lengths
    // instead of cleared; the lists below are searched by key and may be empty.
    parts.assign(kHeadMorphPartCount, YDBase::YDString());
    tints.assign(kHeadMorphTintCount, YDBase::YDString());
    targets.clear();
    floatParameters.clear();
    vectorParameters.clear();
    textureParameters.clear();
}

int32_t FindMorphTarget(const HeadMorphDescription& description, const YDBase::YDString& name)
{
    for (size_t i = 0; i < description.targets.size(); ++i)
        if (description.targets[i].name.EqualsNoCase(name))
            return static_cast<int32_t>(i);
    return -1;
}

namespace
{
template <class Parameter>
bool HeadMorphParameterIs(const Parameter& entry, const YDBase::YDString& material, const YDBase::YDString& parameter)
{
    return entry.material.EqualsNoCase(material) && entry.parameter.EqualsNoCase(parameter);
}

template <class Parameter, class Match>
int32_t FindHeadMorphParameter(const std::vector<Parameter>& list, Match match)
{
    // The first match wins, and its distance from the start is the position handed back.
    const auto found = std::find_if(list.begin(), list.end(), match);
    return found == list.end() ? -1 : static_cast<int32_t>(found - list.begin());
}
}

int32_t FindMorphFloatParameter(const HeadMorphDescription& description, const YDBase::YDString& material,
                                const YDBase::YDString& parameter, int32_t index)
{
    // The index is part of the key: one material parameter may have several entries that differ
    // only there. Comparing it first also spares the two string comparisons for most mismatches.
    return FindHeadMorphParameter(description.floatParameters, [&](const MorphFloatParameter& entry) {
        return entry.index == index && HeadMorphParameterIs(entry, material, parameter);
    });
}

int32_t FindMorphVectorParameter(const HeadMorphDescription& description, const YDBase::YDString& material,
                                 const YDBase::YDString& parameter, int32_t index)
{
    return FindHeadMorphParameter(description.vectorParameters, [&](const MorphVectorParameter& entry) {
        return entry.index == index && HeadMorphParameterIs(entry, material, parameter);
    });
}

int32_t FindMorphTextureParameter(const HeadMorphDescription& description, const YDBase::YDString& material,
                                  const YDBase::YDString& parameter)
{
    return FindHeadMorphParameter(description.textureParameters, [&](const MorphTextureParameter& entry) {
        return HeadMorphParameterIs(entry, material, parameter);
    });
}

int32_t RaceGenderIndexOf(int32_t racialType, int32_t gender)
{
    // Each race takes two neighbouring sets, the male one first: racial type 2 with gender 1 gives
    // 4, racial type 1 with gender 2 gives 3. A gender other than 1 takes the second set.
    const int32_t base = racialType == 1 ? 2 : racialType == 2 ? 4 : 0;
    return base + (gender == 1 ? 0 : 1);
}

float SliderFromStoredValue(float stored, const MorphSliderExtents& extents, bool inverted, bool bipolar)
{
    const float n = extents.negative;
    const float p = extents.positive;
    if (bipolar)
    {
        if (stored < -kMorphWeightThreshold)
            return std::max(inverted ? (n - stored) / n : stored / n, -1.0f);
        // Measured against the extent of its own side: with p = 0.8 a stored 0.2 gives 0.25, or
        // 0.75 when inverted. An uninverted 1.2 stops at 1.
        if (stored > kMorphWeightThreshold)
            return std::min(inverted ? (p - stored) / p : stored / p, 1.0f);
        // Zero lies at the middle of a plain slider and at the positive end of an inverted one;
        // StoredValueFromSlider maps position 1 back to p - p = 0.
        return inverted ? 1.0f : 0.0f;
    }
    // Extents that add up to almost nothing leave no range to spread over, and the division below
    // would blow up.
    if (n + p < kMorphWeightThreshold)
        return inverted ? 1.0f : 0.0f;
    // r is the share of the way from -n to p. With n = 0.6 and p = 0.4, a stored 0.15 gives r =
    // 0.75 and position 0.5, or -0.5 when inverted.
    const float r = (n + stored) / (n + p);
    return std::clamp(inverted ? 1.0f - 2.0f * r : 2.0f * r - 1.0f, -1.0f, 1.0f);
}

float StoredValueFromSlider(float position, const MorphSliderExtents& extents, bool inverted, bool bipolar)
{
    const float n = extents.negative;
    const float p = extents.positive;
    if (bipolar)
    {
        // The sign of the position picks the side, and 0 counts as positive. At 0.75 with p = 0.8
        // the result is 0.6, or 0.2 when inverted.
        const float extent = position < 0.0f ? n : p;
        const float scaled = static_cast<float>(position * extent);
        return inverted ? extent - scaled : scaled;
    }
    // Maps -1..1 onto 0..n+p before shifting it. With n = 0.6 and p = 0.4, position 0.5 gives a
    // spread of 0.75, so 0.15, or -0.35 when inverted.
    const float spread = (position + 1.0f) * 0.5f * (n + p);
    return inverted ? p - spread : spread - n;
}

bool TruncateChoice(float value, int32_t& out)
{
    // Checked before the conversion: a NaN, an infinity or a value past the range has no integer,
    // and converting one is undefined.
    if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483648.0f)
        return false;
    // The cast drops the fraction, so 2.9 becomes 2 and -0.7 becomes 0. On failure out keeps what
    // it held.
    out = static_cast<int32_t>(value);
    return true;
}

bool IsSafeMorphTargetName(const YDBase::YDString& name)
{
    if (name.IsEmpty())
        return false;
    // Runs over the counted length, so a zero character inside the name is found as well; code
    // that stops at a terminator would see a shorter name.
    for (uint32_t i = 0; i < name.Length(); ++i)
    {
        const char16_t c = name.data()[i];
        if (c == u'/' || c == u'\\' || c == u':' || c == 0)
            return false;
    }
    return name.Find(u"..") < 0;
}

void ToMorphDescription(const HeadMorphDescription& description, GraphicsStructures::MorphDescription& out)
{
    // Each list of out is assigned or cleared before it is filled, so a used object can be passed
    // in without old entries surviving.
    out.partNames = description.parts;
    out.tintFileNames = description.tints;
    out.targets.clear();
    out.targets.reserve(description.targets.size());
    // A head target is known by its morph, made over the head it shapes.
    for (const MorphTargetEntry& target : description.targets)
        out.targets.push_back({nullptr, target.weight, target.morph});
    out.componentParameters.clear();
    for (const MorphFloatParameter& entry : description.floatParameters)
        out.componentParameters.push_back({entry.material, entry.parameter, entry.index, entry.value});
    out.vectorParameters.clear();
    for (const MorphVectorParameter& entry : description.vectorParameters)
        out.vectorParameters.push_back({entry.material, entry.parameter, entry.index, entry.value});
    out.textureParameters.clear();
    for (const MorphTextureParameter& entry : description.textureParameters)
        out.textureParameters.push_back({entry.material, entry.parameter, entry.texture});
}

// Defined here because the header only forward-declares IBaseObject, and destroying the unique_ptr
// needs the complete type.
MergedHeadObject::MergedHeadObject() = default;
MergedHeadObject::~MergedHeadObject() = default;

void RebuildMergedHead(MergedHeadObject& head, const std::vector<YDBase::YDString>& parts)
{
    // A failed merge leaves object null, so the next call tries again even with the same parts.
    if (head.object && head.parts == parts)
        return;
    head.object.reset();
    // Built here and now: from a worker, the queued form would wait on a construction task that
    // a single worker thread could never run.
    GraphicsStructures::ObjectConstructionRequest values;
    values.requestValue = -1;
    values.secondValue = -1;
    values.thirdValue = 0;
    head.object = GraphicsStructures::GetGraphicsStructuresManager().CreateMergedObjectNow(parts, values, -1);
    head.parts = parts;
}

GraphicsStructures::MorphReference ComposeHeadMorphOnto(MergedHeadObject& head, const HeadMorphDescription& description,
                                                        const YDBase::YDString& name)
{
    // After this the head may be the one from an earlier call, kept because the parts did not
    // change; only the morph is applied anew.
    RebuildMergedHead(head, description.parts);
    if (!head.object)
        return nullptr;
    GraphicsStructures::MorphDescription composed;
    ToMorphDescription(description, composed);
    Graphics::IGraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
    if (!manager.ApplyMorph(head.object.get(), name, &composed))
        return nullptr;
    // The manager files the morph an object composes under its name.
    return manager.GetMorph(name);
}

uint32_t NextHeadMorphNumber()
{
    // Workers of several paperdolls may compose at once.
    static std::atomic<uint32_t> counter{0};
    // Returns the value before the increment, so the first number is 0. Relaxed order is enough
    // because the number only has to be unique and publishes no other data.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

GFF4Struct FindGameStateCharacterStruct()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    SaveGameGff* save = app ? app->GetSaveGameGff() : nullptr;
    // Without an app or a save the result is a default-constructed struct, so callers need no null
    // pointer check.
    return save ? save->GetPlayerCreatureStruct() : GFF4Struct();
}

bool StoreHeadMorphBytes(const GFF4Struct& character, std::span<const uint8_t> bytes)
{
    const GFF4List list = ScriptDataGff4::ValueList(character, kStoredHeadMorphField, GFF4::UInt8);
    // The list takes the exact new length before any element address is fetched, so no bytes of a
    // longer, older head stay behind.
    if (list.IsEmpty() || !ScriptDataGff4::ResizeValues(list, static_cast<uint32_t>(bytes.size())))
        return false;
    for (uint32_t i = 0; i < bytes.size(); ++i)
    {
        uint8_t* at = ScriptDataGff4::ValueAt(list, i);
        if (!at)
            return false;
        *at = bytes[i];
    }
    return true;
}

void ClearStoredHeadMorph()
{
    // An empty span resizes the list to zero and writes nothing. The result is dropped because
    // without a list there is nothing to clear.
    StoreHeadMorphBytes(FindGameStateCharacterStruct(), {});
}

bool HasStoredHeadMorph()
{
    const GFF4Struct character = FindGameStateCharacterStruct();
    return ScriptDataGff4::ValueCount(ScriptDataGff4::ValueList(character, kStoredHeadMorphField, GFF4::UInt8)) > 0;
}

bool ReadStoredHeadMorph(std::vector<uint8_t>& out)
{
    out.clear();
    const GFF4List list =
        ScriptDataGff4::ValueList(FindGameStateCharacterStruct(), kStoredHeadMorphField, GFF4::UInt8);
    const uint32_t count = ScriptDataGff4::ValueCount(list);
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* at = ScriptDataGff4::ValueAt(list, i);
        if (!at)
        {
            // A partly read head is of no use, so one unreadable element empties the output.
            out.clear();
            return false;
        }
        out.push_back(*at);
    }
    return !out.empty();
}
}
