// The kit's text, date, base64 and sort helpers against outside references: the RFC 4648 vectors,
// dates worked out by Python's email.utils, the C library's gmtime and std::stable_sort.
#include "online/sdk/kit/KitBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace
{
// The inputs run from zero to six bytes, so the last group holds one, two or three bytes and both
// padding lengths occur. Each pair is checked in both directions with the same table.
TEST(KitBase64, RfcVectorsBothWays)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors)
    {
        char out[16];
        // The fill makes a missing terminator visible: EXPECT_STREQ matches only if the encoder
        // ends the text itself, even for empty input.
        std::memset(out, 'x', sizeof out);
        KitBase64Encode(static_cast<int32_t>(std::strlen(plain)), plain, out);
        EXPECT_STREQ(out, encoded);
        uint8_t decoded[16];
        // A known fill lets the byte after the result be checked. "foobar" decodes to six bytes,
        // so decoded[6] must still be 0xAA.
        std::memset(decoded, 0xAA, sizeof decoded);
        const int32_t length = static_cast<int32_t>(std::strlen(encoded));
        ASSERT_EQ(KitBase64Decode(length, encoded, decoded), 1) << encoded;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), std::strlen(plain)), plain);
        // Nothing is written past the decoded bytes, not even a terminator.
        EXPECT_EQ(decoded[std::strlen(plain)], 0xAA) << encoded;
    }
}

TEST(KitBase64, MalformedTextFailsWithoutWritingPastTheOutput)
{
    const char* bad[] = {
        "Zg==Zm8=", // padding not in the last group
        "Zm9v!A==", // a character outside the alphabet
        "Zm9vYg",   // a length of 6
        "Zm9vY===", // three padding characters
        "Zm\x7f=",   // above 'z'
        "Zm-v",     // between '+' and 'z' but not in the alphabet
        "=Zm9",     // padding first
    };
    for (const char* text : bad)
    {
        uint8_t out[8];
        std::memset(out, 0xAA, sizeof out);
        // Decoding starts at out + 1 to leave a guard byte on both sides. Eight characters are two
        // groups and give at most six bytes, out[1] to out[6], so out[7] must stay untouched. The
        // bytes between may hold a partial result, which is why they are not checked.
        EXPECT_EQ(KitBase64Decode(static_cast<int32_t>(std::strlen(text)), text, out + 1), 0) << text;
        EXPECT_EQ(out[0], 0xAA);
        EXPECT_EQ(out[7], 0xAA) << text;
    }
}

TEST(KitBase64, RandomBytesRoundTrip)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int32_t length = 0; length < 200; ++length)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng());
        // Each started group of three bytes becomes four characters, plus one for the terminator.
        // Four bytes give 4 * ((4 + 2) / 3) + 1 = 9, and zero bytes still need one.
        std::vector<char> text(static_cast<size_t>(4 * ((length + 2) / 3) + 1));
        KitBase64Encode(length, bytes.data(), text.data());
        // The terminator has to sit in the last byte exactly; a text that is too short fails here
        // before it is decoded.
        ASSERT_EQ(std::strlen(text.data()), text.size() - 1);
        // The spare bytes keep this vector non-empty when the length is 0.
        std::vector<uint8_t> back(static_cast<size_t>(length) + 3);
        ASSERT_EQ(KitBase64Decode(static_cast<int32_t>(text.size() - 1), text.data(), back.data()), 1);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
    }
}

TEST(KitParseDate, TheThreeFormsAsEmailUtilsReadsThem)
{
    // The first fifteen rows are five instants, each in three forms that must agree. The two-digit
    // years also fix the century: 76, 90 and 94 belong to the 1900s, 14 and 23 to the 2000s. The
    // last two rows show that the weekday and zone may be absent and that a slashed date puts the
    // month first.
    const std::pair<const char*, uint32_t> dates[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777u},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777u},
        {"Sun Nov  6 08:49:37 1994", 784111777u},
        {"Mon, 27 Jan 2014 19:32:08 GMT", 1390851128u},
        {"Monday, 27-Jan-14 19:32:08 GMT", 1390851128u},
        {"Mon Jan 27 19:32:08 2014", 1390851128u},
        {"Fri, 13 Jul 1990 18:04:39 GMT", 647892279u},
        {"Friday, 13-Jul-90 18:04:39 GMT", 647892279u},
        {"Fri Jul 13 18:04:39 1990", 647892279u},
        {"Tue, 26 Sep 2023 18:46:38 GMT", 1695753998u},
        {"Tuesday, 26-Sep-23 18:46:38 GMT", 1695753998u},
        {"Tue Sep 26 18:46:38 2023", 1695753998u},
        {"Wed, 28 Jul 1976 07:57:04 GMT", 207388624u},
        {"Wednesday, 28-Jul-76 07:57:04 GMT", 207388624u},
        {"Wed Jul 28 07:57:04 1976", 207388624u},
        {"  \t06 Nov 1994 08:49:37", 784111777u},
        {"11/06/1994 08:49:37", 784111777u},
    };
    for (const auto& [text, seconds] : dates)
        EXPECT_EQ(KitParseDate(text), seconds) << text;
}

TEST(KitParseDate, MalformedDatesGiveZero)
{
    // Failure has no separate status, only the value 0. The last row has a year of twenty digits,
    // more than 64 bits can hold, so an overflow while reading digits must not turn into a
    // plausible date.
    const char* bad[] = {
        "Sun, 06 Nov 1994 08:49 GMT", // no seconds
        "Sun, 06 Nov 08:49:37 GMT",   // no year
        "Sun, 31 Feb 1994 08:49:37",  // no such day
        "Sun, 06 Xyz 1994 08:49:37",  // no month
        "",
        "1",
        "Sun",
        "99999999999999999999/1/1 1:1:1",
    };
    for (const char* text : bad)
        EXPECT_EQ(KitParseDate(text), 0u) << text;
    EXPECT_EQ(KitParseDate(nullptr), 0u);
}

TEST(KitDates, TimeToDateMatchesGmtimeAndDateToTimeInverts)
{
    std::mt19937 rng(5);
    // The fixed values sit on edges: both sides of the first midnight, the leap day of a century
    // year that is a leap year, the largest signed 32-bit value and the largest unsigned one. The
    // last two show that seconds are read as unsigned.
    std::vector<uint32_t> values = {0u, 59u, 86399u, 86400u, 951782400u /* 29 Feb 2000 */, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (int i = 0; i < 2000; ++i)
        values.push_back(static_cast<uint32_t>(rng()));
    for (const uint32_t seconds : values)
    {
        const time_t t = static_cast<time_t>(seconds);
        std::tm reference = {};
        gmtime_r(&t, &reference);
        KitDate date;
        KitTimeToDate(&date, seconds);
        // The fields follow the conventions of std::tm: years count from 1900, months and days of
        // the year from 0, days of the month from 1. For 951782400 that is year 100, month 1, day
        // 29, dayOfYear 59.
        ASSERT_EQ(date.year, reference.tm_year) << seconds;
        ASSERT_EQ(date.month, reference.tm_mon) << seconds;
        ASSERT_EQ(date.day, reference.tm_mday) << seconds;
        ASSERT_EQ(date.dayOfYear, reference.tm_yday) << seconds;
        ASSERT_EQ(date.hour, reference.tm_hour) << seconds;
        ASSERT_EQ(date.minute, reference.tm_min) << seconds;
        ASSERT_EQ(date.second, reference.tm_sec) << seconds;
        ASSERT_EQ(date.daylight, 0);
        ASSERT_EQ(KitDateToTime(&date), seconds);
    }
}

TEST(KitText, FormatDropsATextThatDoesNotFit)
{
    // Five characters and the terminator fill the buffer exactly. One character more gives an
    // empty string and 0 instead of a cut text, and with a size of 0 not even the terminator is
    // written.
    char buffer[6];
    EXPECT_EQ(KitFormat(buffer, sizeof buffer, "%s", "abcde"), 5);
    EXPECT_STREQ(buffer, "abcde");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(KitFormat(buffer, sizeof buffer, "%s%d", "abcde", 1), 0);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'x';
    EXPECT_EQ(KitFormat(buffer, 0, "%s", "a"), 0);
    EXPECT_EQ(buffer[0], 'x');
}

// The '[' case matters because '[' and '{' differ only in bit 0x20, just like 'Z' and 'z'. A fold
// that sets that bit without a range check would make them equal.
TEST(KitText, CaseFoldingCopyAndAppend)
{
    EXPECT_EQ(KitCompareNoCase("Content-Length", "content-length"), 0);
    EXPECT_LT(KitCompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(KitCompareNoCase("abcd", "ABC"), 0);
    // Only A to Z fold: '[' (after 'Z') is not '{'.
    EXPECT_NE(KitCompareNoCase("[", "{"), 0);
    EXPECT_EQ(KitCompareNoCaseN("HOSTx", "hosty", 4), 0);
    EXPECT_EQ(KitCompareNoCaseN("a", "b", 0), 0);

    const char* text = "GET / HTTP/1.1\r\nHost: x";
    // The request line has 14 characters and the line break two, so the match starts at offset 16.
    // The result points into the searched text.
    EXPECT_EQ(KitFindNoCase(text, "host:"), text + 16);
    EXPECT_EQ(KitFindNoCase(text, "hosts"), nullptr);
    // An empty pattern finds nothing here, unlike strstr, which would return the start of the
    // text.
    EXPECT_EQ(KitFindNoCase(text, ""), nullptr);
    EXPECT_EQ(KitFindNoCase(nullptr, "a"), nullptr);

    char small[4];
    KitCopy(small, "abcdef", sizeof small);
    EXPECT_STREQ(small, "abc");
    // Sizes include the terminator, and the result is the number of characters copied. Asking for
    // 9 characters with a size of 4 copies 3.
    EXPECT_EQ(KitCopyPart(small, sizeof small, "abcdef", 2), 2);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(KitCopyPart(small, sizeof small, "abcdef", 9), 3);
    EXPECT_EQ(KitCopyPart(small, 0, "abc", 3), 0);
    char line[8] = "ab";
    // The result is the whole length of the line, not the part added: 2 characters were there, 5
    // of the 8 fit, and the sum is 7.
    EXPECT_EQ(KitAppend(line, "cdefghij", sizeof line), 7);
    EXPECT_STREQ(line, "abcdefg");
}

// The order field gives each record an identity, so records with equal keys can be told apart
// after sorting.
struct KitSortRecord
{
    uint32_t key;
    uint32_t order;
    uint8_t padding[16];
};
static_assert(sizeof(KitSortRecord) == 24);

// Comparing instead of subtracting matters for unsigned keys: a difference such as 3000000000 - 0
// does not fit in int32_t and would come out negative.
int32_t KitSortByKey(void*, const void* a, const void* b)
{
    const uint32_t ka = static_cast<const KitSortRecord*>(a)->key;
    const uint32_t kb = static_cast<const KitSortRecord*>(b)->key;
    return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

// Keys are drawn from 0 to keys - 1, so keys must not be 0, and a small value forces many
// duplicates.
std::vector<KitSortRecord> KitSortRecords(size_t count, uint32_t keys, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<KitSortRecord> records(count);
    for (size_t i = 0; i < count; ++i)
        records[i] = KitSortRecord{static_cast<uint32_t>(rng() % keys), static_cast<uint32_t>(i), {}};
    // Some presorted stretches, so that natural runs are found and merged.
    if (count > 64)
        std::sort(records.begin() + 10, records.begin() + 60,
                  [](const KitSortRecord& a, const KitSortRecord& b) { return a.key < b.key; });
    // std::sort may reorder equal keys, so order need not rise within the presorted stretch.
    // Callers therefore copy the records after this point to build their reference.
    return records;
}

// The length is taken from a alone, so b must have at least as many records. Padding is not
// compared.
bool KitSortSame(const std::vector<KitSortRecord>& a, const std::vector<KitSortRecord>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), [](const KitSortRecord& x, const KitSortRecord& y) {
        return x.key == y.key && x.order == y.order;
    });
}

TEST(KitSort, EqualsStableSortWithDuplicateKeys)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(37), size_t(511), size_t(512), size_t(5000)})
    {
        std::vector<KitSortRecord> records = KitSortRecords(count, 17, static_cast<uint32_t>(count));
        std::vector<KitSortRecord> expected = records;
        // A stable order is unique for a given input, which is why the results can be compared
        // record by record and not just checked for rising keys.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const KitSortRecord& a, const KitSortRecord& b) { return a.key < b.key; });
        KitSort(nullptr, records.data(), static_cast<int32_t>(count), sizeof(KitSortRecord), &KitSortByKey);
        EXPECT_TRUE(KitSortSame(records, expected)) << count;
    }
}

void* KitSortFailingAlloc(void*, uint32_t, size_t)
{
    return nullptr;
}

void KitSortNoFree(void*, uint32_t, void*)
{
}

TEST(KitSort, SortsInPlaceWhenItsArraysCannotBeAllocated)
{
    std::vector<KitSortRecord> records = KitSortRecords(1500, 9, 3);
    std::vector<KitSortRecord> expected = records;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const KitSortRecord& a, const KitSortRecord& b) { return a.key < b.key; });
    KitSetAllocator(&KitSortFailingAlloc, &KitSortNoFree);
    KitSort(nullptr, records.data(), static_cast<int32_t>(records.size()), sizeof(KitSortRecord), &KitSortByKey);
    // The failing pair is taken out before the check, so a mismatch cannot leave it installed for
    // later tests.
    KitSetAllocator(nullptr, nullptr);
    EXPECT_TRUE(KitSortSame(records, expected));
}

TEST(KitSort, ElementsLargerThanTheStackElement)
{
    struct Big
    {
        uint32_t key;
        uint8_t bytes[2000];
    };
    std::vector<Big> items(40);
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Forty items share the keys 0 to 4, eight items each: items 0 and 5 both get key 0. The
        // fill byte holds the original index.
        items[i].key = static_cast<uint32_t>((i * 7) % 5);
        std::memset(items[i].bytes, static_cast<int>(i), sizeof items[i].bytes);
    }
    KitSort(nullptr, items.data(), static_cast<int32_t>(items.size()), sizeof(Big),
            [](void*, const void* a, const void* b) -> int32_t {
                // Subtraction cannot overflow here, since the keys stay between 0 and 4.
                return static_cast<int32_t>(static_cast<const Big*>(a)->key) - static_cast<int32_t>(static_cast<const Big*>(b)->key);
            });
    for (size_t i = 1; i < items.size(); ++i)
    {
        ASSERT_LE(items[i - 1].key, items[i].key);
        if (items[i - 1].key == items[i].key)
        {
            // The indexes of equal keys must rise, which shows stability. Taking the first byte of
            // one item and the last byte of the next also catches items that were moved only in
            // part.
            EXPECT_LT(items[i - 1].bytes[0], items[i].bytes[1999]);
        }
    }
}
}
