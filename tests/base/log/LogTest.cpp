/*
 * Drives Log mostly through real files: a test opens a log in its own TestFolder, prints, closes
 * it, and only then reads the bytes back. ReadLogText checks the encoding and Lines splits the
 * text into whole lines. Each opening writes three header lines (date, separator, column titles),
 * so the messages of the first run begin at index 3 and the expected counts are written as 3 plus
 * the messages. The remaining tests cover the kind switches, the ini file, several threads and
 * failing writes.
 */
#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "platform/win32/FileFaults.h"
#include "tests/base/files/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using YDBase::Log;
using YDBase::LogKind;
using YDBase::YDString;

namespace
{
// The file's text after checking that it is UTF-16LE with exactly one mark at its start.
std::u16string ReadLogText(const TestFolder& dir, const std::string& rel)
{
    const std::string bytes = dir.ReadBytes(rel);
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string text;
    // Starts behind the two mark bytes and joins each pair low byte first. The casts to unsigned
    // char keep bytes of 0x80 and above from being sign-extended into the other half.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    // A mark written again by a later opening would turn up here, inside the text.
    EXPECT_EQ(text.find(u'\uFEFF'), std::u16string::npos);
    return text;
}

// Splits at CR LF and drops the breaks; characters outside ASCII become '?'. For "a\r\nb\r\n"
// start moves from 0 to 3 to 6, which is the text's size. A last line without its break leaves
// start short of the size and fails the check at the end.
std::vector<std::string> Lines(const std::u16string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\n')
        {
            std::string line;
            for (size_t k = start; k < i; ++k)
                line.push_back(text[k] < 0x80 ? static_cast<char>(text[k]) : '?');
            lines.push_back(line);
            start = i + 2;
        }
    EXPECT_EQ(start, text.size()) << "the text ends with a whole line";
    return lines;
}

// "Www Mmm dd hh:mm:ss yyyy", the day padded with a space.
bool IsHeaderDate(const std::string& line)
{
    // Must come first, because the tests below index up to 23 without looking at the size.
    if (line.size() != 24)
        return false;
    // The names lie three letters apart, so a real name is found at a multiple of 3: "Mon" at 3,
    // while "unM" at 1 is refused.
    const std::string days = "SunMonTueWedThuFriSat";
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    auto digit = [&](size_t i) { return line[i] >= '0' && line[i] <= '9'; };
    // The comparison with npos is needed beside the remainder: npos is the largest size_t, which
    // is itself a multiple of 3, so a name that is not found would pass the first test.
    return days.find(line.substr(0, 3)) % 3 == 0 && months.find(line.substr(4, 3)) % 3 == 0 &&
           days.find(line.substr(0, 3)) != std::string::npos && months.find(line.substr(4, 3)) != std::string::npos &&
           line[3] == ' ' && line[7] == ' ' && (line[8] == ' ' || digit(8)) && digit(9) && line[10] == ' ' &&
           digit(11) && digit(12) && line[13] == ':' && digit(14) && digit(15) && line[16] == ':' && digit(17) &&
           digit(18) && line[19] == ' ' && digit(20) && digit(21) && digit(22) && digit(23);
}

// The parentheses matter: with braces this would be a string of two characters, not 80 equals
// signs.
const std::string kSeparator(80, '=');

// Opens a log for the length of a scope. Tests close the scope before they read the file, so that
// lines printed without a flush are in it too.
struct OpenLog
{
    explicit OpenLog(const TestFolder& dir, uint8_t files = 4, uint32_t limit = 65000)
    {
        // The folder has to be set before Open, which builds the file's path from it.
        log.SetFolder(dir.Engine("LOGS\\"));
        log.Open(YDString(u"Quellmoor"), files, limit);
    }
    Log log;
};
}

TEST(Log, WritesAHeaderAndOneLinePerMessage)
{
    TestFolder dir;
    {
        OpenLog open(dir);
        Log& log = open.log;
        EXPECT_EQ(log.GetFilePath(), dir.Engine("LOGS\\Quellmoor_1.log"));
        log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"value %d of %ls", 3, u"x");
        log.PrintMessage(__FILE__, __LINE__, LogKind::QMDM, u"narrow %hs", "text");
        // A null format still gives a line, with its kind and an empty message.
        log.PrintMessageNoFlush(__FILE__, __LINE__, LogKind::Warning, nullptr);
        log.PrintMessage(__FILE__, __LINE__, LogKind::Script, u"off by default");
        // All is kind 48; it has no name of its own, so the line carries the number.
        log.PrintMessage(__FILE__, __LINE__, LogKind::All, u"all kinds");
        // Numbers past the last kind, 49 and 0xFFFF, are dropped without a line.
        log.PrintMessage(__FILE__, __LINE__, static_cast<LogKind>(49), u"dropped");
        log.PrintMessage(__FILE__, __LINE__, static_cast<LogKind>(0xFFFF), u"dropped");
    }
    const std::vector<std::string> lines = Lines(ReadLogText(dir, "LOGS/Quellmoor_1.log"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(IsHeaderDate(lines[0])) << lines[0];
    EXPECT_EQ(lines[1], kSeparator);
    EXPECT_EQ(lines[2], "LEVEL\tMESSAGE");
    EXPECT_EQ(lines[3], "Error\tvalue 3 of x");
    EXPECT_EQ(lines[4], "QM Download Manager (QMDM)\tnarrow text");
    EXPECT_EQ(lines[5], "Warning\t");
    EXPECT_EQ(lines[6], "48\tall kinds");
}

TEST(Log, EachRunAppendsWithANewHeaderAndNoSecondMark)
{
    TestFolder dir;
    for (int run = 0; run < 2; ++run)
    {
        OpenLog open(dir);
        open.log.PrintMessage(__FILE__, __LINE__, LogKind::General, u"run %d", run);
    }
    const std::vector<std::string> lines = Lines(ReadLogText(dir, "LOGS/Quellmoor_1.log"));
    // Two runs of three header lines and one message each; run r starts at line r * 4.
    ASSERT_EQ(lines.size(), 8u);
    for (int run = 0; run < 2; ++run)
    {
        EXPECT_TRUE(IsHeaderDate(lines[run * 4]));
        EXPECT_EQ(lines[run * 4 + 1], kSeparator);
        EXPECT_EQ(lines[run * 4 + 2], "LEVEL\tMESSAGE");
        EXPECT_EQ(lines[run * 4 + 3], "General\trun " + std::to_string(run));
    }
}

TEST(Log, LongMessagesAreCutButKeepTheirLineBreak)
{
    TestFolder dir;
    {
        OpenLog open(dir);
        const std::u16string longText(3000, u'y');
        open.log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"%ls", longText.c_str());
        open.log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"next");
    }
    const std::vector<std::string> lines = Lines(ReadLogText(dir, "LOGS/Quellmoor_1.log"));
    ASSERT_EQ(lines.size(), 5u);
    // Lines took off the two characters of the break, so they are added again. The kind and its
    // tab count towards the limit too, which leaves BufferSize - 9 of the 3000 'y' characters.
    EXPECT_EQ(lines[3].size() + 2, Log::BufferSize - 1);
    EXPECT_EQ(lines[3].substr(0, 7), "Error\ty");
    EXPECT_EQ(lines[4], "Error\tnext");
}

TEST(Log, PastTheLineLimitItMovesToTheNextFileAndEmptiesIt)
{
    TestFolder dir;
    // Old narrow text without a mark: had the log appended to it, ReadLogText would fail on its
    // first check.
    dir.Write("LOGS/Quellmoor_2.log", "stale lines of an older run");
    {
        OpenLog open(dir, 2, 3);
        for (int i = 0; i < 10; ++i)
            open.log.PrintMessage(__FILE__, __LINE__, LogKind::General, u"line %d", i);
    }
    // Four lines a file (the count must pass the limit), files 1, 2, 1 in turn.
    const std::vector<std::string> first = Lines(ReadLogText(dir, "LOGS/Quellmoor_1.log"));
    const std::vector<std::string> second = Lines(ReadLogText(dir, "LOGS/Quellmoor_2.log"));
    ASSERT_EQ(first.size(), 3u + 2u);
    EXPECT_EQ(first[3], "General\tline 8");
    EXPECT_EQ(first[4], "General\tline 9");
    ASSERT_EQ(second.size(), 3u + 4u);
    EXPECT_TRUE(IsHeaderDate(second[0]));
    EXPECT_EQ(second[3], "General\tline 4");
    EXPECT_EQ(second[6], "General\tline 7");
}

TEST(Log, KindSwitches)
{
    Log log;
    EXPECT_TRUE(log.IsKindEnabled(0));
    EXPECT_TRUE(log.IsKindEnabled(43)); // DialogLog stays on
    for (uint16_t off : {13, 17, 20, 23, 25, 29, 30, 32, 33, 39, 42, 44, 47})
        EXPECT_FALSE(log.IsKindEnabled(off)) << off;

    // Kind 1 cannot be switched off, neither by its own number nor by the switch for all kinds
    // below.
    log.SetKindEnabled(1, false);
    EXPECT_TRUE(log.IsKindEnabled(1));
    // Number 48 stands for all kinds at once.
    log.SetKindEnabled(48, false);
    for (uint16_t k = 0; k < Log::KindCount; ++k)
        EXPECT_EQ(log.IsKindEnabled(k), k == 1) << k;
    log.SetKindEnabled(48, true);
    log.DisableKind(5);
    EXPECT_FALSE(log.IsKindEnabled(5));
    // A number out of range changes nothing.
    log.SetKindEnabled(200, false); // nothing
    EXPECT_TRUE(log.IsKindEnabled(6));

    EXPECT_EQ(Log::GetKindName(14), u"QM Download Manager (QMDM)");
    EXPECT_EQ(Log::GetKindName(44), u"2DASystem");
    // A kind without a name is shown as its number.
    EXPECT_EQ(Log::GetKindName(100), u"100");
}

TEST(Log, ReadsItsSwitchesFromTheIniFile)
{
    TestFolder dir;
    // Keys are kind names, and a value above zero switches the kind on: 1 and 0x10 do, 0 and -3 do
    // not. Reading 0x10 as decimal would stop at the 'x' with 0 and leave GUI off.
    dir.Write("YDLog.ini", "[LogTypes]\r\nScript=1\r\nError=0\r\nFile Access = -3\r\nGUI=0x10\r\n");
    Log log;
    log.ReadConfig(dir.Engine("YDLog.ini"));
    EXPECT_TRUE(log.IsKindEnabled(20));
    EXPECT_FALSE(log.IsKindEnabled(0));
    EXPECT_FALSE(log.IsKindEnabled(4));
    EXPECT_TRUE(log.IsKindEnabled(13));
    EXPECT_TRUE(log.IsKindEnabled(2));  // no key: unchanged
    EXPECT_FALSE(log.IsKindEnabled(23));

    log.SetFolder(dir.Engine("LOGS\\"));
    log.Open(YDString(u"Quellmoor"), 4, 0);
    log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"switched off");
    log.PrintMessage(__FILE__, __LINE__, LogKind::Script, u"switched on");
    log.Close();
    const std::vector<std::string> lines = Lines(ReadLogText(dir, "LOGS/Quellmoor_1.log"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "Script\tswitched on");
}

TEST(Log, NothingIsWrittenWithoutAFileOrWithLoggingOff)
{
    TestFolder dir;
    Log log;
    log.SetFolder(dir.Engine("LOGS\\"));
    log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"before open"); // kept for the first file
    // An empty name or a count of zero files opens nothing, and not even the folder is made.
    log.Open(YDString(), 4, 0);
    log.Open(YDString(u"Quellmoor"), 0, 0);
    EXPECT_FALSE(dir.Exists("LOGS"));

    log.SetLoggingEnabled(false);
    log.Open(YDString(u"Quellmoor"), 4, 0);
    EXPECT_FALSE(dir.Exists("LOGS"));
    log.SetLoggingEnabled(true);
    log.Open(YDString(u"Quellmoor"), 4, 0);
    log.SetLoggingEnabled(false);
    log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"while off");
    log.Close();
    const std::vector<std::string> lines = Lines(ReadLogText(dir, "LOGS/Quellmoor_1.log"));
    // Three header lines and the early message, which outlived the three calls of Open that made
    // no file. The one printed while logging was off is missing.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "Error\tbefore open");
    // After the file closed, nothing is kept any more.
    log.SetLoggingEnabled(true);
    log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"after close");
    // Opened once more so that a message wrongly kept after the close would reach the file and be
    // found.
    log.Open(YDString(u"Quellmoor"), 4, 0);
    log.Close();
    EXPECT_EQ(ReadLogText(dir, "LOGS/Quellmoor_1.log").find(u"after close"), std::u16string::npos);

    // A folder that cannot be made leaves the log without a file, silently.
    dir.Write("blocked", "a file where the folder should be");
    Log blocked;
    blocked.SetFolder(dir.Engine("blocked\\LOGS\\"));
    blocked.Open(YDString(u"Quellmoor"), 4, 0);
    // The empty path is how a caller can tell that no file is open.
    EXPECT_EQ(blocked.GetFilePath(), u"");
    blocked.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"dropped");
}

TEST(Log, LinesFromSeveralThreadsStayWhole)
{
    TestFolder dir;
    constexpr int kPerThread = 200;
    {
        OpenLog open(dir);
        auto writer = [&](int id) {
            for (int i = 0; i < kPerThread; ++i)
                open.log.PrintMessageNoFlush(__FILE__, __LINE__, LogKind::General, u"thread %d line %d", id, i);
        };
        std::thread a(writer, 0);
        std::thread b(writer, 1);
        // A third thread switches kinds while the others write.
        std::thread c([&] {
            // Kind 20 is not the one the writers use, so the switching competes with them without
            // changing the number of lines expected.
            for (int i = 0; i < 100; ++i)
                open.log.SetKindEnabled(20, i % 2 == 0);
        });
        // The threads use the log by reference, so they must end before the scope destroys it.
        a.join();
        b.join();
        c.join();
    }
    const std::vector<std::string> lines = Lines(ReadLogText(dir, "LOGS/Quellmoor_1.log"));
    ASSERT_EQ(lines.size(), 3u + 2 * kPerThread);
    int next[2] = {0, 0};
    for (size_t i = 3; i < lines.size(); ++i)
    {
        int id = -1;
        int number = -1;
        char tail = 0;
        // The trailing %c catches a line with anything behind its second number: two fields are
        // wanted, and a third means that two lines ran together.
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "General\tthread %d line %d%c", &id, &number, &tail), 2) << lines[i];
        ASSERT_TRUE(id == 0 || id == 1) << lines[i];
        // Lines of the two threads may mix in any order, but each thread's own numbers must rise
        // without a gap.
        EXPECT_EQ(number, next[id]++);
    }
}

TEST(Log, AFailedWriteLeavesNoPartOfItsLine)
{
    TestFolder dir;
    Log log;
    log.SetFolder(dir.Engine("LOGS\\"));
    // Every write takes half of its bytes and fails, as on a full disk; a line of odd length
    // would otherwise leave half a character behind.
    Win32::SetWriteFault("*.log");
    log.Open(YDString(u"Quellmoor"), 4, 0);
    // "Error", tab, "lost1" and the break are 13 characters or 26 bytes; half of that is 13 bytes,
    // which ends inside a character.
    log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"lost%d", 1);
    log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"lost two");
    log.Close();
    Win32::SetWriteFault("");
    log.Open(YDString(u"Quellmoor"), 4, 0);
    log.PrintMessage(__FILE__, __LINE__, LogKind::Error, u"kept");
    log.Close();
    const std::vector<std::string> lines = Lines(ReadLogText(dir, "LOGS/Quellmoor_1.log"));
    // The fault was set before the first Open, so that run's header is lost as well. What remains
    // is one header and one message, with a single mark.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "Error\tkept");
}
