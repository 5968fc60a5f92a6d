#pragma once
// The pose overrides of creatures in cutscenes, by creature tag: the pose a tagged creature keeps
// and the only animations it may still play. Filled once, on first use, from rules table 289 and
// the animation tables its rows name; it lives until the program ends.

#include "story/cutscene/Cutscene.h"

#include <map>
#include <vector>

namespace YD
{
struct PoseOverride
{
    YDBase::YDString poseName;
    // Lower-cased, ".ani" appended.
    std::vector<YDBase::YDString> animations;
    // Lower-cased, without the "*" that marked them.
    std::vector<YDBase::YDString> prefixes;

    bool Allows(const YDBase::YDString& animation) const;
};

class PoseOverrideTable
{
public:
    static constexpr int32_t TableId = 289;
    static constexpr uint32_t AnimationTableColumn = 0x30420C44u;
    static constexpr uint32_t PoseNameColumn = 0x60B54BC5u;

    // The entry for the lower-cased tag, filling the table on first use; null when none.
    static const PoseOverride* Find(Cutscene::Environment& environment, const YDBase::YDString& lowerTag);
    // Forgets the table so that the next use reads it again.
    static void Clear();
};
}
