// Textures and render targets of the Direct3D driver against the headless device: creation in the
// engine's formats, pools and usages with their footprints, locks (default-pool levels through the
// staging textures), the CPU-copy rectangle locks, device loss, binding and destruction.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/D3DRenderTarget.h"
#include "graphics/driver/D3DStagingCache.h"
#include "graphics/driver/D3DTexture.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/Viewport.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/driver/RecordingRig.h"

#include <cstring>
#include <thread>

namespace TextureTestLocal
{
using D3D9StandIn::Control;
using D3D9StandIn::ObjectKind;

// Engine format numbers, not D3DFORMAT values: they index Graphics::kTextureFormatTable, which the
// creation test reads to find the Direct3D format expected on the device.
constexpr uint32_t kA8R8G8B8 = 3;
constexpr uint32_t kDxt1 = 22;
constexpr uint32_t kD24S8 = 28;

// The stand-in's record of a texture's Direct3D object.
D3D9StandIn::ObjectRecord RecordOf(Graphics::TextureInternal* texture)
{
    // The cast crosses from the engine's base class to the Direct3D mix-in, so it works for flat,
    // cube and volume textures alike. A texture without the mix-in, or an object the device has no
    // record of, gives a default record, and the test then fails on the compared values instead of
    // on an empty optional.
    auto* mixIn = dynamic_cast<D3DDriver::D3DTextureMixIn*>(texture);
    std::optional<D3D9StandIn::ObjectRecord> record =
        mixIn ? Control::Record(Control::IdOf(mixIn->GetBaseTexture())) : std::nullopt;
    return record.value_or(D3D9StandIn::ObjectRecord{});
}

uint32_t DeviceBytesOf(Graphics::TextureInternal* texture)
{
    // GetMemoryFootprint fills both figures; the system share is dropped because the tests compare
    // only the device's share.
    uint32_t system = 0, video = 0;
    texture->GetMemoryFootprint(system, video);
    return video;
}

// The texels of level `level` of a 2D texture as the device holds them, row by row without padding.
std::vector<uint8_t> LevelBytes(Graphics::TextureInternal* texture, uint32_t level = 0)
{
    IDirect3DSurface9* surface = nullptr;
    // Only a 2D texture with a live device texture and an existing level gets past this check.
    // Everything else gives an empty vector, which cannot equal the non-empty expectations of the
    // callers.
    auto* texture2D = dynamic_cast<D3DDriver::D3DTexture2D*>(texture);
    if (!texture2D || !texture2D->GetTexture() || FAILED(texture2D->GetTexture()->GetSurfaceLevel(level, &surface)))
        return {};
    std::vector<uint8_t> bytes = Control::SurfaceBytes(surface);
    // GetSurfaceLevel added a reference. Without this release the surface would outlive its
    // texture and show up in the leak check of the staging test.
    surface->Release();
    return bytes;
}

// Fills a whole level of a 2D texture with one byte through Lock and Unlock.
void FillLevel(Graphics::Texture2D& texture, uint32_t level, uint8_t value)
{
    Graphics::LockedRect locked;
    texture.Lock(level, nullptr, locked, 0);
    // This assertion leaves only FillLevel, not the calling test. The test runs on and fails
    // later, when it compares the texels.
    ASSERT_NE(locked.bits, nullptr);
    // A level's side halves per step but never falls below one texel: a 4 x 16 texture at level 3
    // is 1 x 2. The row length below is width times bytes per texel, so this helper suits formats
    // stored texel by texel, not DXT blocks.
    const uint32_t width = std::max(1, texture.GetWidth() >> level);
    const uint32_t height = std::max(1, texture.GetHeight() >> level);
    for (uint32_t row = 0; row < height; ++row)
        std::memset(static_cast<uint8_t*>(locked.bits) + row * locked.pitch, value,
                    width * static_cast<uint32_t>(texture.GetBytesPerTexel()));
    texture.Unlock(level);
}

// Gives each test a ready driver and a list of textures to destroy at the end. A test that creates
// a cube or volume directly must add it to the list itself, since only Make2D does so.
class TextureTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
    }
    void TearDown() override
    {
        // The textures have to go while the driver still exists, so this runs before the base
        // class takes its turn. A test that drops the driver itself must empty the list first;
        // with an empty list the driver is not touched here.
        for (Graphics::TextureInternal* texture : textures)
            driver->DestroyTexture(texture);
        D3DDriverFixture::TearDown();
    }

    // The argument order differs from the driver's: here the pool comes before the format, so that
    // the format can have a default, while CreateTexture2D takes the format first. A refused
    // creation returns null and is not added to the list.
    Graphics::Texture2D* Make2D(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t pool,
                                uint32_t format = kA8R8G8B8)
    {
        Graphics::TextureInternal* texture = driver->CreateTexture2D(width, height, levels, usage, format, pool);
        if (texture)
            textures.push_back(texture);
        return static_cast<Graphics::Texture2D*>(texture);
    }

    // Takes the device through a loss and a recovery with another back-buffer size. The size is
    // set before the loss, so the recovery already works with it.
    void RecoverWithBackBuffer(UINT width, UINT height)
    {
        D3DDriver::DeviceSettings settings = driver->GetDeviceSettings();
        settings.presentParameters.BackBufferWidth = width;
        settings.presentParameters.BackBufferHeight = height;
        driver->SetDeviceSettings(settings);
        Control::LoseDevice(Device());
        // Direct3D 9 reports a lost device in two stages, and only the second, "not reset", allows
        // a Reset. Recovery is therefore tried only after both steps.
        Control::MakeNotReset(Device());
        ASSERT_TRUE(driver->RecoverLostDevice());
    }

    // Textures still to be destroyed by TearDown. Each may appear once, and one that a test
    // destroys itself must be taken out.
    std::vector<Graphics::TextureInternal*> textures;
};

TEST_F(TextureTest, CreationFollowsTheUsageAndPoolRulesAndCountsItsFootprint)
{
    enum Kind
    {
        Flat,
        Cube,
        Volume
    };
    // One creation request and what must come of it. The usage and pool asked for are kept apart
    // from those of the device object, because the driver may change both.
    struct Case
    {
        const char* name;
        Kind kind;
        uint32_t size, levels, usage, format, pool;
        // The device's record and the footprint; usage ~0 means no texture is made.
        DWORD d3dUsage;
        D3DPOOL d3dPool;
        uint32_t deviceBytes;
    };
    // A level count of 0 asks for the whole chain. A 64 x 64 level of 4-byte texels takes 16384
    // bytes. Whole flat and cube chains count as four thirds of the top level, rounded down: 32768
    // becomes 43690, and 6 x 1024 = 6144 becomes 8192, although the cube's levels add up to 8184.
    // The volume chain is 2048 + 256 + 32 + 4 = 2340. A side of 256 has nine levels, so ten are
    // refused.
    const Case cases[] = {
        {"render target asked managed", Flat, 64, 1, 8, kA8R8G8B8, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 16384},
        {"default pool gets dynamic", Flat, 64, 1, 0, kA8R8G8B8, 0, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, 16384},
        {"managed never dynamic", Flat, 64, 1, 1, kA8R8G8B8, 1, 0, D3DPOOL_MANAGED, 16384},
        {"DXT1 whole chain", Flat, 256, 0, 0, kDxt1, 1, 0, D3DPOOL_MANAGED, 43690},
        {"DXT1 nine levels", Flat, 256, 9, 0, kDxt1, 1, 0, D3DPOOL_MANAGED, 43690},
        {"cube one level", Cube, 16, 1, 0, kA8R8G8B8, 1, 0, D3DPOOL_MANAGED, 6144},
        {"cube whole chain", Cube, 16, 0, 0, kA8R8G8B8, 1, 0, D3DPOOL_MANAGED, 8192},
        {"cube render target", Cube, 16, 1, 8, kA8R8G8B8, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 6144},
        {"volume two levels", Volume, 8, 2, 0, kA8R8G8B8, 0, 0, D3DPOOL_MANAGED, 2048 + 256},
        {"volume whole chain", Volume, 8, 0, 0, kA8R8G8B8, 0, 0, D3DPOOL_MANAGED, 2340},
        {"format 38", Flat, 64, 1, 0, 38, 1, ~0u, D3DPOOL_DEFAULT, 0},
        {"format 39", Flat, 64, 1, 0, 39, 1, ~0u, D3DPOOL_DEFAULT, 0},
        {"format past the table", Cube, 64, 1, 0, 41, 1, ~0u, D3DPOOL_DEFAULT, 0},
        {"pool 4", Flat, 64, 1, 0, kA8R8G8B8, 4, ~0u, D3DPOOL_DEFAULT, 0},
        {"levels past the chain", Flat, 256, 10, 0, kA8R8G8B8, 1, ~0u, D3DPOOL_DEFAULT, 0},
        {"no size", Volume, 0, 1, 0, kA8R8G8B8, 0, ~0u, D3DPOOL_DEFAULT, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The volume call takes no pool, so the pool column means nothing in the volume rows; they
        // expect the managed pool throughout.
        Graphics::TextureInternal* texture =
            c.kind == Flat   ? driver->CreateTexture2D(c.size, c.size, c.levels, c.usage, c.format, c.pool)
            : c.kind == Cube ? driver->CreateTextureCubeMap(c.size, c.levels, c.usage, c.format, c.pool)
                             : driver->CreateTextureVolume(c.size, c.size, c.size, c.levels, c.usage, c.format);
        if (c.d3dUsage == ~0u)
        {
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_NE(texture, nullptr);
        // Added to the list before the checks, so that the texture is destroyed even when one of
        // them fails.
        textures.push_back(texture);
        const D3D9StandIn::ObjectRecord record = RecordOf(texture);
        EXPECT_EQ(record.usage, c.d3dUsage);
        EXPECT_EQ(record.pool, c.d3dPool);
        EXPECT_EQ(record.format, Graphics::kTextureFormatTable[c.format].d3dFormat);
        EXPECT_EQ(texture->GetFormat(), c.format);
        EXPECT_EQ(texture->GetBytesPerTexel(), static_cast<int32_t>(Graphics::kTextureFormatTable[c.format].bytesPerTexel));
        EXPECT_EQ(DeviceBytesOf(texture), c.deviceBytes);
        // The pool reported is the one really used, not the one asked for: the render target
        // requested with pool 1 reports D3DPOOL_DEFAULT. Volumes report -1.
        EXPECT_EQ(texture->GetPool(), c.kind == Volume ? -1 : static_cast<int32_t>(c.d3dPool));
    }
    // Every refusal says why.
    EXPECT_GE(log.GraphicsLines().size(), 6u);
}

TEST_F(TextureTest, DefaultPoolLevelsGoThroughAStagingTextureOfTheLevelSize)
{
    // With 16 as the longer side the chain has five levels, 0 to 4. Level 3 is 1 x 2, because 4 >>
    // 3 gives 0 and is raised to 1.
    Graphics::Texture2D* texture = Make2D(4, 16, 0, 0, Graphics::PoolDefault);
    ASSERT_NE(texture, nullptr);
    Graphics::LockedRect locked;
    texture->Lock(3, nullptr, locked, 0);
    ASSERT_NE(locked.bits, nullptr);
    // Only the staging texture lives in system memory here, so this list shows its size and count.
    // It must match the locked level, not the 4 x 16 top level.
    const std::vector<D3D9StandIn::ObjectRecord> staging =
        Control::LiveObjects(ObjectKind::Texture, D3DPOOL_SYSTEMMEM);
    ASSERT_EQ(staging.size(), 1u);
    EXPECT_EQ(staging[0].width, 1u);
    EXPECT_EQ(staging[0].height, 2u);
    EXPECT_EQ(staging[0].levels, 1u);
    EXPECT_EQ(staging[0].usage, 0u);
    // Two rows of one 4-byte texel. The second is reached through the pitch, which may be larger
    // than the 4 bytes a row uses.
    std::memset(locked.bits, 0x3C, 4);
    std::memset(static_cast<uint8_t*>(locked.bits) + locked.pitch, 0x3C, 4);
    texture->Unlock(3);
    EXPECT_EQ(LevelBytes(texture, 3), std::vector<uint8_t>(8, 0x3C));

    // Levels beyond the chain and outside rectangles lock nothing.
    const RECT outside{0, 0, 2, 2};
    // Level 5 is one past the chain. The rectangle tried next is 2 texels wide on a level 1 texel
    // wide. In both cases the bits must come back null, although the earlier lock left a pointer
    // in the same variable.
    texture->Lock(5, nullptr, locked, 0);
    EXPECT_EQ(locked.bits, nullptr);
    texture->Lock(3, &outside, locked, 0);
    EXPECT_EQ(locked.bits, nullptr);
    // Callers may unlock without checking whether the lock worked, so an unlock after a refused
    // lock has to be harmless.
    texture->Unlock(3);

    // A cube face goes through the staging texture of its edge, only the locked rectangle uploaded.
    Graphics::TextureInternal* made = driver->CreateTextureCubeMap(4, 1, 0, kA8R8G8B8, Graphics::PoolDefault);
    ASSERT_NE(made, nullptr);
    textures.push_back(made);
    auto* cube = static_cast<Graphics::TextureCubeMap*>(made);
    // The inner 2 x 2 texels of a 4 x 4 face, so each locked row is 8 bytes. Face number 2 is
    // D3DCUBEMAP_FACE_POSITIVE_Y, whose surface is read back below.
    const RECT inner{1, 1, 3, 3};
    cube->Lock(2, 0, &inner, locked, 0);
    ASSERT_NE(locked.bits, nullptr);
    std::memset(locked.bits, 0x77, 8);
    std::memset(static_cast<uint8_t*>(locked.bits) + locked.pitch, 0x77, 8);
    cube->Unlock(2, 0);
    IDirect3DSurface9* face = nullptr;
    ASSERT_EQ(static_cast<D3DDriver::D3DTextureCubeMap*>(cube)->GetCubeTexture()->GetCubeMapSurface(
                  D3DCUBEMAP_FACE_POSITIVE_Y, 0, &face),
              D3D_OK);
    // The border must keep its zeros, which shows that the upload stopped at the rectangle. The
    // first written texel, (1, 1), starts at byte (1 x 4 + 1) x 4 = 20.
    std::vector<uint8_t> expected(4 * 4 * 4, 0);
    for (int row = 1; row < 3; ++row)
        std::memset(expected.data() + (row * 4 + 1) * 4, 0x77, 8);
    EXPECT_EQ(Control::SurfaceBytes(face), expected);
    face->Release();

    // A read-only lock reads the staging texture and writes nothing back.
    FillLevel(*texture, 0, 0x12);
    // A second 4 x 16 texture shares the staging texture and leaves 0xEE in it. If the read-only
    // unlock below uploaded anything, the first texture would lose its 0x12.
    Graphics::TextureInternal* sameSize = Make2D(4, 16, 1, 0, Graphics::PoolDefault);
    ASSERT_NE(sameSize, nullptr);
    FillLevel(*static_cast<Graphics::Texture2D*>(sameSize), 0, 0xEE);
    texture->Lock(0, nullptr, locked, Graphics::LockReadOnly);
    ASSERT_NE(locked.bits, nullptr);
    texture->Unlock(0);
    EXPECT_EQ(LevelBytes(texture), std::vector<uint8_t>(4 * 16 * 4, 0x12));

    // The staging textures go with the driver.
    EXPECT_EQ(D3DDriver::D3DStagingCache::GetEntryCount(), 3u);
    // Three sizes were staged, 1 x 2, 4 x 4 and 4 x 16, and the last served two textures, hence
    // three entries. The textures are destroyed first, while the driver is there to do it.
    for (Graphics::TextureInternal* made : textures)
        driver->DestroyTexture(made);
    // TearDown would otherwise destroy the same textures again, through a driver that is gone.
    textures.clear();
    driver.reset();
    EXPECT_EQ(D3DDriver::D3DStagingCache::GetEntryCount(), 0u);
    EXPECT_TRUE(Control::Leaks().empty());
}

TEST_F(TextureTest, ARectangleWrittenThroughTheCopyChangesExactlyThoseTexelsAtAPaddedPitch)
{
    // Device rows are padded past the texels, as real drivers pad them.
    Control::SetPitchAlignment(64);
    // Two default-pool textures of equal size and format, so that both go through the same staging
    // texture.
    Graphics::Texture2D* texture = Make2D(8, 8, 1, 0, Graphics::PoolDefault);
    Graphics::Texture2D* other = Make2D(8, 8, 1, 0, Graphics::PoolDefault);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(other, nullptr);
    FillLevel(*texture, 0, 0x11);
    // The other texture leaves its texels in the shared staging texture.
    FillLevel(*other, 0, 0xEE);

    // Three by three texels away from every edge, so that an upload too large on any side would
    // bring in texels of 0xEE.
    const RECT rect{2, 3, 5, 6};
    Graphics::LockedRect locked;
    driver->LockTextureRect(texture, 0, &rect, locked, 0);
    ASSERT_NE(locked.bits, nullptr);
    // The pitch is that of the copy, 8 texels of 4 bytes, and not the device's, where the same row
    // is padded to 64. Code that mixed the two up would shear the rows.
    EXPECT_EQ(locked.pitch, 32);
    // Each of the nine texels gets its own byte, 0x40 to 0x48, so that swapped rows or columns are
    // noticed too.
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 3; ++x)
            std::memset(static_cast<uint8_t*>(locked.bits) + row * locked.pitch + x * 4, 0x40 + row * 3 + x, 4);
    driver->UnlockTextureRect(texture, 0, &rect, locked, 0);

    std::vector<uint8_t> expected(8 * 8 * 4, 0x11);
    // The rectangle's first texel lands at (2, 3) of the level, which is byte (3 x 8 + 2) x 4 =
    // 104 without padding.
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 3; ++x)
            std::memset(expected.data() + ((3 + row) * 8 + 2 + x) * 4, 0x40 + row * 3 + x, 4);
    EXPECT_EQ(LevelBytes(texture), expected);
    EXPECT_EQ(LevelBytes(other), std::vector<uint8_t>(8 * 8 * 4, 0xEE));

    // The same rectangle through the recording driver: the replay uploads it.
    {
        DriverTest::RecordingRig rig(driver.get());
        // The last two rows and columns, so the rectangle's right and bottom edges coincide with
        // the level's.
        const RECT corner{6, 6, 8, 8};
        rig.recorder.LockTextureRect(texture, 0, &corner, locked, 0);
        ASSERT_NE(locked.bits, nullptr);
        std::memset(locked.bits, 0x99, 8);
        std::memset(static_cast<uint8_t*>(locked.bits) + locked.pitch, 0x99, 8);
        rig.recorder.UnlockTextureRect(texture, 0, &corner, locked, 0);
        // Until the replay the written bytes exist only on the recording side, so the last texel
        // still holds the first fill.
        EXPECT_EQ(LevelBytes(texture)[(7 * 8 + 7) * 4], 0x11);
        rig.ReplayHere();
    }
    for (int row = 6; row < 8; ++row)
        for (int x = 6; x < 8; ++x)
            std::memset(expected.data() + (row * 8 + x) * 4, 0x99, 4);
    EXPECT_EQ(LevelBytes(texture), expected);
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(TextureTest, ARegionCopyTakesTheSourceRectangleToTheTargetsAtItsEdgesAndInWholeBlocks)
{
    Control::SetPitchAlignment(64);
    // The source lies in the default pool and the target in the managed one; the DXT1 copy further
    // down goes the other way round.
    Graphics::Texture2D* source = Make2D(8, 8, 1, 0, Graphics::PoolDefault);
    Graphics::Texture2D* target = Make2D(8, 8, 1, 0, Graphics::PoolManaged);
    ASSERT_TRUE(source && target);
    // Texel (x, y) of the source holds the byte y x 8 + x four times.
    std::vector<uint8_t> pattern(8 * 8 * 4);
    // The byte is the texel's index, 0 to 63, which makes every texel of the source distinct.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i / 4);
    // 32 is the pitch of the array passed in, 8 texels of 4 bytes; the device's rows are 64 bytes
    // apart.
    ASSERT_TRUE(source->UploadLevel(0, pattern.data(), 32));
    FillLevel(*target, 0, 0x11);

    // The source's bottom-right corner to the target's top-left one.
    ASSERT_TRUE(target->CopyRegionFrom(*source, RECT{6, 5, 8, 8}, RECT{0, 0, 2, 3}, 0));
    std::vector<uint8_t> expected(8 * 8 * 4, 0x11);
    // Target texel (0, 0) comes from source texel (6, 5), whose byte is 5 x 8 + 6 = 46.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            std::memset(expected.data() + (y * 8 + x) * 4, (5 + y) * 8 + 6 + x, 4);
    EXPECT_EQ(LevelBytes(target), expected);
    EXPECT_EQ(LevelBytes(source), pattern);

    // DXT1 (8 bytes a block): the whole 16 x 8 level is 2 rows of 4 blocks; a 4 x 4 region one block.
    Graphics::Texture2D* blocks = Make2D(16, 8, 1, 0, Graphics::PoolManaged, kDxt1);
    Graphics::Texture2D* blockTarget = Make2D(16, 8, 1, 0, Graphics::PoolDefault, kDxt1);
    ASSERT_TRUE(blocks && blockTarget);
    // Every byte of the 64 differs, 0x80 to 0xBF, so a block taken from the wrong place or copied
    // in part shows up.
    std::vector<uint8_t> blockBytes(2 * 4 * 8);
    for (size_t i = 0; i < blockBytes.size(); ++i)
        blockBytes[i] = static_cast<uint8_t>(0x80 + i);
    ASSERT_TRUE(blocks->UploadLevel(0, blockBytes.data(), 32));
    // The target is set to zeros first, so that the comparison of the blocks around the copied one
    // rests on known bytes.
    const std::vector<uint8_t> noBlocks(blockBytes.size(), 0);
    ASSERT_TRUE(blockTarget->UploadLevel(0, noBlocks.data(), 32));
    ASSERT_TRUE(blockTarget->CopyRegionFrom(*blocks, RECT{4, 4, 8, 8}, RECT{12, 0, 16, 4}, 0));
    std::vector<uint8_t> expectedBlocks(blockBytes.size(), 0);
    // Texel (4, 4) is in block row 1, column 1, so block 5 at byte 40. Texel (12, 0) is in block
    // row 0, column 3, so block 3 at byte 24.
    std::memcpy(expectedBlocks.data() + 3 * 8, blockBytes.data() + (4 + 1) * 8, 8);
    EXPECT_EQ(LevelBytes(blockTarget), expectedBlocks);
    ASSERT_TRUE(blockTarget->CopyRegionFrom(*blocks, RECT{0, 0, 16, 8}, RECT{0, 0, 16, 8}, 0));
    EXPECT_EQ(LevelBytes(blockTarget), blockBytes);
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(TextureTest, RegionCopiesOfOtherFormatsOrPastTheLevelWriteNothing)
{
    // The source has two levels and the target one, so the level case below fails on the target
    // alone.
    Graphics::Texture2D* source = Make2D(8, 8, 2, 0, Graphics::PoolManaged);
    Graphics::Texture2D* target = Make2D(8, 8, 1, 0, Graphics::PoolDefault);
    Graphics::Texture2D* otherFormat = Make2D(8, 8, 1, 0, Graphics::PoolManaged, kDxt1);
    Graphics::TextureInternal* cube = driver->CreateTextureCubeMap(8, 1, 0, kA8R8G8B8, Graphics::PoolManaged);
    ASSERT_TRUE(source && target && otherFormat && cube);
    textures.push_back(cube);
    FillLevel(*source, 0, 0x55);
    FillLevel(*target, 0, 0x11);
    // Each row breaks one rule while the rest of the request is in order, so that a refusal can be
    // traced to that rule. The DXT1 rectangles of the format case, for example, lie on whole
    // blocks, and the rectangles of the self-copy do not overlap.
    struct Case
    {
        const char* name;
        Graphics::TextureInternal* from;
        Graphics::Texture2D* to;
        RECT sourceRect, targetRect;
        uint32_t level;
    };
    const Case cases[] = {
        {"another format", otherFormat, target, {0, 0, 4, 4}, {0, 0, 4, 4}, 0},
        {"source past the right", source, target, {6, 0, 9, 2}, {0, 0, 3, 2}, 0},
        {"target past the bottom", source, target, {0, 0, 2, 2}, {0, 7, 2, 9}, 0},
        {"negative corner", source, target, {-1, 0, 1, 1}, {0, 0, 2, 1}, 0},
        {"inverted", source, target, {4, 4, 2, 2}, {4, 4, 2, 2}, 0},
        {"sizes differ", source, target, {0, 0, 2, 2}, {0, 0, 3, 2}, 0},
        {"level past the target's chain", source, target, {0, 0, 1, 1}, {0, 0, 1, 1}, 1},
        {"off the blocks", otherFormat, otherFormat, {2, 0, 6, 4}, {0, 0, 4, 4}, 0},
        {"itself", target, target, {0, 0, 2, 2}, {4, 4, 6, 6}, 0},
        {"a cube map", cube, target, {0, 0, 2, 2}, {0, 0, 2, 2}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each refusal must log exactly one line: none would hide the reason, and two would mean
        // that the checks went on after the first failure.
        const size_t linesBefore = log.GraphicsLines().size();
        EXPECT_FALSE(c.to->CopyRegionFrom(*c.from, c.sourceRect, c.targetRect, c.level));
        EXPECT_EQ(log.GraphicsLines().size(), linesBefore + 1);
    }
    EXPECT_EQ(LevelBytes(target), std::vector<uint8_t>(8 * 8 * 4, 0x11));
    // Rectangles of no texels within their levels copy, read and write nothing and succeed; an
    // empty one outside its level is still refused.
    const RECT empties[] = {{3, 3, 3, 3}, {0, 5, 8, 5}, {8, 0, 8, 8}};
    // Serves both directions. A read that wrote something would change the 0xAB here, and a write
    // that copied something would put 0xAB into the target, which must still be all 0x11 at the
    // end.
    uint8_t untouched[4] = {0xAB, 0xAB, 0xAB, 0xAB};
    for (const RECT& empty : empties)
    {
        EXPECT_TRUE(target->CopyRegionFrom(*source, empty, empty, 0));
        EXPECT_TRUE(target->ReadRect(0, empty, untouched, 4));
        EXPECT_TRUE(target->WriteRect(0, empty, untouched, 4));
    }
    EXPECT_EQ(untouched[0], 0xAB);
    // Column 9 lies past the 8-texel level. Column 8, used in the list above, is the right edge
    // itself and still counts as inside.
    EXPECT_FALSE(target->ReadRect(0, RECT{9, 0, 9, 2}, untouched, 4));
    EXPECT_FALSE(target->CopyRegionFrom(*source, RECT{3, 3, 3, 3}, RECT{3, 3, 4, 3}, 0)) << "sizes differ";
    EXPECT_EQ(LevelBytes(target), std::vector<uint8_t>(8 * 8 * 4, 0x11));
    EXPECT_FALSE(cube->CopyRegionFrom(*source, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}, 0)) << "cube maps copy nothing";
    // A cube map has no single width to report, and -1 says so.
    EXPECT_EQ(cube->GetWidth(), -1);
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(TextureTest, RecordedRegionUpdatesAreOneCommandEachAndReachTheDeviceBesideAnotherThreadsTexture)
{
    Control::SetPitchAlignment(64);
    Graphics::Texture2D* recorded = Make2D(16, 16, 1, 0, Graphics::PoolDefault);
    Graphics::Texture2D* direct = Make2D(16, 16, 1, 0, Graphics::PoolManaged);
    ASSERT_TRUE(recorded && direct);
    FillLevel(*recorded, 0, 0);
    FillLevel(*direct, 0, 0);
    // Writes one byte into every texel of the rectangle through the driver's rectangle lock.
    const auto update = [](Graphics::GraphicsDriver& through, Graphics::Texture2D* texture, const RECT& rect,
                           uint8_t value) {
        // Runs on both threads further down, so it keeps its state in locals. It returns a bool
        // because gtest's fatal assertions need a function that returns void.
        Graphics::LockedRect locked;
        through.LockTextureRect(texture, 0, &rect, locked, 0);
        if (!locked.bits)
            return false;
        for (LONG row = 0; row < rect.bottom - rect.top; ++row)
            std::memset(static_cast<uint8_t*>(locked.bits) + row * locked.pitch, value, (rect.right - rect.left) * 4);
        through.UnlockTextureRect(texture, 0, &rect, locked, 0);
        return true;
    };
    // The index of a quarter is (y / 8) x 2 + x / 8, and the expected images below are built from
    // the same formula.
    const RECT quarters[4] = {{0, 0, 8, 8}, {8, 0, 16, 8}, {0, 8, 8, 16}, {8, 8, 16, 16}};
    DriverTest::RecordingRig rig(driver.get());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(update(rig.recorder, recorded, quarters[i], static_cast<uint8_t>(0x10 + i)));
    EXPECT_EQ(rig.Buffer().PendingCount(), 4) << "one command per unlock";
    // The first fill went straight through the driver, so the zeros are already on the device,
    // while the four recorded updates are not.
    EXPECT_EQ(LevelBytes(recorded), std::vector<uint8_t>(16 * 16 * 4, 0)) << "nothing reaches the device yet";
    rig.ReplayHere();
    // The quarters end up as 0x10, 0x11, 0x12 and 0x13, in the order of the list.
    std::vector<uint8_t> expected(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            std::memset(expected.data() + (y * 16 + x) * 4, 0x10 + (y / 8) * 2 + x / 8, 4);
    EXPECT_EQ(LevelBytes(recorded), expected);

    // The render thread uploads this thread's updates while another thread updates its own texture
    // through the device driver at once.
    constexpr int kRounds = 300;
    // Replay moves to its own thread here. From now on this thread only records, and the surfaces
    // must not be read until the render thread has finished.
    rig.StartRenderThread();
    std::thread other([&] {
        for (int round = 0; round < kRounds; ++round)
            EXPECT_TRUE(update(*driver, direct, quarters[round % 4], static_cast<uint8_t>(0x80 + round % 4)));
    });
    // A quarter gets the same value in every round, since both depend on round % 4. The final
    // image is therefore the same however the threads interleave.
    for (int round = 0; round < kRounds; ++round)
        EXPECT_TRUE(update(rig.recorder, recorded, quarters[round % 4], static_cast<uint8_t>(0x40 + round % 4)));
    // The order matters: the other thread ends first, then the recorded commands drain, then the
    // render thread stops. Only after that is no upload left that could change the levels compared
    // below.
    other.join();
    rig.frontEnd.WaitForRenderCommands();
    rig.StopRenderThread();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            std::memset(expected.data() + (y * 16 + x) * 4, (y / 8) * 2 + x / 8, 4);
    // Both images are the quarter's index plus a base, so the bottom-right quarter is 0x43 in the
    // recorded texture and 0x83 in the direct one. A mix-up between the two uploads shows at once.
    std::vector<uint8_t> expectedRecorded = expected, expectedDirect = expected;
    for (uint8_t& byte : expectedRecorded)
        byte += 0x40;
    for (uint8_t& byte : expectedDirect)
        byte += 0x80;
    EXPECT_EQ(LevelBytes(recorded), expectedRecorded);
    EXPECT_EQ(LevelBytes(direct), expectedDirect);
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(TextureTest, RectangleLocksOutsideTheLevelOrOfOtherKindsAreRefused)
{
    // Level 0 is 8 x 4 and level 1 is 4 x 2, so the case on level 1 reaches just one row too far.
    Graphics::Texture2D* texture = Make2D(8, 4, 2, 0, Graphics::PoolManaged);
    Graphics::Texture2D* compressed = Make2D(8, 8, 1, 0, Graphics::PoolManaged, kDxt1);
    Graphics::TextureInternal* cube = driver->CreateTextureCubeMap(8, 1, 0, kA8R8G8B8, Graphics::PoolManaged);
    ASSERT_TRUE(texture && compressed && cube);
    textures.push_back(cube);
    struct Case
    {
        const char* name;
        Graphics::TextureInternal* texture;
        uint32_t level;
        RECT rect;
    };
    // An empty rectangle is refused here, unlike in CopyRegionFrom, ReadRect and WriteRect, where
    // it succeeds without copying anything.
    const Case cases[] = {
        {"empty", texture, 0, {2, 2, 2, 3}},       {"inverted", texture, 0, {4, 1, 2, 3}},
        {"negative", texture, 0, {-1, 0, 2, 2}},   {"past the right", texture, 0, {6, 0, 9, 2}},
        {"past level 1", texture, 1, {0, 0, 4, 3}}, {"level past the chain", texture, 2, {0, 0, 1, 1}},
        {"block format", compressed, 0, {0, 0, 4, 4}}, {"cube map", cube, 0, {0, 0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t linesBefore = log.GraphicsLines().size();
        // The bits start out non-null, so the null expected below must have been written by the
        // refused lock.
        Graphics::LockedRect locked{7, this};
        driver->LockTextureRect(c.texture, c.level, &c.rect, locked, 0);
        EXPECT_EQ(locked.bits, nullptr);
        EXPECT_EQ(log.GraphicsLines().size(), linesBefore + 1);
        // The unlock of a refused lock changes nothing and leaves the copy lock free.
        driver->UnlockTextureRect(c.texture, c.level, &c.rect, locked, 0);
    }
    // The copy lock is free: another thread can lock the texture.
    std::thread([&] {
        // The check needs a second thread, as the test's own thread might get past a lock that it
        // still held itself. The null rectangle stands for the whole level.
        Graphics::LockedRect locked;
        driver->LockTextureRect(texture, 1, nullptr, locked, 0);
        EXPECT_NE(locked.bits, nullptr);
        driver->UnlockTextureRect(texture, 1, nullptr, locked, 0);
    }).join();
}

TEST_F(TextureTest, TwoThreadsFillingDefaultPoolTexturesOfOneSizeBothEndRight)
{
    constexpr int kRounds = 200;
    Graphics::Texture2D* first = Make2D(16, 16, 1, 0, Graphics::PoolDefault);
    Graphics::Texture2D* second = Make2D(16, 16, 1, 0, Graphics::PoolDefault);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both threads use the staging texture of one size, so the bytes of one would reach the
    // other's texture if the time from Lock to Unlock were not kept exclusive.
    const auto fill = [](Graphics::Texture2D* texture, uint8_t base) {
        for (int round = 0; round < kRounds; ++round)
            FillLevel(*texture, 0, static_cast<uint8_t>(base + round % 2));
    };
    const size_t linesBefore = log.GraphicsLines().size();
    std::thread one(fill, first, 0x20);
    std::thread two(fill, second, 0x80);
    one.join();
    two.join();
    // The last round is 199, an odd number, so each texture ends at its base plus one: 0x21 and
    // 0x81.
    EXPECT_EQ(LevelBytes(first), std::vector<uint8_t>(16 * 16 * 4, 0x21));
    EXPECT_EQ(LevelBytes(second), std::vector<uint8_t>(16 * 16 * 4, 0x81));
    EXPECT_EQ(log.GraphicsLines().size(), linesBefore);
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(TextureTest, DeviceLossKeepsManagedTexelsAndRemakesScaledTargets)
{
    // One texture for each fate after a loss: a plain default-pool one that is not remade, managed
    // ones that keep their device object, and a render target that is made anew.
    Graphics::Texture2D* plain = Make2D(32, 32, 1, 0, Graphics::PoolDefault);
    Graphics::Texture2D* managed = Make2D(32, 32, 1, 0, Graphics::PoolManaged);
    Graphics::Texture2D* drawn = Make2D(64, 64, 1, Graphics::UsageRenderTarget, Graphics::PoolDefault);
    Graphics::TextureInternal* cube = driver->CreateTextureCubeMap(8, 1, 0, kA8R8G8B8, Graphics::PoolManaged);
    Graphics::TextureInternal* volume = driver->CreateTextureVolume(4, 4, 4, 1, 0, kA8R8G8B8);
    ASSERT_TRUE(plain && managed && drawn && cube && volume);
    textures.push_back(cube);
    textures.push_back(volume);
    FillLevel(*managed, 0, 0x5D);
    Graphics::RenderTarget* target = driver->CreateRenderTarget(drawn, 2, kD24S8);
    ASSERT_NE(target, nullptr);
    drawn->SetRenderTarget(target);
    // Only the width is tied to the back buffer. The height has no share yet, which is why it
    // keeps the texture's 64 texels after the first recovery.
    target->widthScale = 0.5f;
    EXPECT_EQ(target->flags, Graphics::RenderTarget::HasColour | Graphics::RenderTarget::HasDepth |
                                 Graphics::RenderTarget::HasStencil);

    RecoverWithBackBuffer(800, 600);
    EXPECT_FALSE(plain->HasDeviceTexture());
    // Filled with a non-null pointer beforehand, so that a lock which simply returned would be
    // noticed.
    Graphics::LockedRect locked{4, this};
    plain->Lock(0, nullptr, locked, 0);
    EXPECT_EQ(locked.bits, nullptr);
    plain->Unlock(0);
    EXPECT_TRUE(managed->HasDeviceTexture());
    EXPECT_EQ(LevelBytes(managed), std::vector<uint8_t>(32 * 32 * 4, 0x5D));
    EXPECT_TRUE(cube->HasDeviceTexture());
    EXPECT_TRUE(volume->HasDeviceTexture());

    // Half the new back buffer's width, the texture's own height; the depth surface follows.
    EXPECT_EQ(target->GetWidth(), 400);
    EXPECT_EQ(target->GetHeight(), 64);
    EXPECT_TRUE(drawn->HasDeviceTexture());
    // The texture itself must take on the new size, both in what it reports and in its device
    // object, and not only the target that wraps it.
    EXPECT_EQ(drawn->GetWidth(), 400);
    EXPECT_EQ(RecordOf(drawn).width, 400u);
    ASSERT_NE(target->GetColourSurface(), nullptr);
    ASSERT_NE(target->GetDepthSurface(), nullptr);
    D3DSURFACE_DESC depth{};
    target->GetDepthSurface()->GetDesc(&depth);
    EXPECT_EQ(depth.Width, 400u);
    EXPECT_EQ(target->viewport->GetWidth(), 400u);

    // A share so small that it rounds to nothing still makes a texel.
    target->heightScale = 0.0001f;
    // The width becomes 640 x 0.5 = 320. The height would be 480 x 0.0001 = 0.048, which is raised
    // to 1, since a surface of height 0 cannot be created.
    RecoverWithBackBuffer(640, 480);
    EXPECT_EQ(target->GetWidth(), 320);
    EXPECT_EQ(target->GetHeight(), 1);
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(TextureTest, ARecordedBindMarksTheTargetBoundAtOnceAndTheReplayBindsIt)
{
    Graphics::Texture2D* drawn = Make2D(16, 16, 1, Graphics::UsageRenderTarget, Graphics::PoolDefault);
    ASSERT_NE(drawn, nullptr);
    Graphics::RenderTarget* target = driver->CreateRenderTarget(drawn, 0, 0);
    ASSERT_NE(target, nullptr);
    drawn->SetRenderTarget(target);
    // GetRenderTarget adds a reference, which is given back at once. The pointer returned is
    // therefore good for comparing only and must not be used to reach the surface.
    const auto boundSurface = [this] {
        IDirect3DSurface9* bound = nullptr;
        Device()->GetRenderTarget(0, &bound);
        if (bound)
            bound->Release();
        return bound;
    };
    DriverTest::RecordingRig rig(driver.get());
    rig.recorder.SetRenderTarget(target, 0, true, false);
    // The flag changes while recording, so the recording thread can rely on it, whereas the device
    // still has its former target until the replay.
    EXPECT_TRUE(target->IsBound());
    EXPECT_NE(boundSurface(), target->GetColourSurface());
    rig.ReplayHere();
    EXPECT_EQ(boundSurface(), target->GetColourSurface());
}

// The front end's part: the table of bound targets, checked while the target's surfaces still live.
class BoundTableFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    void RemoveBoundRenderTarget(Graphics::RenderTarget* target) override
    {
        // The pointer is kept for comparison only, because the target is destroyed soon after this
        // call.
        removed.push_back(target);
        // Has to be asked during the call itself. If the driver released the surfaces before it
        // removed the target from the table, this would come out false.
        colourAliveAtRemoval = target->GetColourSurface() != nullptr;
    }
    std::vector<Graphics::RenderTarget*> removed;
    bool colourAliveAtRemoval = false;
};

TEST_F(TextureTest, TargetsBindTheirSurfacesAndLeaveTheBoundTableFirstWhenDestroyed)
{
    // The driver reports removals to the registered graphics service, so this object must be in
    // place before any target is destroyed.
    BoundTableFrontEnd frontEnd;
    Ydrin::AppServices services;
    services.graphics = &frontEnd;
    Ydrin::RegisterAppServices(services);

    Graphics::Texture2D* drawn = Make2D(32, 16, 1, Graphics::UsageRenderTarget, Graphics::PoolDefault);
    ASSERT_NE(drawn, nullptr);
    // The cube is a valid render-target texture, and yet no target can be made from it, as the
    // refusal below shows.
    Graphics::TextureInternal* cube = driver->CreateTextureCubeMap(8, 1, 8, kA8R8G8B8, Graphics::PoolDefault);
    ASSERT_NE(cube, nullptr);
    textures.push_back(cube);
    EXPECT_EQ(driver->CreateRenderTarget(cube, 0, 0), nullptr);
    EXPECT_EQ(driver->CreateRenderTarget(nullptr, 0, 0), nullptr);

    // A back-buffer target shares the device's depth surface.
    Graphics::RenderTarget* backBuffer = driver->CreateBackBufferTarget(0, 0);
    ASSERT_NE(backBuffer, nullptr);
    EXPECT_EQ(backBuffer->GetWidth(), 640);
    EXPECT_TRUE(backBuffer->flags & Graphics::RenderTarget::HasDepth);

    Graphics::RenderTarget* target = driver->CreateRenderTarget(drawn, 0, 0);
    ASSERT_NE(target, nullptr);
    // A depth format of 0 makes no depth surface, so colour is the only flag.
    EXPECT_EQ(target->flags, Graphics::RenderTarget::HasColour);
    EXPECT_EQ(target->GetWidth(), 32);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(Device()->GetDepthStencilSurface(&depth), D3D_OK);
    depth->Release();

    driver->SetRenderTarget(target, 0, true, false);
    EXPECT_TRUE(target->IsBound());
    IDirect3DSurface9* bound = nullptr;
    ASSERT_EQ(Device()->GetRenderTarget(0, &bound), D3D_OK);
    EXPECT_EQ(bound, target->GetColourSurface());
    bound->Release();
    // Binding a target without depth also takes the depth surface off the device. Otherwise the
    // former one, made for another size, would stay bound beside it.
    EXPECT_EQ(Device()->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    // Clears the target's own flag. The next bind is what changes the surfaces on the device.
    target->ClearBoundFlag();
    EXPECT_FALSE(target->IsBound());

    // The back-buffer target binds the device's depth surface back.
    driver->SetRenderTarget(backBuffer, 0, true, true);
    ASSERT_EQ(Device()->GetDepthStencilSurface(&depth), D3D_OK);
    EXPECT_EQ(depth, backBuffer->GetDepthSurface());
    depth->Release();
    driver->CopyBackBuffer(target, 0);
    // Half of the 32 x 16 target in each direction; the null source rectangle takes the whole back
    // buffer.
    const RECT half{0, 0, 16, 8};
    driver->StretchRenderTarget(backBuffer, target, nullptr, &half, 7);
    // One StretchRect for each of the two calls above, the plain copy included.
    EXPECT_EQ(Control::Journal("StretchRect").size(), 2u);

    // Destroyed by hand, since the target was never attached to its texture through
    // SetRenderTarget.
    driver->DestroyRenderTarget(target);
    ASSERT_EQ(frontEnd.removed.size(), 1u);
    EXPECT_EQ(frontEnd.removed[0], target);
    EXPECT_TRUE(frontEnd.colourAliveAtRemoval);
    // A back-buffer target leaves the table the same way. Destroying null must do nothing, so the
    // count ends at two and not three.
    driver->DestroyRenderTarget(backBuffer);
    driver->DestroyRenderTarget(nullptr);
    driver->DestroyTexture(nullptr);
    EXPECT_EQ(frontEnd.removed.size(), 2u);
    // The front end is a local object. The registration has to be cleared before it goes out of
    // scope, because TearDown still destroys textures afterwards.
    Ydrin::RegisterAppServices({});
}
}
