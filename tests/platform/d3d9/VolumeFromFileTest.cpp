// D3DXCreateVolumeTextureFromFileInMemoryEx of the headless D3DX: DDS volume files at their own
// size or within the one asked for, by leaving out top levels; anything else is refused.
#include "platform/d3d9/D3DX9Tex.h"
#include "platform/d3d9/StandIn.h"
#include "tests/platform/d3d9/D3D9Fixture.h"
#include "tests/support/TextureFileWriter.h"

#include <gtest/gtest.h>

namespace VolumeFromFileTestLocal
{
using D3D9StandIn::Control;
using namespace TextureFileWriter;

class VolumeFromFileTest : public D3D9Test::DeviceFixture
{
protected:
    // The base fixture has to be set up before the device is made. When the assertion fails the
    // test body is skipped but TearDown still runs, which is why it checks both pointers for null.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        if (volume)
            volume->Release();
        if (device)
            device->Release();
        DeviceFixture::TearDown();
    }

    // The one side serves as width, height and depth. The volume of an earlier call is released
    // and the pointer cleared first, so a null pointer after a refused load shows that this call
    // made nothing.
    HRESULT Load(const Bytes& file, UINT side, UINT levels, D3DFORMAT format)
    {
        if (volume)
            volume->Release();
        volume = nullptr;
        return D3DXCreateVolumeTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), side,
                                                         side, side, levels, 0, format, D3DPOOL_MANAGED,
                                                         D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &volume);
    }

    // Level `level` of the volume, slice by slice and row by row without padding.
    Bytes LevelBytes(UINT level, UINT rowBytes)
    {
        // A locked row or slice may be longer than its texels, so each row is found through the
        // two pitches and only its first rowBytes bytes are copied. A lock that fails gives an
        // empty result, which no expected level equals.
        D3DVOLUME_DESC desc{};
        volume->GetLevelDesc(level, &desc);
        D3DLOCKED_BOX locked{};
        if (volume->LockBox(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return {};
        Bytes bytes;
        for (UINT slice = 0; slice < desc.Depth; ++slice)
            for (UINT row = 0; row < desc.Height; ++row)
            {
                const auto* from = static_cast<const uint8_t*>(locked.pBits) + size_t(slice) * locked.SlicePitch +
                                   size_t(row) * locked.RowPitch;
                bytes.insert(bytes.end(), from, from + rowBytes);
            }
        volume->UnlockBox(level);
        return bytes;
    }

    IDirect3DDevice9* device = nullptr;
    IDirect3DVolumeTexture9* volume = nullptr;
};

TEST_F(VolumeFromFileTest, AVolumeLoadsWithinTheAskedSizeFromItsLowerLevels)
{
    // The wide alignment makes the pitch differ from the 32 bytes of an eight-texel row, so code
    // that took rows as tightly packed would show.
    Control::SetPitchAlignment(64);
    const Bytes file = MakeDDS({.width = 8, .height = 8, .depth = 8, .levels = 4, .caps2 = kVolume});
    ASSERT_EQ(Load(file, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN), D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 4u);
    // The texels follow the 128 bytes of DDS magic and header. Level 0 has 8 * 8 * 8 texels of 4
    // bytes, 2048 in all.
    EXPECT_EQ(LevelBytes(0, 32), Bytes(file.begin() + 128, file.begin() + 128 + 2048));

    // Side 4 leaves out the 8-texel level, so the file's second level becomes level 0. Its 4 * 4 *
    // 4 * 4 = 256 bytes start 2048 bytes into the data, and two of the three remaining levels are
    // kept.
    ASSERT_EQ(Load(file, 4, 2, D3DFMT_A8R8G8B8), D3D_OK);
    D3DVOLUME_DESC desc{};
    volume->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Depth, 4u);
    EXPECT_EQ(volume->GetLevelCount(), 2u);
    EXPECT_EQ(LevelBytes(0, 16), Bytes(file.begin() + 128 + 2048, file.begin() + 128 + 2048 + 256));

    // 24-bit texels widen into an asked X8R8G8B8.
    const Bytes wide = MakeDDS({.format = kRgb24, .width = 2, .height = 1, .depth = 2, .caps2 = kVolume});
    // Each slice is one row of two texels: six file bytes become eight, with a zero as every
    // fourth byte.
    ASSERT_EQ(Load(wide, D3DX_DEFAULT, 1, D3DFMT_X8R8G8B8), D3D_OK);
    EXPECT_EQ(LevelBytes(0, 8), (Bytes{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}));
}

TEST_F(VolumeFromFileTest, AnythingButAWholeVolumeThatFitsIsRefused)
{
    const DDSFile volumeFile{.width = 4, .height = 4, .depth = 4, .levels = 1, .caps2 = kVolume};
    DDSFile flat = volumeFile, shortFile = volumeFile;
    flat.caps2 = 0;
    // The single level needs 4 * 4 * 4 * 4 = 256 bytes, so this file is one byte short.
    shortFile.dataBytes = 255;
    const Bytes whole = MakeDDS(volumeFile);
    struct Refusal
    {
        const char* name;
        Bytes file;
        UINT side;
        D3DFORMAT format;
    };
    const Refusal refusals[] = {
        {"not a volume", MakeDDS(flat), D3DX_DEFAULT, D3DFMT_UNKNOWN},
        {"short", MakeDDS(shortFile), D3DX_DEFAULT, D3DFMT_UNKNOWN},
        {"no level fits", whole, 2, D3DFMT_UNKNOWN},
        {"another format", whole, D3DX_DEFAULT, D3DFMT_DXT1},
        {"header only", Bytes(whole.begin(), whole.begin() + 100), D3DX_DEFAULT, D3DFMT_UNKNOWN},
    };
    for (const Refusal& refusal : refusals)
    {
        EXPECT_EQ(Load(refusal.file, refusal.side, D3DX_DEFAULT, refusal.format), D3DXERR_INVALIDDATA) << refusal.name;
        EXPECT_EQ(volume, nullptr) << refusal.name;
    }
    // A refusal must also leave no half-made texture alive in the device.
    EXPECT_TRUE(Control::LiveObjects(D3D9StandIn::ObjectKind::VolumeTexture).empty());
}
}
