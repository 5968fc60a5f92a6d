// The transaction record and its wire format: both storage modes and their edge cases, the value
// encodings, base64 across chunks against Python's base64 (vectors worked out with it) and
// libcrypto's, the chunked sending of a long body and its reassembly with the peer's sizes
// checked, the receive limit of the channel, and the dump line with its secrets masked.
#include "online/sdk/framework/FieldStream.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/TxnWire.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/PacketChannel.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Vosk::Txn;
using Vosk::TxnMapView;

std::string g_txnTestText;

// Joins the pieces of a line as they come, so the tests compare whole lines wherever the printer
// cuts them.
void TxnTestCollect(void*, const char* text)
{
    g_txnTestText += text;
}

// Copies the text out of all chunks in order. Length leaves out a terminator and CopyOut accepts
// exactly that many bytes, so the string needs no spare room.
std::string TxnTestBody(const Txn& txn)
{
    std::string body(static_cast<size_t>(txn.Length()), '\0');
    txn.CopyOut(body.data(), static_cast<int32_t>(body.size()));
    return body;
}

// Fills with bytes of every kind, zeros among them, so a body made from it can't be handled as a C
// string. The second term shifts the sequence every 251 bytes and keeps it from repeating: byte
// 251 is 114 and not 113.
std::string TxnTestPattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// Needs four characters for each started group of three bytes and one for the zero that libcrypto
// adds: 26669 for 20000 bytes. Base64 holds no zero byte, so reading it back as a C string loses
// nothing.
std::string TxnTestEvpEncode(const std::string& bytes)
{
    std::vector<unsigned char> out((bytes.size() + 2) / 3 * 4 + 1);
    EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    return reinterpret_cast<const char*>(out.data());
}

class TxnTest : public ::testing::Test
{
protected:
    // The text is cleared last so that anything printed while setting up doesn't count for the
    // test.
    void SetUp() override
    {
        AllocatorImpl::Init(nullptr, nullptr);
        Vosk::Debug::Init()->SetPrintCallback(nullptr, &TxnTestCollect);
        m_parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        g_txnTestText.clear();
    }
    void TearDown() override
    {
        TitleParameters::Destroy();
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
    }
    // The tests call this before they build a record, so that its chunks are cut to the small size
    // and a short body already spans several.
    void SmallFragments(int32_t size = 64) { m_parameters->framework.packetFragmentationSize = size; }
    TitleParameters* m_parameters = nullptr;
};

TEST_F(TxnTest, AKeySetTwiceAcrossChunksLeavesOneLineAndClearKeepsTheFirstChunk)
{
    SmallFragments();
    Txn txn;
    txn.SetString("first", "an early line in the first chunk");
    // Twelve lines of 16 or 17 bytes make 194 bytes, too many for three fragments of 64, so the
    // line set first lies in a chunk that is no longer the last.
    for (int i = 0; i < 12; ++i)
        txn.SetNumber(("filler" + std::to_string(i)).c_str(), 1000000 + i);
    ASSERT_GE(txn.ChunkCount(), 3);
    txn.SetString("first", "moved");
    const std::string body = TxnTestBody(txn);
    // Equal positions mean that there are not two such lines, but they are also equal when there
    // is none; the read below shows that one is left.
    EXPECT_EQ(body.find("first="), body.rfind("first=")) << body;
    char value[64];
    // The name is asked for in capitals, so names are compared without regard to case.
    ASSERT_TRUE(txn.GetString("FIRST", value, sizeof value));
    EXPECT_STREQ(value, "moved");
    EXPECT_EQ(txn.GetNumber("filler11", 0), 1000011);
    EXPECT_TRUE(txn.Remove("filler2"));
    // The second call finds nothing, which shows that the first removed the line and not just its
    // index entry.
    EXPECT_FALSE(txn.Remove("filler2"));

    // A line longer than a fragment gets a chunk of whole fragments.
    txn.SetString("long", std::string(200, 'l').c_str());
    EXPECT_EQ(txn.Capacity() % 64, 0);
    // The value has 200 letters and the buffer 64 bytes: a value that is too long still counts as
    // found.
    EXPECT_TRUE(txn.GetString("long", value, sizeof value));

    // The call returns the negated code while the record keeps the positive one, so a caller can
    // look at the error once after a row of setters.
    EXPECT_EQ(txn.SetString(nullptr, "x"), -Vosk::TxnErrorNoName);
    EXPECT_EQ(txn.error, Vosk::TxnErrorNoName);
    txn.requiredStage = Vosk::TxnStageConnected;
    txn.Clear();
    EXPECT_EQ(txn.ChunkCount(), 1);
    EXPECT_EQ(txn.Length(), 0);
    EXPECT_EQ(txn.error, 0);
    // Clear brings back the stage of a new record too, so whoever reuses a record has to set its
    // stage again.
    EXPECT_EQ(txn.requiredStage, Vosk::TxnStageGreeted);
    EXPECT_EQ(txn.Find("first"), nullptr);
}

// A set replaces the old line of its name however the body came to hold it, and a reader asking
// for many names (through the record's index) sees each change of the body.
TEST_F(TxnTest, ASetReplacesItsOldLineAndReadsFollowEveryChange)
{
    SmallFragments();
    Txn txn;
    for (int i = 0; i < 20; ++i)
        txn.SetNumber(("stat" + std::to_string(i)).c_str(), i);
    // Repeats the reads often enough for the index to be in use before the body changes; an index
    // that wasn't kept up to date would return old lines below.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(txn.GetNumber(("STAT" + std::to_string(i)).c_str(), -1), i);
    // Differs from the old name by its capital alone, so it must replace that line and leave the
    // new spelling.
    txn.SetNumber("Stat3", 33);
    EXPECT_TRUE(txn.Remove("stat19"));
    EXPECT_EQ(txn.GetNumber("stat3", -1), 33);
    EXPECT_EQ(txn.GetNumber("stat19", -1), -1);
    txn.SetNumber("fresh", 5);
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(txn.GetNumber("fresh", -1), 5);
    EXPECT_TRUE(txn.Remove("fresh"));
    EXPECT_EQ(txn.GetNumber("fresh", -1), -1);
    std::string body = TxnTestBody(txn);
    // The first letter is left out of the search so that it finds both spellings. "stat13="
    // doesn't contain it.
    EXPECT_EQ(body.find("tat3="), body.rfind("tat3=")) << body;
    EXPECT_NE(body.find("Stat3=33"), std::string::npos) << body;

    // A name with a blank makes its last word a name of the body too.
    txn.SetNumber("old word", 1);
    txn.SetNumber("WORD", 2);
    body = TxnTestBody(txn);
    // The search is in small letters and so can't match the new "WORD=2"; a hit would be what is
    // left of the old line.
    EXPECT_EQ(body.find("word="), std::string::npos) << body;
    EXPECT_EQ(txn.GetNumber("word", -1), 2);

    // Received lines are replaced as the setters' own are.
    txn.Clear();
    const std::string received = "TXN=Reply\ncount=4\n";
    // The setters didn't write these bytes, so the next set has to find the old line in the body
    // itself.
    ASSERT_EQ(txn.SetBody(received.data(), static_cast<int32_t>(received.size())), 0);
    txn.SetNumber("COUNT", 5);
    body = TxnTestBody(txn);
    EXPECT_EQ(body.find("count=4"), std::string::npos) << body;
    EXPECT_EQ(txn.GetNumber("count", -1), 5);

    // After Clear the names written before are gone with their lines.
    txn.Clear();
    txn.SetNumber("count", 6);
    // Comparing the whole body shows that no line was left over, and that the set did not look for
    // its old line in text that is gone.
    EXPECT_EQ(TxnTestBody(txn), "count=6\n");
}

TEST_F(TxnTest, ACallerBufferKeepsItsTextWhenALineDoesNotFit)
{
    char buffer[256];
    Txn txn(buffer, sizeof buffer);
    txn.SetString("name", "kept");
    txn.SetNumber("count", 7);
    const std::string before = buffer;
    // 300 letters can't fit in 256 bytes. The record reports the error and the buffer stays as it
    // was, byte for byte.
    EXPECT_LT(txn.SetString("big", std::string(300, 'b').c_str()), 0);
    EXPECT_EQ(txn.error, Vosk::TxnErrorNoRoom);
    EXPECT_EQ(std::string(buffer), before);
    // Replacing an existing line that no longer fits leaves the old one too.
    EXPECT_LT(txn.SetString("name", std::string(300, 'n').c_str()), 0);
    EXPECT_EQ(std::string(buffer), before);
    char value[16];
    EXPECT_TRUE(txn.GetString("name", value, sizeof value));
    EXPECT_STREQ(value, "kept");
    EXPECT_FALSE(txn.Remove("name")) << "a caller-buffer record replaces in place";
    EXPECT_EQ(txn.EncodeBase64(value, sizeof value), nullptr) << "no chunks";
    // The literal holds two bytes and not 300, so the length must be refused before any byte is
    // read.
    EXPECT_EQ(txn.SetBody("x", 300), Vosk::TxnErrorNoRoom);
}

TEST_F(TxnTest, ValuesAreEscapedQuotedAndReadAsTheWireWritesThem)
{
    Txn txn;
    const struct
    {
        const char* value;
        const char* written;
    } texts[] = {{"a b", "\"a b\""}, {"a,b", "\"a,b\""}, {"50%", "50%25"}, {"x\ny", "x%0ay"}, {"", ""}};
    // A blank or comma puts the value in quotes, while a percent sign or line end becomes % and
    // its two hex digits: "50%" is sent as "50%25". The empty value is sent without quotes.
    for (const auto& t : texts)
    {
        txn.Clear();
        txn.SetString("v", t.value);
        EXPECT_EQ(TxnTestBody(txn), std::string("v=") + t.written + "\n") << t.value;
        char back[32];
        EXPECT_TRUE(txn.GetString("v", back, sizeof back));
        EXPECT_STREQ(back, t.value);
    }
    txn.Clear();
    // "xerrorCode" contains the name read below, and a search that ignored line starts could
    // return 9 instead of 5.
    const char* received = "errorCode=5\nxerrorCode=9\nhex=$1F\nneg=-12\npos=+7\nbig=9007199254740993\nf=2.5\n";
    txn.SetBody(received, static_cast<int32_t>(std::strlen(received)));
    EXPECT_EQ(txn.GetNumber("errorcode", 0), 5);
    // A leading $ marks hex digits: $1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(txn.GetNumber("hex", 0), 31);
    EXPECT_EQ(txn.GetNumber("neg", 0), -12);
    EXPECT_EQ(txn.GetNumber("pos", 0), 7);
    // This is 2 to the 53rd plus 1, which a double can't hold, so the value must not pass through
    // one.
    EXPECT_EQ(txn.GetInt64("big", 0), 9007199254740993ll);
    EXPECT_DOUBLE_EQ(txn.GetFloat("f", 0), 2.5);
    EXPECT_EQ(txn.GetNumber("missing", -3), -3);
    Txn only;
    only.SetBody("xerrorCode=5\n", 13);
    EXPECT_EQ(only.GetNumber("errorCode", -1), -1) << "a key only matches from the start of its line";
    // Received bytes join what a growable record's last chunk holds, as a caller buffer's do.
    Txn joined;
    joined.SetNumber("first", 1);
    ASSERT_EQ(joined.SetBody("second=2\n", 9), 0);
    EXPECT_EQ(TxnTestBody(joined), "first=1\nsecond=2\n");
    EXPECT_EQ(joined.GetNumber("first", 0), 1);
    EXPECT_EQ(joined.GetNumber("second", 0), 2);
    // Starts out non-empty so that the check can tell an emptied buffer from one left alone when
    // the name is missing.
    char none[8] = "x";
    EXPECT_FALSE(txn.GetString("missing", none, sizeof none));
    EXPECT_STREQ(none, "");

    Txn hex;
    const uint8_t bytes[] = {0, 1, 2, 250, 251};
    hex.SetHex("h", bytes, sizeof bytes);
    hex.SetBase64("b", bytes, sizeof bytes);
    // Base64 padding is an equals sign, which is escaped as %3d because it also separates name and
    // value; the plus sign stays as it is.
    EXPECT_EQ(TxnTestBody(hex), "h=$000102fafb\nb=AAEC+vs%3d\n");
    uint8_t back[5] = {};
    EXPECT_TRUE(hex.GetBase64("b", back, sizeof back));
    EXPECT_EQ(std::memcmp(back, bytes, sizeof bytes), 0);
    uint8_t longer[6];
    // The value decodes to 5 bytes and 6 are asked for. The length must match exactly, so a caller
    // never takes a partly filled buffer for a full one.
    EXPECT_FALSE(hex.GetBase64("b", longer, sizeof longer)) << "a value of another length";
    // The hex form begins with $, which isn't a base64 character.
    EXPECT_FALSE(hex.GetBase64("h", back, sizeof back));
}

TEST_F(TxnTest, AListCountNeverExceedsTheEntriesTheBodyCouldHold)
{
    const struct
    {
        const char* body;
        int32_t count;
    } cases[] = {
        {"names.[]=2\nnames.0=a\nnames.1=b\n", 2},
        {"other=1\n", 0},
        {"names.[]=-5\n", 0},
        // 40 bytes hold at most four lines of "names.N=" and a line end.
        {"names.[]=2000000000\nnames.0=a\nnames.1=b\n", 4},
    };
    for (const auto& c : cases)
    {
        Txn txn;
        ASSERT_EQ(txn.SetBody(c.body, static_cast<int32_t>(std::strlen(c.body))), 0);
        // The shortest entry takes 9 bytes and 40 / 9 gives 4. The bound is loose, since just two
        // entries are there, but it keeps a loop over the announced count short.
        EXPECT_EQ(txn.GetListCount("names"), c.count) << c.body;
    }
}

TEST_F(TxnTest, CopyOutEncodeAndTheHeaderCopy)
{
    SmallFragments();
    Txn txn;
    txn.SetString("key", "value");
    txn.SetString("name", "Quellmoor");
    char encoded[64];
    ASSERT_NE(txn.EncodeBase64(encoded, sizeof encoded), nullptr);
    EXPECT_STREQ(encoded, "a2V5PXZhbHVlCm5hbWU9UXVlbGxtb29yCg==");
    // The 25 bytes need nine groups, which is 36 characters, and one more byte for the terminator.
    EXPECT_EQ(txn.EncodeBase64(encoded, 36), nullptr) << "no room for the terminator";

    // Many chunks of uneven fill: the groups run on across every border.
    for (int i = 0; i < 40; ++i)
        txn.SetString(("k" + std::to_string(i)).c_str(), std::string(size_t(i % 7), char('a' + i % 26)).c_str());
    ASSERT_GT(txn.ChunkCount(), 5);
    const std::string body = TxnTestBody(txn);
    // Allows for a last partial group and the terminator, with a little to spare.
    std::vector<char> all(body.size() / 3 * 4 + 8);
    ASSERT_NE(txn.EncodeBase64(all.data(), static_cast<int32_t>(all.size())), nullptr);
    EXPECT_EQ(std::string(all.data()), TxnTestEvpEncode(body));

    std::string copy(body.size(), '#');
    // The room is checked before the first chunk is copied, so a failure leaves no half body in
    // the caller's buffer.
    EXPECT_EQ(txn.CopyOut(copy.data(), static_cast<int32_t>(body.size()) - 1), nullptr);
    EXPECT_EQ(copy, std::string(body.size(), '#')) << "one byte short copies nothing";

    txn.attached = {0x7F000001u, 4711};
    txn.tag = 0x61636374u;
    txn.word = 0xC0000005u;
    txn.tid = 5;
    txn.flags = 3;
    Txn header;
    header.CopyHeader(txn);
    EXPECT_EQ(header.tag, txn.tag);
    EXPECT_EQ(header.word, txn.word);
    EXPECT_EQ(header.flags, 3);
    EXPECT_EQ(header.Length(), 0);
    // The header is copied without the body, and no chunk is allocated for it.
    EXPECT_EQ(header.ChunkCount(), 0);

    uint8_t stream[16] = {};
    Vosk::FieldBuffer out(stream, sizeof stream);
    txn.Serialize(out);
    // Four bytes of address and two of port: the attached address is what gets serialized, not the
    // body.
    EXPECT_EQ(out.writeMark, 6u);
    Vosk::FieldBuffer in(stream, sizeof stream, out.writeMark);
    Txn read;
    read.Deserialize(in);
    EXPECT_EQ(read.attached.address, 0x7F000001u);
    EXPECT_EQ(read.attached.port, 4711);
}

TEST_F(TxnTest, TheMapViewCountsEntriesBetweenPrefixAndSuffix)
{
    SmallFragments();
    Txn txn;
    txn.SetNumber("achiDefs.0.attribs.{a}", 1);
    txn.SetNumber("achiDefs.0.attribs.{}", 2);
    txn.SetNumber("other", 3);
    txn.SetString("achiDefs.0.attribs.{title}", "Long Road");
    txn.SetNumber("achiDefs.1.attribs.{b}", 4);
    TxnMapView view(txn, "achiDefs.0.attribs.{", "}");
    // Four lines look alike, but one has an empty key between the braces, which doesn't count, and
    // one belongs to achiDefs.1.
    EXPECT_EQ(view.GetCount(), 2);
    // The caller holds the position in the walk, so the view itself keeps none. It starts at 0 and
    // each Next moves it on.
    int32_t cursor = 0;
    char key[8];
    ASSERT_TRUE(view.Next(cursor, key, sizeof key));
    EXPECT_STREQ(key, "a");
    // Room for 4 bytes gives three letters and a terminator. The cursor still moves past the whole
    // entry, so the next call finds the end.
    ASSERT_TRUE(view.Next(cursor, key, 4));
    EXPECT_STREQ(key, "tit") << "cut to the caller's size";
    EXPECT_FALSE(view.Next(cursor, key, sizeof key));
    EXPECT_EQ(view.GetNumber("a", 0), 1);
    char title[32];
    EXPECT_TRUE(view.GetString("title", title, sizeof title));
    EXPECT_STREQ(title, "Long Road");
    // With nothing to match at either end, every line of the body counts.
    EXPECT_EQ(TxnMapView(txn, "", "").GetCount(), 5);
    // The view reads the record's own lines, so it refuses writing, and Deserialize further down
    // refuses for the same reason.
    EXPECT_EQ(view.SetString("a", "2"), TxnMapView::ReadOnly);

    uint8_t stream[256] = {};
    Vosk::FieldBuffer out(stream, sizeof stream);
    view.Serialize(out);
    Vosk::FieldBuffer in(stream, sizeof stream, out.writeMark);
    EXPECT_EQ(view.Deserialize(in), TxnMapView::ReadOnly);
}

TEST_F(TxnTest, ALongBodyLeavesInBase64SlicesThatJoinToIt)
{
    const int32_t fragment = m_parameters->framework.packetFragmentationSize;
    Txn edge;
    // "d=" and the line end add 3 bytes, so the body is exactly one fragment long. One more letter
    // below tips it over.
    edge.SetString("d", std::string(size_t(fragment) - 3, 'e').c_str());
    EXPECT_EQ(edge.Length(), fragment);
    EXPECT_FALSE(Vosk::TxnNeedsChunks(edge, fragment)) << "a body of exactly the fragment size goes whole";
    edge.SetString("d", std::string(size_t(fragment) - 2, 'e').c_str());
    EXPECT_TRUE(Vosk::TxnNeedsChunks(edge, fragment));

    const std::string body = TxnTestPattern(20000);
    Txn txn;
    ASSERT_EQ(txn.SetBody(body.data(), static_cast<int32_t>(body.size())), 0);
    txn.tag = 0x61636374u;
    txn.tid = 0x123;
    // The sender's callback copies what it needs into this, so the checks can run after all slices
    // have been sent.
    struct Slices
    {
        std::vector<uint32_t> words;
        std::vector<int32_t> sizes;
        std::vector<std::string> data;
        std::vector<std::string> raw;
    } slices;
    const int32_t count = Vosk::TxnSendChunks(txn, fragment,
                                              [](void* context, const Txn& slice) {
                                                  auto* s = static_cast<Slices*>(context);
                                                  s->words.push_back(slice.word);
                                                  s->sizes.push_back(slice.GetNumber("size", -1));
                                                  // Large enough for the biggest slice, 8064
                                                  // characters, and its terminator, so that GetString
                                                  // cuts nothing off.
                                                  char data[8200];
                                                  slice.GetString("data", data, sizeof data);
                                                  s->data.push_back(data);
                                                  s->raw.push_back(slice.Text());
                                              },
                                              &slices);
    // 20000 bytes give 26668 characters. Three slices of 8064 hold 24192 and the fourth takes the
    // remaining 2476.
    ASSERT_EQ(count, 4);
    std::string joined;
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(slices.words[size_t(i)], 0xF0000123u);
        // Each slice repeats the length of the whole base64 text and not its own.
        EXPECT_EQ(slices.sizes[size_t(i)], 26668);
        EXPECT_LE(slices.data[size_t(i)].size(), 8064u);
        joined += slices.data[size_t(i)];
    }
    EXPECT_EQ(slices.data[0].size(), 8064u);
    EXPECT_EQ(joined.size(), 26668u);
    EXPECT_EQ(joined.substr(joined.size() - 4), "qSw=") << "Python's base64 of the body ends so";
    // The raw text is checked because GetString has already undone the escape in the joined data.
    EXPECT_NE(slices.raw.back().find("qSw%3d"), std::string::npos) << "the padding travels escaped";
    EXPECT_EQ(joined, TxnTestEvpEncode(body));

    // The server's chunks of the same body come back whole.
    Vosk::TxnChunkAssembly assembly;
    Txn whole;
    int32_t result = 0;
    for (int i = 0; i < count; ++i)
    {
        Txn chunk;
        chunk.tag = txn.tag;
        chunk.word = 0xA0000123u;
        // The receiving side is told the decoded size, 20000, where the sender announced the
        // encoded one, so the slices can't be fed back as they are.
        chunk.SetNumber("decodedSize", 20000);
        chunk.SetString("data", slices.data[size_t(i)].c_str());
        result = assembly.Add(chunk, whole);
        // No chunk says that it is the last; the byte count does. Three slices decode to 6048
        // bytes each and the fourth to 1856, which together make 20000.
        EXPECT_EQ(result, i + 1 < count ? Vosk::TxnChunkAssembly::Pending : Vosk::TxnChunkAssembly::Complete);
    }
    EXPECT_EQ(whole.word, 0x80000123u) << "the chunk bit cleared";
    EXPECT_TRUE(TxnTestBody(whole) == body);
    // A finished assembly is empty again, so nothing of this body stays behind.
    EXPECT_FALSE(assembly.Started());
}

TEST_F(TxnTest, ChunksThatBreakTheirAnnouncedSizeEndTheEntry)
{
    const struct
    {
        const char* name;
        std::vector<std::string> bodies;
    } cases[] = {
        {"a negative size", {"decodedSize=-1\ndata=AAAA\n"}},
        {"a size above the largest", {"decodedSize=4294967296\ndata=AAAA\n"}},
        {"no size", {"data=AAAA\n"}},
        {"more data than announced", {"decodedSize=4\ndata=AAAA\n", "data=AAAA\n"}},
        {"data that is not base64", {"decodedSize=30\ndata=A*A!\n"}},
        {"a cut group", {"decodedSize=30\ndata=AAA\n"}},
    };
    // A fresh assembly for each case keeps one violation from affecting the next.
    for (const auto& c : cases)
    {
        Vosk::TxnChunkAssembly assembly;
        Txn whole;
        int32_t result = 0;
        for (const std::string& body : c.bodies)
        {
            Txn chunk;
            chunk.SetBody(body.data(), static_cast<int32_t>(body.size()));
            // In the case with more data than announced, each chunk decodes to 3 bytes: the first
            // fits within 4 and is pending, the second would make 6.
            result = assembly.Add(chunk, whole);
            if (result != Vosk::TxnChunkAssembly::Pending)
                break;
        }
        EXPECT_EQ(result, Vosk::TxnChunkAssembly::Violation) << c.name;
        EXPECT_FALSE(assembly.Started()) << c.name << ": released";
    }
}

TEST_F(TxnTest, TheChannelClosesOnALengthOfElevenOrAboveTheReceiveBuffer)
{
    const int32_t buffer = m_parameters->framework.packetFragmentationSize + Vosk::TxnReceiveSlack;
    EXPECT_EQ(buffer, 8224);
    // The length counts the 12 header bytes, so 11 is impossible, while 8225 is one byte over the
    // buffer and 8224 fits exactly.
    for (uint32_t length : {11u, 8225u, 8224u})
    {
        struct Feed
        {
            std::string bytes;
            size_t at = 0;
        } feed;
        const uint32_t words[3] = {0x61636374u, 0x80000001u, length};
        for (uint32_t w : words)
            for (int b = 0; b < 4; ++b)
                feed.bytes += static_cast<char>(w >> (24 - 8 * b));
        // The guard matters for 11, where the subtraction would wrap round to a huge size.
        feed.bytes += std::string(length > 12 ? length - 12 : 0, 'x');
        PacketChannel* channel = PacketChannelCreate(buffer);
        PacketChannelStream stream;
        stream.context = &feed;
        stream.recv = [](void* context, void* out, int32_t size) -> int32_t {
            auto* f = static_cast<Feed*>(context);
            // Hands out no more than is left, and 0 once the bytes have run out.
            const size_t n = std::min(static_cast<size_t>(size), f->bytes.size() - f->at);
            std::memcpy(out, f->bytes.data() + f->at, n);
            f->at += n;
            return static_cast<int32_t>(n);
        };
        stream.send = [](void*, const void*, int32_t n) { return n; };
        ASSERT_EQ(PacketChannelAttach(channel, stream), 0);
        uint32_t kind = 0;
        uint32_t code = 0;
        // The outcome of the first receive isn't checked; the packet or the disconnect is expected
        // from the second.
        PacketChannelRecv(channel, &kind, &code, nullptr, 0);
        PacketChannelRecv(channel, &kind, &code, nullptr, 0);
        if (length == 8224u)
            EXPECT_EQ(code, 0x80000001u) << "the largest packet is read";
        else
            EXPECT_EQ(code, PacketCodeDisconnected) << length;
        // Each length gets a channel of its own, because the refused ones end up disconnected.
        PacketChannelDestroy(channel);
    }
}

TEST_F(TxnTest, TheDumpLineMasksSecretsAndCutsLongLines)
{
    // The request bits print as "req" and the tag as its four letters. The secrets' names stay
    // readable while each value becomes three stars, whatever its length.
    Vosk::TxnDump("->N", 0x61636374u, 0xC0000007u,
                  "TXN=CvLogin\nPassword=hunter2\nticket=T1\ntelemetryToken=tt\nAUTH=au\nLKEY=lk\nname=\"a b\"\n");
    EXPECT_EQ(g_txnTestText, "->N req acct 0xc0000007 {TXN=CvLogin, Password=***, ticket=***, telemetryToken=***, "
                             "AUTH=***, LKEY=***, name=\"a b\"}\n");
    g_txnTestText.clear();
    // A tag that isn't printable is shown as hex, and a word of 0 prints neither kind nor number.
    Vosk::TxnDump("<-U", 0x00000001u, 0, "x=1 y=2\n");
    EXPECT_EQ(g_txnTestText, "<-U 0x00000001 {x=1}\n") << "the walk ends at a blank outside quotes";
    g_txnTestText.clear();
    const std::string line = "k=" + std::string(300, 'v');
    // Without an arrow the line begins at the kind, with no blank before it. The body has no line
    // end here, and the dump still closes the brace.
    Vosk::TxnDump(nullptr, 0x66737973u, 0x80000001u, line.c_str());
    std::string expected = "res fsys 0x80000001 {" + line + "}\n";
    std::string text = g_txnTestText;
    EXPECT_EQ(text, expected) << "the pieces join to the whole line";
    // The debug object stays in place and just loses its callback, so the dump has to look for the
    // callback too.
    Vosk::Debug::Get()->SetPrintCallback(nullptr, nullptr);
    g_txnTestText.clear();
    Vosk::TxnDump("->N", 1, 0, "a=1\n");
    EXPECT_EQ(g_txnTestText, "") << "no print callback, no dump";
}
}
