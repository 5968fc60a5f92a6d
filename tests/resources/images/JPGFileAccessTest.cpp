/*
 * Checks how metadata is put into a JPEG as an Exif segment right behind the start marker, found
 * again, replaced, and used to decide on an upload. The fixture makes a real 16 by 8 JPEG for each
 * test and keeps its bytes and decoded pixels, so a test can prove that the image itself did not
 * change. Expected bytes and damaged blocks are assembled by hand with the append helpers. Files
 * are read back only after the writing object is destroyed.
 */
#include "resources/images/JPGFileAccess.h"
#include "resources/images/ScreenshotUpload.h"

#include "ImageTestSupport.h"

#include "base/app/services/HttpRequest.h"
#include "base/binary/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ImageTest::Bytes;
using YDBase::YDString;
using YDFileAccess::ImageMetadata;
using YDFileAccess::JPGFileAccess;

namespace
{
constexpr uint32_t kJpgAccessReadWrite = YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite;
constexpr uint32_t kProductLength = 18; // "Quellmoor: Kethra" and its zero byte

JPGFileAccess* OpenJpeg(const std::string& path)
{
    // The caller owns the object and has to destroy it before reading the file back.
    return new JPGFileAccess(YDString(path.c_str()), kJpgAccessReadWrite, YDFileAccess::kOpenExisting, -1);
}

void AppendLE16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void AppendLE32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendText(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// The program's block for a text of `a` bytes, written out by hand from the layout of the format.
Bytes ExpectedHeader(uint32_t a)
{
    // Offsets in the block count from the "II" mark: first directory at 8, product text at 38,
    // Exif directory at 38 + n = 56, maker note at 56 + n = 74. With the 12 bytes in front of the
    // mark and the 8 of "UNICODE\0", the header is 76 + n = 94 bytes long.
    const uint32_t n = kProductLength;
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE1};
    // JPEG lengths are big-endian, unlike the block inside, and count their own two bytes: 2, then
    // 6 for "Exif\0\0", 64 + n up to the text, and a. With a = 60 that is 150, stored as 00 96.
    b.push_back(static_cast<uint8_t>((72 + n + a) >> 8));
    b.push_back(static_cast<uint8_t>(72 + n + a));
    AppendText(b, std::string("Exif\0\0", 6));
    AppendText(b, "II");
    AppendLE16(b, 42);
    AppendLE32(b, 8);
    AppendLE16(b, 2);                                                  // first directory
    // Tag 0x0131 is Software and type 2 is text. 18 bytes do not fit the entry's 4-byte value, so
    // it holds the offset: 8 + 2 + 2 * 12 + 4 = 38.
    AppendLE16(b, 0x0131), AppendLE16(b, 2), AppendLE32(b, n), AppendLE32(b, 38);
    AppendLE16(b, 0x8769), AppendLE16(b, 4), AppendLE32(b, 1), AppendLE32(b, 38 + n);
    AppendLE32(b, 0);
    AppendText(b, std::string("Quellmoor: Kethra\0", n));
    AppendLE16(b, 1);                                                  // Exif directory
    // Tag 0x927C is the maker note. Its count covers the 8 bytes of "UNICODE\0" and the a bytes of
    // text, which the caller appends.
    AppendLE16(b, 0x927C), AppendLE16(b, 7), AppendLE32(b, a + 8), AppendLE32(b, 56 + n);
    AppendLE32(b, 0);
    AppendText(b, std::string("UNICODE\0", 8));
    return b;
}

Bytes Utf16LE(const std::u16string& text)
{
    Bytes b;
    for (char16_t c : text)
        AppendLE16(b, c);
    return b;
}

// The Exif APP1 segments of the file, by walking its segments up to the start of the scan.
int CountExifSegments(const Bytes& file)
{
    int count = 0;
    size_t p = 2;
    while (p + 4 <= file.size() && file[p] == 0xFF && file[p + 1] != 0xDA)
    {
        // The length counts its own two bytes but not those of the marker, hence the step of 2 +
        // length below.
        const size_t length = (static_cast<size_t>(file[p + 2]) << 8) | file[p + 3];
        if (file[p + 1] == 0xE1 && p + 8 <= file.size() && std::memcmp(&file[p + 4], "Exif", 4) == 0)
            ++count;
        p += 2 + length;
    }
    return count;
}

class JPGFileAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_original = ImageTest::EncodeJpeg(16, 8);
        ASSERT_GT(m_original.size(), 100u);
        m_pixels = ImageTest::DecodeJpeg(m_original);
        // A failed assertion here keeps the test body from running, so tests can rely on both
        // vectors: 16 * 8 pixels of 3 bytes are 384.
        ASSERT_EQ(m_pixels.size(), 16u * 8 * 3);
        m_path = m_folder / "shot.jpg";
        ImageTest::WriteFile(m_path, m_original);
    }

    ImageTest::ScratchFolder m_folder;
    std::string m_path;
    Bytes m_original;
    Bytes m_pixels;
};
}

TEST_F(JPGFileAccessTest, MetadataIsWrittenInFrontOfTheImageAndReadBack)
{
    const ImageMetadata map = {{YDString(u"Type"), YDString(u"Screenshot")},
                               {YDString(u"Area"), YDString()},
                               {YDString(u"Hero"), YDString(u"\u00C6lfric \u4E2D")}};
    // Hero comes before Type although the map lists it last. The text has 30 UTF-16 units, so a is
    // 60.
    const std::u16string text = u"Hero^\u00C6lfric \u4E2D~Type^Screenshot~"; // empty values are left out
    const uint32_t a = static_cast<uint32_t>(2 * text.size());
    {
        std::unique_ptr<JPGFileAccess> file(OpenJpeg(m_path));
        ASSERT_TRUE(file->IsOpen());
        EXPECT_FALSE(file->IsOwnFile());
        EXPECT_TRUE(file->GetMetadata().empty());
        ASSERT_TRUE(file->WriteMetadata(&map));
    }
    const Bytes written = ImageTest::ReadFile(m_path);
    Bytes expected = ExpectedHeader(a);
    const Bytes textBytes = Utf16LE(text);
    expected.insert(expected.end(), textBytes.begin(), textBytes.end());
    // The header already brings the start marker, so the image's own two bytes are left out; this
    // is also the - 2 in the size below.
    expected.insert(expected.end(), m_original.begin() + 2, m_original.end());
    EXPECT_EQ(written.size(), m_original.size() - 2 + 76 + kProductLength + a);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(ImageTest::DecodeJpeg(written), m_pixels);

    JPGFileAccess reread(YDString(m_path.c_str()), YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
    EXPECT_TRUE(reread.IsOwnFile());
    const ImageMetadata back = {{YDString(u"Hero"), YDString(u"\u00C6lfric \u4E2D")},
                                {YDString(u"Type"), YDString(u"Screenshot")}};
    EXPECT_EQ(reread.GetMetadata(), back);
}

TEST_F(JPGFileAccessTest, RewritingKeepsOneBlockAndCutsTheFile)
{
    const ImageMetadata longMap = {{YDString(u"Type"), YDString(u"Screenshot")},
                                   {YDString(u"Description"), YDString(u"At the gates of the old keep")}};
    const ImageMetadata shortMap = {{YDString(u"Type"), YDString(u"A")}};
    {
        std::unique_ptr<JPGFileAccess> file(OpenJpeg(m_path));
        ASSERT_TRUE(file->WriteMetadata(&longMap));
        // The same object knows the file is now its own.
        ASSERT_TRUE(file->WriteMetadata(&longMap));
    }
    const Bytes once = ImageTest::ReadFile(m_path);
    {
        // A new object has to recognise the block from the file alone; a wrong answer would show
        // as a second Exif segment or as different bytes.
        std::unique_ptr<JPGFileAccess> file(OpenJpeg(m_path));
        ASSERT_TRUE(file->IsOwnFile());
        ASSERT_TRUE(file->WriteMetadata(&longMap));
    }
    EXPECT_EQ(ImageTest::ReadFile(m_path), once);
    EXPECT_EQ(CountExifSegments(once), 1);
    {
        std::unique_ptr<JPGFileAccess> file(OpenJpeg(m_path));
        ASSERT_TRUE(file->WriteMetadata(&shortMap));
    }
    const Bytes shorter = ImageTest::ReadFile(m_path);
    // Type^A~ has 7 units, so 14 bytes; a file not cut after the shorter write would keep old
    // bytes at its end and be longer.
    EXPECT_EQ(shorter.size(), m_original.size() - 2 + 76 + kProductLength + 2 * std::u16string(u"Type^A~").size());
    EXPECT_EQ(CountExifSegments(shorter), 1);
    EXPECT_EQ(ImageTest::DecodeJpeg(shorter), m_pixels);
    JPGFileAccess reread(YDString(m_path.c_str()), YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
    EXPECT_EQ(reread.GetMetadata(), shortMap);
}

TEST_F(JPGFileAccessTest, FilesThatCannotTakeTheBlockAreLeftAlone)
{
    const ImageMetadata map = {{YDString(u"Type"), YDString(u"Screenshot")}};
    // Not a JPEG at all.
    const std::string other = m_folder / "notes.jpg";
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    ImageTest::WriteFile(other, text);
    {
        std::unique_ptr<JPGFileAccess> file(OpenJpeg(other));
        EXPECT_FALSE(file->WriteMetadata(&map));
    }
    EXPECT_EQ(ImageTest::ReadFile(other), text);

    // A text too long for the 16-bit segment length would corrupt the file.
    ImageMetadata huge = {{YDString(u"Description"), YDString()}};
    // 40000 units take 80000 bytes, more than the 65535 a segment length can hold. The write has
    // to be refused before the first byte changes, as the comparison with m_original shows.
    huge.begin()->second.append(40000, u'x');
    std::unique_ptr<JPGFileAccess> file(OpenJpeg(m_path));
    EXPECT_FALSE(file->WriteMetadata(&huge));
    EXPECT_FALSE(file->WriteMetadata(nullptr));
    file.reset();
    EXPECT_EQ(ImageTest::ReadFile(m_path), m_original);

    // Nothing is open.
    JPGFileAccess missing(YDString((m_folder / "none.jpg").c_str()), YDFileAccess::kGenericRead,
                          YDFileAccess::kOpenExisting, 0);
    EXPECT_FALSE(missing.WriteMetadata(&map));
}

TEST(JPGMetadataTextTest, BothSeparatorFormsAreRead)
{
    struct Case
    {
        const char16_t* text;
        ImageMetadata expected;
    };
    const Case cases[] = {
        {u"Type^Screenshot~", {{YDString(u"Type"), YDString(u"Screenshot")}}},
        {u"A\u00AB1\u00A7B\u00AB2", {{YDString(u"A"), YDString(u"1")}, {YDString(u"B"), YDString(u"2")}}},
        // A later pair with the same key wins; a part with two carets is no pair.
        {u"a^1~b^2~a^3~", {{YDString(u"a"), YDString(u"3")}, {YDString(u"b"), YDString(u"2")}}},
        {u"k^v^w~z^1~", {{YDString(u"z"), YDString(u"1")}}},
        {u"no pairs here", {}},
        {u"", {}},
    };
    for (const Case& c : cases)
    {
        // The entry left from before must be gone even when the text has no pairs, so the parser
        // has to clear the map, not just add to it.
        ImageMetadata map = {{YDString(u"stale"), YDString(u"x")}};
        YDFileAccess::ParseImageMetadataText(YDString(c.text), map);
        // The text length tells the cases apart in a failure message: 16, 7, 12, 10, 13 and 0.
        EXPECT_EQ(map, c.expected) << std::u16string(c.text).size();
    }
}

namespace
{
// A JPEG made of the start marker, an APP1 segment around the given TIFF block, and the rest of a
// real image.
Bytes WithExifBlock(const Bytes& jpeg, const Bytes& tiff, int lengthAdjust = 0)
{
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE1};
    // 8 is the length field plus "Exif\0\0". lengthAdjust makes the stored length disagree with
    // the bytes that follow, while the block itself is written in full.
    const int length = static_cast<int>(8 + tiff.size()) + lengthAdjust;
    b.push_back(static_cast<uint8_t>(length >> 8));
    b.push_back(static_cast<uint8_t>(length));
    AppendText(b, std::string("Exif\0\0", 6));
    b.insert(b.end(), tiff.begin(), tiff.end());
    b.insert(b.end(), jpeg.begin() + 2, jpeg.end());
    return b;
}

// One 12-byte directory entry. value holds the data itself when it fits in 4 bytes, otherwise its
// offset from the byte order mark.
struct Entry
{
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// A TIFF block whose first directory at 8 holds `entries`, followed by `data` at offset
// 14 + 12 * entries.size().
Bytes Tiff(const std::vector<Entry>& entries, const Bytes& data, const char* order = "II")
{
    Bytes b;
    // Only the mark changes with order; the numbers stay little-endian.
    AppendText(b, order);
    AppendLE16(b, 42);
    AppendLE32(b, 8);
    AppendLE16(b, static_cast<uint16_t>(entries.size()));
    for (const Entry& e : entries)
        AppendLE16(b, e.tag), AppendLE16(b, e.type), AppendLE32(b, e.count), AppendLE32(b, e.value);
    AppendLE32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
}

TEST_F(JPGFileAccessTest, DamagedOrForeignBlocksGiveNoMetadata)
{
    // Data area: the product text at d, a maker note "UNICODE\0" + "T^v~" at d + 18.
    Bytes data;
    AppendText(data, std::string("Quellmoor: Kethra\0", kProductLength));
    AppendText(data, std::string("UNICODE\0", 8));
    const Bytes note = Utf16LE(u"T^v~");
    data.insert(data.end(), note.begin(), note.end());
    // Start of the data for a number of entries: 26 for one, 38 for two, 50 for three.
    auto at = [](size_t entries) { return static_cast<uint32_t>(14 + 12 * entries); };
    const uint32_t noteCount = 8 + 8;

    const Entry software{305, 2, kProductLength, at(2)};
    // The maker note stands in the first directory here, not in an Exif directory, and the well
    // formed case expects it to be found there too.
    const Entry makerNote{37500, 7, noteCount, at(2) + 18};
    // A valid first entry, but the directory claims 255 entries: the whole directory is refused.
    Bytes countPastBlock = Tiff({{305, 2, kProductLength, at(1)}}, data);
    // Low byte of the entry count, behind the 8-byte header. 255 entries need 3060 bytes, while
    // the whole block has 60.
    countPastBlock[8] = 0xFF;

    struct Case
    {
        const char* what;
        Bytes tiff;
        int lengthAdjust;
        bool own;
        bool hasMap;
    };
    // Two cases would fool a bounds check done in 32 bits: 0xFFFFFFF0 + 18 wraps to 2 and
    // 0xFFFFFFFF + 56 wraps to 55, both inside the block. The foreign Software entry points one
    // byte into the product text, so it reads "uellmoor:" and must not match.
    const std::vector<Case> cases = {
        {"well formed", Tiff({software, makerNote}, data), 0, true, true},
        {"another program's Software tag", Tiff({{305, 2, 9, at(2) + 1}, makerNote}, data), 0, false, false},
        {"big-endian block", Tiff({software, makerNote}, data, "MM"), 0, false, false},
        {"segment length below 8", Tiff({}, {}), -10, false, false},
        {"segment length past the end of the file", Tiff({software, makerNote}, data), 4000, false, false},
        {"entry count past the block", countPastBlock, 0, false, false},
        {"Software offset past the block", Tiff({{305, 2, kProductLength, 0xFFFFFFF0u}}, data), 0, false, false},
        {"maker note past the block", Tiff({software, {37500, 7, 0xFFFFFFFFu, at(2) + 18}}, data), 0, true, false},
        // An Exif directory pointer back to the first directory is not followed again.
        {"directory loop",
         Tiff({{34665, 4, 1, 8}, {305, 2, kProductLength, at(3)}, {37500, 7, noteCount, at(3) + 18}}, data), 0, true,
         true},
    };
    for (const Case& c : cases)
    {
        // The file of the "past the end" case stops right after its start marker and block.
        const Bytes image = c.lengthAdjust > 0 ? Bytes{0xFF, 0xD8} : m_original;
        const std::string path = m_folder / "crafted.jpg";
        // An image of FF D8 alone adds nothing behind the block, so the enlarged length reaches
        // past the end: 80 + 4000 bytes declared, 80 present.
        ImageTest::WriteFile(path, WithExifBlock(image, c.tiff, c.lengthAdjust));
        JPGFileAccess file(YDString(path.c_str()), YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
        EXPECT_EQ(file.IsOwnFile(), c.own) << c.what;
        EXPECT_EQ(file.GetMetadata().size(), c.hasMap ? 1u : 0u) << c.what;
    }

    // A directory that points at itself: walked once.
    Bytes self;
    AppendText(self, "II");
    AppendLE16(self, 42), AppendLE32(self, 8);
    AppendLE16(self, 2);
    // 38 is the first byte behind this directory: 8 + 2 + 2 * 12 + 4. The directory at 38 has a
    // single entry, so the text starts at 38 + 2 + 12 = 52.
    AppendLE16(self, 34665), AppendLE16(self, 4), AppendLE32(self, 1), AppendLE32(self, 38);
    AppendLE16(self, 305), AppendLE16(self, 2), AppendLE32(self, kProductLength), AppendLE32(self, 52);
    AppendLE32(self, 0);
    AppendLE16(self, 1); // at 38: the Exif directory, pointing at itself
    AppendLE16(self, 34665), AppendLE16(self, 4), AppendLE32(self, 1), AppendLE32(self, 38);
    AppendText(self, std::string("Quellmoor: Kethra\0", kProductLength)); // at 52
    const std::string path = m_folder / "loop.jpg";
    ImageTest::WriteFile(path, WithExifBlock(m_original, self));
    JPGFileAccess file(YDString(path.c_str()), YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
    EXPECT_TRUE(file.IsOwnFile());
}

namespace
{
class FakeUploadServices : public YDFileAccess::IScreenshotUploadServices
{
public:
    bool IsSharingEnabled() override { return sharing; }
    YDString GetTalkTableText(uint32_t id) override
    {
        // The accepted type names come from these two texts; other ids give "?", which no case
        // uses as a type.
        return YDString(id == 400316 ? u"User" : id == 400315 ? u"Achievement" : u"?");
    }
    int32_t QueueRequest(HttpRequest request) override
    {
        requests.push_back(std::move(request));
        return 1;
    }

    bool sharing = true;
    std::vector<HttpRequest> requests;
};
}

TEST_F(JPGFileAccessTest, OnlyTaggedScreenshotsAreUploadedWhenSharingIsOn)
{
    FakeUploadServices services;
    JPGFileAccess file(YDString(m_path.c_str()), YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
    // No services installed yet: nothing happens.
    const ImageMetadata user = {{YDString(u"Type"), YDString(u"User")}};
    file.UploadScreenshot(&user);

    // services is a local object, so the pointer has to be cleared before it goes out of scope, as
    // the last line of the test does.
    YDFileAccess::SetScreenshotUploadServices(&services);
    struct Case
    {
        bool sharing;
        ImageMetadata map;
        int kind; // 0: no request
    };
    // The type is compared with case, so "user" is refused, and it has to stand under the key
    // "Type".
    const Case cases[] = {
        {true, user, 5},
        {true, {{YDString(u"Type"), YDString(u"Achievement")}}, 6},
        {true, {{YDString(u"Type"), YDString(u"user")}}, 0},
        {true, {{YDString(u"Kind"), YDString(u"User")}}, 0},
        {false, user, 0},
    };
    for (const Case& c : cases)
    {
        services.sharing = c.sharing;
        services.requests.clear();
        file.UploadScreenshot(&c.map);
        ASSERT_EQ(services.requests.size(), c.kind ? 1u : 0u);
        if (c.kind)
        {
            const HttpRequest& r = services.requests[0];
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_TRUE(r.fileName == YDString(m_path.c_str()));
            EXPECT_TRUE(r.folder.IsEmpty());
            EXPECT_TRUE(r.description == u"Screenshot");
            EXPECT_EQ(r.resourceType, 3305);
            EXPECT_TRUE(r.body.empty());
            EXPECT_TRUE(r.overwrite && r.attributeFlag);
            EXPECT_FALSE(r.quiet);
        }
    }
    file.UploadScreenshot(nullptr);
    YDFileAccess::SetScreenshotUploadServices(nullptr);
}
