// PNG and JPEG files through the driver's CreateTextureFromMemory and the headless D3DX loader:
// texels equal libpng's and libjpeg's decode of the kept files, the load size scales by point
// sampling and is used once, and everything the loader does not read (DDS included) is refused.

#include "graphics/driver/D3DTexture.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/Texture.h"
#include "platform/d3d9/D3DXImageDecode.h"
#include "tests/graphics/driver/D3DDriverFixture.h"

#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TextureFromMemoryTestLocal
{
using D3D9StandIn::Control;
using Bytes = std::vector<uint8_t>;

// Opens in binary mode so no byte is translated. A missing file is reported with its name through
// a non-fatal check, because a function that returns a value cannot use ASSERT; the caller then
// goes on with empty bytes.
Bytes ReadKeptFile(const std::string& name)
{
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/data/textures/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reference decode: A8R8G8B8 words from the standard libraries.
D3DXDecodedImage LibraryDecode(const Bytes& file)
{
    D3DXDecodedImage image;
    // Whatever lacks the PNG signature goes to the JPEG branch below, so callers pass only PNG or
    // JPEG files.
    if (D3DXIsPNG(file.data(), file.size()))
    {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, file.data(), file.size()))
            return {};
        // Must come after the begin call, which fills in the file's own format, and before the
        // finish call, which converts to the one set here. Bytes in the order B, G, R, A read as
        // 0xAARRGGBB words on a little-endian machine. The zero stride passed to the finish call
        // means tightly packed rows.
        png.format = PNG_FORMAT_BGRA;
        image.width = png.width;
        image.height = png.height;
        image.texels.resize(size_t(png.width) * png.height);
        if (!png_image_finish_read(&png, nullptr, image.texels.data(), 0, nullptr))
            return {};
        return image;
    }
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // The standard handler ends the process on a fatal error, so this branch is only for files
    // known to decode.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // Set between reading the header, which chooses defaults, and starting the decompression. Grey
    // files are expanded too, so each pixel has the three bytes that the row buffer and the
    // packing below count on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image.width = info.output_width;
    image.height = info.output_height;
    Bytes row(size_t(image.width) * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW line = row.data();
        jpeg_read_scanlines(&info, &line, 1);
        // Packs opaque words: the bytes 0x12, 0x34, 0x56 become 0xFF123456.
        for (uint32_t x = 0; x < image.width; ++x)
            image.texels.push_back(0xFF000000u | (uint32_t(row[x * 3]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) |
                                   row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

class TextureFromMemoryTest : public DriverTest::D3DDriverFixture, public ::testing::WithParamInterface<uint32_t>
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        // The parameter is the row alignment of locked levels: the loader must honour the pitch.
        Control::SetPitchAlignment(GetParam());
        MakeDriver();
    }
    void TearDown() override
    {
        // Runs before the base teardown, while the driver that made the textures is still there. A
        // test must not destroy a loaded texture itself, or it would be destroyed twice.
        for (Graphics::TextureInternal* texture : made)
            driver->DestroyTexture(texture);
        D3DDriverFixture::TearDown();
    }

    // Records each texture for TearDown. A refused load returns null and is not recorded.
    Graphics::TextureInternal* Load(const Bytes& file)
    {
        Graphics::TextureInternal* texture =
            driver->CreateTextureFromMemory(file.data(), static_cast<uint32_t>(file.size()));
        if (texture)
            made.push_back(texture);
        return texture;
    }

    // Level `level` of a loaded texture as A8R8G8B8 words, row by row without padding.
    static std::vector<uint32_t> Texels(Graphics::TextureInternal* texture, uint32_t level = 0)
    {
        auto* mixIn = dynamic_cast<D3DDriver::D3DTextureMixIn*>(texture);
        IDirect3DSurface9* surface = nullptr;
        if (mixIn)
            static_cast<IDirect3DTexture9*>(mixIn->GetBaseTexture())->GetSurfaceLevel(level, &surface);
        // A null texture, one of another kind or a level that does not exist ends here with no
        // words, so the caller's size or equality check fails instead of the test crashing.
        if (!surface)
            return {};
        const Bytes bytes = Control::SurfaceBytes(surface);
        // Gives back the reference that GetSurfaceLevel added; the bytes were copied out before.
        surface->Release();
        std::vector<uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }

    std::vector<Graphics::TextureInternal*> made;
};

// All are 7 x 5, which the tests rely on for their sizes and indices.
const char* const kReadFiles[] = {"png_grey_7x5_imagemagick.png", "png_rgb_7x5_imagemagick.png",
                                  "png_rgba_7x5_imagemagick.png", "jpeg_rgb_7x5_imagemagick.jpg",
                                  "jpeg_grey_7x5_imagemagick.jpg", "jpeg_progressive_7x5_imagemagick.jpg"};

TEST_P(TextureFromMemoryTest, TexelsEqualTheLibraryDecodeInA8R8G8B8WithTheFullChain)
{
    for (const char* name : kReadFiles)
    {
        SCOPED_TRACE(name);
        const Bytes file = ReadKeptFile(name);
        const D3DXDecodedImage expected = LibraryDecode(file);
        // 7 x 5 texels. Stops a failed reference decode, which is empty, from matching an equally
        // empty result or being indexed below.
        ASSERT_EQ(expected.texels.size(), 35u);
        Graphics::TextureInternal* texture = Load(file);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), 7);
        EXPECT_EQ(texture->GetHeight(), 5);
        EXPECT_EQ(texture->GetFormat(), *Graphics::FindTextureFormat(D3DFMT_A8R8G8B8));
        EXPECT_EQ(Texels(texture), expected.texels);
        // 7 x 5, 3 x 2, 1 x 1; the smaller levels are point samples of the image.
        EXPECT_EQ(texture->GetLevelCount(), 3u);
        const std::vector<uint32_t> small = Texels(texture, 1);
        ASSERT_EQ(small.size(), 6u);
        // Index 4 of the 3 x 2 level is x = 1, y = 1. Its source is column 1 * 7 / 3 = 2 and row 1
        // * 5 / 2 = 2, both rounded down.
        EXPECT_EQ(small[4], expected.texels[2 * 7 + 2]);
        EXPECT_EQ(Texels(texture, 2), std::vector<uint32_t>{expected.texels[0]});
    }
}

TEST_P(TextureFromMemoryTest, TheLoadSizeScalesByPointSamplingForOneLoadOnly)
{
    const Bytes file = ReadKeptFile("png_rgba_7x5_imagemagick.png");
    const D3DXDecodedImage image = LibraryDecode(file);
    struct Case
    {
        int32_t width, height;
    };
    // Doubles both sides, shrinks both, then squeezes the height alone.
    for (const Case c : {Case{14, 10}, Case{3, 2}, Case{7, 1}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        driver->SetTextureLoadSize(c.width, c.height);
        Graphics::TextureInternal* texture = Load(file);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetWidth(), c.width);
        ASSERT_EQ(texture->GetHeight(), c.height);
        const std::vector<uint32_t> texels = Texels(texture);
        ASSERT_EQ(texels.size(), size_t(c.width) * c.height);
        // Each target texel takes the source texel at the rounded-down scaled position. At 14 x
        // 10, x = 5 reads column 5 * 7 / 14 = 2; at 3 x 2, x = 2 reads column 4.
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                EXPECT_EQ(texels[size_t(y) * c.width + x], image.texels[(y * 5 / c.height) * 7 + x * 7 / c.width]);
        // No size is set before this load, so the file's own 7 x 5 shows that the first load used
        // the request up.
        Graphics::TextureInternal* next = Load(file);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetWidth(), 7);
        EXPECT_EQ(next->GetHeight(), 5);
    }
}

TEST_P(TextureFromMemoryTest, WhatTheLoaderDoesNotReadIsRefusedAndTheLoadSizeIsSpent)
{
    Bytes cutPng = ReadKeptFile("png_rgb_7x5_imagemagick.png");
    // Takes away the 12-byte end chunk and the 8 bytes before it.
    cutPng.resize(cutPng.size() - 20);
    Bytes badChecksum = ReadKeptFile("png_rgb_7x5_imagemagick.png");
    // The signature takes 8 bytes, then length 4, type 4 and data 13, so the checksum fills bytes
    // 29 to 32. Flipping one bit there leaves the header's values intact.
    badChecksum[30] ^= 0x10; // the header chunk's checksum
    Bytes cutJpeg = ReadKeptFile("jpeg_rgb_7x5_imagemagick.jpg");
    cutJpeg.resize(cutJpeg.size() / 2);
    // Cut inside the scan: libjpeg alone would pad the image with grey.
    Bytes cutJpegScan = ReadKeptFile("jpeg_rgb_7x5_imagemagick.jpg");
    cutJpegScan.resize(cutJpegScan.size() - 12);
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"a DDS file", ReadKeptFile("a8r8g8b8_4x4_imagemagick.dds")},
        {"a TGA file", ReadKeptFile("raw32_5x3_pillow.tga")},
        {"an interlaced PNG", ReadKeptFile("png_rgb_interlaced_7x5_imagemagick.png")},
        {"a cut PNG", cutPng},
        {"a PNG with a wrong checksum", badChecksum},
        {"a cut JPEG", cutJpeg},
        {"a JPEG cut inside its scan", cutJpegScan},
        {"nothing", Bytes{}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set anew for every case, so each refusal happens with a size waiting.
        driver->SetTextureLoadSize(2, 2);
        EXPECT_EQ(Load(c.file), nullptr);
    }
    Graphics::TextureInternal* after = Load(ReadKeptFile("png_grey_7x5_imagemagick.png"));
    ASSERT_NE(after, nullptr);
    // The last 2 x 2 request was made for the empty file. A width of 7 instead of 2 shows that the
    // refused load spent it.
    EXPECT_EQ(after->GetWidth(), 7);
}

// With 1 the 28-byte rows of a 7-texel image lie back to back; with 64 each is padded to 64 bytes,
// so a loader that ignored the pitch would misplace every row after the first.
INSTANTIATE_TEST_SUITE_P(PitchAlignments, TextureFromMemoryTest, ::testing::Values(1u, 64u));
}
