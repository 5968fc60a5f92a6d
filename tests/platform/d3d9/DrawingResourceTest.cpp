// Resources drawn: vertex and index buffers with their lock kinds, instancing, copies between
// surfaces, cube and volume textures, generated mipmaps, several targets at once, queries, the
// fixed-function calls, present and reset, and calls from two threads at once.

#include "tests/platform/d3d9/DrawingFixture.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace DrawingResourceTestLocal
{
using namespace ShaderTokens;
using D3D9Test::DrawVertex;
using D3D9Test::Hex;
using D3D9Test::Near;

// Each test starts from the state DrawingFixture leaves behind: shaders bound, target cleared,
// scene begun. An object pushed into `made` belongs to TearDown, which releases it before
// expecting the device's own count to reach zero. An object kept out of `made` has to be released
// by the test itself, or that last check fails.
class DrawingResources : public D3D9Test::DrawingFixture
{
protected:
    // Creates a vertex buffer owned by `made`, so callers must not release it. With `data` the
    // whole buffer is filled through an ordinary lock and `bytes` must not exceed the size of the
    // source. With null the contents stay unwritten, for tests that exercise the locks themselves.
    IDirect3DVertexBuffer9* Buffer(const void* data, UINT bytes, DWORD usage = 0, D3DPOOL pool = D3DPOOL_MANAGED)
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(bytes, usage, 0, pool, &buffer, nullptr), D3D_OK);
        made.push_back(buffer);
        if (data)
        {
            void* at = nullptr;
            buffer->Lock(0, 0, &at, 0);
            std::memcpy(at, data, bytes);
            buffer->Unlock();
        }
        return buffer;
    }

    // Writes four vertices in triangle strip order: top left, top right, bottom left, bottom
    // right. They lie at the fixed depth 0.5 with texture coordinates running from 0 to 1. `v`
    // must have room for four; the index lists in the tests below rely on this order.
    static void Corners(DrawVertex* v, float x0, float y0, float x1, float y1, DWORD colour)
    {
        v[0] = {EdgeX(x0), EdgeY(y0), 0.5f, 1.0f, colour, 0, 0};
        v[1] = {EdgeX(x1), EdgeY(y0), 0.5f, 1.0f, colour, 1, 0};
        v[2] = {EdgeX(x0), EdgeY(y1), 0.5f, 1.0f, colour, 0, 1};
        v[3] = {EdgeX(x1), EdgeY(y1), 0.5f, 1.0f, colour, 1, 1};
    }

    // A ps_3_0 shader sampling sampler 0 at the interpolated coordinate; `kind` 2, 3 or 4.
    IDirect3DPixelShader9* Sampling(DWORD kind = 2)
    {
        // The coordinate arrives in input register 1 here although the pass-through vertex shader
        // writes it to output 2. In shader model 3 the two stages are matched by usage and index,
        // TEXCOORD 0, and not by register number.
        return PixelShader(Code(D3DPS_VERSION(3, 0))
                               .Dcl(D3DDECLUSAGE_TEXCOORD, 0, Dst(kInput, 1))
                               .DclSampler(kind, 0)
                               .Op(kTex, {Dst(kColorOut, 0), Src(kInput, 1), Src(kSampler, 0)})
                               .End());
    }
};

TEST_F(DrawingResources, IndexedDrawsFromBuffersWithTheirLockKinds)
{
    // Two quads in one buffer; the indices name the second through the base vertex.
    DrawVertex vertices[8];
    Corners(vertices, 0, 0, 32, 32, 0xFFFF0000);
    Corners(vertices + 4, 32, 32, 64, 64, 0xFF00FF00);
    IDirect3DVertexBuffer9* buffer = Buffer(vertices, sizeof vertices);
    IDirect3DIndexBuffer9* indices = nullptr;
    // Twelve bytes hold six 16-bit indices, which is two triangles.
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    made.push_back(indices);
    void* at = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &at, 0), D3D_OK);
    // Splits the strip-ordered corners into the triangles 0-1-2 and 2-1-3. Both run clockwise on
    // the screen, so they would have the same facing if culling were turned on.
    const uint16_t list[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(at, list, sizeof list);
    indices->Unlock();
    device->SetStreamSource(0, buffer, 0, sizeof(DrawVertex));
    device->SetIndices(indices);
    // The base vertex 4 is added to each index, so indices 0 to 3 fetch vertices 4 to 7, the green
    // quad. Pixel (10, 10) staying black shows that the red quad was not fetched; the second draw,
    // with base 0, then adds it.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(Hex(Pixel(10, 10)), "FF000000");
    EXPECT_EQ(Hex(Pixel(50, 50)), "FF00FF00");
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(Hex(Pixel(10, 10)), "FFFF0000");

    // A dynamic buffer: a discarding lock writes the first quad, a no-overwrite lock appends the
    // second after the first was drawn; both stay drawn.
    Reset();
    IDirect3DVertexBuffer9* dynamic = Buffer(nullptr, sizeof vertices, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                             D3DPOOL_DEFAULT);
    // Discarding tells the driver that the old contents are no longer needed, so it need not wait
    // for draws that still use them. Only the first four vertices are written here, and only those
    // are drawn next.
    ASSERT_EQ(dynamic->Lock(0, sizeof(DrawVertex) * 4, &at, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(at, vertices, sizeof(DrawVertex) * 4);
    dynamic->Unlock();
    device->SetStreamSource(0, dynamic, 0, sizeof(DrawVertex));
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // A no-overwrite lock promises to leave alone whatever earlier draws may still read. The range
    // keeps that promise: a vertex takes 28 bytes, so it starts at byte 112, right after the first
    // quad.
    ASSERT_EQ(dynamic->Lock(sizeof(DrawVertex) * 4, sizeof(DrawVertex) * 4, &at, D3DLOCK_NOOVERWRITE), D3D_OK);
    std::memcpy(at, vertices + 4, sizeof(DrawVertex) * 4);
    dynamic->Unlock();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
    EXPECT_EQ(Hex(Pixel(10, 10)), "FFFF0000");
    EXPECT_EQ(Hex(Pixel(50, 50)), "FF00FF00");
    // A read-only lock reads what was written.
    ASSERT_EQ(dynamic->Lock(0, 0, &at, D3DLOCK_READONLY), D3D_OK);
    // Compares all eight vertices, so it also shows that the appending lock left the first half
    // unchanged.
    EXPECT_EQ(std::memcmp(at, vertices, sizeof vertices), 0);
    dynamic->Unlock();
}

TEST_F(DrawingResources, InstancesTakeTheirOwnStream)
{
    // Geometry: an 8 x 8 quad at the top left; per instance: an offset in texture coordinate 1.
    DrawVertex quad[4];
    Corners(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    IDirect3DVertexBuffer9* geometry = Buffer(quad, sizeof quad);
    // Clip space is 2 wide over 64 pixels, so 0.5 moves a quad 16 pixels, and a negative y moves
    // it down. The three instances cover [0, 8) x [0, 8), [16, 24) x [0, 8) and [16, 24) x [16,
    // 24). None has the offset (0, -0.5), which is why pixel (4, 20) must stay black.
    const float offsets[3][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, -0.5f}};
    IDirect3DVertexBuffer9* instances = Buffer(offsets, sizeof offsets);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    made.push_back(indices);
    void* at = nullptr;
    indices->Lock(0, 0, &at, 0);
    const uint16_t list[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(at, list, sizeof list);
    indices->Unlock();
    // Stream 0 keeps the DrawVertex layout but leaves its texture coordinate unread; the stride of
    // 28 steps over it. Stream 1 supplies only the offset, as TEXCOORD 1, which the shader below
    // must declare with the same usage and index.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END_ELEMENT,
    };
    IDirect3DVertexDeclaration9* layout = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &layout), D3D_OK);
    made.push_back(layout);
    // The move fills the whole position first, then the add replaces x and y alone through write
    // mask 0x3. The mask matters: a two-float element is expanded to (x, y, 0, 1), so an unmasked
    // add would turn w from 1 into 2 and halve the position after the divide.
    IDirect3DVertexShader9* shifted = VertexShader(Code(D3DVS_VERSION(3, 0))
                                                       .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
                                                       .Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kInput, 1))
                                                       .Dcl(D3DDECLUSAGE_TEXCOORD, 1, Dst(kInput, 2))
                                                       .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kOutput, 0))
                                                       .Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kOutput, 1))
                                                       .Op(kMov, {Dst(kOutput, 0), Src(kInput, 0)})
                                                       .Op(kAdd, {Dst(kOutput, 0, 0x3), Src(kInput, 0), Src(kInput, 2)})
                                                       .Op(kMov, {Dst(kOutput, 1), Src(kInput, 1)})
                                                       .End());
    ASSERT_NE(shifted, nullptr);
    device->SetVertexShader(shifted);
    device->SetVertexDeclaration(layout);
    device->SetStreamSource(0, geometry, 0, sizeof(DrawVertex));
    device->SetStreamSource(1, instances, 0, 8);
    // Stream 0 repeats the indexed geometry three times, once for each entry of `offsets`. Stream
    // 1 advances by one element per instance instead of per vertex. The count has to match the
    // offsets available in the instance buffer.
    device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 3);
    device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
    device->SetIndices(indices);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // Stream frequencies are device state and outlast the draw. A value of 1 returns both streams
    // to ordinary per-vertex reading.
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
    // Offsets of 0.5 in clip space are 16 pixels.
    EXPECT_EQ(Hex(Pixel(4, 4)), "FFFFFFFF");
    EXPECT_EQ(Hex(Pixel(20, 4)), "FFFFFFFF");
    EXPECT_EQ(Hex(Pixel(20, 20)), "FFFFFFFF");
    EXPECT_EQ(Hex(Pixel(4, 20)), "FF000000");
}

TEST_F(DrawingResources, CopiesBetweenSurfacesMoveWhatWasDrawn)
{
    // Clear with rectangles: only inside them.
    const D3DRECT rects[2] = {{0, 0, 8, 8}, {56, 56, 64, 64}};
    device->Clear(2, rects, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0);
    EXPECT_EQ(Hex(Pixel(4, 4)), "FF112233");
    EXPECT_EQ(Hex(Pixel(60, 60)), "FF112233");
    EXPECT_EQ(Hex(Pixel(32, 32)), "FF000000");

    // ColorFill of a rectangle of a plain surface, then StretchRect of it, point and linear.
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(2, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    const RECT left{0, 0, 1, 1}, right{1, 0, 2, 1};
    ASSERT_EQ(device->ColorFill(plain, &left, 0xFF000000), D3D_OK);
    ASSERT_EQ(device->ColorFill(plain, &right, 0xFFFFFFFF), D3D_OK);
    // Point filtering gives each of the two texels 32 columns of the target, so column 16 reads
    // the black one and column 48 the white one.
    ASSERT_EQ(device->StretchRect(plain, nullptr, target, nullptr, D3DTEXF_POINT), D3D_OK);
    EXPECT_EQ(Hex(Pixel(16, 32)), "FF000000");
    EXPECT_EQ(Hex(Pixel(48, 32)), "FFFFFFFF");
    // The texel centres land at x = 16 and x = 48, with a blend between them. Column 32 has its
    // centre at 32.5, about 52% of the way, so it is near 0x83; the bounds below leave room for
    // filter precision. Column 2 lies before the first centre and stays pure black.
    ASSERT_EQ(device->StretchRect(plain, nullptr, target, nullptr, D3DTEXF_LINEAR), D3D_OK);
    // The middle column lies halfway between the two texels.
    const DWORD middle = Pixel(32, 32);
    EXPECT_GT(middle & 0xFF, 0x60u) << Hex(middle);
    EXPECT_LT(middle & 0xFF, 0xA0u) << Hex(middle);
    EXPECT_EQ(Hex(Pixel(2, 32)), "FF000000");

    // UpdateSurface from system memory into a rectangle of the target.
    IDirect3DSurface9* system = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(system->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const DWORD texel = 0xFF00AA00;
            // Rows are stepped by the pitch the lock returned, not by width times four, since a
            // surface may pad its rows.
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
        }
    system->UnlockRect();
    const POINT to{10, 20};
    // A null source rectangle copies the whole 4 x 4 surface, so it covers x 10 to 13 and y 20 to
    // 23. The checks take its first and last pixel and the one just beyond its right edge.
    ASSERT_EQ(device->UpdateSurface(system, nullptr, target, &to), D3D_OK);
    EXPECT_EQ(Hex(Pixel(10, 20)), "FF00AA00");
    EXPECT_EQ(Hex(Pixel(13, 23)), "FF00AA00");
    // Beside it the stretched black half is still there.
    EXPECT_EQ(Hex(Pixel(14, 23)), "FF000000");

    // A locked target writes through: what is written by the CPU is there for the next draw's
    // blending.
    ASSERT_EQ(target->LockRect(&locked, nullptr, 0), D3D_OK);
    const DWORD written = 0xFF336699;
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + 40 * locked.Pitch + 40 * 4, &written, 4);
    target->UnlockRect();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With factors ZERO and ONE the result is source x 0 + destination x 1, so the white quad
    // changes nothing. The pixel keeps its value only if the blend read what the CPU wrote as its
    // destination.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    FullQuad(0xFFFFFFFF);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EXPECT_EQ(Hex(Pixel(40, 40)), "FF336699");
    // These two surfaces were never put in `made`, so their references are dropped here.
    system->Release();
    plain->Release();
}

TEST_F(DrawingResources, TexturesOfEveryKindUpdatedAndSampled)
{
    // UpdateTexture from system memory into a default-pool texture, then sampled.
    IDirect3DTexture9* source = nullptr;
    IDirect3DTexture9* placed = nullptr;
    // UpdateTexture copies from a system-memory texture into a default-pool one, which fixes the
    // pools of this pair.
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(2, 2, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &placed, nullptr),
              D3D_OK);
    made.push_back(source);
    made.push_back(placed);
    D3DLOCKED_RECT locked{};
    source->LockRect(0, &locked, nullptr, 0);
    const DWORD texels[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, texels, 8);
    source->UnlockRect(0);
    ASSERT_EQ(device->UpdateTexture(source, placed), D3D_OK);
    IDirect3DPixelShader9* flat = Sampling(2);
    ASSERT_NE(flat, nullptr);
    device->SetPixelShader(flat);
    device->SetTexture(0, placed);
    FullQuad();
    EXPECT_EQ(Hex(Pixel(32, 32)), "FF0000FF");

    // A cube: face +X red, -X green, the others blue; sampled along +X and -X.
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    made.push_back(cube);
    for (DWORD face = 0; face < 6; ++face)
    {
        // Face numbers follow the D3DCUBEMAP_FACES order, where 0 is +X and 1 is -X.
        cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0);
        const DWORD texel = face == 0 ? 0xFFFF0000 : (face == 1 ? 0xFF00FF00 : 0xFF0000FF);
        std::memcpy(locked.pBits, &texel, 4);
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    // The coordinate comes from constant 0 instead of an interpolated input, so every pixel of the
    // quad samples the same direction and any covered pixel can be checked.
    IDirect3DPixelShader9* cubic = PixelShader(Code(D3DPS_VERSION(3, 0))
                                                   .DclSampler(3, 0)
                                                   .Op(kTex, {Dst(kColorOut, 0), Src(kConst, 0), Src(kSampler, 0)})
                                                   .End());
    ASSERT_NE(cubic, nullptr);
    for (const auto& [x, expected] : {std::pair{1.0f, "FFFF0000"}, std::pair{-1.0f, "FF00FF00"}})
    {
        // A cube lookup picks the face of the component with the largest magnitude. The small y
        // and z leave x dominant, so its sign alone chooses between the red and green faces.
        const float direction[4] = {x, 0.1f, 0.1f, 0.0f};
        // Clearing between passes keeps the previous colour from satisfying the next check. Reset
        // also rebinds the plain colour shader, so the sampling shader must be set after it.
        Reset();
        device->SetPixelShader(cubic);
        device->SetPixelShaderConstantF(0, direction, 1);
        device->SetTexture(0, cube);
        FullQuad();
        EXPECT_EQ(Hex(Pixel(32, 32)), expected) << "direction x " << x;
    }

    // A volume: slice 0 red, slice 1 green; sampled at depth 0.75.
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(1, 1, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    made.push_back(volume);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
    const DWORD slices[2] = {0xFFFF0000, 0xFF00FF00};
    std::memcpy(box.pBits, &slices[0], 4);
    // The second slice starts SlicePitch bytes after the first, whatever padding the lock reports.
    std::memcpy(static_cast<uint8_t*>(box.pBits) + box.SlicePitch, &slices[1], 4);
    volume->UnlockBox(0);
    IDirect3DPixelShader9* deep = PixelShader(Code(D3DPS_VERSION(3, 0))
                                                  .DclSampler(4, 0)
                                                  .Op(kTex, {Dst(kColorOut, 0), Src(kConst, 0), Src(kSampler, 0)})
                                                  .End());
    ASSERT_NE(deep, nullptr);
    // With two slices the centres lie at depths 0.25 and 0.75, so 0.75 hits the green slice
    // exactly and no red would be mixed in even under linear filtering.
    const float at[4] = {0.5f, 0.5f, 0.75f, 0.0f};
    Reset();
    device->SetPixelShader(deep);
    device->SetPixelShaderConstantF(0, at, 1);
    device->SetTexture(0, volume);
    FullQuad();
    EXPECT_EQ(Hex(Pixel(32, 32)), "FF00FF00");
}

TEST_F(DrawingResources, RenderTexturesWithGeneratedMipmapsAndSeveralTargets)
{
    // Drawn into level 0 of a texture with generated mipmaps, then read at its smallest level
    // (a minified draw of a 1 x 1 square).
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    made.push_back(texture);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    // Binding a render target sets the viewport to its full size, so the clear fills the 16 x 16
    // level; rebinding `target` brings back 64 x 64. The texture is then sampled only after it has
    // stopped being the render target.
    device->SetRenderTarget(0, level);
    device->SetDepthStencilSurface(nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(depth);
    level->Release();
    IDirect3DPixelShader9* flat = Sampling(2);
    ASSERT_NE(flat, nullptr);
    device->SetPixelShader(flat);
    device->SetTexture(0, texture);
    // The mip filter defaults to none, which would sample level 0 alone. Point filtering turns
    // level selection on.
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // The one-pixel quad spans the whole texture, so a step of one pixel crosses 16 texels.
    // log2(16) = 4 selects level 4, which is 1 x 1 and exists only through the generated chain.
    Quad(10, 10, 11, 11, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(10, 10), 0xFF808080)) << Hex(Pixel(10, 10));
    device->SetTexture(0, nullptr);

    // Two targets at once: oC0 and oC1.
    IDirect3DSurface9* second = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &second, nullptr),
              D3D_OK);
    // The second output swaps red and blue, so the two targets must differ: 0xFFFF8000 in the
    // first becomes 0xFF0080FF in the second. Identical colours could not show that each output
    // reached its own target.
    IDirect3DPixelShader9* both = PixelShader(Code(D3DPS_VERSION(3, 0))
                                                  .Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kInput, 0))
                                                  .Op(kMov, {Dst(kColorOut, 0), Src(kInput, 0)})
                                                  .Op(kMov, {Dst(kColorOut, 1), Src(kInput, 0, Swizzle(2, 1, 0, 3))})
                                                  .End());
    ASSERT_NE(both, nullptr);
    Reset();
    device->SetRenderTarget(1, second);
    // Reset cleared before the second target was bound. This clear runs with both bound and so
    // gives the second one defined contents too.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(both);
    FullQuad(0xFFFF8000);
    device->SetRenderTarget(1, nullptr);
    EXPECT_EQ(Hex(Pixel(32, 32)), "FFFF8000");
    EXPECT_EQ(Hex(PixelOf(second, 32, 32)), "FF0080FF");
    second->Release();
}

TEST_F(DrawingResources, QueriesCountThePixelsThatPassed)
{
    IDirect3DQuery9* occlusion = nullptr;
    IDirect3DQuery9* event = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &occlusion), D3D_OK);
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &event), D3D_OK);
    made.push_back(occlusion);
    made.push_back(event);
    // A 10 x 10 quad, half of it behind the cleared depth.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    ASSERT_EQ(occlusion->Issue(D3DISSUE_BEGIN), D3D_OK);
    // Depth 0.25 passes against the cleared 0.5 and depth 0.75 fails under the default
    // less-or-equal test. The quads cover separate rows, so depth written by the first cannot
    // affect the second. Only 10 x 5 = 50 pixels pass.
    Quad(0, 0, 10, 5, 0xFFFFFFFF, 0.25f);
    Quad(0, 5, 10, 10, 0xFFFFFFFF, 0.75f);
    ASSERT_EQ(occlusion->Issue(D3DISSUE_END), D3D_OK);
    DWORD samples = 0;
    ASSERT_EQ(occlusion->GetData(&samples, sizeof samples, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(samples, 50u);
    ASSERT_EQ(event->Issue(D3DISSUE_END), D3D_OK);
    BOOL done = FALSE;
    ASSERT_EQ(event->GetData(&done, sizeof done, D3DGETDATA_FLUSH), S_OK);
    EXPECT_TRUE(done);
    // A script still steers the answer.
    D3D9StandIn::Control::ScriptQuery(1, 7);
    occlusion->Issue(D3DISSUE_BEGIN);
    occlusion->Issue(D3DISSUE_END);
    EXPECT_EQ(occlusion->GetData(&samples, sizeof samples, 0), S_FALSE);
    EXPECT_EQ(occlusion->GetData(&samples, sizeof samples, 0), S_OK);
    EXPECT_EQ(samples, 7u);
}

TEST_F(DrawingResources, FixedFunctionCallsDrawAsTheEnginesPathsUseThem)
{
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);

    // The occlusion renderer's debug lines: positions through world, view and projection, lit by
    // the material's emissive colour alone.
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    D3DMATRIX scale = identity;
    // Halving x leaves the square spanning clip -0.5 to 0.5, roughly pixels 16 to 48. Pixel (4,
    // 32) staying black shows that the world matrix was applied.
    scale.m[0][0] = 0.5f;
    device->SetTransform(D3DTS_WORLD, &scale);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetFVF(D3DFVF_XYZ);
    D3DMATERIAL9 material{};
    // The other material colours are zero and no light is set up, so only emission contributes:
    // 0.2, 0.4 and 0.6 times 255 give 0x33, 0x66 and 0x99.
    material.Emissive = D3DCOLORVALUE{0.2f, 0.4f, 0.6f, 1.0f};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // A square of clip size 2, halved in x by the world matrix.
    const float square[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, square, 12), D3D_OK);
    EXPECT_EQ(Hex(Pixel(32, 32)), "FF336699");
    EXPECT_EQ(Hex(Pixel(4, 32)), "FF000000");
    // Clip y -0.5 maps to (1 + 0.5) / 2 x 64 = 48, the row checked below.
    const float line[2][3] = {{-1, -0.5f, 0.5f}, {1, -0.5f, 0.5f}};
    material.Emissive = D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 1.0f};
    device->SetMaterial(&material);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, 12), D3D_OK);
    EXPECT_EQ(Hex(Pixel(32, 48)), "FFFF0000");

    // Pre-transformed vertices with a diffuse colour, unlit; a texture stage modulating the
    // texture factor.
    struct Transformed
    {
        float x, y, z, rhw;
        DWORD colour;
    };
    // These are screen coordinates and bypass the matrices. Pixel centres lie on whole numbers, so
    // edges at -0.5 and 63.5 take in pixels 0 to 63 in full, as the two corner checks confirm.
    const Transformed corners[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF336699}, {63.5f, -0.5f, 0.5f, 1, 0xFF336699},
                                    {-0.5f, 63.5f, 0.5f, 1, 0xFF336699}, {63.5f, 63.5f, 0.5f, 1, 0xFF336699}};
    // Reset binds the fixture's shaders and vertex declaration again, so the null shaders and the
    // FVF have to be set after it.
    Reset();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, corners, sizeof corners[0]), D3D_OK);
    EXPECT_EQ(Hex(Pixel(0, 0)), "FF336699");
    EXPECT_EQ(Hex(Pixel(63, 63)), "FF336699");
    // Colour becomes texture factor times diffuse while alpha is taken from the diffuse colour
    // alone. For red, 0x33 x 128 / 255 is 25.6, which rounds to 0x1A.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, corners, sizeof corners[0]), D3D_OK);
    // (0.2, 0.4, 0.6) times 128/255.
    EXPECT_TRUE(Near(Pixel(32, 32), 0xFF1A334D)) << Hex(Pixel(32, 32));
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

TEST_F(DrawingResources, PresentAndResetKeepDrawing)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    device->SetRenderTarget(0, back);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0);
    Quad(0, 0, 32, 64, 0xFFFFFFFF);
    // The scene has to be closed before Present; BeginScene is called again only after the device
    // reset.
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint8_t> bytes = D3D9StandIn::Control::SurfaceBytes(back);
    ASSERT_EQ(bytes.size(), size_t(kSize) * kSize * 4);
    // The index is (row x width + column) x 4 plus a channel offset, with red at byte 2. Column 10
    // lies in the white half, and column 50 keeps the 0x20 red of the clear.
    EXPECT_EQ(bytes[(10 * kSize + 10) * 4 + 2], 0xFF);
    EXPECT_EQ(bytes[(10 * kSize + 50) * 4 + 2], 0x20);
    back->Release();
    device->SetRenderTarget(0, target);

    // Every default-pool resource goes before the reset; afterwards the new back buffer draws.
    for (IUnknown* object : made)
        object->Release();
    // The list is emptied and the pointers below set to null because TearDown releases whatever is
    // still there, which would release these objects twice. `passThrough` and `colourShader` were
    // released through `made` and still hold their old addresses, so the fixture's Reset must not
    // be called from here on.
    made.clear();
    declaration->Release();
    declaration = nullptr;
    depth->Release();
    depth = nullptr;
    target->Release();
    target = nullptr;
    D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(window, 32, 16);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The device reset makes the new back buffer render target 0, so this clear needs no
    // SetRenderTarget.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    bytes = D3D9StandIn::Control::SurfaceBytes(back);
    ASSERT_EQ(bytes.size(), size_t(32) * 16 * 4);
    // Green is byte 1; row 8 and column 16 are the middle of the 32 x 16 buffer.
    EXPECT_EQ(bytes[(8 * 32 + 16) * 4 + 1], 0xFF);
    back->Release();
}

TEST_F(DrawingResources, TwoThreadsCallTheDeviceAtOnce)
{
    // One thread draws and reads back while the other makes, fills and releases textures: the
    // calls take turns under the device's lock and the GL thread runs them in order.
    std::atomic<bool> failed{false};
    // The loader shares only the device and the atomic flag with the main thread. It releases its
    // own textures instead of using `made`, a plain vector with no lock.
    std::thread loader([&] {
        for (int i = 0; i < 40; ++i)
        {
            IDirect3DTexture9* texture = nullptr;
            if (device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK)
            {
                failed = true;
                return;
            }
            D3DLOCKED_RECT locked{};
            texture->LockRect(0, &locked, nullptr, 0);
            std::memset(locked.pBits, i, 8 * 4);
            texture->UnlockRect(0);
            texture->Release();
        }
    });
    for (int i = 0; i < 40; ++i)
    {
        // The blue channel changes every round and peaks at 39 x 6 = 234, so it fits its byte. A
        // read that returned the previous round's pixel would therefore not match.
        const DWORD colour = 0xFF000000u | DWORD(i * 6);
        FullQuad(colour);
        if (Pixel(32, 32) != colour)
            failed = true;
    }
    // The thread must end before the flag is judged and before `failed`, which it captured by
    // reference, goes out of scope.
    loader.join();
    EXPECT_FALSE(failed);
}
}
