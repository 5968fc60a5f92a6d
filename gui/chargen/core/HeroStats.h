#pragma once
// The hero statistics export: a small XML summary of the player's hero (identity, vital values,
// abilities, attributes, heroic statistics and equipped items), written whole as
// "<hero folder>.xml" into the hero's folder below PLAYERS whenever the hero is saved or its
// inventory closes. The hero upload sends the same file.
//
// Update thread only.

#include "base/text/YDString.h"

#include <string>

class CCCreature;

namespace GUI
{
// The document's UTF-8 text for the creature; the folder name also names its portrait and
// picture. Every number is a decimal integer, values truncated toward zero.
std::string BuildHeroStatsXml(CCCreature& creature, const YDBase::YDString& heroFolder);

// "<PLAYERS><folder>\<folder>.xml".
YDBase::YDString HeroStatsPath(const YDBase::YDString& heroFolder);
}
