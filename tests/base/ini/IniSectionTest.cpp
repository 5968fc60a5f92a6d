/*
 * Pins down what IniSection promises about single values, its queue of entries and its check of a
 * whole file. The value tests write through WriteString or place raw bytes with TestFolder, then
 * read back through ReadString. The output string is often filled beforehand, so a result that was
 * cleared can be told from one that was left alone. A false return has two forms: a missing or
 * empty value clears the output, while an overlong one leaves it as it was.
 */
#include "base/ini/IniSection.h"
#include "tests/base/files/TestFolder.h"

#include <gtest/gtest.h>

using YDBase::YDString;

namespace
{
const YDString kSection(u"Options");
}

TEST(IniSection, EmptyValuesTravelAsTheUnassignedMarker)
{
    TestFolder dir;
    const YDString file = dir.Engine("Options.ini");
    ASSERT_TRUE(IniSection::WriteString(YDString(), file, kSection, YDString(u"Name")));
    // The exact bytes matter: a new file gets its section header, no spaces around the equals sign
    // and CR LF line ends.
    EXPECT_EQ(dir.ReadBytes("Options.ini"), "[Options]\r\nName=(UNASSIGNED)\r\n");

    YDString value(u"old");
    // True with an empty result: the marker says that the value was set to nothing. The key is
    // found although its case differs from the written one.
    EXPECT_TRUE(IniSection::ReadString(value, file, kSection, YDString(u"name")));
    EXPECT_EQ(value, u"");

    // Only the exact marker is special.
    ASSERT_TRUE(IniSection::WriteString(YDString(u"(unassigned)"), file, kSection, YDString(u"Name")));
    EXPECT_TRUE(IniSection::ReadString(value, file, kSection, YDString(u"Name")));
    EXPECT_EQ(value, u"(unassigned)");
}

TEST(IniSection, MissingKeysAndEmptyValuesReadAsFalse)
{
    TestFolder dir;
    dir.Write("a.ini", "[Options]\nEmpty=\nSet = 7\n");
    // The file was made as a.ini and is asked for as A.INI, so the lookup must ignore case.
    const YDString file = dir.Engine("A.INI");
    YDString value(u"old");
    EXPECT_FALSE(IniSection::ReadString(value, file, kSection, YDString(u"Missing")));
    EXPECT_EQ(value, u"");
    value = u"old";
    // A bare "Empty=" gives false, just like a missing key; only the marker makes an empty value
    // count as present.
    EXPECT_FALSE(IniSection::ReadString(value, file, kSection, YDString(u"Empty")));
    EXPECT_EQ(value, u"");
    value = u"old";
    EXPECT_FALSE(IniSection::ReadString(value, dir.Engine("none.ini"), kSection, YDString(u"Set")));
    EXPECT_EQ(value, u"");
    // Section and key match in any case, and the spaces around the equals sign in "Set = 7" are
    // not part of the value.
    EXPECT_TRUE(IniSection::ReadString(value, file, YDString(u"OPTIONS"), YDString(u"set")));
    EXPECT_EQ(value, u"7");
}

TEST(IniSection, ValuesOf254CharactersOrMoreAreNeverDelivered)
{
    TestFolder dir;
    const YDString file = dir.Engine("long.ini");
    for (uint32_t length : {253u, 254u, 255u, 300u})
    {
        YDString text;
        text.append(length, u'x');
        ASSERT_TRUE(IniSection::WriteString(text, file, kSection, YDString(u"Long")));
        YDString value(u"before");
        // The write succeeds at each length, but the read delivers 253 characters and refuses 254,
        // 255 and 300. A refused read keeps "before" in the output.
        const bool read = IniSection::ReadString(value, file, kSection, YDString(u"Long"));
        EXPECT_EQ(read, length == 253u) << length;
        EXPECT_EQ(value, read ? text : YDString(u"before")) << length;
    }
}

TEST(IniSection, ValuesWithLineBreaksAreRefused)
{
    TestFolder dir;
    const YDString file = dir.Engine("keys.ini");
    ASSERT_TRUE(IniSection::WriteString(YDString(u"1"), file, kSection, YDString(u"A")));
    // Written as it stands, this value would put "Cheat=1" on a line of its own and so add a
    // second key. The key name in the next call would do the same.
    EXPECT_FALSE(IniSection::WriteString(YDString(u"1\nCheat=1"), file, kSection, YDString(u"A")));
    EXPECT_FALSE(IniSection::WriteString(YDString(u"1"), file, kSection, YDString(u"A\r\nCheat")));
    YDString value;
    EXPECT_FALSE(IniSection::ReadString(value, file, kSection, YDString(u"Cheat")));
    EXPECT_TRUE(IniSection::ReadString(value, file, kSection, YDString(u"A")));
    EXPECT_EQ(value, u"1");
}

TEST(IniSection, EntryQueue)
{
    IniSection section;
    IniSection::Entry entry;
    entry.name = u"stale";
    entry.texts.push_back(YDString(u"x"));
    // Taking from an empty section still overwrites the caller's entry, so no stale name or texts
    // remain.
    section.TakeFirstEntry(entry);
    EXPECT_EQ(entry.name, u"");
    EXPECT_TRUE(entry.texts.empty());

    section.SetName(YDString(u"Keys"));
    section.AddEntry({YDString(u"first"), {YDString(u"a"), YDString(u"b")}});
    section.AddEntry({YDString(u"second"), {}});
    section.TakeFirstEntry(entry);
    EXPECT_EQ(entry.name, u"first");
    EXPECT_EQ(entry.texts.size(), 2u);
    EXPECT_EQ(section.EntryCount(), 1);
    // Clear drops the section's name as well as its entries.
    section.Clear();
    EXPECT_EQ(section.EntryCount(), 0);
    EXPECT_EQ(section.GetName(), u"");
}

// A settings file that is there but damaged (emptied, cut inside a line, bytes flipped into what
// is no text, a NUL) is told from a sound one, which may hold blank lines, comments, spaces and
// UTF-8 text; a file that is not there is no damage.
TEST(IniSection, TheFileCheckTellsADamagedSettingsFileFromASoundOne)
{
    TestFolder dir;
    const std::string sound = "\xEF\xBB\xBF[Options]\r\nName = K\xC3\xA9thra\r\n\r\n; a comment\r\n# another\r\n\tFlag=1\n";
    struct Case
    {
        const char* what;
        std::string bytes;
        IniSection::Damage damage;
    };
    // Cut means that the last line has no line end while its text is still valid. A cut after the
    // lone byte C3 leaves a broken UTF-8 character, and that is reported as Garbled instead.
    const Case cases[] = {
        {"sound", sound, IniSection::Damage::None},
        {"emptied", "", IniSection::Damage::Empty},
        {"cut", "[Options]\r\nName = K\xC3\xA9th", IniSection::Damage::Cut},
        {"cut inside a character", "[Options]\r\nName = K\xC3", IniSection::Damage::Garbled},
        {"flipped", "[Options]\r\nName=\xBE\x9A\x8B\r\nFlag=1\r\n", IniSection::Damage::Garbled},
        {"a NUL", std::string("[Options]\r\nName=a") + '\0' + "b\r\n", IniSection::Damage::Garbled},
        {"no key", "[Options]\r\nthis is no setting\r\n", IniSection::Damage::Garbled},
        {"a broken section", "[Options\r\n", IniSection::Damage::Garbled},
        {"a value without key", "[Options]\r\n=1\r\n", IniSection::Damage::Garbled},
    };
    for (const Case& c : cases)
    {
        dir.Write("check.ini", c.bytes);
        EXPECT_EQ(IniSection::CheckFile(dir.Engine("check.ini")), c.damage) << c.what;
    }
    EXPECT_EQ(IniSection::CheckFile(dir.Engine("none.ini")), IniSection::Damage::None);
}
