/*
 * Checks that a PNG can be marked with a chunk of its own and then given text chunks, with the
 * image left intact. Texts are read and written only in a marked file, so the tests call AddMarker
 * before WriteText. Results are judged against bytes laid out by hand and by libpng reading the
 * whole file. The writing object is destroyed before its file is read back.
 */
#include "resources/images/PNGFileAccess.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ImageTest::Bytes;
using YDBase::YDString;
using YDFileAccess::PNGFileAccess;

namespace
{
constexpr uint32_t kPngAccessReadWrite = YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite;
const Bytes kIEND = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

std::unique_ptr<PNGFileAccess> OpenPng(const std::string& path)
{
    return std::make_unique<PNGFileAccess>(YDString(path.c_str()), kPngAccessReadWrite, YDFileAccess::kOpenExisting, -1);
}

uint32_t BE32(const Bytes& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// The chunk types of a file in order.
std::vector<std::string> ChunkTypes(const Bytes& file)
{
    std::vector<std::string> types;
    // 8 skips the signature; a chunk takes 12 bytes beside its data: length, type and CRC of 4
    // each.
    for (size_t p = 8; p + 12 <= file.size(); p += 12 + BE32(file, p))
        types.emplace_back(reinterpret_cast<const char*>(&file[p + 4]), 4);
    return types;
}

class PNGFileAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_folder / "shot.png";
        ImageTest::WritePng(m_path, 8, 4);
        m_original = ImageTest::ReadFile(m_path);
        ASSERT_GT(m_original.size(), 8u + 12);
        const ImageTest::PngReadResult read = ImageTest::ReadPng(m_path);
        ASSERT_TRUE(read.ok) << read.problems;
        m_pixels = read.pixels;
    }

    ImageTest::ScratchFolder m_folder;
    std::string m_path;
    Bytes m_original;
    Bytes m_pixels;
};
}

TEST_F(PNGFileAccessTest, TheMarkerGoesInFrontOfIEND)
{
    {
        std::unique_ptr<PNGFileAccess> file = OpenPng(m_path);
        EXPECT_FALSE(file->IsOwnFile());
        file->AddMarker();
        EXPECT_TRUE(file->IsOwnFile());
        file->AddMarker(); // a marked file is left as it is
    }
    const Bytes marked = ImageTest::ReadFile(m_path);
    // The marker chunk written out by hand: length 40, "krQM", its data, the CRC of type and data.
    const std::string data("Description\0Quellmoor: Kethra Screenshot", 40);
    Bytes chunk = {0, 0, 0, 40, 'k', 'r', 'Q', 'M'};
    chunk.insert(chunk.end(), data.begin(), data.end());
    PNGFileAccess probe(YDString(), YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
    // The CRC covers type and data, 4 + 40 bytes, but not the length, and is stored high byte
    // first.
    const uint32_t crc = probe.Crc(&chunk[4], 44);
    for (int i = 3; i >= 0; --i)
        chunk.push_back(static_cast<uint8_t>(crc >> (8 * i)));

    // IEND has no data, so it takes 12 bytes, and it has to stay the last chunk.
    Bytes expected(m_original.begin(), m_original.end() - 12);
    expected.insert(expected.end(), chunk.begin(), chunk.end());
    expected.insert(expected.end(), kIEND.begin(), kIEND.end());
    EXPECT_EQ(marked, expected);

    const ImageTest::PngReadResult read = ImageTest::ReadPng(m_path);
    EXPECT_TRUE(read.ok) << read.problems;
    EXPECT_EQ(read.pixels, m_pixels);
    EXPECT_TRUE(OpenPng(m_path)->IsOwnFile());
}

TEST_F(PNGFileAccessTest, TextChunksAreAddedReplacedAndRead)
{
    std::unique_ptr<PNGFileAccess> file = OpenPng(m_path);
    file->AddMarker();
    // The marker chunk takes 12 + 40 = 52 bytes.
    const int64_t markedSize = static_cast<int64_t>(m_original.size()) + 52;
    file->Seek(YDFileAccess::kSeekBegin, 5); // the position survives every call below

    const YDString description(u"At the gates of the old keep, caf\u00E9");
    ASSERT_TRUE(file->WriteText(YDString(u"Description"), description));
    ASSERT_TRUE(file->WriteText(YDString(u"Author"), YDString(u"Maera")));
    int64_t position = 0;
    ASSERT_TRUE(file->FindTextChunk(YDString(u"Description"), position));
    // The first text went in where IEND stood, 12 bytes before the old end; the second was added
    // behind it.
    EXPECT_EQ(position, markedSize - 12);
    // A keyword is matched whole, not as a prefix.
    EXPECT_FALSE(file->FindTextChunk(YDString(u"Desc"), position));
    // A failed search sets the position to the file size.
    EXPECT_EQ(position, file->GetSize());

    YDString value;
    ASSERT_TRUE(file->ReadText(YDString(u"Description"), value));
    EXPECT_TRUE(value == description);
    EXPECT_EQ(file->Tell(), 5);

    // The same keyword again with a shorter text: replaced in place, the file shrinks.
    const int64_t before = file->GetSize();
    ASSERT_TRUE(file->WriteText(YDString(u"Description"), YDString(u"Keep")));
    // Characters are stored as one byte each, the accented one included, so the file loses 34 - 4
    // = 30 bytes; the keyword and the 12 bytes around the data take the same room as before.
    EXPECT_EQ(file->GetSize(), before - static_cast<int64_t>(description.Length() - 4));
    ASSERT_TRUE(file->ReadText(YDString(u"Description"), value));
    EXPECT_TRUE(value == u"Keep");
    EXPECT_EQ(file->Tell(), 5);
    file.reset();

    const Bytes bytes = ImageTest::ReadFile(m_path);
    const std::vector<std::string> types = ChunkTypes(bytes);
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(types.end() - 4, types.end()),
              (std::vector<std::string>{"krQM", "tEXt", "tEXt", "IEND"}));
    const ImageTest::PngReadResult read = ImageTest::ReadPng(m_path);
    EXPECT_TRUE(read.ok) << read.problems;
    EXPECT_EQ(read.pixels, m_pixels);
    using Texts = std::vector<std::pair<std::string, std::string>>;
    // Description is still first, so it was replaced where it stood, not removed and appended.
    EXPECT_EQ(read.texts, (Texts{{"Description", "Keep"}, {"Author", "Maera"}}));
}

TEST_F(PNGFileAccessTest, UnmarkedAndIncompleteFilesAreLeftAlone)
{
    // Not marked: texts are neither read nor written.
    {
        std::unique_ptr<PNGFileAccess> file = OpenPng(m_path);
        YDString value;
        EXPECT_FALSE(file->WriteText(YDString(u"Description"), YDString(u"x")));
        EXPECT_FALSE(file->ReadText(YDString(u"Description"), value));
    }
    EXPECT_EQ(ImageTest::ReadFile(m_path), m_original);

    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Cutting 12 bytes removes IEND whole; cutting 3 leaves its length and type but breaks off its
    // CRC, so finding the type alone is not enough.
    const std::vector<Case> cases = {
        {"no PNG signature", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"cut before IEND", Bytes(m_original.begin(), m_original.end() - 12)},
        {"cut inside IEND", Bytes(m_original.begin(), m_original.end() - 3)},
        {"empty", Bytes{}},
    };
    for (const Case& c : cases)
    {
        const std::string path = m_folder / "other.png";
        ImageTest::WriteFile(path, c.bytes);
        std::unique_ptr<PNGFileAccess> file = OpenPng(path);
        file->AddMarker();
        EXPECT_FALSE(file->IsOwnFile()) << c.what;
        file.reset();
        EXPECT_EQ(ImageTest::ReadFile(path), c.bytes) << c.what;
    }
}

TEST_F(PNGFileAccessTest, ADamagedChunkLengthEndsTheWalk)
{
    {
        std::unique_ptr<PNGFileAccess> file = OpenPng(m_path);
        file->AddMarker();
        ASSERT_TRUE(file->WriteText(YDString(u"Description"), YDString(u"x")));
    }
    Bytes bytes = ImageTest::ReadFile(m_path);
    // The IHDR chunk's length now points far past the end of the file.
    bytes[8] = 0xFF, bytes[9] = 0xFF, bytes[10] = 0xFF, bytes[11] = 0xF0;
    ImageTest::WriteFile(m_path, bytes);
    std::unique_ptr<PNGFileAccess> file = OpenPng(m_path);
    // The marker is still in the file but lies behind the damaged chunk. The length 0xFFFFFFF0 is
    // -16 as a signed 32-bit number, and adding 12 gives a step of -4, so a walk in that type
    // would go backwards.
    EXPECT_FALSE(file->IsOwnFile());
    int64_t position = 0;
    EXPECT_FALSE(file->FindTextChunk(YDString(u"Description"), position));
    EXPECT_EQ(position, static_cast<int64_t>(bytes.size()));
}

TEST(PNGCrcTest, MatchesTheStandardChunkCrc)
{
    PNGFileAccess file(YDString(), YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
    // The same value that ends kIEND, there as four bytes with the high one first.
    EXPECT_EQ(file.Crc("IEND", 4), 0xAE426082u);
    // For no input the starting value and the final inversion cancel out.
    EXPECT_EQ(file.Crc("", 0), 0u);
}
