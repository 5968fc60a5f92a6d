#pragma once
// The head composer's built-in tables: constants of the program, not data. The names are resource
// names of morph targets that the model side loads on demand, or texture names for tattoos.
//
// Target names begin with "UH_" for targets composed against base head type 0, and with "UHM_",
// "UEM_" or "ULM_" where one shape exists once per base head type 0, 1 and 2. Sets are the
// composer's race-gender index: 0 human male, 1 human female, 2 dwarf male, 3 dwarf female,
// 4 elf male, 5 elf female.

#include "base/text/YDString.h"

#include <cstdint>
#include <span>
#include <vector>

namespace GUI
{
inline constexpr int32_t kHeadBaseTypeCount = 3;
inline constexpr int32_t kShapeChoice10Count = 4;
inline constexpr int32_t kShapeChoice30Slots = 6;

// One side of a face slider on one base head: the positive side takes weight max(v, 0), the
// negative side max(-v, 0).
struct MorphSliderTarget
{
    int32_t slider;
    bool positive;
    int32_t baseType;
    const char16_t* name;
};

// The 68 rows, slider by slider in the composer's order and, within a slider, in the order the
// composer applies them. All are base type 0 but the eye sliders 4, 5 and 6, which have one row per
// base type.
std::span<const MorphSliderTarget> HeadMorphSliderTargets();

// The base head of a base type (0 to 2); null for any other.
const char16_t* HeadMorphBaseHead(int32_t baseType);

// The negative and positive extents that turn a slider position into a stored value.
struct MorphSliderExtents
{
    float negative;
    float positive;
};
// False for a slider with no extents (no face slider) or a set outside 0..5.
bool FindHeadMorphSliderExtents(int32_t slider, int32_t set, MorphSliderExtents& extents);

// Shape choice 10 (values 1 to 4; 0 is no shape): a base-type-0 and a base-type-2 target with one
// weight for both.
struct ShapeChoice10
{
    const char16_t* baseType0;
    const char16_t* baseType2;
    float weight;
};
// Null outside choices 1..4 or sets 0..5.
const ShapeChoice10* FindShapeChoice10(int32_t set, int32_t choice);

// Shape choice 30 (values 1 to the set's count; 0 is no shape): a base-type-0 target and its weight.
struct ShapeChoice30
{
    const char16_t* name;
    float weight;
};
// The set's entry count; 0 for a set outside 0..5.
int32_t ShapeChoice30Count(int32_t set);
// Null outside choices 1..count.
const ShapeChoice30* FindShapeChoice30(int32_t set, int32_t choice);

// The targets a chosen beard neutralises (their weights baked to 0), with their base types.
struct BeardNeutralisedTarget
{
    const char16_t* name;
    int32_t baseType;
};
std::span<const BeardNeutralisedTarget> BeardNeutralisedTargets();

// One entry of the creator's tattoo list: a mask texture (empty: none) and the channel it uses.
struct TattooChoice
{
    YDBase::YDString texture;
    int32_t channel = 0;
};

// The empty choice, then the built-in sets the creature's racial type and origin (creature
// property 37) give; when none applies, every configured tattoo once per channel 0 to 3. Without a
// creature: the empty choice and the configured tattoos.
std::vector<TattooChoice> BuildTattooChoices(bool hasCreature, int32_t racialType, int32_t origin,
                                             const std::vector<YDBase::YDString>& configuredTattoos);
}
