// The headless D3DX's textures made to measure, its surface conversion with the DXT1 encoder and
// what its file writers refuse. The written files themselves are read back by the driver's
// screenshot tests with independent readers.

#include "platform/d3d9/D3DX9Tex.h"
#include "platform/d3d9/StandIn.h"
#include "tests/platform/d3d9/D3D9Fixture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace D3DXSurfaceTestLocal
{
using D3D9StandIn::Control;

// Keeps one device per test in a member, so that a test may replace it and TearDown still releases
// the current one.
class D3DXSurfaceTest : public D3D9Test::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // The device goes before the base class destroys its window. It is null when SetUp failed
        // to make one.
        if (device)
            device->Release();
        DeviceFixture::TearDown();
    }

    // A system-memory surface of the format, filled through its lock with one colour per texel.
    IDirect3DTexture9* Texture(UINT width, UINT height, D3DFORMAT format)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_SYSTEMMEM, &texture, nullptr), D3D_OK);
        return texture;
    }
    // Hands out a borrowed pointer: the reference from GetSurfaceLevel is given back at once, and
    // the surface lives as long as its texture. Callers must not release it or use it after the
    // texture is gone.
    static IDirect3DSurface9* Level(IDirect3DTexture9* texture)
    {
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(0, &surface);
        surface->Release();
        return surface;
    }

    IDirect3DDevice9* device = nullptr;
};

TEST_F(D3DXSurfaceTest, TexturesAreMadeToTheSizeRules)
{
    struct Case
    {
        UINT width, height, levels;
        D3DFORMAT format;
        bool powerOfTwoDevice;
        UINT wantWidth, wantHeight, wantLevels;
        D3DFORMAT wantFormat;
    };
    // A size of zero or D3DX_DEFAULT becomes 256, and an unknown format A8R8G8B8. Zero levels
    // gives the full chain, nine for a width of 436. On a device limited to powers of two 436 x
    // 250 grows to 512 x 256, block formats round up to whole blocks (6 x 10 to 8 x 12), and 20
    // requested levels are cut to the four that 8 x 4 has.
    const Case cases[] = {
        {0, D3DX_DEFAULT, 1, D3DFMT_X8R8G8B8, false, 256, 256, 1, D3DFMT_X8R8G8B8},
        {436, 256, 0, D3DFMT_UNKNOWN, false, 436, 256, 9, D3DFMT_A8R8G8B8},
        {436, 250, 1, D3DFMT_X8R8G8B8, true, 512, 256, 1, D3DFMT_X8R8G8B8},
        {6, 10, 1, D3DFMT_DXT1, false, 8, 12, 1, D3DFMT_DXT1},
        {8, 4, 20, D3DFMT_A8R8G8B8, false, 8, 4, 4, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases)
    {
        D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
        for (D3DCAPS9& caps : profile.adapters[0].caps)
            caps.TextureCaps = c.powerOfTwoDevice ? (caps.TextureCaps | D3DPTEXTURECAPS_POW2) &
                                                        ~D3DPTEXTURECAPS_NONPOW2CONDITIONAL
                                                  : caps.TextureCaps & ~D3DPTEXTURECAPS_POW2;
        // A profile only reaches Direct3D objects created after it is set, so both the device and
        // the object behind it are replaced for the case.
        Control::SetProfile(profile);
        device->Release();
        d3d->Release();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        device = MakeDevice();
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(device, c.width, c.height, c.levels, 0, c.format, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.wantWidth) << c.width;
        EXPECT_EQ(desc.Height, c.wantHeight) << c.height;
        EXPECT_EQ(desc.Format, c.wantFormat);
        EXPECT_EQ(texture->GetLevelCount(), c.wantLevels);
        texture->Release();
    }
}

TEST_F(D3DXSurfaceTest, Dxt1BlocksTakeTheSmallestAndLargestColoursAsEndPointsInFourColourMode)
{
    IDirect3DTexture9* source = Texture(8, 4, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* blocks = Texture(8, 4, D3DFMT_DXT1);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(source->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 8; ++x)
        {
            // Block 0: two colours in a checker; block 1: one flat colour.
            const DWORD colour = x < 4 ? ((x + y) % 2 ? 0x00F80000u : 0x000000F8u) : 0x00208040u;
            // Rows are stepped in bytes by the pitch, texels within a row as whole words.
            reinterpret_cast<DWORD*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = colour;
        }
    source->UnlockRect(0);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(Level(blocks), nullptr, nullptr, Level(source), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              D3D_OK);
    const std::vector<uint8_t> bytes = Control::SurfaceBytes(Level(blocks));
    // 8 x 4 texels are two blocks of eight bytes: two 16-bit end points, then sixteen two-bit
    // codes.
    ASSERT_EQ(bytes.size(), 16u);
    const auto word16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
    const auto word32 = [&](size_t at) { return word16(at) | word16(at + 2) << 16; };
    // End points: the per-channel maximum (0xF800F8 as 565) first, the minimum (black) second.
    EXPECT_EQ(word16(0), 0xF81Fu);
    EXPECT_EQ(word16(2), 0x0000u);
    // Each checker texel is two thirds of the way to an end point: codes 2 (nearer colour 0) or 3.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_GE((word32(4) >> (2 * i)) & 3, 2u) << i;
    // A flat block: equal end points and every texel on colour 0.
    EXPECT_EQ(word16(8), word16(10));
    // Equal end points select the three-colour mode, where code 3 means transparent black, so the
    // codes have to stay 0.
    EXPECT_EQ(word32(12), 0u);
    source->Release();
    blocks->Release();
}

TEST_F(D3DXSurfaceTest, ConversionsAndSavesRefuseWhatTheyCannotDo)
{
    IDirect3DTexture9* source = Texture(8, 8, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* wide = Texture(8, 8, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* blocks = Texture(8, 8, D3DFMT_DXT1);
    IDirect3DTexture9* floats = Texture(8, 8, D3DFMT_A32B32G32R32F);
    const RECT half{2, 0, 6, 4};
    const RECT outside{4, 4, 12, 8};
    // X8R8G8B8 to A8R8G8B8 scales by point sampling and sets alpha.
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(Level(wide), nullptr, nullptr, Level(source), nullptr, &half, 0, 0), D3D_OK);
    EXPECT_EQ(Control::SurfaceBytes(Level(wide))[3], 0xFF);
    // Here the rectangle applies to the destination, and its left edge of 2 cuts through a block.
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(Level(blocks), nullptr, &half, Level(source), nullptr, nullptr, 0, 0),
              D3DERR_INVALIDCALL);
    // The right edge of 12 lies past the source's width of 8.
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(Level(wide), nullptr, nullptr, Level(source), nullptr, &outside, 0, 0),
              D3DERR_INVALIDCALL);
    // Floating-point texels are not accepted as a source, neither here nor by the file writer
    // below.
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(Level(wide), nullptr, nullptr, Level(floats), nullptr, nullptr, 0, 0),
              D3DERR_INVALIDCALL);

    QmTest::ScratchFolder folder;
    const std::string name = folder.Path() + "/refused.png";
    // Widens the path character by character, which holds for plain ASCII paths.
    const std::u16string wideName(name.begin(), name.end());
    const std::string missing = folder.Path() + "/no/such/folder.png";
    const std::u16string wideMissing(missing.begin(), missing.end());
    EXPECT_EQ(D3DXSaveSurfaceToFileW(wideName.c_str(), D3DXIFF_HDR, Level(source), nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileW(wideName.c_str(), D3DXIFF_PNG, Level(source), nullptr, &outside),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileW(wideName.c_str(), D3DXIFF_PNG, Level(floats), nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileW(wideMissing.c_str(), D3DXIFF_PNG, Level(source), nullptr, nullptr),
              D3DERR_INVALIDCALL);
    // Has to stand before the save below, which writes to the same name. It shows that the refused
    // saves left no file behind.
    EXPECT_FALSE(std::filesystem::exists(name));
    // A compressed texture can be saved, although a conversion into part of a block was refused.
    EXPECT_EQ(D3DXSaveTextureToFileW(wideName.c_str(), D3DXIFF_PNG, blocks, nullptr), D3D_OK);
    EXPECT_TRUE(std::filesystem::exists(name));
    for (IDirect3DTexture9* texture : {source, wide, blocks, floats})
        texture->Release();
}
}
