/*
 * Rewrites text in two passes: first a plain search and replace with the substitution rows, then a
 * left-to-right scan that hashes each run from '<' to '>' and looks the hash up in a sorted
 * constant table. The kind of the row found decides whether the new words come from a callback
 * (key and mouse texts) or from the party strings. All of this works on a DesignerTagSources
 * value; the overloads without one only collect that value from the live game and pass it on.
 */
#include "gui/framework/DesignerTags.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/hash/Crc32.h"
#include "client/CClientExoApp.h"
#include "input/GroupedInputMappings.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "resources/tlk/TlkString.h"
#include "world/areas/CCParty.h"

#include <algorithm>
#include <vector>

namespace GUI
{
namespace
{
// Key and MouseText words come from callbacks and may be scanned again. The four party kinds give
// text the player typed, which the scan must step over.
enum class DesignerTagKind : uint8_t
{
    Key,
    MouseText,
    HeroName,
    HeroNameAndTitle,
    HeroTitle,
    DogName,
};

// Only the fields of the row's own kind are read: action for Key, the two string ids for
// MouseText. The party kinds need the kind alone.
struct DesignerTagRow
{
    uint32_t crc;
    DesignerTagKind kind;
    // The action of a key tag.
    const char16_t* action;
    // A mouse text's string with the buttons swapped, and without.
    uint32_t swapped;
    uint32_t unswapped;
};

// Rows must stay strictly ascending by crc, because the lookup is a binary search; a row out of
// place may never be found. The mouse rows come in pairs with their ids crossed: 0x1908836B holds
// 399135 and 399136, 0x47C01040 holds 399136 and 399135, so switching the option makes each tag of
// a pair read as the other did.
constexpr DesignerTagRow kDesignerTagRows[] = {
    {0x07CC5686u, DesignerTagKind::Key, u"HighlightObjects", 0, 0},
    {0x1908836Bu, DesignerTagKind::MouseText, nullptr, 399135, 399136},
    {0x1A7CDC63u, DesignerTagKind::Key, u"RunCharacterForward", 0, 0},
    {0x1ADDB8D9u, DesignerTagKind::Key, u"SelectPartyMember1", 0, 0},
    {0x1F929CEDu, DesignerTagKind::MouseText, nullptr, 399134, 399133},
    {0x2022A75Bu, DesignerTagKind::Key, u"ToggleJournal", 0, 0},
    {0x2270E9D4u, DesignerTagKind::MouseText, nullptr, 399131, 399132},
    {0x3099B859u, DesignerTagKind::Key, u"MoveCameraLeft", 0, 0},
    {0x47C01040u, DesignerTagKind::MouseText, nullptr, 399136, 399135},
    {0x4A10296Au, DesignerTagKind::Key, u"SelectPartyMember4", 0, 0},
    {0x4CC64741u, DesignerTagKind::Key, u"MoveCameraRight", 0, 0},
    {0x4E30BCD8u, DesignerTagKind::Key, u"SwapWeaponSets", 0, 0},
    {0x4FBE9DFDu, DesignerTagKind::MouseText, nullptr, 399132, 399131},
    {0x571519D2u, DesignerTagKind::Key, u"SelectPartyMember3", 0, 0},
    {0x573560AFu, DesignerTagKind::Key, u"RunCharacterBackward", 0, 0},
    {0x592CE0FDu, DesignerTagKind::Key, u"TogglePause", 0, 0},
    {0x625AF2F8u, DesignerTagKind::MouseText, nullptr, 399138, 399137},
    {0x7174B5F8u, DesignerTagKind::MouseText, nullptr, 399137, 399138},
    {0x7295CD60u, DesignerTagKind::HeroName, nullptr, 0, 0},
    {0x7DF5CE9Cu, DesignerTagKind::Key, u"ZoomOut", 0, 0},
    {0x81036069u, DesignerTagKind::Key, u"RunCharacterLeft", 0, 0},
    {0x8473B14Cu, DesignerTagKind::DogName, nullptr, 0, 0},
    {0x8595D073u, DesignerTagKind::HeroNameAndTitle, nullptr, 0, 0},
    {0x90D8965Eu, DesignerTagKind::Key, u"ZoomIn", 0, 0},
    {0x9520567Du, DesignerTagKind::Key, u"ToggleRunWalk", 0, 0},
    {0x9C49CA77u, DesignerTagKind::Key, u"SelectPartyMember2", 0, 0},
    {0x9CC1864Eu, DesignerTagKind::Key, u"ToggleInventory", 0, 0},
    {0xAD5C18ADu, DesignerTagKind::MouseText, nullptr, 330712, 330711},
    {0xAD658054u, DesignerTagKind::MouseText, nullptr, 330711, 330712},
    {0xAEC865A0u, DesignerTagKind::Key, u"QuickLoad", 0, 0},
    {0xC17F2F43u, DesignerTagKind::Key, u"ToggleSkills", 0, 0},
    {0xC94B01FDu, DesignerTagKind::Key, u"ToggleCharacterRecord", 0, 0},
    {0xC98D7D59u, DesignerTagKind::Key, u"ToggleFullPartySelect", 0, 0},
    {0xCAAD80ADu, DesignerTagKind::HeroTitle, nullptr, 0, 0},
    {0xCB64B7E5u, DesignerTagKind::Key, u"ToggleSpellsTalents", 0, 0},
    {0xCE4CB1B8u, DesignerTagKind::Key, u"QuickSave", 0, 0},
    {0xCF740346u, DesignerTagKind::Key, u"ToggleHoldParty", 0, 0},
    {0xD036F9CDu, DesignerTagKind::Key, u"RunCharacterRight", 0, 0},
    {0xDD2671D2u, DesignerTagKind::Key, u"Screenshot", 0, 0},
    {0xE20AECE1u, DesignerTagKind::Key, u"ToggleMap", 0, 0},
    {0xE3822346u, DesignerTagKind::Key, u"ToggleMainMenu", 0, 0},
    {0xE5FE4F5Au, DesignerTagKind::MouseText, nullptr, 399133, 399134},
    {0xFE490E28u, DesignerTagKind::Key, u"ToggleTactics", 0, 0},
};

const DesignerTagRow* FindDesignerTagRow(uint32_t crc)
{
    // The rows are in CRC order.
    const DesignerTagRow* end = std::end(kDesignerTagRows);
    const DesignerTagRow* row = std::lower_bound(std::begin(kDesignerTagRows), end, crc,
                                                 [](const DesignerTagRow& r, uint32_t value) { return r.crc < value; });
    // The search gives the first row whose crc is not below the wanted one, which may be a
    // different row or the end. For 0x10000000 it stops at 0x1908836B, which is not equal, so the
    // result is null. The end test must come first, since the end cannot be read.
    return row != end && row->crc == crc ? row : nullptr;
}

// The tag's replacement; false when the tag has none. `typed` tells a text the player typed.
bool DesignerTagReplacement(const char16_t* tag, uint32_t length, const DesignerTagSources& sources,
                            YDBase::YDString& out, bool& typed)
{
    // Set before the first return, so that a failed lookup and the key and mouse cases, which
    // return from inside the switch, all report false.
    typed = false;
    if (!sources.hasParty)
        return false;
    const DesignerTagRow* row = FindDesignerTagRow(Crc32Wide(tag, length));
    if (!row)
        return false;
    switch (row->kind)
    {
    case DesignerTagKind::Key:
        // Without a callback the tag still counts as replaced, by an empty text, so it disappears
        // instead of staying as written.
        out = sources.boundKeyText ? sources.boundKeyText(YDBase::YDString(row->action)) : YDBase::YDString();
        return true;
    case DesignerTagKind::MouseText:
        out = sources.talkText ? sources.talkText(sources.swapMouseButtons ? row->swapped : row->unswapped)
                               : YDBase::YDString();
        return true;
    case DesignerTagKind::HeroName:
        out = sources.heroName;
        break;
    case DesignerTagKind::HeroNameAndTitle:
        out = sources.heroName;
        out += u" ";
        out += sources.heroBackgroundTitle;
        break;
    case DesignerTagKind::HeroTitle:
        out = sources.heroBackgroundTitle;
        break;
    case DesignerTagKind::DogName:
        out = sources.dogName;
        break;
    }
    // Only the party cases break out of the switch and arrive here. A new kind whose text the
    // player can type must do the same, or its text would be scanned for tags.
    typed = true;
    return true;
}

YDBase::YDString DesignerTagKeyText(const YDBase::YDString& action)
{
    return Ydrin::GroupedInputMappings::Get().GetBoundKeyText(action);
}

YDBase::YDString DesignerTagTalkText(uint32_t stringId)
{
    return TlkString(stringId).GetText();
}

// The live game's sources; the table rows land in `rows`, which must outlive the sources.
DesignerTagSources LiveDesignerTagSources(std::vector<DesignerTagSources::Substitution>* rows)
{
    DesignerTagSources sources;
    // A null rows pointer skips the table altogether; looking up a single tag never uses the
    // substitutions.
    if (rows)
    {
        const CRules* rules = CRules::GetInstance();
        const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
        if (const M2DA* table = manager ? manager->GetTable(DesignerTagTableId) : nullptr)
        {
            const int32_t count = table->GetRowCount();
            // A negative row count would become a huge size when cast, so it is taken as 0; the
            // loop below then does not run either.
            rows->reserve(size_t(count > 0 ? count : 0));
            for (int32_t row = 0; row < count; ++row)
            {
                DesignerTagSources::Substitution substitution;
                table->GetStringByIndex(row, 1, substitution.search);
                table->GetStringByIndex(row, 2, substitution.replacement);
                rows->push_back(std::move(substitution));
            }
            // Taken only after the last push_back, since a growing vector moves its elements. The
            // vector must not change while the sources are in use.
            sources.substitutions = rows->data();
            sources.substitutionCount = uint32_t(rows->size());
        }
    }
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // Without an app or a party, hasParty keeps its default of false and the party strings stay
    // empty.
    if (const CCParty* party = app ? app->GetPlayerParty() : nullptr)
    {
        sources.hasParty = true;
        sources.heroName = party->GetHeroName();
        sources.heroBackgroundTitle = party->GetHeroBackgroundName();
        sources.dogName = party->GetDogName();
        sources.swapMouseButtons = Ydrin::GetOptions().GetBool(u"SwapMouseButtons");
    }
    sources.boundKeyText = &DesignerTagKeyText;
    sources.talkText = &DesignerTagTalkText;
    return sources;
}
}

void ReplaceDesignerTags(YDBase::YDString& text, const DesignerTagSources& sources)
{
    // Each row works on the result of the rows before it, so row order matters. A replacement may
    // also bring in a tag, which the scan below then resolves.
    for (uint32_t row = 0; row < sources.substitutionCount; ++row)
    {
        const DesignerTagSources::Substitution& substitution = sources.substitutions[row];
        // An empty search text would match everywhere and never let go.
        if (!substitution.search.IsEmpty())
            text.ReplaceAll(substitution.search.c_str(), substitution.replacement.c_str());
    }
    uint32_t replacements = 0;
    YDBase::YDString replacement;
    for (uint32_t i = 0; i < uint32_t(text.Length());)
    {
        if (text[i] != u'<')
        {
            ++i;
            continue;
        }
        const int32_t close = text.Find(u'>', i);
        // If no '>' follows this '<', none follows any later '<' either, so the scan can end here.
        if (close < 0)
            break;
        // Counts both brackets, as the hash covers them: in "a<b>" i is 1 and close is 3, which
        // gives 3.
        const uint32_t length = uint32_t(close) - i + 1;
        bool typed = false;
        if (!DesignerTagReplacement(text.c_str() + i, length, sources, replacement, typed))
        {
            // Steps past the '<' only, not the whole run, because a known tag may start inside it:
            // in "<x<y>" the run from index 0 is tried first, then "<y>" from index 2.
            ++i;
            continue;
        }
        // Tested only once a tag is known to have a replacement, so unknown runs do not use up the
        // limit. After 256 replacements the next known tag and all text behind it stay as written.
        if (replacements == DesignerTagReplacementLimit)
            break;
        ++replacements;
        text.Replace(i, length, replacement.c_str());
        // A typed text is skipped by its full length: a hero named "<x>" moves i by 3, so the scan
        // goes on behind the name.
        i += typed ? uint32_t(replacement.Length()) : 1;
    }
}

// The tag must be passed with its brackets. The result is neither scanned for further tags nor run
// through the substitutions.
YDBase::YDString DesignerTagText(const YDBase::YDString& tag, const DesignerTagSources& sources)
{
    YDBase::YDString out;
    bool typed = false;
    return DesignerTagReplacement(tag.c_str(), uint32_t(tag.Length()), sources, out, typed) ? out : tag;
}

void ReplaceDesignerTags(YDBase::YDString& text)
{
    // Owns the strings that the sources only point to, so it has to live until the call below
    // returns.
    std::vector<DesignerTagSources::Substitution> rows;
    ReplaceDesignerTags(text, LiveDesignerTagSources(&rows));
}

YDBase::YDString DesignerTagText(const YDBase::YDString& tag)
{
    return DesignerTagText(tag, LiveDesignerTagSources(nullptr));
}
}
