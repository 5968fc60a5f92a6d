#pragma once
// Tags in designers' interface texts: a run from '<' to the first '>' after it stands for a word
// that depends on the player: the key bound to an action, the name of a mouse button (which follows
// the "SwapMouseButtons" option), the hero's name and background title, the dog's name. Tags are
// known only by the Crc32Wide of their whole text, brackets included; their words are stored
// nowhere. Rules table 143 holds designer substitutions applied before the tag scan.
//
// A key or talk-table text is scanned again from the character after the tag's start, so such a
// text may hold further tags. Party texts are typed by the player and are never scanned again: a
// hero named after a tag would otherwise grow the text for ever. Whatever the texts hold, one call
// makes at most DesignerTagReplacementLimit replacements.
//
// Update thread only.

#include "base/text/YDString.h"

#include <cstdint>

namespace GUI
{
inline constexpr int32_t DesignerTagTableId = 143;
inline constexpr uint32_t DesignerTagReplacementLimit = 256;
// The text of an action that has no key.
inline constexpr uint32_t DesignerTagNoKeyText = 399143;

// What the tags answer from: the live game gives it in ReplaceDesignerTags; tests, the fuzz target
// and the bench give their own.
struct DesignerTagSources
{
    // Table 143's rows in row order: search text, replacement text.
    struct Substitution
    {
        YDBase::YDString search;
        YDBase::YDString replacement;
    };
    const Substitution* substitutions = nullptr;
    uint32_t substitutionCount = 0;

    // False when there is no player party: every tag then stays as written.
    bool hasParty = false;
    YDBase::YDString heroName;
    YDBase::YDString heroBackgroundTitle;
    YDBase::YDString dogName;
    bool swapMouseButtons = false;

    // The display text of the key bound to the action; the talk-table text of a string id.
    YDBase::YDString (*boundKeyText)(const YDBase::YDString& action) = nullptr;
    YDBase::YDString (*talkText)(uint32_t stringId) = nullptr;
};

// The text with table 143 applied and every tag replaced, from the live game.
void ReplaceDesignerTags(YDBase::YDString& text);
// One tag's replacement from the live game; the tag itself when it has none.
YDBase::YDString DesignerTagText(const YDBase::YDString& tag);

// The same over given sources.
void ReplaceDesignerTags(YDBase::YDString& text, const DesignerTagSources& sources);
YDBase::YDString DesignerTagText(const YDBase::YDString& tag, const DesignerTagSources& sources);
}
