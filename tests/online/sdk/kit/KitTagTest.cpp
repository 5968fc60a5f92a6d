// Tag-field text: finding tags by name, reading numbers, addresses and strings, and the setters'
// rules (a reset tag moves to the end, a setter that does not fit answers -1 and the old value is
// gone), in tables.
#include "online/sdk/kit/KitTag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
std::string TagValueOf(const char* text, const char* name)
{
    char buffer[64];
    const int32_t n = TagGetString(TagFind(text, name), buffer, sizeof buffer, nullptr);
    return n < 0 ? "<none>" : std::string(buffer, static_cast<size_t>(n));
}

TEST(KitTag, FindNeedsTheWholeNameWithoutCase)
{
    const char* text = "TXN=Login\nPERSONA=abc\nXID=7 id=9\nname x=1\n";
    const std::pair<const char*, const char*> cases[] = {
        {"txn", "Login"}, {"persona", "abc"}, {"ID", "9"}, {"XID", "7"}, {"x", "1"},
        {"SONA", "<none>"}, {"D", "<none>"}, {"missing", "<none>"}, {"", "<none>"},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(TagValueOf(text, name), value) << name;
    EXPECT_EQ(TagFind(nullptr, "a"), nullptr);
    EXPECT_EQ(TagFind(text, nullptr), nullptr);
    // A '=' straight after a blank ends the search.
    EXPECT_EQ(TagFind("a =1\nb=2", "b"), nullptr);
}

// The index answers what TagFind answers, for the texts above, texts with the search's odd ends
// (a '=' after a blank, words holding '=', names with blanks) and random texts of few letters.
TEST(KitTag, AnIndexOfTheTextsAnswersWhatFindAnswers)
{
    const char* const texts[] = {
        "TXN=Login\nPERSONA=abc\nXID=7 id=9\nname x=1\n",
        "a =1\nb=2",
        "a=b=c\nb=3\nB=4\n",
        "=lead\nx=1",
        "name x=1\nNAME X=2\ny\tz=3",
        "",
    };
    const char* const names[] = {"txn", "persona", "ID", "XID", "x", "SONA", "D", "missing", "", "a", "b", "B",
                                 "a=b", "c", "lead", "name x", "NAME X", "z", "y\tz", "=", " "};
    for (const char* text : texts)
    {
        TagIndex index;
        index.Add(text);
        for (const char* name : names)
            EXPECT_EQ(index.Find(name), TagFind(text, name)) << "[" << text << "] " << name;
        EXPECT_EQ(index.Find(nullptr), nullptr);
    }

    // Several texts: the first that holds the name.
    TagIndex both;
    both.Add("a=1\nb=2\n");
    both.Add("b=3\nc=4\n");
    EXPECT_STREQ(both.Find("B"), "2\n");
    EXPECT_STREQ(both.Find("c"), "4\n");
    both.Clear();
    EXPECT_EQ(both.Find("a"), nullptr);

    uint32_t seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const char alphabet[] = "abAB= \n\t";
    for (int round = 0; round < 2000; ++round)
    {
        std::string text;
        for (uint32_t i = next() % 40; i > 0; --i)
            text += alphabet[next() % (sizeof alphabet - 1)];
        TagIndex index;
        index.Add(text.c_str());
        for (const char* name : {"a", "b", "ab", "BA", "aab", "a b", "a=b", "b="})
            EXPECT_EQ(index.Find(name), TagFind(text.c_str(), name)) << "[" << text << "] " << name;
    }
}

TEST(KitTag, NumbersAndAddresses)
{
    const std::pair<const char*, int32_t> numbers[] = {
        {"$1F", 31}, {"+7", 7}, {"-7", -7}, {"12ab", 12}, {"x", 0}, {"$", 0}, {"$ff\n", 255}, {"-2147483648", INT32_MIN},
    };
    for (const auto& [value, number] : numbers)
        EXPECT_EQ(TagGetNumber(value, 99), number) << value;
    EXPECT_EQ(TagGetNumber(nullptr, 99), 99);
    EXPECT_EQ(TagGetAddress("192.168.1.20\n", 5), 0xC0A80114u);
    EXPECT_EQ(TagGetAddress(nullptr, 5), 5u);
    const char* text = "port=$1F40 addr=10.0.0.1";
    EXPECT_EQ(TagGetNumber(TagFind(text, "PORT"), 0), 8000);
    EXPECT_EQ(TagGetAddress(TagFind(text, "addr"), 0), 0x0A000001u);
}

TEST(KitTag, StringsAreQuotedAndEscapedAndReadBack)
{
    char text[256] = "";
    const std::pair<const char*, const char*> written[] = {
        {"plain", "a=plain\n"},
        {"two words", "a=\"two words\"\n"},
        {"a,b", "a=\"a,b\"\n"},
        {"50%", "a=50%25\n"},
        {"line\nbreak", "a=line%0abreak\n"},
        {"q\"=", "a=q%22%3d\n"},
        {"\x7f\xe9", "a=%7f\xe9\n"},
        {"", "a=\n"},
    };
    for (const auto& [value, form] : written)
    {
        text[0] = 0;
        EXPECT_EQ(TagSetString(text, sizeof text, "a", value), static_cast<int32_t>(std::strlen(form)));
        EXPECT_STREQ(text, form);
        EXPECT_EQ(TagValueOf(text, "a"), value);
    }
    char buffer[4];
    EXPECT_EQ(TagGetString("abcdef", buffer, sizeof buffer, nullptr), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(TagGetString("a%%b", nullptr, 0, nullptr), 3);
    EXPECT_EQ(TagGetString("x", buffer, 0, nullptr), -1);
    EXPECT_EQ(TagGetString(nullptr, buffer, sizeof buffer, "def"), 3);
    EXPECT_EQ(TagGetString(nullptr, buffer, sizeof buffer, nullptr), -1);
    // A '%' before the end of the text is taken as it is; nothing past the terminator is read.
    EXPECT_EQ(TagGetString("ab%", buffer, sizeof buffer, nullptr), 3);
    EXPECT_STREQ(buffer, "ab%");
    char raw[32];
    EXPECT_EQ(TagGetRaw("\"two words\" next", raw, sizeof raw, nullptr), 11);
    EXPECT_STREQ(raw, "\"two words\"");
}

TEST(KitTag, SettersMoveDeleteAndRefuseWhatDoesNotFit)
{
    char text[64] = "";
    EXPECT_EQ(TagSetNumber(text, sizeof text, "A", 7), 4);
    EXPECT_EQ(TagSetNumber(text, sizeof text, "B", -7), 9);
    const uint8_t bytes[] = {0x00, 0xAB, 0x10};
    EXPECT_GT(TagSetBinary(text, sizeof text, "C", bytes, sizeof bytes), 0);
    EXPECT_STREQ(text, "A=7\nB=-7\nC=$00ab10\n");
    EXPECT_EQ(TagSetBinary(text, sizeof text, "C", bytes, -1), -1);
    // Setting an existing tag moves it to the end.
    EXPECT_GT(TagSetNumber(text, sizeof text, "a", 8), 0);
    EXPECT_STREQ(text, "B=-7\nC=$00ab10\na=8\n");
    // The middle of three keeps the others on their lines.
    EXPECT_EQ(TagDelete(text, "C"), 0);
    EXPECT_STREQ(text, "B=-7\na=8");
    EXPECT_EQ(TagDelete(text, "C"), -1);
    EXPECT_GT(TagSetString(text, sizeof text, "D", "x y"), 0);
    EXPECT_STREQ(text, "B=-7\na=8\nD=\"x y\"\n");
    // Blank-separated tags on one line: the value ends at the last blank before the next '='.
    char line[64] = "x=1 y=\"a b\" z=3";
    EXPECT_EQ(TagDelete(line, "y"), 0);
    EXPECT_STREQ(line, "x=1 z=3");

    // A setter that does not fit: -1, and the old value is gone.
    char small[16] = "";
    EXPECT_GT(TagSetString(small, sizeof small, "K", "old"), 0);
    EXPECT_EQ(TagSetString(small, sizeof small, "K", "a much longer value"), -1);
    EXPECT_EQ(TagFind(small, "K"), nullptr);
    EXPECT_EQ(TagSetString(small, sizeof small, "K", nullptr), 0);
    // The text must not start with '='.
    char bad[16] = "=x";
    EXPECT_EQ(TagSetNumber(bad, sizeof bad, "n", 1), -1);
    // A null name holds the value alone.
    char lone[16] = "a=1\n";
    EXPECT_EQ(TagSetString(lone, sizeof lone, nullptr, "v"), 1);
    EXPECT_STREQ(lone, "v");
}

TEST(KitTag, NextNameWalksTheTags)
{
    const char* text = "A=1\nB=\"x=y\"\nC=3";
    char name[8];
    const char* p = TagNextName(text, name, sizeof name);
    EXPECT_STREQ(name, "A");
    p = TagNextName(p, name, sizeof name);
    EXPECT_STREQ(name, "B");
    // The quoted value that starts here is stepped over with its '='.
    p = TagNextName(p, name, sizeof name);
    EXPECT_STREQ(name, "C");
    EXPECT_EQ(TagNextName(p, name, sizeof name), nullptr);
    EXPECT_EQ(TagNextName("\"open", name, sizeof name), nullptr);
}
}
