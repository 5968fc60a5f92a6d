// Designer tags: table 143 before the scan, tags known by their CRC alone (the tests forge tag
// texts with the wanted CRC), party texts, key and mouse texts, and the texts that would never end.

#include "gui/framework/DesignerTags.h"

#include "tools/fixtures/DesignerTagText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using YDBase::YDString;
using Fixtures::ForgeDesignerTag;

constexpr uint32_t kHeroNameTag = 0x7295CD60u, kHeroNameAndTitleTag = 0x8595D073u, kHeroTitleTag = 0xCAAD80ADu,
                   kDogTag = 0x8473B14Cu, kJournalKeyTag = 0x2022A75Bu, kMouseTag = 0x2270E9D4u;

std::u16string Tag(uint32_t crc)
{
    return ForgeDesignerTag(crc);
}

// Key texts name the action; talk texts name the id; both may be set by a test to hold tags.
std::u16string g_keyText = u"J";
std::u16string g_talkText;

YDString DesignerTagTestKey(const YDString& action)
{
    return action == YDString(u"ToggleJournal") ? YDString(g_keyText.c_str()) : YDString(u"?");
}

YDString DesignerTagTestTalk(uint32_t id)
{
    if (!g_talkText.empty())
        return YDString(g_talkText.c_str());
    return YDString::Formatted(u"#%u", id);
}

class DesignerTags : public ::testing::Test
{
protected:
    DesignerTags()
    {
        g_keyText = u"J";
        g_talkText.clear();
        sources.hasParty = true;
        sources.heroName = YDString(u"Aldric");
        sources.heroBackgroundTitle = YDString(u"the Smith");
        sources.dogName = YDString(u"Bran");
        sources.boundKeyText = &DesignerTagTestKey;
        sources.talkText = &DesignerTagTestTalk;
    }

    std::u16string Replaced(const std::u16string& text)
    {
        sources.substitutions = rows.data();
        sources.substitutionCount = uint32_t(rows.size());
        YDString out(text.c_str());
        GUI::ReplaceDesignerTags(out, sources);
        return std::u16string(out.c_str(), out.Length());
    }

    GUI::DesignerTagSources sources;
    std::vector<GUI::DesignerTagSources::Substitution> rows;
};

TEST_F(DesignerTags, TagsAnswerPartyKeyAndMouseTextsAndOthersStay)
{
    struct Case
    {
        std::u16string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"Hail, " + Tag(kHeroNameTag) + u"!", u"Hail, Aldric!"},
        {Tag(kHeroNameAndTitleTag), u"Aldric the Smith"},
        {Tag(kHeroTitleTag) + Tag(kDogTag), u"the SmithBran"},
        {u"Press " + Tag(kJournalKeyTag), u"Press J"},
        {Tag(kMouseTag), u"#399132"},
        {u"<unknown> and <", u"<unknown> and <"},
        {u"no tags at all", u"no tags at all"},
        // The scan ends at a '<' with no '>' after it; the rest stays.
        {Tag(kDogTag) + u" < open", u"Bran < open"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replaced(c.text), c.expected);

    sources.swapMouseButtons = true;
    EXPECT_EQ(Replaced(Tag(kMouseTag)), u"#399131") << "the swapped buttons name the pair's first text";
    EXPECT_EQ(GUI::DesignerTagText(YDString(Tag(kDogTag).c_str()), sources), YDString(u"Bran"));
    EXPECT_EQ(GUI::DesignerTagText(YDString(u"<x>"), sources), YDString(u"<x>"));
}

TEST_F(DesignerTags, TableRowsComeFirstAndWithoutAPartyTagsStay)
{
    // The first row makes the tag the second row then renames: later rows see earlier results.
    rows = {{YDString(u"[hero]"), YDString(Tag(kHeroNameTag).c_str())},
            {YDString(u""), YDString(u"never")},
            {YDString(u"Hail"), YDString(u"Greetings")}};
    EXPECT_EQ(Replaced(u"Hail, [hero]."), u"Greetings, Aldric.");

    sources.hasParty = false;
    EXPECT_EQ(Replaced(u"Hail, [hero]."), u"Greetings, " + Tag(kHeroNameTag) + u".");
    EXPECT_EQ(Replaced(Tag(kJournalKeyTag)), Tag(kJournalKeyTag));
}

TEST_F(DesignerTags, KeyAndTalkTextsAreScannedAgainButPartyTextsAndEndlessTextsEnd)
{
    // A key text holding the dog's tag is scanned again.
    g_keyText = u"(" + Tag(kDogTag) + u")";
    EXPECT_EQ(Replaced(Tag(kJournalKeyTag)), u"(Bran)");

    // The player named the hero after the tag: the name is not scanned again.
    sources.heroName = YDString((Tag(kHeroNameTag) + u"x").c_str());
    EXPECT_EQ(Replaced(Tag(kHeroNameTag) + Tag(kHeroNameTag)), Tag(kHeroNameTag) + u"x" + Tag(kHeroNameTag) + u"x");

    // A talk text that holds its own tag grows by one step a replacement, at most 256 times.
    g_talkText = u"a" + Tag(kMouseTag);
    const std::u16string grown = Replaced(Tag(kMouseTag));
    EXPECT_EQ(grown, std::u16string(GUI::DesignerTagReplacementLimit, u'a') + Tag(kMouseTag));
}
}
