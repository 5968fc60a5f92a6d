// The interface kit's container reader through the loader: the three container forms written by an
// independent writer read alike, images of every kind become image resources of their size with
// their pixels, image files go to the image creator, and every malformed container is refused with
// one log line and nothing read out of bounds.

#include "tests/platform/flash/FlashTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace FlashContainerTestLocal
{
using namespace FlashTest;
using Fixtures::InterfaceMovie;
using Fixtures::InterfaceMovieImage;
namespace Control = FlashStandIn::Control;

// Written by tools/fixtures/interface_movies.py: stage 640 x 480, 24.5 frames a second, 12 frames,
// a 3 x 2 lossless bitmap with alpha (character 7) exported as "swatch".
// FWS, 79 bytes
const uint8_t kFws[] = {
    0x46, 0x57, 0x53, 0x09, 0x4f, 0x00, 0x00, 0x00, 0x78, 0x00, 0x06, 0x40, 0x00, 0x00, 0x12, 0xc0,
    0x00, 0x80, 0x18, 0x0c, 0x00, 0x27, 0x09, 0x07, 0x00, 0x05, 0x03, 0x00, 0x02, 0x00, 0x78, 0x9c,
    0x3b, 0xc1, 0xc0, 0x20, 0x77, 0x92, 0x8b, 0x41, 0xfe, 0x94, 0x08, 0x83, 0xc2, 0x09, 0x06, 0x11,
    0xf9, 0x93, 0x5c, 0x22, 0x0a, 0xa7, 0x44, 0x44, 0x14, 0x01, 0x4d, 0xcd, 0x05, 0xec, 0x0b, 0x0e,
    0x01, 0x00, 0x07, 0x00, 0x73, 0x77, 0x61, 0x74, 0x63, 0x68, 0x00, 0x40, 0x00, 0x00, 0x00,
};
// CWS, 87 bytes
const uint8_t kCws[] = {
    0x43, 0x57, 0x53, 0x09, 0x4f, 0x00, 0x00, 0x00, 0x78, 0x9c, 0xab, 0x60, 0x60, 0x73, 0x60, 0x60,
    0x10, 0x3a, 0xc0, 0xd0, 0x20, 0xc1, 0xc3, 0xa0, 0xce, 0xc9, 0xce, 0xc0, 0xca, 0xcc, 0xc0, 0xc4,
    0x50, 0x31, 0xc7, 0xfa, 0xe0, 0x01, 0x85, 0xf2, 0x49, 0xdd, 0x8e, 0xff, 0xa6, 0x70, 0x34, 0x1f,
    0xe2, 0x64, 0x13, 0xfc, 0x39, 0x39, 0x46, 0x89, 0x6b, 0xb9, 0x8b, 0x8b, 0x08, 0xa3, 0xef, 0x59,
    0xd6, 0x37, 0xdc, 0x7c, 0x8c, 0x0c, 0xec, 0x0c, 0xc5, 0xe5, 0x89, 0x25, 0xc9, 0x19, 0x0c, 0x40,
    0xfd, 0x0c, 0x00, 0x81, 0x8f, 0x12, 0x88,
};
// CFX, 87 bytes
const uint8_t kCfx[] = {
    0x43, 0x46, 0x58, 0x09, 0x4f, 0x00, 0x00, 0x00, 0x78, 0x9c, 0xab, 0x60, 0x60, 0x73, 0x60, 0x60,
    0x10, 0x3a, 0xc0, 0xd0, 0x20, 0xc1, 0xc3, 0xa0, 0xce, 0xc9, 0xce, 0xc0, 0xca, 0xcc, 0xc0, 0xc4,
    0x50, 0x31, 0xc7, 0xfa, 0xe0, 0x01, 0x85, 0xf2, 0x49, 0xdd, 0x8e, 0xff, 0xa6, 0x70, 0x34, 0x1f,
    0xe2, 0x64, 0x13, 0xfc, 0x39, 0x39, 0x46, 0x89, 0x6b, 0xb9, 0x8b, 0x8b, 0x08, 0xa3, 0xef, 0x59,
    0xd6, 0x37, 0xdc, 0x7c, 0x8c, 0x0c, 0xec, 0x0c, 0xc5, 0xe5, 0x89, 0x25, 0xc9, 0x19, 0x0c, 0x40,
    0xfd, 0x0c, 0x00, 0x81, 0x8f, 0x12, 0x88,
};

std::string AsBytes(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

class FlashContainer : public ::testing::Test
{
protected:
    void SetUp() override { Control::ResetAll(); }
    void TearDown() override
    {
        Control::ResetAll();
        EXPECT_EQ(Control::LiveDefinitionCount(), 0);
    }
};

TEST_F(FlashContainer, ThePythonWrittenFormsReadAlike)
{
    MemoryLoader memory;
    for (const std::string& bytes : {AsBytes(kFws, sizeof kFws), AsBytes(kCws, sizeof kCws), AsBytes(kCfx, sizeof kCfx)})
    {
        KitPtr<GFxMovieDef> def = memory.Load("swatch.gfx", bytes);
        ASSERT_TRUE(def) << (memory.log->lines.empty() ? "" : memory.log->lines.back());
        EXPECT_EQ(def->GetVersion(), 9u);
        EXPECT_FLOAT_EQ(def->GetWidth(), 640.0f);
        EXPECT_FLOAT_EQ(def->GetHeight(), 480.0f);
        EXPECT_FLOAT_EQ(def->GetFrameRate(), 24.5f);
        EXPECT_EQ(def->GetFrameCount(), 12u);

        auto* resource = static_cast<KitImageResource*>(def->GetResource("swatch"));
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->GetResourceType(), uint32_t(KitResource_Image));
        KitImage* image = resource->GetImageInfo()->GetImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format, KitImage_RGBA);
        EXPECT_EQ(image->width, 3u);
        EXPECT_EQ(image->height, 2u);
        // Pixel (2, 1): alpha 202, red 20, green 20, blue 33, read back in red-green-blue-alpha order.
        const uint8_t* p = image->Row(1) + 2 * 4;
        EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{20, 20, 33, 202}));
    }
    EXPECT_TRUE(memory.log->lines.empty());
}

TEST_F(FlashContainer, ImagesOfEveryKindKeepTheirSizeAndPixels)
{
    InterfaceMovie movie;
    movie.signature = "CFX";
    movie.images = {Image(1, "plain", InterfaceMovieImage::Lossless, 5, 3),
                    Image(2, "alpha", InterfaceMovieImage::LosslessAlpha, 4, 4),
                    Image(3, "palette", InterfaceMovieImage::Palette, 3, 2),
                    Image(4, "photo", InterfaceMovieImage::Jpeg, 16, 8),
                    Image(5, "photoAlpha", InterfaceMovieImage::JpegAlpha, 8, 8),
                    Image(6, "", InterfaceMovieImage::Lossless, 2, 2)};
    MemoryLoader memory;
    KitPtr<GFxMovieDef> def = memory.Load("images.gfx", movie);
    ASSERT_TRUE(def) << memory.log->lines.back();

    const std::vector<FlashStandIn::ResourceInfo> resources = Control::Resources(def.Get());
    ASSERT_EQ(resources.size(), 6u);
    const std::vector<std::tuple<std::string, uint32_t, uint32_t, KitImageFormat>> expected = {
        {"plain", 5, 3, KitImage_RGB},       {"alpha", 4, 4, KitImage_RGBA}, {"palette", 3, 2, KitImage_RGBA},
        {"photo", 16, 8, KitImage_RGB},      {"photoAlpha", 8, 8, KitImage_RGBA}, {"", 2, 2, KitImage_RGB}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(resources[i].id, i + 1);
        EXPECT_EQ(resources[i].exportName, std::get<0>(expected[i]));
        EXPECT_EQ(resources[i].width, std::get<1>(expected[i]));
        EXPECT_EQ(resources[i].height, std::get<2>(expected[i]));
        EXPECT_EQ(resources[i].format, std::get<3>(expected[i]));
    }

    // Lossless pixels are exact; the plain bitmap drops alpha, the palette keeps it.
    const std::vector<uint8_t> pattern = movie.images[1].Pixels();
    KitImage* alpha = static_cast<KitImageResource*>(def->GetResource("alpha"))->GetImageInfo()->GetImage();
    for (uint32_t y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(alpha->Row(y), &pattern[y * 16], 16)) << y;
    KitImage* plain = static_cast<KitImageResource*>(def->GetResource("plain"))->GetImageInfo()->GetImage();
    const std::vector<uint8_t> plainPattern = movie.images[0].Pixels();
    EXPECT_EQ(plain->Row(2)[4 * 3], plainPattern[(2 * 5 + 4) * 4]);
    KitImage* palette = static_cast<KitImageResource*>(def->GetResource("palette"))->GetImageInfo()->GetImage();
    const std::vector<uint8_t> palettePattern = movie.images[2].Pixels();
    EXPECT_EQ(0, std::memcmp(palette->Row(1), &palettePattern[3 * 4], 12));
    // JPEG is lossy; its alpha plane is not.
    KitImage* photoAlpha = static_cast<KitImageResource*>(def->GetResource("photoAlpha"))->GetImageInfo()->GetImage();
    EXPECT_EQ(photoAlpha->Row(3)[5 * 4 + 3], 255 - 5);
    EXPECT_NEAR(photoAlpha->Row(3)[5 * 4 + 0], 5 * 16, 12);
}

class FileImageCreator : public KitImageCreator
{
public:
    KitImageInfo* CreateImage(const KitImageCreateInfo& info) override
    {
        if (info.input != KitImageInput_File)
            return KitImageCreator::CreateImage(info);
        asked.push_back(std::string(info.fileName) + " " + std::to_string(info.targetWidth) + "x" +
                        std::to_string(info.targetHeight));
        if (std::string(info.fileName) == "missing.dds")
            return nullptr;
        KitImage* image = KitImage::Create(KitImage_A8, 2, 2);
        KitImageInfo* made = new KitImageInfo(image, info.targetWidth, info.targetHeight);
        image->Release();
        return made;
    }
    std::vector<std::string> asked;
};

TEST_F(FlashContainer, ImageFilesAreMadeByTheImageCreatorState)
{
    InterfaceMovie movie;
    InterfaceMovieImage icon = Image(3, "icon", InterfaceMovieImage::File, 64, 32);
    icon.fileName = "icons/sword.dds";
    InterfaceMovieImage missing = Image(4, "missing", InterfaceMovieImage::File, 8, 8);
    missing.fileName = "missing.dds";
    movie.images = {icon, missing};
    MemoryLoader memory;
    KitPtr<FileImageCreator> creator = KitPtr<FileImageCreator>::Adopt(new FileImageCreator);
    memory.loader.SetState(KitState_ImageCreator, creator.Get());

    KitPtr<GFxMovieDef> def = memory.Load("files.gfx", movie);
    ASSERT_TRUE(def);
    EXPECT_EQ(creator->asked, (std::vector<std::string>{"icons/sword.dds 64x32", "missing.dds 8x8"}));
    auto* made = static_cast<KitImageResource*>(def->GetResource("icon"));
    EXPECT_EQ(made->GetResourceType(), uint32_t(KitResource_ImageFile));
    ASSERT_NE(made->GetImageInfo(), nullptr);
    EXPECT_EQ(made->GetImageInfo()->GetWidth(), 64u);
    // An image file nobody made is an image resource without an image.
    auto* none = static_cast<KitImageResource*>(def->GetResource("missing"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetImageInfo(), nullptr);

    // Only image families are visited.
    struct Visitor : KitResourceVisitor
    {
        std::vector<std::string> seen;
        void Visit(GFxMovieDef*, KitResource*, uint32_t id, const char* name) override
        {
            seen.push_back(std::to_string(id) + name);
        }
    } visitor;
    def->VisitResources(&visitor, 0x8006);
    EXPECT_EQ(visitor.seen, (std::vector<std::string>{"3icon", "4missing"}));
    def->VisitResources(&visitor, KitVisit_Fonts);
    EXPECT_EQ(visitor.seen.size(), 2u);
}

std::string Patched(std::string bytes, size_t at, std::string with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

std::string RawTag(uint16_t code, const std::string& data)
{
    std::string out;
    InterfaceMovie::Tag(out, code, data);
    return out;
}

// A stored container around hand-made tags, with the right declared length.
std::string StoredWith(const std::string& tags)
{
    std::string body = InterfaceMovie::Rect(0, 2000, 0, 2000) + std::string("\x00\x1e\x01\x00", 4) + tags;
    std::string out = "GFX";
    out.push_back(8);
    InterfaceMovie::U32(out, uint32_t(8 + body.size()));
    return out + body;
}

TEST_F(FlashContainer, MalformedContainersAreRefusedWithOneLogLine)
{
    InterfaceMovie good;
    good.images = {Image(1, "a", InterfaceMovieImage::LosslessAlpha, 4, 4)};
    const std::string stored = good.Bytes();
    InterfaceMovie packedMovie = good;
    packedMovie.signature = "CWS";
    const std::string packed = packedMovie.Bytes();
    std::string lossless = InterfaceMovie::ImageTag(good.images[0]);

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"seven bytes", stored.substr(0, 7)},
        {"unknown signature", Patched(stored, 0, "XWS")},
        {"declared length longer than the file", stored.substr(0, stored.size() - 1)},
        {"declared length beyond the limit", Patched(stored, 4, std::string("\xff\xff\xff\x7f", 4))},
        {"compressed body cut short", packed.substr(0, packed.size() - 6)},
        {"compressed body longer than declared", Patched(packed, 4, std::string("\x10\x00\x00\x00", 4))},
        {"frame rectangle cut short", std::string("GFX\x08\x0a\x00\x00\x00\x78\x00", 10)},
        {"tag longer than the container", StoredWith(std::string("\x3f\x05\xff\xff\x00\x00", 6))},
        {"lossless size zero", StoredWith(RawTag(36, Patched(lossless, 3, std::string("\x00\x00", 2))))},
        {"lossless data cut short", StoredWith(RawTag(36, lossless.substr(0, lossless.size() - 4)))},
        {"lossless larger than its data", StoredWith(RawTag(36, Patched(lossless, 3, std::string("\x05\x00", 2))))},
        {"lossless format unknown", StoredWith(RawTag(36, Patched(lossless, 2, std::string("\x07", 1))))},
        {"JPEG that is not one", StoredWith(RawTag(21, std::string("\x01\x00\xff\xd8\xff\xe0garbage", 13)))},
        {"JPEG alpha size beyond its tag", StoredWith(RawTag(35, std::string("\x01\x00\xff\x00\x00\x00\xff\xd8", 8)))},
        {"export name not ended", StoredWith(RawTag(56, std::string("\x01\x00\x01\x00nam", 7)))},
        {"export count beyond its tag", StoredWith(RawTag(56, std::string("\x05\x00\x01\x00n\0", 6)))},
        {"character defined twice", StoredWith(RawTag(36, lossless) + RawTag(36, lossless))},
        {"image file without a name", StoredWith(RawTag(1000, std::string("\x01\x00\x08\x00\x08\x00\x00", 7)))},
        {"behaviour script line malformed", StoredWith(RawTag(1001, "frame 1 command Go\nframe x command Go\n"))},
        {"drawn rectangle of a negative width", StoredWith(RawTag(1001, "draw rect 0xFF000000 0 0 -4 4\n"))},
        {"drawn rectangle between pixels", StoredWith(RawTag(1001, "draw rect 0xFF000000 0.5 0 4 4\n"))},
        {"drawn rectangle beyond a vertex's range", StoredWith(RawTag(1001, "draw rect 0xFF000000 0 0 40000 4\n"))},
        {"drawn colour beyond 32 bits", StoredWith(RawTag(1001, "draw rect 0x1FF000000 0 0 4 4\n"))},
        {"drawn bitmap without an image", StoredWith(RawTag(1001, "draw bitmap\n"))},
        {"draw rule of no kind", StoredWith(RawTag(1001, "draw circle 0 0 4\n"))},
        {"tint with a word too many", StoredWith(RawTag(1001, "draw tint 0xFFFFFFFF 1\n"))},
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        MemoryLoader memory;
        KitPtr<GFxMovieDef> def = memory.Load("bad.gfx", bytes);
        EXPECT_FALSE(def);
        ASSERT_EQ(memory.log->lines.size(), 1u);
        EXPECT_EQ(memory.log->lines[0].rfind("Movie load failed: bad.gfx: ", 0), 0u) << memory.log->lines[0];
    }
}

TEST_F(FlashContainer, MissingSupportStatesAndFilesFailTheLoad)
{
    InterfaceMovie compressed;
    compressed.signature = "CFX";
    InterfaceMovie photo;
    photo.images = {Image(1, "p", InterfaceMovieImage::Jpeg, 8, 8)};

    MemoryLoader noZlib(false, true);
    EXPECT_FALSE(noZlib.Load("c.gfx", compressed));
    MemoryLoader noJpeg(true, false);
    EXPECT_FALSE(noJpeg.Load("p.gfx", photo));
    EXPECT_TRUE(noJpeg.Load("plain.gfx", InterfaceMovie{}));

    MemoryLoader memory;
    EXPECT_FALSE(memory.loader.LoadMovie("absent.gfx"));
    memory.opener->Add("refused.gfx", InterfaceMovie{}.Bytes());
    Control::FailMovie("refused.gfx");
    EXPECT_FALSE(memory.loader.LoadMovie("refused.gfx"));
    Control::FailMovie("refused.gfx", false);
    EXPECT_TRUE(KitPtr<GFxMovieDef>::Adopt(memory.loader.LoadMovie("refused.gfx")));
    ASSERT_EQ(memory.log->lines.size(), 2u);
    EXPECT_EQ(memory.log->lines[0], "Movie load failed: absent.gfx: file not found");
    EXPECT_EQ(memory.opener->opened, (std::vector<std::string>{"absent.gfx", "refused.gfx"}));

    GFxLoader bare;
    EXPECT_EQ(bare.LoadMovie("any.gfx"), nullptr);
}

TEST_F(FlashContainer, TheFixtureCampaignsMoviesLoad)
{
    MemoryLoader memory;
    for (const auto& [name, bytes] : Fixtures::InterfaceFixtureMovies())
    {
        KitPtr<GFxMovieDef> def = memory.Load(name, bytes);
        ASSERT_TRUE(def) << name;
        EXPECT_GT(def->GetWidth(), 0.0f) << name;
    }
    EXPECT_TRUE(memory.log->lines.empty());
}
}
