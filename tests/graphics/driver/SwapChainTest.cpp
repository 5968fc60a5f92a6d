// Swap chains and screenshots of the Direct3D driver against the headless device: the thumbnail's
// band and its DXT1 file, every image type read back by a reader of its own, clipped regions and
// refused saves, an additional chain across a device reset, and a background save whose device is
// reset before the file thread writes.

#include "base/threads/TaskQueue.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/D3DSwapChain.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/ImageSave.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/SwapChain.h"
#include "resources/images/JPGFileAccess.h"
#include "tests/base/files/TestFolder.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/driver/ManualTaskQueue.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace SwapChainTestLocal
{
using D3D9StandIn::Control;
using D3D9StandIn::ObjectKind;
using Bytes = std::vector<uint8_t>;

// Saves wait in the file queue until the test runs them.
class ManualFileQueue : public DriverTest::ManualTaskQueue
{
public:
    ManualFileQueue() : ManualTaskQueue(Multithreading::TaskKindFileIO, true) {}
};

// The pattern of the back buffers: every texel a different, smooth colour.
D3DCOLOR Pattern(uint32_t x, uint32_t y)
{
    // Red grows by 2 per column, green by 3 per row and blue by 1 along both, so a shifted or
    // flipped image is noticed. Texel (80, 40) is 0xFFA07878. In the 96 x 64 images no channel
    // wraps (the highest value is 190), which keeps the picture smooth enough for JPEG.
    return 0xFF000000u | ((x * 2) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | ((x + y) & 0xFF);
}

// Reads a little-endian number of up to four bytes. With a size of 3 the file order blue, green,
// red becomes 0x00RRGGBB, which is how the readers below fetch a texel. The checked at() throws on
// a file that is too short instead of reading past its end.
uint32_t Word(const Bytes& bytes, size_t at, size_t size = 4)
{
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= uint32_t(bytes.at(at + i)) << (8 * i);
    return value;
}

// An image read back as 0x00RRGGBB words.
struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(uint32_t x, uint32_t y) const { return rgb.at(size_t(y) * width + x); }
};

// Accepts only type 2, uncompressed true colour. Pixels are read straight after the 18-byte
// header, with 3 or 4 bytes each, and alpha is ignored. A refused file gives a picture of size 0 x
// 0.
Picture ReadTga(const Bytes& file)
{
    Picture picture;
    if (file.size() < 18 || file[2] != 2)
        return picture;
    picture.width = Word(file, 12, 2);
    picture.height = Word(file, 14, 2);
    const uint32_t bytes = file[16] / 8;
    const bool topDown = (file[17] & 0x20) != 0;
    picture.rgb.resize(size_t(picture.width) * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            // Without the top-down bit the file starts with the bottom row: at a height of 64, row
            // 0 of the picture is row 63 of the file.
            const size_t at = 18 + (size_t(topDown ? y : picture.height - 1 - y) * picture.width + x) * bytes;
            picture.rgb[size_t(y) * picture.width + x] = Word(file, at, 3);
        }
    return picture;
}

Picture ReadBmp(const Bytes& file)
{
    Picture picture;
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || Word(file, 28, 2) != 24)
        return picture;
    picture.width = Word(file, 18);
    picture.height = Word(file, 22);
    // BMP rows are padded to a multiple of four bytes: 10 texels take 30 bytes and are stored in
    // 32, while 96 texels take 288 and need no padding. The bottom row comes first.
    const size_t row = (size_t(picture.width) * 3 + 3) & ~size_t(3);
    picture.rgb.resize(size_t(picture.width) * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            picture.rgb[size_t(y) * picture.width + x] =
                Word(file, Word(file, 10) + size_t(picture.height - 1 - y) * row + size_t(x) * 3, 3);
    return picture;
}

// A block's colour from its end points, as the published DXT1 layout defines the palette.
uint32_t Dxt1Texel(const Bytes& file, size_t block, uint32_t index)
{
    const auto expand = [](uint32_t c) {
        const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
        return std::array<uint32_t, 3>{r * 255 / 31, g * 255 / 63, b * 255 / 31};
    };
    const uint32_t c0 = Word(file, block, 2), c1 = Word(file, block + 2, 2);
    // The 32 bits after the two end points hold a 2-bit code per texel, lowest bits first: texel
    // 5, the second of the second row, uses bits 10 and 11.
    const uint32_t code = (Word(file, block + 4) >> (2 * index)) & 3;
    const auto a = expand(c0), b = expand(c1);
    std::array<uint32_t, 3> out{};
    // Codes 0 and 1 are the end points; 2 and 3 lie a third of the way in from the first and the
    // second. With end points 255 and 0 the codes 2 and 3 give 170 and 85.
    for (int i = 0; i < 3; ++i)
        out[i] = code == 0 ? a[i] : code == 1 ? b[i] : code == 2 ? (2 * a[i] + b[i]) / 3 : (a[i] + 2 * b[i]) / 3;
    return out[0] << 16 | out[1] << 8 | out[2];
}

// dxt1 is written only once the header has been accepted. Callers preset it to the value they do
// not expect, so a refused file fails their check.
Picture ReadDds(const Bytes& file, bool& dxt1)
{
    Picture picture;
    if (file.size() < 128 || Word(file, 0) != 0x20534444)
        return picture;
    picture.height = Word(file, 12);
    picture.width = Word(file, 16);
    dxt1 = (Word(file, 80) & 0x4) && Word(file, 84) == 0x31545844;
    // DXT1 stores 4 x 4 texels in 8 bytes. In a file 512 wide there are 128 blocks per row, so
    // texel (5, 6) lies in block 1 * 128 + 1 = 129, at byte 128 + 129 * 8 = 1160, with index 2 * 4
    // + 1 = 9. Uncompressed texels take 4 bytes, of which three are used.
    picture.rgb.resize(size_t(picture.width) * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            picture.rgb[size_t(y) * picture.width + x] =
                dxt1 ? Dxt1Texel(file, 128 + (size_t(y / 4) * ((picture.width + 3) / 4) + x / 4) * 8, (y % 4) * 4 + x % 4)
                     : Word(file, 128 + (size_t(y) * picture.width + x) * 4, 3);
    return picture;
}

// libpng's own read, with its checksums.
Picture ReadPng(const std::string& path)
{
    Picture picture;
    // The simplified libpng interface wants a zeroed structure with its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // The format must be chosen before PNG_IMAGE_SIZE, which computes the buffer size from it.
    // Width and height are copied only after the whole read has succeeded.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return picture;
    picture.width = image.width;
    picture.height = image.height;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        picture.rgb.push_back(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
    return picture;
}

// The chunk types of a PNG file in order.
std::vector<std::string> PngChunks(const Bytes& file)
{
    std::vector<std::string> chunks;
    // Chunks follow the 8-byte signature. Each has a big-endian length, a 4-byte type, the data
    // and a 4-byte checksum, so the next one starts 12 + length bytes further on: a first chunk
    // with 13 bytes of data leads from 8 to 33.
    for (size_t at = 8; at + 12 <= file.size();)
    {
        const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 |
                                file[at + 3];
        chunks.emplace_back(file.begin() + long(at + 4), file.begin() + long(at + 8));
        at += 12 + size_t(length);
    }
    return chunks;
}

Picture ReadJpeg(const Bytes& file)
{
    Picture picture;
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // The error handler has to be in place before the decompressor is created, because creation
    // can already report errors.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
    {
        // Reading the header picks a default output colour space, so RGB is set after it and
        // before decompression starts. The output size is valid only after the start.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        picture.width = info.output_width;
        picture.height = info.output_height;
        std::vector<uint8_t> row(size_t(picture.width) * 3);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW line = row.data();
            jpeg_read_scanlines(&info, &line, 1);
            for (uint32_t x = 0; x < picture.width; ++x)
                picture.rgb.push_back(uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2]);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return picture;
}

// The largest channel difference between two 0x00RRGGBB colours.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// The largest distance between a picture and the pattern shifted by (left, top).
int PatternDistance(const Picture& picture, uint32_t left, uint32_t top)
{
    int most = 0;
    // Alpha is masked off because the pictures carry none. For a region saved from (80, 40), the
    // picture's texel (0, 0) is compared with Pattern(80, 40).
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            most = std::max(most, ChannelDistance(picture.At(x, y), Pattern(left + x, top + y) & 0xFFFFFF));
    return most;
}

class SwapChainTest : public DriverTest::D3DDriverFixture
{
protected:
    void TearDown() override
    {
        // Destroying the chain needs the driver, so it comes before the base class's TearDown.
        // chain is null in a test that makes its own chains. Parked metadata is not held by the
        // fixture and could otherwise reach the next test.
        if (chain)
            driver->DestroySwapChain(chain);
        Graphics::DropParkedImageMetadata();
        D3DDriverFixture::TearDown();
    }

    void Open(UINT width, UINT height, D3DCOLOR (*pattern)(uint32_t, uint32_t) = &Pattern)
    {
        MakeDriver(true, width, height);
        chain = driver->CreateDefaultSwapChain(false);
        ASSERT_NE(chain, nullptr);
        Fill(pattern);
    }

    void Fill(D3DCOLOR (*pattern)(uint32_t, uint32_t))
    {
        IDirect3DSwapChain9* deviceChain = nullptr;
        ASSERT_EQ(Device()->GetSwapChain(0, &deviceChain), D3D_OK);
        Control::FillBackBuffer(deviceChain, 0, pattern);
        deviceChain->Release();
    }

    // The driver's save: type, thumbnail, region, metadata ticket, in background.
    void Save(const std::string& name, uint32_t type, uint32_t thumbnail, Graphics::ImageRegion region = {},
              uint32_t ticket = 0, bool background = false)
    {
        // The order of the words is fixed by the driver's interface. A negative position travels
        // as its unsigned bits, so -10 becomes 0xFFFFFFF6 and has to be read as signed again. The
        // default region saves the whole back buffer.
        const uint32_t words[8] = {type,
                                   thumbnail,
                                   static_cast<uint32_t>(region.x),
                                   static_cast<uint32_t>(region.y),
                                   static_cast<uint32_t>(region.width),
                                   static_cast<uint32_t>(region.height),
                                   ticket,
                                   background ? 1u : 0u};
        driver->SaveSwapChainImage(chain, folder.Engine(name), words);
    }

    std::string PathOf(const std::string& name) const { return folder.Path() + "/" + name; }
    Bytes Read(const std::string& name) const
    {
        // A file that does not exist reads as an empty list, which the readers refuse by its size.
        // Binary mode keeps line-end bytes unchanged.
        std::ifstream in(PathOf(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static uint32_t Ticket(const char16_t* key, const char16_t* value)
    {
        // A save takes only 32-bit words, so the metadata is parked and its ticket number is
        // passed instead. Ownership moves to the parking place until the ticket is taken.
        auto metadata = std::make_unique<YDFileAccess::ImageMetadata>();
        (*metadata)[YDBase::YDString(key)] = YDBase::YDString(value);
        return Graphics::ParkImageMetadata(std::move(metadata));
    }

    ManualFileQueue files;
    TestFolder folder;
    Graphics::SwapChain* chain = nullptr;
};

TEST_F(SwapChainTest, AThumbnailTakesTheCentredBandAndItsDdsIsAPowerOfTwoDxt1FileOfTheFlatColour)
{
    Open(1920, 1080, [](uint32_t, uint32_t) -> D3DCOLOR { return 0xFF336699; });
    Control::ClearJournal();
    Save("thumb.tga", Graphics::ImageTypeTga, 1, {}, 0, true);
    const auto stretches = Control::Journal("StretchRect");
    ASSERT_EQ(stretches.size(), 1u);
    // The band from 40 to 1880 is 1840 wide, with 40 columns cut off on each side. 1840 : 1080 is
    // about 1.70, the shape of the 436 x 256 thumbnail, so scaling does not distort the picture.
    EXPECT_NE(stretches[0].arguments.find(", 0, 40 0 1880 1080, null"), std::string::npos) << stretches[0].arguments;
    const auto creations = Control::Journal("CreateTexture");
    ASSERT_FALSE(creations.empty());
    EXPECT_EQ(creations[0].arguments, "436, 256, 1, 1, 22, 0");
    // Nothing is written before the file thread runs, and the frame keeps no capture of its own.
    EXPECT_EQ(files.QueuedCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(PathOf("thumb.tga")));
    // Direct3D 9 cannot reset a device while default-pool textures are alive, so a waiting save
    // must not hold one.
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::Texture, D3DPOOL_DEFAULT).empty());
    ASSERT_TRUE(files.RunNext());
    const Picture thumbnail = ReadTga(Read("thumb.tga"));
    EXPECT_EQ(thumbnail.width, 436u);
    EXPECT_EQ(thumbnail.height, 256u);

    Save("thumb.dds", Graphics::ImageTypeDds, 1, {}, 0, true);
    ASSERT_TRUE(files.RunNext());
    bool dxt1 = false;
    const Picture dds = ReadDds(Read("thumb.dds"), dxt1);
    EXPECT_TRUE(dxt1);
    // 436 is raised to the next power of two, 512; 256 already is one.
    EXPECT_EQ(dds.width, 512u);
    EXPECT_EQ(dds.height, 256u);
    int most = 0;
    for (uint32_t colour : dds.rgb)
        most = std::max(most, ChannelDistance(colour, 0x336699));
    // DXT1 keeps 5 or 6 bits per channel, so the colour does not come back exactly: blue 153
    // stored as 19 of 31 reads as 19 * 255 / 31 = 156. Steps of 5 bits are about 8 apart.
    EXPECT_LE(most, 8);
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::Texture).empty());
}

TEST_F(SwapChainTest, EveryImageTypeReadsBackAsWrittenWithItsOwnReader)
{
    Open(96, 64);
    struct Case
    {
        const char* name;
        uint32_t type;
        bool background;
        int tolerance;
    };
    // Lossless types must match exactly; JPEG may differ by 12 per channel. The types 0 and 7 both
    // come out as BMP. There is no background DDS here because that path writes DXT1 at a
    // power-of-two size, which the thumbnail and reset tests cover.
    const Case cases[] = {
        {"at_once.tga", Graphics::ImageTypeTga, false, 0}, {"later.tga", Graphics::ImageTypeTga, true, 0},
        {"at_once.bmp", 0, false, 0},                       {"later.bmp", 7, true, 0},
        {"at_once.dds", Graphics::ImageTypeDds, false, 0},  {"at_once.png", Graphics::ImageTypePng, false, 0},
        {"later.png", Graphics::ImageTypePng, true, 0},     {"at_once.jpg", Graphics::ImageTypeJpeg, false, 12},
        {"later.jpg", Graphics::ImageTypeJpeg, true, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Save(c.name, c.type, 0, {}, Ticket(u"Hero", u"Alda"), c.background);
        // A save made at once leaves the queue empty, so this loop serves both kinds of case.
        while (files.RunNext())
        {
        }
        const Bytes file = Read(c.name);
        Picture picture;
        if (c.type == Graphics::ImageTypeTga)
            picture = ReadTga(file);
        else if (c.type == Graphics::ImageTypeDds)
        {
            bool dxt1 = true;
            picture = ReadDds(file, dxt1);
            EXPECT_FALSE(dxt1);
        }
        else if (c.type == Graphics::ImageTypePng)
        {
            picture = ReadPng(PathOf(c.name));
            const std::vector<std::string> chunks = PngChunks(file);
            ASSERT_GE(chunks.size(), 2u);
            EXPECT_EQ(chunks[chunks.size() - 2], "krQM");
            EXPECT_EQ(chunks.back(), "IEND");
        }
        else if (c.type == Graphics::ImageTypeJpeg)
        {
            picture = ReadJpeg(file);
            // The pixels were checked through libjpeg; this second reader shows that the file is
            // recognised as the program's own and that the metadata key survived.
            YDFileAccess::JPGFileAccess jpeg(folder.Engine(c.name), YDFileAccess::kGenericRead,
                                             YDFileAccess::kOpenExisting, YDFileAccess::kHintSequential);
            EXPECT_TRUE(jpeg.IsOwnFile());
            EXPECT_EQ(jpeg.GetMetadata().count(YDBase::YDString(u"Hero")), 1u);
        }
        else
            picture = ReadBmp(file);
        EXPECT_EQ(picture.width, 96u);
        EXPECT_EQ(picture.height, 64u);
        EXPECT_LE(PatternDistance(picture, 0, 0), c.tolerance);
    }
}

TEST_F(SwapChainTest, ARegionReachingPastTheBackBufferIsClippedAndARenderTargetSavesItsSurface)
{
    Open(96, 64);
    // Only 96 - 80 = 16 columns and 64 - 40 = 24 rows lie inside the back buffer.
    Save("clipped.tga", Graphics::ImageTypeTga, 0, {80, 40, 50, 50});
    Picture picture = ReadTga(Read("clipped.tga"));
    EXPECT_EQ(picture.width, 16u);
    EXPECT_EQ(picture.height, 24u);
    EXPECT_EQ(PatternDistance(picture, 80, 40), 0);

    // Clipping on the left moves the origin as well: columns -10 to -1 fall away, 10 remain, and
    // the picture starts at pattern column 0. Of the 10 rows, 60 to 63 remain.
    Save("clipped_later.tga", Graphics::ImageTypeTga, 0, {-10, 60, 20, 10}, 0, true);
    ASSERT_TRUE(files.RunNext());
    picture = ReadTga(Read("clipped_later.tga"));
    EXPECT_EQ(picture.width, 10u);
    EXPECT_EQ(picture.height, 4u);
    EXPECT_EQ(PatternDistance(picture, 0, 60), 0);

    Graphics::RenderTarget* target = driver->CreateBackBufferTarget(0, 0);
    ASSERT_NE(target, nullptr);
    // Render targets take six words: type, region and ticket, without the thumbnail and background
    // words. The file is written before the call returns, so the target can be destroyed right
    // after it.
    const uint32_t words[6] = {Graphics::ImageTypePng, 8, 4, 16, 8, Ticket(u"Type", u"Portrait")};
    driver->SaveRenderTargetImage(target, folder.Engine("target.png"), words);
    driver->DestroyRenderTarget(target);
    picture = ReadPng(PathOf("target.png"));
    EXPECT_EQ(picture.width, 16u);
    EXPECT_EQ(picture.height, 8u);
    EXPECT_EQ(PatternDistance(picture, 8, 4), 0);
    EXPECT_EQ(PngChunks(Read("target.png")).back(), "IEND");
}

TEST_F(SwapChainTest, ASaveThatCannotBeMadeWritesNothingKeepsTheEarlierFileAndReleasesWhatItMade)
{
    Open(96, 64);
    Save("kept.tga", Graphics::ImageTypeTga, 0);
    const Bytes earlier = Read("kept.tga");
    ASSERT_FALSE(earlier.empty());
    const size_t linesBefore = log.GraphicsLines().size();

    // A region wholly outside, at once and in the background; a capture the device refuses.
    Save("kept.tga", Graphics::ImageTypeTga, 0, {200, 0, 10, 10});
    // This region ends at row -20, above the image, so clipping leaves nothing.
    Save("kept.tga", Graphics::ImageTypeTga, 0, {0, -30, 10, 10}, Ticket(u"A", u"B"), true);
    Control::FailNext(D3D9StandIn::FaultPoint::CreateTexture, 1);
    const uint32_t ticket = Ticket(u"A", u"B");
    Save("kept.tga", Graphics::ImageTypeTga, 1, {}, ticket, true);
    // The failed save has used up its ticket, so the metadata does not stay parked. Neither
    // refused background save has reached the file queue.
    EXPECT_EQ(Graphics::TakeImageMetadata(ticket), nullptr);
    EXPECT_EQ(files.QueuedCount(), 0u);
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::Texture).empty());
    // A file name in a folder that does not exist.
    Save("missing/shot.png", Graphics::ImageTypePng, 0);
    // The capture succeeds here, so the save is queued; the missing folder is noticed only when
    // the task writes.
    Save("missing/later.jpg", Graphics::ImageTypeJpeg, 0, {}, 0, true);
    ASSERT_TRUE(files.RunNext());
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing")));
    EXPECT_EQ(Read("kept.tga"), earlier);
    // Five saves failed: two regions outside, one refused capture and two missing folders, with at
    // least one line each.
    EXPECT_GE(log.GraphicsLines().size() - linesBefore, 5u);
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::Texture).empty());
}

TEST_F(SwapChainTest, ABackgroundSaveWritesTheCapturedPixelsAfterADeviceResetBeforeTheWrite)
{
    Open(96, 64);
    Save("before_reset.tga", Graphics::ImageTypeTga, 0, {}, 0, true);
    Save("before_reset.dds", Graphics::ImageTypeDds, 0, {}, 0, true);
    ASSERT_EQ(files.QueuedCount(), 2u);
    // The device goes through two states: while lost it refuses to present, and only once it
    // reports that it can be reset does RecoverLostDevice bring it back. The two queued saves must
    // live through that with their own copy of the pixels.
    Control::LoseDevice(Device());
    EXPECT_FALSE(chain->Present());
    Control::MakeNotReset(Device());
    ASSERT_TRUE(driver->RecoverLostDevice());
    EXPECT_TRUE(chain->Present());
    // Black replaces the pattern, so a task that read the back buffer again at this point would
    // write the wrong picture.
    Fill([](uint32_t, uint32_t) -> D3DCOLOR { return 0xFF000000; });
    while (files.RunNext())
    {
    }
    EXPECT_EQ(PatternDistance(ReadTga(Read("before_reset.tga")), 0, 0), 0);
    bool dxt1 = false;
    const Picture dds = ReadDds(Read("before_reset.dds"), dxt1);
    EXPECT_TRUE(dxt1);
    EXPECT_EQ(dds.width, 128u);
    EXPECT_EQ(dds.height, 64u);
}

TEST_F(SwapChainTest, TheFileThreadWritesWhileTheFrameGoesOn)
{
    Open(96, 64);
    // All eight saves are queued before the thread starts, so an empty queue means that the work
    // is done and the thread can end. The files are read only after the join.
    for (int i = 0; i < 8; ++i)
        Save("frame" + std::to_string(i) + ".png", Graphics::ImageTypePng, 0, {}, 0, true);
    std::thread fileThread([this] {
        while (files.RunNext())
        {
        }
    });
    // The frame's own device calls meanwhile: clears, presents and more captures.
    for (int i = 0; i < 20; ++i)
    {
        driver->Clear(Graphics::ClearColourTarget);
        chain->Present();
    }
    fileThread.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(PatternDistance(ReadPng(PathOf("frame" + std::to_string(i) + ".png")), 0, 0), 0) << i;
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::Texture).empty());
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(SwapChainTest, AnAdditionalChainFollowsItsWindowAcrossAResetAndKeepsTheBoundDepthWithoutItsOwn)
{
    MakeDriver();
    Win32::WindowObject* second =
        Win32::CreateWindow(0, u"D3DDriverTestWindow", u"Second", kWindowStyle, 0, 0, 320, 200, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    Graphics::SwapChain* withDepth = driver->CreateSwapChain(second, 320, 200, true, 0, true);
    Graphics::SwapChain* without = driver->CreateSwapChain(second, 100, 50, false, 0, false);
    ASSERT_NE(withDepth, nullptr);
    ASSERT_NE(without, nullptr);
    auto* d3dChain = static_cast<D3DDriver::D3DSwapChain*>(withDepth);

    // A chain without a depth surface must leave the bound one in place, while a chain with its
    // own must bind it. GetDepthStencilSurface adds a reference each time; all are released before
    // the reset below, which live references to such surfaces could block.
    IDirect3DSurface9* before = nullptr;
    Device()->GetDepthStencilSurface(&before);
    driver->SetSwapChainTarget(without);
    IDirect3DSurface9* bound = nullptr;
    Device()->GetDepthStencilSurface(&bound);
    EXPECT_EQ(bound, before);
    bound->Release();
    driver->SetSwapChainTarget(withDepth);
    Device()->GetDepthStencilSurface(&bound);
    EXPECT_EQ(bound, d3dChain->GetDepthSurface());
    bound->Release();
    before->Release();

    // The window grows from 320 x 200 to 400 x 300 before the device is lost. On recovery both
    // surfaces take the new size, and they are asked for again because the reset replaces them.
    Win32::MoveWindow(second, 0, 0, 400, 300);
    Control::LoseDevice(Device());
    EXPECT_FALSE(withDepth->Present());
    EXPECT_FALSE(withDepth->PresentRect(0, 10, 0, 10, nullptr));
    Control::MakeNotReset(Device());
    ASSERT_TRUE(driver->RecoverLostDevice());
    D3DSURFACE_DESC back{}, depth{};
    d3dChain->GetBackBuffer()->GetDesc(&back);
    d3dChain->GetDepthSurface()->GetDesc(&depth);
    EXPECT_EQ(back.Width, 400u);
    EXPECT_EQ(back.Height, 300u);
    EXPECT_EQ(depth.Width, 400u);
    EXPECT_EQ(depth.Format, D3DFMT_D24S8);
    EXPECT_TRUE(withDepth->Present());
    EXPECT_TRUE(withDepth->PresentRect(0, 10, 0, 10, nullptr));
    // Only the Present and PresentRect after the recovery count; the two refused while the device
    // was lost add nothing.
    EXPECT_EQ(Control::PresentCount(d3dChain->GetSwapChain()), 2u);

    driver->DestroySwapChain(withDepth);
    driver->DestroySwapChain(without);
    Win32::DestroyWindow(second);
    EXPECT_EQ(Control::LiveObjects(ObjectKind::SwapChain).size(), 0u);
}
}
