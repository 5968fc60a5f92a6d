#pragma once
// The hero's head as the character creator keeps it: which part models are merged into the head
// object, the tint names, the weighted morph targets (whole head shapes) and the shader parameters
// of the face and hair materials. The paperdoll edits one such description and hands a copy of it
// to the composer, which turns it into the morph the model wears.
//
// A target is one loaded morph under the name it was asked for, and its weight; a weight that
// comes within kMorphWeightThreshold of zero leaves no entry. Targets are known by that name and
// parameters by (material, parameter), both without regard to the case of A to Z; float and
// vector parameters also by the exact index.
//
// Values only: a description is used by one thread at a time (the update thread, or the worker
// composing a copy).

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "gui/chargen/core/HeadMorphTables.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class GFF4Struct;
namespace Graphics
{
class IBaseObject;
}
namespace GraphicsStructures
{
class Morph;
struct MorphDescription;
using MorphReference = std::shared_ptr<Morph>;
}

namespace GUI
{
inline constexpr int32_t kHeadMorphPartCount = 6;
inline constexpr int32_t kHeadMorphTintCount = 12;
inline constexpr int32_t kAppearanceValueCount = 50;
// Part 2 is the hair model, part 3 the beard.
inline constexpr int32_t kHeadMorphHairPart = 2;
inline constexpr int32_t kHeadMorphBeardPart = 3;
// Below this (in absolute value) a target weight is no weight and a stored slider value is zero.
inline constexpr float kMorphWeightThreshold = 0.001f;
// Above this a tint mask or facial hair parameter counts as set.
inline constexpr float kMorphParameterSetThreshold = 0.000001f;
// The game-state field that keeps the composed head's bytes.
inline constexpr uint32_t kStoredHeadMorphField = 16950;

// Known by the name it was asked for, which a loaded morph need not carry itself.
struct MorphTargetEntry
{
    YDBase::YDString name;
    GraphicsStructures::MorphReference morph;
    float weight = 0.0f;
};

struct MorphFloatParameter
{
    YDBase::YDString material;
    YDBase::YDString parameter;
    int32_t index = 0;
    float value = 0.0f;
};

struct MorphVectorParameter
{
    YDBase::YDString material;
    YDBase::YDString parameter;
    int32_t index = 0;
    Math::Vector4f value{0.0f, 0.0f, 0.0f, 1.0f};
};

struct MorphTextureParameter
{
    YDBase::YDString material;
    YDBase::YDString parameter;
    YDBase::YDString texture;
};

struct HeadMorphDescription
{
    std::vector<YDBase::YDString> parts = std::vector<YDBase::YDString>(kHeadMorphPartCount);
    std::vector<YDBase::YDString> tints = std::vector<YDBase::YDString>(kHeadMorphTintCount);
    std::vector<MorphTargetEntry> targets;
    std::vector<MorphFloatParameter> floatParameters;
    std::vector<MorphVectorParameter> vectorParameters;
    std::vector<MorphTextureParameter> textureParameters;

    // Six empty parts, twelve empty tints and nothing else.
    void Reset();
};

// Positions in the lists, or -1.
int32_t FindMorphTarget(const HeadMorphDescription& description, const YDBase::YDString& name);
int32_t FindMorphFloatParameter(const HeadMorphDescription& description, const YDBase::YDString& material,
                                const YDBase::YDString& parameter, int32_t index);
int32_t FindMorphVectorParameter(const HeadMorphDescription& description, const YDBase::YDString& material,
                                 const YDBase::YDString& parameter, int32_t index);
int32_t FindMorphTextureParameter(const HeadMorphDescription& description, const YDBase::YDString& material,
                                  const YDBase::YDString& parameter);

// The composer's race-gender set (0 human male ... 5 elf female) of a racial type and gender
// (1 male): racial type 1 takes the dwarf sets, 2 the elf sets, any other the human ones.
int32_t RaceGenderIndexOf(int32_t racialType, int32_t gender);

// A slider position (-1..1) from a stored value and back, with the slider's extents. Bipolar
// sliders scale each side by its own extent; unipolar ones spread -1..1 over -N..P. Inverted
// sliders count from the far end.
float SliderFromStoredValue(float stored, const MorphSliderExtents& extents, bool inverted, bool bipolar);
float StoredValueFromSlider(float position, const MorphSliderExtents& extents, bool inverted, bool bipolar);

// A choice, head index or palette position given as a float: truncated toward zero. False for NaN
// and the infinities and for values outside the 32-bit range, which name no position.
bool TruncateChoice(float value, int32_t& out);

// Whether a morph target name may reach the resource manager: not empty, and no path separator,
// drive colon or "..", so that data never names a file outside the resource tree.
bool IsSafeMorphTargetName(const YDBase::YDString& name);

// The description as the model side composes it: parts, tints, target weights and parameters
// (a float parameter's index addresses one component of its material's vector array).
void ToMorphDescription(const HeadMorphDescription& description, GraphicsStructures::MorphDescription& out);

// The head object merged from a description's parts, and the parts it was merged from: the
// composer merges again only when the parts change.
struct MergedHeadObject
{
    MergedHeadObject();
    ~MergedHeadObject();
    MergedHeadObject(const MergedHeadObject&) = delete;
    MergedHeadObject& operator=(const MergedHeadObject&) = delete;

    std::unique_ptr<Graphics::IBaseObject> object;
    std::vector<YDBase::YDString> parts;
};

// Merges the parts anew (at once on the calling thread, so that a worker never waits on another
// queue) when the holder is empty or the parts differ from the ones it was made from.
void RebuildMergedHead(MergedHeadObject& head, const std::vector<YDBase::YDString>& parts);
// Rebuilds the head when needed and composes the description onto it under the name; the morph
// the head then wears, or null when nothing could be merged or composed.
GraphicsStructures::MorphReference ComposeHeadMorphOnto(MergedHeadObject& head, const HeadMorphDescription& description,
                                                        const YDBase::YDString& name);

// The running number of the worker compositions' morph names ("Head_Morph0", "Head_Morph1", ...):
// the next one, for the life of the process, from any thread.
uint32_t NextHeadMorphNumber();

// The game state's stored head: the byte list 16950 of the character struct (struct 16208 inside
// struct 16002 of the save document). Without a struct nothing is stored and nothing is there.
GFF4Struct FindGameStateCharacterStruct();
bool StoreHeadMorphBytes(const GFF4Struct& character, std::span<const uint8_t> bytes);
void ClearStoredHeadMorph();
bool HasStoredHeadMorph();
// The stored bytes; false (out emptied) when none are stored.
bool ReadStoredHeadMorph(std::vector<uint8_t>& out);
}
