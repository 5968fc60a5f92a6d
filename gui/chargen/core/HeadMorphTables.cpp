/*
 * Holds the fixed tables that tie head sliders and numbered choices to morph target names, extents
 * and weights, and answers lookups in them with range checks. Most per-character data is indexed
 * by a race-gender set from 0 to 5, the order RaceGenderIndexOf produces, while choices count from
 * 1. The spans and pointers handed out refer to constant tables that live as long as the program,
 * so callers neither free nor copy them. The tattoo list is the exception: it is built anew for
 * each call from the creature's race and origin, or from the configured textures.
 */
#include "gui/chargen/core/HeadMorphTables.h"

#include <iterator>

namespace GUI
{
namespace
{
// The arrays below are sized by this and indexed directly by set. Raising it without adding rows
// still compiles, and the new sets would silently get zero extents and null names.
constexpr int32_t kSetCount = 6;

// Two rows of a base-type-0 slider, in the order given.
#define QM_SLIDER_NEG_POS(slider, plus, minus) {slider, false, 0, minus}, {slider, true, 0, plus}
// Both forms take the plus name before the minus name; only the order of the two rows differs.
// Swapping the arguments would reverse the slider's direction.
#define QM_SLIDER_POS_NEG(slider, plus, minus) {slider, true, 0, plus}, {slider, false, 0, minus}
// An eye slider: the negative side on the three base types, then the positive side.
#define QM_EYE_SLIDER(slider, plus, minus)                                                                        \
    {slider, false, 0, u"UHM_" minus}, {slider, false, 1, u"UEM_" minus}, {slider, false, 2, u"ULM_" minus},     \
        {slider, true, 0, u"UHM_" plus}, {slider, true, 1, u"UEM_" plus}, {slider, true, 2, u"ULM_" plus}

// Each row holds slider, side (true for positive), base type and target name. The eye macro joins
// prefixes to its arguments as adjacent literals, so slider 4 uses "UHM_EYE_03a_0" for the
// negative side on base type 0 and "UEM_EYE_03a_0" on base type 1. Sliders 13 and 15 have a
// positive row only, and numbers such as 7 to 10 and 30 have no row.
constexpr MorphSliderTarget kSliderTargets[] = {
    QM_SLIDER_NEG_POS(0, u"UH_MTH_14a_0", u"UH_MTH_05a_0"),
    QM_SLIDER_NEG_POS(1, u"UH_MTH_07a_0", u"UH_MTH_08a_0"),
    QM_SLIDER_NEG_POS(2, u"UH_MTH_17a_0", u"UH_MTH_11a_0"),
    QM_SLIDER_NEG_POS(3, u"UH_MTH_13a_0", u"UH_MTH_12a_0"),
    QM_EYE_SLIDER(4, u"EYE_08a_0", u"EYE_03a_0"),
    QM_EYE_SLIDER(5, u"EYE_20a_0", u"EYE_19a_0"),
    QM_EYE_SLIDER(6, u"EYE_06a_0", u"EYE_09a_0"),
    QM_SLIDER_NEG_POS(11, u"UH_CHK_06a_0", u"UH_CHK_01a_0"),
    QM_SLIDER_NEG_POS(12, u"UH_CHK_03a_0", u"UH_CHK_02a_0"),
    {13, true, 0, u"UH_CHK_07a_0"},
    QM_SLIDER_POS_NEG(14, u"UH_CHK_08a_0", u"UH_CHK_13a_0"),
    {15, true, 0, u"UH_CHK_04a_0"},
    QM_SLIDER_POS_NEG(16, u"UH_BRW_01a_0", u"UH_BRW_02a_0"),
    QM_SLIDER_POS_NEG(17, u"UH_BRW_04a_0", u"UH_BRW_05a_0"),
    QM_SLIDER_NEG_POS(18, u"UH_JAW_06a_0", u"UH_JAW_02a_0"),
    QM_SLIDER_NEG_POS(19, u"UH_JAW_04a_0", u"UH_JAW_03a_0"),
    QM_SLIDER_NEG_POS(20, u"UH_JAW_07a_0", u"UH_JAW_05a_0"),
    QM_SLIDER_NEG_POS(21, u"UH_JAW_10a_0", u"UH_JAW_09a_0"),
    QM_SLIDER_NEG_POS(22, u"UH_NOS_08a_0", u"UH_NOS_07a_0"),
    QM_SLIDER_NEG_POS(23, u"UH_NOS_10a_0", u"UH_NOS_09a_0"),
    QM_SLIDER_NEG_POS(24, u"UH_NOS_18a_0", u"UH_NOS_11a_0"),
    QM_SLIDER_POS_NEG(25, u"UH_NOS_35a_0", u"UH_NOS_36a_0"),
    QM_SLIDER_NEG_POS(26, u"UH_NOS_15a_0", u"UH_NOS_13a_0"),
    QM_SLIDER_NEG_POS(27, u"UH_NOS_34a_0", u"UH_NOS_33a_0"),
    QM_SLIDER_POS_NEG(28, u"UH_NOS_37a_0", u"UH_NOS_38a_0"),
    QM_SLIDER_POS_NEG(29, u"UH_NOS_01a_0", u"UH_NOS_02a_0"),
    QM_SLIDER_NEG_POS(31, u"UH_EAR_06a_0", u"UH_EAR_01a_0"),
    QM_SLIDER_POS_NEG(32, u"UH_EAR_03a_0", u"UH_EAR_05a_0"),
    QM_SLIDER_NEG_POS(33, u"UH_NEC_03a_0", u"UH_NEC_02a_0"),
};
#undef QM_SLIDER_NEG_POS
#undef QM_SLIDER_POS_NEG
#undef QM_EYE_SLIDER
// 24 two-row sliders give 48 rows, the three eye sliders 18 and the two one-sided sliders 2.
// Adding or removing a row means changing this number too.
static_assert(std::size(kSliderTargets) == 68);

// Indexed by base type, in the same order as the prefixes of the eye slider rows: 0 "UHM", 1
// "UEM", 2 "ULM".
constexpr const char16_t* kBaseHeads[kHeadBaseTypeCount] = {u"UH_UHM_BASa_0", u"UH_UEM_BASa_0", u"UH_ULM_BASa_0"};

// The extents of one slider for the six sets. Rows are found by the slider number, not by their
// position, so gaps in the numbering are fine. In the row of slider 13, set 1 has {1, 0.7} and the
// other five sets {1, 1}.
struct SliderExtentsRow
{
    int32_t slider;
    MorphSliderExtents sets[kSetCount];
};
// Sliders 1, 3 and 5 are 1 / 1 for every set and are not listed.
constexpr SliderExtentsRow kExtents[] = {
    {0, {{0.8f, 0.8f}, {0.6f, 0.6f}, {0.8f, 0.6f}, {0.8f, 0.6f}, {0.8f, 0.8f}, {0.6f, 0.6f}}},
    {2, {{0.8f, 1}, {0.6f, 0.6f}, {1, 1}, {0.8f, 1}, {0.7f, 0.6f}, {0.5f, 1}}},
    {4, {{0.8f, 1}, {0.6f, 1}, {1, 1}, {1, 1}, {0.8f, 0.8f}, {0.6f, 0.6f}}},
    {6, {{0.5f, 0.3f}, {0.5f, 0.3f}, {0.3f, 0.3f}, {0.6f, 0.3f}, {0.5f, 0.3f}, {0.5f, 0.3f}}},
    {11, {{0.4f, 1}, {1, 1}, {1, 1}, {1, 1}, {0.4f, 1}, {0.4f, 1}}},
    {12, {{0.5f, 0.4f}, {0.5f, 0.4f}, {1, 0.4f}, {1, 0.5f}, {0.5f, 0.4f}, {0.5f, 0.4f}}},
    {13, {{1, 1}, {1, 0.7f}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
    {14, {{1, 0.5f}, {1, 0.5f}, {0.1f, 0.5f}, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}}},
    {15, {{1, 0.4f}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
    {16, {{1, 1}, {0.8f, 0.8f}, {1, 1}, {1, 1}, {1, 0.8f}, {0.6f, 1}}},
    {17, {{1, 0.8f}, {0.8f, 0.6f}, {1, 1}, {1, 0.6f}, {1, 0.6f}, {1, 0.6f}}},
    {18, {{0.8f, 0.8f}, {0.8f, 0.6f}, {1, 1}, {0.6f, 0.8f}, {0.8f, 0.8f}, {0.6f, 0.6f}}},
    {19, {{1, 0.6f}, {0.6f, 0.6f}, {1, 1}, {1, 1}, {1, 0.6f}, {0.8f, 0.5f}}},
    {20, {{0.8f, 1}, {0.6f, 0.8f}, {1, 1}, {1, 1}, {0.6f, 1}, {0.6f, 0.8f}}},
    {21, {{0.6f, 0.4f}, {0.6f, 0.6f}, {1, 0.5f}, {0.8f, 0.6f}, {0.6f, 0.8f}, {0.6f, 0.6f}}},
    {22, {{1, 0.6f}, {0.6f, 0.6f}, {1, 1}, {0.6f, 1}, {0.6f, 1}, {0.6f, 0.3f}}},
    {23, {{0.8f, 1}, {0.2f, 0.8f}, {1, 1}, {0.3f, 0.6f}, {1, 1}, {0.2f, 0.5f}}},
    {24, {{0.5f, 0.6f}, {0.5f, 0.6f}, {0.6f, 0.8f}, {0.5f, 0.6f}, {0.5f, 0.6f}, {0.5f, 0.4f}}},
    {25, {{1, 0.8f}, {0.6f, 0.6f}, {1, 1}, {0.6f, 1}, {0.6f, 0.6f}, {0.6f, 0.4f}}},
    {26, {{0.8f, 1}, {0.2f, 0.8f}, {1, 1}, {0.3f, 1}, {0.5f, 0.8f}, {0.2f, 1}}},
    {27, {{0.4f, 1}, {0.3f, 0.8f}, {1, 1}, {0.3f, 1}, {0.5f, 0.8f}, {0.3f, 0.6f}}},
    {28, {{0.8f, 0.8f}, {0.6f, 0.8f}, {1, 1}, {0.6f, 1}, {0.6f, 0.6f}, {0.4f, 0.8f}}},
    {29, {{0.6f, 0.6f}, {0.3f, 1}, {1, 1}, {0.3f, 1}, {0.4f, 0.6f}, {0.3f, 0.5f}}},
    {31, {{1, 0.6f}, {0.6f, 1}, {1, 1}, {1, 1}, {1, 0.6f}, {1, 1}}},
    {32, {{0.2f, 1}, {0.2f, 1}, {1, 1}, {1, 1}, {0.4f, 1}, {0.4f, 1}}},
    {33, {{1, 0.4f}, {0.6f, 0.4f}, {1, 0.4f}, {0.6f, 1}, {0.8f, 0.2f}, {0.4f, 0.3f}}},
};

// One row per set, in set order. An entry names the same shape twice, once with the "UHM_" and
// once with the "ULM_" prefix, followed by the weight that goes with both.
constexpr ShapeChoice10 kShapeChoice10[kSetCount][kShapeChoice10Count] = {
    {{u"UHM_CHM_09a_0", u"ULM_CHM_09a_0", 1}, {u"UHM_CHM_10a_0", u"ULM_CHM_10a_0", 1},
     {u"UHM_CHM_11a_0", u"ULM_CHM_11a_0", 1}, {u"UHM_CHM_12a_0", u"ULM_CHM_12a_0", 0.8f}},
    {{u"UHM_CHF_07a_0", u"ULM_CHF_07a_0", 0.7f}, {u"UHM_CHF_08a_0", u"ULM_CHF_08a_0", 1},
     {u"UHM_CHF_09a_0", u"ULM_CHF_09a_0", 0.7f}, {u"UHM_CHF_10a_0", u"ULM_CHF_10a_0", 0.8f}},
    {{u"UHM_CDM_02a_0", u"ULM_CDM_02a_0", 0.6f}, {u"UHM_CDM_03a_0", u"ULM_CDM_03a_0", 0.8f},
     {u"UHM_CDM_04a_0", u"ULM_CDM_04a_0", 0.8f}, {u"UHM_CDM_05a_0", u"ULM_CDM_05a_0", 0.6f}},
    {{u"UHM_CDF_02a_0", u"ULM_CDF_02a_0", 0.6f}, {u"UHM_CDF_03a_0", u"ULM_CDF_03a_0", 0.7f},
     {u"UHM_CDF_04a_0", u"ULM_CDF_04a_0", 0.6f}, {u"UHM_CDF_05a_0", u"ULM_CDF_05a_0", 0.7f}},
    {{u"UHM_CEM_03a_0", u"ULM_CEM_03a_0", 0.7f}, {u"UHM_CEM_04a_0", u"ULM_CEM_04a_0", 0.7f},
     {u"UHM_CEM_05a_0", u"ULM_CEM_05a_0", 0.8f}, {u"UHM_CEM_06a_0", u"ULM_CEM_06a_0", 0.7f}},
    {{u"UHM_CEF_02a_0", u"ULM_CEF_02a_0", 0.7f}, {u"UHM_CEF_03a_0", u"ULM_CEF_03a_0", 0.8f},
     {u"UHM_CEF_04a_0", u"ULM_CEF_04a_0", 0.8f}, {u"UHM_CEF_05a_0", u"ULM_CEF_05a_0", 0.6f}},
};

// Must agree with the named slots of kShapeChoice30: set 1 fills four and set 4 fills five. Too
// high a count would hand out an entry with a null name, and too low a one would hide a valid
// choice.
constexpr int32_t kShapeChoice30Counts[kSetCount] = {6, 4, 6, 6, 5, 6};
// Six slots per set; the slots past a set's count hold no name and are never reached.
constexpr ShapeChoice30 kShapeChoice30[kSetCount][kShapeChoice30Slots] = {
    {{u"UH_CHM_04a_0", 0.8f}, {u"UH_CHM_02a_0", 0.8f}, {u"UH_CHM_01a_0", 0.8f}, {u"UH_CHM_03a_0", 0.8f},
     {u"UH_CHM_05a_0", 1}, {u"UH_CHM_06a_0", 1}},
    {{u"UH_CHF_02a_0", 0.9f}, {u"UH_CHF_04a_0", 0.7f}, {u"UH_CHF_01a_0", 0.8f}, {u"UH_CHF_03a_0", 0.7f},
     {nullptr, 0}, {nullptr, 0}},
    {{u"UH_CDM_04a_0", 0.6f}, {u"UH_CDM_03a_0", 0.8f}, {u"UH_CDM_08a_0", 0.6f}, {u"UH_CDM_09a_0", 0.7f},
     {u"UH_CDM_01a_0", 1}, {u"UH_CDM_02a_0", 0.7f}},
    // "UH_CDF_01a_0" stands twice, with two weights.
    {{u"UH_CDF_06a_0", 0.1f}, {u"UH_CDF_03a_0", 0.6f}, {u"UH_CDF_05a_0", 0.5f}, {u"UH_CDF_01a_0", 0.7f},
     {u"UH_CDF_01a_0", 0.5f}, {u"UH_CDF_04a_0", 0.6f}},
    {{u"UH_CEM_04a_0", 0.7f}, {u"UH_CEM_03a_0", 0.8f}, {u"UH_CEM_05a_0", 0.8f}, {u"UH_CEM_02a_0", 0.8f},
     {u"UH_CEM_01a_0", 0.6f}, {nullptr, 0}},
    {{u"UH_CEF_03a_0", 0.6f}, {u"UH_CEF_02a_0", 0.7f}, {u"UH_CEF_06a_0", 0.7f}, {u"UH_CEF_01a_0", 0.8f},
     {u"UH_CEF_04a_0", 0.8f}, {u"UH_CEF_05a_0", 0.8f}},
};

// The number after a name follows its prefix the way the slider rows do: 0 for "UH_" and "UHM_", 1
// for "UEM_" and 2 for "ULM_".
constexpr BeardNeutralisedTarget kBeardNeutralised[] = {
    {u"UH_SHP_01a_0", 0},  {u"UH_SHP_02a_0", 0},  {u"UH_CHM_07a_0", 0},  {u"UH_CHM_08a_0", 0},
    {u"UH_CHM_09a_0", 0},  {u"UHM_CHM_08a_0", 0}, {u"UEM_CHM_08a_0", 1}, {u"ULM_CHM_08a_0", 2},
    {u"UH_CHM_10a_0", 0},  {u"UH_CHM_11a_0", 0},  {u"UHM_CEF_01a_0", 0}, {u"UEM_CEF_01a_0", 1},
    {u"ULM_CEF_01a_0", 2}, {u"UH_CDM_05a_0", 0},  {u"UH_CDM_07a_0", 0},  {u"UH_CHF_05a_0", 0},
    {u"UH_JAW_01a_0", 0},  {u"UH_JAW_11a_0", 0},
};
static_assert(std::size(kBeardNeutralised) == 18);

// The one range check for set numbers. The lookups below go through it, directly or by way of
// ShapeChoice30Count, before they index a table, so a negative or too large set gives no result
// instead of a read outside the array.
bool HeadMorphSetValid(int32_t set)
{
    return set >= 0 && set < kSetCount;
}

// Adds one choice per channel in the order listed, which becomes their order in the finished list.
void AppendTattooChannels(std::vector<TattooChoice>& choices, const char16_t* texture,
                          std::initializer_list<int32_t> channels)
{
    for (const int32_t channel : channels)
        choices.push_back({YDBase::YDString(texture), channel});
}
}

std::span<const MorphSliderTarget> HeadMorphSliderTargets()
{
    return kSliderTargets;
}

const char16_t* HeadMorphBaseHead(int32_t baseType)
{
    // Null for a base type outside the table, so callers must test the result before making a
    // string of it.
    return baseType >= 0 && baseType < kHeadBaseTypeCount ? kBaseHeads[baseType] : nullptr;
}

bool FindHeadMorphSliderExtents(int32_t slider, int32_t set, MorphSliderExtents& extents)
{
    // Tested before the shortcut for the unlisted sliders, so a bad set fails for slider 1 as
    // well. On false, extents is left as it was.
    if (!HeadMorphSetValid(set))
        return false;
    // These have no row in kExtents; without this branch they would look like unknown sliders and
    // the call would fail.
    if (slider == 1 || slider == 3 || slider == 5)
    {
        extents = {1, 1};
        return true;
    }
    for (const SliderExtentsRow& row : kExtents)
        if (row.slider == slider)
        {
            extents = row.sets[set];
            return true;
        }
    // Reached for numbers with no extents at all, such as 7 or 30.
    return false;
}

const ShapeChoice10* FindShapeChoice10(int32_t set, int32_t choice)
{
    if (!HeadMorphSetValid(set) || choice < 1 || choice > kShapeChoice10Count)
        return nullptr;
    // Choices count from 1 and the array from 0: set 3 with choice 2 reads [3][1], "UHM_CDF_03a_0"
    // at weight 0.7. Choice 0 was turned away above and gives null.
    return &kShapeChoice10[set][choice - 1];
}

int32_t ShapeChoice30Count(int32_t set)
{
    // An invalid set counts as having no choices, which also makes FindShapeChoice30 refuse every
    // choice for it.
    return HeadMorphSetValid(set) ? kShapeChoice30Counts[set] : 0;
}

const ShapeChoice30* FindShapeChoice30(int32_t set, int32_t choice)
{
    // Bounded by the set's own count, not by the six slots: set 4 accepts choice 5 but returns
    // null for choice 6, whose slot is empty.
    if (choice < 1 || choice > ShapeChoice30Count(set))
        return nullptr;
    return &kShapeChoice30[set][choice - 1];
}

std::span<const BeardNeutralisedTarget> BeardNeutralisedTargets()
{
    return kBeardNeutralised;
}

std::vector<TattooChoice> BuildTattooChoices(bool hasCreature, int32_t racialType, int32_t origin,
                                             const std::vector<YDBase::YDString>& configuredTattoos)
{
    // Starts with one default entry, so the result is never empty and real tattoos begin at
    // position 1.
    std::vector<TattooChoice> choices(1);
    if (hasCreature)
    {
        // The tests are independent and can add up. Racial type 2 with origin 6 passes this one
        // and the next, giving 1 + 8 + 16 = 25 entries; with origin 1 it passes only the next and
        // gets 17.
        if (racialType == 3 || (racialType == 2 && origin != 1))
        {
            AppendTattooChannels(choices, u"UH_PCT_H01_0T", {0, 1, 2, 3});
            AppendTattooChannels(choices, u"UH_PCT_H02_0T", {0, 1, 2, 3});
        }
        if (racialType == 2 && (origin == 1 || origin == 6))
        {
            // This texture lists its channels from 2 on, unlike the others, so the first choice it
            // adds is channel 2. Sorting them would change which tattoo a position stands for.
            AppendTattooChannels(choices, u"UH_TAT_ED1_0T", {2, 3, 0, 1});
            AppendTattooChannels(choices, u"UH_TAT_ED2_0T", {0, 1, 2, 3});
            AppendTattooChannels(choices, u"UH_TAT_ED3_0T", {0, 1, 2, 3});
            AppendTattooChannels(choices, u"UH_TAT_ED4_0T", {0, 1, 2, 3});
        }
        if (racialType == 1 && (origin == 5 || origin == 6))
            AppendTattooChannels(choices, u"UH_PCT_DN1_0T", {0, 1, 2, 3});
        // Origin 6 passes this test and the one above, so racial type 1 then gets 1 + 4 + 5 = 10
        // entries, against 5 for origin 5 and 6 for origin 2.
        if (racialType == 1 && (origin == 2 || origin == 6))
        {
            AppendTattooChannels(choices, u"UH_PMT_001_0T", {3});
            AppendTattooChannels(choices, u"UH_PCT_DC1_0T", {0, 1, 2, 3});
        }
    }
    // A size of 1 means nothing was added, either because there is no creature or because its race
    // and origin matched no test. Each configured texture then gives four choices: with three
    // textures the list has 13 entries, and position 6 is channel 1 of the second texture.
    if (choices.size() == 1)
        for (const YDBase::YDString& texture : configuredTattoos)
            for (int32_t channel = 0; channel < 4; ++channel)
                choices.push_back({texture, channel});
    return choices;
}
}
