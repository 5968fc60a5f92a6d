// Reading message arguments from text: one table of texts and reads, run once in the C locale and
// once with the C library's numbers switched to a decimal comma, which must change nothing.
#include "messages/InputStringDataStream.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <string>

namespace
{
std::string Narrow(const YDBase::YDString& text)
{
    return text.ToMultiByte().c_str();
}

// Runs one read per letter and writes what each target holds afterwards, with "!" when the
// stream has failed. Every target starts at 77 (true for bool, "?" for strings), so a kept target
// shows. i int, u unsigned, s short, w unsigned short, c unsigned char, b bool, f float, S string,
// L line, C char.
std::string RunReads(const std::u16string& text, const std::string& reads)
{
    // One stream serves all the letters, so a failure shows in the later reads as well: 'x 5' read
    // with iS gives '77! []!'.
    Messages::InputStringDataStream stream;
    stream.SetText(std::u16string_view(text));
    std::string out;
    for (char read : reads)
    {
        std::string value;
        switch (read)
        {
        case 'i': { int32_t v = 77; stream.ReadInt(v); value = std::to_string(v); break; }
        case 'u': { uint32_t v = 77; stream.ReadUnsignedInt(v); value = std::to_string(v); break; }
        case 's': { int16_t v = 77; stream.ReadShort(v); value = std::to_string(v); break; }
        case 'w': { uint16_t v = 77; stream.ReadUnsignedShort(v); value = std::to_string(v); break; }
        case 'c': { uint8_t v = 77; stream.ReadUnsignedChar(v); value = std::to_string(v); break; }
        case 'b': { bool v = true; stream.ReadBool(v); value = v ? "1" : "0"; break; }
        case 'f':
        {
            float v = 77;
            stream.ReadFloat(v);
            char buffer[32];
            // std::to_chars ignores the locale, so the results keep their decimal point in the
            // decimal-comma run too. It writes no terminating zero; its ptr marks the end.
            value.assign(buffer, std::to_chars(buffer, buffer + sizeof(buffer), v).ptr);
            break;
        }
        case 'S': { YDBase::YDString v(u"?"); stream.ReadString(v); value = "[" + Narrow(v) + "]"; break; }
        case 'L': { YDBase::YDString v(u"?"); stream.ReadLine(v); value = "[" + Narrow(v) + "]"; break; }
        case 'C':
        {
            char16_t v = u'?';
            stream.ReadChar(v);
            value = std::string(1, static_cast<char>(v));
            break;
        }
        }
        out += (out.empty() ? "" : " ") + value + (stream.HasFailed() ? "!" : "");
    }
    return out;
}

struct Case
{
    std::u16string text;
    std::string reads;
    std::string expected;
};

// Numbers out of range fail and keep the target, as 70000 does for a short; a byte instead keeps
// the low eight bits, 300 - 256 = 44, and becomes 0 when there is no number. Negative text wraps
// for unsigned types: -1 gives 65535 in 16 bits. Strings and lines are emptied by a failed read.
// After a number the rest stays in the stream, so 12abc gives 12 and then abc.
const Case Cases[] = {
    {u"-1 2", "ii", "-1 2"},
    {u"-1 2", "iii", "-1 2 77!"},
    {u"+5\t-0", "ii", "5 0"},
    {u"12abc", "iS", "12 [abc]"},
    {u"\"two words\" 5", "Si", "[two words] 5"},
    {u"\"\" 5", "Si", "[] 5"},
    {u"\"abc", "Si", "[abc] 77!"},
    {u"Cls a b", "SL", "[Cls] [ a b]"},
    {u"ab\ncd", "LLL", "[ab] [cd] []!"},
    {u"  xy", "CC", "x y"},
    {u"1 0", "bb", "1 0"},
    {u"2", "b", "1!"},
    {u"true", "b", "1!"},
    {u"70000 1", "si", "77! 77!"},
    {u"-32768 32767", "ss", "-32768 32767"},
    {u"300", "c", "44"},
    {u"x", "c", "0!"},
    {u"-1 -1", "uw", "4294967295 65535"},
    {u"65536", "w", "77!"},
    {u"4294967295 4294967296", "uu", "4294967295 77!"},
    {u"-2147483648 2147483648", "ii", "-2147483648 77!"},
    {u"99999999999999999999999", "i", "77!"},
    {u"1.5e3 -.25 7e", "fffS", "1500 -0.25 7 [e]"},
    {u"2.5 3,5", "ffi", "2.5 3 77!"},
    {u"1e999", "f", "77!"},
    {u"x 5", "iS", "77! []!"},
    {u"", "iSLb", "77! []! []! 1!"},
    {u"   ", "S", "[]!"},
    {u"-", "i", "77!"},
};

void RunTable()
{
    for (const Case& c : Cases)
        EXPECT_EQ(RunReads(c.text, c.reads), c.expected) << Narrow(YDBase::YDString(c.text.c_str()));
}

TEST(InputStringDataStreamTest, ReadsFollowTheTable)
{
    RunTable();
}

TEST(InputStringDataStreamTest, QuotedStringsAndLinesStopAt255Characters)
{
    const std::u16string word(300, u'x');
    const std::string first(255, 'x');
    // The first 255 characters are kept, but the stream fails, so the 5 after the quote isn't
    // read. The same limit holds for a line.
    EXPECT_EQ(RunReads(u"\"" + word + u"\" 5", "Si"), "[" + first + "]! 77!");
    EXPECT_EQ(RunReads(u"\"" + std::u16string(255, u'x') + u"\" 5", "Si"), "[" + first + "] 5")
        << "a closing quote right after 255 characters is still found";
    EXPECT_EQ(RunReads(word, "LS"), "[" + first + "]! []!");
}

TEST(InputStringDataStreamTest, ADecimalCommaLocaleChangesNothing)
{
    QmTest::ScratchFolder folder;
    const std::string command = "localedef -i de_DE -f ISO-8859-1 " + folder.Path() + "/de_DE.ISO-8859-1 >/dev/null 2>&1";
    // The folder is tested first, so that the command isn't run with an empty path. Skipping here
    // leaves before the environment or the locale is changed.
    if (folder.Path().empty() || std::system(command.c_str()) != 0)
        GTEST_SKIP() << "localedef could not build a decimal-comma locale";
    const char* oldPath = std::getenv("LOCPATH");
    // Copied because setenv may overwrite or free what getenv pointed to; oldPath itself is later
    // used just as a flag for whether the variable was set.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("LOCPATH", folder.Path().c_str(), 1);
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.ISO-8859-1") != nullptr &&
                          std::string(std::localeconv()->decimal_point) == ",";
    // In this locale strtod would take 3,5 as one number and stop in 2.5 after the 2, so the
    // table's '2.5 3,5' row tells the two ways of reading apart.
    if (switched)
        RunTable();
    // The locale and LOCPATH belong to the whole process, so they are put back before the skip
    // below, which returns from the test. RunTable uses EXPECT checks, so a failed row doesn't
    // jump over this either.
    std::setlocale(LC_NUMERIC, "C");
    if (oldPath)
        ::setenv("LOCPATH", savedPath.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    if (!switched)
        GTEST_SKIP() << "the decimal-comma locale could not be selected";
}
}
