/*
 * Checks printf-style formatting through YDString::Format and Formatted, the buffer function
 * FormatWide and the narrow FormatNarrowText. Tables of small cases pair a formatting call with
 * the text it must give, and a loop runs them and names the row that differs. Two kinds of trouble
 * are kept apart: an argument that is missing or of the wrong type prints a marker and the call
 * succeeds, while a malformed format makes the call return a negative number. Further tests cover
 * the limits of buffers and the length reported when text is cut.
 */
#include "base/text/YDString.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

using YDBase::FormatArg;
using YDBase::YDString;
using YDBase::YDStringNarrow;

namespace
{
using QmTest::Text;

// Formats into a fresh string and also checks that the returned count is the resulting length, so
// each case that uses it tests the return value too. A failed format would show up here, since a
// negative count cannot equal a size.
template <class... Args>
std::u16string F(const char16_t* format, const Args&... args)
{
    YDString s;
    const int n = s.Format(format, args...);
    EXPECT_EQ(n, int(s.size()));
    return Text(s);
}

// Needs more than 32 bits, so a conversion that dropped the upper half would print a different
// number.
constexpr int64_t Big = 1234567890123ll;

struct Case
{
    const char* name;
    // The call is stored rather than its result, so formatting happens inside the loop, and rows
    // with different argument types fit in one table.
    std::function<std::u16string()> run;
    std::u16string expected;
};
}

// Some results need a calculation. The h and hh sizes keep the low 16 or 8 bits: 70000 - 65536 =
// 4464, -1 becomes 65535, and 300 - 256 = 44. A star takes its number from the argument before the
// value, and a negative width means left alignment, so -3 and 9 give a 9 and two spaces. Precision
// on narrow text counts decoded characters, not bytes: five two-byte letters cut to 4 leave four
// letters. Bytes that are not valid UTF-8 are read as Latin-1.
TEST(YDFormat, ConversionsFollowTheWidePrintfRules)
{
    const Case cases[] = {
        // integers: 32-bit by default and with l, 64-bit with ll and I64
        {"d", [] { return F(u"%d", 42); }, u"42"},
        {"i", [] { return F(u"%i", -7); }, u"-7"},
        {"width", [] { return F(u"[%5d|%-5d]", 42, 42); }, u"[   42|42   ]"},
        {"zero pad", [] { return F(u"%05d", -42); }, u"-0042"},
        {"plus space", [] { return F(u"%+d % d", 3, 3); }, u"+3  3"},
        {"precision", [] { return F(u"%.3d", 7); }, u"007"},
        {"u of -1", [] { return F(u"%u", -1); }, u"4294967295"},
        {"ld is 32-bit", [] { return F(u"%ld %lu", -1, 4000000000u); }, u"-1 4000000000"},
        {"lld", [] { return F(u"%lld", Big); }, u"1234567890123"},
        {"I64d", [] { return F(u"%I64d %I64u", -Big, uint64_t(UINT64_MAX)); }, u"-1234567890123 18446744073709551615"},
        {"64 from 32", [] { return F(u"%I64d %llu", -5, 5u); }, u"-5 5"},
        {"h and hh", [] { return F(u"%hd %hu %hhu", 70000, -1, 300); }, u"4464 65535 44"},
        {"hex", [] { return F(u"%x %X %#x %08X", 255, 255, 255, 0xBEEFu); }, u"ff FF 0xff 0000BEEF"},
        {"octal", [] { return F(u"%o %#o", 8, 8); }, u"10 010"},
        {"size", [] { return F(u"%zu %Iu", size_t(5), uint32_t(6)); }, u"5 6"},
        {"enum", [] { enum class E : uint8_t { A = 3 }; return F(u"%d", E::A); }, u"3"},
        // characters and text
        {"c", [] { return F(u"%c%c", u'A', char16_t(0x00E9)); }, u"A\u00E9"},
        {"C and hc", [] { return F(u"%C%hc", 'x', 'y'); }, u"xy"},
        {"s ls ws", [] { return F(u"%s %ls %ws", u"a", u"b", u"c"); }, u"a b c"},
        {"S hs", [] { return F(u"%S %hs", "n1", "n2"); }, u"n1 n2"},
        {"lS is wide", [] { return F(u"%lS", u"w"); }, u"w"},
        {"string width", [] { return F(u"[%5s|%-4s|%.2s]", u"ab", u"ab", u"abcdef"); }, u"[   ab|ab  |ab]"},
        {"null text", [] { return F(u"%s %S", static_cast<const char16_t*>(nullptr), nullptr); }, u"(null) (null)"},
        {"narrow utf-8", [] { return F(u"%S", "caf\xC3\xA9 \xF0\x9F\x98\x80"); }, u"caf\u00E9 \U0001F600"},
        {"narrow latin-1", [] { return F(u"%S", "caf\xE9"); }, u"caf\u00E9"},
        {"narrow precision", [] { return F(u"%.4S", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"); }, u"\u00E9\u00E9\u00E9\u00E9"},
        {"engine strings", [] { return F(u"%s/%S", YDString(u"wide text"), YDStringNarrow("narrow")); }, u"wide text/narrow"},
        // floating point, as the C library prints it
        {"f", [] { return F(u"%f %.2f %8.3f", 1.5, 2.0f, -3.14159); }, u"1.500000 2.00   -3.142"},
        {"e g", [] { return F(u"%e %G %g", 12345.678, 0.00001, 100000.0); }, u"1.234568e+04 1E-05 100000"},
        {"a", [] { return F(u"%a", 1.0); }, u"0x1p+0"},
        // star width and precision
        {"star", [] { return F(u"[%*d|%-*d|%.*f]", 4, 1, 3, 2, 1, 2.25); }, u"[   1|2  |2.2]"},
        {"negative star", [] { return F(u"[%*d]", -3, 9); }, u"[9  ]"},
        // pointers and percent
        {"p", [] { return F(u"%p", static_cast<const void*>(nullptr)); }, u"0000000000000000"},
        {"p value", [] { return F(u"%p", reinterpret_cast<const void*>(uintptr_t(0xAB12))); }, u"000000000000AB12"},
        {"percent", [] { return F(u"100%% %d%%", 5); }, u"100% 5%"},
        {"long result", [] { return F(u"%1500d", 1).substr(1495); }, u"    1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

// Widening is allowed but narrowing is not: a 32-bit argument is accepted for I64d in the table
// above, whereas a 64-bit one for d prints the marker, even when its value is only 1. A bad or
// missing star replaces the whole conversion with one marker, and the value after a bad star is
// consumed with it, so it does not appear in the output.
TEST(YDFormat, MismatchesAndMissingArgumentsPrintMarkers)
{
    const Case cases[] = {
        {"text for int", [] { return F(u"[%d]", u"x"); }, u"[<bad type>]"},
        {"int for text", [] { return F(u"[%s]", 5); }, u"[<bad type>]"},
        {"narrow for wide", [] { return F(u"[%s]", "n"); }, u"[<bad type>]"},
        {"wide for narrow", [] { return F(u"[%S]", u"w"); }, u"[<bad type>]"},
        {"64 for 32", [] { return F(u"[%d]", int64_t(1)); }, u"[<bad type>]"},
        {"64 for l", [] { return F(u"[%lu]", uint64_t(1)); }, u"[<bad type>]"},
        {"int for double", [] { return F(u"[%f]", 1); }, u"[<bad type>]"},
        {"double for int", [] { return F(u"[%d]", 1.0); }, u"[<bad type>]"},
        {"int for pointer", [] { return F(u"[%p]", 1); }, u"[<bad type>]"},
        {"64 for char", [] { return F(u"[%c]", int64_t(65)); }, u"[<bad type>]"},
        {"missing", [] { return F(u"%d and %s", 1); }, u"1 and <missing>"},
        {"missing star", [] { return F(u"[%*d]"); }, u"[<missing>]"},
        {"text star", [] { return F(u"[%*d]", u"w", 1); }, u"[<bad type>]"},
        // a bad argument does not shift the ones after it
        {"keeps order", [] { return F(u"%d %d %d", 1, u"two", 3); }, u"1 <bad type> 3"},
        {"extra ignored", [] { return F(u"%d", 1, 2); }, u"1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(YDFormat, MalformedFormatsFailAndKeepTheText)
{
    // The formats that fail are those ending inside a conversion, an unknown letter, the n
    // conversion, a width too large for an int, and a null pointer.
    const char16_t* formats[] = {u"50%", u"%k", u"%5", u"%n", u"%ll", u"%99999999999d", nullptr};
    for (const char16_t* format : formats)
    {
        YDString s(u"unchanged");
        // Gives the conversions an argument to use, so that the failure comes from the format and
        // not from an empty argument list.
        int dummy = 0;
        EXPECT_LT(s.Format(format, dummy), 0) << (format ? YDString(format).ToMultiByte().c_str() : "null");
        EXPECT_EQ(Text(s), u"unchanged");
    }
}

TEST(YDFormat, ResultsAroundTheStackBufferSize)
{
    // 1023 characters fit the stack buffer, 1024 and more are formatted into a buffer of their own.
    for (int width : {1, 1023, 1024, 1025, 5000})
    {
        // The old text has to be replaced completely, whichever buffer the result is built in.
        YDString s(u"previous");
        ASSERT_EQ(s.Format(u"%*s", width, u"x"), width);
        ASSERT_EQ(int(s.size()), width);
        EXPECT_EQ(s[uint32_t(width - 1)], u'x');
        EXPECT_EQ(s.c_str()[width], 0);
        // The x is right-aligned, so the first character is padding, except at width 1, where the
        // x is the whole result.
        EXPECT_TRUE(width == 1 || s[0] == u' ');
    }
}

TEST(YDFormat, FormatWideTruncatesAndReportsTheFullLength)
{
    const FormatArg args[] = {FormatArg(12345)};
    char16_t out[4] = {u'?', u'?', u'?', u'?'};
    // The capacity of 4 includes the terminating zero, which leaves room for three characters. The
    // return value is the length of the uncut text n=12345, so a caller can detect the cut by
    // comparing it with the capacity.
    EXPECT_EQ(YDBase::FormatWide(out, 4, u"n=%d", args, 1), 7);
    EXPECT_EQ(std::u16string(out), u"n=1");
    // With no buffer and a capacity of zero the call only measures.
    EXPECT_EQ(YDBase::FormatWide(nullptr, 0, u"n=%d", args, 1), 7);
    out[0] = u'?';
    // A capacity of 1 holds nothing but the terminator, yet the full length of 3 is still
    // reported.
    EXPECT_EQ(YDBase::FormatWide(out, 1, u"abc", nullptr, 0), 3);
    EXPECT_EQ(out[0], 0);
}

TEST(YDFormat, FormattedBuildsANewString)
{
    EXPECT_EQ(Text(YDString::Formatted(u"%s=%d", u"hp", 12)), u"hp=12");
    // A new string has no earlier text to keep, so a malformed format leaves it empty.
    EXPECT_TRUE(YDString::Formatted(u"%").empty());
}

// Here a plain s or c takes narrow text, and the capital letter or the l prefix takes wide text,
// the reverse of the capital letters in the wide front end. Wide text is written as UTF-8, so one
// accented letter takes two bytes of the buffer.
TEST(YDFormat, TheNarrowFrontEndFollowsTheNarrowPrintfRules)
{
    // Declared ahead of the table because one case captures it by reference and runs only in the
    // loop below.
    const std::string long200(200, 'k');
    const struct
    {
        const char* name;
        std::function<std::string()> run;
        std::string expected;
    } cases[] = {
        {"narrow %s", [] { char b[64]; YDBase::FormatNarrowText(b, sizeof b, "[%s]", "ab"); return std::string(b); }, "[ab]"},
        {"wide %ls and %S",
         [] { char b[64]; YDBase::FormatNarrowText(b, sizeof b, "%ls/%S", u"w\u00e9", u"x"); return std::string(b); },
         "w\xc3\xa9/x"},
        {"%hs narrow", [] { char b[64]; YDBase::FormatNarrowText(b, sizeof b, "%hs", "h"); return std::string(b); }, "h"},
        {"%c narrow, %C wide",
         [] { char b[64]; YDBase::FormatNarrowText(b, sizeof b, "%c%C", 'a', char16_t(u'\u00fc')); return std::string(b); },
         "a\xc3\xbc"},
        {"%I64d and %u",
         [] { char b[64]; YDBase::FormatNarrowText(b, sizeof b, "%I64d %u", int64_t(-5000000000ll), 7u); return std::string(b); },
         "-5000000000 7"},
        {"%.127s cuts",
         [&] { char b[256]; YDBase::FormatNarrowText(b, sizeof b, "%.127s|", long200.c_str()); return std::string(b); },
         std::string(127, 'k') + "|"},
        {"wide text for %s is a bad type",
         [] { char b[64]; YDBase::FormatNarrowText(b, sizeof b, "%s", u"w"); return std::string(b); }, "<bad type>"},
        {"UTF-8 in the format stays", [] { char b[64]; YDBase::FormatNarrowText(b, sizeof b, "\xc3\xa9%d", 1); return std::string(b); },
         "\xc3\xa9" "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;

    // Cut to the buffer, the answer is the bytes the whole text needs; a bad format fails empty.
    char small[4] = {'?', '?', '?', '?'};
    EXPECT_EQ(YDBase::FormatNarrowText(small, sizeof small, "n=%d", 12345), 7);
    EXPECT_EQ(std::string(small), "n=1");
    // One character goes in, but the answer is 2, because lengths count the UTF-8 bytes written.
    EXPECT_EQ(YDBase::FormatNarrowText(nullptr, 0, "%ls", u"\u00e9"), 2);
    EXPECT_LT(YDBase::FormatNarrowText(small, sizeof small, "%n", 1), 0);
    // The buffer still held n=1 from the call above, so a zero here shows that the failed call
    // emptied it. YDString::Format differs: it keeps the old text on failure.
    EXPECT_EQ(small[0], 0);
}
