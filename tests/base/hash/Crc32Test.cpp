#include "base/hash/Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

TEST(Crc32Test, KnownValues)
{
    struct Case
    {
        const char* text;
        uint32_t crc;
    };
    for (const Case& c : {Case{"", 0u}, Case{"123456789", 0xCBF43926u}, Case{"a", 0xE8B7BE43u},
                          Case{"The quick brown fox jumps over the lazy dog", 0x414FA339u}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Crc32(c.text, std::strlen(c.text)), c.crc);
    }
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    EXPECT_EQ(Crc32Wide(u"id"), 0x66FBC936u);
    EXPECT_EQ(Crc32Wide(u""), 0u);
    EXPECT_EQ(Crc32Wide(nullptr), 0u);
    EXPECT_EQ(Crc32Wide(u"id", 0), 0u);
}

TEST(Crc32Test, MatchesZlibOverEveryLengthAndAlignment)
{
    std::vector<unsigned char> bytes(4096 + 64);
    std::mt19937 rng(7);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    for (size_t offset : {0, 1, 3})
    {
        for (size_t length : {1, 2, 7, 8, 15, 16, 63, 128, 129, 255, 1024, 4096})
        {
            const uLong expected = crc32(crc32(0L, Z_NULL, 0), bytes.data() + offset, static_cast<uInt>(length));
            EXPECT_EQ(Crc32(bytes.data() + offset, length), static_cast<uint32_t>(expected)) << offset << "+" << length;
        }
    }
}

// The wide form hashes each character low byte first, high byte second; characters above 0xFF are
// where a byte-order mistake shows.
TEST(Crc32Test, WideHashesUtf16LittleEndianBytesOfTheGivenLength)
{
    const std::u16string text = u"Ab\u00E9\u20AC\uFFFFz";
    std::vector<unsigned char> le;
    for (char16_t c : text)
    {
        le.push_back(static_cast<unsigned char>(c & 0xFF));
        le.push_back(static_cast<unsigned char>(c >> 8));
    }
    EXPECT_EQ(Crc32Wide(text.c_str()), Crc32(le.data(), le.size()));
    EXPECT_EQ(Crc32Wide(text.c_str(), text.size()), Crc32(le.data(), le.size()));
    EXPECT_EQ(Crc32Wide(text.c_str(), 3), Crc32(le.data(), 6));
    EXPECT_NE(Crc32Wide(u"ID"), Crc32Wide(u"id")); // no case folding

    // Short names and long texts take different paths; every length across the border agrees
    // with the bytes' own checksum, odd lengths and characters of every value included.
    std::u16string random(200, u'\0');
    std::mt19937 rng(11);
    for (char16_t& c : random)
        c = static_cast<char16_t>(rng());
    for (size_t length = 0; length <= random.size(); ++length)
    {
        std::vector<unsigned char> bytes;
        for (size_t i = 0; i < length; ++i)
        {
            bytes.push_back(static_cast<unsigned char>(random[i] & 0xFF));
            bytes.push_back(static_cast<unsigned char>(random[i] >> 8));
        }
        EXPECT_EQ(Crc32Wide(random.c_str(), length), Crc32(bytes.data(), bytes.size())) << length;
    }
}

// Column and member names are hashed by the compiler where the source names them; the value must
// be the one the running program computes for the same text, high characters included.
TEST(Crc32Test, CompileTimeWideHashAgreesWithTheRunTimeOne)
{
    static_assert(Crc32Wide(u"id") == 0x66FBC936u);
    static_assert(Crc32Wide(u"") == 0u);
    constexpr const char16_t* texts[] = {u"a", u"namestrref", u"creatureprop", u"Ab\u00E9\u20AC\uFFFFz",
                                         u"a name of more than thirty-two characters in all"};
    constexpr uint32_t atCompileTime[] = {Crc32Wide(texts[0]), Crc32Wide(texts[1]), Crc32Wide(texts[2]),
                                          Crc32Wide(texts[3]), Crc32Wide(texts[4])};
    for (size_t i = 0; i < std::size(texts); ++i)
    {
        volatile size_t index = i;
        const char16_t* text = texts[index];
        EXPECT_EQ(atCompileTime[i], Crc32Wide(text)) << i;
        EXPECT_EQ(Crc32Detail::WideAtCompileTime(text, std::char_traits<char16_t>::length(text)), Crc32Wide(text)) << i;
    }
}

// The folded hash equals the plain hash of the text with A-Z lower-cased, at every length and for
// the units around the letters ('@', '[', '`', '{') and above 0xFF, which stay as they are; the
// compiler's value is the same.
TEST(Crc32Test, FoldedHashEqualsTheHashOfTheLowerCasedText)
{
    std::u16string random(150, u'\0');
    std::mt19937 rng(5);
    const char16_t edges[] = {u'@', u'A', u'Z', u'[', u'`', u'a', u'z', u'{', u'\u00C0', u'\u0141', u'\uFF21'};
    for (char16_t& c : random)
        c = rng() % 2 ? edges[rng() % std::size(edges)] : static_cast<char16_t>(rng());
    for (size_t length = 0; length <= random.size(); ++length)
    {
        std::u16string lower = random.substr(0, length);
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
        EXPECT_EQ(Crc32WideFolded(random.c_str(), length), Crc32Wide(lower.c_str(), lower.size())) << length;
    }
    static_assert(Crc32WideFolded(u"NameStrRef", 10) == Crc32Wide(u"namestrref"));
    EXPECT_EQ(Crc32WideFolded(u"NameStrRef", 10), Crc32Wide(u"namestrref"));
    EXPECT_EQ(Crc32WideFolded(nullptr, 3), 0u);
}
