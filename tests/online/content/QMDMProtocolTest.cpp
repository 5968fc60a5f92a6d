// The download manager's bytes: the frames the game builds against an independent encoding, the
// splitter over whole, merged and byte-by-byte arrivals, the frames a lying peer can send, and
// the offer XML reply.
#include "online/content/QMDMProtocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

using YDBase::YDString;

namespace
{
std::string Hex(const QMDMBuffer* frame)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint32_t i = 0; frame && i < frame->Size(); ++i)
    {
        hex += digits[frame->Data()[i] >> 4];
        hex += digits[frame->Data()[i] & 15];
    }
    return hex;
}

std::string Bytes(const std::unique_ptr<QMDMBuffer>& frame)
{
    return std::string(reinterpret_cast<const char*>(frame->Data()), frame->Size());
}

std::string LengthField(uint32_t n)
{
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
}

// The lines python3 prints for the script (fed on its standard input, so no text reaches a shell).
std::vector<std::string> RunPython(const std::string& script)
{
    char path[] = "/tmp/qmdm_crosscheck_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return {};
    const bool written = ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    ::close(fd);
    std::vector<std::string> lines;
    if (written)
    {
        FILE* out = ::popen((std::string("python3 - < ") + path).c_str(), "r");
        if (out)
        {
            char line[1024];
            while (std::fgets(line, sizeof line, out))
            {
                std::string text(line);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                lines.push_back(text);
            }
            ::pclose(out);
        }
    }
    ::unlink(path);
    return lines;
}

// What the splitter handed over, decoded by id.
struct Received
{
    std::map<int, int> counts;
    std::vector<QMDM::ProgressMessage> progress;
    std::vector<QMDM::StatusChangedMessage> statuses;
    std::vector<QMDM::RemovedMessage> removed;
    int malformed = 0;

    QMDM::FrameSplitter::Handler Handler()
    {
        return [this](int8_t id, QMDMBuffer& message) {
            ++counts[id];
            bool fits = true;
            switch (id)
            {
            case QMDM::IdProgress:
                progress.emplace_back();
                fits = QMDM::ReadProgress(message, progress.back());
                break;
            case QMDM::IdStatusChanged:
                statuses.emplace_back();
                fits = QMDM::ReadStatusChanged(message, statuses.back());
                break;
            case QMDM::IdRemoved:
                removed.emplace_back();
                fits = QMDM::ReadRemoved(message, removed.back());
                break;
            default:
                break;
            }
            malformed += fits ? 0 : 1;
        };
    }
};

QMDM::RequestContent SampleRequest()
{
    QMDM::RequestContent request;
    request.requestId = 3;
    request.parentContentId = u"PARENT";
    request.contentId = u"CHILD";
    request.version = u"1.2";
    return request;
}

QMDM::ProgressMessage SampleProgress()
{
    return QMDM::ProgressMessage{SampleRequest(), 1, 2, 512, 2048};
}

QMDM::StatusChangedMessage SampleStatus()
{
    return QMDM::StatusChangedMessage{SampleRequest(), 12};
}

// Progress, StatusChanged, a message of id 4 (never handled), Ready.
std::string FourMessages()
{
    std::string bytes = Bytes(QMDM::BuildProgress(SampleProgress()));
    bytes += Bytes(QMDM::BuildStatusChanged(SampleStatus()));
    bytes += LengthField(3) + std::string("\x04\xAA\xBB", 3);
    bytes += Bytes(QMDM::BuildReady());
    return bytes;
}
}

// Each frame the game builds against the encoding of Python's struct module: the one-liner beside
// each case is run by python3 and its hex compared with the built frame's.
TEST(QMDMProtocolTest, BuiltFramesEqualAnIndependentEncoding)
{
    QMDM::QueueDownloadMessage download;
    download.parentContentId = u"P1";
    download.contentId = u"C2";
    download.version = u"1.0";
    struct Case
    {
        const char* name;
        std::unique_ptr<QMDMBuffer> frame;
        const char* python;
        // What the one-liner printed when the case was written, so that a failure shows both.
        const char* expected;
    } cases[] = {
        {"Configure", QMDM::BuildConfigure(YDString(u"C:\\G")), "f(b'\\x0c' + t('C:\\\\G'))",
         "0d0000000c0800000043003a005c004700"},
        {"StatusListRequest", QMDM::BuildStatusListRequest(), "f(b'\\x09' + struct.pack('<i', 0))", "050000000900000000"},
        {"Retry", QMDM::BuildRetry(7), "f(b'\\x05' + struct.pack('<i', 7))", "050000000507000000"},
        {"Install", QMDM::BuildInstall(7), "f(b'\\x08' + struct.pack('<ib', 7, 0))", "06000000080700000000"},
        // An empty QMDMP is the int32 0 alone.
        {"QueueDownload", QMDM::BuildQueueDownload(download), "f(b'\\x01' + t('P1') + t('C2') + t('1.0') + t('') + b'\\x01')",
         "2000000001040000005000310004000000430032000600000031002e0030000000000001"},
        {"Acknowledge", QMDM::BuildAcknowledge(7), "f(b'\\x0a' + struct.pack('<i', 7))", "050000000a07000000"},
    };
    std::string script = "import struct\n"
                         "t = lambda s: struct.pack('<i', len(s.encode('utf-16-le'))) + s.encode('utf-16-le')\n"
                         "f = lambda p: (struct.pack('<I', len(p)) + p).hex()\n";
    for (const Case& c : cases)
    {
        EXPECT_EQ(Hex(c.frame.get()), c.expected) << c.name;
        script += std::string("print(") + c.python + ")\n";
    }
    const std::vector<std::string> encoded = RunPython(script);
    ASSERT_EQ(encoded.size(), std::size(cases)) << "python3 runs the one-liners";
    for (size_t i = 0; i < encoded.size(); ++i)
        EXPECT_EQ(Hex(cases[i].frame.get()), encoded[i]) << cases[i].name;
}

TEST(QMDMProtocolTest, MessagesAreHandledOnceWhetherMergedOrByteByByte)
{
    const std::string bytes = FourMessages();
    Received whole;
    QMDM::FrameSplitter oneWrite;
    EXPECT_EQ(oneWrite.Feed(bytes.data(), static_cast<uint32_t>(bytes.size()), whole.Handler()),
              QMDM::FrameSplitter::Result::Ok);
    EXPECT_EQ(oneWrite.Pending(), 0u);

    Received split;
    QMDM::FrameSplitter byteWise;
    for (char c : bytes)
        ASSERT_EQ(byteWise.Feed(&c, 1, split.Handler()), QMDM::FrameSplitter::Result::Ok);

    for (const Received* received : {&whole, &split})
    {
        EXPECT_EQ(received->counts, (std::map<int, int>{{2, 1}, {4, 1}, {7, 1}, {11, 1}}));
        EXPECT_EQ(received->malformed, 0);
        ASSERT_EQ(received->progress.size(), 1u);
        EXPECT_EQ(received->progress[0].contentId, YDString(u"CHILD"));
        EXPECT_EQ(received->progress[0].done, 512);
        EXPECT_EQ(received->progress[0].total, 2048);
        ASSERT_EQ(received->statuses.size(), 1u);
        EXPECT_EQ(received->statuses[0].version, YDString(u"1.2"));
        EXPECT_EQ(received->statuses[0].status, 12);
    }
}

TEST(QMDMProtocolTest, AnOversizeLengthIsAProtocolErrorWithNothingBuffered)
{
    Received received;
    QMDM::FrameSplitter splitter;
    const std::string bytes = LengthField(0xFFFFFFFFu) + "\x0b";
    EXPECT_EQ(splitter.Feed(bytes.data(), static_cast<uint32_t>(bytes.size()), received.Handler()),
              QMDM::FrameSplitter::Result::ProtocolError);
    EXPECT_EQ(splitter.Pending(), 0u);
    EXPECT_TRUE(received.counts.empty());
    // The largest frame allowed still waits for its bytes.
    const std::string largest = LengthField(QMDM::kMaxFrameLength);
    EXPECT_EQ(splitter.Feed(largest.data(), 4, received.Handler()), QMDM::FrameSplitter::Result::Ok);
    EXPECT_TRUE(splitter.IsLengthKnown());
}

TEST(QMDMProtocolTest, FieldsPastTheirFrameAreSkippedAndTheNextMessageIsRead)
{
    // A StatusChanged whose first text claims 1000 bytes inside a 12-byte frame, a Removed cut
    // before its cause, an empty frame, then a whole Removed.
    std::string bytes = LengthField(12) + std::string("\x07\x03\x00\x00\x00\xE8\x03\x00\x00\x41\x00\x42", 12);
    bytes += LengthField(5) + std::string("\x06\x09\x00\x00\x00", 5);
    bytes += LengthField(0);
    bytes += Bytes(QMDM::BuildRemoved(QMDM::RemovedMessage{21, 3}));
    Received received;
    QMDM::FrameSplitter splitter;
    ASSERT_EQ(splitter.Feed(bytes.data(), static_cast<uint32_t>(bytes.size()), received.Handler()),
              QMDM::FrameSplitter::Result::Ok);
    EXPECT_EQ(received.malformed, 2);
    EXPECT_EQ(received.counts, (std::map<int, int>{{6, 2}, {7, 1}}));
    ASSERT_EQ(received.removed.size(), 2u);
    EXPECT_EQ(received.removed[1].requestId, 21);
    EXPECT_EQ(received.removed[1].cause, 3);
    EXPECT_EQ(splitter.Pending(), 0u);
}

TEST(QMDMProtocolTest, TextsKeepWhatFitsAndDropAnOddLastByte)
{
    QMDMBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(9));
    const uint8_t odd[] = {5, 0, 0, 0, 'h', 0, 'i', 0, '!'};
    buffer.WriteBytes(odd, sizeof odd);
    buffer.SetPosition(0);
    YDString text;
    ASSERT_TRUE(buffer.ReadString(text));
    EXPECT_EQ(text, YDString(u"hi"));
    EXPECT_EQ(buffer.Unread(), 0u);

    // A negative count or one past the limit reads nothing and leaves the cursor.
    const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    buffer.SetPosition(0);
    buffer.WriteBytes(negative, sizeof negative);
    buffer.SetPosition(0);
    EXPECT_FALSE(buffer.ReadString(text));
    EXPECT_EQ(buffer.Position(), 0);
    // Writing past the block writes nothing and marks the buffer, so no short frame is built.
    QMDMBuffer small;
    ASSERT_TRUE(small.Allocate(3));
    small.WriteString(YDString(u"x"));
    EXPECT_TRUE(small.Overflowed());
    EXPECT_EQ(QMDM::BuildFrame(small), nullptr);
}

TEST(QMDMProtocolTest, AResetFromAHandlerDropsTheRest)
{
    const std::string bytes = FourMessages();
    QMDM::FrameSplitter splitter;
    int handled = 0;
    splitter.Feed(bytes.data(), static_cast<uint32_t>(bytes.size()), [&](int8_t, QMDMBuffer&) {
        ++handled;
        splitter.Reset();
    });
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(splitter.Pending(), 0u);
    EXPECT_FALSE(splitter.IsLengthKnown());
}

TEST(QMDMProtocolTest, OfferXmlRepliesGiveTheirItemsOrTheirFailure)
{
    const YDString body(u"<?xml version=\"1.0\"?><QMDMOffers><Note/>"
                        u"<QMDMOffer><ParentContentID>P</ParentContentID><ContentID>A</ContentID>"
                        u"<Version>2</Version><QMDMP>q=1</QMDMP></QMDMOffer>"
                        u"<QMDMOffer><ContentID>LISTED</ContentID></QMDMOffer>"
                        u"<QMDMOffer><ContentID>B</ContentID><QMDMP/></QMDMOffer></QMDMOffers>");
    std::vector<QMDM::OfferEntry> entries;
    const auto listed = [](const YDString& id) { return id == YDString(u"LISTED"); };
    ASSERT_EQ(QMDM::ParseOfferXml(body, listed, entries), QMDM::OfferXmlResult::Parsed);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].parentContentId, YDString(u"P"));
    EXPECT_EQ(entries[0].version, YDString(u"2"));
    EXPECT_EQ(entries[0].qmdmp, YDString(u"q=1"));
    EXPECT_EQ(entries[1].contentId, YDString(u"B"));
    EXPECT_TRUE(entries[1].qmdmp.IsEmpty());
    EXPECT_TRUE(entries[1].parentContentId.IsEmpty());

    struct Case
    {
        const char16_t* body;
        QMDM::OfferXmlResult result;
    } cases[] = {
        {u"<html><body>Sign in to the hotel network</body></html>", QMDM::OfferXmlResult::NotOffers},
        {u"<QMDMOffers></QMDMOffers>", QMDM::OfferXmlResult::NoOffers},
        {u"", QMDM::OfferXmlResult::NoOffers},
        {u"not xml at all", QMDM::OfferXmlResult::NoOffers},
    };
    for (const Case& c : cases)
    {
        std::vector<QMDM::OfferEntry> none;
        EXPECT_EQ(QMDM::ParseOfferXml(YDString(c.body), nullptr, none), c.result) << YDString(c.body).ToNarrow().c_str();
        EXPECT_TRUE(none.empty());
    }
}
