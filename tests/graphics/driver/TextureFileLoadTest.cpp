// DDS and TGA files loaded into the headless device: what is created (size, levels, format, pool)
// and the texels each level holds, at the natural and at a padded row pitch; the mip skip and the
// device limits; refusals and truncated files; the kept files made by ImageMagick and Pillow.

#include "graphics/driver/D3DTexture.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureFileLoading.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/support/TextureFileWriter.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace TextureFileLoadTestLocal
{
using D3D9StandIn::Control;
using D3D9StandIn::ObjectKind;
using namespace TextureFileWriter;

// A file that can't be opened is only a non-fatal failure here: the caller goes on with an empty
// buffer, so the name in the message is the first thing to look at when later checks fail too.
Bytes ReadFile(const std::string& name)
{
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/data/textures/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

D3D9StandIn::ObjectRecord RecordOf(Graphics::TextureInternal* texture)
{
    auto* mixIn = dynamic_cast<D3DDriver::D3DTextureMixIn*>(texture);
    std::optional<D3D9StandIn::ObjectRecord> record =
        mixIn ? Control::Record(Control::IdOf(mixIn->GetBaseTexture())) : std::nullopt;
    return record.value_or(D3D9StandIn::ObjectRecord{});
}

// The device's texels of a level (a face of a cube), row by row without padding.
Bytes DeviceLevel(Graphics::TextureInternal* texture, uint32_t level, uint32_t face = 0)
{
    // A null texture makes both casts null, the surface stays null and the result is empty.
    auto* mixIn = dynamic_cast<D3DDriver::D3DTextureMixIn*>(texture);
    IDirect3DSurface9* surface = nullptr;
    // Cubes are asked for first because they need the face as well as the level. The cast in the
    // other branch assumes a 2D texture, so volumes have to go through DeviceVolumeLevel instead.
    if (auto* cube = dynamic_cast<D3DDriver::D3DTextureCubeMap*>(texture))
        cube->GetCubeTexture()->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, &surface);
    else if (mixIn)
        static_cast<IDirect3DTexture9*>(mixIn->GetBaseTexture())->GetSurfaceLevel(level, &surface);
    if (!surface)
        return {};
    Bytes bytes = Control::SurfaceBytes(surface);
    // Getting a surface from a texture adds a reference. Without this release the texture would be
    // kept alive and would still count among the live objects.
    surface->Release();
    return bytes;
}

// A level of a volume, slice by slice and row by row without padding (`rowBytes` each).
Bytes DeviceVolumeLevel(Graphics::TextureInternal* texture, uint32_t level, uint32_t rowBytes, uint32_t rows,
                        uint32_t slices)
{
    // Volumes have no surface per level, so the texels are read through the engine's own lock. For
    // block-compressed formats `rowBytes` and `rows` count blocks: an 8 x 8 DXT1 slice is 2 rows
    // of 16 bytes.
    auto* volume = dynamic_cast<Graphics::TextureVolume*>(texture);
    if (!volume)
        return {};
    Graphics::LockedBox locked;
    volume->Lock(level, nullptr, locked, 0);
    // Without bits the lock is taken as failed, and it is not unlocked.
    if (!locked.bits)
        return {};
    Bytes bytes;
    for (uint32_t slice = 0; slice < slices; ++slice)
        for (uint32_t row = 0; row < rows; ++row)
        {
            // Both pitches come from the lock, since a row or slice may be followed by padding.
            // Only `rowBytes` of each row are kept, which makes the result comparable with the
            // tightly packed file.
            const uint8_t* from = static_cast<const uint8_t*>(locked.bits) + size_t(slice) * locked.slicePitch +
                                  size_t(row) * locked.rowPitch;
            bytes.insert(bytes.end(), from, from + rowBytes);
        }
    volume->Unlock(level);
    return bytes;
}

// There is no range check: `offset + size` must lie within `bytes`, so callers pass ranges they
// have worked out from the file's layout.
Bytes Slice(const Bytes& bytes, uint64_t offset, uint64_t size)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

// 24-bit texels as the device holds them: the three bytes and an unwritten fourth.
Bytes Widened(const Bytes& texels)
{
    Bytes out;
    // Writing the test as `i + 2 < size` avoids the unsigned wrap that `size - 2` would give for
    // an empty input, and leaves out an incomplete last texel. 45 bytes, 15 texels, become 60.
    for (size_t i = 0; i + 2 < texels.size(); i += 3)
        out.insert(out.end(), {texels[i], texels[i + 1], texels[i + 2], 0});
    return out;
}

// Overrides the mip skip alone, so a test can choose it per load; everything else comes from the
// base context.
class MipSkipContext : public TexManager::TextureLoadContext
{
public:
    explicit MipSkipContext(int32_t skip) : m_skip(skip) {}
    int32_t GetMipSkip() override { return m_skip; }

private:
    int32_t m_skip;
};

// Each test runs once per row alignment. Textures made through DDS and TGA belong to the fixture,
// so a test can load many of them, or stop at a failed assertion, without cleaning up.
class TextureFileLoadTest : public DriverTest::D3DDriverFixture, public ::testing::WithParamInterface<uint32_t>
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        // The parameter is the row alignment of locked levels: every copy must honour the pitch.
        Control::SetPitchAlignment(GetParam());
        // A machine that also takes block-compressed volumes, as cards with volume compression do.
        D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
        // The entry is added to a copy of the default profile, which takes effect through
        // SetProfile. That happens before MakeDriver so that the driver is created on the extended
        // machine; the DXT1 volume file depends on it.
        profile.adapters[0].formats.push_back({D3DRTYPE_VOLUMETEXTURE, D3DFMT_DXT1, 0});
        Control::SetProfile(profile);
        MakeDriver();
    }
    void TearDown() override
    {
        // The textures go back through the driver, so this has to come before the base class tears
        // down.
        for (Graphics::TextureInternal* texture : made)
            driver->DestroyTexture(texture);
        D3DDriverFixture::TearDown();
    }

    // Every load passes through Keep, so the result must not be destroyed by the test itself. The
    // size is passed exactly, which is what lets the truncation tests cut a file anywhere.
    Graphics::TextureInternal* DDS(const Bytes& bytes, uint32_t pool = Graphics::PoolManaged,
                                   TexManager::TextureLoadContext& context = TexManager::TextureLoadContext::Default())
    {
        return Keep(TexManager::LoadDDS(bytes.data(), static_cast<uint32_t>(bytes.size()), *driver, pool, context));
    }
    Graphics::TextureInternal* TGA(const Bytes& bytes)
    {
        return Keep(TexManager::LoadTGA(bytes.data(), static_cast<uint32_t>(bytes.size()), *driver));
    }
    // Null is handed on but not recorded, so refusals can be tested with the same helpers and
    // TearDown meets no null entries.
    Graphics::TextureInternal* Keep(Graphics::TextureInternal* texture)
    {
        if (texture)
            made.push_back(texture);
        return texture;
    }
    Graphics::GraphicsCapabilitiesDriver& Caps() { return *driver->GetCapabilitiesDriver(); }

    // Textures stay alive here until TearDown, also across the cases of a loop.
    std::vector<Graphics::TextureInternal*> made;
};

// Alignment 1 leaves rows packed, while 64 pads them: a row of four 32-bit texels takes 16 bytes
// in the first run and 64 in the second. A copy that ignores the pitch can pass the first and
// fails the second.
INSTANTIATE_TEST_SUITE_P(Pitch, TextureFileLoadTest, ::testing::Values(1u, 64u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param == 1 ? std::string("Natural") : "Padded" + std::to_string(info.param);
                         });

// ---- DDS: what is created

struct CreationCase
{
    const char* name;
    // Fields a case does not name keep the defaults of DDSFile; cases without a width and height
    // expect 4 x 4.
    DDSFile file;
    int32_t mipSkip;
    // Set as the largest width, height and volume extent alike.
    uint32_t deviceLimit;
    // Also compared with the device's pool after a cast, so the numbers are those of D3DPOOL: 0 is
    // default and 1 is managed.
    uint32_t pool;
    ObjectKind kind;
    // What the device must hold after levels have been dropped, not what the header says.
    uint32_t width, height, levels;
    D3DFORMAT format;
};

TEST_P(TextureFileLoadTest, DDSFilesCreateTheTexturesTheirHeadersDescribe)
{
    // At limit 4096 a skip of 1 drops nothing and a skip of 2 drops one level, so 2048 with 12
    // levels becomes 1024 with 11; at limit 2048 the same skip drops two, giving 512 with 10. In
    // the default pool 16 x 8 DXT1 keeps 16 x 8 and 8 x 4, as the next level is only 2 high. A
    // count of 1000 is cut to the chain that exists: 8 x 2, 4 x 1, 2 x 1 and 1 x 1, four levels in
    // 92 bytes.
    const CreationCase cases[] = {
        {"no mip-count flag", {.levels = 3, .mipFlag = false}, 1, 4096, 1, ObjectKind::Texture, 4, 4, 1,
         D3DFMT_A8R8G8B8},
        {"mip skip 2 at limit 4096", {.format = kDxt5, .width = 2048, .height = 2048, .levels = 12}, 2, 4096, 1,
         ObjectKind::Texture, 1024, 1024, 11, D3DFMT_DXT5},
        {"mip skip 2 at limit 2048", {.format = kDxt5, .width = 2048, .height = 2048, .levels = 12}, 2, 2048, 1,
         ObjectKind::Texture, 512, 512, 10, D3DFMT_DXT5},
        {"uncompressed mip skip 2", {.width = 8, .height = 4, .levels = 4}, 2, 4096, 1, ObjectKind::Texture, 4, 2, 3,
         D3DFMT_A8R8G8B8},
        {"mip skip without the levels to drop", {.width = 8, .height = 4, .levels = 1}, 2, 4096, 1,
         ObjectKind::Texture, 8, 4, 1, D3DFMT_A8R8G8B8},
        {"a block level of 4 is never dropped", {.format = kDxt1, .width = 4, .height = 4, .levels = 3}, 3, 4096, 1,
         ObjectKind::Texture, 4, 4, 3, D3DFMT_DXT1},
        {"default pool drops levels below 4", {.format = kDxt1, .width = 16, .height = 8, .levels = 5}, 1, 4096, 0,
         ObjectKind::Texture, 16, 8, 2, D3DFMT_DXT1},
        {"24-bit widens", {.format = kRgb24, .width = 3, .height = 5, .levels = 3}, 1, 4096, 1, ObjectKind::Texture,
         3, 5, 3, D3DFMT_X8R8G8B8},
        {"mip count 1000", {.width = 8, .height = 2, .levels = 1000, .dataBytes = 8 * 2 * 4 + 4 * 4 + 2 * 4 + 4}, 1,
         4096, 1, ObjectKind::Texture, 8, 2, 4, D3DFMT_A8R8G8B8},
        {"cube without all faces", {.levels = 2, .caps2 = 0x200 | 0x400 | 0x800}, 1, 4096, 1, ObjectKind::Texture, 4,
         4, 2, D3DFMT_A8R8G8B8},
        {"cube", {.levels = 2, .caps2 = kCubeAllFaces}, 1, 4096, 1, ObjectKind::CubeTexture, 4, 4, 2, D3DFMT_A8R8G8B8},
        {"volume", {.depth = 2, .levels = 3, .caps2 = kVolume}, 1, 4096, 0, ObjectKind::VolumeTexture, 4, 4, 3,
         D3DFMT_A8R8G8B8},
        {"volume of depth 1 is 2D", {.depth = 1, .levels = 1, .caps2 = kVolume}, 1, 4096, 1, ObjectKind::Texture, 4,
         4, 1, D3DFMT_A8R8G8B8},
        {"large volume through D3DX", {.width = 8, .height = 8, .depth = 8, .levels = 4, .caps2 = kVolume}, 1, 6, 1,
         ObjectKind::VolumeTexture, 4, 4, 3, D3DFMT_A8R8G8B8},
    };
    for (const CreationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The limits stay on the driver from one case to the next, so all three are set before
        // each load.
        Caps().maxTextureWidth = Caps().maxTextureHeight = Caps().maxVolumeExtent = c.deviceLimit;
        MipSkipContext context(c.mipSkip);
        Graphics::TextureInternal* texture = DDS(MakeDDS(c.file), c.pool, context);
        ASSERT_NE(texture, nullptr);
        const D3D9StandIn::ObjectRecord record = RecordOf(texture);
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.width, c.width);
        EXPECT_EQ(record.height, c.height);
        EXPECT_EQ(record.levels, c.levels);
        EXPECT_EQ(record.format, c.format);
        // Volumes are expected in the managed pool whatever was asked for: the "volume" case
        // passes pool 0.
        EXPECT_EQ(record.pool, c.kind == ObjectKind::VolumeTexture ? D3DPOOL_MANAGED : static_cast<D3DPOOL>(c.pool));
    }
}

TEST_P(TextureFileLoadTest, MipSkipAndLimitsLoadTheLevelsTheyKeepFromTheirPlaceInTheFile)
{
    // 2048 x 2048 DXT5 with mip skip 2 on a 2048 device: the top two levels are passed over.
    Caps().maxTextureWidth = Caps().maxTextureHeight = 2048;
    const DDSFile file{.format = kDxt5, .width = 2048, .height = 2048, .levels = 12};
    const Bytes bytes = MakeDDS(file);
    MipSkipContext context(2);
    Graphics::TextureInternal* texture = DDS(bytes, Graphics::PoolManaged, context);
    ASSERT_NE(texture, nullptr);
    // DXT5 takes 16 bytes per 4 x 4 block, so the two skipped levels are 4194304 and 1048576
    // bytes. The first level kept starts 5242880 bytes after the 128 bytes of magic and header.
    const uint64_t skipped = LevelSize(kDxt5, 2048, 2048) + LevelSize(kDxt5, 1024, 1024);
    EXPECT_EQ(DeviceLevel(texture, 0), Slice(bytes, 128 + skipped, LevelSize(kDxt5, 512, 512)));
    // Ten of the twelve levels remain, so level 9 is the file's last one, 1 x 1, which still fills
    // a whole 16-byte block at the end of the file.
    EXPECT_EQ(DeviceLevel(texture, 9), Slice(bytes, bytes.size() - 16, 16));
}

TEST_P(TextureFileLoadTest, UncompressedLevelsHoldTheFileTexelsAnd24BitTexelsWiden)
{
    // The odd sizes matter: halving rounds down, and a file row of 9 bytes is not a multiple of 4,
    // so assumed padding in the file would shift the rows that follow.
    const DDSFile file{.format = kRgb24, .width = 3, .height = 5, .levels = 3};
    const Bytes bytes = MakeDDS(file);
    Graphics::TextureInternal* texture = DDS(bytes);
    ASSERT_NE(texture, nullptr);
    // Levels of 3 x 5, 1 x 2 and 1 x 1 texels.
    EXPECT_EQ(DeviceLevel(texture, 0), Widened(Slice(bytes, 128, 45)));
    // The offsets add up the levels before: 3 x 5 x 3 is 45 bytes, and 1 x 2 x 3 adds 6, which
    // puts the last texel at 51.
    EXPECT_EQ(DeviceLevel(texture, 1), Widened(Slice(bytes, 128 + 45, 6)));
    EXPECT_EQ(DeviceLevel(texture, 2), Widened(Slice(bytes, 128 + 51, 3)));
}

TEST_P(TextureFileLoadTest, EveryCubeFaceAndVolumeLevelHoldsItsFileBytes)
{
    const Bytes cubeFile = ReadFile("cube_x8r8g8b8_4x4_2lv.dds");
    Graphics::TextureInternal* cube = DDS(cubeFile, Graphics::PoolDefault);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(RecordOf(cube).kind, ObjectKind::CubeTexture);
    for (uint32_t face = 0; face < 6; ++face)
    {
        // The file stores a face with all its levels before the next face. A face takes 80 bytes,
        // 64 for 4 x 4 and 16 for 2 x 2, so face 2 starts at 128 + 160.
        EXPECT_EQ(DeviceLevel(cube, 0, face), Slice(cubeFile, 128 + face * 80, 64)) << face;
        EXPECT_EQ(DeviceLevel(cube, 1, face), Slice(cubeFile, 128 + face * 80 + 64, 16)) << face;
    }

    // Without all six face flags the file is a 2D texture of the first face's levels.
    Bytes partialCube = cubeFile;
    // Byte 113 is the second byte of the header's second caps field, which starts at 112; its top
    // bit is 0x8000 of that field. The data of all six faces is still in the file.
    partialCube[113] &= 0x7F; // no -Z face
    Graphics::TextureInternal* flat = DDS(partialCube);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(RecordOf(flat).kind, ObjectKind::Texture);
    EXPECT_EQ(DeviceLevel(flat, 0), Slice(cubeFile, 128, 64));
    EXPECT_EQ(DeviceLevel(flat, 1), Slice(cubeFile, 128 + 64, 16));

    const Bytes volumeFile = ReadFile("volume_a8r8g8b8_4x4x4_3lv.dds");
    Graphics::TextureInternal* volume = DDS(volumeFile);
    ASSERT_NE(volume, nullptr);
    // Unlike a cube, a volume stores all slices of one level before the next level: 4 x 4 x 4
    // texels take 256 bytes, 2 x 2 x 2 take 32, and the last texel follows at 288.
    EXPECT_EQ(DeviceVolumeLevel(volume, 0, 16, 4, 4), Slice(volumeFile, 128, 256));
    EXPECT_EQ(DeviceVolumeLevel(volume, 1, 8, 2, 2), Slice(volumeFile, 128 + 256, 32));
    EXPECT_EQ(DeviceVolumeLevel(volume, 2, 4, 1, 1), Slice(volumeFile, 128 + 288, 4));

    // Block-compressed volumes store every slice's blocks.
    const Bytes dxtVolumeFile = ReadFile("volume_dxt1_8x8x2_2lv.dds");
    Graphics::TextureInternal* dxtVolume = DDS(dxtVolumeFile);
    ASSERT_NE(dxtVolume, nullptr);
    // A slice of 8 x 8 is four DXT1 blocks of 8 bytes, so two slices take 64 and the second level
    // starts at 192. That level is 4 x 4 x 1, a single block.
    EXPECT_EQ(DeviceVolumeLevel(dxtVolume, 0, 16, 2, 2), Slice(dxtVolumeFile, 128, 64));
    EXPECT_EQ(DeviceVolumeLevel(dxtVolume, 1, 8, 1, 1), Slice(dxtVolumeFile, 192, 8));
}

TEST_P(TextureFileLoadTest, AVolumeOverTheDeviceLimitIsShrunkByD3DXFromItsLowerLevels)
{
    Caps().maxVolumeExtent = 6; // lowered to 4, a power of two
    const DDSFile file{.width = 8, .height = 8, .depth = 8, .levels = 4, .caps2 = kVolume};
    const Bytes bytes = MakeDDS(file);
    Control::ClearJournal();
    Graphics::TextureInternal* volume = DDS(bytes);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetWidth(), 4);
    EXPECT_EQ(volume->GetDepth(), 4);
    EXPECT_EQ(volume->GetEngineFormat(), 3u);
    // The 8 x 8 x 8 level of 32-bit texels is 2048 bytes, and it is the one that doesn't fit.
    const uint64_t top = LevelSize(kArgb32, 8, 8, 8);
    // The device's top level must equal the file's own 4 x 4 x 4 level byte for byte, so a result
    // filtered down from the 8 x 8 x 8 level is not what is expected here.
    EXPECT_EQ(DeviceVolumeLevel(volume, 0, 16, 4, 4), Slice(bytes, 128 + top, 256));
    EXPECT_EQ(DeviceVolumeLevel(volume, 2, 4, 1, 1), Slice(bytes, bytes.size() - 4, 4));
}

TEST_P(TextureFileLoadTest, TheImageMagickDXT1FileLoadsEveryLevelAtItsPublishedOffset)
{
    const Bytes bytes = ReadFile("dxt1_16x16_5lv_imagemagick.dds");
    Graphics::TextureInternal* texture = DDS(bytes);
    ASSERT_NE(texture, nullptr);
    const D3D9StandIn::ObjectRecord record = RecordOf(texture);
    uint32_t levels = 0, width = 0, height = 0;
    // The expected values come from the file's header and not from its name. Height is stored
    // before width, at 12 and 16, and the mip count is at 28.
    std::memcpy(&levels, bytes.data() + 28, 4);
    std::memcpy(&height, bytes.data() + 12, 4);
    std::memcpy(&width, bytes.data() + 16, 4);
    EXPECT_EQ(record.levels, levels);
    EXPECT_EQ(record.width, width);
    EXPECT_EQ(record.height, height);
    EXPECT_EQ(record.format, D3DFMT_DXT1);
    uint64_t offset = 128;
    for (uint32_t level = 0; level < levels; ++level)
    {
        // Each side halves but stops at 1, and small levels still take a whole block. A 16 x 16
        // file with five levels has 128, 32, 8, 8 and 8 bytes.
        const uint64_t size = LevelSize(kDxt1, std::max(1u, width >> level), std::max(1u, height >> level));
        EXPECT_EQ(DeviceLevel(texture, level), Slice(bytes, offset, size)) << level;
        offset += size;
    }
    // The levels must use up the file exactly; a wrong size for any of them would leave the sum
    // off the end.
    EXPECT_EQ(offset, bytes.size());

    // Its DXT5 and uncompressed files, saved without mipmaps, load one level.
    for (const char* name : {"dxt5_8x8_imagemagick.dds", "a8r8g8b8_4x4_imagemagick.dds"})
    {
        const Bytes file = ReadFile(name);
        Graphics::TextureInternal* single = DDS(file);
        ASSERT_NE(single, nullptr) << name;
        EXPECT_EQ(RecordOf(single).levels, 1u) << name;
        // With one level, everything after the header is that level.
        EXPECT_EQ(DeviceLevel(single, 0), Slice(file, 128, file.size() - 128)) << name;
    }
}

// ---- DDS: refusals

TEST_P(TextureFileLoadTest, RefusedDDSFilesGiveNullWithALogLine)
{
    // Each format starts as a copy of an accepted one and differs in a single field, so the
    // refusal can only come from that field.
    PixelFormat dxt2 = kDxt5, dxt4 = kDxt5, otherMasks = kArgb32;
    dxt2.fourCC = FourCC("DXT2");
    dxt4.fourCC = FourCC("DXT4");
    otherMasks.masks[0] = 0xFF;
    struct Refusal
    {
        const char* name;
        DDSFile file;
    };
    // The short files lack exactly one byte: the second level needs 16 after the first 64, six
    // faces need 384 and get 383, and a volume of 4 x 4 x 4 needs 256 and gets 255.
    const Refusal refusals[] = {
        {"wrong magic", {.magic = FourCC("DDS!")}},
        {"header size", {.headerSize = 120}},
        {"no pixel-format flag", {.flags = 0x1 | 0x2 | 0x4}},
        {"DXT2", {.format = dxt2}},
        {"DXT4", {.format = dxt4}},
        {"other masks", {.format = otherMasks}},
        {"zero width", {.width = 0}},
        {"zero height", {.height = 0}},
        {"cube over the device", {.width = 8, .height = 8, .caps2 = kCubeAllFaces}},
        {"short level", {.levels = 2, .dataBytes = 64 + 15}},
        {"short face", {.levels = 1, .caps2 = kCubeAllFaces, .dataBytes = 64 * 5 + 63}},
        {"short volume", {.depth = 4, .caps2 = kVolume, .dataBytes = 255}},
    };
    // A limit of 4 lets the default 4 x 4 size through, so only the 8 x 8 cube is refused for its
    // size.
    Caps().maxTextureWidth = Caps().maxTextureHeight = 4;
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(refusal.name);
        // The count is taken anew for each file, because exactly one line per refusal is required,
        // neither silence nor a second message.
        const size_t before = log.GraphicsLines().size();
        EXPECT_EQ(DDS(MakeDDS(refusal.file)), nullptr);
        EXPECT_EQ(log.GraphicsLines().size(), before + 1);
    }
    // No file of this test may load, so the expected number of live 2D textures is zero: one made
    // before a refusal must have been released.
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::Texture).empty());
}

TEST_P(TextureFileLoadTest, EveryTruncationOfASmallFileGivesNull)
{
    Caps().maxVolumeExtent = 2; // the cut volumes also take the D3DX path
    for (const char* name : {"cube_x8r8g8b8_4x4_2lv.dds", "volume_a8r8g8b8_4x4x4_3lv.dds",
                             "volume_dxt1_8x8x2_2lv.dds", "r8g8b8_3x5_3lv.dds", "dxt1_16x16_5lv_imagemagick.dds"})
    {
        const Bytes file = ReadFile(name);
        // The cuts run from an empty buffer to one byte short of the whole file, so they end
        // inside the header as well as inside every level. At 0 the vector's data pointer may be
        // null.
        for (size_t cut = 0; cut < file.size(); ++cut)
        {
            // Exactly `cut` bytes on the heap: a read past them is caught under the sanitizers.
            const Bytes shorter(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(DDS(shorter), nullptr) << name << " cut to " << cut;
        }
    }
}

// ---- TGA

// The texel (x, y) of the image the Pillow files were saved from, as B, G, R, A.
Bytes PillowTexel(uint32_t x, uint32_t y, bool alpha)
{
    // Each formula depends on the position, so swapped rows, columns or channels show. At (4, 2)
    // the texel is 41, 42, 41 with alpha 175. Without alpha the fourth byte is 255, where 24-bit
    // DDS texels get 0.
    return {uint8_t(7 * x + 5 * y + 3), uint8_t(20 * y + 2), uint8_t(10 * x + 1),
            alpha ? uint8_t(255 - 16 * x - 8 * y) : uint8_t(255)};
}

TEST_P(TextureFileLoadTest, ThePillowTGAFilesHoldTheirKnownTexels)
{
    struct PillowFile
    {
        const char* name;
        // Chooses both the expected device format and the fourth byte of each expected texel.
        bool alpha;
        // Run-length rows stay in file order: Pillow stores the bottom row first.
        bool bottomFirst;
    };
    for (const PillowFile& file : {PillowFile{"raw24_5x3_pillow.tga", false, false},
                                   PillowFile{"raw32_5x3_pillow.tga", true, false},
                                   PillowFile{"raw24_id_5x3_pillow.tga", false, false},
                                   PillowFile{"rle24_5x3_pillow.tga", false, true},
                                   PillowFile{"rle32_5x3_pillow.tga", true, true}})
    {
        SCOPED_TRACE(file.name);
        const Bytes bytes = ReadFile(file.name);
        Graphics::TextureInternal* texture = TGA(bytes);
        ASSERT_NE(texture, nullptr);
        const D3D9StandIn::ObjectRecord record = RecordOf(texture);
        EXPECT_EQ(record.format, file.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        EXPECT_EQ(record.pool, D3DPOOL_MANAGED);
        // The lower levels are left to automatic generation, so only level 0 is compared below.
        EXPECT_EQ(record.usage & D3DUSAGE_AUTOGENMIPMAP, DWORD{D3DUSAGE_AUTOGENMIPMAP});
        Bytes expected;
        for (uint32_t row = 0; row < 3; ++row)
            for (uint32_t x = 0; x < 5; ++x)
            {
                // For the run-length files device row 0 holds image row 2, the bottom one; for the
                // raw files it holds image row 0.
                const Bytes texel = PillowTexel(x, file.bottomFirst ? 2 - row : row, file.alpha);
                expected.insert(expected.end(), texel.begin(), texel.end());
            }
        EXPECT_EQ(DeviceLevel(texture, 0), expected);
    }
}

TEST_P(TextureFileLoadTest, TGAImagesReadAfterTheirIDAndRunsRepeatTheirTexel)
{
    struct Case
    {
        const char* name;
        Bytes level;
    };
    // The 24-bit image gets 255 as its fourth byte. In the run-length image the first texel comes
    // three times and then a different one, so the end of the run is checked too.
    const Case cases[] = {
        {"raw24_top_2x2.tga", {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
        {"rle32_2x2.tga", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"raw32_id_1x1.tga", {9, 8, 7, 6}},
    };
    for (const Case& c : cases)
    {
        Graphics::TextureInternal* texture = TGA(ReadFile(c.name));
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(DeviceLevel(texture, 0), c.level) << c.name;
    }
}

TEST_P(TextureFileLoadTest, RefusedAndBrokenTGAFilesGiveNullAndLeaveNoTexture)
{
    const Bytes rle = ReadFile("rle32_2x2.tga");
    const Bytes raw = ReadFile("raw24_top_2x2.tga");
    // Takes the file by value, so each broken variant differs from the intact file in one byte
    // only.
    auto changed = [](Bytes bytes, size_t offset, uint8_t value) {
        bytes[offset] = value;
        return bytes;
    };
    std::vector<Bytes> refused{
        changed(rle, 16, 16),                  // 16 bits per texel
        changed(rle, 2, 1),                    // colour-mapped type
        changed(rle, 1, 1),                    // run-length with a colour map
        changed(raw, 1, 1),                    // uncompressed with a colour map
        changed(rle, 0, 2),                    // run-length with an image ID
        changed(raw, 12, 0),                   // no width
        Bytes(rle.begin(), rle.begin() + 17),  // no whole header
    };

    // A run of three texels in a 1 x 2 image, and every cut of an image before its last texel: the
    // texture made for the image is gone again, no unfilled level 0 is handed out.
    refused.push_back(changed(rle, 12, 1));
    struct ImageEnd
    {
        const char* name;
        // The offset just past the last texel, after which a cut no longer matters. For the raw
        // files it is the 18-byte header plus the texels: 18 + 12 is 30, and 18 + 45 is 63.
        size_t end;
    };
    for (const ImageEnd& file : {ImageEnd{"rle32_2x2.tga", 28}, ImageEnd{"raw24_top_2x2.tga", 30},
                                 ImageEnd{"raw24_5x3_pillow.tga", 63}, ImageEnd{"rle24_5x3_pillow.tga", 66}})
    {
        const Bytes bytes = ReadFile(file.name);
        // Starting at 18 leaves the header whole, so these cuts fail while texels are read and not
        // at the header check; the last cut lacks one byte.
        for (size_t cut = 18; cut < file.end; ++cut)
            refused.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    // Taken before the loop and compared after it, so a texture left behind by any of the refused
    // files shows up.
    const size_t textures = Control::LiveObjects(ObjectKind::Texture).size();
    for (const Bytes& bytes : refused)
    {
        // As with DDS, each refusal must add exactly one line to the log. The size in the message
        // tells which cut failed.
        const size_t before = log.GraphicsLines().size();
        EXPECT_EQ(TGA(bytes), nullptr) << bytes.size();
        EXPECT_EQ(log.GraphicsLines().size(), before + 1) << bytes.size();
    }
    EXPECT_EQ(Control::LiveObjects(ObjectKind::Texture).size(), textures);
}
}
