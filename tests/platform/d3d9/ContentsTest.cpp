/*
 * Checks where bytes and texels end up when surfaces of the headless Direct3D 9 device are locked,
 * copied, cleared, stretched or filled. The tests write through a lock or a device call, read the
 * result back through Control::SurfaceBytes, which returns rows without pitch padding, and compare
 * single bytes or whole texels. The fixture creates the device before a test body runs. Steps
 * inside a test build on each other: an expected value is often what an earlier step left behind,
 * so reordering the steps changes the results.
 */
#include "tests/platform/d3d9/D3D9Fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using D3D9StandIn::Control;

namespace
{
class D3D9Contents : public D3D9Test::DeviceFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because MakeDevice needs the window and the Direct3D
        // object it creates.
        D3D9Test::DeviceFixture::SetUp();
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
    }

    // Reads one four-byte texel from tightly packed rows. The width must be that of the surface
    // the bytes came from, and x and y must lie inside it, as nothing is checked here. The copy
    // through memcpy avoids an unaligned or wrongly typed read.
    static uint32_t TexelAt(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t x, uint32_t y)
    {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + (size_t(y) * width + x) * 4, 4);
        return v;
    }

    IDirect3DDevice9* device = nullptr;
};
}

TEST_F(D3D9Contents, PaddedPitchShowsInLocksAndPitchBlindWritesLandWrong)
{
    IDirect3DTexture9* natural = nullptr;
    ASSERT_EQ(device->CreateTexture(20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &natural, nullptr), D3D_OK);
    // The alignment changes between the two creations. The first texture still locks with its
    // natural pitch of 20 * 4 = 80 bytes afterwards, while the second gets rows of 256.
    Control::SetPitchAlignment(256);
    IDirect3DTexture9* padded = nullptr;
    ASSERT_EQ(device->CreateTexture(20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &padded, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(natural->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 80);
    natural->UnlockRect(0);

    // Row y written at y * pitch reads back whole; written at y * row size (pitch-blind) it does not.
    ASSERT_EQ(padded->LockRect(0, &locked, nullptr, 0), D3D_OK);
    ASSERT_EQ(locked.Pitch, 256);
    // Fills the 80 used bytes of the rows at offsets 0, 256, 512 and 768 with 0x10 to 0x13.
    for (int y = 0; y < 4; ++y)
        std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 0x10 + y, 80);
    padded->UnlockRect(0);
    IDirect3DSurface9* level = nullptr;
    padded->GetSurfaceLevel(0, &level);
    std::vector<uint8_t> bytes = Control::SurfaceBytes(level);
    // 20 texels * 4 bytes * 4 rows = 320, so the padding is not part of the returned bytes.
    ASSERT_EQ(bytes.size(), 320u);
    EXPECT_EQ(bytes[80 * 3 + 5], 0x13);

    ASSERT_EQ(padded->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The same four rows written 80 bytes apart land at offsets 0, 80, 160 and 240. The last one
    // covers 240 to 319 and so crosses offset 256, where the real second row starts; the third row
    // at 512 keeps its 0x12 from the first pass.
    for (int y = 0; y < 4; ++y)
        std::memset(static_cast<uint8_t*>(locked.pBits) + y * 80, 0x20 + y, 80);
    padded->UnlockRect(0);
    bytes = Control::SurfaceBytes(level);
    EXPECT_EQ(bytes[5], 0x20);
    EXPECT_EQ(bytes[80 * 1 + 5], 0x23); // the fourth row spilled into the second
    EXPECT_EQ(bytes[80 * 2 + 5], 0x12); // the third row was never reached
    // A sub-rectangle starts at its first texel inside the padded rows.
    const RECT rect{3, 2, 5, 4};
    // The lock starts at 2 * 256 + 3 * 4 = 524, inside the third row, and the pitch still steps to
    // the next full row.
    ASSERT_EQ(padded->LockRect(0, &locked, &rect, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], 0x12);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[locked.Pitch], 0x13);
    // A level that is already locked refuses a second lock, and the first unlock then ends the
    // only lock there is, so another unlock is refused too.
    EXPECT_EQ(padded->LockRect(0, &locked, &rect, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(padded->UnlockRect(0), D3D_OK);
    EXPECT_EQ(padded->UnlockRect(0), D3DERR_INVALIDCALL);
    level->Release();
}

TEST_F(D3D9Contents, BlockFormatsLockWholeBlocks)
{
    IDirect3DTexture9* texture = nullptr;
    // Zero levels asks for the full chain: 16, 8, 4, 2 and 1 texels make five.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u);
    D3DLOCKED_RECT whole{};
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    EXPECT_EQ(whole.Pitch, 32); // four blocks of eight bytes
    texture->UnlockRect(0);
    struct Case
    {
        UINT level;
        RECT rect;
        HRESULT expected;
        ptrdiff_t offset; // from the level's first block
    };
    // An offset is the block row times 32 plus the block column times 8: a rectangle from (8, 12)
    // starts at block (2, 3), so 3 * 32 + 2 * 8 = 112. The refused ones have a left edge of 2, a
    // bottom edge of 6, a bottom past the level, no width, or a level past the chain.
    const Case cases[] = {
        {0, {4, 4, 8, 8}, D3D_OK, 32 + 8},
        {0, {8, 12, 16, 16}, D3D_OK, 3 * 32 + 2 * 8},
        {0, {2, 0, 6, 4}, D3DERR_INVALIDCALL, 0},
        {0, {0, 0, 4, 6}, D3DERR_INVALIDCALL, 0},
        {0, {0, 0, 16, 20}, D3DERR_INVALIDCALL, 0},
        {0, {4, 4, 4, 8}, D3DERR_INVALIDCALL, 0},
        // Levels smaller than a block lock whole: their edge counts as aligned.
        {3, {0, 0, 2, 2}, D3D_OK, 0},
        {4, {0, 0, 1, 1}, D3D_OK, 0},
        {5, {0, 0, 1, 1}, D3DERR_INVALIDCALL, 0},
    };
    for (const Case& c : cases)
    {
        D3DLOCKED_RECT base{};
        // Level 5 does not exist, so it has no first block to compare with. For the others the
        // whole level is unlocked again at once, since the lock under test would otherwise be
        // refused.
        if (c.level < 5)
        {
            ASSERT_EQ(texture->LockRect(c.level, &base, nullptr, 0), D3D_OK);
            texture->UnlockRect(c.level);
        }
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(c.level, &locked, &c.rect, 0), c.expected)
            << c.level << ": " << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
        // Only a lock that succeeded has an address to compare and needs an unlock.
        if (c.expected == D3D_OK)
        {
            EXPECT_EQ(static_cast<uint8_t*>(locked.pBits) - static_cast<uint8_t*>(base.pBits), c.offset);
            texture->UnlockRect(c.level);
        }
    }
    // The top level of a block texture is a whole number of blocks.
    IDirect3DTexture9* odd = nullptr;
    // The width of 10 is no multiple of four; the height of 16 would be fine.
    EXPECT_EQ(device->CreateTexture(10, 16, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &odd, nullptr), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(D3D9Contents, DefaultPoolTexturesAreWrittenThroughStagingCopies)
{
    IDirect3DTexture9* staging = nullptr;
    IDirect3DTexture9* shown = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
    // Four texels across give three levels (4, 2, 1), where the staging texture has four.
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &shown, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    // A default-pool texture made without the dynamic usage cannot be locked, which is why the
    // staging copy is needed.
    EXPECT_EQ(shown->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    // Marks the first texel of the levels with 0x40 to 0x43. The smallest level is a single texel,
    // so four bytes just fit.
    for (UINT level = 0; level < 4; ++level)
    {
        ASSERT_EQ(staging->LockRect(level, &locked, nullptr, 0), D3D_OK);
        std::memset(locked.pBits, 0x40 + level, 4);
        staging->UnlockRect(level);
    }
    // The 8 x 8 source has one level more than the 4 x 4 destination: its level 1 lands on level 0.
    ASSERT_EQ(device->UpdateTexture(staging, shown), D3D_OK);
    // The destination levels hold 0x41, 0x42 and 0x43; the 0x40 of the largest source level is not
    // copied.
    for (UINT level = 0; level < 3; ++level)
    {
        IDirect3DSurface9* surface = nullptr;
        shown->GetSurfaceLevel(level, &surface);
        EXPECT_EQ(Control::SurfaceBytes(surface)[0], 0x41 + level);
        surface->Release();
    }
    // The copy goes one way only, from system memory to the default pool.
    EXPECT_EQ(device->UpdateTexture(shown, staging), D3DERR_INVALIDCALL);
    staging->Release();
    shown->Release();
}

TEST_F(D3D9Contents, ClearStretchUpdateFillAndReadBackMoveTexels)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Clear fills the target inside the viewport only.
    const D3DVIEWPORT9 viewport{10, 20, 100, 50, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF112233, 0.5f, 7),
              D3D_OK);
    std::vector<uint8_t> bytes = Control::SurfaceBytes(back);
    // The viewport covers x from 10 to 109 and y from 20 to 69, so these are its first and last
    // texels, and the next two lie just outside it.
    EXPECT_EQ(TexelAt(bytes, 640, 10, 20), 0xFF112233u);
    EXPECT_EQ(TexelAt(bytes, 640, 109, 69), 0xFF112233u);
    EXPECT_EQ(TexelAt(bytes, 640, 110, 69), 0u);
    EXPECT_EQ(TexelAt(bytes, 640, 10, 19), 0u);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    bytes = Control::SurfaceBytes(depth);
    // A D24S8 texel holds the depth in its upper 24 bits and the stencil in the lower eight. A
    // depth of 0.5 is 0.5 * 0xFFFFFF, rounded to 0x800000.
    EXPECT_EQ(TexelAt(bytes, 640, 10, 20), (uint32_t(0x800000) << 8) | 7u);
    // A depth-only clear keeps each texel's stencil and a stencil-only one its depth, also where
    // the texels differ: the corner of the viewport is cleared again with another stencil first.
    const D3DRECT corner{10, 20, 12, 22};
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_STENCIL, 0, 1.0f, 3), D3D_OK);
    // The stencil argument of 0 is ignored without the stencil flag: the corner keeps its 3 and
    // the rest its 7, while the depth becomes 0xFFFFFF.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    bytes = Control::SurfaceBytes(depth);
    EXPECT_EQ(TexelAt(bytes, 640, 10, 20), (uint32_t(0xFFFFFF) << 8) | 3u);
    EXPECT_EQ(TexelAt(bytes, 640, 109, 69), (uint32_t(0xFFFFFF) << 8) | 7u);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 9), D3D_OK);
    bytes = Control::SurfaceBytes(depth);
    EXPECT_EQ(TexelAt(bytes, 640, 11, 21), (uint32_t(0xFFFFFF) << 8) | 9u);
    EXPECT_EQ(TexelAt(bytes, 640, 110, 69), 0u);
    // An odd width ends the row in half a word: its last texel is cleared as the others.
    const D3DRECT odd{20, 30, 23, 31};
    ASSERT_EQ(device->Clear(1, &odd, D3DCLEAR_STENCIL, 0, 1.0f, 5), D3D_OK);
    bytes = Control::SurfaceBytes(depth);
    for (uint32_t x = 19; x <= 23; ++x)
        EXPECT_EQ(TexelAt(bytes, 640, x, 30), (uint32_t(0xFFFFFF) << 8) | (x >= 20 && x < 23 ? 5u : 9u)) << x;
    EXPECT_EQ(TexelAt(bytes, 640, 21, 31), (uint32_t(0xFFFFFF) << 8) | 9u);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, 7), D3D_OK);
    depth->Release();
    const D3DRECT rect{0, 0, 5, 5};
    // A count of one without a rectangle list is refused. The next call is accepted, although its
    // rectangle lies wholly outside the viewport.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    bytes = Control::SurfaceBytes(back);
    EXPECT_EQ(TexelAt(bytes, 640, 12, 22), 0xFF112233u); // outside the rectangle

    // The back-buffer hook, then a nearest-texel stretch to a half-size target.
    IDirect3DSwapChain9* chain = nullptr;
    device->GetSwapChain(0, &chain);
    // The colour carries the texel's own coordinates, x in the low twelve bits and y above them,
    // so a later read shows where a texel came from.
    ASSERT_TRUE(Control::FillBackBuffer(chain, 0, [](uint32_t x, uint32_t y) { return 0xFF000000u | (y << 12) | x; }));
    chain->Release();
    IDirect3DSurface9* half = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(320, 240, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &half, nullptr),
              D3D_OK);
    ASSERT_EQ(device->StretchRect(back, nullptr, half, nullptr, D3DTEXF_POINT), D3D_OK);
    IDirect3DSurface9* readBack = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(320, 240, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &readBack, nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(half, readBack), D3D_OK);
    bytes = Control::SurfaceBytes(readBack);
    // Halving both sizes makes texel (7, 5) of the target come from (14, 10) of the back buffer.
    EXPECT_EQ(TexelAt(bytes, 320, 7, 5), 0xFF000000u | (10u << 12) | 14u);
    // The back buffer is no system-memory surface and cannot take read-back data; just as a
    // system-memory surface cannot be the target of a stretch.
    EXPECT_EQ(device->GetRenderTargetData(half, back), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(back, nullptr, readBack, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);

    // UpdateSurface: a rectangle of a system-memory surface to a point of a default-pool one.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(readBack->LockRect(&locked, nullptr, 0), D3D_OK);
    // Changes texel (0, 0) only; the others still hold the stretched copy, which the later check
    // of texel (301, 200) relies on.
    std::memset(locked.pBits, 0xAB, 4);
    readBack->UnlockRect();
    const RECT source{0, 0, 2, 2};
    const POINT at{300, 200};
    // Leaves only the two calls below for the journal check.
    Control::ClearJournal();
    ASSERT_EQ(device->UpdateSurface(readBack, &source, half, &at), D3D_OK);
    // A 2 x 2 block placed here would reach x = 321 and y = 241, past the 320 x 240 target.
    const POINT outside{319, 239};
    EXPECT_EQ(device->UpdateSurface(readBack, &source, half, &outside), D3DERR_INVALIDCALL);
    // The journal shows which part went where, also for a refused call.
    const std::string surfaces =
        "#" + std::to_string(Control::IdOf(readBack)) + ", #" + std::to_string(Control::IdOf(half)) + ", ";
    std::vector<std::string> calls;
    for (const D3D9StandIn::JournalEntry& entry : Control::Journal("UpdateSurface"))
        calls.push_back(entry.arguments);
    EXPECT_EQ(calls, (std::vector<std::string>{surfaces + "0 0 2 2, 300 200", surfaces + "0 0 2 2, 319 239"}));
    ASSERT_EQ(device->GetRenderTargetData(half, readBack), D3D_OK);
    bytes = Control::SurfaceBytes(readBack);
    EXPECT_EQ(TexelAt(bytes, 320, 300, 200), 0xABABABABu);
    EXPECT_EQ(TexelAt(bytes, 320, 301, 200), 0xFF000002u); // the read-back copy of texel (2, 0)

    // ColorFill: the rectangle, or the whole surface, with the colour; the journal shows which.
    const RECT fill{4, 6, 8, 9};
    ASSERT_EQ(device->ColorFill(half, &fill, 0xFF00FF00), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(half, readBack), D3D_OK);
    bytes = Control::SurfaceBytes(readBack);
    EXPECT_EQ(TexelAt(bytes, 320, 4, 6), 0xFF00FF00u);
    EXPECT_EQ(TexelAt(bytes, 320, 7, 8), 0xFF00FF00u);
    // The right edge of 8 is exclusive, so the fill ends at x = 7.
    EXPECT_NE(TexelAt(bytes, 320, 8, 8), 0xFF00FF00u);
    ASSERT_EQ(device->ColorFill(half, nullptr, 0xFF0000FF), D3D_OK);
    calls.clear();
    for (const D3D9StandIn::JournalEntry& entry : Control::Journal("ColorFill"))
        calls.push_back(entry.arguments);
    const std::string target = "#" + std::to_string(Control::IdOf(half));
    // The journal writes colours in decimal: 4278255360 is 0xFF00FF00 and 4278190335 is
    // 0xFF0000FF.
    EXPECT_EQ(calls, (std::vector<std::string>{target + ", 4278255360, 4 6 8 9", target + ", 4278190335, null"}));
    half->Release();
    readBack->Release();
    back->Release();
    EXPECT_TRUE(Control::Errors().empty());
}
