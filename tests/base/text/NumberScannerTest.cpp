// Locale-free decimal scanning: how much of the text is taken, and where each width's range ends.
#include "base/text/NumberScanner.h"

#include <gtest/gtest.h>

#include <string>

using YDBase::NumberScanResult;
using YDBase::ScanDecimal;

namespace
{
// Packs the value and the number of characters taken into one string, so that a single comparison
// checks both: -12abc gives -12/3. A number out of range reports its length but no value.
template <class T>
std::string Scan(const std::u16string& text)
{
    T value{};
    const YDBase::NumberScan scan = ScanDecimal(text.data(), text.size(), value);
    switch (scan.result)
    {
    case NumberScanResult::NoNumber: return "none";
    case NumberScanResult::OutOfRange: return "range/" + std::to_string(scan.length);
    default: return std::to_string(value) + "/" + std::to_string(scan.length);
    }
}

// A minus on an unsigned type is applied modulo its width, provided the digits themselves fit: -1
// as 16 bits is 65536 - 1 = 65535, while -65536 is refused because 65536 is already too large. An
// overflowing number is still scanned to its last digit, so the length tells where it ends.
TEST(NumberScannerTest, IntegersTakeTheirOwnRangeAndUnsignedOnesWrapAMinus)
{
    EXPECT_EQ(Scan<int32_t>(u"-12abc"), "-12/3");
    EXPECT_EQ(Scan<int32_t>(u"+7"), "7/2");
    EXPECT_EQ(Scan<int32_t>(u" 7"), "none") << "white space is the caller's";
    EXPECT_EQ(Scan<int32_t>(u"-"), "none");
    EXPECT_EQ(Scan<int32_t>(u"0x10"), "0/1") << "decimal only";
    EXPECT_EQ(Scan<int32_t>(u"-2147483648"), "-2147483648/11");
    EXPECT_EQ(Scan<int32_t>(u"2147483648"), "range/10");
    EXPECT_EQ(Scan<int16_t>(u"-32769"), "range/6");
    EXPECT_EQ(Scan<uint16_t>(u"-1"), "65535/2");
    EXPECT_EQ(Scan<uint16_t>(u"-65536"), "range/6");
    EXPECT_EQ(Scan<uint32_t>(u"-4294967295"), "1/11");
    EXPECT_EQ(Scan<uint64_t>(u"18446744073709551615"), "18446744073709551615/20");
    EXPECT_EQ(Scan<uint64_t>(u"18446744073709551616"), "range/20");
    EXPECT_EQ(Scan<int64_t>(u"99999999999999999999999999"), "range/26");
    EXPECT_EQ(Scan<int32_t>(u"\uFF11"), "none") << "only ASCII digits";
}

TEST(NumberScannerTest, FloatsTakeTheLongestWellFormedPrefix)
{
    // An exponent mark without digits after it is not part of the number, so 7e and 7e+ both stop
    // after the 7. A comma ends the number too.
    const struct
    {
        std::u16string text;
        double value;
        size_t length;
    } cases[] = {
        {u"1.5", 1.5, 3}, {u"-.25x", -0.25, 4}, {u"5.", 5.0, 2},       {u"+2e3", 2000.0, 4},
        {u"7e", 7.0, 1},  {u"7e+", 7.0, 1},     {u"1E-2,", 0.01, 4},   {u"3,5", 3.0, 1},
    };
    for (const auto& c : cases)
    {
        double value = 0;
        const YDBase::NumberScan scan = ScanDecimal(c.text.data(), c.text.size(), value);
        EXPECT_EQ(scan.result, NumberScanResult::Ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(scan.length, c.length);
    }
    // The 9 must survive both failures below, because a failed scan leaves the target untouched.
    float value = 9;
    EXPECT_EQ(ScanDecimal(u".", 1, value).result, NumberScanResult::NoNumber);
    EXPECT_EQ(ScanDecimal(u"1e60", 4, value).result, NumberScanResult::OutOfRange);
    EXPECT_EQ(value, 9.0f);
    // The same text fits here: 1e60 is beyond the largest float, about 3.4e38, but well inside the
    // range of a double.
    double big = 0;
    EXPECT_EQ(ScanDecimal(u"1e60", 4, big).result, NumberScanResult::Ok);
}
}
