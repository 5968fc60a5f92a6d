/*
 * Checks a resource name held in a fixed 32-byte buffer: how narrow text, UTF-16 text and raw
 * bytes get into it, and how it compares and converts back. Names made from text are lower-cased
 * while stored bytes keep their case, so two names that read alike can still differ under ==.
 * NameBytes exposes the whole buffer, so the padding behind a short name is checked as well as its
 * letters.
 */
#include "resources/resref/ResRef.h"

#include "base/text/YDString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
std::string NameBytes(const ResRef& name)
{
    // The explicit length keeps the zero padding in the result, and it is needed for a full name,
    // which has no zero byte to stop at.
    return std::string(name.GetData(), ResRef::MaxLength);
}
}

TEST(ResRefTest, EveryTextFormLowerCasesAndCutsAt32)
{
    const char* narrow = "Door_01_ABCDEFGHIJKLMNOPQRSTUVWXYZ_X"; // 36 characters
    const char16_t* wide = u"Door_01_ABCDEFGHIJKLMNOPQRSTUVWXYZ_X";
    const std::string expected = "door_01_abcdefghijklmnopqrstuvwx";
    ASSERT_EQ(expected.size(), 32u);

    ResRef a = ResRef::ResRefFromNarrow(narrow);
    ResRef b(wide);
    ResRef c{YDBase::YDString(wide)};
    ResRef d;
    d.SetFromNarrow(narrow);
    for (ResRef* name : {&a, &b, &c, &d})
    {
        EXPECT_EQ(NameBytes(*name), expected);
        EXPECT_EQ(name->GetLength(), 32u);
        // No terminator fits in the name, yet CStr hands out a terminated text.
        EXPECT_STREQ(name->CStr(), expected.c_str());
        EXPECT_TRUE(name->ToString() == u"door_01_abcdefghijklmnopqrstuvwx");
    }
}

TEST(ResRefTest, StoredBytesKeepTheirCaseAndCompareByCaseOrWithout)
{
    const ResRef fromText = ResRef::ResRefFromNarrow("Door_01");
    ResRef fromBytes;
    fromBytes.SetFromBytes("Door_01", 7);

    EXPECT_STREQ(ResRef(fromText).CStr(), "door_01");
    EXPECT_STREQ(ResRef(fromBytes).CStr(), "Door_01");
    EXPECT_FALSE(fromText == fromBytes);
    EXPECT_TRUE(fromText != fromBytes);
    EXPECT_EQ(fromText.CompareNoCase("door_01"), 0);
    EXPECT_EQ(fromBytes.CompareNoCase("door_01"), 0);
    // A name longer than the text and a name shorter than it both give 1, so the result tells
    // equal from different and not which sorts first.
    EXPECT_EQ(fromBytes.CompareNoCase("door_0"), 1);
    EXPECT_EQ(fromBytes.CompareNoCase("door_012"), 1);
    EXPECT_EQ(fromBytes.CompareNoCase(nullptr), 1);

    ResRef lowered;
    lowered.ToLower(fromBytes);
    EXPECT_TRUE(lowered == fromText);
}

TEST(ResRefTest, SetFromBytesTakesALengthByteAndAtMost32)
{
    const char bytes[40] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    ResRef name;
    name.SetFromBytes(bytes, 40);
    EXPECT_EQ(NameBytes(name), std::string(bytes, 32));
    // This fill is shorter than the one before, so bytes 3 to 31 must be zeroed or the old letters
    // would follow "ABC".
    name.SetFromBytes(bytes, 3);
    EXPECT_EQ(NameBytes(name), std::string("ABC") + std::string(29, '\0'));
    // A longer length arrives as its low byte, as in the stored one-byte length field.
    name.SetFromBytes(bytes, static_cast<uint8_t>(260));
    // 260 is 0x104, whose low byte is 4, so four characters arrive.
    EXPECT_STREQ(name.CStr(), "ABCD");
    name.SetFromBytes(nullptr, 5);
    EXPECT_FALSE(name.IsSet());
}

TEST(ResRefTest, EqualsTextNeedsTheTextToEndWhereTheNameEnds)
{
    const ResRef door = ResRef::ResRefFromNarrow("door");
    const ResRef door01 = ResRef::ResRefFromNarrow("door_01");
    // The text is a prefix of the name, so a comparison that stopped at the end of the text would
    // wrongly accept it. The "door_01" case below checks the opposite direction.
    EXPECT_FALSE(door01.EqualsText(YDBase::YDString(u"door")));
    EXPECT_TRUE(door01.NotEqualsText(YDBase::YDString(u"door")));
    EXPECT_TRUE(door.EqualsText(YDBase::YDString(u"door")));
    EXPECT_FALSE(door.EqualsText(YDBase::YDString(u"Door"))); // case counts here
    EXPECT_FALSE(door.EqualsText(YDBase::YDString(u"door_01")));

    // These are 26 letters and 6 digits, exactly 32, so the comparison has to end at the size
    // limit instead of at a zero byte.
    const ResRef full = ResRef::ResRefFromNarrow("abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_TRUE(full.EqualsText(YDBase::YDString(u"abcdefghijklmnopqrstuvwxyz012345")));
}

TEST(ResRefTest, EmptyNamesAndNullSources)
{
    ResRef name = ResRef::ResRefFromNarrow("x");
    name.Clear();
    for (const ResRef& empty : {name, ResRef(), ResRef::ResRefFromNarrow(nullptr),
                                ResRef(static_cast<const char16_t*>(nullptr))})
    {
        EXPECT_FALSE(empty.IsSet());
        EXPECT_EQ(empty.GetLength(), 0u);
        EXPECT_TRUE(empty.ToString().IsEmpty());
        EXPECT_EQ(NameBytes(empty), std::string(32, '\0'));
        EXPECT_EQ(empty.CompareNoCase(""), 0);
    }
}

TEST(ResRefTest, WideCharactersKeepTheirLowByteBeforeLowerCasing)
{
    const char16_t text[] = {u'x', 0x0141, 0x00C9, 0};
    const ResRef name(text);
    // U+0141 becomes 0x41 and then 'a'; U+00C9 keeps 0xC9, which is no ASCII letter.
    EXPECT_EQ(NameBytes(name).substr(0, 4), std::string("xa\xC9\0", 4));
    // Bytes above 0x7F widen with sign extension, so the narrow form gives the same bytes back.
    const YDBase::YDString wide = name.ToString();
    ASSERT_EQ(wide.Length(), 3u);
    // 0xC9 is negative as a signed byte and widens to 0xFFC9, not to the 0x00C9 of the source
    // text.
    EXPECT_EQ(wide[2], char16_t(0xFFC9));
    EXPECT_TRUE(name.EqualsText(wide));
}
