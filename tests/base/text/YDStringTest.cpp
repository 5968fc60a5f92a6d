/*
 * Pins down the behaviour of YDString, a string of UTF-16 units, and of its byte counterpart
 * YDStringNarrow. The first tests cover storage: when a text sits inside the object, how the
 * capacity grows, and what happens when a string is fed its own buffer. Later ones cover
 * comparison, searching, editing, case, filters and conversions. Many tests walk a table whose
 * rows hold the input and the exact result, so a new edge case is usually one more row. Apart from
 * two constant globals, the tests share no string objects.
 */
#include "base/text/YDString.h"
#include "tests/support/TextOf.h"

#include "base/containers/YDDynArray.h"
#include "base/memory/Allocation.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

using YDBase::YDString;
using YDBase::YDStringNarrow;

namespace
{
// Built during static initialisation, before main: a heap text and an in-place one.
const YDString g_staticLong(u"built before main, longer than seven");
// Five characters fit in place, so this global covers construction before main without a heap
// buffer, while the one above needs one.
const YDString g_staticShort(u"early");

using QmTest::Text;
}

// ---------------------------------------------------------------------------------------------
// Storage: in-place texts, growth, aliasing
// ---------------------------------------------------------------------------------------------

TEST(YDStringStorage, SevenCharactersStayInPlaceAndTheEighthMovesToAHeapBufferOf15)
{
    // The capacity leaves out the terminator: 7 characters and the closing zero fill the 8 units
    // held in the object.
    YDString s(u"1234567");
    EXPECT_EQ(s.capacity(), 7u);
    const void* inPlace = s.c_str();
    // The text is in place exactly when its address lies between the start of the object and the
    // start of the next one.
    EXPECT_GE(inPlace, static_cast<const void*>(&s));
    EXPECT_LT(inPlace, static_cast<const void*>(&s + 1));

    s += u'8';
    EXPECT_EQ(s.capacity(), 15u);
    EXPECT_EQ(Text(s), u"12345678");
    EXPECT_FALSE(s.c_str() >= reinterpret_cast<const char16_t*>(&s) &&
                 s.c_str() < reinterpret_cast<const char16_t*>(&s + 1));
    // The terminator must move along with the text, so index 8, just past the eighth character,
    // reads zero.
    EXPECT_EQ(s.c_str()[8], 0);

    // Shrinking below 8 characters returns the text in place.
    s.SetLength(3);
    s.ShrinkToFit();
    EXPECT_EQ(s.capacity(), 7u);
    EXPECT_EQ(Text(s), u"123");
}

// The candidate is the needed length with its low bits set, n | 7 for 8 in-place units and n | 15
// for 16. If half the old capacity is above a third of that candidate, the result is old + old / 2
// instead. For 1000 -> 1001 the candidate is 1007, and 500 > 335 gives 1500.
TEST(YDStringStorage, GrowthRoundsUpToTheMaskOrGrowsByHalf)
{
    using Storage = YDBase::TextDetail::StringStorage<char16_t, 8>;
    struct Case
    {
        uint32_t oldCapacity, needed, expected;
    } cases[] = {
        {7, 8, 15},          // n | 7
        {15, 16, 23},        // 15 / 2 = 7 is not above 23 / 3 = 7
        {23, 24, 34},        // 11 > 31 / 3 = 10: 23 + 11
        {7, 100, 103},       // a large jump takes n | 7
        {1000, 1001, 1500},  // growth by half
        {0x7FFFFFF0u, 0x7FFFFFF1u, 0x7FFFFFFEu},  // clamped to the longest text
    };
    for (const Case& c : cases)
        EXPECT_EQ(Storage::GrownCapacity(c.oldCapacity, c.needed), c.expected)
            << c.oldCapacity << " -> " << c.needed;
    // 16 | 15 = 31, and 15 / 2 = 7 is not above 31 / 3 = 10, so the candidate stands.
    EXPECT_EQ((YDBase::TextDetail::StringStorage<char, 16>::GrownCapacity(15, 16)), 31u);
}

// Runs the growth rule through real appends, one character at a time, and records each distinct
// capacity. From 34, for example, 35 | 7 = 39 and 17 > 13, so the next step is 34 + 17 = 51. The
// last step, 171 + 85 = 256, holds all 200 characters.
TEST(YDStringStorage, AppendsGrowByTheRuleAndKeepTheText)
{
    YDString s;
    std::u16string expected;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 200; ++i)
    {
        const char16_t c = char16_t(u'a' + i % 26);
        s += c;
        expected += c;
        if (capacities.empty() || capacities.back() != s.capacity())
            capacities.push_back(s.capacity());
    }
    EXPECT_EQ(Text(s), expected);
    EXPECT_EQ(capacities, (std::vector<uint32_t>{7, 15, 23, 34, 51, 76, 114, 171, 256}));
}

TEST(YDStringStorage, HeapBuffersComeFromTheStringsPool)
{
    uint32_t usedBefore = 0;
    uint32_t size = 0;
    // This string exists before the first reading, so its own buffer is already counted and the
    // rise seen below comes from the copy t.
    YDString s(u"long enough for a heap buffer of the Strings pool");
    if (!YDPrivate::GetPoolStatistics(&usedBefore, &size, nullptr, YDPrivate::PoolIdStrings))
        GTEST_SKIP() << "the engine pools are bypassed in this build";
    YDString t(s);
    uint32_t usedAfter = 0;
    // The call succeeded a moment ago, so a failure here is an error and no longer a reason to
    // skip.
    ASSERT_TRUE(YDPrivate::GetPoolStatistics(&usedAfter, &size, nullptr, YDPrivate::PoolIdStrings));
    EXPECT_GT(usedAfter, usedBefore);
}

TEST(YDStringStorage, CopyMoveAndSwapKeepTextsApart)
{
    YDString heap(u"a text on the heap");
    YDString small(u"tiny");

    YDString copy(heap);
    // Writing through the copy must leave the source alone, which shows that the two do not share
    // a buffer.
    copy[0] = u'A';
    EXPECT_EQ(Text(heap), u"a text on the heap");

    // The address is noted before the move, as heap gives the buffer up and falls back to its
    // empty in-place state with capacity 7.
    const char16_t* buffer = heap.c_str();
    YDString moved(std::move(heap));
    EXPECT_EQ(moved.c_str(), buffer);  // the buffer is handed over, not copied
    EXPECT_TRUE(heap.empty());
    EXPECT_EQ(heap.capacity(), 7u);

    // One side is on the heap and the other in place, so the swap has to exchange both a buffer
    // pointer and characters stored inside an object.
    moved.swap(small);
    EXPECT_EQ(Text(moved), u"tiny");
    EXPECT_EQ(Text(small), u"a text on the heap");

    small = std::move(moved);
    EXPECT_EQ(Text(small), u"tiny");
    YDString& alias = small;
    small = alias;  // self-assignment keeps the text
    EXPECT_EQ(Text(small), u"tiny");
}

// Each call gets a pointer into, or a reference to, the string it changes. The input has to stay
// readable until it has been used, even if the buffer is replaced or its characters are shifted on
// the way.
TEST(YDStringStorage, OperationsTakingTheirOwnTextAsInput)
{
    YDString s(u"abcdef");
    s += s;  // grows while reading itself
    EXPECT_EQ(Text(s), u"abcdefabcdef");
    // Offset 6 is the second "abcdef". Inserting it at 3 moves the very characters being read, as
    // they lie behind the insertion point.
    s.Insert(3, s.c_str() + 6);
    EXPECT_EQ(Text(s), u"abcabcdefdefabcdef");
    // In "abcabcdefdefabcdef" offset 9 starts "def", so the string is cut down to a piece of its
    // own middle.
    s.assign(s.c_str() + 9, 3);
    EXPECT_EQ(Text(s), u"def");
    // Replaces the "d" with the whole old text "def", which leaves "def" + "ef".
    s.Replace(0, 1, s.c_str());
    EXPECT_EQ(Text(s), u"defef");
    // Format returns the number of characters written, 5 + 1 + 5 = 11, and reads both arguments
    // from the string it is about to overwrite.
    EXPECT_EQ(s.Format(u"%s-%s", s, s.c_str()), 11);
    EXPECT_EQ(Text(s), u"defef-defef");
}

TEST(YDStringStorage, GlobalsAndSharedEmptyStringsWorkBeforeMain)
{
    EXPECT_EQ(Text(g_staticLong), u"built before main, longer than seven");
    EXPECT_EQ(Text(g_staticShort), u"early");
    EXPECT_EQ(YDBase::EmptyString.size(), 0u);
    EXPECT_EQ(YDBase::EmptyString.c_str()[0], 0);
    EXPECT_TRUE(YDBase::EmptyStringAlt.empty());
}

TEST(YDStringStorage, NullTextsReadAsEmpty)
{
    // The typed pointer selects the char16_t overloads. The narrow constructor is checked
    // separately on the last line of this test.
    const char16_t* none = nullptr;
    YDString s(none);
    EXPECT_TRUE(s.empty());
    s = u"x";
    s += none;
    s.Insert(0, none);
    EXPECT_EQ(Text(s), u"x");
    EXPECT_TRUE(s == u"x");
    EXPECT_TRUE(YDString() == none);
    // A null needle acts like an empty one, which is found at the start position itself.
    EXPECT_EQ(s.Find(none, 1), 1);
    EXPECT_TRUE(YDString(static_cast<const char*>(nullptr)).empty());
}

TEST(YDStringStorage, SetLengthPadsWithZerosOrCuts)
{
    YDString s(u"abc");
    // Going from 3 to 10 also leaves the in-place buffer, so the new positions 3 to 9 must be
    // zeroed in the heap buffer.
    s.SetLength(10);
    EXPECT_EQ(s.size(), 10u);
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[9], 0);
    s.SetLength(2);
    EXPECT_EQ(Text(s), u"ab");
}

// ---------------------------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------------------------

TEST(YDStringCompare, CaseFoldingTouchesOnlyAToZ)
{
    // The pairs [ and {, and @ and `, differ only by 0x20, just as upper and lower case letters
    // do. Folding by that bit without a check for A to Z would call them equal.
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    } cases[] = {
        {u"Abc", u"aBC", true},
        {u"\u00C9", u"\u00E9", false},  // É and é compare exactly
        {u"[", u"{", false},            // 0x5B and 0x7B: only letters fold
        {u"@", u"`", false},
        {u"abc", u"abcd", false},
        {u"", u"", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(YDString(c.a).EqualsNoCase(c.b), c.equal) << YDString(c.a).ToMultiByte().c_str();
        EXPECT_EQ(YDString(c.a).EqualsNoCase(YDString(c.b)), c.equal);
    }
    EXPECT_TRUE(YDString(u"abc") == YDString(u"abc"));
    EXPECT_TRUE(YDString(u"abc") != u"abC");
}

// The rule behind the table: if both texts have at least n characters, their first or last n are
// compared. If both are shorter, the whole texts must match. If only one is shorter, the result is
// false, even where it is a prefix of the other, as with "abcdef" and "ab" for n = 3.
TEST(YDStringCompare, HeadAndTailFollowTheShortTextRule)
{
    struct Case
    {
        const char16_t* self;
        const char16_t* other;
        uint32_t n;
        bool head, headNoCase, tail, tailNoCase;
    } cases[] = {
        {u"ab", u"AB", 5, false, true, false, true},        // both shorter than n, same length
        {u"ab", u"abc", 5, false, false, false, false},     // shorter than n, lengths differ
        {u"abcdef", u"ABCxyz", 3, false, true, false, false},
        {u"abcdef", u"abc", 3, true, true, false, false},
        {u"abcdef", u"xyzdef", 3, false, false, true, true},
        {u"abcdef", u"ab", 3, false, false, false, false},  // the other is shorter than n
        {u"abcdef", u"zzDEF", 3, false, false, false, true},
        {u"", u"", 0, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        const YDString s(c.self);
        SCOPED_TRACE(YDString(c.other).ToMultiByte().c_str());
        EXPECT_EQ(s.HeadEquals(c.other, c.n), c.head);
        EXPECT_EQ(s.HeadEqualsNoCase(c.other, c.n), c.headNoCase);
        EXPECT_EQ(s.HeadEqualsNoCase(YDString(c.other), c.n), c.headNoCase);
        EXPECT_EQ(s.TailEquals(c.other, c.n), c.tail);
        EXPECT_EQ(s.TailEqualsNoCase(YDString(c.other), c.n), c.tailNoCase);
    }
}

// ---------------------------------------------------------------------------------------------
// Search, substrings, editing
// ---------------------------------------------------------------------------------------------

TEST(YDStringSearch, PositionsAndNotFound)
{
    const YDString s(u"a/b/c.txt");
    EXPECT_EQ(s.Find(u"/"), 1);
    EXPECT_EQ(s.Find(u'/', 2), 3);
    EXPECT_EQ(s.Find(YDString(u"c.t")), 4);
    EXPECT_EQ(s.Find(u"q"), -1);
    // The text has 9 characters, so 10 lies past the end, while 9 is still a valid place for the
    // empty needle below.
    EXPECT_EQ(s.Find(u"a", 10), -1);  // from past the end
    EXPECT_EQ(s.Find(u"", 4), 4);     // an empty needle is found at from
    EXPECT_EQ(s.Find(u"", 9), 9);
    EXPECT_EQ(s.ReverseFind(u'/'), 3);
    // The result is the index where the match starts, also when searching backwards.
    EXPECT_EQ(s.ReverseFind(u"/b"), 1);
    // The FindFirst and FindLast calls treat their argument as a set of characters, not as a text:
    // "./" stops at the slash at 1, before the dot at 5.
    EXPECT_EQ(s.FindFirstOf(u"./"), 1);
    EXPECT_EQ(s.FindFirstNotOf(u"a/b"), 4);
    EXPECT_EQ(s.FindLastOf(u"/"), 3);
    // The second argument is the last position looked at, so the slash at 3 is out of reach and
    // the one at 1 is found.
    EXPECT_EQ(s.FindLastOf(u"/", 2), 1);
    EXPECT_EQ(s.FindLastNotOf(u"txt."), 4);
    // An empty text has no last position to start from; the backward searches must report -1 here.
    EXPECT_EQ(YDString().FindLastOf(u"a"), -1);
    EXPECT_EQ(YDString().FindLastNotOf(u"a"), -1);
}

TEST(YDStringEdit, SubstringsClampToTheText)
{
    const YDString s(u"abc");
    EXPECT_EQ(Text(s.Mid(10, 2)), u"");
    EXPECT_EQ(Text(s.Mid(1)), u"bc");
    EXPECT_EQ(Text(s.Mid(3, 5)), u"");
    EXPECT_EQ(Text(s.Left(2)), u"ab");
    EXPECT_EQ(Text(s.Left(9)), u"abc");
    EXPECT_EQ(Text(s.Right(2)), u"bc");
    EXPECT_EQ(Text(s.Right(9)), u"abc");

    YDString out(u"old");
    EXPECT_TRUE(s.Substring(out, 1, 1));
    EXPECT_EQ(Text(out), u"b");
    // A start equal to the length is still valid and gives an empty text. Only a start beyond it,
    // 4 for "abc", returns false, and then the output is emptied too and does not keep "old".
    EXPECT_TRUE(s.Substring(out, 3));
    EXPECT_TRUE(out.empty());
    out = u"old";
    EXPECT_FALSE(s.Substring(out, 4));
    EXPECT_TRUE(out.empty());
}

TEST(YDStringEdit, TrimAndSplit)
{
    // Trim removes characters of the set from both ends only, so the blank inside "a b" stays. A
    // text made up of nothing else becomes empty.
    struct TrimCase
    {
        const char16_t* text;
        const char16_t* set;
        const char16_t* expected;
    } trims[] = {
        {u"   ", u" ", u""},
        {u"", u" ", u""},
        {u"  a b  ", u" ", u"a b"},
        {u"\t x\r\n", u" \t\r\n", u"x"},
        {u"xxaxx", u"x", u"a"},
    };
    for (const TrimCase& c : trims)
        EXPECT_EQ(Text(YDString(c.text).Trim(c.set)), c.expected);

    // Each character of the separator set splits by itself, and empty parts are dropped: ",a,,b,"
    // gives two parts and ",,," none.
    struct SplitCase
    {
        const char16_t* text;
        std::vector<std::u16string> parts;
    } splits[] = {
        {u",a,,b,", {u"a", u"b"}},
        {u"a;b,c", {u"a", u"b", u"c"}},
        {u",,,", {}},
        {u"", {}},
        {u"whole", {u"whole"}},
    };
    for (const SplitCase& c : splits)
    {
        std::vector<YDString> parts;
        YDString(c.text).Split(u",;", parts);
        std::vector<std::u16string> texts;
        for (const YDString& p : parts)
            texts.push_back(Text(p));
        EXPECT_EQ(texts, c.parts) << YDString(c.text).ToMultiByte().c_str();
    }

    // The engine's own array takes the parts through Add, after what it already holds.
    YDBase::YDDynArray<YDString> list;
    list.Add(YDString(u"kept"));
    YDString(u"x y").Split(u" ", list);
    // One kept entry plus "x" and "y" make 3. The check is an ASSERT because the next line reads
    // index 2.
    ASSERT_EQ(list.Size(), 3);
    EXPECT_EQ(Text(list[2]), u"y");
}

TEST(YDStringEdit, ReplaceFirstAndAll)
{
    // The count is the number of replacements made. In "aaa" the search goes on behind each
    // inserted "aa", which gives 3 replacements and ends; searching the inserted text again would
    // never finish. A null replacement deletes the match.
    struct Case
    {
        const char16_t* text;
        const char16_t* find;
        const char16_t* replacement;
        const char16_t* expected;
        int count;
    } cases[] = {
        {u"a.b.c", u".", u"::", u"a::b::c", 2},
        {u"aaa", u"a", u"aa", u"aaaaaa", 3},  // never searches inside a replacement
        {u"abc", u"", u"x", u"abc", 0},       // an empty search text does nothing
        {u"abc", u"x", u"y", u"abc", 0},
        {u"abab", u"ab", u"", u"", 2},
        {u"abab", u"ab", nullptr, u"", 2},
    };
    for (const Case& c : cases)
    {
        YDString s(c.text);
        EXPECT_EQ(s.ReplaceAll(c.find, c.replacement), c.count);
        EXPECT_EQ(Text(s), c.expected);
    }

    YDString s(u"one two two");
    // The search starts at 5, inside the first "two" at 4, so the one at 8 is replaced and its
    // index returned.
    EXPECT_EQ(s.ReplaceFirst(u"two", u"2", 5), 8);
    EXPECT_EQ(Text(s), u"one two 2");
    EXPECT_EQ(s.ReplaceFirst(u"three", u"3"), -1);
    EXPECT_EQ(Text(s), u"one two 2");

    // A count of 100 is cut to what is left of the text, so everything from 4 on becomes "2".
    s.Replace(4, 100, u"2");
    EXPECT_EQ(Text(s), u"one 2");
    s.Replace(9, 1, u"x");  // past the end: nothing
    EXPECT_EQ(Text(s), u"one 2");
    s.Insert(9, u"x");
    EXPECT_EQ(Text(s), u"one 2");
    // Position 5 equals the length and therefore appends, unlike position 9 above, which lies past
    // the end and changes nothing.
    s.Insert(5, YDString(u"!"));
    EXPECT_EQ(Text(s), u"one 2!");
    // Without a count, erase removes everything from the position to the end.
    s.erase(3);
    EXPECT_EQ(Text(s), u"one");
}

TEST(YDStringEdit, ConcatenationForms)
{
    const YDString a(u"abc");
    EXPECT_EQ(Text(a + YDString(u"defghij")), u"abcdefghij");
    EXPECT_EQ(Text(a + u"d"), u"abcd");
    EXPECT_EQ(Text(u"z" + a), u"zabc");
    EXPECT_EQ((a + u"defghijklmnop").capacity(), 23u);  // 16 | 7, reserved once
    EXPECT_EQ(Text(a.ConcatInt(-12)), u"abc-12");
    // The value does not fit a signed 32-bit integer, so it must go through an unsigned overload
    // to keep its sign right.
    EXPECT_EQ(Text(a.ConcatInt(4000000000u)), u"abc4000000000");
    EXPECT_EQ(Text(a.ConcatChar(u'!')), u"abc!");

    YDString s;
    // INT_MIN has no positive counterpart in 32 bits, which makes it the value that breaks a
    // conversion by plain negation. The 7 appended next is the last digit of the expected text.
    s.AppendInt(INT_MIN);
    s.AppendUnsigned(7);
    EXPECT_EQ(Text(s), u"-21474836487");
}

// ---------------------------------------------------------------------------------------------
// Case and character filters
// ---------------------------------------------------------------------------------------------

TEST(YDStringCase, UpperAndLowerChangeOnlyAsciiLetters)
{
    const YDString s(u"aZ\u00E9\u00C9[{1");
    EXPECT_EQ(Text(s.ToUpper()), u"AZ\u00E9\u00C9[{1");
    EXPECT_EQ(Text(s.ToLower()), u"az\u00E9\u00C9[{1");
    YDString inPlace(u"MiXeD");
    // Source and output are the same object, so the conversion must not clear the output before it
    // has read the text.
    inPlace.ToLower(inPlace);
    EXPECT_EQ(Text(inPlace), u"mixed");
}

TEST(YDStringCase, ToIdentifierKeepsLettersDigitsAndUnderscoreUpTo63)
{
    EXPECT_EQ(Text(YDString(u"my-name_2 x!").ToIdentifier()), u"myname_2x");
    // Letters of any script count as letters.
    EXPECT_EQ(Text(YDString(u"\u00E9t\u00E9 \u0416").ToIdentifier()), u"\u00E9t\u00E9\u0416");
    // 100 letters, all of them allowed, so only the length limit can shorten the result.
    const std::u16string letters(100, u'q');
    EXPECT_EQ(Text(YDString(letters.c_str()).ToIdentifier()), letters.substr(0, 63));
}

TEST(YDStringCase, FilterCharactersForFileNames)
{
    // The returned flag tells whether a character was dropped. Apostrophe, underscore and hyphen
    // stay without any allowance, "." and "@" need allowMail, and the blank needs
    // allowPunctuation, which still drops "!". Unlike in ToIdentifier, accented letters are
    // removed.
    struct Case
    {
        const char16_t* text;
        bool lowerCase, allowMail, allowPunctuation;
        const char16_t* expected;
        bool removed;
    } cases[] = {
        {u"My Save!", true, false, false, u"mysave", true},
        {u"My Save!", false, false, false, u"MySave", true},
        {u"My Save!", false, false, true, u"My Save", true},
        {u"a.b@c.d", false, true, false, u"a.b@c.d", false},
        {u"a.b@c.d", false, false, false, u"abcd", true},
        {u"it's_ok-1", true, false, false, u"it's_ok-1", false},
        {u"\u00E9t\u00E9", true, false, false, u"t", true},
        {u"", true, true, true, u"", false},
    };
    for (const Case& c : cases)
    {
        YDString s(c.text);
        EXPECT_EQ(s.FilterCharacters(c.lowerCase, c.allowMail, c.allowPunctuation), c.removed);
        EXPECT_EQ(Text(s), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------

TEST(YDStringConvert, IntegerParsingFollowsTheCRulesIn32Bits)
{
    // Out-of-range values clamp at the 32-bit limits, also on platforms where long has 64 bits. A
    // minus sign wraps in the unsigned reading: -42 becomes 2^32 - 42 = 0xFFFFFFD6, and
    // -2147483649 becomes 2147483647, while the signed reading stops at INT32_MIN.
    struct Case
    {
        const char16_t* text;
        int32_t asInt;
        uint32_t asUnsigned;
    } cases[] = {
        {u"0x1F", 31, 31},
        {u"017", 15, 15},
        {u"abc", 0, 0},
        {u"", 0, 0},
        {u"  \t-42xyz", -42, 0xFFFFFFD6u},
        {u"+7", 7, 7},
        {u"08", 0, 0},  // 8 is no octal digit
        {u"0x", 0, 0},  // a lone prefix reads the 0
        {u"0XfF", 255, 255},
        {u"2147483647", INT32_MAX, 2147483647u},
        {u"2147483648", INT32_MAX, 2147483648u},
        {u"-2147483648", INT32_MIN, 2147483648u},
        {u"-2147483649", INT32_MIN, 2147483647u},
        {u"4294967295", INT32_MAX, 0xFFFFFFFFu},
        {u"4294967296", INT32_MAX, 0xFFFFFFFFu},
        {u"-1", -1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        const YDString s(c.text);
        EXPECT_EQ(s.ToInt(), c.asInt) << s.ToMultiByte().c_str();
        EXPECT_EQ(s.ToUnsigned(), c.asUnsigned) << s.ToMultiByte().c_str();
    }
    EXPECT_EQ(YDString(u"0xFFFFFFFFFFFFFFFF").ToUInt64(), UINT64_MAX);
    // This is 2^64, one more than fits, so it clamps; "-1" below reaches the same value by
    // wrapping.
    EXPECT_EQ(YDString(u"18446744073709551616").ToUInt64(), UINT64_MAX);
    EXPECT_EQ(YDString(u"12345678901").ToUInt64(), 12345678901ull);
    EXPECT_EQ(YDString(u"-1").ToUInt64(), UINT64_MAX);
}

TEST(YDStringConvert, FloatParsing)
{
    // The leading blank is skipped and parsing stops at the "m", which leaves 1.5e2.
    EXPECT_FLOAT_EQ(YDString(u" 1.5e2m").ToFloat(), 150.0f);
    EXPECT_FLOAT_EQ(YDString(u"-0.25").ToFloat(), -0.25f);
    EXPECT_EQ(YDString(u"abc").ToFloat(), 0.0f);
    EXPECT_EQ(YDString().ToFloat(), 0.0f);
}

TEST(YDStringConvert, NumbersToText)
{
    EXPECT_EQ(Text(YDString(-5)), u"-5");
    EXPECT_EQ(Text(YDString(4000000000u)), u"4000000000");
    EXPECT_EQ(Text(YDString(1.5f)), u"1.500000");
    EXPECT_EQ(Text(YDString(0.25)), u"0.250000");
    EXPECT_EQ(Text(YDString(255, u"%08X")), u"000000FF");
    // Number texts are bounded to 31 characters.
    EXPECT_EQ(YDString(1, u"%40d").size(), 31u);
    YDString s(u"old");
    s.AssignInt(INT_MIN);
    EXPECT_EQ(Text(s), u"-2147483648");
    s.AssignFloat(-2.0f);
    EXPECT_EQ(Text(s), u"-2.000000");
}

TEST(YDStringConvert, NarrowBytesAreSignExtendedAndComeBackUnchanged)
{
    // The casts are needed because 0xE9 and 0x80 do not fit a signed char, and braces reject a
    // narrowing constant.
    const char bytes[] = {'a', static_cast<char>(0xE9), static_cast<char>(0x80), 0};
    const YDString s(bytes);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], u'a');
    // 0xE9 as a signed byte is negative, so widening fills the upper half: 0xFFE9. The low byte
    // still holds the original, which is how ToNarrow gets it back.
    EXPECT_EQ(s[1], char16_t(0xFFE9));
    EXPECT_EQ(s[2], char16_t(0xFF80));
    EXPECT_EQ(YDStringNarrow(bytes), s.ToNarrow());

    YDString n;
    n.AssignNarrowBytes("ab");
    EXPECT_EQ(Text(n), u"ab");
    n.AssignNarrowBytes("");
    EXPECT_TRUE(n.empty());
    EXPECT_EQ(Text(YDString("abcdef", 3)), u"abc");
    // The length is only an upper bound; a zero byte ends the text earlier.
    EXPECT_EQ(Text(YDString("ab\0cd", 5)), u"ab");
}

TEST(YDStringConvert, Utf8BothWays)
{
    // A, é, €, and U+1F600 as a surrogate pair.
    const char* utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // AssignNarrow decodes UTF-8, whereas the constructor from const char* and AssignNarrowBytes
    // widen byte by byte.
    YDString s;
    s.AssignNarrow(utf8);
    EXPECT_EQ(Text(s), u"A\u00E9\u20AC\U0001F600");
    EXPECT_EQ(s.ToMultiByte(), YDStringNarrow(utf8));

    // Some literals are split, as in "a\xFF" "b", because a hex escape takes in every hex digit
    // that follows and "b" is one. In the overlong form both bytes are replaced separately, while
    // the three bytes of the encoded surrogate give a single U+FFFD.
    struct Bad
    {
        const char* utf8;
        std::u16string expected;
    } bad[] = {
        {"a\xFF" "b", u"a\uFFFDb"},                // a byte that never starts a sequence
        {"a\xE2\x82" "b", u"a\uFFFDb"},            // a cut sequence is one replacement
        {"\xC0\xAF", u"\uFFFD\uFFFD"},             // an overlong form
        {"\xED\xA0\x80", u"\uFFFD"},               // an encoded surrogate
        {"\xF0\x9F\x98", u"\uFFFD"},               // cut at the end of the text
    };
    for (const Bad& b : bad)
    {
        s.AssignNarrow(b.utf8);
        EXPECT_EQ(Text(s), b.expected) << b.utf8;
    }
    s.AssignNarrow(nullptr);
    EXPECT_TRUE(s.empty());

    // An unpaired surrogate cannot be encoded: it becomes U+FFFD.
    const char16_t lone[] = {u'x', char16_t(0xD800), u'y', 0};
    // EF BF BD is U+FFFD in UTF-8; the characters around the lone surrogate must survive.
    EXPECT_EQ(YDString(lone).ToMultiByte(), YDStringNarrow("x\xEF\xBF\xBDy"));
    EXPECT_TRUE(YDString().ToMultiByte().empty());
}

TEST(YDStringConvert, HashIsCrc32OfTheUtf16LeBytes)
{
    // The hash runs over the four bytes 69 00 64 00, low byte of each unit first. A changed byte
    // order or a hash over narrow text would give another value.
    EXPECT_EQ(YDString(u"id").GetHash(), 0x66FBC936u);
    EXPECT_EQ(YDString().GetHash(), 0u);
}

TEST(YDStringConvert, WideStreams)
{
    std::wostringstream out;
    // Where wchar_t has 32 bits, the surrogate pair has to become a single wide character, and
    // CopyStreamText has to split it again.
    out << YDString(u"x\u00E9\U0001F600") << L'|';
    EXPECT_EQ(out.str(), std::wstring(L"x\u00E9\U0001F600|"));
    EXPECT_EQ(Text(YDBase::CopyStreamText(out)), u"x\u00E9\U0001F600|");

    std::wistringstream in(L"  first second");
    YDString word;
    in >> word;
    EXPECT_EQ(Text(word), u"first");
    in >> word >> word;  // the third read fails
    // The failed read empties the word, so "second" from the read before it does not linger.
    EXPECT_TRUE(word.empty());
}

// ---------------------------------------------------------------------------------------------
// Narrow string
// ---------------------------------------------------------------------------------------------

TEST(YDStringNarrow, FifteenBytesInPlaceThenTheSameGrowthRule)
{
    YDStringNarrow s("123456789012345");
    EXPECT_EQ(s.capacity(), 15u);
    // The sixteenth byte no longer fits beside the terminator in the 16 in-place bytes, so the
    // capacity goes to 16 | 15 = 31.
    s += '6';
    EXPECT_EQ(s.capacity(), 31u);
    EXPECT_STREQ(s.c_str(), "1234567890123456");
    YDStringNarrow t(std::move(s));
    EXPECT_TRUE(s.empty());
    t += YDStringNarrow("!");
    EXPECT_TRUE(t == "1234567890123456!");
    t.SetLength(2);
    // Two bytes fit in the object again, so shrinking brings the capacity back to 15.
    t.ShrinkToFit();
    EXPECT_EQ(t.capacity(), 15u);
    EXPECT_TRUE(t == "12");
}
